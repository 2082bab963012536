#pragma once

#include "platform/app/Backend.h"
#include "platform/app/CommandLine.h"
#include "platform/content/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kami {

class EventSystem;

class AudioSystem;

// The running game: options, the engine, a backend, and the main loop.
class App final {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    [[nodiscard]] static App* Current();
    [[nodiscard]] Engine& GetEngine() { return *engine; }
    [[nodiscard]] const AppOptions& Options() const { return options; }

    void SetBackend(std::unique_ptr<Backend> b) { backend = std::move(b); }
    // Hands the backend over (to be wrapped and set again); the app has none until then.
    [[nodiscard]] std::unique_ptr<Backend> ReleaseBackend() { return std::move(backend); }
    // Replaces the headless backend with the SDL window (and its screenshots).
    void UseWindowBackend();
    [[nodiscard]] Backend* GetBackend() const { return backend.get(); }
    void SetStartScreen(std::string name) { startScreen = std::move(name); }
    // Called before every frame; return false to stop the loop with `exitCode`.
    void SetFrameDriver(std::function<bool(App&, int& exitCode)> driver) { frameDriver = std::move(driver); }

    // Runs until the frame count of the options is reached, the window closes, Quit is called
    // or the frame driver stops; returns the process exit code.
    int Run();
    // The loop in pieces, for drivers that run their own (scenarios): Start opens the backend and
    // shows the start screen; Tick runs one frame paced by the backend and returns false once the
    // game should stop (window closed or Quit).
    [[nodiscard]] bool Start();
    [[nodiscard]] bool Tick();
    [[nodiscard]] int QuitCode() const;

    // Writes a PNG of what is on screen; installed by the renderer. Returns false with `error`.
    std::function<bool(const std::string& file, std::string& error)> screenshot;
    // What is on screen as RGBA rows, top row first, drawn off-screen (scenarios probe pixels).
    std::function<bool(std::vector<std::uint8_t>& rgba, int& width, int& height, std::string& error)>
        readPixels;
    // One frame, as the loop runs it (for drivers that step the game themselves).
    void RunFrame(double seconds);

    // Asks the main loop of the running app to end after the current frame.
    static void Quit(int exitCode = 0);

private:
    // The process state a running game owns; it starts before and ends after everything else here.
    Input::Owner input;
    Preferences::Owner preferences;
    ReadLines::Owner readLines;
    Assets::Owner assets;
    bool quitRequested = false;
    int quitCode = 0;

    AppOptions options;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<EngineSystem> inputSystem;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<EventSystem> eventSystem;
    std::function<bool(App&, int&)> frameDriver;
    std::string startScreen;
    int framesSinceTrim = 0;
    App* previous = nullptr;
};

} // namespace kami
