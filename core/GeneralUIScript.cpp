/*
 * Runs the overlay through one-slot static requests: callers write showBackBtnBool, loadingState
 * or showTapBtn, and Update carries them out on the live component. A back button request goes to
 * AnimateBackBtn, which places the button at one end of its path and starts SlideBackBtn towards
 * the other, with the game paused meanwhile. gameWasPausedBefore ties these together: it records
 * whether someone else held the pause, and so whether the slide may lift it. BackBtn reads
 * backBtnFromUI and the current UI to choose what a press closes, then queues the next slide.
 */
#include "core/GeneralUIScript.h"

#include "core/SaveLoadManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "puzzles/Draggable.h"
#include "story/HintManager.h"
#include "story/NewDialogueManager.h"
#include "story/NewMainMenuScript.h"
#include "story/NewNotify.h"
#include "story/SituationScript.h"

#include <algorithm>

using kami::Vector2;
using UIType = NewGameManager::UIType;

// Only stores the request, so a second call before the next Update replaces the first. uiType
// outlives the slide: BackBtn reads it when the button is pressed.
void GeneralUIScript::ShowBackBtn(BackBtnState show, UIType uiType) {
    showBackBtnBool = show;
    backBtnFromUI = uiType;
}

void GeneralUIScript::LoadingScene(LoadingState loadState) {
    loadingState = loadState;
}

void GeneralUIScript::ShowTap(bool hasEndSceneRequest, bool setState) {
    if (kami::Engine* engine = kami::Engine::Current()) tapArmedFrame = engine->time.frameCount;
    endScene = hasEndSceneRequest;
    if (setState) SetStateForTap();
    showTapBtn = true;
}

void GeneralUIScript::HideTapBtn() {
    showTapBtn = false;
    if (tapNowAnim) tapNowAnim->SetActive(false);
}

// With an end-scene request the tap counts as on from the moment ShowTap is called, before Update
// has made the prompt visible.
bool GeneralUIScript::IsTapOn() const {
    return endScene || (tapNowAnim && tapNowAnim->ActiveSelf());
}

// Works as a toggle across two calls. If the inventory is showing, the first call remembers
// ShowInventory in getState and hides it with HideInstant; the second finds that value, plays
// ShowInventory again and resets getState to None. The dialogue buttons go the same way but are
// hidden with HideAll. In any other state, or without an animator, nothing happens.
void GeneralUIScript::SetStateForTap() {
    UIAnim* ui = uiAnimator.Get();
    if (!ui) return;
    if (getState == UIAnim::SetTo::ShowInventory || getState == UIAnim::SetTo::ShowDialogueButton) {
        ui->PlayUIAnim(getState, true, false);
        getState = UIAnim::SetTo::None;
    } else if (ui->setoState == UIAnim::SetTo::ShowInventory) {
        getState = ui->setoState;
        ui->PlayUIAnim(UIAnim::SetTo::HideInstant, false, false);
    } else if (ui->setoState == UIAnim::SetTo::ShowDialogueButton) {
        getState = ui->setoState;
        ui->PlayUIAnim(UIAnim::SetTo::HideAll, false, false);
    }
}

// Shows the picture only once EnteredKamishibai is among the completed situations; a record
// without that list counts as not completed. The result is returned even when yuImg is unset.
bool GeneralUIScript::CheckYuImg() {
    bool completed = false;
    const PlayerData& data = SaveLoadManager::LatestData();
    if (data.completedSituations)
        completed =
            std::find(data.completedSituations->begin(), data.completedSituations->end(),
                      static_cast<std::int32_t>(SituationScript::SituationNames::EnteredKamishibai)) !=
            data.completedSituations->end();
    if (yuImg) yuImg->GetNode()->SetActive(completed);
    return completed;
}

void GeneralUIScript::HideNotification(int showNotification) {
    // The range check also lets ShowNotificationOn::None (-1) through as a request that does
    // nothing.
    if (showNotification >= 0 && showNotification < static_cast<int>(notificationIcons.size()))
        if (kami::Image* icon = notificationIcons[showNotification].Get()) icon->GetNode()->SetActive(false);
}

void GeneralUIScript::ShowNotification(int) {}

