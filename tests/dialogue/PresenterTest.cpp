#include "platform/engine/EnumList.h"
#include "tests/dialogue/DialogueFixture.h"

#include "core/ScnGroups.h"
#include "platform/audio/AudioSource.h"
#include "platform/store/ReadLines.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "story/ChangeDialogue.h"
#include "story/ReadingPace.h"

#include <gtest/gtest.h>

#include <set>

using G = NewGameManager;
using kami::Vector2;

namespace {

// An end-scene group with nothing to follow its dialogue: its Actions(None) leaves the end
// scenes (the appearance is over), which is how a test sees that the presenter handed over.
ScnGroups* InstallGroup(DialogueFixture& f) {
    auto* group = f.Find("/Canvas/EndGroups")->AddComponent<ScnGroups>();
    group->groupOutcome = ScnGroups::Outcomes::MainMenu;
    f.gm().endScnManager->currentGroup = group;
    RandomScnManager::sceneObtained = true;
    return group;
}

constexpr kami::Color kWhite{1, 1, 1, 1};
constexpr kami::Color kClear{0, 0, 0, 0};

// The characters the widget would draw, and how many lead the text in a colour other than the
// hiding one.
struct Shown {
    std::u32string chars;
    int visible = 0;
};
Shown Read(const std::string& text, kami::Color hiding) {
    std::vector<kami::StyledChar> styled;
    kami::ParseRichText(text, true, {0.2f, 0.2f, 0.2f, 1}, styled);
    Shown s;
    bool hidingStarted = false;
    for (const auto& c : styled) {
        s.chars += c.codepoint;
        if (c.color == hiding)
            hidingStarted = true;
        else if (!hidingStarted)
            ++s.visible;
        else
            s.visible = -1000; // a visible character after hidden ones: the hiding broke
    }
    return s;
}

std::u32string Utf32(const std::string& utf8) {
    std::vector<kami::StyledChar> styled;
    kami::ParseRichText(utf8, true, {}, styled);
    std::u32string out;
    for (const auto& c : styled)
        out += c.codepoint;
    return out;
}

// ---- the typewriter ---------------------------------------------------------------------------

TEST(Typewriter, RevealsOneCharacterPerPauseAndCostsNMinusOnePauses) {
    struct Case {
        std::string message;
        int characters;
        float arrowDir;
    };
    const Case cases[] = {
        {"A", 1, 40},
        {"Hello", 5, 40},
        {"Hmm...", 6, 0},                                // a thought: the hidden part is transparent
        {"日本語です", 5, 40},                           // code points, not bytes
        {"<color=#FF0000FF>Hé</color>llo <b>x", 10, 40}, // the line's own tags are no characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DialogueFixture f;
        ASSERT_TRUE(f.ok);
        f.dm().letterPause = 0.1f;
        DialogueScript* line = f.AddLine(c.message, "Shae", c.arrowDir);
        f.Frames(1);
        const kami::Color hiding = c.arrowDir == 0 ? kClear : kWhite;
        const double start = f.engine.time.time;
        f.dm().StartDialogue(DialogueFixture::List({line}));
        std::vector<int> seen;
        while (NewDialogueManager::typing) {
            const Shown s = Read(f.text(), hiding);
            EXPECT_EQ(s.chars, Utf32(c.message))
                << "every character stays in the widget, no tag shows: " << f.text();
            if (seen.empty() || seen.back() != s.visible) seen.push_back(s.visible);
            f.Frames(1);
            ASSERT_LT(f.engine.time.time - start, 5.0);
        }
        const double elapsed = f.engine.time.time - start;
        EXPECT_EQ(f.text(), c.message);
        std::vector<int> expected;
        for (int i = c.characters == 1 ? 0 : 1; i < std::max(c.characters, 1); ++i)
            expected.push_back(i);
        EXPECT_EQ(seen, expected) << "the visible part grows one character per pause";
        const int pauses = std::max(1, c.characters - 1);
        EXPECT_GE(elapsed, pauses * 0.1 - 1e-6);
        EXPECT_LT(elapsed, pauses * (0.1 + 1.0 / 60) + 1e-6);
        EXPECT_EQ(f.dm().clickCount, 1);
        EXPECT_FLOAT_EQ(f.dm().letterPause, 0.03f) << "set back after a fully typed line";
    }
}

TEST(Typewriter, TapsWhileTypingChangeNothing) {
    DialogueFixture f;
    f.dm().useScreenTap = true;
    DialogueScript* one = f.AddLine("Hello there", "Shae");
    one->dialoguePitch = 1.25f;
    DialogueScript* two = f.AddLine("Second", "Yu");
    f.Frames(1);
    f.dm().StartDialogue(DialogueFixture::List({one, two}));
    f.Frames(3);
    auto* blip = f.Get<kami::AudioSource>("/Canvas/Dialogue/Blip");
    EXPECT_EQ(blip->clip, f.dm().typeSound1);
    EXPECT_FLOAT_EQ(blip->pitch, 1.25f) << "the blip sounds at the line's pitch";
    const std::string before = f.text();
    kami::Input::FeedPointerDown({10, 10});
    f.Frames(1);
    kami::Input::FeedPointerUp({10, 10});
    f.dm().NextDialogue();
    EXPECT_EQ(f.dm().clickCount, 0);
    EXPECT_TRUE(NewDialogueManager::typing);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Hello there") << f.text();
    EXPECT_FALSE(f.nextBtn().ActiveSelf()) << "no button while typing";
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    EXPECT_TRUE(f.nextBtn().ActiveSelf());
    kami::Input::FeedPointerDown({10, 10});
    f.Frames(1);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Second") << "a tap after typing reads on: " << f.text();
}

TEST(Typewriter, AnInstantContinueWhileTypingGoesOnOnceTheLineIsTyped) {
    // A scene animation that ends before its line is typed (on a slow frame rate) tells the
    // presenter to go on: the next line follows the typed one without a tap.
    DialogueFixture f;
    DialogueScript* one = f.AddLine("A line longer than its scene animation", "Yu");
    DialogueScript* two = f.AddLine("Next", "Shae");
    f.Frames(1);
    f.dm().StartDialogue(DialogueFixture::List({one, two}));
    f.Frames(3);
    ASSERT_TRUE(NewDialogueManager::typing);
    f.dm().ContinueDialogue(true);
    EXPECT_EQ(f.dm().clickCount, 0) << "the line is not cut short";
    ASSERT_TRUE(f.Until([&] { return f.dm().clickCount == 1 && NewDialogueManager::typing; }, 300));
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Next") << f.text();
}

TEST(Typewriter, ALineHiddenWhileTypingIsShownAgainOnTheNextAdvance) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("A longer line", "Shae");
    f.Frames(1);
    f.dm().StartDialogue(DialogueFixture::List({line}));
    f.Frames(4);
    f.dm().HideDialogue(false, true);
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    EXPECT_EQ(f.dm().clickCount, 0) << "cut short: not read";
    EXPECT_EQ(f.text(), "") << "a hidden line stays hidden";
    f.Frames(10);
    EXPECT_EQ(f.text(), "");
    f.dm().NextDialogue();
    EXPECT_TRUE(NewDialogueManager::typing);
    const Shown typed = Read(f.text(), kWhite);
    EXPECT_EQ(typed.chars, U"A longer line") << "typed again from the start";
    EXPECT_EQ(typed.visible, 1) << "its first character, as for a line never shown";
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    EXPECT_EQ(f.text(), "A longer line");
    EXPECT_EQ(f.dm().clickCount, 1) << "typed to its end: read";
}

