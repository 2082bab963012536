/*
 * Opens a real X11 window, shows a fixture screen in it and drives it with synthetic SDL events,
 * then plays a scenario file through the same screen. In the first test each frame waits, pumps
 * events, steps the engine and presents, and the test compares the count of presented frames and
 * the click counter between frames. The second test leaves the loop to RunScenario and judges it
 * by return code, clicks and screenshot. Both build their screen with BuildFixtureScreen, whose
 * button reports through a counter owned by the test. Without a display the tests are skipped.
 */
#include "platform/app/App.h"
#include "platform/app/Scenario.h"
#include "platform/app/SdlBackend.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImmediateGui.h"
#include "platform/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kami;

// Allocations that the X11 and D-Bus libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage. Each line of the
    // string is one suppression, matched against the names in a leak's stack trace.
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libXext.so\nleak:libXi.so\nleak:"
           "libXrandr.so\n";
}

namespace {

// Lets the engine drive the static Input state at the start of a frame. The window test registers
// it ahead of the EventSystem.
class InputLatch final : public EngineSystem {
public:
    void BeginFrame() override { Input::BeginFrame(); }
};

// Takes the colour as 0xRRGGBB and scales each byte to 0..1: 0x6B4226 gives 107/255, 66/255 and
// 38/255. Alpha is passed separately and is opaque by default.
Color Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Creates a coloured child whose rectangle is given by its anchors and size. Callers that need an
// offset set anchoredPosition on the returned node, which belongs to the parent's tree.
Node* Panel(Node* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 sizeDelta,
            Color c) {
    Node* n = parent->CreateChild(name);
    n->rect.anchorMin = anchorMin;
    n->rect.anchorMax = anchorMax;
    n->rect.sizeDelta = sizeDelta;
    n->AddComponent<Image>()->color = c;
    return n;
}

// Returns the text component rather than the node, so that a caller can adjust the text further,
// as the Chinese line does with its font family.
Text* Label(Node* parent, const char* name, const std::string& text, int size, Color c, Vector2 pos,
            Vector2 box) {
    Node* n = parent->CreateChild(name);
    n->rect.anchoredPosition = pos;
    n->rect.sizeDelta = box;
    auto* t = n->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
}

// A stage in the game's palette: wooden frame, paper card, curtain, a dialogue line in three
// languages with the typewriter's hidden tail, a timer ring, a button and the two fixture pictures.
Button* BuildFixtureScreen(Node* canvas, int& clicks) {
    canvas->AddComponent<Canvas>();
    Panel(canvas, "Wood", {0, 0}, {1, 1}, {0, 0}, Hex(0x6B4226));
    Panel(canvas, "Frame", {0, 0}, {1, 1}, {-60, -60}, Hex(0x8A5A32));
    Node* card = Panel(canvas, "Card", {0, 0}, {1, 1}, {-120, -120}, Hex(0xF3E9D2));
    Node* curtainL = Panel(canvas, "CurtainLeft", {0, 0.55f}, {0.18f, 1}, {0, 0}, Hex(0xA8322D));
    curtainL->rect.pivot = {0, 1};
    Node* curtainR = Panel(canvas, "CurtainRight", {0.82f, 0.55f}, {1, 1}, {0, 0}, Hex(0xA8322D));
    (void)curtainR;
    (void)card;

    Node* sky = Panel(canvas, "Sky", {0.5f, 0.5f}, {0.5f, 0.5f}, {700, 500}, Hex(0xBFD9E6));
    sky->rect.anchoredPosition = {0, 420};
    Node* badge = sky->CreateChild("Badge");
    badge->rect.sizeDelta = {320, 160};
    badge->rect.localEulerAngles = {0, 0, 12};
    std::string error;
    auto* badgeImg = badge->AddComponent<Image>();
    badgeImg->sprite = Sprite::FromFile(std::filesystem::path(KAMI_UI_FIXTURES) / "badge.svg", error);
    Node* quads = sky->CreateChild("Quadrants");
    quads->rect.anchoredPosition = {250, -150};
    quads->rect.sizeDelta = {120, 120};
    quads->AddComponent<Image>()->sprite =
        Sprite::FromFile(std::filesystem::path(KAMI_UI_FIXTURES) / "quadrants.png", error);

    Node* ring = Panel(canvas, "Timer", {0.5f, 0.5f}, {0.5f, 0.5f}, {160, 160}, Hex(0xE08A3C));
    ring->rect.anchoredPosition = {-300, -60};
    auto* fill = ring->GetComponent<Image>();
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Radial360;
    fill->fillOrigin = 2;
    // A fill of 0.7 covers 252 of the circle's 360 degrees.
    fill->fillAmount = 0.7f;

    Node* bubble = Panel(canvas, "Bubble", {0.5f, 0.5f}, {0.5f, 0.5f}, {860, 420}, Hex(0xFFFFFF));
    bubble->rect.anchoredPosition = {0, -420};
    // The last two digits of the colour tag are the alpha; 00 is what hides the tail.
    Label(bubble, "English", "Once upon a time, a storyteller <color=#00000000>came to town.</color>", 44,
          Hex(0x2B2118), {0, 120}, {800, 130});
    Label(bubble, "Chinese", "背包沒空間。已放入收藏庫。", 48, Hex(0x2E4A7D), {0, 0}, {800, 70})->fontFamily =
        Text::chineseFamily;
    Label(bubble, "Japanese", "スペースが足りない！", 48, Hex(0x5F8F4E), {0, -110}, {800, 70});

    Node* btn = Panel(canvas, "StartBtn", {0.5f, 0}, {0.5f, 0}, {420, 140}, Hex(0x8A5A32));
    // The click in the window test depends on this height: it aims 85 pixels above the bottom edge
    // for a button placed at 170 canvas units.
    btn->rect.anchoredPosition = {0, 170};
    auto* button = btn->AddComponent<Button>();
    // The counter is captured by reference, so it has to be alive for as long as the button can be
    // clicked.
    button->onClick.AddListener([&clicks] { ++clicks; });
    Label(btn, "Label", "Start  開始", 56, Hex(0xF3E9D2), {0, 0}, {400, 120});
    return button;
}

// Selects the X11 driver for a test and keeps the earlier SDL_VIDEODRIVER value in driver while
// the test runs.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run to open a real window)";
        // The test environment may name the dummy driver; a real window needs X.
        if (const char* d = std::getenv("SDL_VIDEODRIVER")) driver = d;
        // This has to come before SDL's video subsystem starts, because SDL reads the variable
        // when it picks a driver. The final 1 overwrites a value that is already set.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Keeps the X11 libraries loaded after the window closes, so the leak checker can name
        // what they keep for the process's lifetime (suppressed below) instead of an unknown module.
        static bool pinned = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        (void)pinned;
    }
    void TearDown() override {
        // An empty driver stands for no saved value, in which case the variable is removed instead
        // of being set to an empty string.
        if (driver.empty())
            unsetenv("SDL_VIDEODRIVER");
        else
            setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    }
    std::string driver;
};

