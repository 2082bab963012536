/*
 * Opens the message box in each of its roles, answers it and checks what that leaves in the game's
 * state. An opener sets the text, the source, the buttons and in some cases the pause; the answer
 * then acts by that source, and closing returns the source to Default. Much of this state is
 * static, so each case starts from its own StoryFixture and sets its preconditions before the box
 * opens. Text and source can be read at once, while button visibility, the hint button and the
 * delayed bag-full message are read after some frames.
 */
#include "tests/story/StoryFixture.h"

#include "core/ScnGroups.h"
#include "services/AdManager.h"

#include <gtest/gtest.h>

#include <functional>

using Names = SituationScript::SituationNames;
using Hint = NewNotify::HintType;
using Source = NewNotify::Source;
using G = NewGameManager;

// Covers the openers that need no item, story or hint. Each row lists what one call must leave
// behind: AskMainMenu, for instance, sets the source BackToMainMenu, leaves the game unpaused and
// shows two buttons, the second labelled No.
TEST(NotifyBox, EachOpenerShowsItsTextSourceButtonsAndPause) {
    struct Case {
        const char* opener;
        // A callable instead of a member pointer, so that AskYesNo, which takes its text as an
        // argument, fits the same table.
        std::function<void(NewNotify&)> open;
        const char* message;
        Source source;
        // Whether the opener takes the pause itself. AskMainMenu and AskExitGame leave it alone,
        // the other six take it.
        bool pauses;
        bool yesShown;
        const char* noLabel;
        // Animator state the box ends up in. It goes with yesShown: OneButton where Yes is hidden,
        // TwoButtons where it is shown.
        const char* state;
    };
    const Case cases[] = {
        {"AskMainMenu", [](NewNotify& b) { b.AskMainMenu(); }, "Return to Main Menu?", Source::BackToMainMenu,
         false, true, "No", "TwoButtons"},
        {"AskExitGame", [](NewNotify& b) { b.AskExitGame(); }, "Exit Game?", Source::ExitGame, false, true,
         "No", "TwoButtons"},
        {"ShowNoInternet", [](NewNotify& b) { b.ShowNoInternet(); }, "Error, no internet connection!",
         Source::NoInternet, true, true, "No", "TwoButtons"},
        {"InventoryFull", [](NewNotify& b) { b.InventoryFull(); },
         "Slots are all occupied. Item sent to collection.", Source::InventoryFull, true, false, "Close",
         "OneButton"},
        {"NoStory", [](NewNotify& b) { b.NoStory(); },
         "Opps! The game only has Davodedere Zada at the meantime. Stay tuned for more stories in future "
         "updates.",
         Source::Default, true, false, "Close", "OneButton"},
        {"AskSponsorAd", [](NewNotify& b) { b.AskSponsorAd(); }, "Sponsor with an Ad?", Source::AskSponsor,
         true, true, "No", "TwoButtons"},
        {"AskYesNo", [](NewNotify& b) { b.AskYesNo("Really?"); }, "Really?", Source::AskSponsor, true, true,
         "No", "TwoButtons"},
        {"ReplayAdAttack", [](NewNotify& b) { b.ReplayAdAttack(); },
         "You have lost against the Demon and his ad minions. Challenge the demon again?",
         Source::AskReplayAdAttack, true, true, "No", "TwoButtons"},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        c.open(f.box());
        EXPECT_TRUE(f.Shown()) << c.opener;
        EXPECT_EQ(f.Message(), c.message) << c.opener;
        EXPECT_EQ(f.box().notifySource, c.source) << c.opener;
        EXPECT_EQ(G::gamePaused, c.pauses) << c.opener;
        EXPECT_EQ(f.NoLabel(), c.noLabel) << c.opener;
        // None of these messages has a title, so the box uses its text-only place; a reward, which
        // has one, is expected at defaultPos.
        EXPECT_EQ(f.Find("/Canvas/Notify/Box")->rect.anchoredPosition, f.box().textOnlyPos) << c.opener;
        // The Yes button and the animator state are read after a frame has run, unlike the text
        // and source above.
        f.Frames(1);
        EXPECT_EQ(f.YesShown(), c.yesShown) << c.opener;
        EXPECT_TRUE(
            f.Get<kami::Animator>("/Canvas/Notify/Box")->GetCurrentAnimatorStateInfo(0).IsName(c.state))
            << c.opener;
        EXPECT_TRUE(f.Get<kami::Image>("/Canvas/White")->Enabled())
            << c.opener << ": the screen behind is faded";
        // Closing puts everything back; the pause only where the box took it.
        f.No();
        EXPECT_FALSE(f.Shown()) << c.opener;
        EXPECT_EQ(f.box().notifySource, Source::Default) << c.opener;
        // Holds for all rows: a pause the opener took is given back, and the two openers that took
        // none began with the game running.
        EXPECT_FALSE(G::gamePaused) << c.opener;
        EXPECT_FALSE(f.Get<kami::Image>("/Canvas/White")->Enabled()) << c.opener;
    }
}

