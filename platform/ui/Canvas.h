#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "platform/engine/Math.h"

namespace kami {

// Marks the root of the UI: scaled so the reference resolution fits the screen. With the
// default match of 1 the reference height fits (a wider or narrower window shows more or less at
// the sides). `Expand` fits the whole reference inside the screen whatever its shape (a narrower
// window shows more above and below, a wider one more at the sides); `Shrink` fills the screen
// with it. World space of every UI node is screen pixels, origin bottom-left.
class Canvas final : public Component {
public:
    KAMI_ENUM(ScreenMatchMode, MatchWidthOrHeight = 0, Expand = 1, Shrink = 2);

    Vector2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 1;

    // Scale from canvas units to screen pixels for a screen of `screen` pixels.
    [[nodiscard]] float ScaleFactor(Vector2 screen) const;
};

} // namespace kami
