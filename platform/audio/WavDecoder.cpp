/*
 * Decodes a RIFF/WAVE file held in memory to interleaved float samples. One walk over the chunks
 * picks up the format and the data in whichever order they come, and they are checked together
 * only afterwards. The conversion of single samples leans on those checks, since it does not test
 * for a tag or width it cannot handle. Data that runs past the end of the file is shortened and
 * reported as a warning, not an error.
 */
#include "platform/audio/AudioDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kami {
namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p) {
    // Built byte by byte, so neither the alignment of `p` nor the byte order of the machine
    // matters.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
};

// Converts one sample; `p` points at bits/8 little-endian bytes.
float ReadSample(const Format& f, const std::uint8_t* p) {
    if (f.tag == FormatFloat) {
        if (f.bits == 32) {
            std::uint32_t u = U32(p);
            float v;
            std::memcpy(&v, &u, sizeof v);
            // A NaN or infinity becomes silence, because it would otherwise spread into whatever
            // it is mixed with.
            return std::isfinite(v) ? v : 0.0f;
        }
        std::uint64_t u = static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
        double v;
        std::memcpy(&v, &u, sizeof v);
        return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    }
    switch (f.bits) {
    case 8:
        // 8-bit PCM is unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
        // The three bytes go into the top of the word so that their sign bit lands in bit 31; the
        // shift by 8 then extends the sign. FF FF FF becomes FFFFFF00, then -1.
        std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                                   (static_cast<std::uint32_t>(p[1]) << 16) |
                                                   (static_cast<std::uint32_t>(p[2]) << 24));
        return static_cast<float>((v >> 8) / 8388608.0);
    }
    default:
        return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
    }
}

} // namespace

bool DecodeWav(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    std::optional<Format> format;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    bool truncated = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* header = bytes.data() + pos;
        std::size_t size = U32(header + 4);
        std::size_t bodyStart = pos + 8;
        std::size_t available = bytes.size() - bodyStart;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16 || size > available) {
                error = "damaged format chunk";
                return false;
            }
            const std::uint8_t* b = bytes.data() + bodyStart;
            Format f;
            f.tag = U16(b);
            f.channels = U16(b + 2);
            // Capped so that the cast to int cannot turn negative.
            f.sampleRate = static_cast<int>(std::min<std::uint32_t>(U32(b + 4), 1u << 30));
            f.bits = U16(b + 14);
            if (f.tag == FormatExtensible) {
                if (size < 40) {
                    error = "damaged extensible format chunk";
                    return false;
                }
                f.tag = U16(b + 24); // first two bytes of the sub-format GUID carry the plain format tag
            }
            // A later format chunk replaces an earlier one, while only the first data chunk
            // counts.
            format = f;
        } else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
            if (size > available) {
                // A file cut short keeps the samples it still has.
                size = available;
                truncated = true;
            }
            data = bytes.subspan(bodyStart, size);
            haveData = true;
        }
        // Stops at a chunk that claims more than the file holds; a cut first data chunk has had
        // its size reduced above and ends the loop through `pos` instead.
        if (size > available) break;
        // RIFF pads odd bodies to an even length: one of 5 bytes moves `pos` on by 6.
        pos = bodyStart + size + (size & 1);
    }
    if (!format) {
        error = "no format chunk";
        return false;
    }
    if (!haveData) {
        error = "no data chunk";
        return false;
    }
    const Format& f = *format;
    bool supported = (f.tag == FormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)) ||
                     (f.tag == FormatFloat && (f.bits == 32 || f.bits == 64));
    if (!supported) {
        error = "unsupported sample format (tag " + std::to_string(f.tag) + ", " + std::to_string(f.bits) +
                " bits); use 8/16/24/32-bit PCM or 32/64-bit float";
        return false;
    }
    if (f.channels < 1 || f.channels > 2) {
        error = std::to_string(f.channels) + " channels; only mono and stereo are supported";
        return false;
    }
    if (f.sampleRate <= 0) {
        error = "sample rate of 0";
        return false;
    }
    std::size_t bytesPerSample = static_cast<std::size_t>(f.bits / 8);
    std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(f.channels);
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames. The checks
    // above keep `frameBytes` above 0, and an empty data chunk succeeds with no samples.
    std::size_t frames = data.size() / frameBytes;
    out.channels = f.channels;
    out.sampleRate = f.sampleRate;
    out.samples.resize(frames * static_cast<std::size_t>(f.channels));
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = ReadSample(f, data.data() + i * bytesPerSample);
    if (truncated) out.warning = "file is cut short; kept the " + std::to_string(frames) + " frames it holds";
    return true;
}

} // namespace kami
