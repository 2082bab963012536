/*
 * Turns the program's arguments into AppOptions and writes the help text, both from one constant
 * table of options. ParseCommandLine walks the arguments in order, looks each flag up with
 * FindOption, settles where its value comes from and hands that to the entry's set function, which
 * checks and stores it. The first problem ends the walk with a message in error, and what earlier
 * arguments set stays in the options. Entries marked shapesPlay are also collected in
 * playArguments once they were accepted. A new option needs only a new table entry to be parsed
 * and listed in the help.
 */
#include "platform/app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace kami {
namespace {

// Accepts the text only if the number fills it: "12" passes, while "12x", " 12", "+12" and an
// empty text fail, as does a number too large for T. After a failure out may still have changed
// ("12x" leaves 12 in it), so callers must go by the result.
template <class T> bool ParseNumber(std::string_view text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// Returns false in every case, so a set function can end with it in one statement. The rejected
// value closes the message, as in: --frames needs a whole number of frames, not "abc".
bool Refuse(std::string& error, std::string message, std::string_view value) {
    error = std::move(message) + ", not \"" + std::string(value) + "\"";
    return false;
}

// One command-line option: its flag, the name of its value in the help (none: a flag that takes
// no value), its line of help, and what it sets. `set` gets the value ("" for a flag) and returns
// false with `error` set when the value does not fit.
struct Option {
    std::string_view flag;
    std::string_view valueName;
    std::string_view help;
    // A plain function pointer, which a lambda without captures converts to; this lets the table
    // be constexpr. The flags without a value return their assignment, whose result is true and so
    // counts as success.
    bool (*set)(AppOptions& o, std::string_view value, std::string& error);
    // It changes what the game does (not only where it runs or what it writes): a recorded
    // session starts with it again.
    bool shapesPlay = false;
};

// In the order --help lists them.
constexpr Option kOptions[] = {
    {"--help", "", "show this help and exit",
     [](AppOptions& o, std::string_view, std::string&) { return o.help = true; }},
    {"--version", "", "show the version and exit",
     [](AppOptions& o, std::string_view, std::string&) { return o.version = true; }},
    {"--headless", "", "run without a window and without sound",
     [](AppOptions& o, std::string_view, std::string&) { return o.headless = true; }},
    {"--frames", "N", "run N frames, then exit",
     [](AppOptions& o, std::string_view v, std::string& error) {
         // A negative count means "no limit" to App::Run, so it can't be asked for here; 0 is
         // accepted and runs no frame.
         if (!ParseNumber(v, o.frames) || o.frames < 0)
             return Refuse(error, "--frames needs a whole number of frames", v);
         return true;
     }},
    {"--seed", "N", "seed the random generator with N",
     [](AppOptions& o, std::string_view v, std::string& error) {
         // Parsed in 64 bits so that signed and unsigned 32-bit spellings both fit; the cast then
         // keeps the bit pattern, and 4294967295 gives the same seed as -1.
         std::int64_t seed = 0;
         if (!ParseNumber(v, seed) || seed < INT32_MIN || seed > UINT32_MAX)
             return Refuse(error, "--seed needs a whole number", v);
         o.seed = static_cast<std::int32_t>(seed);
         return true;
     }},
    {"--data-dir", "DIR", "keep the save file and preferences in DIR",
     [](AppOptions& o, std::string_view v, std::string&) {
         o.dataDir = v;
         return true;
     }},
    {"--content", "DIR", "read the game's content from DIR",
     [](AppOptions& o, std::string_view v, std::string&) {
         o.contentDir = v;
         return true;
     }},
    {"--screen", "NAME", "start on the screen NAME",
     [](AppOptions& o, std::string_view v, std::string&) {
         o.screen = v;
         return true;
     }},
    {"--scenario", "FILE", "play the scripted scenario FILE and exit with its result",
     [](AppOptions& o, std::string_view v, std::string&) {
         o.scenario = v;
         return true;
     }},
    {"--record", "FILE", "record the session as a scenario in FILE (play it again with --scenario)",
     [](AppOptions& o, std::string_view v, std::string&) {
         o.record = v;
         return true;
     }},
    {"--check-content", "", "load every screen and prefab, report every error, exit",
     [](AppOptions& o, std::string_view, std::string&) { return o.checkContent = true; }},
    {"--size", "WxH", "window size (default 540x960)",
     [](AppOptions& o, std::string_view v, std::string& error) {
         int w = 0, h = 0;
         auto x = v.find('x');
         // Split at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because
         // "960x2" is not a number. The App constructor reads the stored text again with the same
         // minimum of 16.
         if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) ||
             !ParseNumber(v.substr(x + 1), h) || w < 16 || h < 16)
             return Refuse(error, "--size needs WIDTHxHEIGHT, for example 540x960", v);
         o.size = v;
         return true;
     }},
    {"--renderer", "KIND", "software or accelerated",
     [](AppOptions& o, std::string_view v, std::string& error) {
         if (v != "software" && v != "accelerated")
             return Refuse(error, "--renderer is software or accelerated", v);
         o.renderer = v;
         return true;
     }},
    {"--frame-time", "SECONDS", "fixed frame time of headless runs (default 1/60)",
     [](AppOptions& o, std::string_view v, std::string& error) {
         // strtod needs a terminated string, which a string_view doesn't promise.
         std::string s(v);
         char* end = nullptr;
         o.frameTime = std::strtod(s.c_str(), &end);
         // The whole text must have been read. The range is tested in negated form so that NaN,
         // for which every comparison is false, is refused too; an empty value reads as 0 and
         // fails the same test.
         if (!end || *end || !(o.frameTime > 0 && o.frameTime <= 1))
             return Refuse(error, "--frame-time needs seconds between 0 and 1", v);
         return true;
     },
     true},
    {"--set", "KEY=VALUE", "override a setting",
     [](AppOptions& o, std::string_view v, std::string& error) {
         // Only the first equals sign splits, so "a=b=c" sets a to "b=c". An empty value is
         // allowed, an empty key is not.
         auto eq = v.find('=');
         if (eq == std::string_view::npos || eq == 0) return Refuse(error, "--set needs KEY=VALUE", v);
         o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
         return true;
     },
     true},
    {"--test-chapter", "N", "development: enter chapter N directly",
     [](AppOptions& o, std::string_view v, std::string& error) {
         if (!ParseNumber(v, o.testChapter) || o.testChapter < 1)
             return Refuse(error, "--test-chapter needs a chapter number", v);
         return true;
     },
     true},
    {"--test-language", "LANG", "development: play in LANG (en, zh or ja) without storing it",
     [](AppOptions& o, std::string_view v, std::string& error) {
         if (v == "en" || v == "english" || v == "0")
             o.testLanguage = 0;
         else if (v == "zh" || v == "chinese" || v == "1")
             o.testLanguage = 1;
         else if (v == "ja" || v == "japanese" || v == "2")
             o.testLanguage = 2;
         else
             return Refuse(error, "--test-language is en, zh or ja", v);
         return true;
     },
     true},
    {"--debug-log", "",
     "development: log the run to debug.dat in the data directory (sent to ftp.url when set)",
     [](AppOptions& o, std::string_view, std::string&) {
         // Stored just as --set debug.log=true would store it.
         o.settings.emplace_back("debug.log", "true");
         return true;
     },
     true},
    {"--dev", "",
     "development: follow changes to the content, show the inspector, honour the screens' test settings",
     [](AppOptions& o, std::string_view, std::string&) { return o.dev = true; }, true},
};