// Runs one window through a series of stages that build on each other: idle, click, long idle with
// a late press, back key, panel, screenshot and resize. The event in ev and the presented count
// are carried from stage to stage, so reordering them changes what the later checks mean.
TEST_F(Window, OpensShowsTheFixtureScreenTakesTapsAndSleepsWhenNothingChanges) {
    AppOptions options;
    options.renderer = std::getenv("KAMI_UI_RENDERER") ? std::getenv("KAMI_UI_RENDERER") : "software";
    SdlBackend backend(options);
    Engine engine;
    InputLatch latch;
    EventSystem events(engine);
    engine.AddSystem(&latch);
    engine.AddSystem(&events);
    // Input is static and shared by the whole process, so state left by an earlier test is cleared
    // before the window opens.
    Input::Reset();
    ASSERT_TRUE(backend.Open(engine));
    EXPECT_EQ(engine.screenSize, (Vector2{540, 960})) << "portrait 540 × 960 by default";
    int clicks = 0;
    BuildFixtureScreen(engine.CreateRoot("Canvas"), clicks);
    // Events are pumped before the step so that the step sees them, and presenting comes last so
    // that it shows the step's result. A failed ASSERT here returns from the lambda only; the test
    // itself goes on.
    auto frame = [&] {
        const double seconds = backend.WaitForNextFrame();
        ASSERT_TRUE(backend.PumpEvents(engine));
        engine.Step(seconds);
        backend.Present(engine);
    };
    // The first frames draw the new screen, so they run before the idle baseline is taken.
    for (int i = 0; i < 5; ++i)
        frame();

    // Nothing moves: no frame is presented again.
    auto presented = backend.PresentedFrames();
    for (int i = 0; i < 20; ++i)
        frame();
    // One late redraw is tolerated; a screen redrawn on each frame would add 20.
    EXPECT_LE(backend.PresentedFrames(), presented + 1);

    // A mouse click in window coordinates reaches the button at the bottom of the screen.
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 270;
    // SDL counts y from the top, so this is 85 pixels above the bottom edge of the 960 pixel
    // window.
    ev.button.y = 960 - 85;
    SDL_PushEvent(&ev);
    // Press and release go into separate frames, so the press is handled before the release
    // arrives.
    frame();
    // The event keeps its button and position, so the release lands on the same spot as the press.
    ev.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&ev);
    frame();
    frame();
    EXPECT_EQ(clicks, 1);

    // Left alone, the game waits for the player at half the frame rate; a press that comes
    // during that longer wait is handled by the very next frame.
    for (int i = 0; i < 30; ++i) // the button's tint settles
        frame();
    presented = backend.PresentedFrames();
    for (int i = 0; i < 35; ++i)
        frame();
    // No redraw is tolerated here, unlike in the first idle check, because the tint has had 30
    // frames to settle.
    EXPECT_EQ(backend.PresentedFrames(), presented);
    SDL_Event down = ev;
    down.type = SDL_MOUSEBUTTONDOWN;
    // The event is captured by value, so the thread shares nothing with ev. The lambda is mutable
    // because SDL_PushEvent takes a pointer to a non-const event.
    std::thread presser([down]() mutable {
        // The delay lets the main thread enter the wait inside frame() first, so the press arrives
        // during the wait and not before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SDL_PushEvent(&down);
    });
    frame();
    // Joined before the checks, so the push has finished by the time ev is used again.
    presser.join();
    EXPECT_TRUE(Input::PointerPressedThisFrame());
    ev.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&ev);
    frame();
    EXPECT_EQ(clicks, 2);

    // Escape is the back key.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&key);
    // Pumped and latched by hand, without a step, so that the back press can be read directly
    // after the latch.
    ASSERT_TRUE(backend.PumpEvents(engine));
    Input::BeginFrame();
    EXPECT_TRUE(Input::BackPressedThisFrame());

    // A developer panel draws over the game.
    int panelRuns = 0;
    // The panel's callback refers to the local panelRuns, so the handle is kept and the panel is
    // removed before the test ends.
    auto panel = ImmediateGui::AddPanel("Developer", [&](ImmediateGui& gui) {
        ++panelRuns;
        gui.Label("Signed in: no");
        gui.Button("Sign in");
    });
    for (int i = 0; i < 3; ++i)
        frame();
    // A lower bound, so a panel that runs more than once in a frame also passes.
    EXPECT_GE(panelRuns, 3);

    const char* dir = std::getenv("KAMI_UI_SHOT_DIR");
    std::filesystem::path shot =
        std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
        "kami-window.png";
    std::string error;
    ASSERT_TRUE(backend.Screenshot(shot.string(), error)) << error;
    // The picture is loaded again from disk, which checks that a readable PNG of the window's size
    // was written.
    SDL_Surface* png = IMG_Load(shot.string().c_str());
    ASSERT_TRUE(png) << IMG_GetError();
    EXPECT_EQ(png->w, 540);
    EXPECT_EQ(png->h, 960);
    SDL_FreeSurface(png);
    ImmediateGui::RemovePanel(panel);

    // A landscape window letterboxes the portrait game; the game area keeps its full height.
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (window) {
        SDL_SetWindowSize(window, 1000, 960);
        for (int i = 0; i < 10; ++i)
            frame();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A window manager may refuse the requested size, so the check applies only if the width
        // was really taken. At full height the game needs 960 × 9 / 16 = 540 pixels, which leaves
        // 230 on either side.
        if (w == 1000) EXPECT_EQ(engine.screenSize, (Vector2{540, 960}));
    }
    if (!dir) std::filesystem::remove(shot);
    backend.Close();
    // Both systems are declared after the engine and so are destroyed before it; removing them
    // first leaves the engine no pointers to dead objects.
    engine.RemoveSystem(&events);
    engine.RemoveSystem(&latch);
}

