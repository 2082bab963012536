#pragma once

#include "platform/app/Backend.h"
#include "platform/app/CommandLine.h"
#include "platform/content/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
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
class Recorder;
class ContentWatcher;
class Inspector;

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
    // What follows the content's changes in a development run (--dev); null otherwise.
    [[nodiscard]] ContentWatcher* GetContentWatcher() const { return contentWatcher.get(); }
    // The developer inspector of a development run; null otherwise.
    [[nodiscard]] Inspector* GetInspector() const { return inspector.get(); }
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
    // Frames run by Tick so far (the first is frame 1).
    [[nodiscard]] std::int64_t FramesRun() const { return framesRun; }

    // Records the session from Start on as a scenario in `file` (see Recorder). Frames then step
    // by the fixed frame time, whatever the window's clock says, and the sound follows game time,
    // so that the replay meets the same game; the wall clock stays at the start's instant.
    void RecordTo(std::string file, std::vector<std::string> arguments);
    // Ends the recording (at the latest when the app goes): the last checkpoint, the file written.
    void FinishRecording();

    // Asks the main loop of the running app to end after the current frame.
    static void Quit(int exitCode = 0);

private:
    void RecordFed(const InputMap::Fed& fed);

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
    std::int64_t framesRun = 0;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<ContentWatcher> contentWatcher;
    std::unique_ptr<Inspector> inspector;
    std::string recordFile;
    std::vector<std::string> recordArguments;
    bool pinnedClock = false;
    App* previous = nullptr;
};

} // namespace kami
