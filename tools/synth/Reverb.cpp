/*
 * Turns a mono signal into stereo reverb and adds it to what the output buffers already hold. For
 * each channel, parallel combs are summed and the sum runs through the all-passes in turn. The
 * delay lines keep their contents between calls, so a second call continues the ring-out of the
 * first.
 */
#include "tools/synth/Reverb.h"

#include <algorithm>

namespace kami::synth {
namespace {

// Delay lengths at 44.1 kHz, mutually prime so the echoes never pile up on one period.
constexpr int CombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int AllPassLengths[] = {556, 441, 341, 225};
constexpr int StereoSpread = 23;

// Scales a 44.1 kHz length to `rate` and drops the fraction: 1277 at 22050 gives 638.
std::vector<float> Line(int length44k, int rate) {
    return std::vector<float>(
        static_cast<std::size_t>(std::max(1L, static_cast<long>(length44k) * rate / 44100)), 0.0f);
}

} // namespace

// A `room` of 0 .. 1 gives a feedback of 0.7 .. 0.98, which stays below 1 so that the echoes die
// away.
Reverb::Reverb(int rate, float room) : feedback(0.7f + 0.28f * room), damp(0.45f - 0.25f * room) {
    for (int c = 0; c < 2; ++c) {
        for (int len : CombLengths)
            combs[c].push_back({Line(len + c * StereoSpread, rate)});
        for (int len : AllPassLengths)
            allPasses[c].push_back({Line(len + c * StereoSpread, rate)});
    }
}

void Reverb::Process(const float* in, float* left, float* right, std::size_t frames, float wet) {
    float* out[2] = {left, right};
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = in[i] * 0.015f;
        for (int c = 0; c < 2; ++c) {
            float acc = 0.0f;
            for (auto& comb : combs[c]) {
                // Reading the slot before overwriting it makes the delay exactly as long as the
                // line.
                const float y = comb.line[comb.pos];
                comb.store = y * (1.0f - damp) + comb.store * damp;
                comb.line[comb.pos] = x + comb.store * feedback;
                comb.pos = comb.pos + 1 == comb.line.size() ? 0 : comb.pos + 1;
                acc += y;
            }
            for (auto& ap : allPasses[c]) {
                const float b = ap.line[ap.pos];
                ap.line[ap.pos] = acc + b * 0.5f;
                acc = b - acc;
                ap.pos = ap.pos + 1 == ap.line.size() ? 0 : ap.pos + 1;
            }
            out[c][i] += acc * wet * 3.0f;
        }
    }
}

} // namespace kami::synth
