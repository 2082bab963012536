/*
 * Reads Ogg Vorbis data held in memory through stb_vorbis, either for its shape alone or for its
 * samples. Both entry points open the decoder through OpenChecked, and the casts, buffers and
 * divisions that follow rely on its limits of one or two channels and a positive sample rate. A
 * decoder it returns must be closed by the caller; on failure nothing is left open. Decoding fills
 * one of two sample vectors, 16-bit or float, chosen by the stated length.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoders.h"

#include <climits>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace kami {

namespace {

// Opens a decoder over `bytes` and checks its shape; null with the reason in `error`.
stb_vorbis* OpenChecked(std::span<const std::uint8_t> bytes, stb_vorbis_info& info, std::string& error) {
    // stb_vorbis takes the size as an int, which a larger span would overflow.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "file too large";
        return nullptr;
    }
    int code = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    if (!v) {
        error = "not a readable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")";
        return nullptr;
    }
    info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.channels > 2) {
        stb_vorbis_close(v);
        error = std::to_string(info.channels) + " channels; only mono and stereo are supported";
        return nullptr;
    }
    // Keeps the later cast of the unsigned rate to int positive.
    if (info.sample_rate == 0 || info.sample_rate > (1u << 30)) {
        stb_vorbis_close(v);
        error = "invalid sample rate";
        return nullptr;
    }
    return v;
}

} // namespace

bool ProbeVorbis(std::span<const std::uint8_t> bytes, VorbisShape& out, std::string& error) {
    stb_vorbis_info info{};
    stb_vorbis* v = OpenChecked(bytes, info, error);
    if (!v) return false;
    out.channels = info.channels;
    out.sampleRate = static_cast<int>(info.sample_rate);
    out.frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    return true;
}

bool DecodeVorbis(std::span<const std::uint8_t> bytes, DecodedAudio& out, std::string& error) {
    stb_vorbis_info info{};
    stb_vorbis* v = OpenChecked(bytes, info, error);
    if (!v) return false;
    out.channels = info.channels;
    out.sampleRate = static_cast<int>(info.sample_rate);
    // The stated length comes from the last page; a damaged file may claim anything, so it only
    // reserves and never bounds what is read.
    unsigned int stated = stb_vorbis_stream_length_in_samples(v);
    // A long stream (music) is decoded straight to 16-bit; the rest to float.
    const bool longClip = stated > AudioClip::LongClipSeconds * info.sample_rate;
    if (stated > 0 && stated < (1u << 28)) {
        if (longClip)
            out.samples16.reserve(static_cast<std::size_t>(stated) * info.channels);
        else
            out.samples.reserve(static_cast<std::size_t>(stated) * info.channels);
    }
    if (longClip) {
        short buffer[4096];
        for (;;) {
            // 4096 counts values, not frames: a stereo call returns at most 2048 frames. The
            // result counts frames, hence the multiplication by channels on insertion; 0 ends the
            // loop.
            int frames = stb_vorbis_get_samples_short_interleaved(v, info.channels, buffer, 4096);
            if (frames <= 0) break;
            out.samples16.insert(out.samples16.end(), buffer,
                                 buffer + static_cast<std::size_t>(frames) * info.channels);
        }
    } else {
        float buffer[4096];
        for (;;) {
            int frames = stb_vorbis_get_samples_float_interleaved(v, info.channels, buffer, 4096);
            if (frames <= 0) break;
            out.samples.insert(out.samples.end(), buffer,
                               buffer + static_cast<std::size_t>(frames) * info.channels);
        }
    }
    // Read before closing, as the error is kept inside the decoder.
    int endError = stb_vorbis_get_error(v);
    stb_vorbis_close(v);
    if (out.samples.empty() && out.samples16.empty()) {
        error = "Ogg Vorbis stream holds no audio";
        return false;
    }
    const std::size_t frames =
        (out.samples.size() + out.samples16.size()) / static_cast<std::size_t>(info.channels);
    // A shortfall counts as damage even when the decoder reports nothing: 44100 frames stated and
    // 40000 read gives a warning, and the call still succeeds. VORBIS_need_more_data is not a real
    // error in stb_vorbis, so by itself it gives no warning.
    const bool cutShort = stated > 0 && frames < stated;
    if (cutShort || (endError != VORBIS__no_error && endError != VORBIS_need_more_data))
        out.warning = "stream is damaged or cut short (decoder error " + std::to_string(endError) +
                      "); kept the " + std::to_string(frames) + " frames it holds";
    return true;
}

} // namespace kami
