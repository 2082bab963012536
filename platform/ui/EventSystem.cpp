#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectGeometry.h"

#include <algorithm>

namespace kami {
namespace {

EventSystem* current = nullptr;

template <class I> I* HandlerOn(const Node& node) {
    for (auto& c : node.Components())
        if (c->IsActiveAndEnabled())
            if (auto* h = dynamic_cast<I*>(c.get())) return h;
    return nullptr;
}

// The first node from `node` up that handles I.
template <class I> Node* HandlerNode(Node* node) {
    for (; node; node = node->Parent())
        if (node->ActiveInHierarchy() && HandlerOn<I>(*node)) return node;
    return nullptr;
}

// Sends to every handler of I on the node; returns whether there was one. Handlers may
// destroy or deactivate things, so the node is looked up again between calls.
template <class I, class Fn> bool Send(Node* node, Fn&& fn) {
    if (!node) return false;
    Ref<Node> ref(node);
    std::vector<Ref<Component>> targets;
    for (auto& c : node->Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    for (auto& t : targets)
        if (Component* c = t.Get(); c && c->IsActiveAndEnabled() && ref) fn(*dynamic_cast<I*>(c));
    return !targets.empty();
}

template <class I, class Fn> Node* SendUp(Node* node, Fn&& fn) {
    Node* target = HandlerNode<I>(node);
    if (target) Send<I>(target, fn);
    return target;
}

void RaycastTree(const Node& node, const NodeFrame& frame, Vector2 p, Graphic*& best) {
    if (!node.ActiveInHierarchy()) return;
    for (auto& c : node.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->raycastTarget && g->IsActiveAndEnabled() && FrameContains(frame, p)) best = g;
    }
    for (auto& child : node.Children())
        if (child->ActiveSelf()) RaycastTree(*child, ChildFrame(*child, frame), p, best);
}

} // namespace

EventSystem::EventSystem(Engine& e) : engine(e) {
    previous = current;
    current = this;
}

EventSystem::~EventSystem() {
    if (current == this) current = previous;
}

EventSystem* EventSystem::Current() {
    return current;
}

Graphic* EventSystem::Raycast(Vector2 p) const {
    Graphic* best = nullptr;
    for (auto& root : engine.Roots())
        if (root->ActiveSelf()) RaycastTree(*root, RootFrame(*root), p, best);
    return best;
}

bool EventSystem::AcceptsTap(const Node& node) const {
    if (!node.ActiveInHierarchy() || !HandlerOn<IPointerClickHandler>(node)) return false;
    if (auto* button = node.GetComponent<Button>(); button && !button->IsInteractable()) return false;
    const auto corners = WorldCorners(node);
    Graphic* g = Raycast((corners[0] + corners[2]) * 0.5f);
    return g && HandlerNode<IPointerClickHandler>(g->GetNode()) == &node;
}

bool EventSystem::Tap(Node& node) {
    if (!AcceptsTap(node)) return false;
    Ref<Node> ref(&node);
    PointerEventData tap;
    const auto corners = WorldCorners(node);
    tap.position = tap.pressPosition = (corners[0] + corners[2]) * 0.5f;
    tap.pointerCurrentRaycast = &node;
    tap.pointerPress = &node;
    tap.eligibleForClick = true;
    Send<IPointerDownHandler>(&node, [&](IPointerDownHandler& h) { h.OnPointerDown(tap); });
    if (ref) Send<IPointerUpHandler>(ref.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(tap); });
    if (ref) Send<IPointerClickHandler>(ref.Get(), [&](IPointerClickHandler& h) { h.OnPointerClick(tap); });
    return true;
}

void EventSystem::Reset() {
    data = PointerEventData{};
    havePosition = false;
}

void EventSystem::PreUpdate() {
    Vector2 pos = Input::PointerPosition();
    bool pressed = Input::PointerPressedThisFrame();
    bool released = Input::PointerReleasedThisFrame();
    bool moved = havePosition && !(pos == lastPosition);
    data.delta = havePosition ? pos - lastPosition : Vector2{};
    data.position = pos;
    lastPosition = pos;
    bool firstFrame = !havePosition;
    havePosition = true;

    Node* hit = nullptr;
    if (pressed || released || moved || firstFrame || data.pointerEnter || Input::PointerHeld()) {
        Graphic* g = Raycast(pos);
        hit = g ? g->GetNode() : nullptr;
    }
    data.pointerCurrentRaycast = hit;

    if (pressed) ProcessPress(hit);
    if (released) ProcessRelease(hit);
    ProcessHover(hit);
    if (!released && Input::PointerHeld() && moved) ProcessDrag();
}

void EventSystem::ProcessPress(Node* hit) {
    data.pressPosition = data.position;
    data.eligibleForClick = true;
    data.dragging = false;
    data.useDragThreshold = true;
    data.delta = {};
    Node* press = SendUp<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    if (!press) press = HandlerNode<IPointerClickHandler>(hit);
    data.pointerPress = press;
    Node* drag = HandlerNode<IDragHandler>(hit);
    data.pointerDrag = drag;
    if (drag)
        Send<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::ProcessRelease(Node* hit) {
    Node* press = data.pointerPress.Get();
    Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    Node* clickTarget = HandlerNode<IPointerClickHandler>(hit);
    if (press && press == clickTarget && data.eligibleForClick)
        Send<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (hit && data.dragging) SendUp<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(data); });
    if (Node* drag = data.pointerDrag.Get(); drag && data.dragging)
        Send<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.pointerPress = nullptr;
    data.pointerDrag = nullptr;
    data.dragging = false;
    data.eligibleForClick = false;
}

void EventSystem::ProcessDrag() {
    Node* drag = data.pointerDrag.Get();
    if (!drag) return;
    if (!data.dragging) {
        Vector2 d = data.position - data.pressPosition;
        float t = static_cast<float>(dragThreshold);
        if (data.useDragThreshold && d.x * d.x + d.y * d.y < t * t) return;
        Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
    }
    // A drag taken by another node than the pressed one ends that press without a click.
    if (Node* press = data.pointerPress.Get(); press && press != drag) {
        Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
    }
    if ((drag = data.pointerDrag.Get())) Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::ProcessHover(Node* hit) {
    Node* old = data.pointerEnter.Get();
    if (old == hit) return;
    // Exit the nodes of the old chain that are not in the new one, innermost first; enter the
    // new ones that were not in the old, outermost last.
    std::vector<Ref<Node>> oldChain, newChain;
    for (Node* n = old; n; n = n->Parent())
        oldChain.emplace_back(n);
    for (Node* n = hit; n; n = n->Parent())
        newChain.emplace_back(n);
    auto contains = [](const std::vector<Ref<Node>>& chain, Node* n) {
        return std::any_of(chain.begin(), chain.end(), [n](const Ref<Node>& r) { return r.Get() == n; });
    };
    data.pointerEnter = hit;
    for (auto& r : oldChain)
        if (Node* n = r.Get(); n && !contains(newChain, n))
            Send<IPointerExitHandler>(n, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    for (auto& r : newChain)
        if (Node* n = r.Get(); n && !contains(oldChain, n))
            Send<IPointerEnterHandler>(n, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
}

} // namespace kami
