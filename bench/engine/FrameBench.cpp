/*
 * Measures what the engine itself costs per frame when 2000 components do next to nothing in their
 * Update. The tree is built and stepped three times first, so the timed loop and the allocation
 * count cover settled frames only.
 */
#include "bench/support/Allocations.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

class Idle final : public kami::Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

KAMI_REGISTER_TYPES {
    kami::Register<Idle>("BenchIdle");
}

void BM_FrameOf2000Nodes(benchmark::State& state) {
    kami::Engine engine;
    kami::Node* root = engine.CreateRoot("Canvas");
    // A realistic shape: 40 panels of 49 nodes each, one idle component per node.
    for (int p = 0; p < 40; ++p) {
        // Each panel carries a component as well as its 49 items, so 40 * (1 + 49) gives 2000; the
        // root has none.
        kami::Node* panel = root->CreateChild("Panel" + std::to_string(p));
        panel->AddComponent<Idle>();
        for (int i = 0; i < 49; ++i)
            panel->CreateChild("Item" + std::to_string(i))->AddComponent<Idle>();
    }
    for (int i = 0; i < 3; ++i)
        engine.Step(1.0 / 60.0); // warm up: starts, order list, capacities
    long before = kami::bench::Allocations();
    for (auto _ : state)
        engine.Step(1.0 / 60.0);
    long steady = kami::bench::Allocations() - before;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(steady) / static_cast<double>(state.iterations()));
    // The engine's own count, which shows whether the components really were being updated.
    state.counters["components"] = static_cast<double>(engine.UpdateListSize());
}
BENCHMARK(BM_FrameOf2000Nodes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
