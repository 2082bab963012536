#include "platform/physics2d/BoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace kami {
namespace {

struct Interval {
    float min, max;
};

Interval Project(const WorldBox& box, Vector2 axis) {
    Interval r{INFINITY, -INFINITY};
    for (const Vector2& p : box.corners) {
        const float d = p.x * axis.x + p.y * axis.y;
        r.min = std::min(r.min, d);
        r.max = std::max(r.max, d);
    }
    return r;
}

// False when `edge`'s normal separates the boxes (or the edge has no direction at all).
bool OverlapAlong(const WorldBox& a, const WorldBox& b, Vector2 edge) {
    const float length = edge.Length();
    if (!(length > 1e-6f)) return false;
    const Vector2 axis{-edge.y / length, edge.x / length};
    const Interval pa = Project(a, axis);
    const Interval pb = Project(b, axis);
    const float depth = std::min(pa.max, pb.max) - std::max(pa.min, pb.min);
    return depth > minimumOverlapPixels; // NaN compares false: no contact
}

} // namespace

WorldBounds BoundsOf(const WorldBox& box) {
    WorldBounds r{box.corners[0].x, box.corners[0].y, box.corners[0].x, box.corners[0].y};
    for (const Vector2& p : box.corners) {
        r.minX = std::min(r.minX, p.x);
        r.minY = std::min(r.minY, p.y);
        r.maxX = std::max(r.maxX, p.x);
        r.maxY = std::max(r.maxY, p.y);
    }
    return r;
}

bool BoxesOverlap(const WorldBox& a, const WorldBox& b) {
    // Opposite sides of a parallelogram are parallel: two edges per box give every axis.
    for (const WorldBox* box : {&a, &b}) {
        const auto& c = box->corners;
        if (!OverlapAlong(a, b, c[1] - c[0])) return false;
        if (!OverlapAlong(a, b, c[2] - c[1])) return false;
    }
    return true;
}

} // namespace kami
