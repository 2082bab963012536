#include "story/BubbleLayout.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

using kami::Vector2;

namespace {

struct Box {
    float left, bottom, right, top;
};

Box WorldBox(const kami::Node& n) {
    const std::array<Vector2, 4> c = kami::WorldCorners(n);
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vector2& p : c) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y);
        b.top = std::max(b.top, p.y);
    }
    return b;
}

// How far to move [lo, hi] to lie inside [min, max]; a span wider than the room keeps its start
// (its left or top edge) at the room's.
float Into(float lo, float hi, float min, float max, bool keepHigh) {
    if (hi - lo > max - min) return keepHigh ? max - hi : min - lo;
    if (lo < min) return min - lo;
    if (hi > max) return max - hi;
    return 0;
}

} // namespace

// The pointer and the puffs as they were made, before the first aim changes them.
void BubbleLayout::Capture() {
    if (captured) return;
    captured = true;
    if (kami::Node* p = pointer.Get()) {
        pointerPos = p->rect.anchoredPosition;
        pointerSize = p->rect.sizeDelta;
    }
    if (kami::Node* t = thoughtTail.Get()) tailX = t->rect.anchoredPosition.x;
}

Vector2 BubbleLayout::Fit(Vector2 wanted, const std::string& message, bool thought, const kami::Node* area) {
    kami::Node* bubble = GetNode();
    kami::Text* label = text.Get();
    kami::Node* room = opening.Get();
    Box r{};
    if (room) {
        r = WorldBox(*room);
        r = {r.left + margin, r.bottom + margin, r.right - margin, r.top - margin};
    }
    if (area) {
        const Box a = WorldBox(*area);
        r = room ? Box{std::max(r.left, a.left), std::max(r.bottom, a.bottom), std::min(r.right, a.right),
                       std::min(r.top, a.top)}
                 : a;
        room = room ? room : bubble;
    }
    // The widest the bubble may be, in its own units.
    float widest = maxSize.x;
    if (room && bubble->Parent()) {
        const float scale = kami::LocalToWorld(*bubble->Parent()).ApplyVector({1, 0}).Length();
        if (scale > 0) widest = std::max(minSize.x, std::min(widest, (r.right - r.left) / scale));
    }
    if (label) {
        const Vector2 pad = thought ? thoughtPadding : speechPadding;
        const std::string shown = label->text;
        label->text = message;
        const Vector2 single = label->PreferredSize(-1);
        // Without a measurer (no renderer) the bubble keeps its size.
        if (single.x > 0 && single.y > 0) {
            const float maxText = std::max(1.0f, widest - 2 * pad.x);
            const float minText = std::clamp(minSize.x - 2 * pad.x, 1.0f, maxText);
            // A block of about `textAspect` to 1 for a long text; a short one stays on one line.
            float width =
                std::clamp(std::max(std::sqrt(single.x * single.y * textAspect), oneLine), minText, maxText);
            width = std::min(width, single.x);
            Vector2 laid = label->PreferredSize(width);
            if (laid.y + 2 * pad.y > maxSize.y && width < maxText)
                laid = label->PreferredSize(width = maxText);
            // A few units of slack, so that the widget wraps the text where it was measured.
            const Vector2 textSize{std::max(laid.x, 1.0f) + 4, laid.y + 2};
            const Vector2 size{std::max(minSize.x, textSize.x + 2 * pad.x),
                               std::max(minSize.y, textSize.y + 2 * pad.y)};
            bubble->rect.sizeDelta = size;
            label->GetNode()->rect.sizeDelta = {size.x - 2 * pad.x, size.y - 2 * pad.y};
        }
        label->text = shown;
    }

    bubble->rect.anchoredPosition = wanted;
    kami::Node* parent = bubble->Parent();
    if (!room || !parent) return wanted;
    const Box b = WorldBox(*bubble);
    const Vector2 shift{Into(b.left, b.right, r.left, r.right, false),
                        Into(b.bottom, b.top, r.bottom, r.top, true)};
    const Vector2 local = kami::LocalToWorld(*parent).Inverse().ApplyVector(shift);
    bubble->rect.anchoredPosition = wanted + local;
    return bubble->rect.anchoredPosition;
}

