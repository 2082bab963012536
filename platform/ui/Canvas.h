#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace kami {

// Marks the root of the UI: scaled so the reference resolution fits the screen. With the
// default match of 1 the reference height fits (a wider or narrower window shows more or less at
// the sides). World space of every UI node is screen pixels, origin bottom-left.
class Canvas final : public Component {
public:
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 1;

    // Scale from canvas units to screen pixels for a screen of `screen` pixels.
    [[nodiscard]] float ScaleFactor(Vector2 screen) const;
};

} // namespace kami
