/*
 * Drives end-scene groups through a loaded screen and checks which group a showing picks, which
 * scene it plays next, and how it gets back to the main menu. A showing makes RandomScnManager
 * choose a ScnGroups, whose dialogue lands in the presenter; the tests then call Actions directly
 * to stand for a dialogue read, an answer given or a battle finished. Many paths end at
 * AdManager's tap prompt, so the fixture holds one shared check for that exit. Mission, level and
 * curtain state is static, so the fixture must set its starting values before a test acts.
 */
#include "tests/core/GameFixture.h"

#include "core/ScnGroups.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "services/AdManager.h"
#include "story/SelectStoryScript.h"
#include "story/SituationScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using G = NewGameManager;
using CheckEnd = ScnGroups::CheckEnd;
using Names = RandomScnManager::ScnNames;
using S = SituationScript::SituationNames;

namespace {

// The groups screen (tests/fixtures/core/screens/Groups.yaml) in chapter 1 of a story of two
// chapters, as the story selection leaves it when a chapter has been entered.
struct GroupsFixture : GameFixture {
    // The screen runs two frames before the story state is set, so what the tests see is the
    // values written here and not whatever start-up left. missionAssigned and missionCount are
    // statics that outlive a fixture; the turn-taking tests rely on a count that starts at 0.
    GroupsFixture() : GameFixture("Groups") {
        Frames(2);
        G::currentLevel = 1;
        G::SetCurrentUI(G::UIType::MainMenu);
        gm().selectStoryScript->selectChapter = 1;
        RandomScnManager::missionAssigned = S::None;
        RandomScnManager::missionCount = 0;
    }
    RandomScnManager& rsm() { return *Get<RandomScnManager>("/Canvas/EndGroups"); }
    ScnGroups& group(const std::string& name) { return *Get<ScnGroups>("/Canvas/EndGroups/" + name); }
    AdManager& gate() { return *Get<AdManager>("/Canvas/Ads"); }
    NewDialogueManager& presenter() { return *Get<NewDialogueManager>("/Canvas/GroupDialogue"); }
    // Only these groups, in this order.
    void Only(std::initializer_list<const char*> names) {
        // The names must be nodes under /Canvas/EndGroups, because group() dereferences the lookup
        // without a check. Only the manager's candidate list changes; groups left out still exist
        // and can be fetched by name.
        rsm().scnGroups.clear();
        for (const char* n : names)
            rsm().scnGroups.emplace_back(&group(n));
    }
    // One showing of the end-scene group, as the curtain opens on it after a chapter.
    void Appear() {
        // Hiding first is what makes this a new showing. The manager makes one choice per showing,
        // so with the second call alone a loop over Appear could keep seeing the earlier group.
        gm().SetUIScene(G::UIType::DisableEndScene, false);
        gm().SetUIScene(G::UIType::EndScene, false);
    }
    // The line the group's presenter is playing (its first), by its node's name.
    std::string Playing() {
        // An empty list and a null first entry both give an empty string, so comparing with ""
        // tests that no dialogue was started.
        auto& d = presenter().dialogues;
        return d.empty() || !d.front() ? std::string() : d.front()->GetNode()->name;
    }
    void Tap() {
        // Press and release fall in separate frames, and callers see the state one frame after the
        // release. This overload hides the base fixture's Tap that takes a path, which then has to
        // be called with its class name.
        kami::Input::FeedPointerDown({540, 960});
        Frames(1);
        kami::Input::FeedPointerUp({540, 960});
        Frames(1);
    }
    // The chapter pair kept in the save file on disk.
    std::vector<std::int32_t> SavedChapters() {
        // Reads the file instead of the data in memory, so a chapter that was counted but never
        // written is caught. Data that cannot be deserialized gives an empty list, which fails the
        // comparison with {2, 2}.
        std::ifstream in(SaveLoadManager::SaveFilePath(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        auto data = SaveLoadManager::Deserialize(bytes, nullptr);
        return data ? data->chapter : std::vector<std::int32_t>{};
    }
    // The gate's prompt is up and armed, and the next tap leaves for the main menu with the
    // chapter counted and saved.
    void ExpectPromptThenMainMenu(const std::string& why) {
        // Call it with the level still at 1 and the gate already waiting: the flag is checked
        // before any frame runs, while the prompt's object gets two frames to appear.
        EXPECT_TRUE(gate().waitForPlayerInput) << why;
        Frames(2);
        EXPECT_TRUE(Find("/Canvas/Overlay/Tap")->ActiveSelf()) << why;
        EXPECT_EQ(G::currentLevel, 1) << why << ": nothing happens before the tap";
        Tap();
        // The level and the save change as soon as the tap is handled, while the curtain is still
        // moving. The group object is only checked once the curtain flag has cleared.
        EXPECT_TRUE(G::kamishibaiCut) << why << ": the curtain goes to the main menu";
        EXPECT_EQ(G::currentLevel, 2) << why;
        EXPECT_EQ(SavedChapters(), (std::vector<std::int32_t>{2, 2})) << why;
        EXPECT_TRUE(Until([] { return !G::kamishibaiCut; })) << why;
        EXPECT_FALSE(Find("/Canvas/EndGroups")->ActiveSelf()) << why;
    }
};

TEST(EndGroupChoice, TheGroupObjectHidesAtLoadAndEachShowingChoosesAndStartsAGroup) {
    GroupsFixture f;
    EXPECT_FALSE(f.Find("/Canvas/EndGroups")->ActiveSelf()) << "hidden as it woke";
    EXPECT_EQ(f.rsm().CurrentScnGroup(false), nullptr);
    // Switched on by hand so that the later check proves the showing hides the character, and not
    // that it was hidden all along.
    f.Find("/Canvas/EndGroups/Shae")->SetActive(true);
    f.Only({"Plain"});
    f.gm().SetUIScene(G::UIType::EndScene, false);
    EXPECT_EQ(f.rsm().CurrentScnGroup(false), &f.group("Plain")) << "the first showing plays a group";
    EXPECT_EQ(f.Playing(), "Start0");
    EXPECT_TRUE(RandomScnManager::sceneObtained);
    EXPECT_FALSE(f.Find("/Canvas/EndGroups/Shae")->ActiveSelf()) << "the characters start hidden";
    // ShaeLie is the group value that Plain carries; another test sets it as the last name to rule
    // Plain out.
    EXPECT_EQ(f.rsm().lastGroupName, Names::ShaeLie);
    f.rsm().ChooseGroup();
    EXPECT_EQ(f.group("Plain").appearedCount, 0) << "one choice per showing";
}

TEST(EndGroupChoice, MissionAndRandomGroupsTakeTurnsAndNoRandomGroupFollowsItself) {
    GroupsFixture f;
    f.group("Dance").missionName = S::WaterBottleFromDollARank;
    RandomScnManager::SetMissionAssigned(S::GetGlassesFromDabBattleSRank, false);
    Names previous = Names::None;
    // Showings 0, 2, 4 and so on belong to the mission, and 1, 3, 5 to the random choice, six of
    // each. After Dance has played as the mission group, previous holds its value, so the random
    // showing that follows may not pick Dance either.
    for (int i = 0; i < 12; ++i) {
        f.Appear();
        ScnGroups* g = f.rsm().CurrentScnGroup(false);
        ASSERT_NE(g, nullptr) << "showing " << i;
        if (i % 2 == 0)
            EXPECT_EQ(g, &f.group("Dance")) << "showing " << i << ": the mission group is due";
        else
            EXPECT_NE(g->group, previous) << "showing " << i << ": a random group never follows itself";
        EXPECT_EQ(f.rsm().lastGroupName, g->group);
        previous = g->group;
    }
    // Without a mission, random showings only.
    RandomScnManager::SetMissionAssigned(S::None, true);
    // The choice is random, so a single showing could pass by luck; twelve make a repeat likely to
    // surface. previous carries over from the first loop, so the first showing here is also held
    // against the last one there.
    for (int i = 0; i < 12; ++i) {
        f.Appear();
        ScnGroups* g = f.rsm().CurrentScnGroup(false);
        ASSERT_NE(g, nullptr);
        EXPECT_NE(g->group, previous) << "random showing " << i;
        previous = g->group;
    }
}

TEST(EndGroupChoice, AMissionNoGroupAnswersFallsBackToTheRandomChoice) {
    GroupsFixture f;
    f.Only({"Plain"});
    // Plain is the only candidate and does not answer this mission. The fallback must not use up
    // the mission's turn, which is why the count is expected to stay at 0.
    RandomScnManager::SetMissionAssigned(S::GetFlashlightWinDemon, false);
    f.Appear();
    EXPECT_EQ(f.rsm().CurrentScnGroup(false), &f.group("Plain"));
    EXPECT_EQ(RandomScnManager::missionCount, 0) << "the mission group is due again next time";
}

TEST(EndGroupChoice, WithNoEligibleGroupTheGatesPromptLeadsBackToTheMainMenu) {
    GroupsFixture f;
    f.Only({"Plain", "Starts"});
    // Each candidate is ruled out by a different rule: Plain because its group was the last one
    // played, Starts because the situation it requires has not been completed.
    f.rsm().lastGroupName = Names::ShaeLie;
    f.group("Starts").requireSituation = S::Q02Done;
    f.Appear();
    EXPECT_EQ(f.rsm().CurrentScnGroup(false), nullptr);
    // The showing counts as decided even though it found no group.
    EXPECT_TRUE(RandomScnManager::sceneObtained);
    EXPECT_EQ(f.Playing(), "") << "no dialogue starts";
    f.ExpectPromptThenMainMenu("no eligible group");
}

TEST(EndGroupChoice, AGroupWithThreeStartScenesPlaysTheSecondThenTheThirdForGood) {
    GroupsFixture f;
    f.Only({"Starts"});
    std::vector<std::string> played;
    for (int i = 0; i < 4; ++i) {
        // Starts is the only candidate, so without this reset the rule against repeats would bar
        // it from the second showing on.
        f.rsm().lastGroupName = Names::None;
        f.Appear();
        played.push_back(f.Playing());
    }
    // The first showing already plays Start1, the second moves to Start2, and the third and fourth
    // stay there because the list has no later scene. Start0 is not played in this sequence.
    EXPECT_EQ(played, (std::vector<std::string>{"Start1", "Start2", "Start2", "Start2"}));
}

TEST(EndGroupStateMachine, ASequentialGroupPlaysItsEndScenesInOrderThenRepeatsTheLast) {
    GroupsFixture f;
    ScnGroups& g = f.group("Seq");
    std::vector<std::string> played;
    for (int i = 0; i < 4; ++i) {
        // Starts the group directly, past the manager's choice, so neither the rule against
        // repeats nor a showing is involved. Four rounds over three end scenes show that the
        // fourth stays on End2 instead of wrapping to End0 or running off the list.
        g.StartScn(&f.rsm());
        g.Actions(CheckEnd::Completed);
        played.push_back(f.Playing());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"End0", "End1", "End2", "End2"}));
}

TEST(EndGroupStateMachine, YesToTheSponsorQuestionThanksAndLeavesThroughTheTapPrompt) {
    GroupsFixture f;
    f.Only({"Plain"});
    f.Appear();
    ScnGroups& g = f.group("Plain");
    g.Actions(CheckEnd::None); // the start dialogue has been read
    NewNotify& box = *f.gm().notifyScript;
    ASSERT_TRUE(box.IsShown());
    EXPECT_EQ(box.notifySource, NewNotify::Source::AskSponsor);
    box.YesBtn();
    EXPECT_EQ(f.Playing(), "Win");
    // setAction holds what is due once the current scene has been read; the next Actions(None)
    // carries it out and arms the gate.
    EXPECT_EQ(g.setAction, ScnGroups::SetAction::ShowAd);
    EXPECT_FALSE(f.gate().waitForPlayerInput) << "the thank-you scene is read first";
    g.Actions(CheckEnd::None); // the thank-you scene has been read
    f.ExpectPromptThenMainMenu("yes to the sponsor");
}

TEST(EndGroupStateMachine, NoToTheSponsorQuestionPlaysTheLoseSceneAndAsksAgain) {
    GroupsFixture f;
    f.Only({"Plain"});
    f.Appear();
    ScnGroups& g = f.group("Plain");
    NewNotify& box = *f.gm().notifyScript;
    g.Actions(CheckEnd::None);
    box.NoBtn();
    EXPECT_EQ(f.Playing(), "Lose");
    EXPECT_FALSE(box.IsShown());
    // Reading the lose scene leads back to the question, not to the gate, so a refusal leaves the
    // player in the group.
    g.Actions(CheckEnd::None);
    EXPECT_TRUE(box.IsShown()) << "the question again";
    EXPECT_EQ(box.notifySource, NewNotify::Source::AskSponsor);
    EXPECT_FALSE(f.gate().waitForPlayerInput);
}

TEST(EndGroupStateMachine, EveryDeadEndTakesTheGatesNoAdvertisementPath) {
    struct Case {
        const char* name;
        std::function<void(GroupsFixture&)> arrange;
        std::function<void(GroupsFixture&)> act;
    };
    // Removes the follow-up scenes, so an outcome that would normally play one has nothing to show
    // and must still find a way out.
    auto clearScenes = [](ScnGroups& g) {
        g.winScn.clear();
        g.loseScn.clear();
        g.endScns.clear();
    };
    const Case cases[] = {
        {"outcome ShowNotify without a follow-up scene",
         [&](GroupsFixture& f) {
             clearScenes(f.group("Plain"));
             f.group("Plain").groupOutcome = ScnGroups::Outcomes::ShowNotify;
         },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::None); }},
        {"outcome None without a follow-up scene", [&](GroupsFixture& f) { clearScenes(f.group("Plain")); },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::None); }},
        {"outcome AdAttack without a follow-up scene",
         [&](GroupsFixture& f) {
             clearScenes(f.group("Plain"));
             f.group("Plain").groupOutcome = ScnGroups::Outcomes::AdAttack;
         },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::None); }},
        {"a mini-game group whose outcome starts no mini-game",
         [](GroupsFixture& f) {
             f.group("Plain").isMiniGame = true;
             f.group("Plain").groupOutcome = ScnGroups::Outcomes::ShowAd;
         },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::None); }},
        {"an empty start list", [](GroupsFixture& f) { f.group("Plain").startScns.clear(); },
         [](GroupsFixture&) {}},
        {"an empty win list", [](GroupsFixture& f) { f.group("Plain").winScn.clear(); },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::Yes); }},
        {"an empty lose list", [](GroupsFixture& f) { f.group("Plain").loseScn.clear(); },
         [](GroupsFixture& f) { f.group("Plain").Actions(CheckEnd::No); }},
    };
    for (const Case& c : cases) {
        GroupsFixture f;
        f.Only({"Plain"});
        // arrange has to run before Appear, because the showing itself starts a start scene; with
        // an empty start list that alone reaches the dead end, so that case's act does nothing.
        // Each case builds its own fixture, which keeps cleared lists and the raised level from
        // leaking into the next.
        c.arrange(f);
        f.Appear();
        c.act(f);
        EXPECT_FALSE(f.gm().notifyScript->IsShown()) << c.name;
        f.ExpectPromptThenMainMenu(c.name);
    }
}

