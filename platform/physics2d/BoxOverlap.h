#pragma once

#include "platform/engine/Math.h"

#include <array>

namespace kami {

// A collider's box in world space (screen pixels): the image of a rectangle under its node's
// world transform, so a parallelogram in general (a rotated child of a non-uniformly scaled
// parent is skewed). Corners go round the box: bottom-left, top-left, top-right, bottom-right
// of the local rectangle.
struct WorldBox {
    std::array<Vector2, 4> corners;
};

struct WorldBounds {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Boxes that only share an edge, or overlap by less than this (rounding of composed
// transforms), do not touch: slots laid out edge to edge must not report each other.
inline constexpr float minimumOverlapPixels = 0.01f;

[[nodiscard]] WorldBounds BoundsOf(const WorldBox& box);
// Separating-axis test on the four edge normals of the two boxes. A degenerate box (zero
// width or height, NaN) touches nothing.
[[nodiscard]] bool BoxesOverlap(const WorldBox& a, const WorldBox& b);

} // namespace kami
