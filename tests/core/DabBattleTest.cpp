#include "tests/core/GameFixture.h"

#include "core/ScnGroups.h"
#include "minigames/DabButtons.h"
#include "minigames/DabScript.h"
#include "platform/anim/Animator.h"
#include "platform/physics2d/TriggerContacts.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "story/SelectStoryScript.h"

#include <gtest/gtest.h>

#include <algorithm>

using G = NewGameManager;
using S = SituationScript::SituationNames;

namespace {

// The groups screen with its dance group; the battle (tests/fixtures/core/screens/Groups.yaml)
// flies three buttons fast along a short lane.
struct DabFixture : GameFixture {
    explicit DabFixture(float timeSpeed = 0.04f, bool rewardOnOffer = false) : GameFixture("Groups") {
        kami::InstallPhysics2D(engine);
        (void)engine.EnsureSystem<kami::EventSystem>();
        Frames(2);
        G::currentLevel = 1;
        G::SetCurrentUI(G::UIType::MainMenu);
        gm().selectStoryScript->selectChapter = 1;
        dab().timeSpeed = timeSpeed;
        // The glasses are on offer once the doll's water bottle has been won.
        if (rewardOnOffer) Complete(S::WaterBottleFromDollARank);
        auto* rsm = Get<RandomScnManager>("/Canvas/EndGroups");
        rsm->scnGroups = {&group()};
        gm().SetUIScene(G::UIType::EndScene, false);
        group().Actions(ScnGroups::CheckEnd::None); // its start line read: the battle begins
    }
    ScnGroups& group() { return *Get<ScnGroups>("/Canvas/EndGroups/Dance"); }
    DabScript& dab() { return *Get<DabScript>("/Canvas/DabGame"); }
    DabButtons& zone() { return *Get<DabButtons>("/Canvas/DabGame/Lane/Zone"); }
    bool Shown() { return Find("/Canvas/DabGame")->ActiveSelf(); }
    bool InZone() { return zone().btn.Get() != nullptr; }
    std::string Txt(const std::string& path) { return Get<kami::Text>(path)->text; }
    bool ComboShown() { return Find("/Canvas/DabGame/Combo")->ActiveSelf(); }
    void Press() {
        const kami::Vector2 at = kami::WorldPosition(*Find("/Canvas/DabGame/Lane/Zone"));
        kami::Input::FeedPointerDown(at);
        Frames(1);
        kami::Input::FeedPointerUp(at);
    }
    void Complete(S s) {
        auto& list = SaveLoadManager::LatestData().completedSituations;
        if (!list) list.emplace();
        list->push_back(static_cast<std::int32_t>(s));
    }
    bool Has(S s) {
        const auto& data = SaveLoadManager::LatestData().completedSituations;
        if (!data) return false;
        const auto& list = *data;
        return std::find(list.begin(), list.end(), static_cast<std::int32_t>(s)) != list.end();
    }
    // Taps every button as soon as it is in the zone until the rank is shown (a button launched
    // just before the countdown ran out still flies while the whistle blows).
    void PlayPerfectly() {
        Until(
            [&] {
                if (InZone()) zone().Tap();
                return dab().proceedFromResult;
            },
            4000);
    }
    void PressAnywhere() {
        kami::Input::FeedPointerDown({540, 960});
        Frames(1);
        kami::Input::FeedPointerUp({540, 960});
        Frames(1);
    }
    // Waits for the rank, puts a reward's box away, taps the rank away and lets the battle report
    // to the group.
    bool FinishResults() {
        if (!Until([&] { return dab().proceedFromResult; }, 600)) return false;
        Frames(2);
        if (gm().notifyScript->IsShown()) {
            gm().notifyScript->NoBtn();
            Frames(2);
        }
        kami::Input::FeedPointerDown({540, 960});
        Frames(1);
        kami::Input::FeedPointerUp({540, 960});
        return Until([&] { return !Shown(); }, 120);
    }
};

TEST(DabBattle, WithNoInputEveryButtonIsAMissAndThe51stStartsTheShockWithoutAResult) {
    DabFixture f(0.01f); // a 100 s countdown: time enough for 51 misses
    ASSERT_TRUE(f.Shown());
    ASSERT_TRUE(f.Until([&] { return f.dab().missCount > 50; }, 6000));
    EXPECT_EQ(f.dab().greatCount, 0);
    EXPECT_TRUE(f.dab().shockDone);
    EXPECT_TRUE(f.Find("/Canvas/DabGame/Shock")->ActiveSelf());
    // Under the shock the zone does nothing: neither taps nor buttons crossing it count.
    for (int i = 0; i < 5; ++i)
        f.zone().Tap();
    f.Frames(60);
    EXPECT_EQ(f.dab().missCount, 51);
    // The press after the shock's first two seconds shows the bad connection; no result reaches
    // the group, and its "tap to continue" goes back to the main menu with the chapter's progress.
    f.Frames(120);
    f.Press();
    ASSERT_TRUE(f.Until([&] { return f.Find("/Canvas/DabGame/BadConnection")->ActiveSelf(); }, 200));
    EXPECT_EQ(f.gm().endScnManager->CurrentScnGroup(false), nullptr);
    EXPECT_EQ(f.dab().finalPoints, -1) << "no result after a shock";
    EXPECT_EQ(G::currentLevel, 1);
    // The menu counts as current behind the end scene: the screen still waits for its tap.
    f.Frames(30);
    EXPECT_TRUE(f.Find("/Canvas/DabGame/BadConnection")->ActiveSelf())
        << "the bad connection waits for its tap";
    EXPECT_TRUE(f.Shown());
    f.dab().BackFromBadConnection();
    EXPECT_EQ(G::currentLevel, 2);
    ASSERT_TRUE(f.Until([&] { return !f.Shown(); }, 600)) << "the battle puts itself away in the main menu";
    EXPECT_FALSE(f.dab().shockDone);
}

TEST(DabBattle, APerfectGameIsRankSAndAWin) {
    DabFixture f(0.5f); // two seconds
    f.PlayPerfectly();
    EXPECT_GT(f.dab().greatCount, 3);
    EXPECT_EQ(f.dab().missCount, 0);
    ASSERT_TRUE(f.Until([&] { return f.dab().proceedFromResult; }, 600));
    EXPECT_EQ(f.dab().finalPoints, 100);
    EXPECT_EQ(f.Txt("/Canvas/DabGame/Result/Great"), std::to_string(f.dab().greatCount));
    EXPECT_EQ(f.Txt("/Canvas/DabGame/Result/Miss"), "0");
    ASSERT_TRUE(f.FinishResults());
    EXPECT_EQ(f.group().gameOutcome, ScnGroups::GameOutcome::Win);
}

TEST(DabBattle, TapsDecideInTheFrameOfThePressCombosCountFromTheSecondHitAndAMissResetsThem) {
    DabFixture f(0.05f);
    const int combo = f.dab().comboCount;
    ASSERT_EQ(combo, 0);
    ASSERT_TRUE(f.Until([&] { return f.InZone(); }, 600));
    // The press alone (no release yet) is the hit.
    const kami::Vector2 at = kami::WorldPosition(*f.Find("/Canvas/DabGame/Lane/Zone"));
    kami::Input::FeedPointerDown(at);
    f.Frames(1);
    EXPECT_EQ(f.dab().greatCount, 1) << "judged in the frame the finger went down";
    EXPECT_FALSE(f.ComboShown()) << "one hit is no combo";
    kami::Input::FeedPointerUp(at);
    f.Frames(1);
    ASSERT_TRUE(f.Until([&] { return f.InZone(); }, 600));
    f.Press();
    EXPECT_EQ(f.dab().greatCount, 2);
    EXPECT_TRUE(f.ComboShown());
    EXPECT_EQ(f.Txt("/Canvas/DabGame/Combo"), "2");
    // A tap on the empty zone is a miss: the combo is gone.
    ASSERT_TRUE(f.Until([&] { return !f.InZone(); }, 10));
    f.zone().Tap();
    EXPECT_EQ(f.dab().missCount, 1);
    EXPECT_EQ(f.dab().comboCount, 0);
    EXPECT_FALSE(f.ComboShown());
}

// The end of a battle with the given score: the countdown runs out at once, the score is set
// while the whistle blows, and the results run as played.
struct EndCase {
    float player, total;
    int misses;
    bool rewardShown;
    int points;
    bool win;
    bool item;
};

TEST(DabBattle, TheResultDecidesTheRankTheOutcomeAndTheItem) {
    const EndCase cases[] = {
        {80, 100, 7, true, 80, true, false},    // B wins
        {79, 100, 7, true, 79, false, false},   // C loses
        {81, 100, 0, true, 81, true, true},     // A gives the item
        {100, 100, 0, false, 100, true, false}, // S, but the reward is not on offer
        {80.5f, 100, 1, true, 80, true, false}, // half to the even neighbour
        {0, 0, 0, true, 0, false, false},       // nothing weighed at all: 0, a loss
    };
    for (const EndCase& c : cases) {
        DabFixture f(5.0f, c.rewardShown);
        EXPECT_EQ(f.Find("/Canvas/DabGame/RewardMark")->ActiveSelf(), c.rewardShown);
        ASSERT_TRUE(f.Until([&] { return f.dab().gameEnds; }, 600));
        // The score stands from the end of the countdown until the rank is shown.
        ASSERT_TRUE(f.Until(
            [&] {
                f.dab().playerPoints = c.player;
                f.dab().totalPoints = c.total;
                f.dab().missCount = c.misses;
                return f.dab().proceedFromResult;
            },
            600));
        EXPECT_EQ(f.dab().finalPoints, c.points) << c.player;
        EXPECT_EQ(f.Txt("/Canvas/DabGame/Result/Miss"), std::to_string(c.misses / 2)) << c.player;
        ASSERT_TRUE(f.FinishResults()) << c.player;
        // The group has its result: a loss waits for the gate; a win plays its scene.
        EXPECT_EQ(f.group().gameOutcome == ScnGroups::GameOutcome::Lose, !c.win) << c.player;
        EXPECT_EQ(f.Has(S::GetGlassesFromDabBattleSRank), c.item) << c.player;
    }
}

TEST(DabBattle, TheRewardsBoxIsAnsweredBeforeTheRankGoesAndTheWinSceneWaitsToBeRead) {
    DabFixture f(0.5f, true);
    f.PlayPerfectly();
    ASSERT_TRUE(f.Until([&] { return f.dab().proceedFromResult; }, 600));
    f.Frames(2);
    NewNotify& box = *f.gm().notifyScript;
    ASSERT_TRUE(box.IsShown()) << "rank S with the reward on offer: the glasses' box";
    EXPECT_TRUE(f.Has(S::GetGlassesFromDabBattleSRank));
    // A press beside the box, and the press that answers it, leave the rank and its prompt up.
    f.PressAnywhere();
    EXPECT_TRUE(f.dab().proceedFromResult);
    EXPECT_TRUE(box.IsShown());
    // The box's button: pressed, and clicked on the release.
    kami::Input::FeedPointerDown({540, 960});
    f.Frames(1);
    kami::Input::FeedPointerUp({540, 960});
    box.YesBtn();
    f.Frames(2);
    EXPECT_FALSE(box.IsShown());
    EXPECT_TRUE(f.dab().proceedFromResult) << "the answer to the box is not also the tap on the rank";
    EXPECT_TRUE(f.Shown());
    EXPECT_TRUE(GeneralUIScript::showTapBtn);
    // The next tap leaves the rank: the win scene plays and waits to be read.
    f.PressAnywhere();
    ASSERT_TRUE(f.Until([&] { return !f.Shown(); }, 120));
    ASSERT_TRUE(f.Until(
        [&] { return !NewDialogueManager::typing && f.Find("/Canvas/GroupDialogue/Bubble")->ActiveSelf(); },
        300));
    EXPECT_EQ(f.Txt("/Canvas/GroupDialogue/Bubble/Text"), "Thank you");
    f.Frames(60);
    EXPECT_TRUE(f.Find("/Canvas/GroupDialogue/Bubble")->ActiveSelf()) << "the win scene stays until read";
    EXPECT_EQ(G::currentLevel, 1);
    // Read: back to the main menu with the chapter's progress.
    f.PressAnywhere();
    ASSERT_TRUE(f.Until([&] { return G::currentLevel == 2; }, 300));
}

TEST(DabBattle, RanksFollowThePointsAndNothingScoredIsZero) {
    const std::pair<int, int> ranks[] = {{100, 0}, {96, 0}, {95, 1}, {81, 1}, {80, 2}, {70, 2},
                                         {69, 3},  {60, 3}, {59, 4}, {50, 4}, {49, 5}, {0, 5}};
    for (const auto& [points, rank] : ranks)
        EXPECT_EQ(DabScript::RankIndex(points), rank) << points;
    EXPECT_EQ(DabScript::FinalPoints(0, 0), 0);
    EXPECT_EQ(DabScript::FinalPoints(0, -1), 0);
    EXPECT_EQ(DabScript::FinalPoints(79.5f, 100), 80);
    EXPECT_EQ(DabScript::FinalPoints(78.5f, 100), 78);
}

TEST(DabBattle, ASecondBattleStartsAtTheDefaultSpeed) {
    DabFixture f(0.5f);
    f.PlayPerfectly();
    EXPECT_GT(f.dab().launchSpeed, f.dab().defaultSpeed);
    ASSERT_TRUE(f.FinishResults());
    f.gm().StartMiniGame(G::MiniGameType::DabGame);
    EXPECT_EQ(f.dab().launchSpeed, f.dab().defaultSpeed);
    EXPECT_EQ(f.dab().missCount, 0);
    EXPECT_EQ(f.dab().totalPoints, 0);
}

} // namespace
