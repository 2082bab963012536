#pragma once

#include <benchmark/benchmark.h>

namespace kami::bench {

// Every heap allocation of the benchmark's process is counted (not under AddressSanitizer, which
// owns the allocator: there the count stays 0), so a benchmark can show what its steady state
// allocates.
[[nodiscard]] long Allocations();

// Allocations since `before` per iteration of `state`, as a counter of the benchmark's report.
inline benchmark::Counter AllocationsPerIteration(long before, const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(Allocations() - before) /
                              static_cast<double>(state.iterations()));
}

} // namespace kami::bench
