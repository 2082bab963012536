#pragma once

#include <cstddef>
#include <vector>

namespace kami::synth {

// A small room: parallel damped combs into series all-passes, the right channel's delays a little
// longer than the left's so the two decorrelate into width.
class Reverb final {
public:
    Reverb(int rate, float room);

    // Adds the wet signal of mono `in` to `left` and `right`, scaled by `wet`.
    void Process(const float* in, float* left, float* right, std::size_t frames, float wet);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    std::vector<Comb> combs[2];
    std::vector<AllPass> allPasses[2];
    float feedback;
    float damp;
};

} // namespace kami::synth
