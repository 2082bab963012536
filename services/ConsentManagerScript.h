#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

#include <memory>
#include <string>

namespace kami {
class ConsentForm;
class ConsentPlatform;
struct ConsentListener;
enum class ConsentStatus;
} // namespace kami
class AdManager;
class NewMainMenuScript;

// Asks the consent platform for the player's consent once: the first time the game screen starts
// (no "Consent" preference yet), it builds and loads the platform's form and shows it as soon as it
// has loaded, or gives up after `timer` frames (a build without an app key never loads one).
class ConsentManagerScript final : public kami::Component {
public:
    std::shared_ptr<kami::ConsentForm> consentForm;
    kami::ConsentPlatform* consentManager = nullptr;
    kami::ConsentStatus currentConsent{};
    // The advertising service's app key: the setting consent.appKey.
    std::string appKey;
    kami::Ref<AdManager> adManager;
    kami::Ref<NewMainMenuScript> mmScript;
    bool waitingForConsent = false;
    int timer = 100;
    static inline bool consentPause = false;

    void Start() override;

    // Bound to controls.
    void RequestConsentInfoUpdate();
    void LoadConsentForm();
    void ShowFormAsActivity();
    void ShowFormAsDialog();
    [[nodiscard]] bool IsFormLoaded() const;

private:
    [[nodiscard]] kami::ConsentListener Listener();
    void SetWaiting(bool waiting);
    kami::Routine AskForConsent();
};
