// Plays chapter 1 headless from its start to its end, again and again in one process, and reports
// the resident memory after each cycle: what the game keeps must not grow with the cycles.
//
//   soak_bench [CYCLES] [SCENARIO]
//
// CYCLES defaults to 300, SCENARIO to the content's chapter-1 scenario; its screenshots are taken
// into a temporary folder (so the renderer runs every cycle too) and removed at the end. Exits 1
// when a cycle fails, and 3 when every cycle played but the memory after the last cycle exceeds
// that after the first by more than 5 %.
#include "core/NewGameManager.h"
#include "platform/app/App.h"
#include "platform/app/ProcessStats.h"
#include "platform/app/Scenario.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Engine.h"
#include "platform/net/Network.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/settings/Settings.h"

#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// As in the game: between frames the network's transfers end and the services' completions run,
// so what a cycle asked for is answered and let go as it is in play.
class OutsideWorld final : public kami::EngineSystem {
public:
    void BeginFrame() override {
        kami::Network::Poll();
        kami::PlatformServices::Poll();
    }
};
OutsideWorld outsideWorld;

} // namespace

int main(int argc, char** argv) {
    const long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
    const std::string source =
        argc > 2 ? argv[2] : std::string(KAMISHIBAI_SOURCE_DIR) + "/content/scenarios/chapter1.yaml";
    if (cycles < 1) {
        std::fprintf(stderr, "soak_bench: CYCLES must be at least 1\n");
        return 2;
    }
    char tmpl[] = "/tmp/kamishibai-soak-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::fprintf(stderr, "soak_bench: cannot make a temporary folder\n");
        return 2;
    }
    const fs::path dir = tmpl;
    YAML::Node doc;
    try {
        doc = YAML::LoadFile(source);
        int shot = 0;
        for (auto step : doc["steps"])
            if (step["screenshot"])
                step["screenshot"] = (dir / ("shot" + std::to_string(++shot) + ".png")).string();
    } catch (const YAML::Exception& e) {
        std::fprintf(stderr, "soak_bench: %s: %s\n", source.c_str(), e.what());
        fs::remove_all(dir);
        return 2;
    }
    const fs::path scenario = dir / "chapter1.yaml";
    std::ofstream(scenario) << doc;

    kami::Settings::Initialize(kami::Assets::ContentRoot() / "settings.yaml", {});
    kami::ContentLoader::RegisterAssetKinds();
    kami::AudioSystem::RegisterAssetKinds();
    NewGameManager::developmentChapter = 1;
    kami::AppOptions options;
    options.headless = true;
    options.screen = "KamishibaiStory";
    double first = 0;
    int result = 0;
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        std::ostringstream out;
        const int rc = kami::RunScenario(
            scenario.string(), options,
            [](kami::App& app) {
                app.GetEngine().AddSystem(&outsideWorld);
                app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
            },
            out);
        if (rc != 0) {
            std::fprintf(stderr, "soak_bench: cycle %ld failed:\n%s", cycle, out.str().c_str());
            result = 1;
            break;
        }
#ifdef __GLIBC__
        // The game hands freed memory back every ten seconds of frames (App::Tick); measured at
        // that point, not at whatever moment since the last one a cycle happens to end.
        ::malloc_trim(0);
#endif
        const kami::ProcessStats stats = kami::ReadProcessStats();
        if (cycle == 1) first = stats.residentMiB;
        if (cycle == 1 || cycle % 10 == 0 || cycle == cycles) {
            // What the allocator hands out against what it holds: a rise in the first is memory
            // kept, a rise in the second alone is memory freed but not given back.
            const struct mallinfo2 heap = ::mallinfo2();
            std::printf("cycle %ld: %.1f MiB resident (peak %.1f MiB), heap %.1f MiB in use of %.1f MiB, "
                        "%.1f CPU s so far\n",
                        cycle, stats.residentMiB, stats.peakResidentMiB,
                        static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20),
                        static_cast<double>(heap.arena + heap.hblkhd) / (1 << 20), stats.cpuSeconds);
        }
        if (cycle == cycles) {
            const double growth = first > 0 ? (stats.residentMiB - first) / first * 100 : 0;
            std::printf("after cycle 1: %.1f MiB, after cycle %ld: %.1f MiB (%+.1f %%)\n", first, cycle,
                        stats.residentMiB, growth);
            if (growth > 5) result = 3;
        }
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return result;
}
