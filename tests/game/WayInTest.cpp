// The way in, on the game's own screens: the start screen, the title and main menu, the story card,
// the settings and credits and the donation panel, driven by real taps where a player taps.
#include "tests/core/GameFixture.h"

#include "platform/content/ContentLoader.h"
#include "platform/engine/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "startup/ChangeFontSize.h"
#include "startup/CheckLanguage.h"
#include "startup/DonationScript.h"
#include "story/HintManager.h"
#include "story/NewMainMenuScript.h"
#include "story/SelectStoryScript.h"
#include "story/StoryScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using G = NewGameManager;
using L = LanguageSetting;

namespace {

const std::string kContent = std::string(KAMISHIBAI_SOURCE_DIR) + "/content";

// A screen of the game's content on a fresh engine with the event system a player's taps go
// through, and the stored preferences of `prefs` in place before the screen is made.
struct WayIn {
    // The fixture is made first, then the process-wide values earlier tests may have changed are
    // set back, then the preferences go in, and the screen comes last. Its components read these
    // as they start, so a value set after ShowScreen may come too late.
    explicit WayIn(const std::string& screen, const std::map<std::string, int>& prefs = {})
        : f(screen, kContent, false) {
        L::language = L::Language::English;
        // A load kept from an earlier test would otherwise be found here and taken for this run's
        // own.
        L::gameScreenLoad.reset();
        HintManager::hintType = HintManager::obviousHint = HintManager::HintType::None;
        HintManager::hintsEnabled = true;
        HintManager::hintToMM = false;
        SelectStoryScript::currentStory = nullptr;
        for (const auto& [key, value] : prefs)
            kami::Preferences::SetInt(key, value);
        f.engine.AddSystem(&events);
        f.ok = f.engine.ShowScreen(screen);
    }
    // Releases a clock pinned by a test, even when an ASSERT ends the test early.
    ~WayIn() { kami::Clock::Pin(std::nullopt); }

