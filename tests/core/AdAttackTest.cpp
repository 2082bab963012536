/*
 * Plays the demon fight from the question that opens it to its outcome, and checks what each
 * ending leaves behind. The fixture brings the game to a running fight, and the tests then tap the
 * demon a chosen number of times and wait for the result. From there they follow the tap prompt to
 * the main menu or to a replay, or hide the fight midway. The fight's own counters, the
 * notification box and static game state are what they read.
 */
#include "tests/core/GameFixture.h"

#include "core/ScnGroups.h"
#include "minigames/AdAttackScript.h"
#include "services/AdManager.h"
#include "story/SelectStoryScript.h"

#include <gtest/gtest.h>

using G = NewGameManager;
using S = SituationScript::SituationNames;

namespace {

// The groups screen with its demon group; the fight (tests/fixtures/core/anim/adattack.yaml)
// attacks for two seconds.
struct FightFixture : GameFixture {
    FightFixture() : GameFixture("Groups") {
        Frames(2);
        // Starting from 1 lets the tests tell one step forward (2) from none (1) or a double count
        // (3).
        G::currentLevel = 1;
        G::SetCurrentUI(G::UIType::MainMenu);
        gm().selectStoryScript->selectChapter = 1;
        // The flag is static, so it outlives a fixture and a replay asked for in one test could
        // leak into the next.
        AdAttackScript::reset = false;
        auto* rsm = Get<RandomScnManager>("/Canvas/EndGroups");
        rsm->scnGroups = {Get<ScnGroups>("/Canvas/EndGroups/Demon")};
        gm().SetUIScene(G::UIType::EndScene, false);
        // "Yes" to the demon, his line read: the fight starts.
        group().Actions(ScnGroups::CheckEnd::None);
        gm().notifyScript->YesBtn();
        group().Actions(ScnGroups::CheckEnd::None);
    }
    ScnGroups& group() { return *Get<ScnGroups>("/Canvas/EndGroups/Demon"); }
    AdAttackScript& fight() { return *Get<AdAttackScript>("/Canvas/AdAttack"); }
    AdManager& gate() { return *Get<AdManager>("/Canvas/Ads"); }
    bool Shown() { return Find("/Canvas/AdAttack")->ActiveSelf(); }
    // Press and release fall in separate frames, so the game gets to see the pointer held down
    // before it goes up.
    void Tap() {
        kami::Input::FeedPointerDown({540, 960});
        Frames(1);
        kami::Input::FeedPointerUp({540, 960});
        Frames(1);
    }
    // Writes straight into the save's list, so nothing that normally goes with completing a
    // situation is run.
    void Complete(S s) {
        SaveLoadManager::LatestData().completedSituations->push_back(static_cast<std::int32_t>(s));
    }
    // Taps the demon `taps` times during the attack and waits until the fight is decided.
    bool Fight(int taps) {
        // Taps land one per frame and have to fit into the two-second attack. With 0 taps the loop
        // is skipped and the attack simply runs out. False means the fight was still undecided at
        // the limit.
        Frames(1);
        for (int i = 0; i < taps; ++i) {
            fight().HitDemon();
            Frames(1);
        }
        return Until([&] { return fight().gameEnds; }, 400);
    }
    // The fight's own tap prompt is up and awaited.
    bool PromptUp() { return fight().proceed && Find("/Canvas/Overlay/Tap")->ActiveSelf(); }
};

TEST(DemonFight, MoreThanTwentyTapsBeforeTheAttackLandsWinAndTapsAfterTheEndDoNotCount) {
    // The two counts sit on either side of the limit: 20 > 20 is false and loses, 21 > 20 wins.
    // Each pass builds a new fixture, so no taps carry over.
    for (const int taps : {20, 21}) {
        FightFixture f;
        ASSERT_TRUE(f.Shown());
        EXPECT_EQ(f.fight().playedCount, 1);
        ASSERT_TRUE(f.Fight(taps)) << taps;
        EXPECT_EQ(f.fight().deflected, taps > 20) << taps << " taps";
        const int counted = f.fight().hitCount;
        for (int i = 0; i < 5; ++i)
            f.fight().HitDemon();
        EXPECT_EQ(f.fight().hitCount, counted) << "taps after the fight is decided";
    }
}

TEST(DemonFight, AWinShowsThePromptAndItsTapLeavesForTheMainMenuWithTheChapter) {
    FightFixture f;
    ASSERT_TRUE(f.Fight(21));
    ASSERT_TRUE(f.Until([&] { return f.PromptUp(); }));
    EXPECT_EQ(G::currentLevel, 1);
    f.Tap();
    EXPECT_TRUE(f.Until([] { return G::kamishibaiCut; }, 30)) << "the tap leaves for the main menu";
    EXPECT_EQ(G::currentLevel, 2);
    EXPECT_TRUE(f.Until([&] { return !f.Shown(); })) << "the fight puts itself away";
}

TEST(DemonFight, ALossAsksForAReplayWhichRestartsTheFightFromNothing) {
    FightFixture f;
    ASSERT_TRUE(f.Fight(3));
    EXPECT_FALSE(f.fight().deflected);
    ASSERT_TRUE(f.Until([&] { return f.PromptUp(); }));
    EXPECT_FALSE(f.gate().waitForPlayerInput) << "the gate's return is taken back while a replay is offered";
    f.Tap();
    NewNotify& box = *f.gm().notifyScript;
    ASSERT_TRUE(f.Until([&] { return box.IsShown(); }));
    EXPECT_EQ(box.notifySource, NewNotify::Source::AskReplayAdAttack);
    EXPECT_FALSE(G::kamishibaiCut);
    box.YesBtn();
    f.Frames(2);
    EXPECT_TRUE(f.Shown());
    EXPECT_FALSE(f.fight().gameEnds);
    EXPECT_EQ(f.fight().hitCount, 0);
    // The count goes from 1 to 2 while the hits return to 0: a replay clears the fight but not the
    // tally of plays.
    EXPECT_EQ(f.fight().playedCount, 2);
    EXPECT_FALSE(AdAttackScript::reset);
    // the replay is won
    ASSERT_TRUE(f.Fight(21));
    EXPECT_TRUE(f.fight().deflected);
}

TEST(DemonFight, ALossOnceTheFlashlightIsWonAsksNothingAndTheTapReturnsOnce) {
    FightFixture f;
    // Recorded after the fight has started but before it is decided, so the ending has to take
    // account of it.
    f.Complete(S::GetFlashlightWinDemon);
    ASSERT_TRUE(f.Fight(0));
    ASSERT_TRUE(f.Until([&] { return f.PromptUp(); }));
    EXPECT_TRUE(f.gate().waitForPlayerInput) << "the gate's return stays armed";
    f.Tap();
    EXPECT_FALSE(f.gm().notifyScript->IsShown()) << "no replay question";
    EXPECT_TRUE(f.Until([] { return G::kamishibaiCut; }, 30));
    // The gate and the fight's end both lead back; the chapter is counted once.
    EXPECT_TRUE(f.Until([&] { return !f.Shown(); }));
    // Read only after the fight is hidden, so that a second count would show as 3.
    EXPECT_EQ(G::currentLevel, 2);
}

TEST(DemonFight, HidingTheFightStopsItsEndAndTheNextShowingIsAFreshFight) {
    FightFixture f;
    ASSERT_TRUE(f.Fight(21));
    f.gm().StopMiniGame(G::MiniGameType::AdAttack);
    // Leaves a surviving end routine time to act before the check that nothing was left.
    f.Frames(60);
    EXPECT_FALSE(G::kamishibaiCut) << "the end routine stopped with the fight";
    f.gm().StartMiniGame(G::MiniGameType::AdAttack);
    // No frame passes after the restart, so showing the fight must itself clear the 21 taps and
    // the decided state.
    EXPECT_FALSE(f.fight().gameEnds);
    EXPECT_EQ(f.fight().hitCount, 0);
    EXPECT_EQ(f.fight().playedCount, 2);
}

} // namespace
