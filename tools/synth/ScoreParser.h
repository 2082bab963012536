#pragma once

#include "tools/synth/Score.h"

#include <optional>
#include <string>
#include <string_view>

namespace kami::synth {

struct ParseResult {
    std::optional<Score> score;
    std::string error; // "<source>:<line>: what is wrong", when `score` is empty
};

// Reads the text score format described in tools/synth/README.md. `source` names the text in
// error messages.
[[nodiscard]] ParseResult ParseScore(std::string_view text, std::string_view source);

// Frequency in Hz of a note name such as "a4", "c#3" or "eb5"; empty if it is not one.
[[nodiscard]] std::optional<double> NoteFrequency(std::string_view name, int transpose = 0);

} // namespace kami::synth
