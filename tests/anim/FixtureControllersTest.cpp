#include "tests/anim/AnimTestSupport.h"

#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kami;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kNear = 0.05f; // positions at frame boundaries of 1/60 s in float time

// The curtain over the stage and the bottom UI, built as the game's screen has them, with the
// fixture controllers.
class FixtureControllers : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::SetContentRoot(FixtureRoot());
        InstallAnimation(engine);
        Node* canvas = engine.CreateRoot("Canvas");
        Node* kamishibai = canvas->CreateChild("Kamishibai");
        kamishibai->CreateChild("Curtain")->rect.anchoredPosition = {0, 1920};
        Node* bottom = canvas->CreateChild("BottomUI");
        bottom->CreateChild("Bag")->rect.anchoredPosition = {0, -300};
        bottom->CreateChild("DialogueBtn")->rect.anchoredPosition = {0, -300};
        kamishibai->AddComponent<Animator>()->controller = Load("controllers/curtain.yaml");
        bottom->AddComponent<Animator>()->controller = Load("controllers/bottom_ui.yaml");
    }
    static std::shared_ptr<AnimatorController> Load(const std::string& path) {
        std::string error;
        auto c = Assets::Load<AnimatorController>(path, error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(kFrame);
    }
    Animator* At(const char* path) { return engine.Find(path)->GetComponent<Animator>(); }
    float Y(const char* path) { return engine.Find(path)->rect.anchoredPosition.y; }

    Engine engine;
};

