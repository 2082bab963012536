#pragma once

#include "platform/physics2d/Collider2D.h"

namespace kami {

// A box over the node's rectangle. `size` is in the node's local units; an axis of 0 (the
// default) follows the rectangle's extent on that axis, every step, so a box left at its
// default keeps matching a rect that is resized or animated. The box is centred on the
// rectangle's centre plus `offset`, and turns and scales with the node and its parents.
class BoxCollider2D final : public Collider2D {
public:
    Vector2 size{};

    [[nodiscard]] WorldBox GetWorldBox() const override;
};

} // namespace kami
