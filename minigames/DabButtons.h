#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/PointerEventData.h"

namespace kami {
class Animator;
class Button;
class Image;
} // namespace kami
class DabScript;

// The dance battle's hit zone: it registers the flying button inside it and turns taps into
// hits and misses. A tap counts in the frame the finger goes down.
class DabButtons final : public kami::Component, public kami::IPointerDownHandler {
public:
    kami::Ref<DabScript> dabScript;
    kami::Ref<kami::Image> glow;
    kami::Ref<kami::Image> hitZoneImg;
    kami::Ref<kami::Button> btn;
    int missRate = 0;
    kami::Ref<kami::Animator> fxAnim;

    void Tap();

    void OnPointerDown(kami::PointerEventData& data) override;
    void OnTriggerEnter2D(kami::Collider2D* other) override;
    void OnTriggerExit2D(kami::Collider2D* other) override;

private:
    // After the battle's 51st miss the shock has taken over: the zone does nothing more.
    [[nodiscard]] bool Closed() const;
    void Shake();
};

// A glow that lights when a flying button first touches it.
class DetectZone final : public kami::Component {
public:
    kami::Ref<kami::Image> glow;

    void OnTriggerEnter2D(kami::Collider2D* other) override;
};
