#include "tests/core/GameFixture.h"

#include "core/LayoutComponents.h"
#include "core/SceneObjectActions.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

using G = NewGameManager;
using UIType = G::UIType;

namespace {

// The delay of a scene action counts seconds before the curtain closes, frames without one.
TEST(Mends, TheCurtainWaitsTheDelayInSecondsBeforeItCloses) {
    GameFixture f;
    f.Frames(1);
    auto* curtain = f.Get<kami::Animator>("/Canvas/Curtain");
    f.gm().delayedStartScene = 0.5f;
    f.gm().KamishibaiAnim(G::KTriggers::Close, G::KTriggers::Open, UIType::None);
    f.Frames(25); // 0.42 s: still waiting
    EXPECT_TRUE(curtain->GetCurrentAnimatorStateInfo(0).IsName("Still"));
    EXPECT_FLOAT_EQ(f.gm().delayedStartScene, 0.5f) << "the curtain does not count the delay down in frames";
    f.Frames(8);
    EXPECT_TRUE(curtain->GetCurrentAnimatorStateInfo(0).IsName("Close"));
    EXPECT_FLOAT_EQ(f.gm().delayedStartScene, 0.0f);
}

// A slide that starts while another runs takes over the other's "paused by me", so the game is
// unpaused when it ends.
TEST(Mends, ABackButtonSlideTakingOverAnotherUnpausesAtItsEnd) {
    GameFixture f;
    f.Frames(1);
    GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::ShowNow, UIType::Archive);
    f.Frames(3);
    EXPECT_TRUE(G::gamePaused) << "the first slide paused the game";
    GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::GoBack, UIType::Archive);
    f.Frames(180);
    EXPECT_FALSE(G::gamePaused);
    auto* overlay = f.Get<GeneralUIScript>("/Canvas/Overlay");
    EXPECT_TRUE(overlay->backBtn->interactable);
}

TEST(Mends, GrabOutsideItsListsDoesNothing) {
    GameFixture f;
    f.Frames(1);
    kami::Node* host = f.Find("/Canvas")->CreateChild("Grabber");
    auto* grab = host->AddComponent<GrabTR>();
    kami::Node* thing = host->CreateChild("Thing");
    kami::Node* hand = host->CreateChild("Hand");
    grab->tr = {thing};
    grab->toParent = {hand};
    grab->offset = {{5, 6}};
    kami::Log::SetQuiet(true);
    grab->Grab(3);
    grab->Grab(-1);
    kami::Log::SetQuiet(false);
    EXPECT_EQ(thing->Parent(), host);
    grab->Grab(0);
    EXPECT_EQ(thing->Parent(), hand);
    EXPECT_EQ(thing->rect.anchoredPosition, kami::Vector2(5, 6));
}

} // namespace