// Hidden in the very last wait, or a one-character line hidden in its only wait: still hidden.
TEST(Typewriter, ALineHiddenInItsLastWaitStaysHidden) {
    for (const char* text : {"Hi", "!"}) {
        DialogueFixture f;
        DialogueScript* line = f.AddLine(text, "Shae");
        f.Frames(1);
        f.dm().StartDialogue(DialogueFixture::List({line}));
        f.dm().HideDialogue(false, true);
        ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
        EXPECT_EQ(f.text(), "") << text;
        EXPECT_EQ(f.dm().clickCount, 0) << text;
    }
}

// ---- the bubble ---------------------------------------------------------------------------------

TEST(Bubble, ANewSpeakerReadsInFromTheSpeakerAndTheSameSpeakerPops) {
    DialogueFixture f;
    DialogueScript* one = f.AddLine("One", "Shae");
    one->fromPos = {31, 31};
    DialogueScript* two = f.AddLine("Two", "Yu");
    two->toPos = {0, 50};
    two->fromPos = {32, 29};
    DialogueScript* three = f.AddLine("Three", "Yu");
    f.Frames(1);
    const Vector2 ori = f.bubble().rect.anchoredPosition;

    // The fly-in point: r = (a / d) * -a with d = (fromPos - 30) * screen, carried to world space.
    kami::Node* yu = f.Find("/Canvas/Chapter/Yu");
    const Vector2 a = yu->rect.anchoredPosition;
    const Vector2 screen = f.engine.screenSize;
    const Vector2 d{2 * screen.x, -1 * screen.y};
    const Vector2 expected = kami::LocalToWorld(*yu).Apply({a.x / d.x * -a.x, a.y / d.y * -a.y});
    EXPECT_NEAR(two->GetAnchoredPos().x, expected.x, 1e-3);
    EXPECT_NEAR(two->GetAnchoredPos().y, expected.y, 1e-3);

    f.dm().StartDialogue(DialogueFixture::List({one, two, three}));
    EXPECT_TRUE(f.bubbleAnim().GetBool("Read"));
    ASSERT_TRUE(f.Until([&] { return !NewDialogueManager::typing; }));
    ASSERT_TRUE(f.Until([&] { return (f.bubble().rect.anchoredPosition - ori).Length() < 1e-4f; }));
    f.Frames(30);

    f.dm().NextDialogue();
    EXPECT_TRUE(f.bubbleAnim().GetBool("Read")) << "another speaker reads in";
    EXPECT_EQ(f.dm().lastCharacter, "Yu");
    const Vector2 target = ori + Vector2{0, 50};
    EXPECT_EQ(f.dm().privateToPos, target);
    const Vector2 first = f.bubble().rect.anchoredPosition;
    EXPECT_GT((first - target).Length(), 1.0f) << "it starts away from its place";
    EXPECT_LT((first - target).Length(), (expected - target).Length()) << "and glides from the fly-in point";
    ASSERT_TRUE(f.Until([&] { return !NewDialogueManager::typing; }));
    ASSERT_TRUE(f.Until([&] { return f.bubble().rect.anchoredPosition == target; }));
    f.Frames(30);

    f.dm().NextDialogue();
    EXPECT_TRUE(f.bubbleAnim().GetBool("Pop"));
    EXPECT_FALSE(f.bubbleAnim().GetBool("Read")) << "the same speaker pops in place";
    EXPECT_EQ(f.bubble().rect.anchoredPosition, ori) << "toPos (0, 0) puts the bubble at its start";
}

