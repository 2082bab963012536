/*
 * Measures the pitch tracker on a steady looping tone, first its analysis alone and then whole
 * frames with the maximum number of notes alive. Both benchmarks build the same Scene, step it
 * until it is in the state they need, and only then read the allocation counter and start timing.
 */
#include "bench/support/Allocations.h"
#include "minigames/NoteGame.h"
#include "minigames/PitchTracker.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

// Makes a mono sine at 48000 samples a second. The 440 Hz tone of 10 s used below holds 4400 whole
// cycles, so it loops without a jump.
std::shared_ptr<kami::AudioClipAsset> Tone(double hz, double seconds) {
    const int rate = 48000;
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.8f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    auto asset = std::make_shared<kami::AudioClipAsset>();
    asset->clip = kami::AudioClip::FromSamples(std::move(s), 1, rate, "tone");
    return asset;
}

struct Scene {
    // The engine is declared first because the audio system and the canvas are made from it;
    // members are also destroyed in reverse, so it goes last.
    kami::Engine engine;
    kami::AudioSystem audio{engine, false};
    kami::Node* canvas = engine.CreateRoot("Canvas");
    PitchTracker* tracker = nullptr;
    kami::AudioSource* source = nullptr;

    explicit Scene(float fallSpeed) {
        kami::Node* pattern = canvas->CreateChild("Note");
        // The pattern stays inactive: it is what the tracker is given to copy notes from, not a
        // falling note itself.
        pattern->SetActive(false);
        pattern->rect.sizeDelta = {120, 120};
        pattern->AddComponent<kami::Image>();
        pattern->AddComponent<FallingNote>()->speed = fallSpeed;
        kami::Node* node = canvas->CreateChild("Tracker");
        // The node is kept inactive while its source and tracker are wired up, and switched on
        // only when their fields are set. The source's output group and the tracker's masterMixer
        // have to name the same group.
        node->SetActive(false);
        source = node->AddComponent<kami::AudioSource>();
        source->outputGroup = "analysis";
        source->clip = Tone(440, 10);
        source->loop = true;
        tracker = node->AddComponent<PitchTracker>();
        tracker->pos = pattern;
        tracker->masterMixer = "analysis";
        node->SetActive(true);
        source->Play();
    }
};

// One analysis of 1024 samples into 1024 bins of a playing tone.
void BM_OneAnalysis(benchmark::State& state) {
    Scene scene(0);
    // Ten frames let the tone play before the analysis is called directly.
    for (int i = 0; i < 10; ++i)
        scene.engine.Step(1.0 / 60.0);
    const long before = kami::bench::Allocations();
    for (auto _ : state)
        scene.tracker->AnalyzeSound();
    state.counters["allocations_per_analysis"] = kami::bench::AllocationsPerIteration(before, state);
}
BENCHMARK(BM_OneAnalysis)->Unit(benchmark::kMicrosecond);

// A frame of the game of notes with the tracker hearing a tone and 64 notes alive (the oldest
// gives way to each new one): the analysis, the note's naming, a copy and the fall of the rest.
void BM_FrameWith64Notes(benchmark::State& state) {
    Scene scene(1);
    // Runs until the note limit is reached, so each timed frame starts from a full set and not
    // from a growing one. It relies on the tracker hearing the tone, since nothing else adds
    // notes.
    while (scene.tracker->LiveNotes() < PitchTracker::maxLiveNotes)
        scene.engine.Step(1.0 / 60.0);
    const long before = kami::bench::Allocations();
    for (auto _ : state)
        scene.engine.Step(1.0 / 60.0);
    state.counters["allocations_per_frame"] = kami::bench::AllocationsPerIteration(before, state);
    state.counters["live_notes"] = scene.tracker->LiveNotes();
}
BENCHMARK(BM_FrameWith64Notes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
