#include "platform/physics2d/Collider2D.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

#include <algorithm>

namespace kami {

const std::string& Collider2D::Tag() const {
    static const std::string none;
    const Node* node = GetNode();
    return node ? node->tag : none;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
    return std::any_of(contacts.begin(), contacts.end(),
                       [&](const Contact& c) { return c.announced && c.other.Get() == &other; });
}

std::size_t Collider2D::TouchingCount() const {
    return static_cast<std::size_t>(std::count_if(contacts.begin(), contacts.end(),
                                                  [](const Contact& c) { return c.announced && c.other; }));
}

Collider2D::Contact* Collider2D::FindContact(const Collider2D& other) {
    for (Contact& c : contacts)
        if (c.other.Id() == other.GetInstanceId()) return &c;
    return nullptr;
}

void Collider2D::AddContact(Collider2D& other) {
    if (FindContact(other)) return;
    contacts.push_back({Ref<Collider2D>(&other), false});
    ++contactChanges;
}

bool Collider2D::RemoveContact(const Collider2D& other) {
    auto it = std::find_if(contacts.begin(), contacts.end(),
                           [&](const Contact& c) { return c.other.Id() == other.GetInstanceId(); });
    if (it == contacts.end()) return false;
    const bool announced = it->announced;
    contacts.erase(it);
    ++contactChanges;
    return announced;
}

void Collider2D::OnDisable() {
    if (contacts.empty()) return;
    // When the whole world is torn down nobody is left to tell.
    const bool worldEnding = GetNode() && GetNode()->GetEngine() && GetNode()->GetEngine()->IsShuttingDown();
    // Taken out first: a callback below may disable or destroy other colliders, or this one's
    // partners, which then find this side already gone.
    std::vector<Contact> ended = std::move(contacts);
    contacts.clear();
    ++contactChanges;
    for (Contact& c : ended) {
        Collider2D* other = c.other.Get();
        if (!other) continue;
        const bool announced = other->RemoveContact(*this) && c.announced;
        if (announced && !worldEnding) Notify(*this, *other, false);
    }
}

void Collider2D::OnDestroy() {
    // OnDisable has ended every contact by now; this only drops what a partner that vanished
    // without its hooks may have left.
    if (contacts.empty()) return;
    for (Contact& c : contacts)
        if (Collider2D* other = c.other.Get()) other->RemoveContact(*this);
    contacts.clear();
    ++contactChanges;
}

namespace {

struct Entering {
    ObjectId a, b;
    bool exitOwed = false;
    bool active = false;
};
// The pair whose enter is being sent (enters are never nested, but keep the outer one anyway).
Entering entering;

void CollectReceivers(const Node* node, std::vector<Ref<Component>>& out) {
    if (!node) return;
    for (auto& c : node->Components())
        out.emplace_back(c.get());
}

void Send(const std::vector<Ref<Component>>& receivers, const Ref<Collider2D>& other, bool enter) {
    for (const Ref<Component>& r : receivers) {
        Collider2D* o = other.Get();
        if (!o) return;
        Component* c = r.Get();
        if (!c || c->IsBeingDestroyed()) continue;
        if (enter)
            c->OnTriggerEnter2D(o);
        else
            c->OnTriggerExit2D(o);
    }
}

} // namespace

void Collider2D::Notify(Collider2D& a, Collider2D& b, bool enter) {
    // An enter callback may end its own pair (hide or destroy the other node). The exit then
    // waits until every receiver has had the enter, so nobody hears them the other way round.
    const auto isEntering = [&] {
        return entering.active && ((entering.a == a.GetInstanceId() && entering.b == b.GetInstanceId()) ||
                                   (entering.a == b.GetInstanceId() && entering.b == a.GetInstanceId()));
    };
    if (!enter && isEntering()) {
        entering.exitOwed = true;
        return;
    }
    // Both lists are taken before the first call, so a component added by a callback waits
    // for the next contact and one removed by a callback is skipped.
    std::vector<Ref<Component>> onA, onB;
    CollectReceivers(a.GetNode(), onA);
    CollectReceivers(b.GetNode(), onB);
    const Ref<Collider2D> refA(&a), refB(&b);
    if (!enter) {
        Send(onA, refB, false);
        Send(onB, refA, false);
        return;
    }
    const Entering outer = entering;
    entering = {a.GetInstanceId(), b.GetInstanceId(), false, true};
    Send(onA, refB, true);
    Send(onB, refA, true);
    const bool exitOwed = entering.exitOwed;
    entering = outer;
    if (exitOwed && refA && refB) Notify(*refA, *refB, false);
}

} // namespace kami
