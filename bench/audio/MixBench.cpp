#include "platform/audio/Mixer.h"
#include "platform/audio/MixerSource.h"

#include <fstream>
#include <iterator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace kami {
namespace {

constexpr int Sources = 16;
constexpr int DeviceBlock = 1024; // frames per device callback

// Ten seconds of a few partials plus noise, so no clip is cheaper to read than music.
std::shared_ptr<const AudioClip> MusicLike(int rate, int channels, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const std::size_t frames = static_cast<std::size_t>(rate) * 10;
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const float v = static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 220 * t) +
                                           0.2 * std::sin(2 * 3.14159265 * 660 * t) +
                                           0.1 * std::sin(2 * 3.14159265 * 3520 * t));
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = v + noise(random);
    }
    return AudioClip::FromSamples(std::move(s), channels, rate, "music");
}

// The values travel through Arg as plain integers and are cast back from state.range(0).
enum Setup { MusicAtPitch2, MixedPitches, SameRatePitch1 };

// One iteration mixes one second of output for 16 looping sources; the "cpu_per_audio_second"
// counter is the cost as a fraction of real time.
void MixSixteenSources(benchmark::State& state) {
    const auto setup = static_cast<Setup>(state.range(0));
    Mixer mixer(48000);
    std::vector<std::unique_ptr<MixerSource>> sources;
    for (int i = 0; i < Sources; ++i) {
        auto source = std::make_unique<MixerSource>(mixer);
        const int clipRate = setup == SameRatePitch1 ? 48000 : 44100;
        source->SetClip(MusicLike(clipRate, i % 2 ? 1 : 2, static_cast<unsigned>(i)));
        source->SetLoop(true);
        source->SetVolume(1.0f / Sources);
        const float pitches[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f};
        source->SetPitch(setup == MusicAtPitch2 ? 2.0f : setup == MixedPitches ? pitches[i % 8] : 1.0f);
        source->Play();
        sources.push_back(std::move(source));
    }
    std::vector<float> block(DeviceBlock * Mixer::Channels);
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += DeviceBlock) {
            const int frames = std::min(DeviceBlock, 48000 - done);
            mixer.Mix(std::span<float>(block.data(), static_cast<std::size_t>(frames) * Mixer::Channels));
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(MixSixteenSources)
    ->ArgName("setup")
    ->Arg(MusicAtPitch2)
    ->Arg(MixedPitches)
    ->Arg(SameRatePitch1)
    ->Unit(benchmark::kMillisecond);

// The pitch tracker's per-frame read: 1024 output samples and a 1024-bin spectrum.
void TrackerAnalysis(benchmark::State& state) {
    Mixer mixer(48000);
    MixerSource source(mixer);
    source.SetClip(MusicLike(44100, 1, 1));
    source.SetLoop(true);
    source.SetPitch(2.0f);
    source.Play();
    std::vector<float> block(48000 * Mixer::Channels);
    // One second is mixed up front to give the source some output to read; the loop itself mixes
    // nothing.
    mixer.Mix(block);
    std::vector<float> samples(1024), spectrum(1024);
    for (auto _ : state) {
        source.OutputSamples(samples, 0);
        source.Spectrum(spectrum, 0);
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(TrackerAnalysis)->Unit(benchmark::kMicrosecond);

const std::string Music = KAMISHIBAI_SOURCE_DIR "/content/audio/music/SillyFriends.ogg";

// What the frame that starts a piece of music pays: reading the file and setting a voice on it
// (streamed), against decoding it whole as before.
void StartMusic(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    Mixer mixer(48000);
    for (auto _ : state) {
        std::shared_ptr<const AudioClip> clip;
        if (whole) {
            std::ifstream in(Music, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            std::string error;
            clip = AudioClip::Decode(bytes, Music, error);
        } else {
            clip = AudioClip::Load(Music);
        }
        if (!clip) {
            state.SkipWithError("cannot read the music");
            return;
        }
        MixerSource source(mixer);
        source.SetClip(clip);
        source.Play();
        benchmark::DoNotOptimize(source.IsPlaying());
    }
}
BENCHMARK(StartMusic)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A second of the streamed music mixed at the device's pace, decoding included.
void MixStreamedMusic(benchmark::State& state) {
    Mixer mixer(48000);
    MixerSource source(mixer);
    auto clip = AudioClip::Load(Music);
    if (!clip) {
        state.SkipWithError("cannot read the music");
        return;
    }
    source.SetClip(clip);
    source.SetLoop(true);
    source.SetPitch(static_cast<float>(state.range(0)));
    source.Play();
    std::vector<float> block(DeviceBlock * Mixer::Channels);
    for (auto _ : state)
        for (int i = 0; i < 48000 / DeviceBlock; ++i)
            mixer.Mix(block);
}
// Pitch 2 is how the game plays its music.
BENCHMARK(MixStreamedMusic)->ArgName("pitch")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kami

BENCHMARK_MAIN();
