#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/engine/Log.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace kami::test {

inline constexpr double Pi = 3.14159265358979323846;

// `seconds` of a sine (same on every channel), starting at phase 0.
inline std::shared_ptr<const AudioClip> Sine(double hz, int rate, double seconds, float amplitude = 1.0f,
                                             int channels = 1) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = amplitude * static_cast<float>(std::sin(2 * Pi * hz * i / rate));
    return AudioClip::FromSamples(std::move(s), channels, rate, "sine");
}

// A stereo clip holding one value, so a mix of several can be read off a single sample.
inline std::shared_ptr<const AudioClip> Constant(float value, int rate, double seconds) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    return AudioClip::FromSamples(std::vector<float>(frames * 2, value), 2, rate, "constant");
}

// Frequency from the rising zero crossings, each placed by linear interpolation between samples.
inline double ZeroCrossingHz(std::span<const float> s, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

inline std::vector<float> Channel(std::span<const float> interleaved, int channels, int channel) {
    std::vector<float> out;
    for (std::size_t i = channel; i < interleaved.size(); i += channels)
        out.push_back(interleaved[i]);
    return out;
}

inline float MaxAbs(std::span<const float> s) {
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    return m;
}

inline double Rms(std::span<const float> s) {
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

// Collects log lines for the lifetime of the object and keeps them off standard error.
class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        Log::SetSink([](LogLevel, std::string_view m) { Lines().emplace_back(m); });
        Log::SetQuiet(true);
    }
    ~LogCapture() {
        Log::SetSink(nullptr);
        Log::SetQuiet(false);
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
};

} // namespace kami::test
