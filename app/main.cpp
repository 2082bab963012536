#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include <cstdio>

int main(int argc, char** argv) {
    kami::AppOptions options;
    std::string error;
    if (!kami::ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "kamishibai: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kami::UsageText("kamishibai").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kamishibai %s\n", KAMISHIBAI_VERSION);
        return 0;
    }
    kami::App app(options);
    // Until the game's screens are content, the game starts on an empty screen.
    app.GetEngine().SetScreenBuilder([](std::string_view, std::string&) { return std::vector<std::unique_ptr<kami::Node>>{}; });
    app.SetStartScreen(options.screen.empty() ? "StartScene" : options.screen);
    return app.Run();
}
