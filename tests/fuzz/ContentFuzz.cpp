// Feeds arbitrary text to the content loader as a screen file, with every component type of the game
// registered and the game's own prefabs and assets to refer to. What it checks beyond the sanitizers:
// a file is either refused with at least one error, or read whole with none.
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& ScreenFile() {
    static const fs::path file = [] {
        std::string tmpl = (fs::temp_directory_path() / "kamishibai-content-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl) / "Fuzzed.yaml";
    }();
    return file;
}

void RemoveScratch() {
    std::error_code ec;
    fs::remove_all(ScreenFile().parent_path(), ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kami::Log::SetQuiet(true);
    kami::Assets::SetContentRoot(KAMISHIBAI_SOURCE_DIR "/content");
    kami::ContentLoader::RegisterAssetKinds();
    ScreenFile();
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(ScreenFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<kami::ContentError> errors;
    auto roots = kami::ContentLoader::LoadScreenFile(ScreenFile(), errors);
    if (!errors.empty() && !roots.empty()) {
        std::fprintf(stderr, "a screen with errors was read: %s\n", errors.front().ToString().c_str());
        std::abort();
    }
    for (auto& e : errors)
        if (e.message.empty()) {
            std::fprintf(stderr, "an error without a message at line %d\n", e.line);
            std::abort();
        }
    return 0;
}
