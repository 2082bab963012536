#pragma once

#include "platform/anim/AnimatorController.h"
#include "platform/anim/PropertyBinding.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace kami {

KAMI_NAMESPACE_ENUM(AnimatorUpdateMode, Normal = 0, UnscaledTime = 1);

struct AnimatorStateInfo {
    // Elapsed time over the clip's length: the integer part counts completed plays, and it keeps
    // growing past 1 whether or not the state loops.
    float normalizedTime = 0;
    float length = 0;          // seconds one play of the state takes at its speed
    float speed = 1;           // the state's speed times its multiplier parameter
    float speedMultiplier = 1; // the multiplier parameter alone (1 without one)
    bool loop = false;
    std::string_view name; // valid while the controller is assigned

    [[nodiscard]] bool IsName(std::string_view n) const;
};

struct AnimatorTransitionInfo {
    float normalizedTime = 0; // 0..1 through the cross-fade
    float duration = 0;       // seconds
};

// Plays an animator controller on its node and the node's descendants.
//
// Play and cross-fade requests take effect at the animator's next update (after Update and
// routines, before LateUpdate): reading the state in the same frame still shows the previous
// one, and of several requests in one frame the last is the one that plays. A request made while
// the animator is disabled or inactive waits for its next update. Parameters change at once.
// Triggers stay set until a transition consumes them; transitions are not evaluated while a
// cross-fade runs, so a trigger set then waits for its end.
//
// Clip events call the named registered method on every component of the animator's own node
// that has it (disabled ones too, children not), each time the playhead passes the event.
//
// Deactivating the node resets the animator: animated properties go back to the values they had
// when it first bound them, the default state starts again at 0, parameters return to their
// defaults. Disabling only the animator freezes it where it is; enabling it resumes.
//
// Only what the current state (and, during a cross-fade, its target) animates is written;
// anything else keeps its value.
class Animator final : public Component {
public:
    // "Time omitted": play a state from 0 unless it is already the current one, which then
    // continues without a restart.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Animator();
    ~Animator() override;

    // Designer fields. A new controller is taken up at the next use of the animator and starts
    // from its default state.
    std::shared_ptr<AnimatorController> controller;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Runtime: playback multiplier of the whole animator.
    float speed = 1;

    // ---- requests (layer 0; -1 means "any layer", which is the same here)
    void Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0);

    // ---- parameters
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    [[nodiscard]] int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    [[nodiscard]] float GetFloat(std::string_view name) const;

    // ---- state
    [[nodiscard]] AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The target of a running transition; all zero outside one.
    [[nodiscard]] AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    [[nodiscard]] bool IsInTransition(int layer) const;
    [[nodiscard]] AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    // A controller is assigned and at least one of its states has a clip.
    [[nodiscard]] bool HasAnimations() const;
    // The controller has a state of that name.
    [[nodiscard]] bool HasState(std::string_view state) const;
    // A play or cross-fade request waits for the next update: the state read now is the old one.
    [[nodiscard]] bool HasPendingRequest() const { return pending.kind != RequestKind::None; }

    // Back to the default state at 0 with default parameters (what deactivation does).
    void Rebind();

    // Advances by `seconds` of the animator's clock (scaled or real time, before `speed`):
    // applies the pending request, runs transitions, moves the playheads, fires clip events and
    // writes the animated values. The animation system calls this once per frame.
    void Tick(float seconds);

    void Awake() override;
    void OnHierarchyDeactivated() override;

private:
    struct Playhead {
        int state = -1;
        double time = 0;   // clip seconds since the state started, unbounded
        bool fresh = true; // not advanced yet: an event at its exact start time still fires
    };
    struct ParameterValue {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    enum class RequestKind { None, Play, CrossFade, CrossFadeFixed };
    struct Request {
        RequestKind kind = RequestKind::None;
        int state = -1;
        float time = kKeepTime; // normalised (Play, CrossFade) or seconds (CrossFadeFixed)
        float duration = 0;
    };

    void Sync();
    void Bind(const std::shared_ptr<AnimatorController>& c);
    void ResetState();
    void RestoreDefaults();
    void BindProperties();
    int StateForRequest(std::string_view state, int layer, const char* what);
    const ParameterValue* Parameter(std::string_view name, AnimatorParameterType type,
                                    const char* what) const;
    [[nodiscard]] AnimatorStateInfo InfoOf(const Playhead& p) const;
    [[nodiscard]] double StateRate(int state) const;
    [[nodiscard]] double StateSeconds(int state) const;

    void ApplyRequest();
    [[nodiscard]] bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    [[nodiscard]] bool Allowed(const AnimatorTransition& t, bool fromAnyState) const;
    void TryConditionTransition();
    void StartTransition(int target, double targetTime, double seconds);
    void StartTransition(const AnimatorTransition& t);
    bool Advance(double seconds, std::uint32_t serial);
    bool MovePlayhead(Playhead& p, double to, std::uint32_t serial);
    bool FireEvents(const Playhead& p, double from, double to, std::uint32_t serial);
    void Dispatch(const AnimationEvent& e, const AnimationClip& clip);
    void WriteValues(std::uint32_t serial);

    std::shared_ptr<AnimatorController> bound;
    Playhead current;
    Playhead next;
    bool inTransition = false;
    double transitionElapsed = 0;
    double transitionDuration = 0;
    Request pending;
    std::vector<ParameterValue> parameters;
    std::vector<PropertyBinding> bindings;
    bool bindingsDirty = true;
    // Changes on every reset, so an update can tell that a clip event reset the animator under it.
    std::uint32_t serial = 0;
    // Per-frame scratch, sized once per controller.
    std::vector<AnimationSample> sourceValues, targetValues, snapshot;
    std::vector<std::uint8_t> touched;
    std::vector<ObjectId> receivers;
};

} // namespace kami
