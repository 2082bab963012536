#pragma once

#include "platform/engine/Component.h"

namespace kami {
class Animator;
class Button;
class Text;
} // namespace kami

// The donation panel with its PayPal and WeChat Pay parts. Every animation of the panel makes
// its buttons unusable until it has played through, so taps during one do nothing.
class DonationScript final : public kami::Component {
public:
    kami::Ref<kami::Button> paypalBtn, wepayBtn, wepayCloseBtn;
    kami::Ref<kami::Node> wepayGroupGO;
    kami::Ref<kami::Node> selectionScreen;
    kami::Ref<kami::Text> donateTitleText, donateDescriptionText, paypalWithText, wechatWithText,
        wechatScreenshotText, wechatBtnText, paypalBtnText;

    // ---- runtime, readable by tests
    kami::Ref<kami::Animator> anim;
    bool animPlay = false;
    bool wechatPlay = false;
    bool exitNow = false;

    void VisitPayPal();
    void OpenWePayGO();
    void CloseWePayGo();
    void DonateExit();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void SetButtons(bool paypalAndWepay, bool close);
    void Play(const char* state);
};
