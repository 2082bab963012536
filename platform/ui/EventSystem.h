#pragma once

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/PointerEventData.h"

#include <optional>
#include <vector>

namespace kami {

class Graphic;

// Turns the latched pointer of each frame into UI events (before Update): raycast to the
// topmost raycast-target graphic, enter/exit, down, up, click (down and up on the same
// handler), and begin drag / drag / end drag once the pointer moved `dragThreshold` pixels
// from the press. Drag goes out at most once per frame, and only in frames the pointer moved.
class EventSystem final : public EngineSystem {
public:
    explicit EventSystem(Engine& engine);
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the running engine, if any.
    [[nodiscard]] static EventSystem* Current();

    int dragThreshold = 10;

    void PreUpdate() override;
    void EndFrame() override;

    // The topmost raycast-target graphic under a screen point (null: none). Draw order is tree
    // order, so a later sibling wins over an earlier one and a child over its parent.
    [[nodiscard]] Graphic* Raycast(Vector2 screen) const;
    // True when the pointer is over a raycast target (a tap there belongs to the UI).
    [[nodiscard]] bool IsPointerOverGameObject() const { return static_cast<bool>(data.pointerEnter); }
    [[nodiscard]] const PointerEventData& CurrentPointer() const { return data; }
    // True when a tap at the centre of `node` would reach its click handler: the node is
    // active, has an enabled click handler, is the topmost raycast target there (or its
    // parent is), and a button on it is interactable.
    [[nodiscard]] bool AcceptsTap(const Node& node) const;
    // Taps `node` at its centre, as the player would: pressed in the next frame and released in
    // the one after, through the pointer path with its rules. Returns false when the tap would
    // not reach it.
    bool Tap(Node& node);
    // The buttons and draggable things keys can reach, in draw order: active, interactable, and
    // the topmost target of a tap at their centre. Submit on a draggable one picks it up; arrows
    // then carry it a twentieth of the screen's width a step, and Submit puts it down.
    [[nodiscard]] std::vector<Node*> NavigationSet() const;
    // The button of `set` nearest to `from` in `direction`, or `from` when there is none that way
    // (Next and Previous cycle in reading order: top to bottom, left to right).
    [[nodiscard]] static Node* Nearest(const std::vector<Node*>& set, Node* from, NavDirection direction);
    [[nodiscard]] Node* Focused() const { return focused.Get(); }
    [[nodiscard]] bool FocusShown() const { return focusShown && focused; }
    [[nodiscard]] bool Carrying() const { return carrying; }
    // The ring drawn around the focused button (a root of its own, drawn last); null while hidden.
    [[nodiscard]] Node* FocusRing() const { return FocusShown() ? ring.Get() : nullptr; }
    // Forgets the current press and drag without sending anything (screen changes, tests).
    void Reset();

private:
    void ProcessPress(Node* hit);
    void ProcessRelease(Node* hit);
    void ProcessDrag();
    void ProcessHover(Node* hit);
    void ProcessFocus();
    bool Carry(NavDirection nav, bool submit);
    [[nodiscard]] bool Reachable(const Node& node) const;
    // A plain fill at least half opaque is drawn over the node's centre (a fade over the screen).
    [[nodiscard]] bool UnderAFill(const Node& node) const;
    void LoseFocus();
    [[nodiscard]] static Node* Closest(const std::vector<Node*>& set, Vector2 point);
    void PlaceRing();

    Engine& engine;
    PointerEventData data;
    Vector2 lastPosition;
    bool havePosition = false;
    EventSystem* previous = nullptr;
    Ref<Node> focused;
    // Where the focused button was when it went away, until the next key places the focus again.
    std::optional<Vector2> lostFocusAt;
    bool focusShown = false;
    bool submitUnfocused = false;
    bool carrying = false;
    Vector2 carryAt;
    Ref<Node> ring;
};

} // namespace kami
