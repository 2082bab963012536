/*
 * Turns a playback time into animated values: LocalTime() maps running time into the clip, and a
 * track's Sample() finds the keys around that time and blends them. Width() and Discrete() tell
 * the sampler how many components to blend and whether blending makes sense at all.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace kami {

// A property with a channel drives one component, so its width is 1 even on a vector or colour.
int AnimatedProperty::Width() const {
    if (channel >= 0) return 1;
    switch (type) {
    case AnimatedType::Vector2:
        return 2;
    case AnimatedType::Vector3:
        return 3;
    case AnimatedType::Color:
        return 4;
    default:
        return 1;
    }
}

bool AnimatedProperty::Discrete() const {
    return type == AnimatedType::Bool || type == AnimatedType::Int || type == AnimatedType::Int64 ||
           type == AnimatedType::Asset;
}

// Builds a readable label, such as "./localScale.x" for channel 0 of a property with an empty
// path.
std::string AnimatedProperty::Describe() const {
    std::string p = path.empty() ? std::string(".") : path;
    std::string what;
    switch (target) {
    case AnimatedTarget::AnchoredPosition:
        what = "anchoredPosition";
        break;
    case AnimatedTarget::SizeDelta:
        what = "sizeDelta";
        break;
    case AnimatedTarget::LocalScale:
        what = "localScale";
        break;
    case AnimatedTarget::LocalEulerAngles:
        what = "localEulerAngles";
        break;
    case AnimatedTarget::NodeActive:
        what = "active";
        break;
    case AnimatedTarget::ComponentEnabled:
        what = typeName + ".enabled";
        break;
    case AnimatedTarget::Field:
        what = typeName + "." + fieldName;
        break;
    }
    if (channel >= 0) {
        static const char* const xyz = "xyz";
        static const char* const rgba = "rgba";
        what += '.';
        what += type == AnimatedType::Color ? rgba[channel] : xyz[channel];
    }
    return p + "/" + what;
}

// Keys must be sorted by time, as the search relies on it. Times outside the keys hold the end
// value, and an empty track leaves `out` untouched.
void AnimationTrack::Sample(float t, AnimationSample& out) const {
    if (keys.empty()) return;
    if (t <= keys.front().time) {
        out = keys.front().value;
        return;
    }
    if (t >= keys.back().time) {
        out = keys.back().value;
        return;
    }
    // First key after t; the segment is [hi - 1, hi].
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const AnimationKey& k) { return time < k.time; });
    // The two early returns put t strictly between the first and last key, so both neighbours
    // exist.
    const AnimationKey& b = *it;
    const AnimationKey& a = *(it - 1);
    // The last test also keeps the division below from dividing by zero.
    if (a.interpolation == KeyInterpolation::Constant || property.Discrete() || b.time <= a.time) {
        out = a.value;
        return;
    }
    // With keys at 1 and 3, t = 1.5 gives u = 0.25, which smoothing turns into 0.15625.
    float u = (t - a.time) / (b.time - a.time);
    // Ease in and out: a cubic Hermite segment with flat tangents at both keys.
    if (a.interpolation == KeyInterpolation::Smooth) u = u * u * (3 - 2 * u);
    const int w = property.Width();
    for (int i = 0; i < w; ++i)
        out.v[i] = a.value.v[i] + (b.value.v[i] - a.value.v[i]) * u;
}

// When looping, a clip of length 2 maps 5 to 1 and -0.5 to 1.5, and the length must not be zero.
// Otherwise time is held at the clip's ends.
float AnimationClip::LocalTime(double t, bool looping) const {
    const double len = length;
    if (looping) {
        double m = std::fmod(t, len);
        if (m < 0) m += len;
        return static_cast<float>(m);
    }
    return static_cast<float>(std::clamp(t, 0.0, len));
}

} // namespace kami