TEST(EndGroupStateMachine, TheDabBattleGroupStartsTheBattleAndPlaysTheResultsScene) {
    for (const bool win : {true, false}) {
        GroupsFixture f;
        f.Only({"Dance"});
        f.Appear();
        ScnGroups& g = f.group("Dance");
        g.Actions(CheckEnd::None);
        EXPECT_TRUE(f.Find("/Canvas/DabGame")->ActiveSelf()) << win;
        EXPECT_EQ(g.gameOutcome, ScnGroups::GameOutcome::Start);
        EXPECT_EQ(g.setAction, ScnGroups::SetAction::MiniGame);
        // The result is handed to the group directly, without playing the battle, so this covers
        // only how the group reacts to it.
        g.Actions(win ? CheckEnd::Win : CheckEnd::Lose);
        EXPECT_EQ(f.Playing(), win ? "Win" : "Lose");
        g.Actions(CheckEnd::None); // the result's scene has been read
        // The two results leave differently: a win skips the gate and counts the chapter without a
        // tap, while a loss arms the prompt and leaves the level at 1 until the tap.
        if (win) {
            EXPECT_TRUE(G::kamishibaiCut) << "a win goes to the main menu at once";
            EXPECT_EQ(G::currentLevel, 2);
            EXPECT_FALSE(f.gate().waitForPlayerInput);
        } else {
            f.ExpectPromptThenMainMenu("a lost dab battle");
        }
    }
}

