#pragma once

#include "platform/anim/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

enum class AnimatorParameterType { Trigger, Bool, Int, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// Trigger: If. Bool: If / IfNot. Int: Equals, NotEqual, Greater, Less. Float: Greater, Less.
enum class ConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0; // int thresholds are whole numbers
};

struct AnimatorTransition {
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1; // normalised time of the source state
    float duration = 0; // cross-fade: normalised to the source state's length, or seconds
    bool fixedDuration = false;
    float offset = 0;                // normalised start time of the target
    bool canTransitionToSelf = true; // any-state transitions only
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip; // none: a still state of one second
    float speed = 1;
    bool loop = false;
    int speedParameter = -1; // float parameter multiplying the speed
    std::vector<AnimatorTransition> transitions;
    // For each track of the clip, its index in the controller's property table.
    std::vector<int> trackProperty;

    [[nodiscard]] float ClipLength() const { return clip ? clip->length : 1.0f; }
};

// A state machine of one layer: parameters, states with their clips, transitions, a default
// state. Shared by every animator that uses it; all per-animator state lives in the Animator.
struct AnimatorController final : Asset {
    static constexpr const char* AssetKind = "controller";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    int defaultState = 0;
    // Every property some clip of this controller animates, once.
    std::vector<AnimatedProperty> properties;

    [[nodiscard]] int FindState(std::string_view name) const;
    [[nodiscard]] int FindParameter(std::string_view name) const;
    [[nodiscard]] bool HasAnimations() const;
    // Fills the property table and each state's track indices (after the states are set up).
    void IndexProperties();
};

} // namespace kami
