// A development run (--dev) follows the content while it runs: a changed picture is drawn anew and a
// changed line of a screen reloads the screen, with no restart; a broken screen shows its error on
// screen and the game goes on. The game runs on a copy of the content in a temporary folder.
#include "core/NewGameManager.h"
#include "platform/app/App.h"
#include "platform/app/ContentWatcher.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Clock.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode gives the bytes back unchanged, so a file can be edited as text and written again
// with just the edit differing. A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& file, const std::string& text) {
    // As an editor saves: a new file moved over the old one.
    const fs::path temp = file.string() + ".new";
    {
        // The inner scope closes and flushes the stream before the rename. Without it the file
        // could take its final name while some of its text is still in the buffer.
        std::ofstream out(temp, std::ios::binary);
        out << text;
    }
    // The temporary file lies beside its target, so the move stays within one folder, and a reader
    // finds either the whole old file or the whole new one.
    fs::rename(temp, file);
}

// Gives each test its own copy of the content and an empty data folder, then points the
// process-wide asset root and settings at that copy. Tests may overwrite content freely, since the
// source tree is only copied from.
struct LiveReload : ::testing::Test {
    fs::path root;
    fs::path content, data;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kamishibai-live-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        content = root / "content";
        data = root / "data";
        fs::copy(std::string(KAMISHIBAI_SOURCE_DIR) + "/content", content, fs::copy_options::recursive);
        fs::create_directories(data);
        kami::Assets::SetContentRoot(content);
        kami::Settings::Initialize(content / "settings.yaml", {});
        kami::ContentLoader::RegisterAssetKinds();
        kami::AudioSystem::RegisterAssetKinds();
        // Pins the game's clock to one fixed instant, so the day of the run has no influence.
        // PlayUntil measures with steady_clock, which this pin does not touch.
        kami::Clock::Pin(kami::Clock::TimePoint{std::chrono::milliseconds{1780315200000}});
    }
    void TearDown() override {
        // The pinned clock and the content root outlive the fixture, so both are put back before
        // the folder they were used with is deleted.
        kami::Clock::Pin(std::nullopt);
        kami::Assets::SetContentRoot(std::string(KAMISHIBAI_SOURCE_DIR) + "/content");
        // With an error_code, remove_all reports a failure there instead of throwing, so a
        // leftover folder does not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    kami::AppOptions Options() {
        kami::AppOptions o;
        o.headless = true;
        o.dev = true;
        o.dataDir = data.string();
        o.seed = 5;
        o.screen = "StartScene";
        return o;
    }

    // Plays frames until `done` holds, for at most `bound` seconds of real time; returns the
    // seconds it took (negative when it never held).
    static double PlayUntil(kami::App& app, const std::function<bool()>& done, double bound = 20) {
        // The condition is tested before the bound and before the next frame. One that holds
        // already returns near 0 seconds with no frame run, and one that came true in the last
        // frame still counts even if the bound has just passed. A Tick that returns false ends the
        // wait with -1, so callers check for a result of at least 0.
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done()) return took;
            if (took > bound) return -1;
            if (!app.Tick()) return -1;
        }
    }

    static kami::Text* TextShowing(kami::Engine& engine, const std::string& text) {
        std::vector<kami::Text*> all;
        for (const auto& r : engine.Roots())
            r->GetComponentsInChildren(all, false);
        // The whole text must match: a label reading "English, edited" is not found by asking for
        // "English". The edits below rely on this to tell the old line from the new one.
        for (kami::Text* t : all)
            if (t->text == text) return t;
        return nullptr;
    }
};

