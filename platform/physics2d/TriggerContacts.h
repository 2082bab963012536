#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics2d/BoxOverlap.h"

#include <vector>

namespace kami {

class Collider2D;

// Finds which colliders of one engine touch, in every fixed step (after FixedUpdate), and
// sends the enter and exit callbacks of the pairs that changed once the whole step is known.
//
// Every step tests every active and enabled collider again, whether or not anything moved
// (a sorted sweep over world bounds, then the box test), so contacts follow rect changes made
// by drags, layouts and animation at the next fixed step. Steps are discrete: a box that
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
    };
    struct Pair {
        int a, b; // indices into `entries`, a < b
        constexpr auto operator<=>(const Pair&) const = default;
    };
    struct Event {
        Ref<Collider2D> a, b;
    };

    void Collect();
    void FindOverlaps();
    [[nodiscard]] bool MayTouch(const Entry& a, const Entry& b) const;

    Engine* engine;
    // Scratch of one step, kept to reuse its storage.
    std::vector<Entry> entries;
    std::vector<int> order;
    std::vector<Pair> touching, previous;
};

// Adds the contact system to `engine` (once; a second call does nothing). The system lives
// as long as the process and holds no state between steps: contacts are kept on the colliders.
void InstallPhysics2D(Engine& engine);

} // namespace kami