    void Tap(const std::string& path) { f.Tap(path); }
    // Taps a place instead of a node, for steps where the player may tap anywhere. Press and
    // release fall in separate frames, so the event system sees both.
    void TapAt(kami::Vector2 p) {
        kami::Input::FeedPointerDown(p);
        f.Frames(1);
        kami::Input::FeedPointerUp(p);
        f.Frames(1);
    }
    // A path without a button also counts as not usable, so a wait on it simply goes on.
    bool Interactable(const std::string& path) {
        auto* b = f.Get<kami::Button>(path);
        return b && b->interactable;
    }
    std::string TextAt(const std::string& path) {
        auto* t = f.Get<kami::Text>(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    // Engine time, which moves with the frames run. Waits measured with it do not depend on how
    // fast the test machine is.
    double Now() const { return f.engine.time.time; }

    GameFixture f;
    kami::EventSystem events{f.engine};
};

// ---- the start screen -----------------------------------------------------------------------

// A first run: the language buttons wait for a second and for the panel to have come in; the
// Japanese pick stores 2, shrinks the other two tags, and the game screen follows in Japanese. No
// consent answer was ever stored, so the consent panel never shows; the game screen is loaded
// once, whoever asks for it.
TEST(StartScreen, FirstRunLanguagePickLeadsToTheGameScreenInJapanese) {
    WayIn w("StartScene");
    ASSERT_TRUE(w.f.ok);
    auto* start = w.f.Get<L>("/Canvas/Start");
    auto* anim = w.f.Get<kami::Animator>("/Canvas/Start");
    ASSERT_NE(start, nullptr);
    // With no language stored the start screen asks for one.
    EXPECT_TRUE(start->settingLanguage);
    EXPECT_FALSE(start->gettingConsent);
    const char* const tags[] = {"/Canvas/Start/Language/English", "/Canvas/Start/Language/Chinese",
                                "/Canvas/Start/Language/Japanese"};
    // These are gathered inside the wait, which looks at every frame, and are judged after it. A
    // condition that held for a single frame would be missed by a check at the end.
    bool enabledEarly = false;
    bool consentShown = false;
    double enabledAt = 0;
    ASSERT_TRUE(w.f.Until([&] {
        // The |= keeps a true seen in any frame.
        consentShown |= w.f.Find("/Canvas/Consent")->ActiveSelf();
        if (!w.Interactable(tags[2])) return false;
        enabledAt = w.Now();
        const auto s = anim->GetCurrentAnimatorStateInfo(0);
        // A normalised time of 1 is one full play. Being in another state, or in ShowLanguage at
        // 0.7, would both mean that the buttons came too soon.
        enabledEarly = !s.IsName("ShowLanguage") || s.normalizedTime < 1;
        return true;
    }));
    EXPECT_GE(enabledAt, 1.0) << "the buttons wait a second";
    EXPECT_FALSE(enabledEarly) << "and for the panel to have come in";
    for (const char* tag : tags)
        EXPECT_TRUE(w.Interactable(tag)) << tag;

    // Kept to compare in the later wait: the same object must still be there, so neither the pick
    // nor anything after it may start a second load.
    const auto load = L::gameScreenLoad;
    ASSERT_NE(load, nullptr) << "the game screen loads behind the panel";
    w.Tap(tags[2]);
    EXPECT_EQ(kami::Preferences::GetInt("Language", -1), 2);
    EXPECT_EQ(L::languageInt, 2);
    EXPECT_EQ(L::language, L::Language::Japanese) << "both values change together";
    // After a pick all three are locked, the picked one too, so a second tap cannot change the
    // choice.
    for (const char* tag : tags)
        EXPECT_FALSE(w.Interactable(tag)) << tag;
    EXPECT_FLOAT_EQ(w.f.Find(tags[0])->rect.localScale.x, 0.8f);
    EXPECT_FLOAT_EQ(w.f.Find(tags[1])->rect.localScale.y, 0.8f);
    EXPECT_FLOAT_EQ(w.f.Find(tags[2])->rect.localScale.x, 1.0f);

    ASSERT_TRUE(w.f.Until(
        [&] {
            // Unlike in the first wait, the node may be missing here, since the game screen takes
            // the place of the start screen during this one.
            consentShown |= w.f.Find("/Canvas/Consent") && w.f.Find("/Canvas/Consent")->ActiveSelf();
            EXPECT_EQ(L::gameScreenLoad, load) << "one load of the game screen";
            return w.f.Find("/Canvas/MainMenu") != nullptr;
        },
        600));
    EXPECT_FALSE(consentShown) << "no consent question without a stored answer";
    EXPECT_EQ(L::languageInt, 2);
    EXPECT_EQ(L::language, L::Language::Japanese);
    EXPECT_EQ(w.f.Find("/Canvas/Start"), nullptr) << "the game screen replaced the start screen";
}

// A returning player sees no language panel; the game screen comes only after the seal has left
// ("exitLogo" played through) and a further second.
TEST(StartScreen, AReturningPlayerWaitsForTheSealsExitAndASecond) {
    // Index 1 is stored, so the language question has been answered in an earlier run.
    WayIn w("StartScene", {{"Language", 1}});
    ASSERT_TRUE(w.f.ok);
    auto* start = w.f.Get<L>("/Canvas/Start");
    auto* anim = w.f.Get<kami::Animator>("/Canvas/Start");
    EXPECT_FALSE(start->settingLanguage);
    EXPECT_EQ(L::languageInt, 1);
    EXPECT_FALSE(kami::Preferences::HasKey("YearEntered")) << "the date is written on a first run only";
    double exitEnded = -1;
    bool panelMoved = false;
    ASSERT_TRUE(w.f.Until(
        [&] {
            // This must come first: once the game screen is up, the language panel and the
            // animator read below are gone with the start screen.
            if (w.f.Find("/Canvas/MainMenu")) return true;
            // The panel waits off to the side. An x below 1199 counts as coming in, and the whole
            // wait must pass without it.
            panelMoved |= w.f.Find("/Canvas/Start/Language")->rect.anchoredPosition.x < 1199;
            const auto s = anim->GetCurrentAnimatorStateInfo(0);
            // Only the first frame in which the exit has fully played is noted. The -1 marks "not
            // seen yet" and is what the ASSERT after the wait would catch.
            if (exitEnded < 0 && s.IsName("ExitLogo") && s.normalizedTime >= 1) exitEnded = w.Now();
            return false;
        },
        900));
    EXPECT_FALSE(panelMoved) << "the language panel never comes in";
    ASSERT_GE(exitEnded, 0) << "the seal's exit played through before the switch";
    // The time runs from the end of the exit animation to the frame in which the main menu was
    // found.
    EXPECT_GE(w.Now() - exitEnded, 1.0);
    EXPECT_EQ(L::languageInt, 1);
}

// The date stored on a first run is tomorrow's: on 31 December it is 1 January of the next year.
TEST(StartScreen, TheFirstRunStoresTomorrowsDate) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The end of a year, a leap year's 28 February and a plain day in mid-month: month and year
    // must carry over, and 2028 must have its 29 February.
    struct Case {
        int year, month, day, wantYear, wantMonth, wantDay;
    } cases[] = {{2026, 12, 31, 2027, 1, 1}, {2028, 2, 28, 2028, 2, 29}, {2027, 6, 15, 2027, 6, 16}};
    for (const Case& c : cases) {
        std::tm tm{};
        // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        // Noon keeps the date well away from midnight.
        tm.tm_hour = 12;
        // Pinned before the screen is made, because the date is stored on its first run. WayIn
        // releases the pin at the end of each pass, so each case sets its own.
        kami::Clock::Pin(std::chrono::system_clock::from_time_t(::timegm(&tm)));
        WayIn w("StartScene");
        w.f.Frames(1);
        EXPECT_EQ(kami::Preferences::GetInt("YearEntered", 0), c.wantYear) << c.year << "-" << c.month;
        EXPECT_EQ(kami::Preferences::GetInt("MonthEntered", 0), c.wantMonth) << c.year << "-" << c.month;
        EXPECT_EQ(kami::Preferences::GetInt("DayEntered", 0), c.wantDay) << c.year << "-" << c.month;
    }
}

// A stored language index outside 0-2 reads as English, and the stored key is left as it is.
TEST(StartScreen, AStoredLanguageOutOfRangeReadsAsEnglish) {
    // Just above the range, just below it and far outside.
    for (int stored : {3, -1, 99}) {
        WayIn w("StartScene", {{"Language", stored}});
        // Set to another language first, so that English can come only from the call being tested.
        L::language = L::Language::Japanese;
        L::CheckLanguage();
        EXPECT_EQ(L::languageInt, 0) << stored;
        EXPECT_EQ(L::language, L::Language::English) << stored;
        EXPECT_EQ(kami::Preferences::GetInt("Language", 0), stored);
    }
}

// ---- fixed captions ------------------------------------------------------------------------

struct Caption {
    kami::Node* node;
    kami::Text* text;
    CheckLanguage* check;
};

// A text object with its caption component on the start screen, the fields set before it is
// created.
Caption MakeCaption(GameFixture& f, CheckLanguage::Type type, bool textSet) {
    kami::Node* n = f.Find("/Canvas")->CreateChild("Caption");
    // The node stays inactive while its fields are set. The caption applies its rule when the
    // caller activates the node, and by then it must have its type, fonts and texts.
    n->SetActive(false);
    auto* t = n->AddComponent<kami::Text>();
    // A label that still reads "designer" later on shows that the caption left the text alone.
    t->text = "designer";
    auto* c = n->AddComponent<CheckLanguage>();
    c->type = type;
    // Left unset, the component has to find the text on its own node; the Japanese None case below
    // relies on that.
    if (textSet) c->text = t;
    c->fontE = "Face E";
    c->fontC = "Face C";
    c->textE = "Hello";
    c->textC = "你好";
    c->textJP = "こんにちは";
    return {n, t, c};
}

TEST(Captions, FontAndTextRulesByType) {
    using T = CheckLanguage::Type;
    using Lang = L::Language;
    // The face wanted is checked apart from the text, as ChangeFont sets the face and leaves the
    // words. For Chinese, ChangeFont gives "Face E" with a set text and "Face C" without one.
    struct Case {
        T type;
        bool textSet;
        Lang language;
        const char* wantText;
        const char* wantFace;
    } cases[] = {
        {T::None, false, Lang::Japanese, "こんにちは", "Face C"},
        {T::None, true, Lang::English, "Hello", "Face E"},
        {T::OnShow, true, Lang::Chinese, "你好", "Face C"},
        // The reverse pairing of a designer-set text, and the font rule's one for an unset text.
        {T::ChangeFont, true, Lang::Japanese, "designer", "Face E"},
        {T::ChangeFont, true, Lang::Chinese, "designer", "Face E"},
        {T::ChangeFont, true, Lang::English, "designer", "Face C"},
        {T::ChangeFont, false, Lang::Chinese, "designer", "Face C"},
        {T::StoreText, true, Lang::Chinese, "designer", ""},
    };
    for (const Case& c : cases) {
        WayIn w("StartScene", {{"Language", 0}});
        GameFixture& f = w.f;
        // Comes after the screen is made, since the screen starts with the stored English. The
        // case's language then applies to the caption alone.
        L::SetCurrent(static_cast<int>(c.language));
        Caption cap = MakeCaption(f, c.type, c.textSet);
        // Starts with no face, so an empty result proves that the StoreText caption did not touch
        // it.
        cap.text->fontFamily = "";
        cap.node->SetActive(true);
        f.Frames(1);
        EXPECT_EQ(cap.text->text, c.wantText)
            << static_cast<int>(c.type) << " " << static_cast<int>(c.language);
        EXPECT_EQ(cap.text->fontFamily, c.wantFace)
            << static_cast<int>(c.type) << " " << c.textSet << " " << static_cast<int>(c.language);
    }
    L::SetCurrent(0);
}

// Shown in English, hidden, the language changed to Chinese, shown again: an OnShow caption follows,
// a None caption keeps what it got at start.
TEST(Captions, OnShowFollowsALanguageChangeNoneKeepsItsText) {
    WayIn w("StartScene", {{"Language", 0}});
    GameFixture& f = w.f;
    L::SetCurrent(0);
    Caption onShow = MakeCaption(f, CheckLanguage::Type::OnShow, true);
    Caption none = MakeCaption(f, CheckLanguage::Type::None, true);
    onShow.node->SetActive(true);
    none.node->SetActive(true);
    f.Frames(1);
    ASSERT_EQ(onShow.text->text, "Hello");
    // Both captions are hidden during the change of language, so showing them again is the one
    // event that can bring the new text in.
    onShow.node->SetActive(false);
    none.node->SetActive(false);
    L::SetCurrent(1);
    onShow.node->SetActive(true);
    none.node->SetActive(true);
    f.Frames(1);
    EXPECT_EQ(onShow.text->text, "你好");
    EXPECT_EQ(onShow.text->fontFamily, "Face C");
    EXPECT_EQ(none.text->text, "Hello");
    EXPECT_EQ(none.text->fontFamily, "Face E");
    L::SetCurrent(0);
}

TEST(Captions, ChangeFontSizeKeepsTheOtherSizeBackInEnglish) {
    WayIn w("StartScene", {{"Language", 0}});
    GameFixture& f = w.f;
    L::SetCurrent(2);
    kami::Node* n = f.Find("/Canvas")->CreateChild("Sized");
    n->SetActive(false);
    auto* t = n->AddComponent<kami::Text>();
    t->fontSize = 40;
    n->AddComponent<ChangeFontSize>()->newFontSize = 30;
    n->SetActive(true);
    // Checked without running a frame: the new size is there as soon as the node is active.
    EXPECT_EQ(t->fontSize, 30);
    n->SetActive(false);
    L::SetCurrent(0);
    n->SetActive(true);
    // The size stays at 30 and does not go back to 40, so a language change to English needs a
    // fresh object to show the designer's size.
    EXPECT_EQ(t->fontSize, 30) << "English changes nothing";
}

// ---- the title and main menu ------------------------------------------------------------------

// Plays the title until "Tap to Start" shows.
bool ToTitlePrompt(WayIn& w) {
    // Returns false if the prompt does not come within the bound, so callers wrap it in an ASSERT
    // or give up.
    return w.f.Until([&] { return w.f.Find("/Canvas/MainMenu/StartTxt")->ActiveSelf(); }, 900);
}

TEST(MainMenu, EarlyTapsAreIgnoredTheFirstTapQueuesTheHintOnce) {
    for (const bool returning : {false, true}) {
        // The stored "firstTime" is what makes a returning player; everything else in the two
        // passes is the same.
        WayIn w("KamishibaiStory",
                returning ? std::map<std::string, int>{{"firstTime", 1}} : std::map<std::string, int>{});
        ASSERT_TRUE(w.f.ok);
        auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
        w.f.Frames(5);
        w.TapAt({540, 1100});
        // canStartGame stays true until a tap is accepted, so true here means that the early tap
        // was not used up.
        EXPECT_TRUE(menu->canStartGame) << "a tap before the title has played is ignored";
        ASSERT_TRUE(ToTitlePrompt(w));
        w.TapAt({540, 1100});
        EXPECT_FALSE(menu->canStartGame);
        auto* hints = w.f.Get<HintManager>("/Canvas/Hints");
        const auto want = returning ? HintManager::HintType::None : HintManager::HintType::T_TapEverywhere;
        EXPECT_EQ(hints->displayHintType, want) << returning;
        // Stored as 1 in both passes: written by the first tap for a new player, already there for
        // a returning one.
        EXPECT_EQ(kami::Preferences::GetInt("firstTime", 0), 1);
        ASSERT_TRUE(w.f.Until([&] { return menu->startClicked; }));
        EXPECT_TRUE(menu->CheckMenuButtons());
        EXPECT_EQ(hints->displayHintType, want) << "queued once";
        // The static value holds a hint that waits and the component's own field holds the one on
        // display. The waiting one must be empty, or the same hint would come a second time.
        EXPECT_EQ(HintManager::hintType, HintManager::HintType::None) << "nothing more waits";
    }
}

// With nothing playing the menu music comes back within a frame, but not while the game is in the
// background.
TEST(MainMenu, MusicComesBackWithinAFrameButNotWithoutFocus) {
    WayIn w("KamishibaiStory");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    ASSERT_TRUE(ToTitlePrompt(w));
    auto* music = w.f.gm().bgmAs.Get();
    ASSERT_NE(music, nullptr);
    auto* startMusic = StartMusicSingleton::instance.Get();
    // The start screen's music may not exist when the test begins on the game screen, hence the
    // null checks. Both sources must be silent for the menu to have a reason to start its own.
    if (startMusic && startMusic->aS) startMusic->aS->Stop();
    // Focus is taken away before the music stops, so no frame sees silence while the game is still
    // in front.
    menu->OnApplicationFocus(false);
    music->Stop();
    w.f.Frames(3);
    EXPECT_FALSE(music->isPlaying()) << "not behind the player's back";
    menu->OnApplicationFocus(true);
    // A single frame is the limit being tested.
    w.f.Frames(1);
    ASSERT_TRUE(music->isPlaying());
    ASSERT_NE(music->clip, nullptr);
    EXPECT_EQ(music->clip->path, "audio/music/OrvantaTheme.ogg");
}

// Every label in the language chosen, the vibrate and hints labels with their state; the Chinese
// title artwork for index 1 only. A stored vibration of 0 reads as off.
TEST(MainMenu, LabelsAndTitleArtworkFollowTheLanguage) {
    WayIn w("KamishibaiStory");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    w.f.Frames(2);
    // Vibration is on for stored values above zero: 1 and 2 read as ON, 0 and -1 as OFF. Languages
    // are 0 English, 1 Chinese and 2 Japanese.
    struct Case {
        int language, vibrate;
        bool hints;
        const char *story, *vibrateLabel, *hintsLabel, *title;
    } cases[] = {
        {1, -1, true, "展開故事", "震動OFF", "提示ON", "sprites/menu/title-cn.svg"},
        {2, 1, false, "始まり", "振動ON", "ヒントOFF", "sprites/menu/title-en.svg"},
        {0, 0, true, "Begin Story", "Vibrate OFF", "Hints ON", "sprites/menu/title-en.svg"},
        {0, 2, false, "Begin Story", "Vibrate ON", "Hints OFF", "sprites/menu/title-en.svg"},
    };
    for (const Case& c : cases) {
        L::SetCurrent(c.language);
        kami::Preferences::SetInt("Vibrate", c.vibrate);
        HintManager::hintsEnabled = c.hints;
        // One call refreshes the labels of the settings page as well as those of the menu, though
        // that page was never opened.
        menu->CheckAllText();
        EXPECT_EQ(menu->storyTxt->text, c.story);
        EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Vibrate/Label"), c.vibrateLabel) << c.vibrate;
        EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Hints/Label"), c.hintsLabel);
        ASSERT_NE(menu->titleImg->sprite, nullptr);
        EXPECT_EQ(menu->titleImg->sprite->path, c.title) << c.language;
    }
    L::SetCurrent(0);
}

// The buttons come in once the showing animation is at 0.95 or beyond, also when one long frame
// jumps past its end.
TEST(MainMenu, ALongFrameStillBringsTheButtonsIn) {
    WayIn w("KamishibaiStory");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    ASSERT_TRUE(ToTitlePrompt(w));
    w.TapAt({540, 1100});
    // Raises the limit on a single step, so that the 5 seconds below arrive as one long frame and
    // are not cut down.
    w.f.engine.time.maximumDeltaTime = 10;
    w.f.engine.Step(5.0);
    w.f.Frames(2);
    EXPECT_TRUE(menu->startClicked);
    EXPECT_TRUE(menu->CheckMenuButtons());
}

// Put away in a chapter, the menu does not count as animating (the chapter's archive waits for a
// menu that animates).
TEST(MainMenu, AMenuPutAwayIsNotAnimating) {
    WayIn w("KamishibaiStory");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    // Checked first that the menu counts as animating while it plays, so that the later false is a
    // real change.
    w.f.Frames(5);
    ASSERT_TRUE(menu->isAnimating()) << "the title plays";
    menu->GetNode()->SetActive(false);
    w.f.Frames(1);
    EXPECT_FALSE(menu->isAnimating());
}

// ---- the story card -------------------------------------------------------------------------

// Opens the story card from the main menu, as the "Begin Story" button does.
SelectStoryScript* OpenCard(WayIn& w) {
    // Goes the player's way: title, tap, main menu, story button, then waits until the card's
    // intro has played once. Returns null if one of these waits runs out, so callers must check it
    // before use.
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    if (!ToTitlePrompt(w)) return nullptr;
    w.TapAt({540, 1100});
    if (!w.f.Until([&] { return menu->startClicked; })) return nullptr;
    w.Tap("/Canvas/MainMenu/Buttons/StoryBtn");
    auto* card = w.f.Get<SelectStoryScript>("/Canvas/SelectStory");
    auto* anim = card->selectStoryAnim.Get();
    const bool open = w.f.Until([&] {
        const auto s = anim->GetCurrentAnimatorStateInfo(0);
        return s.IsName("StoryIntro") && s.normalizedTime >= 1;
    });
    return open ? card : nullptr;
}

TEST(StoryCard, LeftAndRightAtTheEndsAndTurnsWhileAnimating) {
    WayIn w("KamishibaiStory");
    SelectStoryScript* card = OpenCard(w);
    ASSERT_NE(card, nullptr);
    // The tests use the story at index 1. It needs at least two chapters for a turn to the right
    // to be possible.
    const int last = card->stories[1]->LastChapter();
    ASSERT_GE(last, 2);
    EXPECT_EQ(card->selectChapter, 1);
    EXPECT_FALSE(w.Interactable("/Canvas/SelectStory/Board/Left"));
    EXPECT_TRUE(w.Interactable("/Canvas/SelectStory/Board/Right"));

    card->SwitchChapter(1);
    // The second turn comes with no frame between, while the first is under way. Were it accepted,
    // the chapter would be 3.
    card->SwitchChapter(1);
    EXPECT_EQ(card->selectChapter, 2) << "a turn while the page still turns is ignored";
    // setContent goes back to false once the turned page carries its new chapter, so the title can
    // be read from here on.
    ASSERT_TRUE(w.f.Until([&] { return !card->setContent; }));
    EXPECT_EQ(w.TextAt("/Canvas/SelectStory/Board/ChapterTitle"), "Chapter 2");
    // Takes last - 2 more turns: with four chapters i is 2 and 3, leading from chapter 2 to 4.
    // Each turn first waits for the running animation to end, since it would be ignored otherwise.
    for (int i = 2; i < last; ++i) {
        ASSERT_TRUE(w.f.Until([&] {
            const auto s = card->selectStoryAnim->GetCurrentAnimatorStateInfo(0);
            return s.normalizedTime >= 1;
        }));
        card->SwitchChapter(1);
        ASSERT_TRUE(w.f.Until([&] { return !card->setContent; }));
    }
    EXPECT_EQ(card->selectChapter, last);
    EXPECT_TRUE(w.Interactable("/Canvas/SelectStory/Board/Left"));
    EXPECT_FALSE(w.Interactable("/Canvas/SelectStory/Board/Right"));
    // Lets the last page turn end, so that the next request is refused because of the last chapter
    // and not because the card is still moving.
    w.f.Frames(60);
    card->SwitchChapter(1);
    EXPECT_EQ(card->selectChapter, last) << "never beyond the last chapter";
}

// The card's steps fire once their animation reaches its point, also when one long frame jumps
// past the end: it opens, turns its page and closes.
TEST(StoryCard, LongFramesStillOpenTurnAndCloseTheCard) {
    WayIn w("KamishibaiStory");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    auto* card = w.f.Get<SelectStoryScript>("/Canvas/SelectStory");
    ASSERT_TRUE(ToTitlePrompt(w));
    w.TapAt({540, 1100});
    ASSERT_TRUE(w.f.Until([&] { return menu->startClicked; }));
    // Set only now, so the title and the menu before it play in ordinary frames and just the card
    // meets the long ones.
    w.f.engine.time.maximumDeltaTime = 10;
    // Three steps in a row, so that what one long frame sets off can be finished in the next.
    auto longFrames = [&] {
        for (int i = 0; i < 3; ++i)
            w.f.engine.Step(5.0);
    };
    w.Tap("/Canvas/MainMenu/Buttons/StoryBtn");
    longFrames();
    // The click flag is cleared when the opening is done, so a true here would mean that the step
    // was missed by the jump.
    EXPECT_FALSE(card->clickedKamishibai);
    EXPECT_TRUE(card->selectStoryAnim->GetCurrentAnimatorStateInfo(0).IsName("StoryIntro"));
    card->SwitchChapter(1);
    longFrames();
    EXPECT_FALSE(card->setContent);
    EXPECT_EQ(w.TextAt("/Canvas/SelectStory/Board/ChapterTitle"), "Chapter 2");
    // Back, as the back button asks for it.
    menu->SetAnim(NewMainMenuScript::AnimName::ToShowStoryReverse, 0);
    longFrames();
    // Closing involves two sides: the card drops its exit flag and the menu its return flag. Both
    // must clear before the menu's buttons work again.
    EXPECT_FALSE(card->exitKamishibai);
    EXPECT_FALSE(menu->backFromSelectStory);
    EXPECT_TRUE(menu->CheckMenuButtons()) << "the menu is usable again";
}

// With one chapter in the story, "left" at chapter 1 stays at chapter 1 (no chapter 0).
TEST(StoryCard, OneChapterStoryStaysAtChapterOne) {
    WayIn w("KamishibaiStory");
    SelectStoryScript* card = OpenCard(w);
    ASSERT_NE(card, nullptr);
    StoryScript* story = card->stories[1].Get();
    // Entry 0 belongs to no chapter, so two entries leave chapter 1 as both the first and the
    // last.
    story->contentSprite.resize(2);
    // Refreshes the arrows after the change made behind the card's back.
    card->SetContents();
    EXPECT_FALSE(w.Interactable("/Canvas/SelectStory/Board/Left"));
    EXPECT_FALSE(w.Interactable("/Canvas/SelectStory/Board/Right"));
    card->SwitchChapter(-1);
    // Enough frames for a wrongly accepted turn to play out and show itself.
    w.f.Frames(60);
    EXPECT_EQ(card->selectChapter, 1);
    card->SwitchChapter(1);
    w.f.Frames(60);
    EXPECT_EQ(card->selectChapter, 1);
    EXPECT_EQ(w.TextAt("/Canvas/SelectStory/Board/ChapterTitle"), "Chapter 1");
}

TEST(StoryCard, NoneMarkersNeverCompleteAndDoNotHoldTheStoryBack) {
    WayIn w("KamishibaiStory");
    w.f.Frames(2);
    auto* story = w.f.Get<StoryScript>("/Canvas/SelectStory/Dudodoruzo");
    ASSERT_NE(story, nullptr);
    using S = SituationScript::SituationNames;
    // Indexed by chapter number, with entry 0 unused: chapter 1 needs FindShaeOnTitle, chapter 2
    // has no marker and chapter 3 needs FindYuOnLoadingScreen.
    story->chapterCompletion = {S::None, S::FindShaeOnTitle, S::None, S::FindYuOnLoadingScreen};
    // A fresh record, so that the one situation listed below is all that the player has done.
    SaveLoadManager::latestData = std::make_shared<PlayerData>();
    SaveLoadManager::latestData->completedSituations =
        std::vector<std::int32_t>{static_cast<std::int32_t>(S::FindShaeOnTitle)};
    EXPECT_TRUE(story->isChapterComplete(1));
    EXPECT_FALSE(story->isChapterComplete(2)) << "None is never complete";
    EXPECT_FALSE(story->isChapterComplete(3));
    // Chapter 3 is what is open here. Once its situation is added the story is complete, although
    // chapter 2 still reports false.
    EXPECT_FALSE(story->isStoryComplete());
    SaveLoadManager::latestData->completedSituations->push_back(
        static_cast<std::int32_t>(S::FindYuOnLoadingScreen));
    EXPECT_TRUE(story->isChapterComplete(3));
    EXPECT_TRUE(story->isStoryComplete()) << "None markers do not hold the story back";
    // The list has four entries, so 9 lies past its end and must give false, not a read beyond it.
    EXPECT_FALSE(story->isChapterComplete(9)) << "a chapter the story has not";
}

// A reset forgets exactly the story's situations and items, keeps the chapter's checkpoint, saves,
// and shows chapter 1 a second later.
TEST(StoryCard, ResetForgetsExactlyTheStorysSituationsAndItems) {
    WayIn w("KamishibaiStory", {{"CP", 3}});
    SelectStoryScript* card = OpenCard(w);
    ASSERT_NE(card, nullptr);
    StoryScript* story = card->stories[1].Get();
    ASSERT_FALSE(story->situationsInStory.empty());
    ASSERT_FALSE(story->itemsInStory.empty());
    PlayerData* data = SaveLoadManager::latestData.get();
    ASSERT_NE(data, nullptr);
    const auto situation = static_cast<std::int32_t>(story->situationsInStory.front());
    const auto item = static_cast<std::int32_t>(story->itemsInStory.front());
    const std::int32_t otherSituation = 9999, otherItem = 8888;
    // The story's own entry stands first in this list and last in the next, so removal is tried at
    // both ends. The other number must survive in each.
    data->completedSituations = std::vector<std::int32_t>{situation, otherSituation};
    data->collecatableItems = std::vector<std::int32_t>{otherItem, item};
    // Moves away from chapter 1, so that the return to it by the reset can be seen.
    card->SwitchChapter(1);
    ASSERT_TRUE(w.f.Until([&] { return !card->setContent; }));
    ASSERT_EQ(card->selectChapter, 2);

    story->ResetAllChapters();
    // Read anew, as the reset may leave a different record in place of the one held above.
    PlayerData* after = SaveLoadManager::latestData.get();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(*after->completedSituations, std::vector<std::int32_t>{otherSituation});
    EXPECT_EQ(*after->collecatableItems, std::vector<std::int32_t>{otherItem});
    EXPECT_EQ(kami::Preferences::GetInt("CP", 0), 3) << "the checkpoint stays";
    // The chapter number changes within the call itself, with no frame run.
    EXPECT_EQ(card->selectChapter, 1);
    // Decodes the file to show that the reset was saved and not just made in memory.
    std::ifstream file(SaveLoadManager::SaveFilePath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    auto saved = SaveLoadManager::Deserialize(bytes);
    ASSERT_NE(saved, nullptr) << "saved";
    ASSERT_TRUE(saved->completedSituations.has_value());
    EXPECT_EQ(*saved->completedSituations, std::vector<std::int32_t>{otherSituation});
}

// ---- settings and credits ---------------------------------------------------------------------

TEST(Settings, ThreeLanguagePressesComeBackAndTheMenuFollows) {
    WayIn w("KamishibaiStory", {{"Language", 0}});
    auto* settings = w.f.Get<NewSettingsScrip>("/Canvas/Settings");
    auto* menu = w.f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    w.f.Frames(2);
    settings->OpenSettings();
    // These three arrays are indexed by press, not by language. Starting in English, the presses
    // lead to Chinese, Japanese and back to English.
    const char* const languages[] = {"中文", "日本語", "English"};
    const char* const story[] = {"展開故事", "始まり", "Begin Story"};
    // The credit captions are smaller in English, while the names keep their full size in each
    // language.
    const float creditsScale[] = {1.0f, 1.0f, 0.8f};
    for (int press = 0; press < 3; ++press) {
        settings->ChangeLanguage();
        // Presses 0, 1 and 2 give languages 1, 2 and 0.
        const int want = (press + 1) % 3;
        EXPECT_EQ(kami::Preferences::GetInt("Language", -1), want) << "stored at once";
        EXPECT_EQ(L::languageInt, want);
        EXPECT_EQ(static_cast<int>(L::language), want);
        EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Language/Label"), languages[press]);
        // Read right after the press with no frame in between, so the switch itself updates the
        // menu.
        EXPECT_EQ(menu->storyTxt->text, story[press]);
        EXPECT_FLOAT_EQ(w.f.Find("/Canvas/Settings/CreditsPage/ArtBy")->rect.localScale.x,
                        creditsScale[press]);
        EXPECT_FLOAT_EQ(w.f.Find("/Canvas/Settings/CreditsPage/CreatedByName")->rect.localScale.x, 1.0f);
    }
}

TEST(Settings, OpeningRereadsHintsAndVibrationAboveZeroIsOn) {
    WayIn w("KamishibaiStory", {{"Hints", 1}, {"Vibrate", 0}});
    auto* settings = w.f.Get<NewSettingsScrip>("/Canvas/Settings");
    w.f.Frames(2);
    // Deliberately opposite to the stored 1, so that opening the page has something to correct.
    HintManager::hintsEnabled = false;
    settings->OpenSettings();
    EXPECT_TRUE(HintManager::hintsEnabled) << "the stored hints override the running value";
    EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Hints/Label"), "Hints ON");
    EXPECT_FALSE(NewSettingsScrip::CheckVibrate()) << "a stored 0 is off";
    EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Vibrate/Label"), "Vibrate OFF");
    // The switch goes by on or off, not by the number: a stored 0 turns to 1, and from 1 it goes
    // to -1, the value written for off.
    settings->EnableVibrate();
    EXPECT_EQ(kami::Preferences::GetInt("Vibrate", 0), 1) << "and the switch turns it on";
    EXPECT_TRUE(NewSettingsScrip::CheckVibrate());
    EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Vibrate/Label"), "Vibrate ON");
    settings->EnableVibrate();
    EXPECT_EQ(kami::Preferences::GetInt("Vibrate", 0), -1);
    settings->EnableHintsMode();
    // Hints are stored as 0 when off, unlike vibration, which stores -1.
    EXPECT_EQ(kami::Preferences::GetInt("Hints", -1), 0);
    EXPECT_EQ(w.TextAt("/Canvas/Settings/Page/Hints/Label"), "Hints OFF");
}

// ---- the donation panel -------------------------------------------------------------------------

TEST(Donation, TapsDuringAnimationsAreIgnoredAndExitWithTheWechatPartCloses) {
    WayIn w("KamishibaiStory");
    w.f.Frames(2);
    kami::Node* panel = w.f.Find("/Canvas/Donation");
    auto* donation = panel->GetComponent<DonationScript>();
    panel->SetActive(true);
    w.f.Frames(1);
    EXPECT_FALSE(w.Interactable("/Canvas/Donation/Sheet/WepayBtn")) << "opening: nothing usable";
    w.Tap("/Canvas/Donation/Sheet/WepayBtn");
    EXPECT_FALSE(w.f.Find("/Canvas/Donation/Sheet/Wepay")->ActiveSelf()) << "the tap did nothing";
    // The button becomes usable when the opening animation is over, so this waits for the end of
    // that animation.
    ASSERT_TRUE(w.f.Until([&] { return w.Interactable("/Canvas/Donation/Sheet/WepayBtn"); }));
    w.Tap("/Canvas/Donation/Sheet/WepayBtn");
    // Opening the WeChat Pay part locks the buttons again, its own close button included, until it
    // has come in.
    EXPECT_FALSE(w.Interactable("/Canvas/Donation/Sheet/PaypalBtn"));
    EXPECT_FALSE(w.Interactable("/Canvas/Donation/Sheet/Wepay/Close"));
    ASSERT_TRUE(w.f.Until([&] { return w.Interactable("/Canvas/Donation/Sheet/Wepay/Close"); }));
    EXPECT_TRUE(w.f.Find("/Canvas/Donation/Sheet/Wepay")->ActiveSelf()) << "the WeChat Pay part stays up";

    // Asks to leave the whole panel while the WeChat Pay part is still up. That needs its own exit
    // animation, which takes both away together.
    donation->DonateExit();
    w.f.Frames(1);
    auto* anim = panel->GetComponent<kami::Animator>();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("WepayExitAll")) << "the later request plays";
    // The panel switches itself off when the animation ends, and the settings page it was opened
    // over must then be back.
    ASSERT_TRUE(w.f.Until([&] { return !panel->ActiveSelf(); }));
    EXPECT_TRUE(w.f.Find("/Canvas/Settings/Page")->ActiveSelf()) << "the settings page comes back";
}

// ---- the content check -----------------------------------------------------------------------

// The content check names a state or trigger the way in asks for and a controller lacks.
TEST(ContentCheck, RequiresTheStatesAndTriggersTheWayInNames) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kamishibai-wayin-content-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    fs::copy(kContent, root, fs::copy_options::recursive);
    // Changes the first match in a file of the copy. A text that is not found fails with the
    // file's name, so an edit that no longer applies cannot pass unnoticed.
    auto rename = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::ifstream in(root / file);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at, from.size(), to);
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before the content is checked.
        std::ofstream(root / file) << text;
    };
    kami::ContentLoader::RegisterAssetKinds();
    kami::AudioSystem::RegisterAssetKinds();
    // Matching "{name: " as well picks the definition of the state and not a mention of it. What
    // asks for the old name stays as it was, which is the mismatch the check has to find.
    rename("anim/donation.yaml", "{name: WepayExitAll", "{name: WepayExitEverything");
    rename("anim/start.yaml", "{name: ShowLanguageReverse,", "{name: ShowLanguageBack,");
    rename("anim/storycard.yaml", "{name: StoryIntroReverse", "{name: StoryOutro");
    // The game's own content passes (Game.ContentIsClean); this copy differs in those names only.
    kami::Assets::SetContentRoot(root);
    // Assets already loaded from the other root would be served again otherwise, and the renamed
    // states would go unseen. The same holds on the way back.
    kami::Assets::ClearCache();
    // All messages are joined into one string, so the checks below do not depend on their order
    // and a failure prints the full list.
    std::string all;
    for (const auto& e : kami::ContentLoader::CheckAll())
        all += e.ToString() + "\n";
    // The root and the cache are put back and the copy is deleted before the results are judged,
    // so a failed check leaves nothing behind for later tests.
    kami::Assets::SetContentRoot(kami::Assets::DefaultContentRoot());
    kami::Assets::ClearCache();
    fs::remove_all(root);
    EXPECT_NE(all.find("has no state \"WepayExitAll\""), std::string::npos) << all;
    EXPECT_NE(all.find("StartScene.yaml: /Canvas/Start#LanguageSetting: anim's controller has no state "
                       "\"ShowLanguageReverse\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("has no state \"StoryIntroReverse\""), std::string::npos) << all;
}

} // namespace