void GeneralUIScript::OnEnable() {
    // The set-up must run once. A second pass would take the already shifted position for the
    // revealed one, moving the button another 256 units up, and would add the click listener
    // again.
    if (!firstEnable) return;
    firstEnable = false;
    if (kami::Button* b = backBtn.Get()) {
        backBtnRevealPos = b->GetNode()->rect.anchoredPosition;
        // The hidden position is 256 units above the designer's: a button laid out at y = -100
        // waits at y = 156.
        backBtnOffset = backBtnRevealPos + Vector2{0, 256};
        b->GetNode()->rect.anchoredPosition = backBtnOffset;
        b->onClick.AddListener(this, "BackBtn", [this] { BackBtn(); });
    }
    if (tapNowAnim) tapNowAnim->SetActive(false);
    if (NewGameManager* gm = NewGameManager::instance.Get()) uiAnimator = gm->uiAnimator;
}

void GeneralUIScript::Update() {
    // Yu found asleep on the loading screen talks in her sleep (her monologue holds the dialogue
    // lock): the screen she sleeps on stays until she has said her last line.
    const bool yuTalking = loadingState == LoadingState::End && NewDialogueManager::typing && yuImg &&
                           yuImg->GetNode()->ActiveInHierarchy();
    if (loadingState != LoadingState::None && !yuTalking) {
        if (kami::Animator* a = loadingAnim.Get())
            a->CrossFadeInFixedTime(loadingState == LoadingState::NowLoading ? "NowLoading" : "End", 0.1f, 0);
        // Cleared only once the request has been handled, so an End held back by the monologue
        // stays pending and is tried again next frame.
        loadingState = LoadingState::None;
    }
    if (showBackBtnBool != BackBtnState::None) {
        AnimateBackBtn(showBackBtnBool);
        showBackBtnBool = BackBtnState::None;
    }
    // Unlike the two requests above, this one stays set until a press dismisses it, so the prompt
    // is switched on again if something else has hidden its node. A press while the notification
    // box is shown belongs to the box and leaves the prompt up.
    if (showTapBtn) {
        const std::int64_t frame = GetEngine().time.frameCount;
        NewGameManager* gm = NewGameManager::instance.Get();
        const bool boxShown = gm && gm->notifyScript && gm->notifyScript->IsShown();
        if (kami::Input::PointerPressedThisFrame() && !boxShown && frame > tapArmedFrame) {
            HideTapBtn();
            endScene = false;
            showTapBtn = false;
        } else if (tapNowAnim && !tapNowAnim->ActiveSelf()) {
            tapNowAnim->SetActive(true);
        }
    }
}

void GeneralUIScript::AnimateBackBtn(BackBtnState request) {
    kami::Button* b = backBtn.Get();
    if (!b) return;
    kami::Node* n = b->GetNode();
    // Each request first jumps to the slide's starting point. GoBack starts at the revealed
    // position, 256 units from backBtnOffset, so away is true and the target is the hidden
    // position. ShowNow starts at backBtnOffset, the distance is 0, and the target is the revealed
    // position.
    n->rect.anchoredPosition = request == BackBtnState::GoBack ? backBtnRevealPos : backBtnOffset;
    const bool away = (n->rect.anchoredPosition - backBtnOffset).Length() > 0.001f;
    Vector2 target = away ? backBtnOffset : backBtnRevealPos;
    // A slide that starts while one runs takes over from it, with its "paused by me" flag.
    bool inherited = false;
    // Kept because gamePaused alone can't tell who paused. If the running slide took the pause,
    // the flag is false while gamePaused is true; judging afresh would blame someone else, and the
    // new slide would end without resuming the game.
    bool inheritedPausedBefore = gameWasPausedBefore;
    if (GetEngine().Routines().IsRunning(backBtnCO)) {
        // The stopped routine never reaches its last lines, so lifting the pause and making the
        // button interactable again fall to the slide started below.
        StopRoutine(backBtnCO);
        inherited = true;
    }
    if (!inherited) {
        if (!NewGameManager::gamePaused) {
            NewGameManager::PauseGame(true);
            gameWasPausedBefore = false;
        } else {
            gameWasPausedBefore = true;
        }
    } else {
        gameWasPausedBefore = inheritedPausedBefore;
    }
    backBtnCO = StartRoutine(SlideBackBtn(target));
}

