#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/physics2d/BoxOverlap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

// A 2D trigger area on a UI node. Two colliders touch while their world boxes overlap; the
// contact system (TriggerContacts) finds that in every fixed step and calls
// OnTriggerEnter2D(other) once when a pair starts touching and OnTriggerExit2D(other) once
// when it stops, on every component of both nodes (disabled components included).
//
// Rules of a pair:
//  - at least one of the two is a trigger (`isTrigger`); two solid colliders would collide,
//    which this engine does not simulate, so they report nothing;
//  - two colliders on the same node never touch each other;
//  - there is no rigid body: every pair with a trigger counts, whatever moves it.
//
// A collider that stops being active and enabled (disabled, its node deactivated or
// destroyed, the screen unloaded) ends its contacts at once, inside that call, while both
// sides are still there to read: each pair gets its exit exactly once. Components that are
// being destroyed receive no more trigger callbacks (they may have run OnDestroy already);
// the other side still gets its exit. When the whole world is torn down nothing is sent.
//
// Contacts are kept on the colliders themselves as handles, so a destroyed partner can never
// be reached through them.
class Collider2D : public Component {
public:
    // Moves the box from the centre of the node's rectangle, in the node's local units.
    Vector2 offset{};
    bool isTrigger = false;

    // The collider's box in world space (screen pixels), from the node's current rect.
    [[nodiscard]] virtual WorldBox GetWorldBox() const = 0;

    // Tag of the collider's node ("" when it has none).
    [[nodiscard]] const std::string& Tag() const;
    [[nodiscard]] bool CompareTag(std::string_view tag) const { return Tag() == tag; }

    // Touching as last reported: true between the enter and the exit callback.
    [[nodiscard]] bool IsTouching(const Collider2D& other) const;
    [[nodiscard]] std::size_t TouchingCount() const;

    void OnDisable() final;
    void OnDestroy() final;

    // Counts every change to any collider's contacts (a pair added or ended), so the contact
    // system can tell that nothing changed them between two of its steps.
    [[nodiscard]] static std::uint64_t ContactChanges() { return contactChanges; }

private:
    friend class TriggerContacts;

    struct Contact {
        Ref<Collider2D> other;
        bool announced = false; // the enter has been sent (an exit is owed)
    };

    Contact* FindContact(const Collider2D& other);
    void AddContact(Collider2D& other);
    // Removes the pair from this side; returns whether its enter had been sent.
    bool RemoveContact(const Collider2D& other);
    // Sends the enter or exit of the pair (a, b) to the components of both nodes.
    static void Notify(Collider2D& a, Collider2D& b, bool enter);

    std::vector<Contact> contacts;
    static inline std::uint64_t contactChanges = 0;
};

} // namespace kami