TEST(Bubble, AThoughtAndANarratorTakeTheirPlaceAtOnce) {
    DialogueFixture f;
    DialogueScript* thought = f.AddLine("Hmm", "Shae", 0);
    thought->toPos = {10, 10};
    DialogueScript* narrator = f.AddLine("Meanwhile", "", 40);
    narrator->toPos = {-10, 0};
    narrator->fromPos = {30, 30}; // both divisors zero: no offset
    f.Frames(1);
    const Vector2 ori = f.bubble().rect.anchoredPosition;
    f.dm().StartDialogue(DialogueFixture::List({thought, narrator}));
    EXPECT_TRUE(f.bubbleAnim().GetBool("Thoughts"));
    EXPECT_FALSE(f.bubbleAnim().GetBool("Pop"));
    EXPECT_EQ(f.bubble().rect.anchoredPosition, ori + Vector2(10, 10));
    EXPECT_EQ(f.text().find(NewDialogueManager::thoughtTag), 1u) << f.text();
    ASSERT_TRUE(f.Until([&] { return !NewDialogueManager::typing; }));
    EXPECT_FALSE(f.dm().setThoughts);

    f.dm().NextDialogue();
    EXPECT_EQ(f.bubble().rect.anchoredPosition, ori + Vector2(-10, 0))
        << "a narrator has nowhere to fly in from";
    EXPECT_NE(f.text().find(NewDialogueManager::speechTag), std::string::npos);
    const Vector2 p = narrator->GetAnchoredPos();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    DialogueScript* shae = f.AddLine("x", "Shae");
    shae->fromPos = {30, 31};
    f.Frames(1);
    const kami::Node* node = f.Find("/Canvas/Chapter/Shae");
    const Vector2 a = node->rect.anchoredPosition;
    const Vector2 at = kami::LocalToWorld(*node).Apply({0, a.y / f.engine.screenSize.y * -a.y});
    EXPECT_NEAR(shae->GetAnchoredPos().x, at.x, 1e-3) << "a zero divisor gives no offset on that axis";
    EXPECT_NEAR(shae->GetAnchoredPos().y, at.y, 1e-3);
}

// ---- scenes, completion, skip ------------------------------------------------------------------

TEST(Scenes, AFirstLineWithASceneAnimationPlaysItOnTheFirstAdvance) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Look", "Yu");
    line->sceneAnimName = "Wave";
    line->pauseClick = true;
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.scene().SolvedPuzzle();
    f.dm().StartDialogue(DialogueFixture::List({line}));
    EXPECT_TRUE(NewSceneScript::playingScene);
    EXPECT_TRUE(f.scene().pauseClick);
    EXPECT_FALSE(f.dm().playingScene);
    EXPECT_TRUE(NewDialogueManager::typing) << "its text types while the scene plays";
}

