/*
 * Decodes a compressed clip piece by piece into a sliding window of frames for one voice. Cover
 * drops the frames before the requested range, then calls Append until the range is filled. Append
 * maps the voice's timeline to a clip frame, seeks the decoder only when it is elsewhere, and
 * writes silence where there is no sound. The window, the decoder position and the pass start must
 * therefore stay in agreement.
 */
#include "platform/audio/ClipStream.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <climits>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace kami {

// The window is sized through the member `clip`, since `c` has already been moved from; this
// relies on `clip` being declared before `window`.
ClipStream::ClipStream(std::shared_ptr<const AudioClip> c, stb_vorbis* d)
    : clip(std::move(c)), decoder(d),
      window(static_cast<std::size_t>(WindowFrames) * static_cast<std::size_t>(clip->Channels()), 0) {}

ClipStream::~ClipStream() {
    stb_vorbis_close(decoder);
}

std::unique_ptr<ClipStream> ClipStream::Open(std::shared_ptr<const AudioClip> clip) {
    if (!clip || !clip->IsStreamed()) return nullptr;
    const auto bytes = clip->Encoded();
    int code = 0;
    stb_vorbis* decoder =
        bytes.size() > static_cast<std::size_t>(INT_MAX)
            ? nullptr
            : stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    // The window is laid out by the clip's channel count, so a decoder that disagrees is refused.
    // The logged code is 0 in that case, and also when the data is too large for an int.
    if (!decoder || stb_vorbis_get_info(decoder).channels != clip->Channels()) {
        if (decoder) stb_vorbis_close(decoder);
        Log::Once("audio-stream-open:" + clip->Name(), LogLevel::Error,
                  "Audio: cannot stream '" + clip->Name() + "' (decoder error " + std::to_string(code) +
                      "); it plays silently");
        return nullptr;
    }
    return std::unique_ptr<ClipStream>(new ClipStream(std::move(clip), decoder));
}

void ClipStream::Silence(std::int64_t frames) {
    std::fill_n(window.begin() + count * clip->Channels(), frames * clip->Channels(), std::int16_t{0});
    count += frames;
}

std::int64_t ClipStream::Append(std::int64_t frames, bool loop) {
    const std::int64_t length = clip->Frames();
    const std::int64_t into = End() - passStart; // where in the pass the next frame lies
    if ((into < 0 && passStart == 0) || (into >= length && !loop)) {
        // Before the first pass, or after a one-off pass: silence up to where the sound begins.
        const std::int64_t n = into < 0 ? std::min(frames, -into) : frames;
        Silence(n);
        return n;
    }
    // For a clip of 1000 frames, 2500 frames into a looping pass gives 500, while 200 frames
    // before a later pass gives -200, corrected to 800.
    std::int64_t at = into % length;
    if (at < 0) at += length; // the end of the previous pass
    const std::int64_t n = std::min(frames, length - at);
    // Consecutive reads need no seek. An unknown position, -1, never equals `at`, so the call
    // after a failed seek or a short read seeks afresh.
    if (decoderFrame != at) {
        const int moved = at == 0 ? stb_vorbis_seek_start(decoder)
                                  : stb_vorbis_seek(decoder, static_cast<unsigned int>(at));
        decoderFrame = moved ? at : -1;
    }
    std::int64_t got = 0;
    if (decoderFrame == at) {
        const int channels = clip->Channels();
        while (got < n) {
            const std::int64_t ask = std::min<std::int64_t>(n - got, INT_MAX / channels);
            const int read = stb_vorbis_get_samples_short_interleaved(
                decoder, channels, window.data() + (count + got) * channels,
                static_cast<int>(ask * channels));
            if (read <= 0) break;
            got += read;
        }
        decoderFrame += got;
    }
    count += got;
    if (got < n) {
        // The data ended before the stated length: the rest of the pass is silent.
        cutShort = true;
        decoderFrame = -1;
        Silence(n - got);
    }
    return n;
}

bool ClipStream::Cover(std::int64_t from, std::int64_t to, bool loop) {
    if (to - from > WindowFrames) return false;
    const int channels = clip->Channels();
    if (loop != windowLoops) {
        // What follows the pass's end was decoded for the other choice: decode it again.
        const std::int64_t passEnd = passStart + clip->Frames();
        // With start 900, count 300 and the pass ending at 1000, count becomes 100 and only frames
        // 900 to 999 are kept.
        if (End() > passEnd) count = std::max<std::int64_t>(passEnd - start, 0);
        windowLoops = loop;
    }
    // A range that begins exactly at End() is not a jump: the branch below empties the window and
    // decoding continues without a gap.
    if (from < start || from > End()) {
        start = from;
        count = 0;
    } else if (from > start) {
        const std::int64_t drop = from - start;
        std::memmove(window.data(), window.data() + drop * channels,
                     static_cast<std::size_t>((count - drop) * channels) * sizeof(std::int16_t));
        start = from;
        count -= drop;
    }
    // One Append stops at the end of a pass or of the leading silence, so a range crossing either
    // takes several. They fit because the window now begins at `from` and the range is no wider
    // than WindowFrames.
    while (End() < to)
        Append(to - End(), loop);
    return true;
}

} // namespace kami
