#pragma once

#include "platform/audio/AudioClip.h"

namespace kami {

class ClipStream;

// Band-limited resampling of a clip into the mixer's output rate, by a Kaiser-windowed sinc whose
// cut-off follows the step: when a clip is played faster than the output rate can carry (music at
// pitch 2.0 from a 44.1 kHz file steps 1.84 source frames per output frame) the kernel widens and
// removes what would otherwise fold back as audible aliasing, which plain interpolation cannot do.
class Resampler final {
public:
    // Zero crossings of the kernel on each side; taps per output frame are 2 × this / cut-off.
    static constexpr int ZeroCrossings = 8;
    // Fraction of the lower Nyquist frequency kept; the rest is the filter's transition band.
    static constexpr float Passband = 0.9f;
    // Gain of each output channel for a mono clip (constant-power centre pan).
    static constexpr float MonoPan = 0.70710678f;

    // Builds the kernel table; call from a thread that may take its time (the mixer does).
    static void Prepare();
    // Builds the filter bank a voice stepping `step` clip frames per output frame reads, so the audio
    // thread finds it ready. Main thread (it allocates). Without it Render still works, slower.
    static void Prepare(double step);

    // Adds `frames` output frames of `clip`, read from `position` (in clip frames) onwards at
    // `step` clip frames per output frame and scaled by `gain`, into `left` and `right`. Advances
    // `position`. A looping clip wraps; otherwise returns false once the clip has run out, leaving
    // the frames after its end untouched. `step` must be > 0.
    static bool Render(const AudioClip& clip, double& position, double step, bool loop, float gain,
                       float* left, float* right, int frames);
    // Advances `position` exactly as Render would, producing nothing (a muted voice keeps its place).
    // A streamed clip renders this way too when it is given no stream.
    static bool Skip(const AudioClip& clip, double& position, double step, bool loop, int frames);

    // The same for a streamed clip through a voice's stream, which decodes as it goes. `position`
    // is in frames of the clip's current pass, as for a clip held whole; the stream keeps which
    // pass that is. Never allocates.
    static bool Render(ClipStream& stream, double& position, double step, bool loop, float gain, float* left,
                       float* right, int frames);
    static bool Skip(ClipStream& stream, double& position, double step, bool loop, int frames);
};

} // namespace kami
