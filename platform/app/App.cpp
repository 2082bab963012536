#include "platform/app/App.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/app/ContentWatcher.h"
#include "platform/app/Inspector.h"
#include "platform/app/PreferencesSystem.h"
#include "platform/app/Recorder.h"
#include "platform/app/SdlBackend.h"
#include "platform/app/SoundVolumes.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/physics2d/TriggerContacts.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/render/PanelScreenshots.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kami {
namespace {
App* current = nullptr;

// Latches the input fed since the last frame at the start of each frame (and shows it to the
// recording, before anything of the frame ran).
class InputSystem final : public EngineSystem {
public:
    void BeginFrame() override {
        Input::BeginFrame();
        if (recorder) recorder->Latched(*engine, *frame);
    }
    Recorder* recorder = nullptr;
    const Engine* engine = nullptr;
    const std::int64_t* frame = nullptr;
};
} // namespace

App::App(AppOptions o) : assets(Assets::Configuration()), options(std::move(o)), startScreen(options.screen) {
#ifdef __GLIBC__
    // Pictures and music come and go in buffers of megabytes. Left to itself the allocator soon
    // serves such sizes from its heap, where a freed buffer stays resident; from a fixed size up
    // they are mapped on their own and go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    previous = current;
    current = this;
    if (!options.dataDir.empty()) {
        PersistentData::SetDirectory(options.dataDir);
        Preferences::Reload();
        ReadLines::Reload();
    }
    // A recording writes down its seed, so it has one.
    if (!options.record.empty() && !options.seed)
        options.seed = static_cast<std::int32_t>(std::random_device{}() & 0x7fffffff);
    if (options.seed)
        Random::InitState(*options.seed);
    else
        Random::SeedFromEntropy();
    engine = std::make_unique<Engine>();
    inputSystem = std::make_unique<InputSystem>();
    engine->AddSystem(inputSystem.get());
    InstallPhysics2D(*engine);
    InstallAnimation(*engine);
    InstallPreferences(*engine);
    eventSystem = std::make_unique<EventSystem>(*engine);
    engine->AddSystem(eventSystem.get());
    // Headless runs never open a sound device; their mix follows game time.
    // A recorded session is replayed headless: its sound must follow game time as it will there.
    audio = std::make_unique<AudioSystem>(*engine, !options.headless && options.record.empty());
    SoundVolumes::Load().ApplyTo(audio->GetMixer());
    Input::Reset();
    backend = std::make_unique<HeadlessBackend>(options.frameTime);
    // Without a window, --size is the frame's size; as in a window, the game's area is at most as
    // wide as the reference shape (a wider one shows bars).
    if (const auto x = options.size.find('x'); x != std::string::npos) {
        const int w = std::atoi(options.size.c_str()), h = std::atoi(options.size.c_str() + x + 1);
        if (w >= 16 && h >= 16)
            engine->screenSize = {std::min(static_cast<float>(w), std::round(h * 1080.0f / 1920.0f)),
                                  static_cast<float>(h)};
    }
    // A development run's screenshots show its panels (the inspector) as its window would.
    screenshot = options.dev ? MakePanelScreenshots(*engine) : MakeOffscreenScreenshots(*engine);
    readPixels = MakeOffscreenPixels(*engine);
}

void App::UseWindowBackend() {
    auto window = std::make_unique<SdlBackend>(options);
    SdlBackend* raw = window.get();
    screenshot = [raw](const std::string& file, std::string& error) { return raw->Screenshot(file, error); };
    backend = std::move(window);
    // A game in a window writes its files on the disk writer's thread, so that no frame waits for
    // the disk. A recording stays inline, as its headless replay is.
    if (options.record.empty()) DiskWriter::SetBackground(true);
}

App::~App() {
    FinishRecording();
    Preferences::Save();
    ReadLines::Save();
    DiskWriter::SetBackground(false); // everything written and its outcome taken in
    // The sound goes first: it is one of the engine's systems, and sources outlive their mixer safely.
    audio.reset();
    if (contentWatcher) engine->RemoveSystem(contentWatcher.get());
    contentWatcher.reset();
    if (inspector) engine->RemoveSystem(inspector.get());
    inspector.reset();
    eventSystem.reset();
    engine.reset();
    if (backend) backend->Close();
    if (current == this) current = previous;
#ifdef __GLIBC__
    malloc_trim(0); // what the game freed goes back to the system with it
#endif
}

