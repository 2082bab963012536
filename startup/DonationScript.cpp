#include "startup/DonationScript.h"

#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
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
    if (!animPlay || !anim || anim->HasPendingRequest()) return;
    const float t = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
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
    if (exitNow) {
        if (selectionScreen) selectionScreen->SetActive(true);
        exitNow = false;
        GetNode()->SetActive(false);
    }
    animPlay = false;
}

KAMI_REGISTER_TYPES {
    using D = DonationScript;
    kami::Register<D>("DonationScript")
        .Field("paypalBtn", &D::paypalBtn)
        .Field("wepayBtn", &D::wepayBtn)
        .Field("wepayCloseBtn", &D::wepayCloseBtn)
        .Field("wepayGroupGO", &D::wepayGroupGO)
        .Field("selectionScreen", &D::selectionScreen)
        .Field("donateTitleText", &D::donateTitleText)
        .Field("donateDescriptionText", &D::donateDescriptionText)
        .Field("paypalWithText", &D::paypalWithText)
        .Field("wechatWithText", &D::wechatWithText)
        .Field("wechatScreenshotText", &D::wechatScreenshotText)
        .Field("wechatBtnText", &D::wechatBtnText)
        .Field("paypalBtnText", &D::paypalBtnText)
        .Runtime("animPlay", &D::animPlay)
        .Runtime("wechatPlay", &D::wechatPlay)
        .Runtime("exitNow", &D::exitNow)
        .Method("VisitPayPal", &D::VisitPayPal)
        .Method("OpenWePayGO", &D::OpenWePayGO)
        .Method("CloseWePayGo", &D::CloseWePayGo)
        .Method("DonateExit", &D::DonateExit);
}
