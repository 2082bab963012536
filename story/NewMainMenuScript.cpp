/*
 * Drives the main menu as a set of panels around one animator. SetAnim asks the animator for a
 * state and, for some states, raises a flag. LateUpdate looks at those flags each frame, waits
 * through Reached until the state has played far enough, does the follow-up once and clears the
 * flag. SetButton feeds the same flags from the menu buttons. Start has to run first, because it
 * collects the shared scripts from the game manager, fills the label texts and sets the flag
 * LateUpdate waits for.
 */
#include "story/NewMainMenuScript.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "core/SFXManager.h"
#include "core/StartMusicSingleton.h"
#include "core/UIAnim.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "puzzles/ArchiveScript.h"
#include "startup/AnimatorNames.h"
#include "startup/LanguageSetting.h"
#include "story/HintManager.h"
#include "story/NewNotify.h"
#include "story/NewSettingsScrip.h"
#include "story/SelectStoryScript.h"
#include "story/SituationManager.h"

namespace {

// StateName indexes this table with the integer value of AnimName, so the order here must follow
// the enum: 0 is "None" and 12 is "EnterStory".
const char* const kAnimNames[] = {
    "None",      "ShowTitle", "Static",       "Show",         "ToShowStory",        "ShowStoryStill",
    "RollUp",    "RollDown",  "ShowSettings", "HideSettings", "ToShowStoryReverse", "ShowCredits",
    "EnterStory"};

// A reference that resolves to no node is skipped, so callers need not test optional parts of the
// menu first.
void Show(const kami::Ref<kami::Node>& n, bool on) {
    if (kami::Node* node = n.Get()) node->SetActive(on);
}

} // namespace

// A value outside the table falls back to "None" instead of reading past its end: 3 gives "Show",
// 13 gives "None".
const char* NewMainMenuScript::StateName(AnimName name) {
    const int i = static_cast<int>(name);
    return i >= 0 && i < static_cast<int>(std::size(kAnimNames)) ? kAnimNames[i] : "None";
}

// Unlike Reached, this does not care which state plays or whether a request is pending. Without an
// animator the answer is false.
bool NewMainMenuScript::isAnimating() const {
    // A menu put away (in a chapter) does not animate: its animator rests at the start of its
    // default state there, which would otherwise read as playing for as long as it is away.
    return anim && anim->GetNode()->ActiveInHierarchy() &&
           anim->GetCurrentAnimatorStateInfo(0).normalizedTime < 1;
}

// The menu's steps fire once the state they wait for plays and has reached their point, with no
// upper bound: a frame that jumps past the end still fires them. A state other than the one
// awaited (the request not taken up yet, or another panel's) never fires them.
bool NewMainMenuScript::Reached(AnimName state, float from) const {
    kami::Animator* a = anim.Get();
    // Without an animator every awaited step counts as reached, so the menu still moves on instead
    // of waiting forever.
    if (!a) return true;
    // Until the request is taken up, the state info still describes the old state. Asking for Show
    // again while a finished Show is current would otherwise fire the step at once.
    if (a->HasPendingRequest()) return false;
    const kami::AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
    return s.IsName(StateName(state)) && s.normalizedTime >= from;
}

// Holds the current pose by setting the speed to 0. SetAnim puts the speed back to 1 with the next
// request.
void NewMainMenuScript::StopAnim() {
    if (anim) anim->speed = 0;
}

// Remembers the state in currentAnim, which steps 3 and 6 of LateUpdate wait on, and raises the
// flags for what must follow. The switch runs even without an animator, so the flow does not
// depend on one. `time` is handed to the cross-fade.
void NewMainMenuScript::SetAnim(AnimName animName, float time) {
    currentAnim = animName;
    if (kami::Animator* a = anim.Get()) {
        // StopAnim may have left the speed at 0; the new state would then stand still and the
        // steps waiting for its progress would not fire.
        a->speed = 1;
        a->CrossFade(StateName(animName), time, 0);
    }
    switch (animName) {
    case AnimName::None:
    case AnimName::HideSettings:
        // These two states give the buttons back at once, without waiting for the animation.
        InitiateButtons();
        break;
    case AnimName::Static:
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::NowLoading);
        InitiateButtons();
        if (NewGameManager* gm = NewGameManager::instance.Get()) gm->SetBGM(mmBGM, true, 2);
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
        // With hintToMM set, no move to the story card is asked for here. Otherwise step 6 of
        // LateUpdate opens the card once Static is half played.
        if (HintManager::hintToMM)
            HintManager::SetHintMM(false);
        else
            showStorySelect = true;
        break;
    case AnimName::Show:
        // The buttons wait for step 3 of LateUpdate, at 0.95 of this state.
        initiateButtons = true;
        break;
    case AnimName::RollDown:
        initiateButtons = true;
        if (!NewGameManager::inzGame)
            GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::NowLoading);
        break;
    case AnimName::ToShowStoryReverse:
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::NowLoading);
        // Starts a chain: step 7 acts at 0.5 of this state and raises initiateButtons, then step 3
        // brings the buttons in at 0.95 of the same state, since currentAnim has not changed.
        backFromSelectStory = true;
        break;
    case AnimName::EnterStory:
        menuHidden = true;
        break;
    default:
        break;
    }
}

