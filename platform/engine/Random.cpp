/*
 * One shared state feeds all draws, so the same seed followed by the same calls repeats the same
 * results. Both ranges and the unit value are scaled from the 32-bit step, and each draw moves the
 * state on for later callers.
 */
#include "platform/engine/Random.h"

#include <random>

namespace kami {
namespace {

struct State {
    std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
};

State& TheState() {
    static State s;
    return s;
}

} // namespace

void Random::InitState(std::int32_t seed) {
    // Expand the seed with the same linear recurrence as a Mersenne twister's initialisation, so
    // nearby seeds give unrelated sequences.
    State& s = TheState();
    std::uint32_t v = static_cast<std::uint32_t>(seed);
    std::uint32_t* words[4] = {&s.x, &s.y, &s.z, &s.w};
    for (std::uint32_t i = 0; i < 4; ++i) {
        *words[i] = v;
        v = 1812433253u * (v ^ (v >> 30)) + i + 1;
    }
    // From an all-zero state the generator would return 0 for good.
    if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
}

void Random::SeedFromEntropy() {
    std::random_device rd;
    InitState(static_cast<std::int32_t>(rd()));
}

std::uint32_t Random::NextUInt() {
    State& s = TheState();
    std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ (t ^ (t >> 8));
    return s.w;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range uses up no draw.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the distance between two ints can overflow an int.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Scales without a modulo: for Range(1, 7) the span is 6, and a draw of 0x80000000 gives 3, so
    // the result is 4.
    return static_cast<int>(minInclusive +
                            static_cast<std::int64_t>((static_cast<std::uint64_t>(NextUInt()) * span) >> 32));
}

float Random::Value() {
    // 23 bits fit a float exactly, so both 0 and 1 can come out.
    return static_cast<float>(NextUInt() & 0x7FFFFF) / static_cast<float>(0x7FFFFF);
}

float Random::Range(float a, float b) {
    if (a > b) std::swap(a, b);
    return a + (b - a) * Value();
}

} // namespace kami
