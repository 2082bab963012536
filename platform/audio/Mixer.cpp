/*
 * Sums the attached sources into interleaved stereo in blocks. In Mix, each source renders into
 * one shared pair of scratch buffers, records what it played, and is added to the mix with its
 * group's gain; the master gain and the clamp come last. One mutex guards the gains, groups,
 * source list and the sources' playback state. It is not recursive, so code holding it must not
 * call a function that locks it.
 */
#include "platform/audio/Mixer.h"

#include "platform/audio/MixerSource.h"
#include "platform/audio/Resampler.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kami {
namespace {

// At -80 dB the formula would give 0.0001; returning exactly 0 lets Mix skip the group by
// comparing with 0.
float GainOf(float decibels) {
    return decibels <= Mixer::SilentDecibels ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

} // namespace

Mixer::Mixer(int rate)
    : sampleRate(std::max(rate, 1)), mixLeft(BlockFrames), mixRight(BlockFrames), sourceLeft(BlockFrames),
      sourceRight(BlockFrames) {
    Resampler::Prepare();
}

Mixer::~Mixer() {
    std::lock_guard lock(mutex);
    // With a null mixer, a surviving source takes no lock and skips Detach when it is destroyed.
    for (MixerSource* source : sources)
        source->mixer = nullptr;
}

int Mixer::SampleRate() const {
    std::lock_guard lock(mutex);
    return sampleRate;
}

void Mixer::SetSampleRate(int rate) {
    std::lock_guard lock(mutex);
    sampleRate = std::max(rate, 1);
    // This overload is handed the rate; the other one calls SampleRate(), which would lock the
    // mutex again and deadlock.
    for (const MixerSource* source : sources)
        source->PrepareFilters(sampleRate, source->pitch);
}

void Mixer::SetMasterVolume(float decibels) {
    if (std::isnan(decibels)) return;
    std::lock_guard lock(mutex);
    masterDecibels = std::clamp(decibels, SilentDecibels, MaxDecibels);
    masterGain = GainOf(masterDecibels);
}

float Mixer::MasterVolume() const {
    std::lock_guard lock(mutex);
    return masterDecibels;
}

int Mixer::Group(std::string_view name) {
    if (name.empty()) return 0;
    std::lock_guard lock(mutex);
    for (int g = 1; g < groupCount; ++g)
        if (groups[g].name == name) return g;
    if (groupCount == MaxGroups) {
        static bool said = false;
        if (!std::exchange(said, true))
            LogWarning("audio: no room for the mixer group \"" + std::string(name) +
                       "\"; it plays into the mix");
        return 0;
    }
    groups[groupCount].name = std::string(name);
    return groupCount++;
}

void Mixer::SetGroupVolume(std::string_view name, float decibels) {
    if (std::isnan(decibels)) return;
    // Group locks for itself, so it has to return before the lock below is taken. Index 0 is
    // refused because ungrouped sources are scaled by groups[0].gain, which stays 1.
    const int g = Group(name);
    if (g == 0) return;
    std::lock_guard lock(mutex);
    groups[g].decibels = std::clamp(decibels, SilentDecibels, MaxDecibels);
    groups[g].gain = GainOf(groups[g].decibels);
}

float Mixer::GroupVolume(std::string_view name) const {
    std::lock_guard lock(mutex);
    for (int g = 1; g < groupCount; ++g)
        if (groups[g].name == name) return groups[g].decibels;
    return 0.0f;
}

void Mixer::Attach(MixerSource* source) {
    std::lock_guard lock(mutex);
    sources.push_back(source);
}

void Mixer::Detach(MixerSource* source) {
    std::lock_guard lock(mutex);
    std::erase(sources, source);
}

void Mixer::Mix(std::span<float> out) {
    std::lock_guard lock(mutex);
    const std::size_t totalFrames = out.size() / Channels;
    for (std::size_t done = 0; done < totalFrames;) {
        // 2500 frames are mixed as 1024, 1024 and 452, so the fixed-size buffers suffice for any
        // request.
        const int frames = static_cast<int>(std::min<std::size_t>(BlockFrames, totalFrames - done));
        std::fill_n(mixLeft.begin(), frames, 0.0f);
        std::fill_n(mixRight.begin(), frames, 0.0f);
        for (MixerSource* source : sources) {
            const bool sound = source->Render(sourceLeft.data(), sourceRight.data(), frames, sampleRate);
            // Recorded even when silent, so the history keeps pace with the output. After a false
            // return the scratch buffers may still hold another source's samples and must not be
            // added.
            source->Record(sourceLeft.data(), sourceRight.data(), frames, !sound);
            const float gain = groups[source->group].gain;
            if (!sound || gain == 0.0f) continue;
            for (int i = 0; i < frames; ++i) {
                mixLeft[i] += sourceLeft[i] * gain;
                mixRight[i] += sourceRight[i] * gain;
            }
        }
        float* o = out.data() + done * Channels;
        for (int i = 0; i < frames; ++i) {
            o[2 * i] = std::clamp(mixLeft[i] * masterGain, -1.0f, 1.0f);
            o[2 * i + 1] = std::clamp(mixRight[i] * masterGain, -1.0f, 1.0f);
        }
        done += static_cast<std::size_t>(frames);
    }
    // An odd trailing float (not a whole frame) is still written, so no output byte is left stale.
    if (out.size() % Channels) out.back() = 0.0f;
}

} // namespace kami