TEST(Scenes, AScreenTapDuringAWaitingSceneAnimationOnlyHidesTheBubble) {
    DialogueFixture f;
    f.dm().useScreenTap = true;
    DialogueScript* look = f.AddLine("Look", "Yu");
    look->sceneAnimName = "Wave";
    look->pauseClick = true;
    DialogueScript* after = f.AddLine("After", "Shae");
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.scene().SolvedPuzzle();
    f.dm().StartDialogue(DialogueFixture::List({look, after}));
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    ASSERT_TRUE(NewSceneScript::playingScene);
    kami::Input::FeedPointerDown({10, 10});
    f.Frames(1);
    kami::Input::FeedPointerUp({10, 10});
    EXPECT_EQ(f.text(), "") << "the tap hides the bubble";
    EXPECT_EQ(f.dm().clickCount, 1) << "and does not read on";
    EXPECT_FALSE(NewDialogueManager::typing);
    ASSERT_TRUE(f.Until([] { return !NewSceneScript::playingScene; }, 120));
    EXPECT_TRUE(f.nextBtn().ActiveSelf());
    kami::Input::FeedPointerDown({10, 10});
    f.Frames(1);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"After");
}

// A short line typed long before its waiting scene animation ends: the next line still plays its
// own animation (a line typed while the scene held the dialogue could not ask for it then).
TEST(Scenes, ALineAfterAWaitingAnimationThatOutlastedItsTypingPlaysItsOwnAnimation) {
    DialogueFixture f;
    DialogueScript* look = f.AddLine("Hi", "Yu");
    look->sceneAnimName = "Wave";
    look->pauseClick = true;
    DialogueScript* hop = f.AddLine("Hop", "Yu");
    hop->sceneAnimName = "Wave";
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.scene().SolvedPuzzle();
    f.dm().StartDialogue(DialogueFixture::List({look, hop}));
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    ASSERT_TRUE(NewSceneScript::playingScene) << "the first animation still plays";
    ASSERT_TRUE(f.Until([] { return !NewSceneScript::playingScene; }, 120));
    ASSERT_TRUE(f.nextBtn().ActiveSelf());
    f.nextBtn().GetComponent<kami::Button>()->Press();
    EXPECT_TRUE(NewSceneScript::playingScene) << "the second line asks for its animation";
    f.Frames(2);
    const kami::AnimatorStateInfo wave = f.scene().GetAnim()->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(wave.IsName("Wave"));
    EXPECT_LT(wave.normalizedTime, 0.5f) << "played again from its start";
    EXPECT_EQ(Read(f.text(), kWhite).chars.substr(0, 1), U"H") << "and types while it plays";
}

TEST(Scenes, APrivatePresenterTypesSceneLinesWithoutTouchingTheScene) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Look", "Yu");
    line->sceneAnimName = "Wave";
    line->pauseClick = true;
    f.Frames(1);
    G::SetCurrentScene(&f.scene()); // the main dialogue's scene
    f.dm().individualDialogue = true;
    f.dm().StartDialogue(DialogueFixture::List({line}));
    EXPECT_FALSE(NewSceneScript::playingScene);
    EXPECT_FALSE(f.scene().pauseClick);
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    EXPECT_TRUE(f.dm().dialogueDone);
}

TEST(Scenes, ALastLineThatWaitsForItsSceneStillCompletes) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Look", "Yu");
    line->sceneAnimName = "Wave";
    line->pauseClick = true;
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.scene().SolvedPuzzle();
    f.dm().StartDialogue(DialogueFixture::List({line}));
    ASSERT_TRUE(f.Until([] { return !NewSceneScript::playingScene; }, 180));
    EXPECT_TRUE(f.nextBtn().ActiveSelf());
    f.nextBtn().GetComponent<kami::Button>()->Press();
    EXPECT_TRUE(f.gm().ending) << "the advance after the last line ends the scene";
}

TEST(Completion, TheMainPresenterEndsTheSceneAndAPrivateOneRunsItsEnd) {
    for (const bool individual : {false, true}) {
        SCOPED_TRACE(individual);
        DialogueFixture f;
        DialogueScript* line = f.AddLine("Bye", "Shae");
        kami::Node* lamp = f.Find("/Canvas/Chapter")->CreateChild("Lamp");
        lamp->SetActive(false);
        DialogueScript* end = f.AddLine("");
        end->goToAffect = lamp;
        end->enableOrDisable = true;
        line->endActions = end;
        InstallGroup(f);
        f.Frames(1);
        if (!individual) G::SetCurrentScene(&f.scene());
        f.dm().individualDialogue = individual;
        f.dm().StartDialogue(DialogueFixture::List({line}));
        ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
        EXPECT_TRUE(f.dm().dialogueDone);
        EXPECT_FALSE(f.gm().ending);
        f.dm().NextDialogue();
        EXPECT_EQ(f.gm().ending, !individual);
        EXPECT_EQ(lamp->ActiveSelf(), individual) << "the end actions run only for a private presenter";
        EXPECT_EQ(RandomScnManager::sceneObtained, !individual)
            << "only a private presenter hands over to the group";
        EXPECT_TRUE(f.dm().dialogues.empty());
        EXPECT_FALSE(f.dm().dialogueDone);
        EXPECT_EQ(f.text(), "");
    }
}

