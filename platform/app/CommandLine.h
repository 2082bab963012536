#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kami {

struct AppOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::int64_t frames = -1; // run this many frames and exit; -1: until quit
    std::optional<std::int32_t> seed;
    std::string dataDir;
    std::string contentDir;
    std::string screen;   // first screen; empty: the game's own
    std::string scenario; // scenario file to play
    std::string record;   // scenario file to record the session into
    // The options given that shape the game itself (what a recording must start with again).
    std::vector<std::string> playArguments;
    std::string size;     // window size "WxH"
    std::string renderer; // "software" or "accelerated"
    bool checkContent = false;
    int testChapter = 0;
    int testLanguage = -1;         // development: 0 English, 1 Chinese, 2 Japanese; -1 the stored one
    bool dev = false;              // development run: the screens' own test overrides are honoured
    double frameTime = 1.0 / 60.0; // headless fixed frame time
    std::vector<std::pair<std::string, std::string>> settings; // --set key=value
};

// Parses the command line. Returns false with `error` set for an unknown option or a bad value.
[[nodiscard]] bool ParseCommandLine(int argc, const char* const* argv, AppOptions& options,
                                    std::string& error);
[[nodiscard]] std::string UsageText(const char* program);

} // namespace kami