// The two answers are opposites. Take puts the item into Slot1 and leaves isUnlocked false; Close
// keeps it out of the slot and sets isUnlocked, so the item ends up in one place and not in both.
TEST(NotifyBox, ARewardOffersTheItemAndTakeOrClosePutsItInTheBagOrTheCollection) {
    for (bool take : {true, false}) {
        StoryFixture f;
        GameItem* item = f.Icecream();
        f.box().GetReward(item, true);
        EXPECT_EQ(f.box().notifySource, Source::GetReward);
        EXPECT_TRUE(G::gamePaused);
        EXPECT_EQ(f.Message(), "Worth it.");
        EXPECT_EQ(f.Get<kami::Text>("/Canvas/Notify/Box/Title")->text, "Ice Cream");
        EXPECT_TRUE(f.Find("/Canvas/Notify/Box/Title")->ActiveSelf());
        EXPECT_TRUE(f.Find("/Canvas/Notify/Box/New")->ActiveSelf());
        EXPECT_EQ(f.YesLabel(), "Take");
        EXPECT_EQ(f.NoLabel(), "Close");
        // With a title above it, the text is aligned to the top and the box stands at defaultPos.
        EXPECT_EQ(f.Find("/Canvas/Notify/Box")->rect.anchoredPosition, f.box().defaultPos);
        EXPECT_EQ(f.Get<kami::Text>("/Canvas/Notify/Box/Text")->alignment, kami::TextAnchor::UpperCenter);
        // Either answer must close the box and let go of currentReward; only the item's
        // destination differs, so the checks that follow serve both runs.
        take ? f.Yes() : f.No();
        EXPECT_FALSE(f.Shown());
        EXPECT_EQ(f.box().currentReward.Get(), nullptr);
        auto* slot1 = f.Get<BagSlot>("/Canvas/BottomUI/Bag/Slot1");
        // Reads as: the slot holds the item exactly when it was taken. The next two lines use
        // !take in the same way for the collection and for the item's own inBag link.
        EXPECT_EQ(slot1->isContained.Get() == item, take);
        EXPECT_EQ(item->isUnlocked, !take) << "put away, it is the collection's";
        EXPECT_EQ(item->inBag.Get() == nullptr, !take);
        // The next text-only message hides the title and the badge again.
        f.box().NoStory();
        EXPECT_FALSE(f.Find("/Canvas/Notify/Box/Title")->ActiveSelf());
        EXPECT_FALSE(f.Find("/Canvas/Notify/Box/New")->ActiveSelf());
    }
}

// With bagFull set, the full-bag message does not replace the offer at once: the box closes, the
// game runs on, and the message opens 0.1 s later. After 3 frames it must still be absent and
// after 9 in all it must be there, so a change of the delay moves these counts.
TEST(NotifyBox, TakeWithAFullBagClosesThenReportsTheFullBagAMomentLater) {
    StoryFixture f;
    f.FillBag();
    // The flag decides which path Take follows. With full pockets but the flag false, the message
    // opens inside the answer instead, which
    // ABoxOpenedInsideAnAnswerIsNotHiddenByTheClosingThatFollows covers.
    BagSlot::bagFull = true; // what the bag's own count says with four pockets taken
    // A known starting value for the unpaused check after Yes.
    G::gamePaused = false;
    f.box().GetReward(f.Icecream(), true);
    f.Yes();
    EXPECT_FALSE(f.Shown()) << "the box closes first";
    EXPECT_FALSE(G::gamePaused);
    f.Frames(3);
    EXPECT_FALSE(f.Shown()) << "not yet: the message follows 0.1 s later";
    f.Frames(6);
    ASSERT_TRUE(f.Shown());
    EXPECT_EQ(f.box().notifySource, Source::InventoryFull);
    EXPECT_EQ(f.Message(), "Slots are all occupied. Item sent to collection.");
    // ... and the item is where the message says it went.
    EXPECT_TRUE(f.Icecream()->isUnlocked);
    // Looks into all four pockets, since the item in any one of them would contradict the message.
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(f.Get<BagSlot>("/Canvas/BottomUI/Bag/Slot" + std::to_string(i))->isContained.Get(),
                  f.Icecream());
}

