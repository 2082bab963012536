/*
 * Settles requests for an advertisement without starting one and then waits for a tap. SponsorAd
 * and DontShowAd end in FinishStep, SkipAd takes a shorter way, and both reach Arm, which raises
 * `waitForPlayerInput`. Update acts on the next press and lowers the flag again; RemovePlayerInput
 * lowers it without acting.
 */
#include "services/AdManager.h"

#include "core/GeneralUIScript.h"
#include "core/NewGameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Image.h"
#include "story/NewNotify.h"

namespace {

void ZeroFill(const kami::Ref<kami::Image>& img) {
    if (kami::Image* i = img.Get()) i->fillAmount = 0;
}

GeneralUIScript* Overlay() {
    NewGameManager* gm = NewGameManager::instance.Get();
    return gm ? gm->generalUIScript.Get() : nullptr;
}

} // namespace

void AdManager::Start() {
    gdpr = kami::Preferences::GetInt("result_gdpr_sdk", 1);
    isAppoAd = false;
}

// The requested action is ignored: Arm resets `actions` to None, so every sponsor request ends the
// same way.
void AdManager::SponsorAd(RunActions) {
    DontShowAd();
}

void AdManager::DontShowAd() {
    if (GetEngine().Routines().IsRunning(finishCO)) StopRoutine(finishCO);
    finishCO = {};
    adResult = Result::Skipped;
    FinishStep();
}

void AdManager::FinishStep() {
    ZeroFill(countDownImg2);
    ZeroFill(countDownImg);
    finishCO = {};
    loadCP = false;
    if (NewNotify* box = notifyPlayer.Get(); box && box->IsShown()) box->NoBtn();
    // Comes last, after the notice box is closed, so that the state Arm sets is what Update finds.
    Arm();
}

void AdManager::Arm() {
    watchingAd = false;
    waitForPlayerInput = true;
    armedFrame = GetEngine().time.frameCount;
    GeneralUIScript::ShowTap(false, false);
    actions = RunActions::None;
    doNotInform = false;
}

// Unlike DontShowAd, this leaves an open notice box and `adResult` as they are.
void AdManager::SkipAd() {
    ZeroFill(countDownImg2);
    ZeroFill(countDownImg);
    finishCO = {};
    loadCP = false;
    Arm();
}

void AdManager::RemovePlayerInput() {
    if (GeneralUIScript* ui = Overlay()) ui->HideTapBtn();
    // Cleared outside the check above, so the flag drops even when there is no overlay.
    GeneralUIScript::showTapBtn = false;
    waitForPlayerInput = false;
}

void AdManager::Update() {
    if (!waitForPlayerInput || !kami::Input::PointerPressedThisFrame()) return;
    // Armed in frame 120, a press in frame 120 is ignored and one in 121 counts.
    if (GetEngine().time.frameCount <= armedFrame) return;
    // None, as Arm leaves it, leads to the main menu; with another value the press only ends the
    // loading state.
    if (actions == RunActions::None) {
        if (NewGameManager* gm = NewGameManager::instance.Get())
            gm->BackToMainMenu(false, NewGameManager::UIType::None);
        if (NewNotify* box = notifyPlayer.Get(); box && box->IsShown()) {
            ZeroFill(countDownImg);
            ZeroFill(countDownImg2);
            box->NoBtn();
        }
    }
    GeneralUIScript::LoadingScene(GeneralUIScript::LoadingState::End);
    waitForPlayerInput = false;
}

std::shared_ptr<kami::HttpRequest> AdManager::wwwProbe() {
    // Each call builds a new request and replaces the one kept here; an earlier one lives on while
    // a caller holds it.
    probeSite = kami::MakeConnectivityProbe();
    return probeSite;
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<AdManager::RunActions>("AdManager.RunActions");
    kami::RegisterEnum<AdManager::Result>("AdManager.Result");
    kami::Register<AdManager>("AdManager")
        .KAMI_FIELD(countDownImg)
        .KAMI_FIELD(countDownImg2)
        .KAMI_FIELD(notifyPlayer)
        .KAMI_RUNTIME(gdpr)
        .KAMI_RUNTIME(actions)
        .KAMI_RUNTIME(loadCP)
        .KAMI_RUNTIME(doNotInform)
        .KAMI_RUNTIME(adResult)
        .KAMI_RUNTIME(waitForPlayerInput)
        .KAMI_STATIC(watchingAd)
        .KAMI_STATIC(isAppoAd)
        .KAMI_STATIC(adsInitialized)
        .KAMI_STATIC(adIsReady)
        .KAMI_METHOD(DontShowAd)
        .KAMI_METHOD(RemovePlayerInput)
        .KAMI_METHOD(SkipAd);
}
