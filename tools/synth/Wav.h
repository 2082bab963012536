#pragma once

#include "tools/synth/Renderer.h"

#include <cstdint>
#include <vector>

namespace kami::synth {

// 16-bit PCM RIFF/WAVE bytes of `audio`; samples beyond full scale are clipped.
[[nodiscard]] std::vector<std::uint8_t> EncodeWav(const Audio& audio);

} // namespace kami::synth