TEST(Completion, AnEmptyListCompletesAtOnceAndAnEmptyLineCountsAsRead) {
    {
        DialogueFixture f;
        G::SetCurrentScene(&f.scene());
        f.dm().StartDialogue({});
        EXPECT_TRUE(f.gm().ending) << "the scene ends instead of waiting for ever";
        EXPECT_FALSE(NewDialogueManager::typing);
    }
    {
        DialogueFixture f;
        InstallGroup(f);
        f.dm().individualDialogue = true;
        f.dm().StartDialogue({});
        EXPECT_FALSE(f.gm().ending);
        EXPECT_TRUE(f.dm().dialogues.empty());
        EXPECT_FALSE(RandomScnManager::sceneObtained) << "the group takes over at once";
    }
    {
        DialogueFixture f;
        DialogueScript* blank = f.AddLine("", "Shae");
        DialogueScript* next = f.AddLine("Hi", "Yu");
        f.Frames(1);
        G::SetCurrentScene(&f.scene());
        f.dm().StartDialogue(DialogueFixture::List({blank, next}));
        EXPECT_FALSE(NewDialogueManager::typing);
        EXPECT_EQ(f.dm().clickCount, 1) << "nothing to type: read at once";
        EXPECT_TRUE(f.nextBtn().ActiveSelf());
        f.dm().NextDialogue();
        EXPECT_EQ(f.text(), "H<color=#FFFFFFFF>i</color>");
    }
}

TEST(Skip, SkippingWhileTypingStopsTheTypewriterAndEndsTheScene) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("A line that takes a while", "Shae");
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.dm().StartDialogue(DialogueFixture::List({line}));
    f.Frames(5);
    ASSERT_TRUE(NewDialogueManager::typing);
    f.dm().SkipStory();
    EXPECT_FALSE(NewDialogueManager::typing);
    EXPECT_EQ(f.text(), "");
    EXPECT_TRUE(f.gm().ending);
    EXPECT_TRUE(f.dm().dialogues.empty());
    f.Frames(30);
    EXPECT_EQ(f.text(), "") << "the typewriter does not come back";
    EXPECT_EQ(f.dm().clickCount, 0);
}

TEST(Skip, SkippingAnEndSceneGroupReturnsToTheMainMenu) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("The group speaks", "Shae");
    f.Frames(1);
    RandomScnManager::sceneObtained = true;
    f.dm().individualDialogue = true;
    // As a scene group starts its dialogue: the presenter starts, then takes the skip button.
    f.dm().StartDialogue(DialogueFixture::List({line}));
    f.dm().SetUpSkipButton();
    kami::Button* skip = f.Find("/Canvas/SkipBtn")->GetComponent<kami::Button>();
    EXPECT_TRUE(skip->GetNode()->ActiveSelf());
    EXPECT_EQ(skip->onClick.ListenerCount(), 1u) << "only this presenter's skip";
    f.Frames(2);
    skip->Press();
    EXPECT_FALSE(RandomScnManager::sceneObtained);
    EXPECT_TRUE(f.gm().playKamishibai) << "the curtain goes back to the main menu";
    EXPECT_TRUE(G::kamishibaiCut);
    EXPECT_FALSE(skip->GetNode()->ActiveSelf());
    EXPECT_EQ(skip->onClick.ListenerCount(), 0u);
    EXPECT_TRUE(f.dm().dialogues.empty());
    EXPECT_FALSE(NewDialogueManager::typing);
    EXPECT_FALSE(f.gm().ending);
}

// ---- the shared tap lock and resets -------------------------------------------------------------

TEST(TapLock, APresenterThatGoesAwayLetsGoOfTyping) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Typing away", "Shae");
    f.Frames(1);
    f.dm().StartDialogue(DialogueFixture::List({line}));
    f.Frames(2);
    ASSERT_TRUE(NewDialogueManager::typing);
    f.dm().GetNode()->SetActive(false);
    EXPECT_FALSE(NewDialogueManager::typing) << "its typewriter is gone";

    f.dm().GetNode()->SetActive(true);
    f.dm().ReadMonologue(DialogueFixture::List({line}), 0, "Thoughts");
    NewDialogueManager::typing = true; // as a situation holds it while its monologue is read
    f.dm().GetNode()->SetActive(false);
    EXPECT_FALSE(NewDialogueManager::typing);
}

