#pragma once

#include "tools/synth/Score.h"

#include <cstdint>
#include <vector>

namespace kami::synth {

// The sound of one note, mono, from its onset to the end of its ring-out, at `rate` samples per
// second. `frequency` 0 plays the instrument's base pitch; `seconds` is how long the note is held.
// Every note starts from silence, so no note clicks in.
[[nodiscard]] std::vector<float> RenderNote(const Instrument& instrument, double frequency, double seconds,
                                            float velocity, int rate, std::uint64_t seed);

// The pitch an unpitched hit `x` of this instrument plays.
[[nodiscard]] double BaseFrequency(const Instrument& instrument);

} // namespace kami::synth
