#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipStream.h"
#include "platform/audio/SpectrumAnalyzer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kami {

class Mixer;

// One sound emitter of the mix: a clip with loop, pitch, volume and mute, plus overlapping one-shot
// voices that follow the source's current pitch and volume. The audio source component wraps one.
//
// Pitch is a playback-speed factor (2.0 plays twice as fast, an octave up) in 0..3; 0 holds the
// voice still and silent. Volume is 0..1; a one-shot's own scale multiplies it. Mute keeps every
// voice moving but silent, and what the source reports to analysis is silent too. Pause freezes
// all voices, one-shots included, until Resume.
//
// Every output frame the source produces (after pitch, volume and pan, before the master gain) is
// kept for the last HistoryFrames frames per channel, so OutputSamples and Spectrum see
// exactly what it played.
//
// Main thread only; the mixer reads it under its lock.
class MixerSource final {
public:
    static constexpr int MaxOneShots = 16;
    static constexpr int HistoryFrames = 2 * SpectrumAnalyzer::MaxBins;
    static constexpr float MaxPitch = 3.0f;

    explicit MixerSource(Mixer& mixer);
    ~MixerSource();
    MixerSource(const MixerSource&) = delete;
    MixerSource& operator=(const MixerSource&) = delete;

    // A new clip stops the current one (one-shots play on).
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip; }
    void SetLoop(bool loop);
    bool Loop() const { return loop; }
    void SetPitch(float pitch);
    float Pitch() const { return pitch; }
    void SetVolume(float volume);
    float Volume() const { return volume; }
    void SetMute(bool mute);
    bool Mute() const { return mute; }
    // The mixer group this source plays into (Mixer::Group); 0, the mix itself, by default.
    void SetGroup(int group);
    int Group() const { return group; }

    // Starts the clip from its beginning (also when it was playing or paused).
    void Play();
    void Pause();
    void Resume();
    // Stops the clip and every one-shot; the position returns to 0.
    void Stop();
    // Plays `clip` once over whatever the source plays. With all voices busy the oldest one-shot
    // gives way. A negative scale counts as 0; a null clip plays nothing. On a paused source it
    // waits for Resume with the rest.
    void PlayOnce(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    // True while the clip or any one-shot is sounding; false while paused.
    [[nodiscard]] bool IsPlaying() const;
    // Playback position of the clip, in seconds of the clip.
    [[nodiscard]] double Position() const;
    void SetPosition(double seconds);

    // The last out.size() frames of `channel` (0 left, 1 right), oldest first. Frames from before
    // the source existed read 0.
    void OutputSamples(std::span<float> out, int channel) const;
    // Spectrum of the last 2 × out.size() frames of `channel`; out.size() is a power of two in
    // 64..8192, bin k around k × (rate / 2) / out.size(). Scale as documented on SpectrumAnalyzer.
    void Spectrum(std::span<float> out, int channel,
                  SpectrumWindow window = SpectrumWindow::BlackmanHarris) const;

private:
    friend class Mixer;

    struct OneShot {
        std::shared_ptr<const AudioClip> clip;
        std::unique_ptr<ClipStream> stream; // for a streamed clip
        double position = 0.0;
        float volumeScale = 1.0f;
        std::uint64_t order = 0;
        bool active = false;
    };

    std::unique_lock<std::mutex> Lock() const;
    // Builds the resampling filters this source's voices need at its pitch (main thread; the
    // mixer calls it too, with its lock held, when the output rate changes).
    void PrepareFilters(int outputRate, float atPitch, const AudioClip* extra = nullptr) const;
    void PrepareFilters(float atPitch, const AudioClip* extra = nullptr) const;
    // Called by the mixer with its lock held and never allocating. Writes `frames` frames into
    // left/right (which it clears first) and returns true, or returns false for silence.
    bool Render(float* left, float* right, int frames, int outputRate);
    void Record(const float* left, const float* right, int frames, bool silent);
    void CopyHistory(float* out, std::size_t count, int channel) const;

    Mixer* mixer;
    std::shared_ptr<const AudioClip> clip;
    std::unique_ptr<ClipStream> stream; // for a streamed clip; opened and closed on the main thread
    bool loop = false;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool mute = false;
    bool paused = false;
    int group = 0;

    // Written by the mixer as voices advance and end.
    bool playing = false;
    double position = 0.0;
    std::array<OneShot, MaxOneShots> oneShots;
    std::uint64_t oneShotCount = 0;

    std::vector<float> historyLeft, historyRight;
    std::size_t historyWrite = 0;
    std::size_t silentRun = HistoryFrames; // frames of silence at the end of the history

    mutable SpectrumAnalyzer analyzer;
    mutable std::vector<float> analysisBlock;
};

} // namespace kami