void NewMainMenuScript::Awake() {
    // The node is turned on only when no StartMusicSingleton exists at this point.
    if (!StartMusicSingleton::instance) Show(testStartMusicGO, true);
}

void NewMainMenuScript::Start() {
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm) {
        selectStoryScript = gm->selectStoryScript;
        archiveScript = gm->archiveScript;
        settingsScript = gm->settingsScript;
        // The two audio sources keep a value that is already set; the three scripts above are
        // always replaced by the manager's.
        if (!gameManagerAs) gameManagerAs = gm->bgmAs;
        if (!sfxManager) sfxManager = gm->SFXManager;
    }
    // The buttons stay locked until InitiateButtons runs. Passing false keeps the main title
    // visible.
    DisableAllButtons(nullptr, false);
    if (gm) gm->OffsetUI();
    // A chapter given on the command line is entered by the manager before the menu starts; the
    // menu leaves that chapter's context as it is.
    if (gm && NewGameManager::developmentChapter <= 0) {
        NewGameManager::SetCurrentUI(NewGameManager::UIType::FirstMainMenu);
        gm->SetUIScene(NewGameManager::UIType::MainMenu, false);
    }
    // LateUpdate returns early until this is set, so none of its steps runs before the references
    // above are in place.
    isInitiated = true;
    // Must come before CheckAllText, which turns on the title glow only while this is true.
    canStartGame = true;
    FillLabels();
    CheckAllText();
    // Entered that way, the menu is put away as entering from the story card leaves it; coming back
    // from the chapter shows it again.
    if (NewGameManager::developmentChapter > 0) GetNode()->SetActive(false);
}

// Every list keeps one order of languages: English, Chinese, Japanese. A new label has to follow
// it. This must run before CheckAllText, which hands these lists to the text widgets.
void NewMainMenuScript::FillLabels() {
    startStr = {"Tap to Start", "點擊開始遊戲", "スタと"};
    subtitleStr = {"Vostrelle", "Vostrelle", "Vostrelle"};
    storyStr = {"Begin Story", "展開故事", "始まり"};
    archiveStr = {"Collection", "收藏庫", "コレクション"};
    archiveTitleStr = {"Collection", "收藏庫", "コレクション"};
    settingsStr = {"Settings", "設定", "設定"};
    languageStr = {"English", "中文", "日本語"};
    vibrateStr = {"Vibrate ON", "震動ON", "振動ON"};
    vibrateOffStr = {"Vibrate OFF", "震動OFF", "振動OFF"};
    creditsStr = {"Credits", "製作團隊", "クレジット"};
    rateStr = {"Rate", "評價", "評価"};
    ssStr = {"Donate", "貝寶支持", "応援"};
    backToMMStr = {"Main Menu", "回到主頁", "メニュー"};
    hintsONStr = {"Hints ON", "提示ON", "ヒントON"};
    hintsOFFStr = {"Hints OFF", "提示OFF", "ヒントOFF"};
}

