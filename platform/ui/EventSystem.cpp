#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"

#include <algorithm>
#include <cmath>
#include <string>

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

// Walks depth first and lets later hits replace earlier ones: children win over their parent, and
// of two overlapping siblings the later one wins. A child is tested even where it reaches outside
// its parent's frame.
void RaycastTree(const Node& node, const NodeFrame& frame, Vector2 p, Graphic*& best) {
    if (!node.ActiveInHierarchy()) return;
    for (auto& c : node.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->raycastTarget && g->IsActiveAndEnabled() && FrameContains(frame, p)) best = g;
    }
    for (auto& child : node.Children())
        if (child->ActiveSelf()) RaycastTree(*child, ChildFrame(*child, frame), p, best);
}

// Whether a plain fill at least half opaque is drawn over `p` after `target` (which, with its
// children, it skips): a fade over the screen, say.
void CoverTree(const Node& node, const NodeFrame& frame, Vector2 p, const Node& target, bool& passed,
               bool& covered) {
    if (!node.ActiveInHierarchy() || covered) return;
    if (&node == &target) {
        passed = true;
        return;
    }
    if (passed && FrameContains(frame, p))
        for (auto& c : node.Components())
            if (auto* image = dynamic_cast<Image*>(c.get());
                image && !image->sprite && image->IsActiveAndEnabled() && image->DrawColor().a >= 0.5f)
                covered = true;
    for (auto& child : node.Children())
        if (child->ActiveSelf()) CoverTree(*child, ChildFrame(*child, frame), p, target, passed, covered);
}

} // namespace