// Writes a scenario that taps the fixture button, runs it in a window and checks its outcome from
// outside.
TEST_F(Window, AScenarioPlaysToItsEndInTheWindow) {
    const char* dir = std::getenv("KAMI_UI_SHOT_DIR");
    auto base = std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string());
    auto shot = base / "kami-window-scenario.png";
    auto file = std::filesystem::temp_directory_path() / "kami-window-scenario.yaml";
    {
        // The inner scope closes the stream, so the text is flushed to disk before RunScenario
        // opens the file.
        std::ofstream out(file);
        out << "screen: Fixture\n"
               "data-dir: fresh\n"
               "steps:\n"
               "  - frames: 10\n"
               "  - tap: /Canvas/StartBtn\n"
               "  - frames: 2\n"
               "  - expect: {node: /Canvas/StartBtn, active: true}\n"
               "  - screenshot: "
            << shot.string() << "\n";
    }
    int clicks = 0;
    AppOptions options;
    options.renderer = std::getenv("KAMI_UI_RENDERER") ? std::getenv("KAMI_UI_RENDERER") : "software";
    std::ostringstream log;
    int rc = RunScenario(
        file.string(), options,
        [&](App& app) {
            app.UseWindowBackend();
            app.GetEngine().SetScreenBuilder([&](std::string_view, std::string&) {
                std::vector<std::unique_ptr<Node>> roots;
                // The root's name has to be Canvas, and the button's StartBtn, because the
                // scenario addresses the node as /Canvas/StartBtn.
                roots.push_back(std::make_unique<Node>("Canvas"));
                BuildFixtureScreen(roots.back().get(), clicks);
                return roots;
            });
        },
        log);
    EXPECT_EQ(rc, 0) << log.str();
    EXPECT_EQ(clicks, 1) << log.str();
    EXPECT_TRUE(std::filesystem::exists(shot));
    // With KAMI_UI_SHOT_DIR set, the picture is kept for viewing.
    if (!dir) std::filesystem::remove(shot);
    std::filesystem::remove(file);
}

} // namespace