kami::Routine GeneralUIScript::SlideBackBtn(Vector2 target) {
    kami::Button* b = backBtn.Get();
    if (!b) co_return;
    b->interactable = false;
    kami::Node* n = b->GetNode();
    // Each frame covers a share of the remaining distance, so the button slows as it arrives. At
    // 60 frames per second the share is 8/60, about 0.13: 256 units left become about 222 after
    // one frame. Such steps only approach the target, hence the stop within 1 unit and the exact
    // assignment after the wait.
    while ((n->rect.anchoredPosition - target).Length() > 1) {
        n->rect.anchoredPosition =
            Vector2::Lerp(n->rect.anchoredPosition, target, 8 * GetEngine().time.deltaTime);
        co_await kami::NextFrame{};
    }
    co_await kami::WaitForSeconds{0.25f};
    n->rect.anchoredPosition = target;
    // Lifts only a pause that the slide itself took; one that was already there stays for its
    // owner to end.
    if (!gameWasPausedBefore) NewGameManager::PauseGame(false);
    b->interactable = true;
}

void GeneralUIScript::BackBtn() {
    // Comes before the pause check, so even a press that is then ignored clears the icon.
    HideNotification(static_cast<int>(ShowNotificationOn::MMBackBtn));
    // A pause of the button's own slide: the press is ignored.
    if (NewGameManager::gamePaused && !gameWasPausedBefore) return;
    NewGameManager* gm = NewGameManager::instance.Get();
    if (!gm) return;
    // backBtnFromUI says which screen the button was shown for, currentUI what lies behind it. A
    // pair not handled here changes no screen.
    if (backBtnFromUI == UIType::SelectStory) {
        if (NewGameManager::currentUI == UIType::MainMenu) {
            if (gm->mainMenuScript)
                gm->mainMenuScript->SetAnim(NewMainMenuScript::AnimName::ToShowStoryReverse, 0);
            ShowBackBtn(BackBtnState::GoBack, UIType::MainMenu);
        }
    } else if (backBtnFromUI == UIType::Archive) {
        Draggable::detectedBagSlot = nullptr;
        if (NewGameManager::currentUI == UIType::MainMenu) {
            if (gm->mainMenuScript) gm->mainMenuScript->SetAnim(NewMainMenuScript::AnimName::RollDown, 0);
            gm->SetUIScene(UIType::DisableArchive, false);
            ShowBackBtn(BackBtnState::GoBack, UIType::MainMenu);
        } else if (NewGameManager::currentUI == UIType::StoryMode) {
            gm->SetUIScene(UIType::DisableArchive, false);
            ShowBackBtn(BackBtnState::GoBack, UIType::StoryMode);
            // ShowBackBtn has only queued the slide, which starts in a later Update, after this
            // release. The slide can then take a pause of its own and lift it at the end.
            NewGameManager::PauseGame(false);
        }
        if (gm->hintManager) gm->hintManager->SetHintBtn();
    }
    // Drops the finished screen's answer. Until the next slide sets the flag anew, a further press
    // while the game is paused is ignored by the check at the top.
    gameWasPausedBefore = false;
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<GeneralUIScript::BackBtnState>("GeneralUIScript.BackBtnState");
    kami::RegisterEnum<GeneralUIScript::LoadingState>("GeneralUIScript.LoadingState");
    kami::RegisterEnum<GeneralUIScript::ShowNotificationOn>("GeneralUIScript.ShowNotificationOn");
    kami::Register<GeneralUIScript>("GeneralUIScript", -90)
        .KAMI_FIELD(loadingAnim)
        .KAMI_FIELD(yuImg)
        .KAMI_FIELD(backBtn)
        .KAMI_FIELD(tapNowAnim)
        .KAMI_FIELD(notificationIcons)
        .KAMI_RUNTIME(backBtnOffset)
        .KAMI_RUNTIME(backBtnRevealPos)
        .KAMI_RUNTIME(gameWasPausedBefore)
        .KAMI_STATIC(uiAnimator)
        .KAMI_STATIC(backBtnFromUI)
        .KAMI_STATIC(showBackBtnBool)
        .KAMI_STATIC(loadingState)
        .KAMI_STATIC(showTapBtn)
        .KAMI_STATIC(endScene)
        .KAMI_STATIC(getState)
        .KAMI_METHOD(BackBtn)
        .KAMI_METHOD(HideTapBtn)
        .KAMI_METHOD(HideNotification)
        .KAMI_METHOD(ShowNotification);
}
