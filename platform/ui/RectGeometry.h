#pragma once

#include "platform/engine/Math.h"

#include <array>

namespace kami {

class Node;

// Geometry of rect transforms. World space is screen pixels, origin bottom-left, y up.
// A root node with a Canvas is centred on the screen and scaled by the canvas scale factor; a
// root without one covers the screen at scale 1.

// The node's rectangle in its own local space (its pivot at the origin).
[[nodiscard]] Rect LocalRect(const Node& node);
// Size of the node's rectangle in its local units.
[[nodiscard]] Vector2 RectSize(const Node& node);
// Local space of the node → world (screen pixels).
[[nodiscard]] Affine2D LocalToWorld(const Node& node);
// Corners in world space: bottom-left, top-left, top-right, bottom-right.
[[nodiscard]] std::array<Vector2, 4> WorldCorners(const Node& node);
// World position of the pivot.
[[nodiscard]] Vector2 WorldPosition(const Node& node);
// Moves the node so its pivot lands on `world` (changes its anchored position).
void SetWorldPosition(Node& node, Vector2 world);
// True when the world point lies inside the node's rectangle.
[[nodiscard]] bool ContainsWorldPoint(const Node& node, Vector2 world);
// Scale factor of the canvas that holds this node (1 without a canvas).
[[nodiscard]] float CanvasScale(const Node& node);
// World matrix and local rectangle of a node, computed top-down: a tree walk (drawing,
// raycasts) gets every node's geometry from its parent's in one step instead of re-walking the
// ancestors for each node.
struct NodeFrame {
    Affine2D world;
    Rect local;
};
[[nodiscard]] NodeFrame RootFrame(const Node& root);
[[nodiscard]] NodeFrame ChildFrame(const Node& child, const NodeFrame& parent);
[[nodiscard]] NodeFrame FrameOf(const Node& node);
// True when the world point lies inside the frame's rectangle.
[[nodiscard]] bool FrameContains(const NodeFrame& frame, Vector2 world);
// The tall-screen rule of the game's layout: height / width (integer division) of at least 2.
[[nodiscard]] bool IsTallScreen(int width, int height);

} // namespace kami