void BubbleLayout::Follow(kami::Node* speaker) {
    Capture();
    kami::Node* found = nullptr;
    if (speaker) {
        found = speaker->Find(headAnchor);
        if (!found && speaker->Parent()) found = speaker->Parent()->Find(headAnchor);
    }
    head = found;
    if (!found) {
        // No head to aim at: the pointer as it was made, turned by the line.
        if (kami::Node* p = pointer.Get()) {
            p->rect.anchoredPosition = pointerPos;
            p->rect.sizeDelta = pointerSize;
        }
        if (kami::Node* t = thoughtTail.Get()) {
            t->rect.anchoredPosition.x = tailX;
            t->rect.localScale.x = t->rect.localScale.y = 1;
        }
        return;
    }
    Aim();
}

void BubbleLayout::Aim() {
    kami::Node* target = head.Get();
    if (!target) return;
    Capture();
    const Vector2 headWorld = kami::WorldPosition(*target);

    if (kami::Node* p = pointer.Get(); p && p->Parent()) {
        const kami::Node& frame = *p->Parent();
        const Vector2 h = kami::LocalToWorld(frame).Inverse().Apply(headWorld);
        const kami::Rect r = kami::LocalRect(frame);
        const float centre = r.x + r.width / 2;
        const float inset = std::min(r.width / 2, pointerInset);
        const float rootX = std::clamp(centre + (h.x - centre) * 0.75f, r.x + inset, r.x + r.width - inset);
        p->rect.anchoredPosition = {rootX - centre, pointerRoot};
        const Vector2 root{rootX, r.y + pointerRoot};
        const Vector2 d = h - root;
        // Unturned, the tip points straight down; a turn of a (counter-clockwise) points it at
        // (sin a, -cos a).
        p->rect.localEulerAngles.z = std::atan2(d.x, -d.y) * 180.0f / 3.14159265f;
        p->rect.sizeDelta.y = std::clamp(d.Length() - pointerGap, minPointer, maxPointer);
    }

    if (kami::Node* t = thoughtTail.Get(); t && t->Parent()) {
        const kami::Node& frame = *t->Parent();
        const Vector2 h = kami::LocalToWorld(frame).Inverse().Apply(headWorld);
        const kami::Rect r = kami::LocalRect(frame);
        const float centre = r.x + r.width / 2;
        const float inset = std::min(r.width / 2, tailInset);
        const float x = std::clamp(centre + (h.x - centre) * 0.6f, r.x + inset, r.x + r.width - inset);
        t->rect.anchoredPosition.x = x - centre;
        // The puffs trail down to the left as drawn, mirrored for a thinker to the right, and
        // shrink so as to end above a head close under the cloud.
        const float root = r.y + t->rect.anchoredPosition.y;
        const float length = t->rect.sizeDelta.y;
        const float scale = length > 0 ? std::clamp((root - h.y - pointerGap) / length, 0.45f, 1.0f) : 1.0f;
        t->rect.localScale.x = h.x > x ? -scale : scale;
        t->rect.localScale.y = scale;
    }
}

void BubbleLayout::LateUpdate() {
    Aim();
}

KAMI_REGISTER_TYPES {
    kami::Register<BubbleLayout>("BubbleLayout")
        .KAMI_FIELD(opening)
        .KAMI_FIELD(margin)
        .KAMI_FIELD(text)
        .KAMI_FIELD(speechPadding)
        .KAMI_FIELD(thoughtPadding)
        .KAMI_FIELD(minSize)
        .KAMI_FIELD(maxSize)
        .KAMI_FIELD(textAspect)
        .KAMI_FIELD(oneLine)
        .KAMI_FIELD(pointer)
        .KAMI_FIELD(pointerRoot)
        .KAMI_FIELD(pointerInset)
        .KAMI_FIELD(pointerGap)
        .KAMI_FIELD(minPointer)
        .KAMI_FIELD(maxPointer)
        .KAMI_FIELD(thoughtTail)
        .KAMI_FIELD(tailInset)
        .KAMI_FIELD(headAnchor);
    kami::Register<BubbleArea>("BubbleArea").KAMI_FIELD(area);
}
