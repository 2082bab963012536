/*
 * Runs the donation panel as a series of animations, each started by a method and finished in
 * LateUpdate. The starting method locks the buttons and sets animPlay, which tells LateUpdate that
 * a step is waiting for its end. wechatPlay then tells the WeChat Pay intro from the other
 * animations, and exitNow marks that the whole panel is leaving. When the animation has played
 * through, LateUpdate unlocks the fitting buttons or hands over to selectionScreen.
 */
#include "startup/DonationScript.h"

#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "startup/AnimatorNames.h"
#include "startup/SocialScript.h"

void DonationScript::Awake() {
    anim = GetComponent<kami::Animator>();
}

void DonationScript::SetButtons(bool paypalAndWepay, bool close) {
    if (paypalBtn) paypalBtn->interactable = paypalAndWepay;
    if (wepayBtn) wepayBtn->interactable = paypalAndWepay;
    if (wepayCloseBtn) wepayCloseBtn->interactable = close;
}

void DonationScript::Play(const char* state) {
    if (anim) anim->Play(state, 0, 0);
}

void DonationScript::OnEnable() {
    // No animation is requested here; LateUpdate watches the state the animator is in and unlocks
    // the two choices when that has played through.
    animPlay = true;
    exitNow = false;
    if (wepayGroupGO) wepayGroupGO->SetActive(false);
    SetButtons(false, false);
}

void DonationScript::VisitPayPal() {
    SocialScript().VisitPayPal();
}

void DonationScript::OpenWePayGO() {
    Play("WepayIntro");
    SetButtons(false, false);
    animPlay = true;
    // Makes LateUpdate free only the close button at the end, while the two choices stay locked.
    wechatPlay = true;
}

void DonationScript::CloseWePayGo() {
    Play(exitNow ? "WepayExitAll" : "WepayExit");
    SetButtons(false, false);
    animPlay = true;
    wechatPlay = false;
}

void DonationScript::DonateExit() {
    if (!GetNode()->ActiveInHierarchy()) return;
    // Must be set before CloseWePayGo is called below, which reads it to choose WepayExitAll over
    // WepayExit.
    exitNow = true;
    animPlay = true;
    Play("DonateAnimExit");
    // The later request is the one that plays: with the WeChat Pay part up, the whole panel
    // leaves with it.
    if (wepayGroupGO && wepayGroupGO->ActiveInHierarchy()) {
        CloseWePayGo();
        return;
    }
    SetButtons(false, false);
    wechatPlay = false;
}

void DonationScript::LateUpdate() {
    // While a request is pending, the state info may still describe the earlier, finished state,
    // and the step would end too soon.
    if (!animPlay || !anim || anim->HasPendingRequest()) return;
    const float t = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // One full pass is 1, so a value of 0.4 means the animation is still running and the step
    // stays open.
    if (t <= 0 || t < 1) return;
    // At the end of the WeChat Pay part's intro the part stays up with its close button usable;
    // at the end of its exit it goes away and the two choices are usable again.
    if (wechatPlay) {
        if (wepayCloseBtn) wepayCloseBtn->interactable = true;
    } else {
        if (wepayGroupGO) wepayGroupGO->SetActive(false);
        if (paypalBtn) paypalBtn->interactable = true;
        if (wepayBtn) wepayBtn->interactable = true;
    }
    // On the way out the choices have just been unlocked, but the node is switched off at once and
    // OnEnable locks them again at the next showing.
    if (exitNow) {
        if (selectionScreen) selectionScreen->SetActive(true);
        exitNow = false;
        GetNode()->SetActive(false);
    }
    animPlay = false;
}

KAMI_REGISTER_TYPES {
    kami::Register<DonationScript>("DonationScript")
        .Check([](const DonationScript& d, std::vector<std::string>& problems) {
            // Repeats the state names passed to Play in this class; a new or renamed state has to
            // be changed in both places.
            animator_names::Require(d.GetComponent<kami::Animator>(), "the panel's animator",
                                    {"WepayIntro", "WepayExit", "WepayExitAll", "DonateAnimExit"}, {},
                                    problems);
        })
        .KAMI_FIELD(paypalBtn)
        .KAMI_FIELD(wepayBtn)
        .KAMI_FIELD(wepayCloseBtn)
        .KAMI_FIELD(wepayGroupGO)
        .KAMI_FIELD(selectionScreen)
        .KAMI_FIELD(donateTitleText)
        .KAMI_FIELD(donateDescriptionText)
        .KAMI_FIELD(paypalWithText)
        .KAMI_FIELD(wechatWithText)
        .KAMI_FIELD(wechatScreenshotText)
        .KAMI_FIELD(wechatBtnText)
        .KAMI_FIELD(paypalBtnText)
        .KAMI_RUNTIME(animPlay)
        .KAMI_RUNTIME(wechatPlay)
        .KAMI_RUNTIME(exitNow)
        .KAMI_METHOD(VisitPayPal)
        .KAMI_METHOD(OpenWePayGO)
        .KAMI_METHOD(CloseWePayGo)
        .KAMI_METHOD(DonateExit);
}
