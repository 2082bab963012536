#include "platform/physics2d/TriggerContacts.h"

#include "platform/engine/Node.h"
#include "platform/physics2d/Collider2D.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace kami {

bool TriggerContacts::SameTest(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].collider != b[i].collider || a[i].id != b[i].id || a[i].isTrigger != b[i].isTrigger)
            return false;
        // Bitwise: a box that turned NaN, or any other change, is tested again.
        if (std::memcmp(&a[i].box, &b[i].box, sizeof(WorldBox)) != 0) return false;
    }
    return true;
}

bool TriggerContacts::Collect() {
    const bool relisted = listedVersion != engine->StructureVersion();
    if (relisted) {
        listed.clear();
        std::vector<Collider2D*> found;
        for (auto& root : engine->Roots())
            root->GetComponentsInChildren<Collider2D>(found);
        for (Collider2D* c : found)
            if (c->IsActiveAndEnabled()) listed.push_back(c);
        listedVersion = engine->StructureVersion();
    }
    entries.clear();
    for (Collider2D* c : listed) {
        WorldBox box = c->GetWorldBox();
        entries.push_back({c, c->GetInstanceId(), box, BoundsOf(box), c->isTrigger});
    }
    if (!relisted && Collider2D::ContactChanges() == contactsAfterTest && SameTest(entries, tested)) {
        entries.clear();
        return false;
    }
    tested = entries;
    return true;
}

bool TriggerContacts::MayTouch(const Entry& a, const Entry& b) const {
    if (a.collider->GetNode() == b.collider->GetNode()) return false;
    if (!a.isTrigger && !b.isTrigger) return false;
    if (a.bounds.minY > b.bounds.maxY || b.bounds.minY > a.bounds.maxY) return false;
    return BoxesOverlap(a.box, b.box);
}

void TriggerContacts::FindOverlaps() {
    touching.clear();
    order.resize(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return entries[x].bounds.minX < entries[y].bounds.minX; });
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        const Entry& a = entries[order[oi]];
        for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
            const Entry& b = entries[order[oj]];
            // Entries are sorted by left edge, so all later ones start beyond this one too. With x
            // ranges 0-10, 5-15 and 20-30, the first is tested against the second and the loop
            // stops at the third.
            if (b.bounds.minX > a.bounds.maxX) break;
            if (MayTouch(a, b))
                touching.push_back({std::min(order[oi], order[oj]), std::max(order[oi], order[oj])});
        }
    }
    // The sweep finds pairs in x order; set_difference needs them sorted by index, which also
    // gives the tree order used for callbacks.
    std::sort(touching.begin(), touching.end());
}

void TriggerContacts::FixedStep() {
    if (!Collect()) return;
    std::vector<Event> exits, enters;

    std::unordered_map<ObjectId, int, ObjectIdHash> indexOf;
    indexOf.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        indexOf[entries[i].id] = static_cast<int>(i);

    // The pairs touching after the last step, as the colliders remember them.
    previous.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Collider2D* self = entries[i].collider;
        std::vector<Collider2D::Contact> kept;
        for (Collider2D::Contact& c : self->contacts) {
            Collider2D* other = c.other.Get();
            if (!other) continue; // gone without its hooks: nothing to tell it
            auto it = indexOf.find(other->GetInstanceId());
            if (it == indexOf.end()) {
                // Alive but out of the step without having ended its contacts (moved out of
                // this world): end the pair here.
                const bool announced = other->RemoveContact(*self) && c.announced;
                if (announced) exits.push_back({self, other});
                continue;
            }
            kept.push_back(c);
            if (it->second > static_cast<int>(i)) previous.push_back({static_cast<int>(i), it->second});
        }
        self->contacts = std::move(kept);
    }
    std::sort(previous.begin(), previous.end());

    FindOverlaps();

    std::vector<Pair> changed;
    std::set_difference(previous.begin(), previous.end(), touching.begin(), touching.end(),
                        std::back_inserter(changed));
    for (const Pair& p : changed) {
        Collider2D* a = entries[p.a].collider;
        Collider2D* b = entries[p.b].collider;
        const bool announced = a->RemoveContact(*b);
        b->RemoveContact(*a);
        if (announced) exits.push_back({a, b});
    }
    changed.clear();
    std::set_difference(touching.begin(), touching.end(), previous.begin(), previous.end(),
                        std::back_inserter(changed));
    for (const Pair& p : changed) {
        Collider2D* a = entries[p.a].collider;
        Collider2D* b = entries[p.b].collider;
        a->AddContact(*b);
        b->AddContact(*a);
        enters.push_back({a, b});
    }
    // The contacts now hold exactly what this step found; a later change to them (a callback
    // below included) makes the next step test again.
    contactsAfterTest = Collider2D::ContactChanges();
    entries.clear(); // raw pointers end here: callbacks below may change anything

    // Dispatch. Callbacks may disable, deactivate or destroy colliders: every event is looked
    // up again through its handles, and a pair a callback has already ended is not entered.
    for (const Event& e : exits) {
        Collider2D* a = e.a.Get();
        Collider2D* b = e.b.Get();
        if (a && b) Collider2D::Notify(*a, *b, false);
    }
    for (const Event& e : enters) {
        Collider2D* a = e.a.Get();
        Collider2D* b = e.b.Get();
        if (!a || !b) continue;
        Collider2D::Contact* ca = a->FindContact(*b);
        Collider2D::Contact* cb = b->FindContact(*a);
        if (!ca || !cb || ca->announced) continue;
        ca->announced = cb->announced = true;
        Collider2D::Notify(*a, *b, true);
    }
}

void InstallPhysics2D(Engine& engine) {
    (void)engine.EnsureSystem<TriggerContacts>();
}

} // namespace kami