// The item begins with archiveButton true. Only Take with a free pocket moves it: Slot1 then holds
// it and archiveButton turns false. Close, and Take with a full bag, leave it where it was.
TEST(NotifyBox, AnItemFromTheCollectionIsTakenIntoTheBagOrStaysThere) {
    struct Case {
        const char* name;
        bool fullBag, take;
    };
    const Case cases[] = {
        {"Take", false, true}, {"Close", false, false}, {"Take with a full bag", true, true}};
    for (const Case& c : cases) {
        StoryFixture f;
        GameItem* item = f.Icecream();
        item->archiveButton = true;
        // Pockets and flag are set together here, so the message comes by the delayed path.
        if (c.fullBag) {
            f.FillBag();
            BagSlot::bagFull = true;
        }
        f.box().GetItemFromArchive(item);
        EXPECT_EQ(f.box().notifySource, Source::GetItemFromArchive) << c.name;
        EXPECT_EQ(f.YesLabel(), "Take") << c.name;
        EXPECT_TRUE(f.Find("/Canvas/Notify/Box/New")->ActiveSelf()) << c.name;
        c.take ? f.Yes() : f.No();
        EXPECT_FALSE(f.Shown()) << c.name;
        EXPECT_EQ(f.box().currentReward.Get(), nullptr) << c.name;
        const bool inBag = f.Get<BagSlot>("/Canvas/BottomUI/Bag/Slot1")->isContained.Get() == item;
        // The expression is true for the first row only; Take with a full bag gives true && !true,
        // which is false, like Close.
        EXPECT_EQ(inBag, c.take && !c.fullBag) << c.name;
        EXPECT_EQ(item->archiveButton, !(c.take && !c.fullBag)) << c.name;
        // As long as the 3 + 6 frames in the test before, enough for the 0.1 s delay. The rows
        // without a full bag must still show nothing after it.
        f.Frames(9);
        EXPECT_EQ(f.Shown(), c.fullBag) << c.name << ": the bag-full message follows";
    }
}

// The bag's count may lag behind its pockets: the game manager then finds no free pocket and asks
// the bag-full message itself, from inside the "Take" answer. That box must stay up.
TEST(NotifyBox, ABoxOpenedInsideAnAnswerIsNotHiddenByTheClosingThatFollows) {
    StoryFixture f;
    f.FillBag();
    BagSlot::bagFull = false; // a count lagging behind its four taken pockets
    ASSERT_FALSE(BagSlot::bagFull);
    f.box().GetReward(f.Icecream(), true);
    // The bag-full box opens during this very call, with no frame in between. The closing of the
    // reward box runs after that, and it must leave the new box, its source and its fade in place.
    f.Yes();
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.box().notifySource, Source::InventoryFull);
    EXPECT_EQ(f.Message(), "Slots are all occupied. Item sent to collection.");
    EXPECT_TRUE(f.Get<kami::Image>("/Canvas/White")->Enabled()) << "its fade stays";
    // The one part of the closing that does reach the new box. InventoryFull pauses the game when
    // opened by itself, but here the game runs on while its message is up.
    EXPECT_FALSE(G::gamePaused) << "the closing's unpause still applies";
    // The box that stayed can still be closed in the ordinary way.
    f.No();
    EXPECT_FALSE(f.Shown());
}

