#pragma once

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

#include <string>

namespace kami {

class Node;
class Engine;
class Collider2D;
struct TypeInfo;

// Base of every behaviour attached to a node.
//
// The engine owns the lifecycle; every hook is an empty virtual and an override never calls
// its base. For one component the order is:
//   Awake        once, the first time its node is active in the hierarchy (even if disabled)
//   OnEnable     each time it becomes enabled with its node active in the hierarchy
//   Start        once, before its first Update, only while enabled
//   FixedUpdate / Update / LateUpdate   while enabled and active
//   OnDisable    each time it stops being so, also when destroyed
//   OnDestroy    at the end of the frame in which it (or its node) was destroyed, if it was awake
// When a tree becomes active (screen load, Instantiate, SetActive) every Awake/OnEnable of the
// tree runs, component by component in execution order, before any Start.
// Routines started by a component stop when its node is deactivated or destroyed, not when the
// component is merely disabled.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    [[nodiscard]] Node* GetNode() const { return node; }
    [[nodiscard]] Engine& GetEngine() const;

    [[nodiscard]] bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, on a node active in the hierarchy, and not being destroyed.
    [[nodiscard]] bool IsActiveAndEnabled() const { return effective; }
    [[nodiscard]] bool IsBeingDestroyed() const { return destroying; }

    [[nodiscard]] const TypeInfo* GetTypeInfo() const { return typeInfo; }
    [[nodiscard]] const std::string& TypeName() const;

    // Runs the routine synchronously up to its first wait. Fails (logged, nothing runs) when
    // the node is not active in the hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    template <class T> [[nodiscard]] T* GetComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // For engine systems (animator, colliders): the node went inactive in the hierarchy.
    virtual void OnHierarchyDeactivated() {}

private:
    friend class Node;
    friend class Engine;

    Node* node = nullptr;
    const TypeInfo* typeInfo = nullptr;
    int priority = 0;
    bool enabled = true;
    bool effective = false;
    bool awoken = false;
    bool started = false;
    bool destroying = false;
    bool startQueued = false;
};

} // namespace kami

// Component::GetComponent is defined with Node; every user of Component sees it.
#include "platform/engine/Node.h"