// Rewrites all labels and title sprites from the current language, vibration and hint settings. It
// keeps no state of its own, so it can be called again after any of these changes.
void NewMainMenuScript::CheckAllText() {
    LanguageSetting::SetLabel(startTxt, startStr);
    LanguageSetting::SetLabel(subtitleTxt, subtitleStr);
    LanguageSetting::SetLabel(storyTxt, storyStr);
    LanguageSetting::SetLabel(archiveTxt, archiveStr);
    LanguageSetting::SetLabel(archiveTitleTxt, archiveTitleStr);
    LanguageSetting::SetLabel(settingsTxt, settingsStr);
    LanguageSetting::SetLabel(settingTitleTxt, settingsStr);
    LanguageSetting::SetLabel(settingsLanguageTxt, languageStr);
    // The same reading as the settings panel's: above 0 is on.
    LanguageSetting::SetLabel(settingsVibrateTxt,
                              kami::Preferences::GetInt("Vibrate", 1) > 0 ? vibrateStr : vibrateOffStr);
    LanguageSetting::SetLabel(settingsCreditsTxt, creditsStr);
    LanguageSetting::SetLabel(settingsRateTxt, rateStr);
    LanguageSetting::SetLabel(donateTxt, ssStr);
    LanguageSetting::SetLabel(backToMMTxt, backToMMStr);
    LanguageSetting::SetLabel(hintsTxt, HintManager::hintsEnabled ? hintsONStr : hintsOFFStr);
    // Only Chinese has title art of its own; English and Japanese share the EN sprites.
    const bool chinese = LanguageSetting::language == LanguageSetting::Language::Chinese;
    if (titleImg) titleImg->sprite = chinese ? titleSpriteCN : titleSpriteEN;
    if (titleGlowImg) titleGlowImg->sprite = chinese ? titleSpriteGoldCN : titleSpriteGoldEN;
    if (titleEmblemImg) titleEmblemImg->sprite = titleEmblemGlowSprite;
    if (titleEmblemGlowImg) titleEmblemGlowImg->sprite = titleEmblemGlowSprite;
    Show(starsGO, true);
    if (canStartGame) ChangeTitleToGold(false);
}

// The gold look comes from the glow layer: its nodes are turned on and its sprites set, while
// titleImg is left as it is.
void NewMainMenuScript::ChangeTitleToGold(bool) {
    Show(glowGO, true);
    Show(starsGO, true);
    const bool chinese = LanguageSetting::language == LanguageSetting::Language::Chinese;
    if (titleGlowImg) titleGlowImg->sprite = chinese ? titleSpriteGoldCN : titleSpriteGoldEN;
    if (titleEmblemImg) titleEmblemImg->sprite = titleEmblemGlowSprite;
    if (titleEmblemGlowImg) titleEmblemGlowImg->sprite = titleEmblemGlowSprite;
}

// Undoes DisableAllButtons: unlocks the three buttons and replays their entrance. Playing "Show"
// from time 0 restarts it even on a button already in that state.
void NewMainMenuScript::InitiateButtons() {
    buttonsDisabled = false;
    for (auto* b : {storyBtn.Get(), archiveBtn.Get(), settingsBtn.Get()}) {
        if (!b) continue;
        b->interactable = true;
        if (auto* a = b->GetComponent<kami::Animator>()) a->Play("Show", 0, 0);
    }
    // DisableAllButtons can hide the title, so it is brought back together with the buttons.
    if (kami::Node* title = mainTitleGO.Get())
        if (!title->ActiveSelf()) title->SetActive(true);
}

// True when no assigned button is locked. Unset buttons are ignored, so with none assigned the
// answer is true.
bool NewMainMenuScript::CheckMenuButtons() const {
    for (auto* b : {storyBtn.Get(), archiveBtn.Get(), settingsBtn.Get()})
        if (b && !b->interactable) return false;
    return true;
}

// The button passed in is left as it was, not unlocked. The title is set either way: with
// removeMainTitle false, a hidden title is shown again.
void NewMainMenuScript::DisableAllButtons(kami::Button* dontDisableThis, bool removeMainTitle) {
    buttonsDisabled = true;
    for (auto* b : {storyBtn.Get(), archiveBtn.Get(), settingsBtn.Get()})
        if (b && b != dontDisableThis) b->interactable = false;
    Show(mainTitleGO, !removeMainTitle);
}