// One press can reach the group twice: as the Yes itself and as the No with which the gate closes
// the box. Only the first may count, or the ShowAd just chosen would be cleared again.
TEST(NotifyBox, TheSponsorAnswerGoesToTheCurrentGroupOnceEvenWhenTheGateClosesTheBoxMeanwhile) {
    StoryFixture f;
    // The advertising gate closes the box it asked through as a "No" when its request ends.
    auto* gate = f.Find("/Canvas")->CreateChild("Ads")->AddComponent<AdManager>();
    // The gate knows the box and the game manager knows the gate; both links are in place before
    // the question is asked.
    gate->notifyPlayer = &f.box();
    f.gm().adManager = gate;
    // An ordinary group whose win scene is missing: its "Yes" goes straight to the gate.
    auto* group = f.Find("/Canvas/EndGroups")->AddComponent<ScnGroups>();
    // Each list gets one default-made entry, so the group has a place for a scene with nothing in
    // it.
    group->winScn.emplace_back();
    group->loseScn.emplace_back();
    // The answer goes to whichever group is current, so this must be set before Yes is pressed.
    f.Get<RandomScnManager>("/Canvas/EndGroups")->currentGroup = group;
    f.box().AskSponsorAd();
    f.Yes();
    EXPECT_TRUE(group->startScnCompleted);
    EXPECT_EQ(group->setAction, ScnGroups::SetAction::ShowAd)
        << "the gate's closing is the same answer, not a second one (a \"No\" would clear the action)";
    EXPECT_TRUE(gate->waitForPlayerInput);
    EXPECT_FALSE(f.Shown());
    // Raised by hand so that the false read after the No shows that the No lowered it.
    RandomScnManager::sceneObtained = true;
    // Comes before the question is asked anew, so that the No below reaches the group as an answer
    // of its own.
    gate->RemovePlayerInput();
    f.box().AskSponsorAd();
    f.No();
    EXPECT_EQ(group->setAction, ScnGroups::SetAction::None);
    EXPECT_FALSE(RandomScnManager::sceneObtained) << "a \"No\" after the answer ends the group";
    EXPECT_FALSE(f.Shown());
}

// No leaves the chapter as it was found; every Yes leaves the chapter. Whether chapter 1 is done
// only decides where the curtain goes: with q01Done, ending is set and kamishibaiCut is not,
// without it the other way round.
TEST(NotifyBox, MainMenuQuestion) {
    struct Case {
        const char* name;
        bool yes;
        bool q01Done;
        // The question comes while the collection is open over a running chapter, so leaving has
        // to close the collection as well.
        bool fromArchive;
    };
    const Case cases[] = {
        {"No", false, false, false},
        {"Yes before chapter 1 is done", true, false, false},
        {"Yes after chapter 1 is done", true, true, false},
        {"Yes from the collection over a chapter", true, false, true},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        if (c.q01Done) f.Complete(Names::Q01Done);
        // Sets up a running, paused chapter by hand. After No, inzGame and the pause must be
        // unchanged; after Yes, inzGame and storyOnGoing are false and the bubble is gone.
        G::inzGame = true;
        f.gm().storyOnGoing = true;
        G::gamePaused = true; // the scene's pause, as the back key found it
        if (c.fromArchive) G::inGameArchive = G::archiveActive = true;
        f.hints().displayHintType = Hint::Tips;
        f.Find("/Canvas/Dialogue/Bubble")->SetActive(true); // the scene's line, as the back key found it
        f.box().AskMainMenu();
        EXPECT_TRUE(G::gamePaused) << c.name << ": asking does not touch the pause";
        c.yes ? f.Yes() : f.No();
        EXPECT_FALSE(f.Shown()) << c.name;
        if (!c.yes) {
            EXPECT_TRUE(G::gamePaused) << c.name << ": the pause stays as it was";
            EXPECT_EQ(G::currentUI, G::UIType::StoryMode) << c.name;
            EXPECT_TRUE(G::inzGame) << c.name;
            // This flag keeps the closing from releasing a pause the box never took. It has to be
            // spent by that one closing: left true, it would keep the next box that does pause
            // from giving its pause back.
            EXPECT_FALSE(f.box().doNotUnpause) << c.name << ": used up by the closing";
            // What follows describes a chapter that was left, so the No row ends here.
            continue;
        }
        EXPECT_FALSE(G::inzGame) << c.name;
        EXPECT_FALSE(f.gm().storyOnGoing) << c.name;
        EXPECT_FALSE(f.Find("/Canvas/Dialogue/Bubble")->ActiveSelf())
            << c.name << ": the line goes with the chapter";
        EXPECT_TRUE(G::backBeforeCompleted) << c.name;
        EXPECT_EQ(G::currentLevelSetting.Get(), nullptr) << c.name;
        // The Tips hint set before the question must not stay on offer once the chapter is left.
        EXPECT_EQ(f.hints().displayHintType, Hint::None) << c.name;
        // After chapter 1 the curtain goes to the end scenes; before it, straight to the menu.
        EXPECT_EQ(f.gm().ending, c.q01Done) << c.name;
        EXPECT_EQ(G::kamishibaiCut, !c.q01Done) << c.name;
        EXPECT_FALSE(G::inGameArchive) << c.name;
        EXPECT_FALSE(G::archiveActive) << c.name;
        if (c.fromArchive) {
            EXPECT_FALSE(f.Find("/Canvas/Archive")->ActiveSelf()) << c.name;
            // Closing the collection switches its node off and also parks it at x = 9999; both are
            // expected.
            EXPECT_EQ(f.Find("/Canvas/Archive")->rect.anchoredPosition, kami::Vector2(9999, 0)) << c.name;
        }
    }
}

