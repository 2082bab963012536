#include "platform/app/CommandLine.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace kami {
namespace {

template <class T> bool ParseNumber(std::string_view text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

} // namespace

std::string UsageText(const char* program) {
    return std::string("Usage: ") + program +
           " [options]\n"
           "\n"
           "Davodedere Zada, a paper-theatre story and puzzle game.\n"
           "\n"
           "Options:\n"
           "  --help                 show this help and exit\n"
           "  --version              show the version and exit\n"
           "  --headless             run without a window and without sound\n"
           "  --frames N             run N frames, then exit\n"
           "  --seed N               seed the random generator with N\n"
           "  --data-dir DIR         keep the save file and preferences in DIR\n"
           "  --content DIR          read the game's content from DIR\n"
           "  --screen NAME          start on the screen NAME\n"
           "  --scenario FILE        play the scripted scenario FILE and exit with its result\n"
           "  --check-content        load every screen and prefab, report every error, exit\n"
           "  --size WxH             window size (default 540x960)\n"
           "  --renderer KIND        software or accelerated\n"
           "  --frame-time SECONDS   fixed frame time of headless runs (default 1/60)\n"
           "  --set KEY=VALUE        override a setting\n"
           "  --test-chapter N       development: enter chapter N directly\n"
           "  --test-language LANG   development: play in LANG (en, zh or ja) without storing it\n"
           "  --dev                  development: honour the screens' own test settings\n";
}

bool ParseCommandLine(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInlineValue = false;
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        auto next = [&](std::string_view& out) -> bool {
            if (hasInlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto flag = [&](bool& target) -> bool {
            if (hasInlineValue) {
                error = "option " + std::string(arg) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            if (!flag(o.help)) return false;
        } else if (arg == "--version") {
            if (!flag(o.version)) return false;
        } else if (arg == "--headless") {
            if (!flag(o.headless)) return false;
        } else if (arg == "--check-content") {
            if (!flag(o.checkContent)) return false;
        } else if (arg == "--frames") {
            if (!next(v)) return false;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number of frames, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (arg == "--seed") {
            if (!next(v)) return false;
            std::int64_t seed = 0;
            if (!ParseNumber(v, seed) || seed < INT32_MIN || seed > UINT32_MAX) {
                error = "--seed needs a whole number, not \"" + std::string(v) + "\"";
                return false;
            }
            o.seed = static_cast<std::int32_t>(seed);
        } else if (arg == "--test-chapter") {
            if (!next(v)) return false;
            if (!ParseNumber(v, o.testChapter) || o.testChapter < 1) {
                error = "--test-chapter needs a chapter number, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (arg == "--test-language") {
            if (!next(v)) return false;
            if (v == "en" || v == "english" || v == "0")
                o.testLanguage = 0;
            else if (v == "zh" || v == "chinese" || v == "1")
                o.testLanguage = 1;
            else if (v == "ja" || v == "japanese" || v == "2")
                o.testLanguage = 2;
            else {
                error = "--test-language is en, zh or ja, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (arg == "--dev") {
            if (!flag(o.dev)) return false;
        } else if (arg == "--frame-time") {
            if (!next(v)) return false;
            std::string s(v);
            char* end = nullptr;
            o.frameTime = std::strtod(s.c_str(), &end);
            if (!end || *end || !(o.frameTime > 0 && o.frameTime <= 1)) {
                error = "--frame-time needs seconds between 0 and 1, not \"" + s + "\"";
                return false;
            }
        } else if (arg == "--data-dir") {
            if (!next(v)) return false;
            o.dataDir = v;
        } else if (arg == "--content") {
            if (!next(v)) return false;
            o.contentDir = v;
        } else if (arg == "--screen") {
            if (!next(v)) return false;
            o.screen = v;
        } else if (arg == "--scenario") {
            if (!next(v)) return false;
            o.scenario = v;
        } else if (arg == "--size") {
            if (!next(v)) return false;
            int w = 0, h = 0;
            auto x = v.find('x');
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 16 || h < 16) {
                error = "--size needs WIDTHxHEIGHT, for example 540x960, not \"" + std::string(v) + "\"";
                return false;
            }
            o.size = v;
        } else if (arg == "--renderer") {
            if (!next(v)) return false;
            if (v != "software" && v != "accelerated") {
                error = "--renderer is software or accelerated, not \"" + std::string(v) + "\"";
                return false;
            }
            o.renderer = v;
        } else if (arg == "--set") {
            if (!next(v)) return false;
            auto eq = v.find('=');
            if (eq == std::string_view::npos || eq == 0) {
                error = "--set needs KEY=VALUE, not \"" + std::string(v) + "\"";
                return false;
            }
            o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
        } else {
            error = "unknown option \"" + std::string(argv[i]) + "\" (see --help)";
            return false;
        }
    }
    return true;
}

} // namespace kami
