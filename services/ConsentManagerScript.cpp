/*
 * Asks for the player's consent and takes the platform's answers back into this component. Start
 * requests the consent status every time, but runs AskForConsent only while the "Consent"
 * preference is missing. Until that routine ends, SetWaiting keeps the waiting flag raised here
 * and in the menu. The callbacks from Listener maintain `currentConsent` and `consentPause`.
 */
#include "services/ConsentManagerScript.h"

#include "core/SFXManager.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/services/Consent.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"
#include "services/AdManager.h"
#include "story/NewMainMenuScript.h"

namespace {

void Play(SFXManager::SFXName name) {
    if (SFXManager* sfx = SFXManager::instance.Get()) sfx->PlaySFX(name, 1);
}

} // namespace

kami::ConsentListener ConsentManagerScript::Listener() {
    // The platform answers on a later frame; by then this screen may be gone.
    kami::Ref<ConsentManagerScript> self(this);
    kami::ConsentListener l;
    l.consentInfoUpdated = [self](kami::ConsentStatus status) {
        // The gate would set up its advertising service now; it starts none, so there is nothing
        // more to do with the answer than to keep it.
        if (ConsentManagerScript* s = self.Get()) s->currentConsent = status;
    };
    // The flag is static and needs no living screen; the closing callback likewise clears it
    // outside its check, or the pause would outlast the screen.
    l.formOpened = [] { consentPause = true; };
    l.formClosed = [self](kami::ConsentStatus status) {
        if (ConsentManagerScript* s = self.Get()) s->currentConsent = status;
        consentPause = false;
    };
    return l;
}

void ConsentManagerScript::Start() {
    appKey = kami::Settings::GetString("consent.appKey");
    // Has to be set before the routine starts, since AskForConsent uses it without a check.
    consentManager = &kami::ConsentPlatform::Get();
    consentManager->RequestConsentInfoUpdate(appKey, Listener());
    if (kami::Preferences::HasKey("Consent")) return;
    SetWaiting(true);
    StartRoutine(AskForConsent());
}

void ConsentManagerScript::SetWaiting(bool waiting) {
    waitingForConsent = waiting;
    if (NewMainMenuScript* menu = mmScript.Get()) menu->waitingForConsent = waiting;
}

kami::Routine ConsentManagerScript::AskForConsent() {
    Play(SFXManager::SFXName::KamishiabaiClick);
    currentConsent = consentManager->CurrentConsent();
    consentForm = consentManager->BuildForm(Listener());
    consentForm->Load();
    Play(SFXManager::SFXName::NewClue);
    for (;;) {
        if (IsFormLoaded()) {
            Play(SFXManager::SFXName::WrongMove);
            consentForm->ShowAsActivity();
            // Recorded when the form is shown, not when it is answered, so a later start does not
            // ask again. A time-out records nothing, and the next start tries anew.
            kami::Preferences::SetInt("Consent", 1);
            break;
        }
        // With `timer` at 2 the form is tested three times with two frame waits between: 2 becomes
        // 1, then 0, then -1 ends the loop.
        timer -= 1;
        if (timer < 0) break;
        co_await kami::NextFrame{};
    }
    // Both ways out of the loop arrive here, so a form that never loads does not leave the menu
    // waiting.
    SetWaiting(false);
}

void ConsentManagerScript::RequestConsentInfoUpdate() {
    if (consentManager) consentManager->RequestConsentInfoUpdate(appKey, Listener());
}

void ConsentManagerScript::LoadConsentForm() {
    if (!consentManager) return;
    // A form built earlier is loaded again, not replaced.
    if (!consentForm) consentForm = consentManager->BuildForm(Listener());
    consentForm->Load();
}

void ConsentManagerScript::ShowFormAsActivity() {
    if (consentForm) consentForm->ShowAsActivity();
}

void ConsentManagerScript::ShowFormAsDialog() {
    if (consentForm) consentForm->ShowAsDialog();
}

bool ConsentManagerScript::IsFormLoaded() const {
    return consentForm && consentForm->IsLoaded();
}

KAMI_REGISTER_TYPES {
    kami::Register<ConsentManagerScript>("ConsentManagerScript")
        .KAMI_FIELD(adManager)
        .KAMI_FIELD(mmScript)
        .KAMI_FIELD(timer)
        .KAMI_RUNTIME(appKey)
        .KAMI_RUNTIME(waitingForConsent)
        .KAMI_STATIC(consentPause)
        .KAMI_METHOD(RequestConsentInfoUpdate)
        .KAMI_METHOD(LoadConsentForm)
        .KAMI_METHOD(ShowFormAsActivity)
        .KAMI_METHOD(ShowFormAsDialog);
}
