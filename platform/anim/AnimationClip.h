#pragma once

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/Value.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kami {

// How a key's value moves toward the next key's.
enum class KeyInterpolation { Constant, Linear, Smooth };

// What a track writes on its node.
enum class AnimatedTarget {
    AnchoredPosition,
    SizeDelta,
    LocalScale,
    LocalEulerAngles,
    NodeActive,
    ComponentEnabled,
    Field
};

// The C++ type of the property a track writes (for a registered field: the field's type).
enum class AnimatedType { Float, Double, Int, Int64, Bool, Vector2, Vector3, Color, Asset };

// One animatable property, named relative to the animator's node: "Bag" + "anchoredPosition.y",
// "Icon" + "Image.color", "Button" + "Button.enabled", "" + "active".
struct AnimatedProperty {
    std::string path; // empty: the animator's own node
    AnimatedTarget target = AnimatedTarget::AnchoredPosition;
    std::string typeName;  // component type (ComponentEnabled, Field)
    std::string fieldName; // registered field (Field)
    AnimatedType type = AnimatedType::Vector2;
    int channel = -1;      // one component (x, y, z / r, g, b, a) of a vector or colour; -1: all
    std::string assetKind; // Asset

    // Floats in one sample of this property.
    [[nodiscard]] int Width() const;
    // Bools, numbers of a step, assets: never blended, keys always hold.
    [[nodiscard]] bool Discrete() const;
    [[nodiscard]] std::string Describe() const;
    [[nodiscard]] bool SameAs(const AnimatedProperty& o) const {
        return path == o.path && target == o.target && typeName == o.typeName && fieldName == o.fieldName &&
               channel == o.channel;
    }
};

// A value of a property: up to four floats (bools and ints as 0/1 and whole numbers) or an asset.
struct AnimationSample {
    std::array<float, 4> v{};
    std::shared_ptr<Asset> asset;
};

struct AnimationKey {
    float time = 0;
    AnimationSample value;
    KeyInterpolation interpolation = KeyInterpolation::Linear; // toward the next key
};

struct AnimationTrack {
    AnimatedProperty property;
    std::vector<AnimationKey> keys; // sorted by time, at least one

    // The value at clip time `t` (0..length); before the first key the first value, after the
    // last the last.
    void Sample(float t, AnimationSample& out) const;
};

// A named method called on the components of the animator's node when the playhead passes `time`.
struct AnimationEvent {
    float time = 0;
    std::string method;
    std::string typeName; // only components of this type (and its subtypes); empty: every one
    Value argument;       // null: none
};

struct AnimationClip final : Asset {
    // Not "clip": audio clips are clips too.
    static constexpr const char* AssetKind = "animclip";

    std::string name;
    float length = 1; // seconds, > 0
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events; // sorted by time

    // Clip time of playhead time `t` (seconds, unbounded): modulo the length for a looping clip,
    // clamped to the clip for the others.
    [[nodiscard]] float LocalTime(double t, bool looping) const;
};

} // namespace kami
