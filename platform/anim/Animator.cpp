/*
 * Runs a state machine over animation clips and writes the sampled values to properties of the
 * node tree. Play and cross-fade calls only leave a request, while parameter setters act at once;
 * Tick then binds, applies the request, tests transitions, moves the playheads with their clip
 * events, and writes values. States, parameters and properties are referred to by index into the
 * bound controller, so per-property arrays run parallel to its property table. Clip events and
 * written values can reach back and reset the animator in the middle of an update. Each reset
 * therefore raises a serial number, and the steps of an update stop as soon as it differs from the
 * one they started with.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kami {
namespace {

// Long frames over very short looping clips are cut off here rather than stalling the frame.
constexpr long kMaxLoopsPerUpdate = 10000;
// Zero-length transitions chained by exit times within one update.
constexpr int kMaxTransitionsPerUpdate = 8;

// Also goes into the Log::Once keys, so animators without a node share one key for the same
// problem.
std::string Where(const Component& c) {
    const Node* n = c.GetNode();
    return n ? n->Path() : std::string("(detached)");
}

// Controllers without a path all get the same text, in messages and in the Log::Once keys built
// from it.
std::string ControllerName(const AnimatorController& c) {
    return c.path.empty() ? std::string("(controller)") : c.path;
}

} // namespace

// Accepts the bare name or the name behind one layer prefix: for a state "Run", both "Run" and
// "Base Layer.Run" match. An info with no name, as returned when no state plays, matches nothing,
// not even an empty string.
bool AnimatorStateInfo::IsName(std::string_view n) const {
    constexpr std::string_view layerPrefix = "Base Layer.";
    if (n.starts_with(layerPrefix)) n.remove_prefix(layerPrefix.size());
    return !name.empty() && n == name;
}

// Registers from the constructor, before the animator need be on any node; the list stores the
// instance id, and the system sorts out at each pass which animators belong to its engine.
Animator::Animator() {
    AnimationSystem::Track(this);
}

// Nothing to unregister: the system's list holds ids, and this one is dropped once it no longer
// resolves.
Animator::~Animator() = default;

// Binds early so that state and parameter getters have something to read before the first Tick.
// Those getters are const and do not call Sync themselves.
void Animator::Awake() {
    Sync();
}

// Can run in the middle of WriteValues, when an animated active flag switches off the animator's
// own node. ResetState changes the serial, which makes that update stop. The bindings and their
// defaults are kept for the next activation.
void Animator::OnHierarchyDeactivated() {
    RestoreDefaults();
    ResetState();
}

// Sync comes first so that a newly assigned controller is the one reset. If it does bind, the
// restore that follows finds no defaults yet and writes nothing.
void Animator::Rebind() {
    Sync();
    RestoreDefaults();
    ResetState();
}

// ---- controller and bindings ------------------------------------------------------------------

void Animator::Sync() {
    // Compares pointers only: another controller object, or null, causes a bind, whereas changes
    // made inside the same object do not.
    if (controller != bound) Bind(controller);
}

// Defaults are written back first because they live in the bindings about to be cleared.
// Afterwards the bindings and the four per-property arrays have one entry per property of the new
// controller, or none for null. ResetState comes last since it reads the new tables, and it also
// drops any request whose state index belonged to the old controller.
void Animator::Bind(const std::shared_ptr<AnimatorController>& c) {
    RestoreDefaults();
    bindings.clear(); // they point into the old controller's property table
    bound = c;
    const std::size_t n = bound ? bound->properties.size() : 0;
    bindings.resize(n);
    sourceValues.assign(n, {});
    targetValues.assign(n, {});
    snapshot.assign(n, {});
    touched.assign(n, 0);
    ResetState();
}

// Puts the state machine back to its start without writing to the node. Stored defaults survive:
// the dirty flag only makes the next Tick look the targets up again.
void Animator::ResetState() {
    ++serial;
    inTransition = false;
    transitionElapsed = transitionDuration = 0;
    pending = {};
    current = {};
    next = {};
    parameters.clear();
    bindingsDirty = true;
    if (!bound) return;
    // A controller without states gets -1, which Tick and InfoOf test before using the index.
    current.state = bound->states.empty() ? -1 : bound->defaultState;
    parameters.resize(bound->parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = bound->parameters[i];
        parameters[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
    }
}

// Leaves each stored default in place, so later resets go back to the same values. Properties that
// never resolved or could not be read have no default and are passed over.
void Animator::RestoreDefaults() {
    const Node* own = GetNode();
    for (auto& b : bindings) {
        // Putting the animator's own node back to active would undo the deactivation under way.
        if (!b.hasDefault || b.IsActiveOf(own)) continue;
        b.Write(b.defaultValue);
    }
}

// The flag is cleared before anything can fail, so a target that is not found is tried again after
// the next reset and not on every frame.
void Animator::BindProperties() {
    bindingsDirty = false;
    Node* root = GetNode();
    if (!bound || !root) return;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        PropertyBinding& b = bindings[i];
        const AnimatedProperty& p = bound->properties[i];
        if (b.Resolved() && b.hasDefault) {
            // Keep the value first seen as the default; look the target up again in case it moved.
            std::string why;
            // Moved out before Resolve and put back after it, so the first default survives
            // whatever Resolve does to the binding. Reading again here could take a value written
            // since as the default.
            AnimationSample keep = std::move(b.defaultValue);
            b.Resolve(*root, p, why);
            b.defaultValue = std::move(keep);
            continue;
        }
        std::string why;
        if (!b.Resolve(*root, p, why)) {
            // One missing target does not stop the others from binding; the warning is keyed by
            // node path and property.
            Log::Once("anim-bind:" + Where(*this) + ":" + p.Describe(), LogLevel::Warning,
                      "animator on " + Where(*this) + ": " + ControllerName(*bound) + " animates " +
                          p.Describe() + " but " + why);
            continue;
        }
        // If the read fails there is no default, and RestoreDefaults will leave this property
        // alone.
        b.hasDefault = b.Read(b.defaultValue);
    }
}

// ---- lookups ----------------------------------------------------------------------------------

int Animator::StateForRequest(std::string_view state, int layer, const char* what) {
    // Turns a state name into an index for the three request methods, or logs once and returns -1.
    // Sync has to come first: the index is only meaningful for the bound controller, and a later
    // bind would throw the request away.
    Sync();
    if (!bound) {
        Log::Once("anim-nocontroller:" + Where(*this), LogLevel::Warning,
                  "animator on " + Where(*this) + " has no controller; " + what + " \"" + std::string(state) +
                      "\" ignored");
        return -1;
    }
    // Both -1 and 0 mean the single layer here, unlike in the state getters, which answer only for
    // layer 0.
    if (layer != -1 && layer != 0) {
        Log::Once("anim-layer:" + Where(*this), LogLevel::Warning,
                  "animator on " + Where(*this) + " has one layer; " + what + " on layer " +
                      std::to_string(layer) + " ignored");
        return -1;
    }
    int s = bound->FindState(state);
    if (s < 0)
        Log::Once("anim-state:" + ControllerName(*bound) + ":" + std::string(state), LogLevel::Warning,
                  "animator on " + Where(*this) + ": " + ControllerName(*bound) + " has no state \"" +
                      std::string(state) + "\"; " + what + " ignored");
    return s;
}

// Finds the live slot shared by setters and getters, or null when the name is unknown or the type
// does not fit. It does not call Sync, so a getter still reads the old controller's parameters
// until something binds the new one; setters call Sync beforehand. The pointer must not be kept
// across a reset, which rebuilds the array.
const Animator::ParameterValue* Animator::Parameter(std::string_view name, AnimatorParameterType type,
                                                    const char* what) const {
    if (!bound) return nullptr;
    int i = bound->FindParameter(name);
    if (i < 0) {
        Log::Once("anim-param:" + ControllerName(*bound) + ":" + std::string(name), LogLevel::Warning,
                  "animator on " + Where(*this) + ": " + ControllerName(*bound) + " has no parameter \"" +
                      std::string(name) + "\"");
        return nullptr;
    }
    const AnimatorParameterType actual = bound->parameters[i].type;
    // A bool answers to trigger calls and a trigger to bool reads: both are one flag.
    const bool flag = (actual == AnimatorParameterType::Bool || actual == AnimatorParameterType::Trigger) &&
                      (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger);
    if (actual != type && !flag) {
        // The calling method is part of the key, so a wrong SetBool and a wrong GetFloat on one
        // parameter are each reported.
        Log::Once("anim-paramtype:" + ControllerName(*bound) + ":" + std::string(name) + what,
                  LogLevel::Warning,
                  "animator on " + Where(*this) + ": parameter \"" + std::string(name) + "\" of " +
                      ControllerName(*bound) + " is not of the type " + what + " expects");
        return nullptr;
    }
    // ResetState sizes this array from the bound controller's list, so one index serves both.
    return &parameters[i];
}

// ---- requests and parameters ------------------------------------------------------------------

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int s = StateForRequest(state, layer, "Play");
    if (s < 0) return;
    // Replaces any request still waiting. The time is a fraction of the clip's length, or the keep
    // value, and is turned into seconds in ApplyRequest.
    pending = {RequestKind::Play, s, normalizedTime, 0};
}

// The duration is a fraction of the state being left: 0.25 out of a state that takes 2 seconds
// fades for 0.5 seconds. A negative or NaN duration becomes 0, which switches at once.
void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    int s = StateForRequest(state, layer, "CrossFade");
    if (s < 0) return;
    pending = {RequestKind::CrossFade, s, normalizedTimeOffset, std::max(0.0f, normalizedDuration)};
}

// Duration and offset are both in seconds. The offset defaults to 0 and not to the keep value, so
// fading to the state that already plays starts it again unless the caller passes kKeepTime.
void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedTimeOffset) {
    int s = StateForRequest(state, layer, "CrossFadeInFixedTime");
    if (s < 0) return;
    pending = {RequestKind::CrossFadeFixed, s, fixedTimeOffset, std::max(0.0f, seconds)};
}

// Without the Sync, a trigger set just after assigning a controller would land in the old
// parameters and be lost at the next bind. The const_cast is there because Parameter also serves
// the const getters.
void Animator::SetTrigger(std::string_view name) {
    Sync();
    if (auto* p = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger"))
        const_cast<ParameterValue*>(p)->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    Sync();
    if (auto* p = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger"))
        const_cast<ParameterValue*>(p)->b = false;
}

void Animator::SetBool(std::string_view name, bool value) {
    Sync();
    if (auto* p = Parameter(name, AnimatorParameterType::Bool, "SetBool"))
        const_cast<ParameterValue*>(p)->b = value;
}

// An unknown name, a type that does not fit or no bound controller all read as false; the number
// getters give 0 in the same cases.
bool Animator::GetBool(std::string_view name) const {
    auto* p = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    return p && p->b;
}

void Animator::SetInteger(std::string_view name, int value) {
    Sync();
    if (auto* p = Parameter(name, AnimatorParameterType::Int, "SetInteger"))
        const_cast<ParameterValue*>(p)->i = value;
}

int Animator::GetInteger(std::string_view name) const {
    auto* p = Parameter(name, AnimatorParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}

// Stores the value unchecked, NaN included; StateRate copes with it where the parameter scales a
// state's speed.
void Animator::SetFloat(std::string_view name, float value) {
    Sync();
    if (auto* p = Parameter(name, AnimatorParameterType::Float, "SetFloat"))
        const_cast<ParameterValue*>(p)->f = value;
}

float Animator::GetFloat(std::string_view name) const {
    auto* p = Parameter(name, AnimatorParameterType::Float, "GetFloat");
    return p ? p->f : 0.0f;
}

// ---- state info -------------------------------------------------------------------------------

double Animator::StateRate(int state) const {
    // Clip seconds per second of the animator's clock, before Animator::speed is applied. Speed 2
    // with a multiplier parameter of 0.5 gives 1; a negative result plays the state backwards.
    const AnimatorState& s = bound->states[state];
    double rate = s.speed;
    if (s.speedParameter >= 0) rate *= parameters[s.speedParameter].f;
    // A multiplier computed by game code can be NaN or infinite; such a state stands still.
    return std::isfinite(rate) ? rate : 0.0;
}

// Time for one play in either direction: a 3 second clip at rate -1.5 takes 2 seconds. Transition
// durations given as fractions are measured against this.
double Animator::StateSeconds(int state) const {
    const double rate = std::abs(StateRate(state));
    const double clip = bound->states[state].ClipLength();
    // A stopped state reports its clip's length rather than forever.
    return rate > 0 ? clip / rate : clip;
}

// With no controller or state the default info is returned. Time is not wrapped: a playhead at 5
// seconds in a 2 second clip reports 2.5. Length and speed leave out Animator::speed.
AnimatorStateInfo Animator::InfoOf(const Playhead& p) const {
    AnimatorStateInfo info;
    if (!bound || p.state < 0) return info;
    const AnimatorState& s = bound->states[p.state];
    info.normalizedTime = static_cast<float>(p.time / s.ClipLength());
    info.length = static_cast<float>(StateSeconds(p.state));
    info.speed = static_cast<float>(StateRate(p.state));
    info.speedMultiplier = s.speedParameter >= 0 ? parameters[s.speedParameter].f : 1.0f;
    info.loop = s.loop;
    info.name = s.name;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? InfoOf(current) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer == 0 && inTransition ? InfoOf(next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return layer == 0 && inTransition;
}

// The division is sound because inTransition is only set together with a duration that is not
// zero.
AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (layer != 0 || !inTransition) return info;
    info.duration = static_cast<float>(transitionDuration);
    info.normalizedTime = static_cast<float>(std::min(1.0, transitionElapsed / transitionDuration));
    return info;
}

// Asks the assigned controller, not the bound one, so the answer is right even before the next
// Sync.
bool Animator::HasState(std::string_view state) const {
    return controller && controller->FindState(state) >= 0;
}

bool Animator::HasAnimations() const {
    return controller && controller->HasAnimations();
}

// ---- transitions ------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold, so an empty list always passes; a transition with neither
    // conditions nor an exit time is taken at the first test that reaches it.
    for (const AnimatorCondition& c : t.conditions) {
        const ParameterValue& v = parameters[c.parameter];
        const AnimatorParameterType type = bound->parameters[c.parameter].type;
        // A double holds every int exactly, so integer parameters compare without rounding.
        double x = type == AnimatorParameterType::Int ? v.i : v.f;
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If:
            ok = v.b;
            break;
        case ConditionMode::IfNot:
            ok = !v.b;
            break;
        case ConditionMode::Equals:
            ok = x == c.threshold;
            break;
        case ConditionMode::NotEqual:
            ok = x != c.threshold;
            break;
        case ConditionMode::Greater:
            ok = x > c.threshold;
            break;
        case ConditionMode::Less:
            ok = x < c.threshold;
            break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears only the triggers named by the transition taken; bools used as conditions keep their
// value. Another transition waiting on the same trigger needs it set again.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (bound->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            parameters[c.parameter].b = false;
}

bool Animator::Allowed(const AnimatorTransition& t, bool fromAnyState) const {
    // Stops an any-state transition from restarting its own target on every update while its
    // conditions stay true, unless it is marked as allowed to.
    return !(fromAnyState && !t.canTransitionToSelf && t.to == current.state);
}

// Takes at most one transition per update and leaves those with an exit time to Advance. Tick
// calls it only outside a cross-fade.
void Animator::TryConditionTransition() {
    // Any-state transitions first, then the current state's, each in the order written.
    for (const AnimatorTransition& t : bound->anyStateTransitions)
        if (!t.hasExitTime && Allowed(t, true) && ConditionsHold(t)) {
            ConsumeTriggers(t);
            StartTransition(t);
            return;
        }
    for (const AnimatorTransition& t : bound->states[current.state].transitions)
        if (!t.hasExitTime && ConditionsHold(t)) {
            ConsumeTriggers(t);
            StartTransition(t);
            return;
        }
}

// Makes the target a fresh playhead, so an event exactly at its start time can fire. With no
// duration it simply replaces the current state; otherwise both playheads run until Advance ends
// the fade.
void Animator::StartTransition(int target, double targetTime, double seconds) {
    Playhead to{target, targetTime, true};
    if (seconds <= 0) {
        current = to;
        inTransition = false;
        return;
    }
    next = to;
    inTransition = true;
    transitionElapsed = 0;
    transitionDuration = seconds;
    // Properties only the target animates blend from where they stand now.
    const AnimatorState& s = bound->states[target];
    // Needs resolved bindings, which is why Tick binds before it applies requests or tests
    // transitions. A property that cannot be read blends from an empty sample.
    for (int prop : s.trackProperty)
        if (!bindings[prop].Read(snapshot[prop])) snapshot[prop] = {};
}

void Animator::StartTransition(const AnimatorTransition& t) {
    // Must be worked out while current is still the state being left. A duration of 0.25 from a 2
    // second clip at speed 0.5 lasts 0.25 * 4 = 1 second, or 0.25 seconds if fixed. The offset is
    // a fraction of the target's clip: 0.5 of 3 seconds starts it at 1.5.
    const double seconds = t.fixedDuration ? t.duration : t.duration * StateSeconds(current.state);
    StartTransition(t.to, static_cast<double>(t.offset) * bound->states[t.to].ClipLength(), seconds);
}

// Takes the request out before acting on it, so it is applied once.
void Animator::ApplyRequest() {
    Request r = pending;
    pending = {};
    if (r.kind == RequestKind::None || r.state < 0 || r.state >= static_cast<int>(bound->states.size()))
        return;
    // Negative infinity is left alone because it is kKeepTime; NaN and positive infinity would
    // give the playhead no usable position.
    if (std::isnan(r.time) || (std::isinf(r.time) && r.time > 0)) r.time = 0;
    const double length = bound->states[r.state].ClipLength();
    switch (r.kind) {
    case RequestKind::None:
        return;
    case RequestKind::Play:
        // Play ends a cross-fade at once. If it names the state being faded out and keeps the
        // time, that state plays on alone from where it is.
        inTransition = false;
        if (std::isinf(r.time) && r.time < 0) {
            if (current.state != r.state) current = {r.state, 0, true};
        } else {
            // Restarting the state that plays is not a new entry: an event at the restart time
            // fired when the state began and does not fire again.
            current = {r.state, r.time * length, current.state != r.state};
        }
        return;
    case RequestKind::CrossFade:
    case RequestKind::CrossFadeFixed: {
        const bool keep = std::isinf(r.time) && r.time < 0;
        // A cross-fade during a transition starts from where that one was going.
        if (inTransition) {
            // Cuts the running fade short, so the tests and the duration below refer to its
            // target. A keep-time cross-fade to that same target then returns with it playing
            // alone.
            current = next;
            inTransition = false;
        }
        if (keep && current.state == r.state) return;
        // For a 2 second clip, a CrossFade offset of 0.5 becomes 1 second; a fixed-time offset is
        // in seconds already.
        const double offset = keep ? 0.0 : r.kind == RequestKind::CrossFade ? r.time * length : r.time;
        const double seconds =
            r.kind == RequestKind::CrossFade ? r.duration * StateSeconds(current.state) : r.duration;
        StartTransition(r.state, offset, seconds);
        return;
    }
    }
}

// ---- time -------------------------------------------------------------------------------------

bool Animator::FireEvents(const Playhead& p, double from, double to, std::uint32_t s) {
    // Fires the events between two positions and returns false once a handler has reset the
    // animator; callers must then stop, since states and parameters may have been replaced. The
    // start is left out and the end included, so an event at 0.5 fires in the step from 0 to 0.5
    // and not again in the next. A fresh playhead includes its start too.
    const AnimationClip* clip = bound->states[p.state].clip.get();
    if (!clip || clip->events.empty()) return true;
    // Hold the clip: an event may swap the controller away.
    const auto keep = bound->states[p.state].clip;
    const bool loop = bound->states[p.state].loop;
    const bool inclusive = p.fresh;
    const double len = clip->length;
    auto fire = [&](const AnimationEvent& e) {
        Dispatch(e, *clip);
        return serial == s;
    };
    // A step of zero length counts as forward, so a fresh playhead still fires an event at its
    // start even when it does not move.
    if (to >= from) {
        auto inside = [&](double t) { return (t > from || (inclusive && t == from)) && t <= to; };
        if (!loop) {
            for (auto& e : clip->events)
                if (inside(e.time) && !fire(e)) return false;
            return true;
        }
        // Each event recurs at its time plus k clip lengths. With length 2 and a step from 3.5 to
        // 4.5, k runs from 0 to 2, and an event at 0.25 is tried at 0.25, 2.25 and 4.25; only the
        // last is inside. Starting one loop early matters for a fresh start at 2 with an event at
        // the clip's end: that moment belongs to loop 0, while the division gives 1.
        const long k0 = static_cast<long>(std::floor(from / len)) - 1;
        const long k1 = std::min(static_cast<long>(std::floor(to / len)), k0 + kMaxLoopsPerUpdate);
        for (long k = k0; k <= k1; ++k)
            for (auto& e : clip->events)
                if (inside(e.time + k * len) && !fire(e)) return false;
        return true;
    }
    // Playing backwards: the playhead meets the events in reverse.
    auto inside = [&](double t) { return (t < from || (inclusive && t == from)) && t >= to; };
    if (!loop) {
        for (auto it = clip->events.rbegin(); it != clip->events.rend(); ++it)
            if (inside(it->time) && !fire(*it)) return false;
        return true;
    }
    const long k0 = static_cast<long>(std::floor(from / len)) + 1;
    const long k1 = std::max(static_cast<long>(std::floor(to / len)), k0 - kMaxLoopsPerUpdate);
    for (long k = k0; k >= k1; --k)
        for (auto it = clip->events.rbegin(); it != clip->events.rend(); ++it)
            if (inside(it->time + k * len) && !fire(*it)) return false;
    return true;
}

// The new position is stored before any event fires: handlers see the playhead where it has
// arrived, and a reset made by one is not overwritten afterwards. FireEvents works on a copy that
// still has the old fresh flag.
bool Animator::MovePlayhead(Playhead& p, double to, std::uint32_t s) {
    const double from = p.time;
    const Playhead before = p;
    p.time = to;
    p.fresh = false;
    return FireEvents(before, from, to, s);
}

// Calls the event's method on each component of the animator's node that has it, limited to one
// type and its derived types when the event names one that is registered.
void Animator::Dispatch(const AnimationEvent& e, const AnimationClip& clip) {
    Node* node = GetNode();
    if (!node) return;
    const TypeInfo* only = e.typeName.empty() ? nullptr : TypeRegistry::Find(e.typeName);
    // The handler may add or remove components: go by ids taken before the first call.
    receivers.clear();
    for (auto& c : node->Components())
        receivers.push_back(c->GetInstanceId());
    bool received = false;
    for (ObjectId id : receivers) {
        auto* c = dynamic_cast<Component*>(ObjectTable::Resolve(id));
        // An earlier handler may have destroyed this component or moved it to another node; either
        // way it is passed over. Components added by a handler are not called for this event.
        if (!c || c->IsBeingDestroyed() || c->GetNode() != node) continue;
        const TypeInfo* type = c->GetTypeInfo();
        if (!type || (only && !type->IsA(only))) continue;
        const MethodInfo* m = type->FindMethod(e.method);
        if (!m) continue;
        // Set before the call, so an argument that does not fit is reported as such and not also
        // as a missing receiver.
        received = true;
        std::string error;
        if (!InvokeMethod(*c, *m, e.argument, &error))
            Log::Once("anim-event-arg:" + clip.name + ":" + e.method + ":" + node->Path(), LogLevel::Error,
                      "animation event \"" + e.method + "\" of clip \"" + clip.name + "\" on " +
                          node->Path() + ": " + error);
    }
    if (!received)
        Log::Once("anim-event:" + clip.name + ":" + e.method + ":" + node->Path(), LogLevel::Error,
                  "animation event \"" + e.method + "\" of clip \"" + clip.name + "\" has no receiver on " +
                      node->Path());
}

// Plays a step that already includes Animator::speed and may be negative. Each pass of the loop
// either finishes the step or plays up to one exit time, starts that transition and goes round
// with the time left. False means a handler reset the animator.
bool Animator::Advance(double seconds, std::uint32_t s) {
    for (int round = 0;; ++round) {
        if (inTransition) {
            // During a fade both states move by the whole step, the old one first, and no exit
            // times are tested. If its events reset the animator, the next playhead must not be
            // touched.
            if (!MovePlayhead(current, current.time + seconds * StateRate(current.state), s)) return false;
            if (!MovePlayhead(next, next.time + seconds * StateRate(next.state), s)) return false;
            // The absolute value lets a fade complete when the animator runs backwards too.
            transitionElapsed += std::abs(seconds);
            if (transitionElapsed >= transitionDuration) {
                current = next;
                inTransition = false;
            }
            return true;
        }
        const double rate = StateRate(current.state);
        const double from = current.time;
        const double to = from + seconds * rate;
        const double len = bound->states[current.state].ClipLength();
        // The first exit time the playhead passes in this step, among transitions whose other
        // conditions hold now.
        const AnimatorTransition* hit = nullptr;
        double hitTime = 0;
        // Exit times count only while the playhead moves forward. Once the limit of passes is
        // reached, the rest of the step plays without testing them, which keeps chained instant
        // transitions from looping forever.
        if (to > from && round < kMaxTransitionsPerUpdate) {
            const double n0 = from / len, n1 = to / len;
            auto consider = [&](const AnimatorTransition& t, bool any) {
                if (!t.hasExitTime || !Allowed(t, any) || !ConditionsHold(t)) return;
                // Moves an exit time below 1 to its next occurrence after the start. For 0.75, a
                // start at 2.5 loops gives 2.75, a start at 2.8 gives 3.75, and one at 0.2 leaves
                // 0.75. A start exactly on 0.75 gives 1.75, so the same exit is not met twice.
                double at = t.exitTime;
                // Below 1 the exit time comes round again every loop; from 1 on it passes once.
                if (at < 1) at += std::max(0.0, std::floor(n0 - at) + 1);
                if (!(at > n0 && at <= n1)) return;
                // The earliest exit wins; on a tie the first one considered stays, so any-state
                // transitions go before the state's own.
                if (!hit || at * len < hitTime) {
                    hit = &t;
                    hitTime = at * len;
                }
            };
            for (auto& t : bound->anyStateTransitions)
                consider(t, true);
            for (auto& t : bound->states[current.state].transitions)
                consider(t, false);
        }
        if (!hit) return MovePlayhead(current, to, s);
        // Fires events up to and including the exit time before leaving the state. A true result
        // means no reset took place, so the chosen transition still points into the bound
        // controller.
        if (!MovePlayhead(current, hitTime, s)) return false;
        // The handlers of the events just fired may have changed parameters; the transition
        // was chosen before them and goes ahead.
        const bool forward = seconds > 0;
        // Converts clip time back to animator time. With rate 2, a 0.5 second step from 1.0 that
        // meets an exit at 1.5 has used 0.25 seconds, leaving 0.25 for the target.
        seconds -= (hitTime - from) / rate;
        // Rounding must not turn the rest of the step around.
        if (forward ? seconds < 0 : seconds > 0) seconds = 0;
        ConsumeTriggers(*hit);
        StartTransition(*hit);
    }
}

// Samples first and writes afterwards, so each property is written at most once per update. The
// marks are bits: 1 for the current state, 2 for the transition's target, 3 for both.
void Animator::WriteValues(std::uint32_t s) {
    auto sampleInto = [&](const Playhead& p, std::vector<AnimationSample>& out, std::uint8_t mark) {
        const AnimatorState& st = bound->states[p.state];
        // A state without a clip marks nothing, so the properties keep what they had.
        if (!st.clip) return;
        const float t = st.clip->LocalTime(p.time, st.loop);
        for (std::size_t i = 0; i < st.clip->tracks.size(); ++i) {
            const int prop = st.trackProperty[i];
            st.clip->tracks[i].Sample(t, out[prop]);
            touched[prop] |= mark;
        }
    };
    std::fill(touched.begin(), touched.end(), 0);
    sampleInto(current, sourceValues, 1);
    if (inTransition) sampleInto(next, targetValues, 2);
    // Weight of the target: 0.1 seconds into a 0.4 second fade gives 0.25.
    const float w =
        inTransition ? static_cast<float>(std::clamp(transitionElapsed / transitionDuration, 0.0, 1.0)) : 0;
    for (std::size_t prop = 0; prop < touched.size(); ++prop) {
        const std::uint8_t m = touched[prop];
        if (!m) continue;
        const AnimatedProperty& p = bound->properties[prop];
        PropertyBinding& b = bindings[prop];
        // A property that only the state being left animates is written at full strength through
        // the whole fade.
        if (m == 1) {
            b.Write(sourceValues[prop]);
        } else {
            // Blend toward the target: from the source's value, or, for a property the source
            // does not animate, from the value it had when the transition began.
            const AnimationSample& from = m == 3 ? sourceValues[prop] : snapshot[prop];
            // Values that cannot be mixed switch to the target halfway. Until then, one that only
            // the target animates is not written at all.
            if (p.Discrete()) {
                if (w >= 0.5f)
                    b.Write(targetValues[prop]);
                else if (m == 3)
                    b.Write(from);
            } else {
                // Starts from the target's sample and mixes only the components in use: from 10 to
                // 20 at weight 0.25 gives 12.5.
                AnimationSample out = targetValues[prop];
                for (int i = 0; i < p.Width(); ++i)
                    out.v[i] = from.v[i] + (targetValues[prop].v[i] - from.v[i]) * w;
                b.Write(out);
            }
        }
        // Writing an active flag can deactivate this animator's own node, which resets it.
        if (serial != s) return;
    }
}

// The order matters: binding precedes requests and transitions because a starting fade reads
// current values, and a request is applied before conditions so that the requested state's
// transitions are the ones tested. A step of zero still fires start events and writes values.
void Animator::Tick(float dt) {
    Sync();
    if (!bound || bound->states.empty() || current.state < 0) return;
    // Taken after Sync, since a bind there raises the serial itself.
    const std::uint32_t s = serial;
    if (bindingsDirty) BindProperties();
    ApplyRequest();
    if (!inTransition) TryConditionTransition();
    double step = static_cast<double>(dt) * speed;
    if (!std::isfinite(step)) step = 0;
    // After a reset in mid-update nothing is written, so the old state's values do not land on top
    // of the restored defaults.
    if (!Advance(step, s)) return;
    WriteValues(s);
}

// ---- registration -----------------------------------------------------------------------------

namespace {

// Lets content (buttons, clip events) call the animator's one-argument operations by name.
template <void (Animator::*Fn)(std::string_view)> void AddTextMethod(TypeInfo& info, const char* name) {
    // The string made by makeArg is what call later receives as its untyped argument. The object
    // pointer is cast back through Component, so callers must pass a Component pointer.
    MethodInfo m;
    m.name = name;
    m.argument = DescOf<std::string>();
    m.makeArg = [] { return std::static_pointer_cast<void>(std::make_shared<std::string>()); };
    m.call = [](void* self, void* arg) {
        (static_cast<Animator*>(static_cast<Component*>(self))->*Fn)(*static_cast<std::string*>(arg));
    };
    info.methods.push_back(std::move(m));
}

} // namespace

KAMI_REGISTER_TYPES {
    RegisterEnum<AnimatorUpdateMode>("Animator.UpdateMode");
    Register<Animator>("Animator")
        .KAMI_FIELD(controller)
        .KAMI_FIELD(updateMode)
        .KAMI_RUNTIME(speed)
        // An event with no receiver would only be reported when its clip first plays.
        .Check([](const Animator& a, std::vector<std::string>& problems) {
            // Without a controller or a node there are no events or receivers to compare.
            const Node* node = a.GetNode();
            if (!a.controller || !node) return;
            // States may share a clip; each pair of clip and method is reported once.
            std::set<std::string> reported;
            for (const AnimatorState& state : a.controller->states) {
                if (!state.clip) continue;
                for (const AnimationEvent& e : state.clip->events) {
                    const TypeInfo* only = e.typeName.empty() ? nullptr : TypeRegistry::Find(e.typeName);
                    bool received = false;
                    for (auto& c : node->Components()) {
                        const TypeInfo* type = c->GetTypeInfo();
                        // Matches by type and method name as Dispatch does, so a problem listed
                        // here is one that would be logged when the event fires.
                        if (type && (!only || type->IsA(only)) && type->FindMethod(e.method)) received = true;
                    }
                    if (!received && reported.insert(state.clip->name + ":" + e.method).second)
                        problems.push_back("animation event \"" + e.method + "\" of clip \"" +
                                           state.clip->name + "\" has no receiver on the node");
                }
            }
        });
    TypeInfo& info = TypeRegistry::Add("Animator", std::type_index(typeid(Animator)));
    {
        MethodInfo m;
        m.name = "Play";
        m.argument = DescOf<std::string>();
        m.makeArg = [] { return std::static_pointer_cast<void>(std::make_shared<std::string>()); };
        m.call = [](void* self, void* arg) {
            // Written out by hand because Play takes further parameters and does not fit
            // AddTextMethod. Their defaults apply, so calling it by name for the state already
            // playing does not restart it.
            static_cast<Animator*>(static_cast<Component*>(self))->Play(*static_cast<std::string*>(arg));
        };
        info.methods.push_back(std::move(m));
    }
    AddTextMethod<&Animator::SetTrigger>(info, "SetTrigger");
    AddTextMethod<&Animator::ResetTrigger>(info, "ResetTrigger");
}

} // namespace kami
