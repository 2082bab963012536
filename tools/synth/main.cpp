// kamishibai-synth: renders a text score to a 16-bit WAV file.
//
//   kamishibai-synth SCORE OUT.wav     render
//   kamishibai-synth --info SCORE      print what a render script needs to know, as key=value lines
//   kamishibai-synth --check SCORE...  parse only, report errors

#include "tools/synth/Renderer.h"
#include "tools/synth/ScoreParser.h"
#include "tools/synth/Wav.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Failures are printed here, whether from reading or parsing, so callers only turn an empty result
// into an exit status. Binary mode hands the parser the file's bytes without newline translation.
std::optional<kami::synth::Score> Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = kami::synth::ParseScore(text, path);
    if (!result.score) std::cerr << result.error << "\n";
    return result.score;
}

// Status 2 marks a wrong command line, while 1 means that a score or file failed.
int Usage() {
    std::cerr << "usage: kamishibai-synth SCORE OUT.wav | --info SCORE | --check SCORE...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Every mode needs at least two arguments, so argv[1] and argv[2] exist from here on.
    if (argc < 3) return Usage();
    const std::string first = argv[1];
    if (first == "--check") {
        int failed = 0;
        // A bad score doesn't stop the loop: each remaining file is still parsed and its error
        // printed before the status is decided.
        for (int i = 2; i < argc; ++i)
            failed += Load(argv[i]) ? 0 : 1;
        return failed == 0 ? 0 : 1;
    }
    if (first == "--info") {
        if (argc != 3) return Usage();
        auto score = Load(argv[2]);
        if (!score) return 1;
        // This is the length at normal speed; "heard" below divides it by the pitch, so 3 seconds
        // at pitch 2 are heard for 1.5.
        const double seconds = static_cast<double>(kami::synth::ScoreFrames(*score)) / score->sampleRate;
        std::cout << "name=" << score->name << "\nquality=" << score->quality << "\npitch=" << score->pitch
                  << "\nloop=" << (score->loop ? 1 : 0) << "\nrate=" << score->sampleRate
                  << "\nchannels=" << score->channels << "\nseconds=" << seconds
                  << "\nheard=" << seconds / score->pitch << "\n";
        return 0;
    }
    if (argc != 3) return Usage();
    // Without a mode flag the first argument is itself the score path.
    auto score = Load(first);
    if (!score) return 1;
    const auto bytes = kami::synth::EncodeWav(kami::synth::RenderScore(*score));
    // Written beside the target and renamed, so a failed run never leaves half a file behind.
    const std::filesystem::path target = argv[2];
    // The suffix goes after the whole name, as in out.wav.part, which keeps the file in the
    // target's directory so the rename needn't cross filesystems.
    const std::filesystem::path temp = target.string() + ".part";
    {
        // The enclosing block destroys the stream, and so closes the file, before the rename;
        // Windows can refuse to rename a file that is still open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << temp.string() << ": cannot be written\n";
            std::filesystem::remove(temp);
            return 1;
        }
    }
    std::error_code ec;
    // The error_code overload reports a failed rename through ec instead of throwing, so the
    // message and cleanup below can run.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::cerr << target.string() << ": " << ec.message() << "\n";
        std::filesystem::remove(temp);
        return 1;
    }
    return 0;
}