TEST(EndGroupStateMachine, EitherAnswerInTheDemonGroupLeadsToTheFight) {
    for (const bool yes : {true, false}) {
        GroupsFixture f;
        f.Only({"Demon"});
        f.Appear();
        ScnGroups& g = f.group("Demon");
        g.Actions(CheckEnd::None);
        g.Actions(yes ? CheckEnd::Yes : CheckEnd::No);
        EXPECT_EQ(f.Playing(), yes ? "Win" : "Lose");
        // The answer changes only which scene plays. The fight stays pending in setAction until
        // that scene has been read, and the value is back to None once the fight is up.
        EXPECT_EQ(g.setAction, ScnGroups::SetAction::AdAttack);
        g.Actions(CheckEnd::None);
        EXPECT_TRUE(f.Find("/Canvas/AdAttack")->ActiveSelf()) << yes;
        EXPECT_EQ(g.setAction, ScnGroups::SetAction::None);
        EXPECT_FALSE(f.gate().waitForPlayerInput);
    }
}

// A secret shown in the end scenes takes the presses that are its own: the one on its object,
// the ones that read its lines, and the one that ends them; the group's line waits meanwhile, and
// the next press reads it on. Tapped after the group's line has typed, and while it types.
TEST(EndGroupPresenter, ASituationsObjectAndReadingTakeThePressBeforeTheGroupsLine) {
    for (const bool whileTyping : {false, true}) {
        SCOPED_TRACE(whileTyping ? "tapped while the line types" : "tapped after the line has typed");
        GroupsFixture f;
        (void)f.engine.EnsureSystem<kami::EventSystem>();
        f.Only({"Plain"});
        auto& secret = *f.Get<SituationScript>("/Canvas/EndGroups/RollSecret");
        f.Appear();
        // Enabled only after the showing, since the object sits under the group node and can be
        // active in the hierarchy only while that node is shown.
        secret.EnableSituation();
        ASSERT_TRUE(f.Find("/Canvas/EndGroups/Roll")->ActiveInHierarchy());
        NewNotify& box = *f.gm().notifyScript;
        auto monologue = [&] { return f.Get<kami::Text>("/Canvas/SecretMonologue/Bubble/Text")->text; };
        if (whileTyping) {
            f.Frames(2);
            ASSERT_TRUE(NewDialogueManager::typing);
        } else {
            ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
        }
        // The qualified name reaches the base fixture's tap on a node; the plain name would find
        // only this fixture's tap without arguments.
        f.GameFixture::Tap("/Canvas/EndGroups/Roll");
        EXPECT_EQ(monologue(), "Under the sign");
        EXPECT_TRUE(secret.readDialogueOnTap);
        f.Frames(30);
        f.Tap();
        EXPECT_EQ(monologue(), "A roll");
        EXPECT_FALSE(box.IsShown()) << "the group's line waits while the secret is read";
        EXPECT_FALSE(f.Find("/Canvas/GroupDialogue/Bubble")->ActiveSelf()) << "its bubble steps aside";
        // Third press of the reading: the first opened "Under the sign", the second moved to "A
        // roll", and this one completes the situation and hides its object. Start0 must still be
        // the group's current line afterwards.
        f.Tap();
        EXPECT_TRUE(SituationScript::IsCompleted(S::GetToiletPaperFromSign));
        EXPECT_FALSE(f.Find("/Canvas/EndGroups/Roll")->ActiveSelf());
        EXPECT_FALSE(box.IsShown()) << "the press that ended the reading is the secret's too";
        EXPECT_EQ(f.Playing(), "Start0");
        f.Frames(1);
        EXPECT_TRUE(f.Find("/Canvas/GroupDialogue/Bubble")->ActiveSelf()) << "and comes back";
        // The line has to finish typing before the last tap, so that both variants reach it in the
        // same state and the tap reads the line on.
        ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
        f.Tap();
        EXPECT_TRUE(box.IsShown()) << "the next press reads the group's line on";
        EXPECT_EQ(box.notifySource, NewNotify::Source::AskSponsor);
    }
}

