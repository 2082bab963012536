#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <string>

namespace kami {
class Text;
}

// Fits the dialogue bubble (its own node) to each line: sized to the text within bounds, kept
// inside the stage opening, and its pointer (or, for a thought, the puffs) turned towards the
// speaker's head: a child node named `headAnchor` of the speaker's node, which moves, turns and
// zooms with the character. The presenter asks for the fit and names the speaker; the aim is
// kept every frame, since the bubble glides in and the speaker runs, hops and trembles.
class BubbleLayout final : public kami::Component {
public:
    // ---- fields, in the order the designer sees them
    // The rectangle the bubble stays inside, `margin` away from its edges.
    kami::Ref<kami::Node> opening;
    float margin = 12;
    kami::Ref<kami::Text> text;
    // Room around the text inside the bubble's picture, on each side.
    kami::Vector2 speechPadding{60, 50};
    kami::Vector2 thoughtPadding{100, 80};
    // Bounds of the bubble's size, and the shape of its text block (width over height) aimed at
    // before the bounds apply.
    kami::Vector2 minSize{280, 170};
    kami::Vector2 maxSize{840, 440};
    float textAspect = 4;
    // A text up to this wide stays on one line.
    float oneLine = 420;
    // The pointer: its pivot on the bubble's lower edge, `pointerRoot` units inside the body, its
    // tip straight down unturned. Its root slides along the edge towards the head, never closer
    // than `pointerInset` to a corner; its tip stops `pointerGap` short of the head.
    kami::Ref<kami::Node> pointer;
    float pointerRoot = 26;
    float pointerInset = 90;
    float pointerGap = 10;
    float minPointer = 60;
    float maxPointer = 320;
    // The puffs under a thought cloud: they move along the cloud's lower edge towards the thinker
    // and trail down to the side the thinker is on.
    kami::Ref<kami::Node> thoughtTail;
    float tailInset = 120;
    std::string headAnchor = "Head";

    // Sizes the bubble for `message` (a thought or speech) and returns `wanted`, the bubble's
    // anchored position asked for, moved as little as needed to keep it inside the opening, or
    // inside `area` (within the opening) when the line names one: no wider than the area.
    kami::Vector2 Fit(kami::Vector2 wanted, const std::string& message, bool thought,
                      const kami::Node* area = nullptr);
    // The speaker the pointer aims at from now on: its head anchor, or failing that its parent's
    // (none: the pointer keeps the turn and length it was given).
    void Follow(kami::Node* speaker);
    // The head followed, if any.
    [[nodiscard]] kami::Node* Head() const { return head.Get(); }
    // Turns and stretches the pointer towards the head and moves the puffs, now.
    void Aim();

    void LateUpdate() override;

private:
    void Capture();

    kami::Ref<kami::Node> head;
    bool captured = false;
    kami::Vector2 pointerPos, pointerSize;
    float tailX = 0;
};

// On a dialogue line: the part of the stage its bubble sits in, so that the bubble keeps clear of
// what the line talks about (a bubble wider than the area is narrowed to it).
class BubbleArea final : public kami::Component {
public:
    kami::Ref<kami::Node> area;
};
