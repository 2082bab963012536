#pragma once

#include "platform/engine/Math.h"

namespace kami {

// Layout data of a UI node, as a designer of a 2D UI sets it. The geometry that follows from it
// (world rectangle, corners, canvas scaling) lives with the UI layer.
struct RectTransform {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};
    Vector3 localScale = Vector3::One();
    Vector3 localEulerAngles{}; // z is the 2D rotation, degrees counter-clockwise
};

} // namespace kami
