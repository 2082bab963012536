#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kami {

struct DecodedAudio {
    std::vector<float> samples;          // interleaved
    std::vector<std::int16_t> samples16; // interleaved, instead of `samples` for a long clip
    int channels = 0;
    int sampleRate = 0;
    std::string warning; // set when the file was damaged but what could be read is kept
};

// Each returns false and says why in `error`; only mono and stereo files are accepted.
[[nodiscard]] bool DecodeWav(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error);
[[nodiscard]] bool DecodeVorbis(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error);

// Reads only the headers and the stated length of an Ogg Vorbis stream.
struct VorbisShape {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0; // as the last page states it; 0 when it states none
};
[[nodiscard]] bool ProbeVorbis(std::span<const std::uint8_t> bytes, VorbisShape& out, std::string& error);

} // namespace kami