EventSystem::EventSystem(Engine& e) : engine(e) {
    // The newest system becomes the current one and the earlier one returns when it is destroyed,
    // so nested systems must be destroyed in reverse order.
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

bool EventSystem::UnderAFill(const Node& node) const {
    const auto corners = WorldCorners(node);
    const Vector2 p = (corners[0] + corners[2]) * 0.5f;
    bool passed = false, covered = false;
    for (auto& root : engine.Roots())
        if (root->ActiveSelf() && root.get() != ring.Get())
            CoverTree(*root, RootFrame(*root), p, node, passed, covered);
    return covered;
}

bool EventSystem::AcceptsTap(const Node& node) const {
    if (!node.ActiveInHierarchy() || !HandlerOn<IPointerClickHandler>(node)) return false;
    if (auto* button = node.GetComponent<Button>(); button && !button->IsInteractable()) return false;
    const auto corners = WorldCorners(node);
    Graphic* g = Raycast((corners[0] + corners[2]) * 0.5f);
    return g && HandlerNode<IPointerClickHandler>(g->GetNode()) == &node;
}

bool EventSystem::Reachable(const Node& node) const {
    if (AcceptsTap(node)) return true;
    if (!node.ActiveInHierarchy() || !HandlerOn<IDragHandler>(node) || HandlerOn<IPointerClickHandler>(node))
        return false;
    const auto corners = WorldCorners(node);
    Graphic* g = Raycast((corners[0] + corners[2]) * 0.5f);
    return g && HandlerNode<IDragHandler>(g->GetNode()) == &node;
}

bool EventSystem::Carry(NavDirection nav, bool submit) {
    if (!carrying) return false;
    if (!Input::KeysInUse() || !Input::PointerHeld()) {
        carrying = false; // the pointer took over
        return false;
    }
    const float step = std::max(4.0f, engine.screenSize.x / 20);
    Vector2 to = carryAt;
    if (nav == NavDirection::Left) to.x -= step;
    if (nav == NavDirection::Right) to.x += step;
    if (nav == NavDirection::Up) to.y += step;
    if (nav == NavDirection::Down) to.y -= step;
    to.x = std::clamp(to.x, 0.0f, engine.screenSize.x);
    to.y = std::clamp(to.y, 0.0f, engine.screenSize.y);
    if (!(to == carryAt)) {
        carryAt = to;
        Input::FeedKeyMove(carryAt);
    }
    Input::ConsumeAction(InputAction::Navigate);
    if (submit) {
        Input::ConsumeAction(InputAction::Submit);
        Input::ConsumeAction(InputAction::NextLine);
        Input::FeedKeyRelease(carryAt);
        carrying = false;
    }
    return true;
}

bool EventSystem::Tap(Node& node) {
    if (!AcceptsTap(node)) return false;
    // A real press and release at the centre, so that whatever listens for taps on the screen
    // hears this one too; it lands in the next two frames.
    const auto corners = WorldCorners(node);
    Input::FeedKeyTap((corners[0] + corners[2]) * 0.5f);
    return true;
}

void EventSystem::ProcessFocus() {
    if (!Input::KeysInUse()) focusShown = false;
    Node* current = focused.Get();
    const NavDirection nav = Input::NavigationThisFrame();
    const bool submit = Input::ActionPressedThisFrame(InputAction::Submit);
    if (Carry(nav, submit)) return;
    if (current && !Reachable(*current)) {
        LoseFocus();
        current = nullptr;
    }
    if (nav != NavDirection::None) {
        const std::vector<Node*> set = NavigationSet();
        if (set.empty()) return;
        // The first key shows where the focus is (or starts it at the first button) without moving it.
        // A focus whose button went away (a page turned by it) starts again at the button nearest
        // to where it was.
        focused = !current
                      ? (lostFocusAt ? Closest(set, *lostFocusAt) : Nearest(set, nullptr, NavDirection::Next))
                  : focusShown ? Nearest(set, current, nav)
                               : current;
        lostFocusAt.reset();
        focusShown = true;
        Input::ConsumeAction(InputAction::Navigate);
    } else if (submit) {
        if (focusShown && current) {
            Input::ConsumeAction(InputAction::Submit);
            Input::ConsumeAction(InputAction::NextLine);
            if (!HandlerOn<IDragHandler>(*current)) {
                Tap(*current);
            } else {
                // Something to drag: held at its centre until the keys put it down (put down
                // where it was picked up, it was a tap).
                const auto corners = WorldCorners(*current);
                carryAt = (corners[0] + corners[2]) * 0.5f;
                carrying = true;
                Input::FeedKeyPress(carryAt);
            }
        } else {
            submitUnfocused = true;
        }
    }
}

void EventSystem::EndFrame() {
    // A Submit with nothing focused that no dialogue read as its next line shows the focus, so a
    // player on the keys alone always finds the buttons.
    if (submitUnfocused && Input::ActionPressedThisFrame(InputAction::NextLine)) {
        const std::vector<Node*> set = NavigationSet();
        Node* current = focused.Get();
        if (!set.empty()) {
            if (!current || std::find(set.begin(), set.end(), current) == set.end())
                focused = Nearest(set, nullptr, NavDirection::Next);
            focusShown = true;
        }
    }
    submitUnfocused = false;
    if (!Input::KeysInUse()) focusShown = false;
    // A focused button that went away or was covered loses the focus; the next key finds another.
    if (Node* f = focused.Get(); f && !carrying && !Reachable(*f)) LoseFocus();
    PlaceRing();
}

std::vector<Node*> EventSystem::NavigationSet() const {
    std::vector<Node*> set;
    std::vector<Node*> stack;
    for (auto it = engine.Roots().rbegin(); it != engine.Roots().rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->ActiveInHierarchy() || n == ring.Get()) continue;
        auto* b = n->GetComponent<Button>();
        if (b ? b->IsActiveAndEnabled() && AcceptsTap(*n) : HandlerOn<IDragHandler>(*n) && Reachable(*n))
            set.push_back(n);
        for (auto c = n->Children().rbegin(); c != n->Children().rend(); ++c)
            stack.push_back(c->get());
    }
    return set;
}

void EventSystem::LoseFocus() {
    if (Node* f = focused.Get()) {
        const auto c = WorldCorners(*f);
        lostFocusAt = (c[0] + c[2]) * 0.5f;
    }
    focused = nullptr;
}

Node* EventSystem::Closest(const std::vector<Node*>& set, Vector2 point) {
    Node* best = nullptr;
    float bestDistance = 0;
    for (Node* n : set) {
        const auto c = WorldCorners(*n);
        const float d = ((c[0] + c[2]) * 0.5f - point).Length();
        if (!best || d < bestDistance) best = n, bestDistance = d;
    }
    return best;
}