TEST(TapLock, ResetWhileTypingLeavesNothingBehind) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Typing away", "Shae");
    f.Frames(1);
    G::SetCurrentScene(&f.scene());
    f.dm().StartDialogue(DialogueFixture::List({line}));
    f.Frames(2);
    f.dm().Reset();
    EXPECT_FALSE(f.gm().dialogueManager);
    EXPECT_EQ(f.text(), "") << "the line is taken off the bubble";
    EXPECT_TRUE(f.bubbleAnim().GetBool("Still")) << "and the bubble put away";
    f.Frames(60);
    EXPECT_FALSE(f.dm().dialogueDone) << "a typewriter left running would mark the cleared list done";
    EXPECT_FALSE(f.nextBtn().ActiveSelf());
    // The next dialogue takes the buttons again.
    DialogueScript* next = f.AddLine("Again", "Yu");
    f.Frames(1);
    f.dm().StartDialogue(DialogueFixture::List({next, line}));
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    f.nextBtn().GetComponent<kami::Button>()->Press();
    EXPECT_EQ(f.dm().clickCount, 1);
    EXPECT_TRUE(NewDialogueManager::typing) << "the button reads on";
    EXPECT_FALSE(f.gm().ending);
}

// ---- hints and monologues ---------------------------------------------------------------------

TEST(Monologue, HintsAndMonologuesShowAWholeLine) {
    DialogueFixture f;
    DialogueScript* line = f.AddLine("Whole line", "Shae");
    kami::Node* arrow = f.Find("/Canvas/Dialogue/Bubble/Arrow");
    f.Frames(1);
    f.dm().ShowHint(DialogueFixture::List({line}), 0);
    EXPECT_EQ(f.text(), "Whole line");
    EXPECT_FALSE(arrow->ActiveSelf());
    EXPECT_TRUE(f.bubbleAnim().GetBool("Thoughts"));
    EXPECT_FALSE(NewDialogueManager::typing);
    f.dm().ReadMonologue(DialogueFixture::List({line}), 0, "Show");
    EXPECT_TRUE(arrow->ActiveSelf());
    f.dm().ReadMonologue(DialogueFixture::List({line}), 3, "Show"); // past the end: nothing more
    EXPECT_EQ(f.text(), "Whole line");
}

// ---- ChangeDialogue -----------------------------------------------------------------------------

TEST(ChangeDialogue, SetDialogueNowStartsOnlyWhereCompletingCannotEndTheChapter) {
    struct Case {
        bool individual, scene, starts;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.individual) + std::to_string(c.scene));
        DialogueFixture f;
        DialogueScript* line = f.AddLine("Changed", "Shae");
        f.Frames(1);
        auto* change = f.Find("/Canvas/Chapter")->AddComponent<ChangeDialogue>();
        change->dialogueManager = &f.dm();
        change->dialogue = DialogueFixture::List({line});
        f.dm().individualDialogue = c.individual;
        if (c.scene) G::SetCurrentScene(&f.scene());
        kami::Log::SetQuiet(true);
        change->SetDialogueNow();
        kami::Log::SetQuiet(false);
        EXPECT_EQ(!f.dm().dialogues.empty(), c.starts);
        EXPECT_EQ(NewDialogueManager::typing, c.starts);
        EXPECT_FALSE(f.gm().ending);
    }
}

TEST(ChangeDialogue, ChangeDialogueNowRestartsAPresenterInTheMiddleOfAnotherList) {
    DialogueFixture f;
    DialogueScript* a = f.AddLine("First list", "Shae");
    DialogueScript* b = f.AddLine("Other list", "Yu");
    f.Frames(1);
    auto* change = f.Find("/Canvas/Chapter")->AddComponent<ChangeDialogue>();
    change->dialogueManager = &f.dm();
    change->dialogue = DialogueFixture::List({b});
    change->ChangeDialogueNow();
    EXPECT_TRUE(f.dm().dialogues.empty()) << "an idle presenter stays idle";
    f.dm().StartDialogue(DialogueFixture::List({a}));
    f.Frames(2);
    change->ChangeDialogueNow();
    EXPECT_EQ(f.dm().dialogues, change->dialogue);
    EXPECT_EQ(f.text().rfind("O", 0), 0u) << f.text();
}

} // namespace

// ---- the next-line key ------------------------------------------------------------------------

