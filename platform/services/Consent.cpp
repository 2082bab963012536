/*
 * Keeps a player's consent answer in memory and on disk, and walks a form through loading, showing
 * and answering. The platform object and each form it builds hold the same Shared state, so an
 * update request unlocks loading in the forms and an answer is visible to the platform at once.
 * The order is update, Load, Show, Answer; a step taken too early reports formError or, for
 * Answer, does nothing. Listener calls go through the main-thread queue.
 */
#include "platform/services/Consent.h"

#include "platform/engine/Log.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"

namespace kami {
namespace {

std::unique_ptr<ConsentPlatform>& Current() {
    static std::unique_ptr<ConsentPlatform> current;
    return current;
}

std::filesystem::path ConsentFile() {
    return PersistentData::Directory() / "consent.txt";
}

const char* Name(ConsentStatus s) {
    switch (s) {
    case ConsentStatus::Personalized:
        return "personalized";
    case ConsentStatus::NonPersonalized:
        return "non-personalized";
    default:
        return "unknown";
    }
}

// Strips the line end that Store appends before comparing; "unknown" and any unrecognised text
// both give Unknown.
ConsentStatus Parse(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text == "personalized") return ConsentStatus::Personalized;
    if (text == "non-personalized") return ConsentStatus::NonPersonalized;
    return ConsentStatus::Unknown;
}

// Copies the handler and its arguments into the queued work, so they outlive the listener or form
// they came from.
template <class F, class... A> void Later(const F& handler, A... args) {
    if (handler) MainThreadQueue::Post([handler, args...] { handler(args...); });
}

} // namespace

ConsentPlatform& ConsentPlatform::Get() {
    if (!Current()) Current() = std::make_unique<DesktopConsent>();
    return *Current();
}
void ConsentPlatform::Install(std::unique_ptr<ConsentPlatform> platform) {
    if (platform) Current() = std::move(platform);
}

DesktopConsent::DesktopConsent() : shared(std::make_shared<Shared>()) {
    if (auto text = ReadFile(ConsentFile(), 1024)) shared->consent = Parse(*text);
}

void DesktopConsent::Shared::Store(ConsentStatus status) {
    // Memory changes before the write is queued, so a failed write costs only the stored copy, not
    // this run's answer.
    consent = status;
    DiskWriter::Write(ConsentFile(), std::string(Name(status)) + "\n", std::nullopt,
                      [](const WriteResult& result) {
                          if (!result.ok) LogWarning("The consent answer could not be kept: " + result.error);
                      });
}

void DesktopConsent::RequestConsentInfoUpdate(const std::string& appKey, ConsentListener listener) {
    if (appKey.empty()) {
        Later(listener.consentInfoUpdateFailed, std::string("no app key"));
        return;
    }
    shared->informed = true;
    Later(listener.consentInfoUpdated, shared->consent);
}

std::shared_ptr<ConsentForm> DesktopConsent::BuildForm(ConsentListener listener) {
    return std::make_shared<DesktopConsentForm>(shared, std::move(listener));
}

DesktopConsentForm::DesktopConsentForm(std::shared_ptr<DesktopConsent::Shared> shared_,
                                       ConsentListener listener_)
    : shared(std::move(shared_)), listener(std::move(listener_)) {}

void DesktopConsentForm::Load() {
    if (!shared->informed) {
        Later(listener.formError, std::string("no consent information for an app key"));
        return;
    }
    loaded = true;
    Later(listener.formLoaded);
}

void DesktopConsentForm::Show() {
    if (!loaded) {
        Later(listener.formError, std::string("the form is not loaded"));
        return;
    }
    if (showing) return;
    if (!shared->presenter) {
        Later(listener.formError, std::string("no consent panel"));
        return;
    }
    // Set before the presenter runs, so a panel that answers immediately is accepted, and
    // formOpened is already queued ahead of formClosed.
    showing = true;
    Later(listener.formOpened);
    shared->presenter(shared_from_this());
}

void DesktopConsentForm::Answer(ConsentStatus status) {
    // Only the first answer per showing counts; loaded stays set, so the form can be shown again
    // without another Load.
    if (!showing) return;
    showing = false;
    shared->Store(status);
    Later(listener.formClosed, status);
}

} // namespace kami