Node* EventSystem::Nearest(const std::vector<Node*>& set, Node* from, NavDirection direction) {
    if (set.empty()) return from;
    auto centre = [](const Node* n) {
        const auto c = WorldCorners(*n);
        return (c[0] + c[2]) * 0.5f;
    };
    if (direction == NavDirection::Next || direction == NavDirection::Previous || !from) {
        std::vector<Node*> order = set;
        // Reading order: rows from the top (centres within a few pixels share a row), then left to right.
        std::stable_sort(order.begin(), order.end(), [&](const Node* a, const Node* b) {
            const Vector2 pa = centre(a), pb = centre(b);
            if (std::fabs(pa.y - pb.y) > 4) return pa.y > pb.y;
            return pa.x < pb.x;
        });
        auto at = std::find(order.begin(), order.end(), from);
        if (at == order.end()) return order.front();
        const std::size_t i = static_cast<std::size_t>(at - order.begin());
        if (direction == NavDirection::Previous) return order[(i + order.size() - 1) % order.size()];
        if (direction == NavDirection::Next) return order[(i + 1) % order.size()];
        return from;
    }
    const Vector2 axis = direction == NavDirection::Left    ? Vector2{-1, 0}
                         : direction == NavDirection::Right ? Vector2{1, 0}
                         : direction == NavDirection::Up    ? Vector2{0, 1}
                                                            : Vector2{0, -1};
    const Vector2 origin = centre(from);
    Node* best = from;
    float bestScore = 0;
    for (Node* n : set) {
        if (n == from) continue;
        const Vector2 d = centre(n) - origin;
        const float along = d.x * axis.x + d.y * axis.y;
        const float across = std::fabs(d.x * axis.y - d.y * axis.x);
        // That way means within a cone of about 60 degrees each side, not merely a pixel further.
        if (along <= 1 || 2 * along < across) continue;
        // Straight ahead wins over nearer but far to the side.
        const float score = along + 2 * across;
        if (best == from || score < bestScore) {
            best = n;
            bestScore = score;
        }
    }
    return best;
}

void EventSystem::PlaceRing() {
    Node* target = FocusShown() ? focused.Get() : nullptr;
    // Under a fade the focus stays, but its ring is not drawn over the fade around what it hides.
    if (target && UnderAFill(*target)) target = nullptr;
    Node* r = ring.Get();
    if (!target) {
        if (r && r->ActiveSelf()) r->SetActive(false);
        return;
    }
    // The ring is drawn over everything: it is the last root, made again when a screen change
    // took it or a newer root went over it.
    if (r && engine.Roots().back().get() != r) {
        engine.Destroy(r);
        r = nullptr;
    }
    constexpr Color kInk{0x2B / 255.0f, 0x21 / 255.0f, 0x18 / 255.0f, 1};
    constexpr Color kOrange{0xE0 / 255.0f, 0x8A / 255.0f, 0x3C / 255.0f, 1};
    if (!r) {
        r = engine.CreateRoot("FocusRing");
        // Four ink edges outside, four orange ones inside them: a brush-drawn frame around the card.
        for (int layer = 0; layer < 2; ++layer)
            for (int side = 0; side < 4; ++side) {
                Node* edge = r->CreateChild((layer ? "Inner" : "Outer") + std::to_string(side));
                edge->rect.anchorMin = edge->rect.anchorMax = {0, 0};
                edge->rect.pivot = {0, 0};
                auto* image = edge->AddComponent<Image>();
                image->color = layer ? kOrange : kInk;
                image->raycastTarget = false;
            }
        ring = r;
    }
    if (!r->ActiveSelf()) r->SetActive(true);
    const auto c = WorldCorners(*target);
    float left = c[0].x, right = c[0].x, bottom = c[0].y, top = c[0].y;
    for (const Vector2& p : c) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const float unit = std::max(2.0f, std::round(engine.screenSize.y / 1920.0f * 6.0f));
    for (int layer = 0; layer < 2; ++layer) {
        // Outer edges start 2 units outside the button, inner ones 1 unit inside the outer.
        const float out = layer ? unit : 2 * unit;
        const float l = left - out, b = bottom - out, w = right - left + 2 * out, h = top - bottom + 2 * out;
        const Vector2 pos[4] = {{l, b}, {l, b + h - unit}, {l, b}, {l + w - unit, b}};
        const Vector2 size[4] = {{w, unit}, {w, unit}, {unit, h}, {unit, h}};
        for (int side = 0; side < 4; ++side) {
            Node* edge = r->Children()[static_cast<std::size_t>(layer * 4 + side)].get();
            if (!(edge->rect.anchoredPosition == pos[side])) edge->rect.anchoredPosition = pos[side];
            if (!(edge->rect.sizeDelta == size[side])) edge->rect.sizeDelta = size[side];
        }
    }
}

// Forgets the press, drag and hover without sending up, end or exit calls. The next PreUpdate then
// counts as a first frame.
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
    ProcessFocus();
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
    // The release must resolve to the pressed node: pressing a button and letting go elsewhere
    // sends the up call but no click.
    if (press && press == clickTarget && data.eligibleForClick)
        Send<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    // Drop is sent before the end of the drag, while data.pointerDrag still names the dragged
    // node.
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
