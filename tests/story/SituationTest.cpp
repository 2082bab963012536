/*
 * Plays through situations and thoughts line by line, then checks which of them are offered and
 * which hints they bring to the button. ReadMonologue(false) starts a situation and each tap moves
 * it on; a gate line stops it until ReadMonologue(true) reports the puzzle solved, and the tap
 * after the last line completes it and offers its reward. A reading holds the static flags typing
 * and gamePaused, so the tests look for their release when it stops. Several tests wait 35 frames,
 * because a new start right after a reading has ended is ignored for half a second.
 */
#include "tests/story/StoryFixture.h"

#include <gtest/gtest.h>

using Names = SituationScript::SituationNames;
using Hint = NewNotify::HintType;
using Source = NewNotify::Source;
using G = NewGameManager;

// The fixture's situation reads "zero", then waits at its gate "one", then reads "two" and
// "three" and awards the ice cream.
TEST(Situation, ReadsToItsGateWaitsForItsPuzzleThenReadsOnAndCompletes) {
    StoryFixture f;
    SituationScript& s = f.sit();
    // Offering a situation is separate from reading it: this sets initiated and shows the
    // situation's objects, here the Freezer, while the lines wait for ReadMonologue.
    s.EnableSituation();
    EXPECT_TRUE(s.initiated);
    EXPECT_TRUE(f.Find("/Canvas/Stage/Freezer")->ActiveSelf());

    // The argument says whether the puzzle is solved. With false the reading begins at the first
    // line and stops at the gate; with true, as further down, it goes on from the gate.
    s.ReadMonologue(false);
    EXPECT_EQ(f.BubbleText(), "zero");
    EXPECT_TRUE(G::gamePaused);
    EXPECT_TRUE(NewDialogueManager::typing) << "no other dialogue takes the tap meanwhile";
    EXPECT_TRUE(s.readDialogueOnTap);
    f.Tap();
    // At the gate: the bubble goes, the game goes on, the gate's hint is offered.
    EXPECT_FALSE(f.BubbleShown());
    EXPECT_FALSE(s.readDialogueOnTap);
    EXPECT_FALSE(G::gamePaused);
    EXPECT_FALSE(NewDialogueManager::typing);
    // Set back at the gate, so that a later start without the puzzle solved begins at "zero"
    // again.
    EXPECT_EQ(s.dialogueClicks, 0);
    EXPECT_EQ(RandomScnManager::missionAssigned, Names::ToiletPaperForIcecream);
    f.Frames(1);
    EXPECT_TRUE(f.HintButtonShown());
    EXPECT_EQ(f.hints().displayHintType, Hint::LookInInventory);
    // Only a solved puzzle may lead past the gate; if this tap read on, the player could skip the
    // puzzle by tapping.
    f.Tap();
    EXPECT_FALSE(f.BubbleShown()) << "a tap at the gate reads nothing";

    // The puzzle is solved: reading resumes at the gate.
    s.ReadMonologue(true);
    EXPECT_TRUE(s.solved);
    // The gate line was not shown when the reading stopped there, so it is the first to appear
    // now, before "two" and "three".
    EXPECT_EQ(f.BubbleText(), "one");
    f.Tap();
    EXPECT_EQ(f.BubbleText(), "two");
    EXPECT_EQ(f.Find("/Canvas/Monologue/Bubble/Arrow")->rect.localEulerAngles.z, 40)
        << "a line with a pointer";
    f.Tap();
    EXPECT_EQ(f.BubbleText(), "three");
    // Showing the last line does not complete anything yet; the tap that dismisses it does.
    EXPECT_FALSE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
    f.Tap();
    EXPECT_TRUE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
    EXPECT_FALSE(f.Find("/Canvas/Stage/Sit")->ActiveSelf());
    EXPECT_EQ(RandomScnManager::missionAssigned, Names::None) << "completing clears the mission marker";
    EXPECT_FALSE(NewDialogueManager::typing);
    EXPECT_FALSE(f.BubbleShown());
    // The reward is offered, and recorded as collected.
    ASSERT_TRUE(f.Shown());
    EXPECT_EQ(f.box().notifySource, Source::GetReward);
    EXPECT_EQ(f.box().currentReward.Get(), f.Icecream());
    // Looks into the save data while the reward box is still open, so the item must be recorded on
    // completion and not only once the player answers.
    const auto& items = *SaveLoadManager::LatestData().collecatableItems;
    // The save data lists items by number, so the enum value is cast before the search.
    EXPECT_NE(
        std::find(items.begin(), items.end(), static_cast<std::int32_t>(GameItem::GameItemNames::Icecream)),
        items.end());
}

