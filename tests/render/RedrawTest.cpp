// Drawing only what changed must leave the same pixels as drawing everything: on a small screen
// changed in each way a frame can change, and in the game's window over chapter 1.
#include "core/NewGameManager.h"
#include "platform/app/App.h"
#include "platform/app/Scenario.h"
#include "platform/app/SdlBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/render/OffscreenRenderer.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace kami;
namespace fs = std::filesystem;

// Allocations that the X11 and D-Bus libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libXext.so\nleak:libXi.so\nleak:"
           "libXrandr.so\n";
}

namespace {

// The pixels of a surface as RGBA rows.
std::vector<std::uint8_t> Pixels(SDL_Surface* s) {
    std::vector<std::uint8_t> out;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!c) return out;
    out.resize(static_cast<std::size_t>(c->w) * c->h * 4);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * c->w * 4,
                    static_cast<const std::uint8_t*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch,
                    static_cast<std::size_t>(c->w) * 4);
    SDL_FreeSurface(c);
    return out;
}

// Where two RGBA images first differ in colour (alpha is not compared: a window shows none), and
// how many pixels differ; empty when they agree.
std::string Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t first = a.size(), count = 0;
    const std::size_t n = a.size() / 4;
    const auto* pa = reinterpret_cast<const std::uint32_t*>(a.data());
    const auto* pb = reinterpret_cast<const std::uint32_t*>(b.data());
    std::uint32_t rgb = 0;
    std::memcpy(&rgb, "\xff\xff\xff\x00", 4);
    for (std::size_t i = 0; i < n; ++i)
        if ((pa[i] ^ pb[i]) & rgb) {
            if (first == a.size()) first = i;
            ++count;
        }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at " +
           std::to_string(first % static_cast<std::size_t>(width)) + "," +
           std::to_string(first / static_cast<std::size_t>(width));
}

