#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kami::synth::test {

// One channel of interleaved samples.
inline std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel) {
    std::vector<float> out;
    out.reserve(interleaved.size() / static_cast<std::size_t>(channels));
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size();
         i += static_cast<std::size_t>(channels))
        out.push_back(interleaved[i]);
    return out;
}

// How far a sample strays from the straight line through the two before it; a click is a sample
// no smooth signal would reach.
inline float Kink(float a, float b, float c) {
    return std::abs(c - (2.0f * b - a));
}

// The largest kink within `window` samples on either side of the join of a loop's end to its
// start, the join itself left out: what the signal does there anyway.
inline float KinkNearJoin(const std::vector<float>& x, std::size_t window) {
    const std::size_t n = x.size();
    float worst = 0.0f;
    for (std::size_t i = 2; i < window; ++i) {
        worst = std::max(worst, Kink(x[i - 2], x[i - 1], x[i]));
        worst = std::max(worst, Kink(x[n - 1 - i], x[n - i], x[n + 1 - i]));
    }
    return worst;
}

// The kinks around the join of a loop's end to its start.
inline float JoinKink(const std::vector<float>& x) {
    const std::size_t n = x.size();
    return std::max(Kink(x[n - 2], x[n - 1], x[0]), Kink(x[n - 1], x[0], x[1]));
}

// The jump from a loop's last sample to its first.
inline float JoinStep(const std::vector<float>& x) {
    return std::abs(x.front() - x.back());
}

inline float Peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::abs(v));
    return p;
}

inline double Decibels(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

} // namespace kami::synth::test