// An edge case of finding the gate: its index is 0, which must still count as a gate.
TEST(Situation, PuzzleSolvedWithTheGateOnLineZeroReadsFromLineZero) {
    StoryFixture f;
    // Moves the gate from the second line to the first.
    f.line("L0").checkSituation = true;
    f.line("L1").checkSituation = false;
    f.sit().ReadMonologue(true);
    EXPECT_EQ(f.BubbleText(), "zero");
    EXPECT_EQ(f.sit().dialogueClicks, 1);
}

TEST(Situation, PuzzleSolvedWithoutAGateReadsTheWholeMonologueAndCompletes) {
    StoryFixture f;
    // L1 carries the fixture's only gate, so none is left after this.
    f.line("L1").checkSituation = false;
    f.sit().ReadMonologue(true);
    EXPECT_EQ(f.BubbleText(), "zero");
    for (const char* next : {"one", "two", "three"}) {
        f.Tap();
        EXPECT_EQ(f.BubbleText(), next);
    }
    f.Tap();
    EXPECT_TRUE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
}

// The last line stays up until the tap after it; that tap completes the situation, which switches
// itself off: nothing may keep the tap lock after that.
TEST(Situation, TheLastLineIsReadAndTheTapAfterItCompletesLeavingNoTapLock) {
    StoryFixture f;
    SituationScript& s = f.sit();
    // First and last line are now the same, so showing it and completing are just one tap apart.
    // The braces copy the entry before the assignment replaces the list it comes from.
    s.dScripts = {s.dScripts[1]}; // just the gate line
    // Has to be true, since the only line is a gate and a start with false would stop there
    // without showing it.
    s.ReadMonologue(true);
    EXPECT_EQ(f.BubbleText(), "one");
    EXPECT_TRUE(f.BubbleShown());
    EXPECT_FALSE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
    f.Tap();
    EXPECT_TRUE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
    EXPECT_FALSE(f.BubbleShown());
    // This flag is static and outlives the switched-off situation; left true, it would keep other
    // dialogue from taking the tap.
    EXPECT_FALSE(NewDialogueManager::typing);
    EXPECT_FALSE(s.readDialogueOnTap);
    EXPECT_FALSE(G::gamePaused);
}

TEST(Situation, ACutOffEndsTheReadingAndTheNextStartResumesAtTheFollowingLine) {
    StoryFixture f;
    SituationScript& s = f.sit();
    // L1 gives up its gate, so that the cut-off alone can end the reading.
    f.line("L1").checkSituation = false;
    f.line("L1").cutOff = true;
    s.ReadMonologue(false);
    EXPECT_EQ(f.BubbleText(), "zero");
    f.Tap();
    // The cut-off line ends the reading.
    EXPECT_TRUE(s.cutOff);
    EXPECT_FALSE(s.readDialogueOnTap);
    EXPECT_FALSE(G::gamePaused);
    EXPECT_FALSE(f.BubbleShown());
    // The reading is over, so a further tap must not bring up the next line.
    f.Tap();
    EXPECT_FALSE(f.BubbleShown());
    // Lets the half second pass in which a new start would be ignored.
    f.Frames(35);
    // Started again (the presenter still holds this monologue), it goes on after the mark.
    s.ReadMonologue(false);
    // The resumed start uses up the mark, and the taps after it read on as usual.
    EXPECT_FALSE(s.cutOff);
    EXPECT_EQ(f.BubbleText(), "two");
    f.Tap();
    EXPECT_EQ(f.BubbleText(), "three");
}