TEST(AdvertisingGate, ThePromptLeadsBackOnTheNextTapAndRemovingItLeavesNothing) {
    {
        GroupsFixture f;
        // The request finishes within the call: the result is Skipped and the prompt is armed with
        // no frame in between.
        f.gate().SponsorAd(AdManager::RunActions::DoNothing);
        EXPECT_EQ(f.gate().adResult, AdManager::Result::Skipped);
        EXPECT_FALSE(AdManager::watchingAd);
        f.ExpectPromptThenMainMenu("a request");
    }
    {
        GroupsFixture f;
        f.gate().SponsorAd(AdManager::RunActions::DoNothing);
        f.gate().RemovePlayerInput();
        f.Frames(2);
        EXPECT_FALSE(f.Find("/Canvas/Overlay/Tap")->ActiveSelf()) << "no prompt remains";
        // A tap that leaves both the curtain and the level alone shows that the gate has stopped
        // listening, beyond its prompt being hidden.
        f.Tap();
        EXPECT_FALSE(G::kamishibaiCut) << "and a tap does nothing";
        EXPECT_EQ(G::currentLevel, 1);
    }
}

TEST(BackToMainMenu, ReachedTwiceByOneTapCountsTheChapterOnce) {
    GroupsFixture f;
    // No frame runs between the two calls, and their arguments differ, so the second must be
    // recognised while the first return is under way. Chapter 1 becomes 2 and not 3, in memory and
    // in the saved pair alike.
    f.gm().BackToMainMenu(false, G::UIType::None);
    f.gm().BackToMainMenu(true, G::UIType::SelectStory);
    EXPECT_EQ(G::currentLevel, 2);
    EXPECT_EQ(G::ublockedLevels, 2);
    EXPECT_EQ(f.SavedChapters(), (std::vector<std::int32_t>{2, 2}));
}

} // namespace
