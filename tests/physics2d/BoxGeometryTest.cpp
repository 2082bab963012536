#include "tests/physics2d/ContactWorld.h"

#include "platform/physics2d/BoxOverlap.h"
#include "platform/ui/RectGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kami;

namespace {

WorldBox Square(Vector2 centre, float half, float degrees = 0) {
    const Affine2D m = Affine2D::Translate(centre) * Affine2D::Rotate(degrees);
    return {{m.Apply({-half, -half}), m.Apply({-half, half}), m.Apply({half, half}), m.Apply({half, -half})}};
}

TEST(BoxOverlap, SeparatingAxes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        WorldBox a, b;
        bool touching;
    } cases[] = {
        {"same box", Square({0, 0}, 50), Square({0, 0}, 50), true},
        {"inside", Square({0, 0}, 50), Square({10, 10}, 5), true},
        {"apart", Square({0, 0}, 50), Square({200, 0}, 50), false},
        {"sharing an edge", Square({0, 0}, 50), Square({100, 0}, 50), false},
        {"sharing a corner", Square({0, 0}, 50), Square({100, 100}, 50), false},
        {"overlap below the rounding margin", Square({0, 0}, 50), Square({99.995f, 0}, 50), false},
        {"overlap of a pixel", Square({0, 0}, 50), Square({99, 0}, 50), true},
        // Bounds overlap, boxes do not: only the turned box's own edge normal separates them.
        {"diamond beside a corner", Square({0, 0}, 50, 45), Square({95, 95}, 50), false},
        {"diamond touching a corner", Square({0, 0}, 50, 45), Square({80, 80}, 50), true},
        {"two turned boxes crossing", Square({0, 0}, 50, 30), Square({90, 20}, 50, 60), true},
        // Diamonds reach 70.71 along x: tip to tip at 141.42.
        {"two diamonds tip to tip", Square({0, 0}, 50, 45), Square({142, 0}, 50, 45), false},
        {"two diamonds overlapping at the tips", Square({0, 0}, 50, 45), Square({140, 0}, 50, 45), true},
        {"zero width", WorldBox{{Vector2{0, -50}, Vector2{0, 50}, Vector2{0, 50}, Vector2{0, -50}}},
         Square({0, 0}, 50), false},
        {"not a number", Square({nan, 0}, 50), Square({0, 0}, 50), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOverlap(c.a, c.b), c.touching) << c.name;
        EXPECT_EQ(BoxesOverlap(c.b, c.a), c.touching) << c.name << " (swapped)";
    }
}

float Area(const std::array<Vector2, 4>& c) {
    const Vector2 u = c[1] - c[0], v = c[3] - c[0];
    return std::fabs(u.x * v.y - u.y * v.x);
}

void ExpectCorners(const WorldBox& box, const std::array<Vector2, 4>& expected, const char* name) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(box.corners[i].x, expected[i].x, 1e-3f) << name << " corner " << i;
        EXPECT_NEAR(box.corners[i].y, expected[i].y, 1e-3f) << name << " corner " << i;
    }
}

// The box is in screen pixels: the node's rect (or the given size about the rect's centre,
// plus the offset) carried by the node's and its parents' position, rotation and scale.
TEST(BoxCollider2D, WorldBoxFollowsTheRect) {
    ContactWorld w; // the screen is 1080x1920: the world's centre is at (540, 960)
    Node* plain = w.Box("Plain", {10, 20}, {100, 40});
    ExpectCorners(plain->GetComponent<BoxCollider2D>()->GetWorldBox(),
                  {{{500, 960}, {500, 1000}, {600, 1000}, {600, 960}}}, "rect size");

    auto* sized = w.Box("Sized", {0, 0}, {100, 40})->GetComponent<BoxCollider2D>();
    sized->size = {20, 0}; // an axis of 0 keeps the rect's extent
    sized->offset = {30, 5};
    ExpectCorners(sized->GetWorldBox(), {{{560, 945}, {560, 985}, {580, 985}, {580, 945}}},
                  "size and offset");

    Node* pivoted = w.Box("Pivoted", {0, 0}, {100, 40});
    pivoted->rect.pivot = {0, 0}; // the rect hangs up and right of its position
    ExpectCorners(pivoted->GetComponent<BoxCollider2D>()->GetWorldBox(),
                  {{{540, 960}, {540, 1000}, {640, 1000}, {640, 960}}}, "pivot at a corner");

    // A child of a turned, scaled parent: the default box is exactly the rect's world corners.
    Node* parent = w.world->CreateChild("Parent");
    parent->rect.anchoredPosition = {100, -50};
    parent->rect.localEulerAngles.z = 30;
    parent->rect.localScale = {2, 0.5f, 1};
    Node* child = w.Box("Child", {20, 10}, {60, 30}, true, parent);
    child->rect.localEulerAngles.z = -15;
    auto expected = WorldCorners(*child);
    ExpectCorners(child->GetComponent<BoxCollider2D>()->GetWorldBox(), expected, "under a turned parent");
    EXPECT_NEAR(Area(expected), 60 * 30 * 2 * 0.5f, 0.1f); // the parent's scale is really applied
}

} // namespace