// The tap that reaches the gate is released over the object that starts the monologue (its
// button): that must not start it again from the top, though a solved puzzle still reads on.
TEST(Situation, TheTapThatStopsAtTheGateDoesNotStartTheMonologueAgain) {
    // Both runs first stop at the gate. The second shows that the half-second block holds back
    // ordinary starts only, not a puzzle solved in that moment.
    for (const bool solvedAtOnce : {false, true}) {
        StoryFixture f;
        SituationScript& s = f.sit();
        s.ReadMonologue(false);
        f.Tap();
        ASSERT_FALSE(s.readDialogueOnTap) << "at the gate";
        if (solvedAtOnce) {
            s.ReadMonologue(true);
            EXPECT_EQ(f.BubbleText(), "one") << "the puzzle solved at once reads from the gate";
            continue;
        }
        // Called with no frame after the tap, as when the same press is released over the button.
        // Without the block, the monologue would begin again at "zero" at once.
        s.ReadMonologue(false);
        EXPECT_FALSE(f.BubbleShown());
        EXPECT_FALSE(s.readDialogueOnTap);
        EXPECT_FALSE(G::gamePaused);
        f.Frames(35);
        s.ReadMonologue(false);
        EXPECT_EQ(f.BubbleText(), "zero") << "half a second later it starts again";
    }
}

// Tries both kinds of start, once without the presenter and once without lines. Nothing may be
// half begun: a pause or tap lock taken before the check would stay, as there is no line whose tap
// could release it.
TEST(Situation, WithoutPresenterOrLinesReadingDoesNothing) {
    for (bool noPresenter : {true, false}) {
        StoryFixture f;
        SituationScript& s = f.sit();
        if (noPresenter)
            s.privateDM = nullptr;
        else
            s.dScripts.clear();
        s.ReadMonologue(true);
        s.ReadMonologue(false);
        EXPECT_FALSE(s.readDialogueOnTap);
        EXPECT_FALSE(G::gamePaused);
        EXPECT_FALSE(NewDialogueManager::typing);
        EXPECT_FALSE(SituationScript::IsCompleted(Names::ToiletPaperForIcecream));
    }
}

// At the gate a situation normally marks its own name as the mission, as the first test shows with
// ToiletPaperForIcecream. GetGlassesFromDabBattleSRank is different and marks
// WaterBottleFromDollARank.
TEST(Situation, TheGlassesGateMarksTheBottleMission) {
    StoryFixture f;
    f.sit().situationName = Names::GetGlassesFromDabBattleSRank;
    f.sit().ReadMonologue(false);
    f.Tap();
    EXPECT_EQ(RandomScnManager::missionAssigned, Names::WaterBottleFromDollARank);
}

// Tries three ways of bringing back a completed situation: a direct EnableSituation, its node
// being switched on again, and the manager's check.
TEST(Situation, ACompletedSituationIsNeverOfferedAgain) {
    StoryFixture f;
    SituationScript& s = f.sit();
    // Completes the name without reading the situation, so the object has to look its completion
    // up and cannot rely on something it remembers.
    f.Complete(Names::ToiletPaperForIcecream);
    s.EnableSituation();
    EXPECT_FALSE(s.initiated);
    EXPECT_FALSE(f.Find("/Canvas/Stage/Freezer")->ActiveSelf());
    // Shown again (a chapter entered again), it neither shows its objects nor completes again.
    s.enableObjectsWhenEnabled = s.justEnable = s.solveWhenEnabled = true;
    // Off and on again makes the situation go through its enabling step with the three options set
    // above, each of which might otherwise show or complete something.
    f.Find("/Canvas/Stage/Sit")->SetActive(false);
    f.Find("/Canvas/Stage/Sit")->SetActive(true);
    EXPECT_FALSE(f.Find("/Canvas/Stage/Freezer")->ActiveSelf());
    EXPECT_FALSE(f.Shown()) << "no second reward";
    // The manager skips it too, and a fresh one still comes.
    f.Get<SituationManager>("/Canvas/Situations")->Situations = {nullptr, nullptr, nullptr,
                                                                 nullptr, nullptr, &s};
    // Needed for the check to mean anything: before start is pressed the manager offers nothing,
    // completed or not.
    f.Get<NewMainMenuScript>("/Canvas/MainMenu")->startClicked = true;
    f.Get<SituationManager>("/Canvas/Situations")->CheckPuzzlesToInit();
    EXPECT_FALSE(s.initiated);
}

