/*
 * Presents the desktop platform's consent form as an animated panel and returns the player's
 * choice to it. Awake registers a presenter that calls Show with a form; Agree and Decline meet in
 * Answer, which passes the status on and starts Leave. Answer empties `form`, and that limits each
 * showing to one answer.
 */
#include "services/ConsentPanel.h"

#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/os/OsServices.h"
#include "platform/services/Consent.h"
#include "startup/AnimatorNames.h"

namespace {

kami::DesktopConsent* Desktop() {
    return dynamic_cast<kami::DesktopConsent*>(&kami::ConsentPlatform::Get());
}

// Without an animator there is nothing to wait for, so that counts as finished; otherwise 1 means
// the current state has played through once.
bool Finished(const kami::Animator* a) {
    return !a || a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1;
}

} // namespace

void ConsentPanel::Awake() {
    if (kami::Node* p = panel.Get()) p->SetActive(false);
    kami::DesktopConsent* desktop = Desktop();
    if (!desktop) return;
    presenting = this;
    desktop->SetPresenter(
        [self = kami::Ref<ConsentPanel>(this)](const std::shared_ptr<kami::DesktopConsentForm>& f) {
            if (ConsentPanel* p = self.Get())
                p->Show(f);
            else if (f)
                f->Answer(kami::ConsentStatus::Unknown); // no panel left to ask with
        });
}

void ConsentPanel::OnDestroy() {
    // Another panel may have become the presenter since; clearing it then would cut that panel off
    // from its forms.
    if (presenting != this) return;
    presenting = nullptr;
    if (kami::DesktopConsent* desktop = Desktop()) desktop->SetPresenter(nullptr);
}

void ConsentPanel::Show(const std::shared_ptr<kami::DesktopConsentForm>& shown) {
    form = shown;
    // A Leave still running for the previous form would switch the panel off under the new one.
    if (GetEngine().Routines().IsRunning(leaveCO)) StopRoutine(leaveCO);
    if (kami::Node* p = panel.Get()) p->SetActive(true);
    if (kami::Animator* a = anim.Get()) a->Play("Intro", 0, 0);
}

bool ConsentPanel::IsShowing() const {
    return form && form->IsShowing();
}

void ConsentPanel::Agree() {
    Answer(kami::ConsentStatus::Personalized);
}

void ConsentPanel::Decline() {
    Answer(kami::ConsentStatus::NonPersonalized);
}

void ConsentPanel::OpenPolicy() {
    kami::Os::Get().OpenLink(privacyPolicyLink);
}

void ConsentPanel::Answer(kami::ConsentStatus status) {
    kami::Animator* a = anim.Get();
    if (!IsShowing() || !Finished(a)) return;
    // Taken out of `form` first, so a second press finds nothing to answer; the local pointer
    // keeps the form alive during the call.
    std::shared_ptr<kami::DesktopConsentForm> answered = std::move(form);
    answered->Answer(status);
    if (a) a->Play("Exit", 0, 0);
    leaveCO = StartRoutine(Leave());
}

kami::Routine ConsentPanel::Leave() {
    // Right after Play the animator can still report the finished Intro, which Finished would take
    // for the end of Exit.
    co_await kami::NextFrame{};
    co_await kami::WaitUntil([this] { return Finished(anim.Get()); });
    if (kami::Node* p = panel.Get()) p->SetActive(false);
    leaveCO = {};
}

KAMI_REGISTER_TYPES {
    kami::Register<ConsentPanel>("ConsentPanel")
        .Check([](const ConsentPanel& p, std::vector<std::string>& problems) {
            if (!p.panel) problems.push_back("the consent panel has no panel to show");
            animator_names::Require(p.anim, "anim", {"Intro", "Exit"}, {}, problems);
        })
        .KAMI_FIELD(panel)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(privacyPolicyLink)
        .KAMI_METHOD(Agree)
        .KAMI_METHOD(Decline)
        .KAMI_METHOD(OpenPolicy);
}
