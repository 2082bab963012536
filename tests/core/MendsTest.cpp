#include "tests/core/GameFixture.h"

#include "core/LayoutComponents.h"
#include "core/SceneObjectActions.h"
#include "platform/ui/Button.h"
#include "story/NewMainMenuScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

namespace {

UIAnim& BottomUI(GameFixture& f) {
    return *f.Get<UIAnim>("/Canvas/BottomUI");
}

// The bottom UI's states are shorter than the tiles' slide: the slide must still run to its end
// once it has started.
TEST(Mends, TheTilesLeaveWhenTheArchiveOpenedInAChapterCloses) {
    GameFixture f;
    ASSERT_TRUE(f.EnterChapter(1));
    ASSERT_TRUE(f.Until([&] { return !BottomUI(f).isAnimating(); }));
    kami::Input::FeedSecondaryPress({10, 10});
    f.Frames(1);
    ASSERT_TRUE(G::inGameArchive);
    kami::Node* tiles = f.Find("/Canvas/Tiles");
    ASSERT_TRUE(f.Until([&] { return tiles->rect.anchoredPosition == kami::Vector2(0, 0); }))
        << "the tiles slide in behind the archive";
    auto* overlay = f.Get<GeneralUIScript>("/Canvas/Overlay");
    ASSERT_TRUE(f.Until([&] { return overlay->backBtn->interactable; }));
    overlay->BackBtn();
    EXPECT_FALSE(G::inGameArchive);
    EXPECT_TRUE(f.Until([&] { return !tiles->ActiveSelf(); }, 300))
        << "stopped at " << tiles->rect.anchoredPosition.y;
    EXPECT_EQ(tiles->rect.anchoredPosition, kami::Vector2(0, -1300));
    EXPECT_FALSE(G::gamePaused);
}

// A scene without lines ends as it starts; `storyOnGoing` must not outlive it.
TEST(Mends, ASceneWithoutLinesLeavesNoStoryGoingOn) {
    GameFixture f;
    ASSERT_TRUE(f.EnterChapter(1));
    NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
    scene->dialogues.clear();
    scene->continueScene = nullptr;
    f.gm().StartScene(scene);
    EXPECT_FALSE(f.gm().storyOnGoing);
    EXPECT_TRUE(f.gm().ending) << "the scene ended";
    ASSERT_TRUE(f.Until([&] { return !f.gm().playKamishibai && !f.gm().ending; }));
    EXPECT_FALSE(f.gm().storyOnGoing);
    // The chapter is over (its only scene had no lines): the back key asks whether to quit the
    // game, not whether to leave a story that no longer runs.
    kami::Input::FeedBack();
    f.Frames(1);
    auto* box = f.Get<NewNotify>("/Canvas/Notify");
    ASSERT_TRUE(box->IsShown());
    EXPECT_EQ(box->notifySource, NewNotify::Source::ExitGame);
}

// The presenter is forgotten when the chapters are reset; the next scene start finds it and
// starts its dialogue in the same call.
TEST(Mends, AStartedSceneFindsTheForgottenPresenterAndStartsItsDialogue) {
    GameFixture f;
    ASSERT_TRUE(f.EnterChapter(1));
    f.gm().ResetAllLevelSetting();
    ASSERT_FALSE(f.gm().dialogueManager) << "Reset clears the manager's presenter";
    f.gm().CheckAllLevelSetting();
    NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
    f.gm().StartScene(scene);
    auto* presenter = f.Get<NewDialogueManager>("/Canvas/Dialogue");
    EXPECT_EQ(f.gm().dialogueManager.Get(), presenter);
    EXPECT_TRUE(f.gm().storyOnGoing);
    EXPECT_EQ(presenter->dialogues.size(), scene->dialogues.size()) << "the dialogue runs";
    EXPECT_TRUE(f.Find("/Canvas/Dialogue/Bubble")->ActiveSelf());
}

// Without any presenter the scene's dialogue waits, and starts on the frame one appears.
TEST(Mends, WithoutAPresenterTheDialogueStartIsRetried) {
    GameFixture f;
    ASSERT_TRUE(f.EnterChapter(1));
    auto* presenter = f.Get<NewDialogueManager>("/Canvas/Dialogue");
    f.gm().dialogueManager = nullptr;
    // Private presenters serve their own callers: the lookup passes this one by for a while.
    presenter->individualDialogue = true;
    NewSceneScript* scene = f.Chapter(1)->chapterScn.Get();
    f.gm().StartScene(scene);
    f.Frames(3);
    EXPECT_TRUE(G::dialogueInitated) << "still waiting for a presenter";
    EXPECT_TRUE(presenter->dialogues.empty());
    presenter->individualDialogue = false;
    f.Frames(2);
    EXPECT_FALSE(G::dialogueInitated);
    EXPECT_EQ(presenter->dialogues.size(), scene->dialogues.size());
}

// A shake started on another element, repeated or remembered, leaves the strength of a running
// remembered shake alone.
TEST(Mends, ARememberedShakeKeepsItsStrengthWhenOthersStart) {
    GameFixture f;
    f.Frames(1);
    kami::Node* slot = f.Find("/Canvas/BottomUI/Bag/Slot1");
    slot->rect.anchoredPosition = {0, 0};
    kami::Node* other = f.Find("/Canvas/BottomUI/Bag/Slot2");
    other->rect.anchoredPosition = {0, 0};
    f.gm().HitObjectNow(other, false, 0.5f);
    f.gm().HitObjectNow(slot, true, 3.0f);
    f.Frames(2);
    EXPECT_EQ(other->rect.anchoredPosition, kami::Vector2(10, 10)) << "-10 then +20 at half strength";
    f.gm().HitObjectNow(slot, false, 4.0f); // now the remembered shake is the slot's
    f.Frames(4);
    EXPECT_EQ(other->rect.anchoredPosition, kami::Vector2(5, 5)) << "step 3 at half strength: -5";
    f.Frames(30);
    EXPECT_EQ(slot->rect.anchoredPosition, kami::Vector2(0, 0));
    EXPECT_EQ(other->rect.anchoredPosition, kami::Vector2(0, 0));
}

TEST(Mends, TheMainMenuClearsTheArchiveFlagWithoutAMenuComponent) {
    GameFixture f;
    f.Frames(1);
    f.gm().mainMenuScript = nullptr;
    for (UIType context : {UIType::None, UIType::MainMenu, UIType::StoryMode}) {
        G::inGameArchive = true;
        G::SetCurrentUI(context);
        f.gm().SetUIScene(UIType::MainMenu, false);
        EXPECT_FALSE(G::inGameArchive) << static_cast<int>(context);
    }
    G::inGameArchive = true;
    G::SetCurrentUI(UIType::SelectStory);
    f.gm().SetUIScene(UIType::MainMenu, false);
    EXPECT_TRUE(G::inGameArchive) << "coming back from the story selection keeps it";
}

// The start music is faded out by the manager's fade even where there is no music channel.
TEST(Mends, TheFadeTakesTheStartMusicOutWithoutAMusicChannel) {
    GameFixture f;
    f.Frames(1);
    kami::Node* holder = f.Find("/Canvas")->CreateChild("StartMusic");
    holder->SetActive(false);
    auto* source = holder->AddComponent<kami::AudioSource>();
    auto* start = holder->AddComponent<StartMusicSingleton>();
    holder->SetActive(true);
    source->clip = f.gm().bgmClips[1];
    source->loop = true;
    source->Play();
    f.gm().bgmAs = nullptr;
    f.gm().FadeOutBGMNow(true);
    ASSERT_TRUE(f.Until([&] { return !source->isPlaying(); }, 120)) << "volume " << source->volume;
    EXPECT_TRUE(source->mute) << "muted for good";
    EXPECT_EQ(StartMusicSingleton::instance.Get(), start);
    f.Frames(1);
    EXPECT_FALSE(f.gm().fadeOutBGM);
}

// The screen's development overrides count only in a development run, and the test language is
// the language the game then uses.
TEST(Mends, DevelopmentOverridesOnlyInADevelopmentRun) {
    // The test game with the overrides a designer might leave on its manager.
    char tmpl[] = "/tmp/kamishibai-dev-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(tmpl);
    const std::filesystem::path fixtures =
        std::filesystem::path(KAMISHIBAI_SOURCE_DIR) / "tests/fixtures/core";
    for (const char* folder : {"anim", "audio", "prefabs", "sprites"})
        std::filesystem::create_directory_symlink(fixtures / folder, root / folder);
    std::filesystem::create_directory(root / "screens");
    {
        std::ifstream in(fixtures / "screens/Game.yaml");
        std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string at = "          - type: NewGameManager\n";
        const auto pos = screen.find(at);
        ASSERT_NE(pos, std::string::npos);
        screen.insert(pos + at.size(), "            testChapters: 2\n            setTestLanguage: 2\n");
        std::ofstream(root / "screens/Game.yaml") << screen;
    }
    struct Case {
        bool dev;
        int cliLanguage;
        int expectedLanguage;
        int expectedChapter;
    };
    const Case cases[] = {
        {false, -1, 1, 1}, // a player's run: the stored language (Chinese), the saved chapter
        {true, -1, 2, 2},  // --dev: the screen's own overrides
        {false, 0, 0, 2},  // --test-language en: a development run, English over both others
    };
    for (const Case& c : cases) {
        GameFixture f("Game", root.string(), false);
        G::developmentRun = c.dev;
        G::developmentLanguage = c.cliLanguage;
        kami::Preferences::SetInt("Language", 1);
        ASSERT_TRUE(f.engine.ShowScreen("Game"));
        EXPECT_EQ(LanguageSetting::languageInt, c.expectedLanguage) << c.dev << "/" << c.cliLanguage;
        EXPECT_EQ(static_cast<int>(LanguageSetting::language), c.expectedLanguage);
        EXPECT_EQ(G::currentLevel, c.expectedChapter) << c.dev << "/" << c.cliLanguage;
        EXPECT_EQ(kami::Preferences::GetInt("Language", -1), 1) << "a test language is never stored";
    }
    LanguageSetting::Apply(0);
    GameFixture::ResetStatics();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// ---- paths the other tests leave out ------------------------------------------------------------

// The bag over the main menu: a two-finger tap opens it once the title was passed, another closes
// it, and it slides away while an item is dragged out of it.
TEST(Mends, TheBagOverTheMainMenu) {
    GameFixture f;
    f.Frames(1);
    auto* menu = f.Get<NewMainMenuScript>("/Canvas/MainMenu");
    UIAnim& ui = BottomUI(f);
    ASSERT_TRUE(f.Until([&] { return !ui.isAnimating(); }));
    auto tap = [&] {
        kami::Input::FeedSecondaryPress({10, 10});
        f.Frames(1);
    };
    tap();
    EXPECT_FALSE(G::inventoryMM) << "before the title was passed nothing happens";
    menu->startClicked = true;
    tap();
    EXPECT_TRUE(G::inventoryMM);
    EXPECT_EQ(ui.setoState, UIAnim::SetTo::ShowInventory);
    EXPECT_TRUE(menu->buttonsDisabled);
    tap();
    EXPECT_TRUE(G::inventoryMM) << "the bag is still sliding in: the tap waits for it";
    ASSERT_TRUE(f.Until([&] { return !ui.isAnimating(); }));

    Draggable::currentDrag = f.Find("/Canvas")->CreateChild("Item")->AddComponent<Draggable>();
    f.Frames(1);
    EXPECT_EQ(ui.setoState, UIAnim::SetTo::HideInventory) << "the bag slides away under a drag";
    ASSERT_TRUE(f.Until([&] { return !ui.isAnimating(); }));
    Draggable::currentDrag = nullptr;
    f.Frames(1);
    EXPECT_EQ(ui.setoState, UIAnim::SetTo::ShowInventory) << "and comes back after it";
    ASSERT_TRUE(f.Until([&] { return !ui.isAnimating(); }));

    tap();
    EXPECT_FALSE(G::inventoryMM);
    EXPECT_EQ(ui.setoState, UIAnim::SetTo::HideInventory);
    EXPECT_FALSE(menu->buttonsDisabled) << "the menu's buttons work again";
}

// ResetGame whitens the screen, then loads the screen again: a new manager, the start music gone,
// the game-wide state kept.
TEST(Mends, ResetGameReloadsTheScreenBehindWhite) {
    GameFixture f;
    f.Frames(1);
    // As on the start screen: a screen root of its own, kept over screen changes.
    kami::Node* holder = f.engine.CreateRoot("StartMusic");
    holder->AddComponent<kami::AudioSource>();
    holder->AddComponent<StartMusicSingleton>();
    f.Frames(1);
    ASSERT_TRUE(StartMusicSingleton::instance);
    kami::Ref<NewGameManager> before = &f.gm();
    G::backBeforeCompleted = true;
    before->ResetGame();
    f.Frames(2);
    EXPECT_TRUE(BottomUI(f).fadeToWhite) << "the screen fades to white first";
    EXPECT_EQ(G::instance.Get(), before.Get());
    ASSERT_TRUE(f.Until([&] { return !before && G::instance; }, 120));
    EXPECT_FALSE(StartMusicSingleton::instance) << "the start music is destroyed";
    EXPECT_TRUE(G::backBeforeCompleted) << "statics live on";
    EXPECT_TRUE(f.Find("/Canvas/Manager"));
}

TEST(Mends, SetStateForTapPutsTheBottomUIAsideAndBack) {
    struct Case {
        UIAnim::SetTo shown, aside;
    };
    for (const Case c : {Case{UIAnim::SetTo::ShowInventory, UIAnim::SetTo::HideInstant},
                         Case{UIAnim::SetTo::ShowDialogueButton, UIAnim::SetTo::HideAll}}) {
        GameFixture f;
        f.Frames(1);
        UIAnim& ui = BottomUI(f);
        ui.PlayUIAnim(c.shown, true, false);
        GeneralUIScript::SetStateForTap();
        EXPECT_EQ(ui.setoState, c.aside);
        EXPECT_EQ(GeneralUIScript::getState, c.shown);
        GeneralUIScript::SetStateForTap();
        EXPECT_EQ(ui.setoState, c.shown);
        EXPECT_EQ(ui.animInt, -1) << "played again from a reset";
        EXPECT_EQ(GeneralUIScript::getState, UIAnim::SetTo::None);
    }
    // Any other state is left alone.
    GameFixture f;
    f.Frames(1);
    BottomUI(f).PlayUIAnim(UIAnim::SetTo::HideAll, true, false);
    GeneralUIScript::SetStateForTap();
    EXPECT_EQ(BottomUI(f).setoState, UIAnim::SetTo::HideAll);
    EXPECT_EQ(GeneralUIScript::getState, UIAnim::SetTo::None);
}

// On a tall screen a chapter is made a little smaller and moved by its offset, once.
TEST(Mends, ATallScreenShiftsAChapterOnce) {
    for (const bool tall : {false, true}) {
        GameFixture f;
        f.Frames(1);
        ResizeToFit::isOffset = tall;
        SceneSettings* chapter = f.Chapter(2);
        kami::Node* n = chapter->GetNode();
        const kami::Vector2 at = n->rect.anchoredPosition;
        const float scale = n->rect.localScale.x;
        n->SetActive(true);
        n->SetActive(false);
        n->SetActive(true);
        EXPECT_FLOAT_EQ(n->rect.localScale.x, tall ? scale - 0.02f : scale);
        EXPECT_FLOAT_EQ(n->rect.localScale.y, tall ? scale - 0.02f : scale);
        EXPECT_EQ(n->rect.anchoredPosition, tall ? at + kami::Vector2(47, 100) : at)
            << "its offset, (47, 100)";
        ResizeToFit::isOffset = false;
    }
}

// A delayed puzzle is set up a second later, and only for a scene on screen.
TEST(Mends, DelaySetPuzzleSetsThePuzzleUpASecondLater) {
    GameFixture f;
    ASSERT_TRUE(f.EnterChapter(1));
    SceneSettings* chapter = f.Chapter(1);
    NewSceneScript* scene = chapter->chapterScn->continueScene.Get();
    kami::Node* target = chapter->GetNode()->CreateChild("Target");
    target->SetActive(false);
    scene->puzzlesToEnable = {target};
    scene->DelaySetPuzzle();
    f.Frames(30);
    EXPECT_FALSE(target->ActiveSelf()) << "a hidden scene sets no puzzle up";

    scene->GetNode()->SetActive(true);
    scene->DelaySetPuzzle();
    f.Frames(30);
    EXPECT_FALSE(target->ActiveSelf()) << "half a second: not yet";
    f.Frames(32);
    EXPECT_TRUE(target->ActiveSelf());
}

} // namespace