// Two conditions are added one at a time, first the press on start and then the required
// situation. Only the last of the three checks finds both and sets initiated.
TEST(Situation, TheManagerOffersSituationsWhoseRequirementIsDoneOnceStartWasPressed) {
    StoryFixture f;
    SituationScript& s = f.sit();
    s.requireThisSituation = Names::GetToiletPaperFromSign;
    auto* manager = f.Get<SituationManager>("/Canvas/Situations");
    // The situation stands at index 5; the null entries before it have to be passed over.
    manager->Situations = {nullptr, nullptr, nullptr, nullptr, nullptr, &s};
    auto* menu = f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    manager->CheckPuzzlesToInit();
    EXPECT_FALSE(s.initiated) << "not before the title was passed";
    menu->startClicked = true;
    manager->CheckPuzzlesToInit();
    EXPECT_FALSE(s.initiated) << "its requirement is not done";
    f.gm().RewardSituaiton(Names::GetToiletPaperFromSign);
    f.Frames(1);
    // Compares the whole list, so the reward must be entered once and nothing else with it.
    EXPECT_EQ(manager->previewSituationNames, std::vector<Names>{Names::GetToiletPaperFromSign});
    manager->CheckPuzzlesToInit();
    EXPECT_TRUE(s.initiated);
}

// Start is pressed and doNotEnableThis is set in both runs, so the completed EnteredKamishibai is
// the only difference. Without it the situation stays back, with it the situation is offered
// despite that flag.
TEST(Situation, EnteringTheTheatreMakesTheLoadingScreenSituationAvailable) {
    for (bool entered : {false, true}) {
        StoryFixture f;
        SituationScript& yu = f.sit();
        yu.situationName = Names::FindYuOnLoadingScreen;
        yu.doNotEnableThis = true; // only the theatre's entry brings it about
        auto* manager = f.Get<SituationManager>("/Canvas/Situations");
        manager->Situations = {nullptr, nullptr, nullptr, nullptr, &yu};
        f.Get<NewMainMenuScript>("/Canvas/MainMenu")->startClicked = true;
        if (entered) f.Complete(Names::EnteredKamishibai);
        manager->CheckPuzzlesToInit();
        EXPECT_EQ(yu.initiated, entered);
        EXPECT_EQ(f.Find("/Canvas/Stage/Freezer")->ActiveSelf(), entered);
    }
}

// Each of the two names the other as its partner. The first offer goes to a; offering a again
// withdraws it together with its Freezer and brings in b with its own object, so the two are not
// on offer together.
TEST(Situation, PartnersTakeTurns) {
    StoryFixture f;
    SituationScript& a = f.sit();
    kami::Node* other = f.Find("/Canvas/Stage")->CreateChild("Partner");
    kami::Node* partnerObject = f.Find("/Canvas/Stage")->CreateChild("PartnerObject");
    // Hidden at first, so that finding it active later shows that enabling b switched it on.
    partnerObject->SetActive(false);
    auto* b = other->AddComponent<SituationScript>();
    b->situationName = Names::GetBatteryIcecream;
    b->goToEnableOnInit = {partnerObject};
    a.switchBetweenThisScript = b;
    b->switchBetweenThisScript = &a;
    a.EnableSituation();
    EXPECT_TRUE(a.initiated);
    a.EnableSituation(); // offered again: the partner takes over
    EXPECT_FALSE(a.initiated);
    EXPECT_TRUE(b->initiated);
    EXPECT_TRUE(partnerObject->ActiveSelf());
    EXPECT_FALSE(f.Find("/Canvas/Stage/Freezer")->ActiveSelf());
}