TEST_F(FixtureControllers, CurtainClosesAndOpensPlayedThrough) {
    Animator* curtain = At("/Canvas/Kamishibai");
    ASSERT_TRUE(curtain->HasAnimations());
    Frames(1);
    EXPECT_TRUE(curtain->GetCurrentAnimatorStateInfo(0).IsName("Still"));
    EXPECT_FLOAT_EQ(Y("/Canvas/Kamishibai/Curtain"), 1920);

    curtain->Play("Close");
    Frames(30);
    EXPECT_NEAR(Y("/Canvas/Kamishibai/Curtain"), 960, 1); // eased: half-way at half time
    EXPECT_LT(curtain->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    Frames(30);
    EXPECT_GE(curtain->GetCurrentAnimatorStateInfo(0).normalizedTime, 1); // "Close" has played through
    EXPECT_FLOAT_EQ(Y("/Canvas/Kamishibai/Curtain"), 0);
    EXPECT_FLOAT_EQ(curtain->GetCurrentAnimatorStateInfo(0).length, 1);

    Frames(60); // the curtain stays closed for a second
    EXPECT_FLOAT_EQ(Y("/Canvas/Kamishibai/Curtain"), 0);
    curtain->Play("Open");
    Frames(15);
    EXPECT_NEAR(Y("/Canvas/Kamishibai/Curtain"), 1920 * 0.15625f, 1);
    Frames(45);
    EXPECT_TRUE(curtain->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_GE(curtain->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    EXPECT_FLOAT_EQ(Y("/Canvas/Kamishibai/Curtain"), 1920);
    curtain->Play("ShowUI");
    Frames(1);
    EXPECT_FLOAT_EQ(Y("/Canvas/Kamishibai/Curtain"), 1920);
}

// Drives the bottom UI as the UI animator does: one trigger per request, then "dir".
struct BottomUi {
    Animator* anim;
    int animInt = -1;
    bool initiated = false;
    void Play(const std::string& setTo, bool resetInit) {
        if (resetInit) {
            animInt = -1;
            initiated = false;
        }
        anim->SetTrigger(setTo);
        if (setTo == "ShowInventory") {
            if (initiated) animInt = 1;
        } else if (setTo == "ShowDialogueButton") {
            if (initiated) animInt = 0;
        } else if (setTo != "None") {
            animInt = -1;
        }
        anim->SetInteger("dir", animInt);
        initiated = true;
    }
    [[nodiscard]] bool Animating() const { return anim->GetCurrentAnimatorStateInfo(0).normalizedTime < 1; }
};

TEST_F(FixtureControllers, BottomUiFollowsTheTriggersAndDir) {
    BottomUi ui{At("/Canvas/BottomUI")};
    const char* bag = "/Canvas/BottomUI/Bag";
    const char* button = "/Canvas/BottomUI/DialogueBtn";
    Frames(1);
    EXPECT_FLOAT_EQ(Y(bag), -300);
    EXPECT_FLOAT_EQ(Y(button), -300);

    // Fresh: the bag rises from below.
    ui.Play("ShowInventory", true);
    EXPECT_EQ(ui.anim->GetInteger("dir"), -1);
    Frames(15);
    EXPECT_NEAR(Y(bag), -75, kNear + 1);
    EXPECT_TRUE(ui.Animating());
    Frames(15);
    EXPECT_FLOAT_EQ(Y(bag), 150);
    EXPECT_FALSE(ui.Animating());

    // dir 0: the bag goes down, then the button comes up.
    ui.Play("ShowDialogueButton", false);
    EXPECT_EQ(ui.anim->GetInteger("dir"), 0);
    Frames(15);
    EXPECT_TRUE(ui.anim->GetCurrentAnimatorStateInfo(0).IsName("SwapToDialogueButton"));
    EXPECT_NEAR(Y(bag), -300, kNear);
    EXPECT_NEAR(Y(button), -300, kNear);
    Frames(15);
    EXPECT_FLOAT_EQ(Y(button), 150);
    EXPECT_FLOAT_EQ(Y(bag), -300);

    // dir 1: the button goes down, then the bag comes up.
    ui.Play("ShowInventory", false);
    EXPECT_EQ(ui.anim->GetInteger("dir"), 1);
    Frames(8);
    EXPECT_TRUE(ui.anim->GetCurrentAnimatorStateInfo(0).IsName("SwapToInventory"));
    EXPECT_GT(Y(button), -300);
    Frames(22);
    EXPECT_FLOAT_EQ(Y(bag), 150);
    EXPECT_FLOAT_EQ(Y(button), -300);

    // Hiding everything slides the bag away and settles in the hidden pose.
    ui.Play("HideAll", false);
    Frames(15);
    EXPECT_NEAR(Y(bag), -75, kNear + 1);
    Frames(16);
    EXPECT_FLOAT_EQ(Y(bag), -300);
    EXPECT_TRUE(ui.anim->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));

    // A hide while hidden is taken at once, so it cannot fire later and hide the bag again.
    ui.Play("HideAll", true);
    Frames(1);
    EXPECT_FALSE(ui.anim->GetBool("HideAll"));
    ui.Play("ShowInventory", true);
    Frames(40);
    EXPECT_FLOAT_EQ(Y(bag), 150);

    // Hide at once.
    ui.Play("HideInstant", false);
    Frames(1);
    EXPECT_FLOAT_EQ(Y(bag), -300);
    EXPECT_FLOAT_EQ(Y(button), -300);
}

TEST_F(FixtureControllers, ACopyAnimatesItsOwnChildren) {
    Node* original = engine.Find("/Canvas/BottomUI");
    Node* copy = engine.Instantiate(*original, engine.Find("/Canvas"));
    copy->name = "BottomUI2";
    Animator* a = copy->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->HasAnimations()); // the designer field came along
    Frames(1);
    BottomUi{a}.Play("ShowInventory", true);
    Frames(30);
    EXPECT_FLOAT_EQ(Y("/Canvas/BottomUI2/Bag"), 150);
    EXPECT_FLOAT_EQ(Y("/Canvas/BottomUI/Bag"), -300);
}

// The same stage as a screen file: the designer field names the controller asset.
TEST(FixtureScreen, AnimatorsComeWithTheirControllersFromContent) {
    Assets::SetContentRoot(FixtureRoot());
    Engine engine;
    InstallAnimation(engine);
    std::vector<ContentError> errors;
    auto roots = ContentLoader::LoadScreenFile(Assets::ContentRoot() / "screens/Stage.yaml", errors);
    for (auto& e : errors)
        ADD_FAILURE() << e.ToString();
    for (auto& r : roots)
        engine.AttachRoot(std::move(r));
    Node* kamishibai = engine.Find("/Canvas/Kamishibai");
    ASSERT_NE(kamishibai, nullptr);
    Animator* curtain = kamishibai->GetComponent<Animator>();
    ASSERT_TRUE(curtain && curtain->HasAnimations());
    EXPECT_EQ(curtain->controller->path, "controllers/curtain.yaml");
    curtain->Play("Close");
    for (int i = 0; i < 60; ++i)
        engine.Step(kFrame);
    EXPECT_FLOAT_EQ(engine.Find("/Canvas/Kamishibai/Curtain")->rect.anchoredPosition.y, 0);
}

} // namespace