// One run goes through four stages that build on each other: picture, edited line, broken screen,
// mended screen. `screen` carries the last good text from stage to stage, and the misspelt key
// goes into a separate string.
TEST_F(LiveReload, PictureAndScreenLineComeInWhileTheGameRuns) {
    kami::App app(Options());
    app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
    ASSERT_TRUE(app.Start());
    ASSERT_NE(app.GetContentWatcher(), nullptr);
    ASSERT_TRUE(app.GetContentWatcher()->Watching());
    kami::Engine& engine = app.GetEngine();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(app.Tick());

    // The paper tile at the top left, drawn before and after it turns green.
    kami::Node* tile = engine.Find("/Canvas/Background/Tiles/T0_1");
    // If no node has that path, the first image that draws the tile's sprite file is taken, so the
    // test depends on the picture more than on the node's name.
    if (!tile) {
        std::vector<kami::Image*> images;
        for (const auto& r : engine.Roots())
            r->GetComponentsInChildren(images, false);
        for (kami::Image* i : images)
            if (i->sprite && i->sprite->path == "sprites/theatre/paper-tile.svg") {
                tile = i->GetNode();
                break;
            }
    }
    ASSERT_NE(tile, nullptr) << "no paper tile on the start screen";
    const auto corners = kami::WorldCorners(*tile);
    // Corners 0 and 2 lie opposite each other, so their mean is the middle: (0, 0) and (100, 40)
    // give (50, 20).
    const kami::Vector2 centre = (corners[0] + corners[2]) * 0.5f;
    auto pixel = [&] {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(app.readPixels(rgba, w, h, error)) << error;
        // The picture's rows run from the top while the world's y grows upwards, hence the flip.
        // With h = 1920, a world y of 1900 is row 19.
        const int x = static_cast<int>(centre.x), y = h - 1 - static_cast<int>(centre.y);
        // Four bytes a pixel: with w = 1080, x = 5 and y = 2 the offset is (2 * 1080 + 5) * 4 =
        // 8660.
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto before = pixel();
    // Were the tile green from the start, the wait below would succeed at once and prove nothing.
    ASSERT_FALSE(before[1] > 200 && before[0] < 60) << "the tile is green already";
    const kami::Node* tileBefore = tile;

    Write(content / "sprites/theatre/paper-tile.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">"
          "<rect width=\"256\" height=\"256\" fill=\"#00ff00\"/></svg>\n");
    // The limits leave some room around pure green, so a slight change of colour in drawing does
    // not matter.
    const double picture = PlayUntil(app, [&] {
        const auto p = pixel();
        return p[1] > 200 && p[0] < 60 && p[2] < 60;
    });
    EXPECT_GE(picture, 0) << "the green tile never came";
    EXPECT_EQ(engine.Find(tileBefore->Path()), tileBefore)
        << "a picture is replaced in place, the screen stays";

    // A line of the screen: the language choice's first label.
    ASSERT_NE(TextShowing(engine, "English"), nullptr);
    std::string screen = Read(content / "screens/StartScene.yaml");
    const std::string from = "text: \"English\"";
    ASSERT_NE(screen.find(from), std::string::npos);
    screen.replace(screen.find(from), from.size(), "text: \"English, edited\"");
    Write(content / "screens/StartScene.yaml", screen);
    const double line = PlayUntil(app, [&] { return TextShowing(engine, "English, edited") != nullptr; });
    EXPECT_GE(line, 0) << "the edited line never came";
    int music = 0;
    // Each comparison adds 0 or 1, so the sum counts the roots of that name. Two would mean the
    // old screen's music lives on beside the new one.
    for (const auto& r : engine.Roots())
        music += r->name == "StartMusic";
    EXPECT_EQ(music, 1) << "the reloaded screen's music replaces the one it made before";
    std::printf("[ measured ] picture on screen %.3f s, screen line %.3f s after the write\n", picture, line);

    // A broken screen: its error on screen, the game goes on with the screen it had.
    std::string broken = screen;
    // 23 is the length of the replaced text: 6 for the key, colon and space, 15 for the words and
    // 2 for the quotes. The new text is as long, so just the key is wrong and the YAML still
    // parses.
    broken.replace(broken.find("text: \"English, edited\""), 23, "txet: \"English, edited\"");
    Write(content / "screens/StartScene.yaml", broken);
    // Covers both ways of showing no error: the overlay node does not exist, or it exists but is
    // inactive.
    const auto errorShown = [&] {
        kami::Node* o = engine.Find(std::string("/") + kami::ContentWatcher::overlayName);
        return o && o->ActiveInHierarchy();
    };
    EXPECT_GE(PlayUntil(app, errorShown), 0) << "no error on screen";
    kami::Node* label = engine.Find(std::string("/") + kami::ContentWatcher::overlayName + "/Band/Text");
    ASSERT_NE(label, nullptr);
    const std::string shown = label->GetComponent<kami::Text>()->text;
    EXPECT_NE(shown.find("screens/StartScene.yaml"), std::string::npos) << shown;
    EXPECT_NE(shown.find("txet"), std::string::npos) << shown;
    // With this variable set the run also leaves a picture of the error in that folder. Without it
    // the step is skipped.
    if (const char* dir = std::getenv("KAMI_DEV_SHOT_DIR")) {
        std::string error;
        EXPECT_TRUE(app.screenshot((fs::path(dir) / "content-error.png").string(), error)) << error;
    }
    const std::int64_t frames = app.FramesRun();
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(app.Tick()) << "the game stopped on a broken file";
    EXPECT_EQ(app.FramesRun(), frames + 60);
    EXPECT_NE(TextShowing(engine, "English, edited"), nullptr) << "the screen it had stays";

    // Mended, the error goes and the screen comes back with the mend.
    screen.replace(screen.find("text: \"English, edited\""), 23, "text: \"English, mended\"");
    Write(content / "screens/StartScene.yaml", screen);
    EXPECT_GE(
        PlayUntil(app, [&] { return TextShowing(engine, "English, mended") != nullptr && !errorShown(); }),
        0);
}

// A sound replaced while the game runs: the start music's clip holds the new file's sound from then
// on, in place, with no reload of the screen.
TEST_F(LiveReload, SoundIsReplacedInPlace) {
    kami::App app(Options());
    app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
    ASSERT_TRUE(app.Start());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(app.Tick());
    kami::Node* music = app.GetEngine().Find("/StartMusic");
    ASSERT_NE(music, nullptr);
    auto* source = music->GetComponent<kami::AudioSource>();
    ASSERT_TRUE(source && source->clip);
    // Holding the clip keeps the asset alive, so the comparison further down really tells whether
    // the source still uses the same object.
    const std::shared_ptr<kami::AudioClipAsset> clip = source->clip;
    const double before = clip->Length();
    ASSERT_GT(before, 5) << "the start theme is a tune";
    // The copy goes to a side name first and is then renamed, as in Write, so a half-copied sound
    // never stands under the watched name.
    fs::copy_file(std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/audio/tone-stereo.ogg",
                  content / "audio/music/StartTheme.ogg.new");
    fs::rename(content / "audio/music/StartTheme.ogg.new", content / "audio/music/StartTheme.ogg");
    const int reloadsBefore = app.GetContentWatcher()->Reloads();
    EXPECT_GE(PlayUntil(app, [&] { return app.GetContentWatcher()->Reloads() > reloadsBefore; }), 0);
    EXPECT_EQ(source->clip, clip) << "the same asset, its sound replaced";
    EXPECT_LT(clip->Length(), 2) << "the tone, not the tune";
    EXPECT_EQ(app.GetEngine().Find("/StartMusic"), music) << "no screen reload for a sound";
}

// A picture that no longer reads keeps the old one on screen and says why.
TEST_F(LiveReload, BrokenPictureIsShownAsAnError) {
    kami::App app(Options());
    app.GetEngine().SetScreenBuilder(kami::ContentLoader::MakeScreenBuilder());
    ASSERT_TRUE(app.Start());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(app.Tick());
    Write(content / "sprites/theatre/paper-tile.svg", "this is not a picture\n");
    kami::Engine& engine = app.GetEngine();
    EXPECT_GE(PlayUntil(app,
                        [&] {
                            const auto& e = app.GetContentWatcher()->Errors();
                            // Errors are keyed by the file's path relative to the content root,
                            // not by its full path.
                            return e.count("sprites/theatre/paper-tile.svg") != 0;
                        }),
              0);
    kami::Node* label = engine.Find(std::string("/") + kami::ContentWatcher::overlayName + "/Band/Text");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->ActiveInHierarchy());
    EXPECT_NE(label->GetComponent<kami::Text>()->text.find("paper-tile.svg"), std::string::npos);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(app.Tick());
}

} // namespace
