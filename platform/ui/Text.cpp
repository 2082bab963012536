/*
 * Answers size questions about a text widget by passing it to the installed measurer, giving zero
 * while there is none.
 */
#include "platform/ui/Text.h"

#include "platform/engine/Node.h"
#include "platform/ui/RectGeometry.h"

namespace kami {

float Text::PreferredWidth() const {
    const Measurer& m = MeasurerStorage();
    return m ? m(*this, -1).x : 0;
}

float Text::PreferredHeight() const {
    const Measurer& m = MeasurerStorage();
    if (!m) return 0;
    // Without a node there is no rect to wrap in, so the text is measured unwrapped.
    float width = GetNode() ? RectSize(*GetNode()).x : -1;
    return m(*this, horizontalOverflow == HorizontalWrapMode::Wrap ? width : -1).y;
}

Vector2 Text::PreferredSize(float width) const {
    const Measurer& m = MeasurerStorage();
    return m ? m(*this, width) : Vector2{};
}

} // namespace kami