// Each block has a scope of its own, so one fixture is destroyed before the next is built.
TEST(NotifyBox, TheOtherAnswers) {
    {
        StoryFixture f;
        f.box().ReplayAdAttack();
        f.Yes();
        EXPECT_TRUE(AdAttackScript::reset);
    }
    for (bool yes : {true, false}) {
        StoryFixture f;
        // Starts from the opposite of the expected value, so an answer without effect fails in
        // both rounds.
        HintManager::hintsEnabled = !yes;
        f.box().ShowText2("Hints?", Source::HintMode, true, false, false);
        yes ? f.Yes() : f.No();
        EXPECT_EQ(HintManager::hintsEnabled, yes);
        // The default of -1 tells a preference that was never written from a stored 0.
        EXPECT_EQ(kami::Preferences::GetInt("Hints", -1), yes ? 1 : 0);
    }
    {
        // A source with no answer of its own only closes.
        StoryFixture f;
        f.box().ShowNoInternet();
        f.Yes();
        EXPECT_FALSE(f.Shown());
        EXPECT_FALSE(G::gamePaused);
    }
    {
        // No buttons at all.
        StoryFixture f;
        f.box().ShowText2("Wait", Source::ShowWaitTime, false, true, false);
        // As in the opener table, the buttons are read after a frame.
        f.Frames(1);
        EXPECT_FALSE(f.Find("/Canvas/Notify/Box/Yes")->ActiveSelf());
        EXPECT_FALSE(f.Find("/Canvas/Notify/Box/No")->ActiveSelf());
    }
}

// The question is joined from resetChaptersStr, the story's name and resetChaptersStr2. In
// Japanese the first part is empty, so the message begins with the name; in Chinese the brackets
// around the name come from the two parts, not from the name.
TEST(NotifyBox, TheResetQuestionNamesTheStoryInEachLanguage) {
    const char* expected[] = {
        "Warning!\nYou will be resetting Davodedere Zada and all the items collected from it, proceed?",
        "重新開始【病毒隔離篇】？\n所有的從中獲得的物品也會消失。",
        "Davodedere Zada\n注意！すべてのデータを消します、進む？",
    };
    const char* yes[] = {"Yes", "是", "はい"};
    for (int language = 0; language < 3; ++language) {
        StoryFixture f;
        auto* story = f.Find("/Canvas/Stage")->AddComponent<StoryScript>();
        // English and Japanese share a name and Chinese has another, so reading the wrong name
        // field shows up in language 1.
        story->storyNameE = story->storyNameJP = "Davodedere Zada";
        story->storyNameC = "病毒隔離篇";
        // The box takes the name from currentStory, which must therefore be set before the
        // question is opened.
        SelectStoryScript::currentStory = story;
        // Written directly, without LanguageSetting::Apply: the message and the Yes label must
        // both follow this number when the box opens.
        LanguageSetting::languageInt = language;
        f.box().ResetChaptersInStory();
        EXPECT_EQ(f.Message(), expected[language]) << language;
        EXPECT_EQ(f.box().notifySource, Source::ResetChapter);
        EXPECT_EQ(f.YesLabel(), yes[language]);
    }
}

