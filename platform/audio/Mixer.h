#pragma once

#include <mutex>
#include <span>
#include <vector>

namespace kami {

class MixerSource;

// Sums every source into one stereo float stream at the output rate, then applies the master gain.
// Whoever drives the output (a device callback or a headless clock) calls Mix; sources are changed
// from the main thread. Both sides take the one lock, and Mix never allocates, so the audio thread
// waits only for short state changes.
//
// The master gain is the mix's exposed "masterVolume" parameter, in decibels: -80 dB and below is
// silence. It applies after each source's output is recorded, so a source still reports what it
// plays to analysis while the speakers are silent.
class Mixer final {
public:
    static constexpr int DefaultSampleRate = 48000;
    static constexpr int Channels = 2;
    static constexpr float SilentDecibels = -80.0f;
    static constexpr float MaxDecibels = 20.0f;

    explicit Mixer(int sampleRate = DefaultSampleRate);
    // Sources still attached are detached and fall silent; they stay safe to use.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int SampleRate() const;
    // For an output that insists on its own rate; playing sources keep their place and pitch.
    void SetSampleRate(int sampleRate);

    void SetMasterVolume(float decibels); // clamped to -80..20; NaN is ignored
    float MasterVolume() const;

    // Fills interleaved stereo frames (`out.size()` / 2 of them) and advances every source.
    void Mix(std::span<float> out);

private:
    friend class MixerSource;
    static constexpr int BlockFrames = 1024;

    void Attach(MixerSource* source);
    void Detach(MixerSource* source);

    mutable std::mutex mutex;
    int sampleRate;
    float masterDecibels = 0.0f;
    float masterGain = 1.0f;
    std::vector<MixerSource*> sources;
    std::vector<float> mixLeft, mixRight, sourceLeft, sourceRight;
};

} // namespace kami