// ---- thought monologues ---------------------------------------------------------------------------

TEST(Thought, ReadsOneLinePerTapThenMarksItsMissionAndQueuesItsHint) {
    StoryFixture f;
    // The press opens the thought and shows its first line at once. There are two lines, so the
    // first tap shows the second one and the second tap closes.
    f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
    EXPECT_TRUE(ShowHintScript::startReading);
    EXPECT_TRUE(G::gamePaused);
    EXPECT_EQ(f.BubbleText(), "a thought");
    f.Tap();
    EXPECT_EQ(f.BubbleText(), "another");
    f.Tap();
    EXPECT_FALSE(ShowHintScript::startReading);
    EXPECT_FALSE(G::gamePaused);
    EXPECT_FALSE(f.BubbleShown());
    EXPECT_FALSE(NewDialogueManager::typing);
    // The closing tap sets the mission marker itself, while the hint button follows a frame later.
    EXPECT_EQ(RandomScnManager::missionAssigned, Names::FindShaeOnTitle);
    f.Frames(1);
    EXPECT_TRUE(f.HintButtonShown());
    // The press that closed it is released over the object: that must not open it again.
    f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
    EXPECT_FALSE(ShowHintScript::startReading);
    // Waits out the half second in which a new press is ignored, the same wait as for situations.
    f.Frames(35);
    f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
    EXPECT_TRUE(ShowHintScript::startReading) << "half a second later it opens again";
}

// startReading, currentScript and typing are static, so they would outlive a node switched off in
// mid-reading and could hold up later dialogue. Switching off must clear all three and hide the
// bubble.
TEST(Thought, SwitchedOffWhileReadItLetsGoOfTheReading) {
    StoryFixture f;
    f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
    // Without a reading under way, the checks below would pass without showing anything.
    ASSERT_TRUE(ShowHintScript::startReading);
    f.Find("/Canvas/Stage/Thought")->SetActive(false);
    EXPECT_FALSE(ShowHintScript::startReading);
    EXPECT_EQ(ShowHintScript::currentScript.Get(), nullptr);
    EXPECT_FALSE(NewDialogueManager::typing);
    EXPECT_FALSE(f.BubbleShown());
    // Back again, it reads from its first line.
    f.Find("/Canvas/Stage/Thought")->SetActive(true);
    // No wait comes before this press: being switched off, unlike a closing tap, does not start
    // the half-second block.
    f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
    EXPECT_TRUE(ShowHintScript::startReading);
    EXPECT_EQ(f.BubbleText(), "a thought");
}

// Each row sets a single thing that must keep the press from opening the thought, which opens in a
// plain fixture.
TEST(Thought, DoesNotStartDuringChapterDialogueOrADragOrASituationsReading) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing and are handed
        // the fixture.
        void (*set)(StoryFixture&);
    };
    const Case cases[] = {
        {"chapter dialogue", [](StoryFixture& f) { f.gm().storyOnGoing = true; }},
        {"a drag",
         [](StoryFixture& f) {
             // Filling currentDrag stands for a drag in progress; nothing is moved.
             Draggable::currentDrag = f.Find("/Canvas/Stage")->AddComponent<Draggable>();
         }},
        {"the collection", [](StoryFixture&) { G::inGameArchive = true; }},
        {"the situation on the object reads",
         [](StoryFixture& f) {
             // Links the thought to the situation on its object, then starts that situation, so
             // its reading is under way when the press comes.
             f.thought().scnScript = &f.sit();
             f.sit().ReadMonologue(false);
         }},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        c.set(f);
        f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
        EXPECT_FALSE(ShowHintScript::startReading) << c.name;
        // Compares the text and not the visibility of the bubble, because in the last row the
        // situation's own line "zero" is on screen.
        EXPECT_NE(f.BubbleText(), "a thought") << c.name;
    }
}

