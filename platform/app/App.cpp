#include "platform/app/App.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/app/PreferencesSystem.h"
#include "platform/app/SdlBackend.h"
#include "platform/app/SoundVolumes.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/input/Input.h"
#include "platform/physics2d/TriggerContacts.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/ui/EventSystem.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kami {
namespace {
App* current = nullptr;

// Latches the input fed since the last frame at the start of each frame.
class InputSystem final : public EngineSystem {
public:
    void BeginFrame() override { Input::BeginFrame(); }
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
    audio = std::make_unique<AudioSystem>(*engine, !options.headless);
    SoundVolumes::Load().ApplyTo(audio->GetMixer());
    Input::Reset();
    backend = std::make_unique<HeadlessBackend>(options.frameTime);
    screenshot = MakeOffscreenScreenshots(*engine);
    readPixels = MakeOffscreenPixels(*engine);
}

void App::UseWindowBackend() {
    auto window = std::make_unique<SdlBackend>(options);
    SdlBackend* raw = window.get();
    screenshot = [raw](const std::string& file, std::string& error) { return raw->Screenshot(file, error); };
    backend = std::move(window);
}

App::~App() {
    Preferences::Save();
    ReadLines::Save();
    // The sound goes first: it is one of the engine's systems, and sources outlive their mixer safely.
    audio.reset();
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

bool App::Start() {
    quitRequested = false;
    quitCode = 0;
    if (!backend->Open(*engine)) return false;
    if (!startScreen.empty() && !engine->ShowScreen(startScreen)) return false;
    return true;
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
    RunFrame(seconds);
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
