#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics2d/BoxOverlap.h"

#include <cstdint>
#include <vector>

namespace kami {

class Collider2D;

// Finds which colliders of one engine touch, in every fixed step (after FixedUpdate), and
// sends the enter and exit callbacks of the pairs that changed once the whole step is known.
//
// Every step tests every active and enabled collider again (a sorted sweep over world bounds,
// then the box test), so contacts follow rect changes made by drags, layouts and animation at
// the next fixed step. The colliders are found by a walk of the tree only when the tree changed
// (Engine::StructureVersion), and a step in which every collider has the box and the trigger
// flag it had in the last one, and no contact changed since, would find what that one found:
// it ends there. Steps are discrete: a box that
// crosses another between two steps without overlapping it at either step produces no
// contact. At time scale 0 there are no fixed steps and so no new enters or exits; a collider
// disabled meanwhile still ends its contacts at once (Collider2D).
//
// Within one step all exits are sent before all enters, each group in tree order of the
// pairs, so a dragged item that moves from one target to the next in a single step hears
// "left the first" before "entered the second".
class TriggerContacts final : public EngineSystem {
public:
    explicit TriggerContacts(Engine& engine) : engine(&engine) {}

    void FixedStep() override;

private:
    struct Entry {
        Collider2D* collider;
        ObjectId id;
        WorldBox box;
        WorldBounds bounds;
        bool isTrigger;
    };
    struct Pair {
        int a, b; // indices into `entries`, a < b
        constexpr auto operator<=>(const Pair&) const = default;
    };
    struct Event {
        Ref<Collider2D> a, b;
    };

    // Fills `entries`; returns false when the step would find what the last one found.
    bool Collect();
    [[nodiscard]] static bool SameTest(const std::vector<Entry>& a, const std::vector<Entry>& b);
    void FindOverlaps();
    [[nodiscard]] bool MayTouch(const Entry& a, const Entry& b) const;

    Engine* engine;
    // The active and enabled colliders in tree order, as of the tree's version `listedVersion`
    // (every change that could leave a pointer here dangling changes that version).
    std::vector<Collider2D*> listed;
    std::uint64_t listedVersion = 0;
    // What the last step tested (the boxes and flags of `listed`), and the count of contact
    // changes after it had updated the contacts.
    std::vector<Entry> tested;
    std::uint64_t contactsAfterTest = 0;
    // Scratch of one step, kept to reuse its storage.
    std::vector<Entry> entries;
    std::vector<int> order;
    std::vector<Pair> touching, previous;
};

// Adds the contact system to `engine` (once; a second call does nothing). The system lives
// as long as the process and holds no state between steps: contacts are kept on the colliders.
void InstallPhysics2D(Engine& engine);

} // namespace kami
