// kamishibai-svgview: rasterises one SVG picture with the same SDL_image path the game uses and
// writes it as PNG, after warning about constructs that path ignores.
//
//   kamishibai-svgview [--strict] [--lint] IN.svg OUT.png [WIDTH [HEIGHT]]
//
// WIDTH/HEIGHT 0 or absent keep the aspect ratio (both absent: the picture's own size). With both
// given the picture fits inside the box, as in the game. --strict turns warnings into a failure;
// --lint only checks and writes nothing (OUT.png is then omitted).

#include "tools/svgview/SvgLint.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kamishibai-svgview [--strict] IN.svg OUT.png [WIDTH [HEIGHT]]\n"
                         "       kamishibai-svgview --lint [--strict] IN.svg...\n");
    return 2;
}

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool ParseSize(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 16384) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the number of issues found (printed to stderr), or -1 when the file cannot be read.
int Lint(const std::string& path, std::string& source) {
    if (!ReadText(path, source)) {
        std::fprintf(stderr, "%s: cannot read file\n", path.c_str());
        return -1;
    }
    const auto issues = kami::svgview::LintSvg(source);
    for (const auto& issue : issues) {
        std::fprintf(stderr, "%s:%d: warning: %s\n", path.c_str(), issue.line, issue.message.c_str());
    }
    return static_cast<int>(issues.size());
}

} // namespace

int main(int argc, char** argv) {
    bool strict = false;
    bool lintOnly = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--strict")
            strict = true;
        else if (a == "--lint")
            lintOnly = true;
        else if (a == "--help" || a == "-h")
            return Usage();
        else
            args.push_back(a);
    }

    if (lintOnly) {
        if (args.empty()) return Usage();
        int failures = 0;
        for (const auto& path : args) {
            std::string source;
            int n = Lint(path, source);
            if (n < 0 || (strict && n > 0)) ++failures;
        }
        return failures == 0 ? 0 : 1;
    }

    if (args.size() < 2 || args.size() > 4) return Usage();
    int width = 0;
    int height = 0;
    if (args.size() >= 3 && !ParseSize(args[2].c_str(), width)) return Usage();
    if (args.size() == 4 && !ParseSize(args[3].c_str(), height)) return Usage();

    std::string source;
    int issues = Lint(args[0], source);
    if (issues < 0) return 1;
    if (strict && issues > 0) return 1;

    SDL_RWops* rw = SDL_RWFromConstMem(source.data(), static_cast<int>(source.size()));
    if (rw == nullptr) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), SDL_GetError());
        return 1;
    }
    SDL_Surface* surface =
        (width == 0 && height == 0) ? IMG_LoadSVG_RW(rw) : IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (surface == nullptr) {
        std::fprintf(stderr, "%s: not rasterised: %s\n", args[0].c_str(), IMG_GetError());
        return 1;
    }
    int rc = 0;
    if (IMG_SavePNG(surface, args[1].c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write: %s\n", args[1].c_str(), IMG_GetError());
        rc = 1;
    } else {
        std::printf("%s -> %s (%dx%d)\n", args[0].c_str(), args[1].c_str(), surface->w, surface->h);
    }
    SDL_FreeSurface(surface);
    return rc;
}
