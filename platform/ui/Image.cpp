/*
 * Turns an image's settings into geometry: DrawRect picks the part of the node's rect the picture
 * covers, and BuildShape fills the unit square of that part with triangles. Horizontal and
 * vertical fills are cut as smaller quads, while the radial ones go through RadialFan, which joins
 * a centre to points on the square's border. Shapes are worked out afresh on each call.
 */
#include "platform/ui/Image.h"

#include "platform/engine/Node.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kami {
namespace {

constexpr float kPi = 3.14159265358979f;

Vector2 Direction(float degrees) {
    float r = degrees * kPi / 180.0f;
    return {std::cos(r), std::sin(r)};
}

// Where a ray from `c` inside (or on the edge of) the unit square leaves it.
Vector2 ExitPoint(Vector2 c, Vector2 d) {
    float t = 1e9f;
    constexpr float eps = 1e-6f;
    // Components within eps of zero count as parallel to that pair of sides. The float cosine of
    // 90 degrees is a tiny nonzero number, and from a centre at x = 0 it could otherwise give t =
    // 0 and collapse the exit point onto the centre.
    if (d.x > eps) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -eps) t = std::min(t, -c.x / d.x);
    if (d.y > eps) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -eps) t = std::min(t, -c.y / d.y);
    if (t > 1e8f) t = 0;
    return {std::clamp(c.x + d.x * t, 0.0f, 1.0f), std::clamp(c.y + d.y * t, 0.0f, 1.0f)};
}

// A sector of the unit square around `c`, from `start` degrees over `sweep` degrees (negative:
// clockwise), as a fan of triangles.
void RadialFan(Vector2 c, float start, float sweep, std::vector<Vector2>& out) {
    float dir = sweep < 0 ? -1.0f : 1.0f;
    float span = std::fabs(sweep);
    std::array<std::pair<float, Vector2>, 4> corners{};
    int n = 0;
    for (Vector2 k : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}}) {
        Vector2 v = k - c;
        // A centre that sits on a corner has no direction to it, so that corner is skipped.
        if (v.Length() < 1e-6f) continue;
        float a = std::atan2(v.y, v.x) * 180.0f / kPi;
        // The angle travelled from start in the sweep's direction, brought into 0 to 360. With
        // start -90 and sweep -90, corner (0, 0) seen from the middle lies at -135, so rel is 45
        // and the corner joins the rim between (0.5, 0) and (0, 0.5).
        float rel = std::fmod((a - start) * dir, 360.0f);
        if (rel < 0) rel += 360.0f;
        // The margins drop corners that coincide with the sweep's ends, which the exit points
        // already supply.
        if (rel > 1e-4f && rel < span - 1e-4f) corners[n++] = {rel, k};
    }
    std::sort(corners.begin(), corners.begin() + n, [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<Vector2> rim;
    rim.reserve(6);
    rim.push_back(ExitPoint(c, Direction(start)));
    for (int i = 0; i < n; ++i)
        rim.push_back(corners[i].second);
    rim.push_back(ExitPoint(c, Direction(start + sweep)));
    for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
        out.push_back(c);
        out.push_back(rim[i]);
        out.push_back(rim[i + 1]);
    }
}

void Quad(float x0, float y0, float x1, float y1, std::vector<Vector2>& out) {
    out.insert(out.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}});
}

} // namespace

void Image::SetNativeSize() {
    if (!sprite || !GetNode()) return;
    GetNode()->rect.sizeDelta = sprite->nativeSize;
}

Rect Image::DrawRect(const Rect& r) const {
    if (!preserveAspect || !sprite || sprite->nativeSize.x <= 0 || sprite->nativeSize.y <= 0 ||
        r.width <= 0 || r.height <= 0 || (type != Type::Simple && type != Type::Filled))
        return r;
    Vector2 pivot = GetNode() ? GetNode()->rect.pivot : Vector2{0.5f, 0.5f};
    float spriteRatio = sprite->nativeSize.x / sprite->nativeSize.y;
    Rect out = r;
    // A 200 by 100 rect with a square sprite gives 2 > 1: the width shrinks to 100 and, with pivot
    // x 0.5, x moves right by 50.
    if (r.width / r.height > spriteRatio) {
        out.width = r.height * spriteRatio;
        out.x += (r.width - out.width) * pivot.x;
    } else {
        out.height = r.width / spriteRatio;
        out.y += (r.height - out.height) * pivot.y;
    }
    return out;
}

void Image::BuildShape(std::vector<Vector2>& out) const {
    out.clear();
    if (type != Type::Filled) {
        Quad(0, 0, 1, 1, out);
        return;
    }
    float a = Clamp01(fillAmount);
    if (a <= 0) return;
    switch (fillMethod) {
    case FillMethod::Horizontal:
        if (fillOrigin == 1)
            Quad(1 - a, 0, 1, 1, out);
        else
            Quad(0, 0, a, 1, out);
        return;
    case FillMethod::Vertical:
        if (fillOrigin == 1)
            Quad(0, 1 - a, 1, 1, out);
        else
            Quad(0, 0, 1, a, out);
        return;
    case FillMethod::Radial90: {
        static constexpr Vector2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static constexpr float begins[4] = {0, -90, 180, 90};
        int o = std::clamp(fillOrigin, 0, 3);
        // Clockwise begins at the far end of the same quarter and sweeps back: origin 0 at half
        // fill runs from 90 down to 45 degrees.
        if (fillClockwise)
            RadialFan(centres[o], begins[o] + 90, -90 * a, out);
        else
            RadialFan(centres[o], begins[o], 90 * a, out);
        return;
    }
    case FillMethod::Radial180: {
        static constexpr Vector2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static constexpr float begins[4] = {0, -90, 180, 90};
        int o = std::clamp(fillOrigin, 0, 3);
        if (fillClockwise)
            RadialFan(centres[o], begins[o] + 180, -180 * a, out);
        else
            RadialFan(centres[o], begins[o], 180 * a, out);
        return;
    }
    case FillMethod::Radial360: {
        static constexpr float starts[4] = {-90, 0, 90, 180};
        int o = std::clamp(fillOrigin, 0, 3);
        RadialFan({0.5f, 0.5f}, starts[o], (fillClockwise ? -360.0f : 360.0f) * a, out);
        return;
    }
    }
}

} // namespace kami
