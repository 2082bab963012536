#include "app/BuildInfo.h"
#include "app/RecordInspector.h"
#include "core/NewGameManager.h"
#include "platform/app/App.h"
#ifdef __ANDROID__
#include "platform/android/AndroidOs.h"

#include <SDL_main.h> // the activity calls SDL_main in libmain.so
#endif
#include "platform/app/CommandLine.h"
#include "platform/app/Scenario.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Engine.h"
#include "platform/net/Network.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The outside world answers between frames: transfers advance and their handlers run on the main
// thread before routines resume, so a routine waiting for a request sees it done that frame.
class OutsideWorld final : public kami::EngineSystem {
public:
    void BeginFrame() override {
        auto start = std::chrono::steady_clock::now();
        kami::Network::Poll();
        kami::PlatformServices::Poll();
        lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // How long the last frame's network and services work took.
    double lastMs = 0;
};
// The engine is given only this object's address, so it lives at namespace scope and outlasts the
// apps made in main.
OutsideWorld outsideWorld;

// With `diagnostics.frameReport` set, the time from one frame's start to the next is watched: each
// frame over 50 ms is told as it happens, and the longest is reported at exit (a frame the player
// waits for, whatever held it up), with the longest network and services work of a frame.
class FrameWatch final : public kami::EngineSystem {
public:
    void BeginFrame() override {
        auto now = std::chrono::steady_clock::now();
        if (frames > 0) {
            double ms = std::chrono::duration<double, std::milli>(now - last).count();
            if (ms > longest) {
                longest = ms;
                longestAt = frames;
            }
            if (ms > 50.0) {
                ++over50;
                std::fprintf(stderr, "frame %lld took %.1f ms\n", frames, ms);
            }
        }
        // The outside world's work of this frame ran just before (it was added first).
        longestNetwork = std::max(longestNetwork, outsideWorld.lastMs);
        last = now;
        ++frames;
    }
    void Report() const {
        if (frames == 0) return;
        std::fprintf(stderr,
                     "frames: %lld, longest %.1f ms (frame %lld), over 50 ms: %lld; longest network work "
                     "in a frame %.1f ms\n",
                     frames, longest, longestAt, over50, longestNetwork);
    }

private:
    std::chrono::steady_clock::time_point last;
    long long frames = 0;
    long long longestAt = 0;
    long long over50 = 0;
    double longest = 0;
    double longestNetwork = 0;
};
FrameWatch frameWatch;

// Puts the game's parts into a freshly made app.
void Prepare(kami::App& app) {
    const auto& options = app.Options();
    if (!options.headless) app.UseWindowBackend();
    app.GetEngine().AddSystem(&outsideWorld);
    if (kami::Settings::GetBool("diagnostics.frameReport", false)) app.GetEngine().AddSystem(&frameWatch);
    app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
    if (options.screen.empty()) app.SetStartScreen("StartScene");
    // The inspector of a development run shows the player record too.
    static int recordSection = 0;
    if (options.dev && !recordSection) recordSection = AddRecordInspector(app.GetEngine());
    if (!options.record.empty()) {
        // A recording starts the replay with the options that shaped the session, but never
        // writes a secret setting into the scenario.
        std::vector<std::string> arguments;
        const auto& given = options.playArguments;
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (given[i] == "--set" && i + 1 < given.size()) {
                const std::string& kv = given[i + 1];
                if (kami::Settings::IsSecret(kv.substr(0, kv.find('=')))) {
                    std::fprintf(stderr, "kamishibai: the recording leaves out the secret setting %s\n",
                                 kv.substr(0, kv.find('=')).c_str());
                    ++i;
                    continue;
                }
            }
            arguments.push_back(given[i]);
        }
        app.RecordTo(options.record, std::move(arguments));
    }
}

int CheckContent() {
    auto errors = kami::ContentLoader::CheckAll();
    for (auto& e : errors)
        std::fprintf(stderr, "%s\n", e.ToString().c_str());
    if (errors.empty()) {
        std::printf("content is clean: %s\n", kami::Assets::ContentRoot().c_str());
        return 0;
    }
    std::fprintf(stderr, "%zu error%s in the content\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    kami::AppOptions options;
    std::string error;
    if (!kami::ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "kamishibai: %s\n", error.c_str());
        return 2;
    }
    // A scenario may name the options it starts the game with (a recorded session does); those
    // of the command line come after them and win.
    if (!options.scenario.empty()) {
        if (auto extra = kami::ScenarioArguments(options.scenario); !extra.empty()) {
            std::vector<const char*> all{argv[0]};
            for (const auto& a : extra)
                all.push_back(a.c_str());
            for (int i = 1; i < argc; ++i)
                all.push_back(argv[i]);
            options = {};
            if (!kami::ParseCommandLine(static_cast<int>(all.size()), all.data(), options, error)) {
                std::fprintf(stderr, "kamishibai: %s: %s\n", options.scenario.c_str(), error.c_str());
                return 2;
            }
        }
    }
    if (options.help) {
        std::fputs(kami::UsageText("kamishibai").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", VersionLine().c_str());
        return 0;
    }
#ifdef __ANDROID__
    kami::android::InstallPlatform(options.settings);
#else
    // Where there is no display the game runs as it does headless.
    if (!options.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !options.checkContent) {
        std::fprintf(stderr, "kamishibai: no display; running without a window\n");
        options.headless = true;
    }
#endif
    if (!options.contentDir.empty()) kami::Assets::SetContentRoot(options.contentDir);
    kami::Settings::Initialize(kami::Assets::ContentRoot() / "settings.yaml", options.settings);
    kami::ContentLoader::RegisterAssetKinds();
    kami::AudioSystem::RegisterAssetKinds();
    if (options.checkContent) return CheckContent();
    NewGameManager::developmentChapter = options.testChapter;
    NewGameManager::developmentLanguage = options.testLanguage;
    NewGameManager::developmentRun = options.dev;
    if (options.testChapter > 0 && options.screen.empty()) options.screen = "KamishibaiStory";
    int result;
    if (!options.scenario.empty()) {
        result = kami::RunScenario(options.scenario, options, Prepare, std::cout);
    } else {
        kami::App app(options);
        Prepare(app);
        result = app.Run();
    }
    // Network work still running (a transfer waiting for a name server, an upload) gets a short,
    // fixed time to end; the game does not wait for it longer.
    kami::Network::Shutdown(kami::Settings::GetDoubleIn("net.exitWait", 1.0, 0, 10));
    if (kami::Settings::GetBool("diagnostics.frameReport", false)) frameWatch.Report();
    return result;
}
