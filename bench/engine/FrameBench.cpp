#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation of the process is counted, so the benchmark can show that a steady frame
// allocates nothing.
static std::atomic<long> allocations{0};
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
        kami::Node* panel = root->CreateChild("Panel" + std::to_string(p));
        panel->AddComponent<Idle>();
        for (int i = 0; i < 49; ++i)
            panel->CreateChild("Item" + std::to_string(i))->AddComponent<Idle>();
    }
    for (int i = 0; i < 3; ++i)
        engine.Step(1.0 / 60.0); // warm up: starts, order list, capacities
    long before = allocations.load();
    for (auto _ : state)
        engine.Step(1.0 / 60.0);
    long steady = allocations.load() - before;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(steady) / static_cast<double>(state.iterations()));
    state.counters["components"] = static_cast<double>(engine.UpdateListSize());
}
BENCHMARK(BM_FrameOf2000Nodes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