// Entry point for the menu buttons, chosen by number: 1 story card, 2 collection, 3 settings, 4
// the question about returning to the main menu. Any other number opens nothing, but still resets
// the hint and locks the buttons.
void NewMainMenuScript::SetButton(int dir) {
    NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
    NewGameManager* gm = NewGameManager::instance.Get();
    if (gm)
        if (HintManager* hints = gm->hintManager.Get()) hints->ResetHint();
    switch (dir) {
    case 1:
        // Only the flag is needed. Once Show has played to 0.95, it is already past the 0.5 that
        // step 6 waits for, so the card opens at the next LateUpdate.
        showStorySelect = true;
        break;
    case 2:
        SetAnim(AnimName::RollUp, 0);
        showArchive = true;
        menuHidden = true;
        break;
    case 3:
        SetAnim(AnimName::ShowSettings, 0.25f);
        if (NewSettingsScrip* settings = settingsScript.Get()) settings->OpenSettings();
        break;
    case 4:
        if (ArchiveScript* archive = archiveScript.Get()) archive->ShowBackToMenuButton(false);
        if (gm) {
            if (UIAnim* ui = gm->uiAnimator.Get()) ui->FadeOutToWhite(false, true, 1);
            if (NewNotify* box = gm->notifyScript.Get()) box->AskMainMenu();
        }
        break;
    default:
        break;
    }
    // Locking after every choice keeps a second tap from opening another panel over the first;
    // InitiateButtons unlocks them.
    DisableAllButtons(nullptr, false);
}

// Each step clears its flag when it fires, so one request gives one action. The order matters: a
// flag raised by a later step for an earlier one, such as initiateButtons in step 7, is acted on
// in the next frame at the soonest.
void NewMainMenuScript::LateUpdate() {
    if (!isInitiated) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    // 1. The menu music comes back whenever nothing plays, but not while the game is in the
    // background (it would start behind the player's back), nor while the curtain hands over to
    // a chapter: a request then would wait for the curtain and replace the chapter's own music.
    const StartMusicSingleton* startMusic = StartMusicSingleton::instance.Get();
    // An unset source counts as silent in these three tests.
    const bool startPlaying = startMusic && startMusic->aS && startMusic->aS->isPlaying();
    const bool musicPlaying = gameManagerAs && gameManagerAs->isPlaying();
    const bool sfxPlaying = sfxManager && sfxManager->isPlaying();
    const bool curtainRunning = gm && gm->playKamishibai;
    if (!startPlaying && !musicPlaying && !sfxPlaying && hasFocus && !curtainRunning) {
        if (gm) gm->SetBGM(mmBGM, true, 2);
        if (GeneralUIScript::loadingState == GeneralUIScript::LoadingState::NowLoading)
            GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
    }
    // 2. The title screen.
    if (canStartGame) {
        kami::Node* prompt = startTxt ? startTxt->GetNode() : nullptr;
        // The prompt's own visibility tells the two phases of the title screen apart: hidden while
        // the title animates, shown while a tap is awaited.
        const bool promptShown = prompt && prompt->ActiveSelf();
        const bool titleDone =
            !anim || (!anim->HasPendingRequest() && anim->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1);
        // The tap is tested in the other branch, so a press in the frame that reveals the prompt
        // does not start the game.
        if (!promptShown && titleDone) {
            StopAnim();
            if (prompt) prompt->SetActive(true);
        } else if (promptShown && kami::Input::PointerPressedThisFrame()) {
            // This raises initiateButtons, which step 3 below checks in this same call; the
            // pending request normally makes it wait there. `prompt` cannot be null in this
            // branch, because promptShown includes that test.
            SetAnim(AnimName::Show, 0);
            prompt->SetActive(false);
            // The key is written right after the hint is set, so the hint comes only with the
            // first start recorded in the preferences.
            if (!kami::Preferences::HasKey("firstTime")) {
                HintManager::SetHintType(NewNotify::HintType::T_TapEverywhere,
                                         NewNotify::HintType::T_TapEverywhere, GameItem::GameItemNames::None);
                kami::Preferences::SetInt("firstTime", 1);
            }
            GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::NowLoading);
            canStartGame = false;
        }
    }
    // 3. The buttons come in near the end of the showing animation.
    if (initiateButtons && Reached(currentAnim, 0.95f)) {
        StopAnim();
        InitiateButtons();
        startClicked = true;
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
        initiateButtons = false;
    }
    // 4. The collection.
    if (showArchive && Reached(AnimName::RollUp, 0.5f)) {
        if (gm) gm->SetUIScene(NewGameManager::UIType::Archive, false);
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::ShowNow, NewGameManager::UIType::Archive);
        showArchive = false;
        menuHidden = true;
    }
    // 5. Hidden menus let the situations that became available appear.
    if (menuHidden &&
        (!anim || (!anim->HasPendingRequest() && anim->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1))) {
        if (SituationManager* situations = situationManager.Get()) situations->CheckPuzzlesToInit();
        menuHidden = false;
    }
    // 6. The story card.
    if (showStorySelect && Reached(currentAnim, 0.5f)) {
        if (SelectStoryScript* select = selectStoryScript.Get()) select->GoToStorySelect(1);
        // Set directly and not through SetAnim, so no cross-fade is requested here; later waits on
        // currentAnim now look for ToShowStory.
        currentAnim = AnimName::ToShowStory;
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        GeneralUIScript::ShowBackBtn(GeneralUIScript::BackBtnState::ShowNow,
                                     NewGameManager::UIType::SelectStory);
        // A pause still in force is lifted as the card opens.
        if (NewGameManager::gamePaused) NewGameManager::PauseGame(false);
        menuHidden = true;
        showStorySelect = false;
    }
    // 7. Back from the story card.
    if (backFromSelectStory && Reached(AnimName::ToShowStoryReverse, 0.5f)) {
        if (SelectStoryScript* select = selectStoryScript.Get()) select->GoToStorySelect(-1);
        NewGameManager::SetCurrentUI(NewGameManager::UIType::MainMenu);
        GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
        // currentAnim is still ToShowStoryReverse, so step 3 waits for 0.95 of that state before
        // unlocking the buttons.
        initiateButtons = true;
        backFromSelectStory = false;
    }
}

