#pragma once

#include "platform/engine/EnumList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <vector>

namespace kami {

// A picture (or, without a sprite, a plain rectangle of its colour) filling its node's rect.
class Image final : public Graphic {
public:
    // Sliced and tiled pictures draw as simple ones; the numbers follow the usual designer tools.
    KAMI_ENUM(Type, Simple = 0, Sliced = 1, Tiled = 2, Filled = 3);
    KAMI_ENUM(FillMethod, Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4);
    // fillOrigin per method: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1;
    // Radial90 BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3 (the centre's corner);
    // Radial180 Bottom 0, Left 1, Top 2, Right 3 (the centre's edge);
    // Radial360 Bottom 0, Right 1, Top 2, Left 3 (where the sweep starts).

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;

    // Sets the size delta to the sprite's size in pixels (nothing without a sprite).
    void SetNativeSize();

    // The part of the node's local rect the picture covers (smaller than the rect only with
    // preserveAspect).
    [[nodiscard]] Rect DrawRect(const Rect& nodeRect) const;
    // The visible shape as triangles in the unit square of the draw rect (u right, v up), three
    // points per triangle; texture coordinates are the same points. Cleared when nothing shows.
    void BuildShape(std::vector<Vector2>& triangles) const;
};

} // namespace kami