// The same press and taps are made in both runs. Until Q01Done is completed, neither the hint nor
// the mission marker may appear.
TEST(Thought, ItsConditionDecidesWhetherTheHintIsQueued) {
    for (bool done : {false, true}) {
        StoryFixture f;
        f.thought().condition = Names::Q01Done;
        if (done) f.Complete(Names::Q01Done);
        f.Get<kami::Button>("/Canvas/Stage/Thought")->Press();
        f.Tap();
        f.Tap();
        f.Frames(1);
        EXPECT_EQ(f.HintButtonShown(), done);
        EXPECT_EQ(RandomScnManager::missionAssigned, done ? Names::FindShaeOnTitle : Names::None);
    }
}

// The shortcut fires when the assigned mission is its own, its chapter is done and the mission is
// not. The rows after the first each break one of these: the second, for example, assigns
// FindShaeOnTitle while the shortcut waits for GetFlashlightWinDemon.
TEST(Shortcut, AnEndSceneShortcutQueuesItsHintOnceWhenItsMissionIsAssignedAndDue) {
    struct Case {
        const char* name;
        Names marker;
        bool requirementDone, missionDone;
        bool fires;
    };
    const Case cases[] = {
        {"due", Names::GetFlashlightWinDemon, true, false, true},
        {"another mission", Names::FindShaeOnTitle, true, false, false},
        {"no mission", Names::None, true, false, false},
        {"chapter not done", Names::GetFlashlightWinDemon, false, false, false},
        {"mission already done", Names::GetFlashlightWinDemon, true, true, false},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        // Above 0 at the start, because firing is recognised by the count dropping to 0.
        RandomScnManager::missionCount = 3;
        RandomScnManager::missionAssigned = c.marker;
        if (c.requirementDone) f.Complete(Names::Q02Done);
        if (c.missionDone) f.Complete(Names::GetFlashlightWinDemon);
        kami::Node* n = f.Find("/Canvas/Stage")->CreateChild("Shortcut");
        // The shortcut acts when its node is switched on, so the node stays off until the mission,
        // the requirement and the hint type are filled in. Otherwise it would decide on default
        // values.
        n->SetActive(false);
        auto* shortcut = n->AddComponent<EndScnShortcut>();
        shortcut->missionName = Names::GetFlashlightWinDemon;
        shortcut->chapterRequirement = Names::Q02Done;
        shortcut->hintType = Hint::GoToEndScene;
        n->SetActive(true);
        f.Frames(1);
        EXPECT_EQ(f.HintButtonShown(), c.fires) << c.name;
        EXPECT_EQ(RandomScnManager::missionCount == 0, c.fires) << c.name;
        if (!c.fires) continue;
        EXPECT_EQ(f.hints().displayHintType, Hint::GoToEndScene);
        // Shown again (the scene entered again), it has fired already.
        f.hints().ResetHint();
        // The first hint has just been taken away, so a button seen after this could only come
        // from a second firing.
        n->SetActive(false);
        n->SetActive(true);
        f.Frames(1);
        EXPECT_FALSE(f.HintButtonShown()) << c.name;
    }
}

// ---- the hint queue -----------------------------------------------------------------------------

