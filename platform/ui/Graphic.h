#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace kami {

// Something the renderer draws inside its node's rectangle and the event system can hit.
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    // Only graphics with this set catch the pointer; the topmost one under it wins.
    bool raycastTarget = true;

    // Multiplied into `color` when drawn. Owned by whoever animates the graphic at run time
    // (a button's tint transition), so designer colours stay untouched.
    Color tint{1, 1, 1, 1};

    // The colour that reaches the screen, before any rich-text colour.
    [[nodiscard]] Color DrawColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
};

} // namespace kami
