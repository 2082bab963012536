#pragma once

#include "tools/synth/Score.h"

#include <vector>

namespace kami::synth {

// Interleaved samples in [-1, 1] and the rate they are to be played back at by the file.
struct Audio {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<float> samples;

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// Renders a parsed score. The sound is computed as it is to be heard, at the file's rate times the
// playback pitch, and handed back labelled with the file's rate: played at that pitch it is exactly
// what was written; played at pitch 1 it is an octave lower and half as fast for pitch 2.
//
// A looping score is rendered on a circle: whatever rings past its end, reverb included, sounds
// again from its start, so the last sample flows into the first. The circle is then cut where it
// is quietest in the few milliseconds before the first beat, so that the first play, which starts
// from silence, does not click either.
[[nodiscard]] Audio RenderScore(const Score& score);

// Frames a score renders to, without rendering it.
[[nodiscard]] std::size_t ScoreFrames(const Score& score);

} // namespace kami::synth
