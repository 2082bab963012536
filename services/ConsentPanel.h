#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

#include <memory>
#include <string>

namespace kami {
class Animator;
class DesktopConsentForm;
enum class ConsentStatus;
} // namespace kami

// The consent form of the desktop platform, in the game's own look: while a form is shown, `panel`
// drops in ("Intro" of `anim`) over the screen, and the player's answer closes the form and lets
// the panel leave ("Exit"). Answers count only once the panel has dropped in.
class ConsentPanel final : public kami::Component {
public:
    kami::Ref<kami::Node> panel;
    kami::Ref<kami::Animator> anim;
    // The setting that holds the privacy policy's address.
    std::string privacyPolicyLink = "links.privacyPolicy";

    void Awake() override;
    void OnDestroy() override;

    // The two answers, bound to the panel's buttons.
    void Agree();
    void Decline();
    void OpenPolicy();
    [[nodiscard]] bool IsShowing() const;

private:
    void Show(const std::shared_ptr<kami::DesktopConsentForm>& shown);
    void Answer(kami::ConsentStatus status);
    kami::Routine Leave();

    std::shared_ptr<kami::DesktopConsentForm> form;
    kami::RoutineHandle leaveCO;
    static inline ConsentPanel* presenting = nullptr;
};
