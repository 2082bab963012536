#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <vector>

struct stb_vorbis;

namespace kami {

// One voice's reading of a streamed clip: its own decoder over the clip's compressed bytes and a
// window of decoded 16-bit frames around where the voice plays, filled as the voice moves on.
//
// The frames are counted on the voice's own timeline ("stream frames"): clip frame 0 of the pass
// being played is stream frame PassStart(); a looping voice's next pass follows the last frame of
// this one without a seam, a one-off voice hears silence after it, and before the first pass there
// is silence. The mixer asks for the frames its filter reads with Cover, then reads them with At.
//
// Opening allocates (the decoder's tables) and belongs on the main thread; Cover and the rest never
// allocate, and run wherever the mix runs, under the mixer's lock.
class ClipStream final {
public:
    // The window's size in frames, enough for a block of the mix at the highest pitch and rate.
    static constexpr int WindowFrames = 8192;

    // Null (said once in the log) when `clip` is not a streamed clip or its bytes cannot be opened.
    [[nodiscard]] static std::unique_ptr<ClipStream> Open(std::shared_ptr<const AudioClip> clip);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    const AudioClip& Clip() const { return *clip; }

    // The stream frame at which the current pass began; a looping voice moves it on as it wraps.
    std::int64_t PassStart() const { return passStart; }
    void NextPasses(std::int64_t passes) { passStart += passes * clip->Frames(); }
    // Back to the first pass (play from the start, or a new position): the frames around the
    // position are decoded again unless they are still in the window.
    void Rewind() { passStart = 0; }

    // Makes the stream frames [from, to) readable, decoding what the window does not hold yet.
    // `loop` says what follows the pass's last frame. False when the range is wider than the window.
    bool Cover(std::int64_t from, std::int64_t to, bool loop);
    // The first and one past the last stream frame the window holds.
    std::int64_t Start() const { return start; }
    std::int64_t End() const { return start + count; }
    // Interleaved samples of stream frame `frame`, which must lie in [Start(), End()).
    const std::int16_t* At(std::int64_t frame) const {
        return window.data() + (frame - start) * clip->Channels();
    }
    // True once decoding met the end of the data before the clip's stated length (a damaged or cut
    // file); the missing part plays as silence.
    bool CutShort() const { return cutShort; }

private:
    ClipStream(std::shared_ptr<const AudioClip> clip, stb_vorbis* decoder);
    // Appends up to `frames` frames after End(); returns how many it appended (at least one).
    std::int64_t Append(std::int64_t frames, bool loop);
    void Silence(std::int64_t frames);

    std::shared_ptr<const AudioClip> clip;
    stb_vorbis* decoder;
    std::int64_t decoderFrame = 0; // the clip frame the decoder yields next; -1 when unknown
    std::int64_t passStart = 0;
    std::vector<std::int16_t> window;
    std::int64_t start = 0;
    std::int64_t count = 0;
    bool windowLoops = false; // what the frames after a pass's end were decoded as
    bool cutShort = false;
};

} // namespace kami
