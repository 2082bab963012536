#pragma once

#include <array>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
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
//
// A source may play into a named group instead of straight into the mix: the group's own gain
// (decibels, like the master's) applies to it before the master gain, also after its output is
// recorded. A group at -80 dB lets a source be listened to by analysis without being heard, and
// leaves every other sound of the game as it was.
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

    static constexpr int MaxGroups = 8;
    // The number of the group called `name`, made at 0 dB on first use; 0 (the mix itself) for an
    // empty name, and when all MaxGroups are taken (said once in the log).
    int Group(std::string_view name);
    void SetGroupVolume(std::string_view name, float decibels);   // as SetMasterVolume
    [[nodiscard]] float GroupVolume(std::string_view name) const; // 0 for a group never made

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
    struct GroupState {
        std::string name;
        float decibels = 0.0f;
        float gain = 1.0f;
    };
    std::array<GroupState, MaxGroups> groups; // [0] is the mix itself and has no name
    int groupCount = 1;
    std::vector<MixerSource*> sources;
    std::vector<float> mixLeft, mixRight, sourceLeft, sourceRight;
};

} // namespace kami