TEST(NextLineKey, ReadsOnExactlyWhenTheNextButtonWouldTakeATap) {
    DialogueFixture f;
    ASSERT_TRUE(f.ok);
    struct Events {
        kami::Engine& engine;
        kami::EventSystem system{engine};
        explicit Events(kami::Engine& e) : engine(e) { engine.AddSystem(&system); }
        ~Events() { engine.RemoveSystem(&system); }
    } events(f.engine);
    DialogueScript* one = f.AddLine("Hello there", "Shae");
    DialogueScript* two = f.AddLine("Second", "Yu");
    f.Frames(1);
    int clicks = 0;
    f.nextBtn().GetComponent<kami::Button>()->onClick.AddListener([&] { ++clicks; });
    auto nextLine = [&] {
        kami::Input::FeedAction(kami::InputAction::NextLine);
        f.Frames(3); // read in one frame, tapped in the next, released in the third
    };
    f.dm().StartDialogue(DialogueFixture::List({one, two}));
    f.Frames(2);
    nextLine();
    EXPECT_EQ(clicks, 0) << "while the line types the button is hidden, and so is the key";
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    ASSERT_TRUE(f.nextBtn().ActiveInHierarchy());

    // Something over the button takes a tap there: the key does nothing either.
    kami::Node* cover = f.Find("/Canvas")->CreateChild("Cover");
    cover->rect.anchorMin = {0, 0};
    cover->rect.anchorMax = {1, 1};
    cover->AddComponent<kami::Image>();
    f.Frames(1);
    nextLine();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Hello there");

    // Not interactable: neither.
    cover->SetActive(false);
    f.nextBtn().GetComponent<kami::Button>()->interactable = false;
    nextLine();
    EXPECT_EQ(clicks, 0);

    f.nextBtn().GetComponent<kami::Button>()->interactable = true;
    nextLine();
    EXPECT_EQ(clicks, 1) << "the key presses the button as a tap does";
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Second") << f.text();
}

// ---- reading pace: fast-forward, the typewriter's speed, auto-advance -------------------------

namespace {

struct TestEvents {
    kami::Engine& engine;
    kami::EventSystem system{engine};
    explicit TestEvents(kami::Engine& e) : engine(e) { engine.AddSystem(&system); }
    ~TestEvents() { engine.RemoveSystem(&system); }
};

// Reads the first `lines` of `list` as a player does: each line typed out, then the next line key;
// then the presenter is reset, as leaving the chapter does.
void ReadThrough(DialogueFixture& f, const std::vector<kami::Ref<DialogueScript>>& list, int lines) {
    f.dm().StartDialogue(list);
    for (int i = 0; i < lines; ++i) {
        ASSERT_TRUE(f.Until([&] { return !NewDialogueManager::typing && f.dm().clickCount == i + 1; }));
        if (i + 1 < lines) {
            kami::Input::FeedAction(kami::InputAction::NextLine);
            f.Frames(3);
        }
    }
    f.dm().Reset();
}

// How many frames the typewriter takes over the line now typing.
int TypingFrames(DialogueFixture& f) {
    int frames = 0;
    while (NewDialogueManager::typing && frames < 2000) {
        f.Frames(1);
        ++frames;
    }
    return frames;
}

} // namespace

TEST(FastForward, PassesLinesReadBeforeAndStopsAtTheFirstUnreadOne) {
    DialogueFixture f;
    ASSERT_TRUE(f.ok);
    TestEvents events(f.engine);
    DialogueScript* a = f.AddLine("The first line, read before", "Shae");
    DialogueScript* b = f.AddLine("The second line, read before", "Yu");
    DialogueScript* c = f.AddLine("The third line, never read", "Shae");
    DialogueScript* d = f.AddLine("The fourth", "Yu");
    f.Frames(1);
    const auto list = DialogueFixture::List({a, b, c, d});
    ReadThrough(f, list, 2);

    // Held from the start of the same dialogue: the two read lines go by, whole at once.
    kami::Input::FeedFastForward(true);
    f.Frames(1);
    f.dm().StartDialogue(list);
    ASSERT_TRUE(f.Until([&] { return f.dm().clickCount == 2 && NewDialogueManager::typing; }, 60))
        << "two read lines passed in under a second (typing one takes " << 0.05 * 26 << " s)";
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"The third line, never read");
    // The unread line types letter by letter although fast-forward is held, and then waits.
    const int frames = TypingFrames(f);
    EXPECT_GE(frames, 25 * 2) << "typed at the line's own pace (0.03 s a letter)";
    f.Frames(120);
    EXPECT_EQ(f.dm().clickCount, 3);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"The third line, never read") << "fast-forward stopped there";
    kami::Input::FeedFastForward(false);

    // A fresh start of the game (the record read from its file) remembers the three lines.
    kami::ReadLines::Save();
    kami::ReadLines::Reload();
    f.dm().StartDialogue(list);
    kami::Input::FeedFastForward(true);
    ASSERT_TRUE(f.Until([&] { return f.dm().clickCount == 3 && NewDialogueManager::typing; }, 90));
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"The fourth");
    kami::Input::FeedFastForward(false);
}

