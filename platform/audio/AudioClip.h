#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kami {

// A sound: interleaved samples, one or two channels, at the rate the file was recorded at (the
// mixer resamples on the fly). Short sounds are decoded whole and keep float samples in [-1, 1];
// long ones (music) are either kept as 16-bit, half the memory, or streamed: the clip then holds
// the compressed file and each voice playing it decodes its own way through it (ClipStream), so
// neither the decoding nor the decoded sound weigh on anyone. Immutable once made, so one clip is
// shared by every source that plays it, on any thread.
class AudioClip final {
public:
    static constexpr int MaxChannels = 2;

    // Takes interleaved samples; a trailing partial frame is dropped. Returns null (and says why in
    // `error`) for a channel count other than 1 or 2 or a rate outside 1..384000 Hz.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromSamples(std::vector<float> interleaved,
                                                                      int channels, int sampleRate,
                                                                      std::string name,
                                                                      std::string* error = nullptr);

    // The same from 16-bit samples (full scale 32768).
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromSamples16(std::vector<std::int16_t> interleaved,
                                                                        int channels, int sampleRate,
                                                                        std::string name,
                                                                        std::string* error = nullptr);
    // Clips decoded from files that last longer than this are kept as 16-bit.
    static constexpr double LongClipSeconds = 8.0;

    // Reads an OGG Vorbis or WAV file, told apart by its first bytes rather than its extension: an
    // Ogg Vorbis file longer than LongClipSeconds is streamed, the rest decoded. On failure logs one
    // line naming the file and the reason, and returns null.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Load(const std::string& path);
    // The same for bytes already in memory; `name` is used in messages. Does not log.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Decode(std::span<const std::uint8_t> bytes,
                                                                 const std::string& name, std::string& error);
    // A streamed clip over the bytes of an Ogg Vorbis file; only its headers are read here. Its
    // length is the one the stream states. Null, with the reason in `error` and `bytes` left as
    // they were, for what is not a readable Ogg Vorbis stream, does not state its length or lasts
    // no longer than `longerThan` seconds; the clip takes the bytes only when it is made.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Stream(std::vector<std::uint8_t>&& bytes,
                                                                 const std::string& name, std::string& error,
                                                                 double longerThan = 0.0);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    std::int64_t Frames() const { return frames; }
    double Length() const { return static_cast<double>(frames) / sampleRate; }
    // The samples of a float clip (empty for a 16-bit one), and of a 16-bit one (empty otherwise).
    std::span<const float> Samples() const { return samples; }
    std::span<const std::int16_t> Samples16() const { return samples16; }
    bool Is16Bit() const { return !samples16.empty(); }
    // A streamed clip holds no samples, only the file they are decoded from.
    bool IsStreamed() const { return !encoded.empty(); }
    std::span<const std::uint8_t> Encoded() const { return encoded; }
    // Bytes the samples (or, streamed, the compressed file) take.
    std::size_t SampleBytes() const {
        return samples.size() * sizeof(float) + samples16.size() * 2 + encoded.size();
    }

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

private:
    struct Token {};

public:
    AudioClip(Token, std::vector<float> samples, int channels, int sampleRate, std::string name);
    AudioClip(Token, std::vector<std::int16_t> samples, int channels, int sampleRate, std::string name);
    AudioClip(Token, std::vector<std::uint8_t> encoded, int channels, int sampleRate, std::int64_t frames,
              std::string name);

private:
    std::vector<float> samples;
    std::vector<std::int16_t> samples16;
    std::vector<std::uint8_t> encoded;
    int channels;
    int sampleRate;
    std::int64_t frames;
    std::string name;
};

} // namespace kami