// Matches the whole flag, case included, with no abbreviations; null means there is no such
// option. The pointer leads into the constant table and stays valid.
const Option* FindOption(std::string_view flag) {
    if (flag == "-h") flag = "--help";
    for (const Option& option : kOptions)
        if (option.flag == flag) return &option;
    return nullptr;
}

} // namespace

std::string UsageText(const char* program) {
    std::string text = std::string("Usage: ") + program +
                       " [options]\n\nDavodedere Zada, a paper-theatre story and puzzle game.\n\nOptions:\n";
    for (const Option& option : kOptions) {
        std::string left(option.flag);
        if (!option.valueName.empty()) left += " " + std::string(option.valueName);
        // Pads to 23 characters so the help texts line up: "--frames N" has 10 and gets 13 spaces.
        // A left part of 23 or more still gets one space.
        left.resize(std::max<std::size_t>(left.size() + 1, 23), ' ');
        text += "  " + left + std::string(option.help) + "\n";
    }
    return text;
}

bool ParseCommandLine(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInlineValue = false;
        // Only arguments starting with two dashes are split at an equals sign. The first one
        // counts, so "--set=a=b" becomes the flag --set with the value "a=b".
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                // Kept apart from the value's text because an inline value may be empty:
                // "--screen=" passes on an empty name instead of taking the next argument.
                hasInlineValue = true;
            }
        }
        const Option* option = FindOption(arg);
        if (!option) {
            error = "unknown option \"" + std::string(argv[i]) + "\" (see --help)";
            return false;
        }
        if (option->valueName.empty()) {
            if (hasInlineValue) {
                error = "option " + std::string(arg) + " takes no value";
                return false;
            }
        } else if (!hasInlineValue) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even with a leading dash, so "--seed -5"
            // works. Advancing i keeps the loop from reading it as an option.
            value = argv[++i];
        }
        if (!option->set(o, value, error)) return false;
        if (option->shapesPlay) {
            // Flag and value become two entries however they were typed: "--set=a=b" is kept as
            // "--set" and "a=b". Repeated options stay in their order.
            o.playArguments.emplace_back(arg);
            if (!option->valueName.empty()) o.playArguments.emplace_back(value);
        }
    }
    return true;
}

} // namespace kami