TEST(HintQueue, WhatGetsThroughWithHintsOnAndOff) {
    // With hints on, the obvious hint wins over the ordinary one and either gets through alone.
    // With hints off, only the ordinary one can pass: NewClue is shown even though
    // T_C2_FindTheSign came with it, and an obvious hint alone shows nothing.
    struct Case {
        const char* name;
        bool hintsOn;
        Hint type, obvious;
        Hint shown; // None: nothing offered
    };
    const Case cases[] = {
        {"on, obvious preferred", true, Hint::NewClue, Hint::T_C2_FindTheSign, Hint::T_C2_FindTheSign},
        {"on, ordinary alone", true, Hint::Tips, Hint::None, Hint::Tips},
        {"on, obvious alone", true, Hint::None, Hint::T_C1_FindTheGirls, Hint::T_C1_FindTheGirls},
        {"off, obvious alone is dropped", false, Hint::None, Hint::T_C1_FindTheGirls, Hint::None},
        {"off, the ordinary one, not the obvious", false, Hint::NewClue, Hint::T_C2_FindTheSign,
         Hint::NewClue},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        // Set after the fixture is built, because the start of the game sets this flag from the
        // stored preference.
        HintManager::hintsEnabled = c.hintsOn;
        HintManager::SetHintType(c.type, c.obvious, GameItem::GameItemNames::None);
        f.Frames(1);
        EXPECT_EQ(f.HintButtonShown(), c.shown != Hint::None) << c.name;
        EXPECT_EQ(f.hints().displayHintType, c.shown) << c.name;
    }
}

TEST(HintQueue, NoHintAboutAnItemTheCollectionHolds) {
    StoryFixture f;
    // The item is put away and saved before the hint is queued, so that the hint's third argument
    // names something already held.
    f.gm().AddToInventory(f.Icecream(), false);
    f.Icecream()->AddItemToSaveFile();
    HintManager::SetHintType(Hint::LookInInventory, Hint::None, GameItem::GameItemNames::Icecream);
    f.Frames(1);
    EXPECT_FALSE(f.HintButtonShown());
    // The same hint with an item not held gets through, which shows that the first was stopped by
    // its item and not by its type.
    HintManager::SetHintType(Hint::LookInInventory, Hint::None, GameItem::GameItemNames::Shae);
    f.Frames(1);
    EXPECT_TRUE(f.HintButtonShown());
}

TEST(HintQueue, TheButtonToggleAndResetAndTheSetting) {
    {
        StoryFixture f;
        // SetHintBtn toggles the button, but only while there is a hint behind it. Once Tips is
        // offered, one call hides the button and the next shows it again, so the hint survives
        // being hidden.
        f.hints().SetHintBtn();
        EXPECT_FALSE(f.HintButtonShown()) << "nothing behind it: no toggle";
        HintManager::SetHintType(Hint::Tips, Hint::None, GameItem::GameItemNames::None);
        f.Frames(1);
        f.hints().SetHintBtn();
        EXPECT_FALSE(f.HintButtonShown());
        f.hints().SetHintBtn();
        EXPECT_TRUE(f.HintButtonShown());
        // Goes further than the toggle: the hint itself is dropped along with the button.
        f.hints().ResetHint();
        EXPECT_FALSE(f.HintButtonShown());
        EXPECT_EQ(f.hints().displayHintType, Hint::None);
    }
    {
        // A fresh installation has hints on.
        StoryFixture f;
        EXPECT_TRUE(HintManager::hintsEnabled);
        // The default of -1 would show through if the start had not written the preference.
        EXPECT_EQ(kami::Preferences::GetInt("Hints", -1), 1);
    }
    {
        // A stored "Hints" 0 switches them off on a later start.
        StoryStatics reset;
        // Builds the engine without StoryFixture, because both preferences must be stored before
        // the Story screen starts and reads them.
        GameFixture g("Story", "core", false);
        kami::Preferences::SetInt("HintReset", 1);
        kami::Preferences::SetInt("Hints", 0);
        ASSERT_TRUE(g.engine.ShowScreen("Story"));
        g.Frames(1);
        EXPECT_FALSE(HintManager::hintsEnabled);
    }
}
