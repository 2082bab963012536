/*
 * Computes the collider's four world corners from its node's rectangle, and registers the collider
 * types with their fields.
 */
#include "platform/physics2d/BoxCollider2D.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/RectGeometry.h"

namespace kami {

WorldBox BoxCollider2D::GetWorldBox() const {
    const Node* node = GetNode();
    if (!node) return {};
    const Rect r = LocalRect(*node);
    // Each axis is chosen by itself: size (0, 20) on a 100 by 50 rectangle gives a box of 100 by
    // 20.
    const Vector2 extent{size.x > 0 ? size.x : r.width, size.y > 0 ? size.y : r.height};
    const Vector2 centre{r.x + r.width * 0.5f + offset.x, r.y + r.height * 0.5f + offset.y};
    const Vector2 half = extent * 0.5f;
    const Affine2D m = LocalToWorld(*node);
    // Corners must go round the box, since the overlap test takes neighbouring ones as edges.
    return {{m.Apply({centre.x - half.x, centre.y - half.y}), m.Apply({centre.x - half.x, centre.y + half.y}),
             m.Apply({centre.x + half.x, centre.y + half.y}),
             m.Apply({centre.x + half.x, centre.y - half.y})}};
}

KAMI_REGISTER_TYPES {
    // The base carries the fields every collider shape shares; it cannot be added by itself.
    TypeInfo& base = TypeRegistry::Add("Collider2D", std::type_index(typeid(Collider2D)));
    base.isComponent = true;
    TypeBuilder<Collider2D>(base).KAMI_FIELD(offset).KAMI_FIELD(isTrigger);
    Register<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().KAMI_FIELD(size);
}

} // namespace kami
