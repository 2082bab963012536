/*
 * Computes where nodes lie on screen from their anchors, pivots, scale and rotation, starting at a
 * root centred on the screen and scaled by its Canvas if it has one. The single-node functions
 * climb to the root again on every call; RootFrame and ChildFrame carry matrix and rect together,
 * so a walk down the tree can reuse the parent's result. Both routes repeat the same formulas and
 * must change together.
 */
#include "platform/ui/RectGeometry.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace kami {
namespace {

Vector2 ScreenSize(const Node& node) {
    // A node's own engine comes first, then the running one; the fixed size serves nodes with
    // neither.
    if (Engine* e = node.GetEngine()) return e->screenSize;
    if (Engine* e = Engine::Current()) return e->screenSize;
    return {1080, 1920};
}

Affine2D LocalMatrix(const Vector2 position, const RectTransform& rt) {
    return Affine2D::Translate(position) * Affine2D::Rotate(rt.localEulerAngles.z) *
           Affine2D::Scale(rt.localScale.x, rt.localScale.y);
}

// Where the node's pivot sits in its parent's local space.
Vector2 PivotInParent(const Node& node, const Node& parent) {
    const RectTransform& rt = node.rect;
    Rect pr = LocalRect(parent);
    Vector2 anchorRef{rt.anchorMin.x + (rt.anchorMax.x - rt.anchorMin.x) * rt.pivot.x,
                      rt.anchorMin.y + (rt.anchorMax.y - rt.anchorMin.y) * rt.pivot.y};
    // With a parent 1000 wide and pivot 0.5, pr.x is -500; anchors at 1 and an anchored x of -20
    // put the pivot at -500 + 1000 - 20 = 480.
    return {pr.x + anchorRef.x * pr.width + rt.anchoredPosition.x,
            pr.y + anchorRef.y * pr.height + rt.anchoredPosition.y};
}

} // namespace

float Canvas::ScaleFactor(Vector2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    const float sw = screen.x / referenceResolution.x, sh = screen.y / referenceResolution.y;
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(sw, sh);
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(sw, sh);
    // Blending logarithms makes doubling and halving cancel: sw = 2 and sh = 0.5 with a match of
    // 0.5 give 1 and -1, so a factor of 1, where a plain average would give 1.25.
    float lw = std::log2(sw);
    float lh = std::log2(sh);
    return std::exp2(lw + (lh - lw) * matchWidthOrHeight);
}

Vector2 RectSize(const Node& node) {
    const RectTransform& rt = node.rect;
    const Node* parent = node.Parent();
    if (!parent) {
        Vector2 screen = ScreenSize(node);
        if (auto* canvas = node.GetComponent<Canvas>()) {
            float s = canvas->ScaleFactor(screen);
            return {screen.x / s, screen.y / s};
        }
        return screen;
    }
    Vector2 ps = RectSize(*parent);
    // The size delta adds to the span between the anchors: anchors 0 and 1 in a parent 1080 wide
    // with a delta of -80 give 1000, and equal anchors leave the delta as the whole size.
    return {(rt.anchorMax.x - rt.anchorMin.x) * ps.x + rt.sizeDelta.x,
            (rt.anchorMax.y - rt.anchorMin.y) * ps.y + rt.sizeDelta.y};
}

Rect LocalRect(const Node& node) {
    Vector2 size = RectSize(node);
    // A root's own pivot is ignored, since LocalToWorld puts its origin at the screen's centre.
    Vector2 pivot = node.Parent() ? node.rect.pivot : Vector2{0.5f, 0.5f};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2D LocalToWorld(const Node& node) {
    const Node* parent = node.Parent();
    if (!parent) {
        Vector2 screen = ScreenSize(node);
        float s = 1;
        if (auto* canvas = node.GetComponent<Canvas>()) s = canvas->ScaleFactor(screen);
        return Affine2D::Translate(screen * 0.5f) * Affine2D::Scale(s, s);
    }
    return LocalToWorld(*parent) * LocalMatrix(PivotInParent(node, *parent), node.rect);
}

std::array<Vector2, 4> WorldCorners(const Node& node) {
    Rect r = LocalRect(node);
    Affine2D m = LocalToWorld(node);
    return {m.Apply({r.x, r.y}), m.Apply({r.x, r.y + r.height}), m.Apply({r.x + r.width, r.y + r.height}),
            m.Apply({r.x + r.width, r.y})};
}

Vector2 WorldPosition(const Node& node) {
    return LocalToWorld(node).Apply({0, 0});
}

void SetWorldPosition(Node& node, Vector2 world) {
    const Node* parent = node.Parent();
    if (!parent) return;
    Vector2 inParent = LocalToWorld(*parent).Inverse().Apply(world);
    Vector2 current = PivotInParent(node, *parent);
    // anchoredPosition enters PivotInParent as a plain addend, so adding the gap in parent space
    // lands the pivot on the target whatever the anchors.
    node.rect.anchoredPosition += inParent - current;
}

bool ContainsWorldPoint(const Node& node, Vector2 world) {
    // Testing in local space takes rotation and scale into account; points on the edges count as
    // inside.
    Vector2 local = LocalToWorld(node).Inverse().Apply(world);
    Rect r = LocalRect(node);
    return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

float CanvasScale(const Node& node) {
    const Node* root = node.Root();
    if (auto* canvas = root->GetComponent<Canvas>()) return canvas->ScaleFactor(ScreenSize(node));
    return 1;
}

NodeFrame RootFrame(const Node& root) {
    return {LocalToWorld(root), LocalRect(root)};
}

NodeFrame ChildFrame(const Node& child, const NodeFrame& parent) {
    const RectTransform& rt = child.rect;
    const Rect& pr = parent.local;
    Vector2 size{(rt.anchorMax.x - rt.anchorMin.x) * pr.width + rt.sizeDelta.x,
                 (rt.anchorMax.y - rt.anchorMin.y) * pr.height + rt.sizeDelta.y};
    Vector2 anchorRef{rt.anchorMin.x + (rt.anchorMax.x - rt.anchorMin.x) * rt.pivot.x,
                      rt.anchorMin.y + (rt.anchorMax.y - rt.anchorMin.y) * rt.pivot.y};
    Vector2 pivotInParent{pr.x + anchorRef.x * pr.width + rt.anchoredPosition.x,
                          pr.y + anchorRef.y * pr.height + rt.anchoredPosition.y};
    return {parent.world * LocalMatrix(pivotInParent, rt),
            {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y}};
}

NodeFrame FrameOf(const Node& node) {
    const Node* parent = node.Parent();
    return parent ? ChildFrame(node, FrameOf(*parent)) : RootFrame(node);
}

bool FrameContains(const NodeFrame& frame, Vector2 world) {
    Vector2 local = frame.world.Inverse().Apply(world);
    const Rect& r = frame.local;
    return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

bool IsTallScreen(int width, int height) {
    // Integer division still cuts exactly at 2: 2159 / 1080 gives 1 and 2160 / 1080 gives 2. The
    // width test comes first to keep zero out of the divisor.
    return width > 0 && height / width >= 2;
}

KAMI_REGISTER_TYPES {
    RegisterEnum<Canvas::ScreenMatchMode>("Canvas.ScreenMatchMode");
    Register<Canvas>("Canvas")
        .KAMI_FIELD(referenceResolution)
        .KAMI_FIELD(screenMatchMode)
        .KAMI_FIELD(matchWidthOrHeight);
}

} // namespace kami
