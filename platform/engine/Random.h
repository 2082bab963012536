#pragma once

#include <cstdint>

namespace kami {

// The process-wide random generator (xorshift128). Seeded from the OS at start-up unless the
// command line gives a seed; InitState re-seeds it at any time.
class Random final {
public:
    static void InitState(std::int32_t seed);
    // Uniform over [minInclusive, maxExclusive); returns `minInclusive` when the range is empty.
    [[nodiscard]] static int Range(int minInclusive, int maxExclusive);
    // Uniform over [a, b], both ends included; the bounds may come in either order.
    [[nodiscard]] static float Range(float a, float b);
    // Uniform over [0, 1].
    [[nodiscard]] static float Value();
    [[nodiscard]] static std::uint32_t NextUInt();
    static void SeedFromEntropy();
};

} // namespace kami
