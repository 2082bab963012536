/*
 * Passes a component's requests on to the engine its node belongs to. Enabling ends in the
 * engine's RefreshComponent, which decides which hooks run, and routines go to the engine's
 * scheduler under the component's instance id.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

#include <cassert>

namespace kami {

Engine& Component::GetEngine() const {
    Engine* e = node ? node->GetEngine() : nullptr;
    assert(e && "GetEngine on a component whose node is in no world");
    return *e;
}

const std::string& Component::TypeName() const {
    static const std::string unregistered = "<unregistered component>";
    return typeInfo ? typeInfo->name : unregistered;
}

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // Outside a world only the flag is stored; the engine reads it once the tree is attached.
    if (node && node->engine) node->engine->RefreshComponent(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!node || !node->ActiveInHierarchy() || destroying) {
        LogError("routine not started: " + TypeName() + " on \"" + (node ? node->name : std::string("?")) +
                 "\" is inactive");
        return {};
    }
    // The instance id marks the routine's owner, which is what StopAll uses to end it.
    return node->engine->Routines().Start(std::move(routine), GetInstanceId());
}

void Component::StopRoutine(RoutineHandle handle) {
    if (node && node->engine) node->engine->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (node && node->engine) node->engine->Routines().StopAll(GetInstanceId());
}

} // namespace kami
