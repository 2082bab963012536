/*
 * Serialises rendered audio into an in-memory WAV file: a 44-byte header followed by the samples
 * in stored order. Put writes every number low byte first, as RIFF requires, whatever the host's
 * byte order.
 */
#include "tools/synth/Wav.h"

#include <algorithm>
#include <cmath>

namespace kami::synth {
namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Tag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<std::uint8_t> EncodeWav(const Audio& audio) {
    const auto dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    const auto channels = static_cast<std::uint32_t>(audio.channels);
    const auto rate = static_cast<std::uint32_t>(audio.sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    Tag(out, "RIFF");
    // The RIFF size omits the first eight bytes, hence 44 - 8 = 36 plus the data.
    Put(out, 36 + dataBytes, 4);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2); // PCM
    Put(out, channels, 2);
    Put(out, rate, 4);
    Put(out, rate * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    Tag(out, "data");
    Put(out, dataBytes, 4);
    for (float v : audio.samples) {
        // Clamping precedes scaling so the result fits 16 bits: -0.5 gives -16383.5, rounds to
        // -16384 and is stored as 00 C0.
        const long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        Put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)), 2);
    }
    return out;
}

} // namespace kami::synth