App* App::Current() {
    return current;
}

void App::Quit(int exitCode) {
    if (!current) return;
    current->quitRequested = true;
    current->quitCode = exitCode;
}

void App::RunFrame(double seconds) {
    engine->Step(seconds);
}

void App::RecordTo(std::string file, std::vector<std::string> arguments) {
    recordFile = std::move(file);
    recordArguments = std::move(arguments);
}

void App::FinishRecording() {
    if (!recorder) return;
    recorder->Finish(*engine, framesRun);
    InputMap::SetObserver(nullptr);
    static_cast<InputSystem*>(inputSystem.get())->recorder = nullptr;
    recorder.reset();
    if (pinnedClock) Clock::Pin(std::nullopt);
    pinnedClock = false;
}

bool App::Start() {
    quitRequested = false;
    quitCode = 0;
    if (!backend->Open(*engine)) return false;
    if (options.dev && !contentWatcher) {
        contentWatcher = std::make_unique<ContentWatcher>(*engine);
        engine->AddSystem(contentWatcher.get());
        inspector = std::make_unique<Inspector>(*engine);
        engine->AddSystem(inspector.get());
    }
    if (!recordFile.empty() && !recorder) {
        Recorder::Start start;
        start.screen = startScreen;
        start.seed = options.seed.value_or(0);
        // Draws seeded from the wall clock come out the same in the replay: the clock stands
        // still at the start (a scenario driving the recording may have pinned it already).
        const auto now = Clock::Now();
        start.clockMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        Clock::Pin(Clock::TimePoint{std::chrono::milliseconds{start.clockMs}});
        pinnedClock = true;
        start.arguments = recordArguments;
        recorder = std::make_unique<Recorder>(recordFile, std::move(start));
        recorder->KeepStartFiles();
        auto* input = static_cast<InputSystem*>(inputSystem.get());
        input->recorder = recorder.get();
        input->engine = engine.get();
        input->frame = &framesRun;
        InputMap::SetObserver([this](const InputMap::Fed& fed) { RecordFed(fed); });
    }
    if (!startScreen.empty() && !engine->ShowScreen(startScreen)) return false;
    if (recorder) recorder->Begin(*engine);
    return true;
}

void App::RecordFed(const InputMap::Fed& fed) {
    if (!recorder) return;
    // Fed between frames: the next frame latches it.
    const std::int64_t frame = framesRun + 1;
    const std::string at = "frame: " + std::to_string(frame);
    std::string step;
    switch (fed.kind) {
    case InputMap::Fed::Kind::Key:
        step = std::string(fed.down ? "key-down" : "key-up") + ": {name: " + Recorder::Quote(fed.name) +
               ", " + at + (fed.repeat ? ", repeat: true}" : "}");
        break;
    case InputMap::Fed::Kind::Button:
        step = std::string(fed.down ? "button-down" : "button-up") + ": {name: " + Recorder::Quote(fed.name) +
               ", " + at + "}";
        break;
    case InputMap::Fed::Kind::Wheel:
        step = "wheel: {notches: " + std::to_string(fed.notches) + ", " + at + "}";
        break;
    }
    recorder->Key(*engine, frame, step);
}

bool App::Tick() {
#ifdef __GLIBC__
    // Memory freed in the middle of the heap (a scene's nodes and pictures, a finished clip) stays
    // resident until it is handed back to the system; every ten seconds of frames it is.
    if (++framesSinceTrim >= 600) {
        malloc_trim(0);
        framesSinceTrim = 0;
    }
#endif
    // A frame first waits its turn, then takes the events that came meanwhile, steps and shows
    // the result at once: what the player did is drawn by the frame that handled it.
    const double seconds = backend->WaitForNextFrame();
    if (!backend->PumpEvents(*engine)) return false;
    ++framesRun;
    RunFrame(recorder ? options.frameTime : seconds);
    backend->Present(*engine);
    return !quitRequested;
}

int App::QuitCode() const {
    return quitCode;
}

int App::Run() {
    if (!Start()) return 1;
    int exitCode = 0;
    for (std::int64_t frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (frameDriver && !frameDriver(*this, exitCode)) break;
        if (!Tick()) {
            if (quitRequested) exitCode = quitCode;
            break;
        }
    }
    Preferences::Save();
    ReadLines::Save();
    return exitCode;
}

} // namespace kami