TEST(FastForward, StopsAtAQuestionAndBeforeTheEndOfTheList) {
    DialogueFixture f;
    ASSERT_TRUE(f.ok);
    TestEvents events(f.engine);
    DialogueScript* a = f.AddLine("One", "Shae");
    DialogueScript* b = f.AddLine("Two", "Yu");
    DialogueScript* c = f.AddLine("Three", "Shae");
    f.Frames(1);
    const auto list = DialogueFixture::List({a, b, c});
    ReadThrough(f, list, 3);

    // A question is asked over the first line: every line has been read, yet nothing reads on
    // while it waits.
    f.dm().StartDialogue(list);
    ASSERT_TRUE(f.Until([&] { return !NewDialogueManager::typing && f.dm().clickCount == 1; }));
    f.gm().notifyScript->AskYesNo("Go on?");
    f.Frames(1);
    ASSERT_TRUE(f.gm().notifyScript->IsShown());
    kami::Input::FeedFastForward(true);
    f.Frames(180);
    EXPECT_EQ(f.dm().clickCount, 1);
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"One");

    // Answered: fast-forward goes on, and stops on the last line: ending the scene is the player's.
    f.gm().notifyScript->NoBtn();
    f.Frames(1);
    ASSERT_FALSE(f.gm().notifyScript->IsShown());
    ASSERT_TRUE(f.Until([&] { return f.dm().clickCount == 3 && !NewDialogueManager::typing; }, 60));
    f.Frames(120);
    EXPECT_EQ(f.dm().clickCount, 3);
    EXPECT_EQ(f.dm().dialogues.size(), 3u) << "the list was not ended";
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Three");
    kami::Input::FeedFastForward(false);
}

TEST(ReadingPace, TheTypewriterSpeedAndAutoAdvanceFollowThePreferences) {
    DialogueFixture f;
    ASSERT_TRUE(f.ok);
    TestEvents events(f.engine);
    DialogueScript* a = f.AddLine("A line of thirty letters, say.", "Shae");
    DialogueScript* b = f.AddLine("Next", "Yu");
    f.Frames(1);
    const auto list = DialogueFixture::List({a, b});
    auto typing = [&](int speed) {
        kami::Preferences::SetInt("Reading.TextSpeed", speed);
        f.dm().StartDialogue(list);
        return TypingFrames(f);
    };
    (void)typing(3); // the first line of a presenter types at its designed pause, the rest at 0.03 s
    const int normal = typing(3), slowest = typing(1), fastest = typing(5), bad = typing(9);
    EXPECT_NEAR(slowest, 2 * normal, 4);
    EXPECT_NEAR(fastest, normal / 5, 4) << "faster than the frames: several letters a frame";
    EXPECT_EQ(bad, normal) << "a stored speed out of range is the default";

    // Auto-advance off: the typed line waits; on, it reads on after its delay (here 0.5 s).
    f.dm().StartDialogue(list);
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    f.Frames(180);
    EXPECT_EQ(f.dm().clickCount, 1);
    kami::Preferences::SetInt("Reading.AutoAdvance", 1);
    kami::Preferences::SetInt("Reading.AutoDelay", 5);
    f.dm().StartDialogue(list);
    ASSERT_TRUE(f.Until([] { return !NewDialogueManager::typing; }));
    f.Frames(20);
    EXPECT_EQ(f.dm().clickCount, 1) << "not before the delay";
    ASSERT_TRUE(f.Until([&] { return f.dm().clickCount == 2; }, 40));
    EXPECT_EQ(Read(f.text(), kWhite).chars, U"Next");
}

TEST(ReadingPace, BadStoredValuesFallBackToTheDefaults) {
    DialogueFixture f;
    const struct {
        int speed, autoAdvance, delay;
        ReadingPace::Settings expect;
    } cases[] = {
        {1, 1, 5, {1, true, 5}},
        {5, 0, 100, {5, false, 100}},
        {0, 2, 4, {3, false, 20}},
        {6, -1, 101, {3, false, 20}},
        {-2147483647 - 1, 1, 2147483647, {3, true, 20}},
    };
    for (const auto& c : cases) {
        kami::Preferences::SetInt("Reading.TextSpeed", c.speed);
        kami::Preferences::SetInt("Reading.AutoAdvance", c.autoAdvance);
        kami::Preferences::SetInt("Reading.AutoDelay", c.delay);
        const ReadingPace::Settings s = ReadingPace::Load();
        EXPECT_EQ(s.speed, c.expect.speed) << c.speed;
        EXPECT_EQ(s.autoAdvance, c.expect.autoAdvance) << c.autoAdvance;
        EXPECT_EQ(s.delayTenths, c.expect.delayTenths) << c.delay;
    }
    kami::Preferences::DeleteAll();
    const ReadingPace::Settings none = ReadingPace::Load();
    EXPECT_EQ(none.speed, 3);
    EXPECT_FALSE(none.autoAdvance);
    EXPECT_EQ(none.delayTenths, 20);
}
