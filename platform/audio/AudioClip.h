#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kami {

// Decoded sound: interleaved float samples in [-1, 1], one or two channels, at the rate the file was
// recorded at (the mixer resamples on the fly). Immutable once made, so one clip is shared by every
// source that plays it, on any thread.
class AudioClip final {
public:
    static constexpr int MaxChannels = 2;

    // Takes interleaved samples; a trailing partial frame is dropped. Returns null (and says why in
    // `error`) for a channel count other than 1 or 2 or a rate outside 1..384000 Hz.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromSamples(std::vector<float> interleaved,
                                                                      int channels, int sampleRate,
                                                                      std::string name,
                                                                      std::string* error = nullptr);

    // Decodes an OGG Vorbis or WAV file, told apart by its first bytes rather than its extension.
    // On failure logs one line naming the file and the reason, and returns null.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Load(const std::string& path);
    // The same for bytes already in memory; `name` is used in messages. Does not log.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Decode(std::span<const std::uint8_t> bytes,
                                                                 const std::string& name, std::string& error);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    std::int64_t Frames() const { return frames; }
    double Length() const { return static_cast<double>(frames) / sampleRate; }
    std::span<const float> Samples() const { return samples; }

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

private:
    struct Token {};

public:
    AudioClip(Token, std::vector<float> samples, int channels, int sampleRate, std::string name);

private:
    std::vector<float> samples;
    int channels;
    int sampleRate;
    std::int64_t frames;
    std::string name;
};

} // namespace kami
