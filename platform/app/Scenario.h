#pragma once

#include "platform/app/CommandLine.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kami {

class App;

// Plays a scripted scenario (a YAML file: screen, data-dir, prefs, seed, steps) against the
// game, printing one line per step to `out`. Returns 0 when every step held, 1 when one failed
// (it says which, on which line, and what it found), 2 when the file itself is unusable.
// `prepare` runs once the App exists and before it starts (the game installs its parts there).
// The command-line options a scenario starts the game with (`arguments:`, written by a
// recording), to be parsed before those of the actual command line.
[[nodiscard]] std::vector<std::string> ScenarioArguments(const std::string& file);

int RunScenario(const std::string& file, AppOptions options, const std::function<void(App&)>& prepare,
                std::ostream& out);

} // namespace kami