// Follows a hint all the way: SetHintType queues it, the next frame offers the button, the press
// opens the box, and Yes to a travel hint leaves the chapter.
TEST(NotifyBox, HintsFromTheHintButton) {
    struct Case {
        Hint type;
        // A travel hint is a question with a No button and the source HintBackToMainMenu. The
        // others only inform: they have Close and the source Default.
        bool travel;
        const char* message;
        // True for T_C2_FindTheSign alone; in the other five rows opening the box takes the hint
        // button away.
        bool keepsButton;
    };
    const Case cases[] = {
        {Hint::T_C1_FindTheGirls, true,
         "On top of the title and bottom of the screen. One is hiding and the other is sleeping. Return to "
         "the Main "
         "Menu to look for them?",
         false},
        {Hint::GoToMainMenu, true, "A new clue has appeared!\nTravel now to find out?", false},
        {Hint::GoToEndScene, true, "A strange force is drawing you away! Allow it to take you?", false},
        {Hint::T_C2_FindTheSign, true, "Look under a sign. Travel Now?", true},
        {Hint::Tips, false,
         "Discover the game as you play. Search different chapters and menus for clues. If you need help, "
         "you can "
         "activate Hints at the Settings.",
         false},
        {Hint::NewClue, false,
         "Some items are hidden in the cutscenes. Going back and forth from the chapters will allow you to "
         "visit "
         "them.",
         false},
    };
    for (const Case& c : cases) {
        StoryFixture f;
        // Starts above 0, so that a mission made due, which brings the count to 0, can be told
        // from one left alone.
        RandomScnManager::missionCount = 3;
        HintManager::SetHintType(c.type, Hint::None, GameItem::GameItemNames::None);
        f.Frames(1);
        ASSERT_TRUE(f.HintButtonShown()) << c.message;
        f.Get<kami::Button>("/Canvas/Hints/HintBtn")->Press();
        ASSERT_TRUE(f.Shown()) << c.message;
        EXPECT_EQ(f.Message(), c.message);
        EXPECT_EQ(f.box().notifySource, c.travel ? Source::HintBackToMainMenu : Source::Default) << c.message;
        EXPECT_EQ(f.NoLabel(), c.travel ? "No" : "Close") << c.message;
        EXPECT_EQ(f.HintButtonShown(), c.keepsButton) << c.message;
        // Travel hints towards an end scene make its mission group due.
        const bool missionDue = c.type == Hint::GoToEndScene || c.type == Hint::T_C2_FindTheSign ||
                                c.type == Hint::T_C1_FindTheGirls;
        // GoToMainMenu is a travel hint too, but it leads to the menu and not to an end scene, so
        // its count must not become 0.
        EXPECT_EQ(RandomScnManager::missionCount == 0, missionDue) << c.message;
        // A hint that only informs has no Yes to press.
        if (!c.travel) continue;
        // "Yes" leaves the chapter through the main-menu path, and the menu stays afterwards.
        G::inzGame = true;
        f.Yes();
        EXPECT_FALSE(f.Shown());
        EXPECT_TRUE(HintManager::hintToMM) << c.message;
        EXPECT_FALSE(G::inzGame) << c.message;
        EXPECT_TRUE(G::backBeforeCompleted) << c.message;
    }
}

// For the box, None does not mean that there is nothing to show: the message of the last hint
// comes back.
TEST(NotifyBox, AHintOfTypeNoneRepeatsTheLastMessageAndNoOnATravelHintResetsIt) {
    StoryFixture f;
    f.box().AskHint(Hint::T_C4_GetRice);
    // Closing must not wipe the text, or the next call would have nothing to repeat.
    f.No();
    f.box().AskHint(Hint::None);
    EXPECT_EQ(f.Message(), "Keep an eye out for a bowl of rice in Chapter 2.");
    f.No();
    // Set by hand, because AskHint is called directly and the queue that would fill this in is not
    // used.
    f.hints().displayHintType = Hint::T_C2_FindTheSign;
    f.box().AskHint(Hint::T_C2_FindTheSign);
    // Opening the question keeps the hint; it is the No that takes it away.
    EXPECT_EQ(f.hints().displayHintType, Hint::T_C2_FindTheSign);
    f.No();
    EXPECT_EQ(f.hints().displayHintType, Hint::None) << "\"No\" to a travel hint takes it away";
}