struct SmallScreen {
    SmallScreen() : shown(kWidth, kHeight), reference(kWidth, kHeight) {
        engine.screenSize = {kWidth, kHeight};
        canvas = engine.CreateRoot("Canvas");
        canvas->AddComponent<Canvas>();
        std::string error;
        badge = Sprite::FromFile(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/ui/badge.svg", error);
        back = Add("Back", {0, 0}, {kWidth, kHeight}, {0.9f, 0.85f, 0.7f, 1});
        card = Add("Card", {-60, 40}, {120, 90}, {0.3f, 0.5f, 0.8f, 1});
        veil = Add("Veil", {30, 20}, {150, 110}, {0.1f, 0.1f, 0.1f, 0.5f});
        picture = Add("Picture", {70, -90}, {64, 40}, {1, 1, 1, 1});
        picture->GetComponent<Image>()->sprite = badge;
        tilted = Add("Tilted", {-80, -100}, {50, 50}, {0.8f, 0.2f, 0.2f, 1});
        tilted->rect.localEulerAngles = {0, 0, 20};
        Node* n = canvas->CreateChild("Label");
        n->rect.anchoredPosition = {0, 120};
        n->rect.sizeDelta = {220, 40};
        label = n->AddComponent<Text>();
        label->text = "Once upon a time";
        label->fontSize = 22;
        label->color = {0.1f, 0.1f, 0.1f, 1};
    }
    Node* Add(const char* name, Vector2 at, Vector2 size, Color c) {
        Node* n = canvas->CreateChild(name);
        n->rect.anchoredPosition = at;
        n->rect.sizeDelta = size;
        n->AddComponent<Image>()->color = c;
        return n;
    }
    // One frame as the window draws it, then the same list drawn whole; empty when they agree.
    std::string Frame() {
        Renderer& r = shown.GetRenderer();
        r.Prepare(engine);
        r.DrawChanges();
        Renderer& full = reference.GetRenderer();
        full.DrawFrame(engine);
        return Difference(Pixels(shown.Surface()), Pixels(reference.Surface()), kWidth);
    }

    // The frame as the window draws it, against the same world drawn by a renderer that has
    // never seen it before; empty when they agree.
    std::string FrameAgainstANewRenderer() {
        Renderer& r = shown.GetRenderer();
        r.Prepare(engine);
        r.DrawChanges();
        OffscreenRenderer fresh(kWidth, kHeight);
        if (!fresh.Ok()) return "no renderer: " + fresh.Error();
        fresh.GetRenderer().DrawFrame(engine);
        return Difference(Pixels(shown.Surface()), Pixels(fresh.Surface()), kWidth);
    }

    static constexpr int kWidth = 320, kHeight = 400;
    Engine engine;
    OffscreenRenderer shown, reference;
    Node* canvas;
    std::shared_ptr<Sprite> badge;
    Node *back, *card, *veil, *picture, *tilted;
    Text* label;
};

TEST(Redraw, EachKindOfChangeLeavesThePixelsOfAFullDraw) {
    struct Case {
        const char* what;
        std::function<void(SmallScreen&)> change;
    };
    const Case cases[] = {
        {"nothing changes", [](SmallScreen&) {}},
        {"a panel moves under a veil", [](SmallScreen& s) { s.card->rect.anchoredPosition.x += 7.3f; }},
        {"a panel changes colour", [](SmallScreen& s) { s.card->GetComponent<Image>()->color.g = 0.9f; }},
        {"the veil fades", [](SmallScreen& s) { s.veil->GetComponent<Image>()->color.a = 0.3f; }},
        {"a panel goes", [](SmallScreen& s) { s.card->SetActive(false); }},
        {"it comes back", [](SmallScreen& s) { s.card->SetActive(true); }},
        {"the panel goes over the veil", [](SmallScreen& s) { s.card->SetAsLastSibling(); }},
        {"the picture grows a little (a scaled copy)",
         [](SmallScreen& s) {
             s.picture->rect.sizeDelta = {70, 44};
         }},
        {"the picture moves onto the tilted square",
         [](SmallScreen& s) {
             s.picture->rect.anchoredPosition = {-60, -90};
         }},
        {"the tilted square turns", [](SmallScreen& s) { s.tilted->rect.localEulerAngles.z = 33; }},
        {"a text types on", [](SmallScreen& s) { s.label->text = "Once upon a time, a"; }},
        {"a text recolours",
         [](SmallScreen& s) {
             s.label->color = {0.6f, 0.1f, 0.1f, 1};
         }},
        {"a panel moves off the screen", [](SmallScreen& s) { s.card->rect.anchoredPosition.x = -200; }},
        {"the background changes", [](SmallScreen& s) { s.back->GetComponent<Image>()->color.r = 0.5f; }},
    };
    SmallScreen s;
    ASSERT_TRUE(s.shown.Ok() && s.reference.Ok());
    ASSERT_TRUE(s.badge);
    ASSERT_EQ(s.Frame(), "") << "the first frame";
    std::int64_t partial = s.shown.GetRenderer().Stats().framesDrawnInRegions;
    for (const Case& c : cases) {
        c.change(s);
        EXPECT_EQ(s.Frame(), "") << c.what;
        // The same state a second time: nothing more to draw, and still the same pixels.
        EXPECT_EQ(s.Frame(), "") << c.what << ", a frame later";
    }
    // Most of these changes were drawn in regions, not whole (the background's is whole).
    EXPECT_GE(s.shown.GetRenderer().Stats().framesDrawnInRegions - partial, 10);
}

// Rasterising on its own thread, the window's renderer never draws a picture wrong or in part:
// a new picture, and whatever came into view with it, waits for its raster; one drawn at a new
// size goes on being drawn from the raster it had; once the rasters are in, the frame is the
// one a renderer without the thread draws, and its screenshots are so all along.
TEST(Redraw, PicturesRasterisedInTheBackgroundComeWholeAndEndTheSame) {
    SmallScreen s;
    ASSERT_TRUE(s.shown.Ok() && s.reference.Ok());
    ASSERT_TRUE(s.badge);
    Renderer& shown = s.shown.GetRenderer();
    shown.SetRasterInBackground(true);
    Renderer& reference = s.reference.GetRenderer();
    // What the window would show now, against the reference's full draw of the world as it is.
    auto now = [&] {
        shown.Prepare(s.engine);
        shown.DrawChanges();
        reference.DrawFrame(s.engine);
        return Difference(Pixels(s.shown.Surface()), Pixels(s.reference.Surface()), SmallScreen::kWidth);
    };
    auto settled = [&] {
        EXPECT_TRUE(shown.WaitForRasters(10));
        return now();
    };

    // The first frame: everything comes into view together, with a picture not ready yet, so
    // nothing of it is drawn.
    s.canvas->SetActive(false);
    reference.DrawFrame(s.engine); // the empty screen
    const std::vector<std::uint8_t> empty = Pixels(s.reference.Surface());
    s.canvas->SetActive(true);
    shown.Prepare(s.engine);
    shown.DrawChanges();
    EXPECT_EQ(shown.Stats().picturesMissing, 1);
    EXPECT_EQ(Difference(Pixels(s.shown.Surface()), empty, SmallScreen::kWidth), "");
    EXPECT_EQ(settled(), "") << "with its raster in";
    EXPECT_EQ(shown.Stats().picturesMissing, 0);

    // A popup with a plain panel and a picture new to the renderer comes into view: the rest of
    // the screen is drawn as it is, the popup not at all until its picture is ready.
    std::string error;
    auto second =
        Sprite::FromFile(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/ui/badge.svg", error);
    ASSERT_TRUE(second) << error;
    Node* popup = s.Add("Popup", {0, -20}, {160, 120}, {0.95f, 0.95f, 0.9f, 1});
    Node* inside = popup->CreateChild("Picture");
    inside->rect.sizeDelta = {120, 60};
    inside->AddComponent<Image>()->sprite = second;
    popup->SetActive(false);
    EXPECT_EQ(now(), "");
    popup->SetActive(true);
    shown.Prepare(s.engine);
    shown.DrawChanges();
    EXPECT_EQ(shown.Stats().picturesMissing, 1);
    popup->SetActive(false);
    reference.DrawFrame(s.engine);
    popup->SetActive(true);
    EXPECT_EQ(Difference(Pixels(s.shown.Surface()), Pixels(s.reference.Surface()), SmallScreen::kWidth), "")
        << "the popup waits whole";
    // A screenshot meanwhile has every picture.
    std::vector<std::uint8_t> shot, expected;
    int w = 0, h = 0;
    ASSERT_TRUE(shown.ReadPixels(s.engine, shot, w, h, error)) << error;
    ASSERT_TRUE(reference.ReadPixels(s.engine, expected, w, h, error)) << error;
    EXPECT_EQ(Difference(shot, expected, w), "") << "a screenshot while the raster is on its way";
    EXPECT_EQ(settled(), "") << "the popup with its picture";

    // Much larger: the picture is still drawn (from the raster it had) while the sharp one is
    // made, and nothing else is left out.
    s.picture->rect.sizeDelta = {160, 100};
    shown.Prepare(s.engine);
    shown.DrawChanges();
    EXPECT_EQ(shown.Stats().picturesMissing, 0);
    s.picture->SetActive(false);
    reference.DrawFrame(s.engine);
    s.picture->SetActive(true);
    EXPECT_NE(Difference(Pixels(s.shown.Surface()), Pixels(s.reference.Surface()), SmallScreen::kWidth), "")
        << "the picture is drawn meanwhile";
    EXPECT_EQ(settled(), "") << "the sharp raster in";

    // A graphic on screen given a picture new to the renderer (a new face) does not vanish while
    // it is rasterised: that one is rasterised at once.
    auto third = Sprite::FromFile(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/ui/badge.svg", error);
    ASSERT_TRUE(third) << error;
    s.picture->GetComponent<Image>()->sprite = third;
    EXPECT_EQ(now(), "") << "the new picture in the same frame";
    EXPECT_EQ(shown.Stats().picturesMissing, 0);
}

// A renderer that has drawn a world before draws what the world holds now, after every kind of
// change to the tree: what is drawn, and in which order, follows the nodes and components as
// they are, also where a part of the tree drew nothing until then.
TEST(Redraw, ChangesOfTheTreeAreDrawnAsANewRendererDrawsThem) {
    struct Case {
        const char* what;
        std::function<void(SmallScreen&)> change;
    };
    const Case cases[] = {
        {"a picture is disabled", [](SmallScreen& s) { s.card->GetComponent<Image>()->SetEnabled(false); }},
        {"and enabled again", [](SmallScreen& s) { s.card->GetComponent<Image>()->SetEnabled(true); }},
        {"an empty group gets a panel",
         [](SmallScreen& s) {
             Node* group = s.canvas->CreateChild("Group");
             s.engine.Step(0.0);
             s.FrameAgainstANewRenderer();
             Node* inside = group->CreateChild("Inside");
             inside->rect.sizeDelta = {80, 60};
             inside->AddComponent<Image>()->color = {0.2f, 0.7f, 0.3f, 1};
         }},
        {"the group goes", [](SmallScreen& s) { s.canvas->Find("Group")->SetActive(false); }},
        {"and comes back", [](SmallScreen& s) { s.canvas->Find("Group")->SetActive(true); }},
        {"the group's panel moves under the card",
         [](SmallScreen& s) { s.canvas->Find("Group/Inside")->SetParent(s.card); }},
        {"a text joins a panel",
         [](SmallScreen& s) {
             auto* t = s.card->AddComponent<Text>();
             t->text = "hi";
             t->fontSize = 20;
             t->color = {1, 1, 1, 1};
         }},
        {"the card goes under the background", [](SmallScreen& s) { s.card->SetAsFirstSibling(); }},
        {"the veil is destroyed",
         [](SmallScreen& s) {
             s.engine.Destroy(s.veil);
             s.engine.Step(0.0);
         }},
        {"the label's text is destroyed",
         [](SmallScreen& s) {
             s.engine.Destroy(s.label);
             s.engine.Step(0.0);
         }},
        {"a second canvas over the first",
         [](SmallScreen& s) {
             Node* top = s.engine.CreateRoot("Top");
             top->AddComponent<Canvas>();
             Node* n = top->CreateChild("Band");
             n->rect.sizeDelta = {300, 30};
             n->AddComponent<Image>()->color = {0.9f, 0.1f, 0.5f, 1};
         }},
    };
    SmallScreen s;
    ASSERT_TRUE(s.shown.Ok());
    s.picture->SetActive(false); // a picture's rasters depend on what the renderer drew before
    ASSERT_EQ(s.FrameAgainstANewRenderer(), "") << "the first frame";
    for (const Case& c : cases) {
        c.change(s);
        EXPECT_EQ(s.FrameAgainstANewRenderer(), "") << c.what;
    }
}

// The window with game time in fixed steps, so the comparisons may take as long as they take.
class FixedStepWindow final : public Backend {
public:
    explicit FixedStepWindow(std::unique_ptr<Backend> window) : window(std::move(window)) {}
    bool Open(Engine& e) override { return window->Open(e); }
    bool PumpEvents(Engine& e) override { return window->PumpEvents(e); }
    void Present(Engine& e) override { window->Present(e); }
    double WaitForNextFrame() override {
        (void)window->WaitForNextFrame();
        return 1.0 / 60.0;
    }
    void Close() override { window->Close(); }
    [[nodiscard]] std::int64_t PresentedFrames() const override { return window->PresentedFrames(); }
    SdlBackend* Window() const { return static_cast<SdlBackend*>(window.get()); }

private:
    std::unique_ptr<Backend> window;
};

// Plays chapter 1 in a window as the game does (the dummy video driver's window keeps its pixels
// in memory) and, each time a frame was put on screen, compares the window's pixels with the same
// frame drawn whole.
class WindowWatch final : public EngineSystem {
public:
    explicit WindowWatch(App& app) : app(app) {}
    void BeginFrame() override {
        auto* fixed = dynamic_cast<FixedStepWindow*>(app.GetBackend());
        SdlBackend* backend = fixed ? fixed->Window() : nullptr;
        if (!backend || !backend->GetRenderer()) return;
        const std::int64_t presented = backend->PresentedFrames();
        stats = backend->GetRenderer()->Stats();
        // Every other frame put on screen: a wrong pixel stays until something draws over it.
        if (presented - lastPresented < 2) return;
        lastPresented = presented;
        ++compared;
        SDL_Surface* surface = SDL_GetWindowSurface(backend->Window());
        std::vector<std::uint8_t> full;
        int w = 0, h = 0;
        std::string error;
        if (!surface || !backend->GetRenderer()->ReadPreparedPixels(full, w, h, error)) {
            if (failures.empty()) failures = "cannot read the frames: " + error;
            return;
        }
        const SDL_Rect area = backend->GameArea();
        SDL_Surface* inArea = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Rect from = area;
        SDL_BlitSurface(surface, &from, inArea, nullptr);
        std::string diff = Difference(Pixels(inArea), full, w);
        SDL_FreeSurface(inArea);
        if (!diff.empty()) {
            ++differing;
            if (failures.size() < 2000)
                failures += "frame " + std::to_string(app.GetEngine().time.frameCount) + ": " + diff + "\n";
        }
    }
    App& app;
    std::int64_t lastPresented = 0;
    int compared = 0, differing = 0;
    std::string failures;
    RenderStats stats;
};

TEST(Redraw, TheWindowShowsWhatAFullDrawShowsThroughChapterOne) {
    fs::path dir = fs::temp_directory_path() / ("kamishibai-redraw-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The chapter as the content's own scenario plays it, without its screenshots.
    YAML::Node doc = YAML::LoadFile(std::string(KAMISHIBAI_SOURCE_DIR) + "/content/scenarios/chapter1.yaml");
    YAML::Node steps(YAML::NodeType::Sequence);
    for (const auto& step : doc["steps"])
        if (!step["screenshot"]) steps.push_back(step);
    doc["steps"] = steps;
    { std::ofstream(dir / "chapter1.yaml") << doc; }
    Assets::SetContentRoot(Assets::DefaultContentRoot());
    Settings::Initialize(Assets::ContentRoot() / "settings.yaml", {});
    ContentLoader::RegisterAssetKinds();
    AudioSystem::RegisterAssetKinds();
    NewGameManager::developmentChapter = 1;
    AppOptions options;
    options.headless = false;
    options.size = "1080x1920";
    options.screen = "KamishibaiStory";
    std::unique_ptr<WindowWatch> watch;
    std::ostringstream out;
    const int rc = RunScenario((dir / "chapter1.yaml").string(), options,
                               [&](App& app) {
                                   app.UseWindowBackend();
                                   app.SetBackend(std::make_unique<FixedStepWindow>(app.ReleaseBackend()));
                                   app.GetEngine().SetScreenBuilder(ContentLoader::MakeScreenBuilder());
                                   watch = std::make_unique<WindowWatch>(app);
                                   app.GetEngine().AddSystem(watch.get());
                               },
                               out);
    NewGameManager::developmentChapter = 0;
    fs::remove_all(dir);
    ASSERT_EQ(rc, 0) << out.str();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->differing, 0) << watch->failures;
    EXPECT_TRUE(watch->failures.empty()) << watch->failures;
    // The chapter was shown through many frames, most of them drawn only where they changed.
    EXPECT_GT(watch->compared, 100);
    EXPECT_GT(watch->stats.framesDrawnInRegions, watch->compared)
        << watch->stats.framesDrawnInRegions << " of " << watch->compared << " frames drawn in regions";
}

} // namespace
