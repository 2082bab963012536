/*
 * Measures the time and the heap allocations of one engine frame while 200 animators play. One
 * controller, parsed from the text below, is shared by them all, and its tracks drive the child
 * named Item under each animator's node. Setup and a few warm-up frames run before the timed loop,
 * so the figures describe frames in steady play.
 */
#include "bench/support/Allocations.h"
#include "platform/anim/AnimationLoader.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Stands in for a picture component: a colour and a fill amount to animate.
class BenchTint final : public kami::Component {
public:
    kami::Color color;
    float fill = 1;
};

// The tracks name their targets as text, such as BenchTint.color, so the type and its two fields
// have to be registered under those names.
KAMI_REGISTER_TYPES {
    kami::Register<BenchTint>("BenchTint").KAMI_FIELD(color).KAMI_FIELD(fill);
}

// Five tracks: position, scale, rotation, colour and fill of a child, looping, with a
// cross-fade between two such states now and then.
const char* const kController = R"(
parameters: [{name: swap, type: trigger}]
states:
  - name: Bob
    clip: Bob
    loop: true
    transitions: [{to: Sway, conditions: [swap], duration: 0.25}]
  - name: Sway
    clip: Sway
    loop: true
    transitions: [{to: Bob, conditions: [swap], duration: 0.25}]
clips:
  Bob:
    length: 1.5
    tracks:
      - {path: Item, property: anchoredPosition, interpolation: smooth, keys: [[0, [0, 0]], [0.75, [0, 40]], [1.5, [0, 0]]]}
      - {path: Item, property: localScale, keys: [[0, [1, 1, 1]], [0.5, [1.1, 0.9, 1]], [1, [0.9, 1.1, 1]], [1.5, [1, 1, 1]]]}
      - {path: Item, property: localEulerAngles.z, keys: [[0, -5], [0.75, 5], [1.5, -5]]}
      - {path: Item, property: BenchTint.color, keys: [[0, [1, 1, 1, 1]], [1.5, [1, 0.8, 0.8, 1]]]}
      - {path: Item, property: BenchTint.fill, keys: [[0, 0], [1.5, 1]]}
  Sway:
    length: 1
    tracks:
      - {path: Item, property: anchoredPosition, keys: [[0, [-20, 0]], [0.5, [20, 0]], [1, [-20, 0]]]}
      - {path: Item, property: localScale, keys: [[0, [1, 1, 1]]]}
      - {path: Item, property: localEulerAngles.z, keys: [[0, 0], [1, 360]]}
      - {path: Item, property: BenchTint.color.a, keys: [[0, 1], [0.5, 0.5], [1, 1]]}
      - {path: Item, property: BenchTint.fill, keys: [[0, 1], [1, 0]]}
)";

void BM_FrameOf200Animators(benchmark::State& state) {
    kami::Engine engine;
    kami::InstallAnimation(engine);
    std::string error;
    auto controller = kami::AnimationLoader::ParseController(kController, "bench.yaml", error);
    // A controller that does not parse ends the benchmark with the parser's message, before the
    // timed loop is entered.
    if (!controller) {
        state.SkipWithError(error.c_str());
        return;
    }
    kami::Node* root = engine.CreateRoot("Canvas");
    std::vector<kami::Animator*> animators;
    for (int i = 0; i < 200; ++i) {
        kami::Node* n = root->CreateChild("Figure" + std::to_string(i));
        // The child must be called Item, since that is the path given in each track.
        n->CreateChild("Item")->AddComponent<BenchTint>();
        auto* a = n->AddComponent<kami::Animator>();
        a->controller = controller;
        animators.push_back(a);
    }
    // Warm up: bindings, start times spread over the clip, some animators mid-fade.
    for (int i = 0; i < 200; ++i)
        animators[i]->Play("Bob", 0, static_cast<float>(i) / 200);
    for (int i = 0; i < 3; ++i)
        engine.Step(1.0 / 60.0);
    // Every fourth animator, 50 in all, gets the trigger. A fade of 0.25 s spans 15 frames of 1/60
    // s, so after the single step below the timed loop begins with these fades under way.
    for (int i = 0; i < 200; i += 4)
        animators[i]->SetTrigger("swap");
    engine.Step(1.0 / 60.0);

    // The counter is read after the warm-up, so only what the timed frames allocate is in the
    // difference; divided by the iterations it gives a mean per frame.
    const long before = kami::bench::Allocations();
    for (auto _ : state)
        engine.Step(1.0 / 60.0);
    state.counters["allocs/frame"] =
        static_cast<double>(kami::bench::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["animators"] = 200;
}
BENCHMARK(BM_FrameOf200Animators)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