// The check requires the same thirteen state names as kAnimNames. A new state has to be added to
// the enum, to that table and to this list together.
KAMI_REGISTER_TYPES {
    kami::RegisterEnum<NewMainMenuScript::AnimName>("NewMainMenuScript.AnimName");
    kami::Register<NewMainMenuScript>("NewMainMenuScript")
        .Check([](const NewMainMenuScript& m, std::vector<std::string>& problems) {
            // One state per member of AnimName, named after it.
            animator_names::Require(m.anim, "anim",
                                    {"None", "ShowTitle", "Static", "Show", "ToShowStory", "ShowStoryStill",
                                     "RollUp", "RollDown", "ShowSettings", "HideSettings",
                                     "ToShowStoryReverse", "ShowCredits", "EnterStory"},
                                    {}, problems);
        })
        .KAMI_FIELD(anim)
        .KAMI_FIELD(archiveBtn)
        .KAMI_FIELD(settingsBtn)
        .KAMI_FIELD(storyBtn)
        .KAMI_FIELD(startTxt)
        .KAMI_FIELD(subtitleTxt)
        .KAMI_FIELD(storyTxt)
        .KAMI_FIELD(archiveTxt)
        .KAMI_FIELD(archiveTitleTxt)
        .KAMI_FIELD(settingsTxt)
        .KAMI_FIELD(settingTitleTxt)
        .KAMI_FIELD(settingsLanguageTxt)
        .KAMI_FIELD(settingsVibrateTxt)
        .KAMI_FIELD(settingsCreditsTxt)
        .KAMI_FIELD(settingsRateTxt)
        .KAMI_FIELD(donateTxt)
        .KAMI_FIELD(backToMMTxt)
        .KAMI_FIELD(hintsTxt)
        .KAMI_FIELD(titleSpriteEN)
        .KAMI_FIELD(titleSpriteCN)
        .KAMI_FIELD(titleSpriteGoldEN)
        .KAMI_FIELD(titleSpriteGoldCN)
        .KAMI_FIELD(titleImg)
        .KAMI_FIELD(titleGlowImg)
        .KAMI_FIELD(titleEmblemImg)
        .KAMI_FIELD(titleEmblemGlowImg)
        .KAMI_FIELD(titleEmblemGlowSprite)
        .KAMI_FIELD(starsGO)
        .KAMI_FIELD(glowGO)
        .KAMI_FIELD(situationManager)
        .KAMI_FIELD(mmBGM)
        .KAMI_FIELD(gameManagerAs)
        .KAMI_FIELD(sfxManager)
        .KAMI_FIELD(testStartMusicGO)
        .KAMI_FIELD(mainTitleGO)
        .KAMI_RUNTIME(isInitiated)
        .KAMI_RUNTIME(canStartGame)
        .KAMI_RUNTIME(showArchive)
        .KAMI_RUNTIME(backFromSelectStory)
        .KAMI_RUNTIME(showStorySelect)
        .KAMI_RUNTIME(initiateButtons)
        .KAMI_RUNTIME(menuHidden)
        .KAMI_RUNTIME(startClicked)
        .KAMI_RUNTIME(buttonsDisabled)
        .KAMI_RUNTIME(waitingForConsent)
        .KAMI_RUNTIME(currentAnim)
        .KAMI_METHOD(SetButton)
        .KAMI_METHOD(CheckAllText);
}
