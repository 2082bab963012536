// The expansion-file check of the start screen, on the game's own start screen with a real HTTP
// server on loopback: the permission panel, the download panel with its progress, the restart as a
// first run, the servers that misbehave, and the old files that go.
#include "tests/core/GameFixture.h"

#include "platform/net/Network.h"
#include "platform/net/PlainHttpTransfer.h"
#include "platform/net/Sha256.h"
#include "platform/os/DesktopOs.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "platform/ui/Text.h"
#include "startup/ObbDetect.h"
#include "startup/ObbDetectGoogle.h"
#include "startup/ObbDownloader.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using kami::Settings;
using O = ObbDetectGoogle;

namespace {

const std::string kContent = std::string(KAMISHIBAI_SOURCE_DIR) + "/content";
const std::string kPanel = "/Canvas/Expansion/Download";
const std::string kSheet = kPanel + "/Sheet";

// The body the test server sends for --size n.
std::string Body(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + 3) % 256);
    return s;
}
std::string Sha256Of(const std::string& bytes) {
    kami::Sha256 h;
    h.Update(bytes);
    return kami::Sha256::Hex(h.Final());
}

kami::DesktopOs& Desktop() {
    return dynamic_cast<kami::DesktopOs&>(kami::Os::Get());
}

int Serve(kamitest::ServerProcess& server, std::vector<std::string> args) {
    auto python = kamitest::PythonWith();
    if (!python) return 0;
    std::vector<std::string> argv{*python, kamitest::ServerScript("http_server.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    EXPECT_TRUE(server.Start(argv, &error)) << error;
    return server.Port();
}

// The start screen of the game's content with an expansion server on loopback and a directory of
// its own for the expansion files.
struct StartScreen {
    explicit StartScreen(int port, const std::map<std::string, int>& prefs = {}, int probePort = -1)
        : f("StartScene", kContent, false) {
        O::needsExpand = O::downloading = O::restart = O::deletingFiles = false;
        ObbDetect::needsExpand = ObbDetect::downloading = ObbDetect::restart = false;
        LanguageSetting::gameScreenLoad.reset();
        Settings::Clear();
        Settings::Set("app.packageId", "com.Quonvel.Orvanta");
        Settings::Set("app.versionCode", "39");
        Settings::Set("expansion.directory", dir.Path().string());
        if (port > 0) {
            Settings::Set("expansion.host", "127.0.0.1");
            Settings::Set("expansion.port", std::to_string(port));
            Settings::Set("net.connectivityUrl",
                          "http://127.0.0.1:" + std::to_string(probePort > 0 ? probePort : port) + "/");
        }
        for (const char* key :
             {"expansion.connectTimeout", "expansion.headerTimeout", "expansion.bodyTimeout"})
            Settings::Set(key, "1");
        for (const auto& [key, value] : prefs)
            kami::Preferences::SetInt(key, value);
        f.engine.AddSystem(&events);
        f.engine.AddSystem(&net);
        f.ok = f.engine.ShowScreen("StartScene");
    }
    ~StartScreen() {
        Desktop().SetPermission(O::STORAGE_PERMISSION, kami::PermissionResult::Granted);
        Settings::Clear();
    }
    // Frames of 1/60 s, each after the network layer's poll (as the app does), with a bound of real
    // time that keeps a broken case from hanging.
    template <class F> bool Until(F&& done, double seconds = 20) {
        return kamitest::PollUntil(
            [&] {
                if (done()) return true;
                f.Frames(1);
                return false;
            },
            seconds);
    }
    void Tap(const std::string& path) { f.Tap(path); }
    bool Shown(const std::string& path) {
        kami::Node* n = f.Find(path);
        return n && n->ActiveInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        auto* t = f.Get<kami::Text>(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    [[nodiscard]] std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path MainFile() const { return dir.Path() / "main.39.com.Quonvel.Orvanta.obb"; }

    struct NetPoll final : kami::EngineSystem {
        void BeginFrame() override { kami::Network::Poll(); }
    } net;
    kamitest::TempDir dir;
    GameFixture f;
    kami::EventSystem events{f.engine};
};

} // namespace

// Without an expansion server (the default) there is nothing to check: no panel, and the start
// screen goes on to the game screen as it always did.
TEST(Expansion, WithoutAServerTheStartScreenGoesOnAsBefore) {
    StartScreen s(0, {{"Language", 0}});
    ASSERT_TRUE(s.f.ok);
    ASSERT_TRUE(s.Until([&] { return s.f.Find("/Canvas/MainMenu") != nullptr; }, 60));
    EXPECT_FALSE(O::needsExpand);
    EXPECT_TRUE(s.Files().empty());
}

// The whole way: the file is missing, so the panel shows and the game screen waits; the download
// shows its progress from 0 % to 100 %, the file is in place with every byte and nothing else beside
// it, the start screen starts again as a first run, and then goes on to the game screen.
TEST(Expansion, DownloadWithProgressRestartsAsAFirstRun) {
    kamitest::ServerProcess server, probe;
    const int size = 200000;
    int port = Serve(server, {"--mode", "drip", "--size", std::to_string(size), "--delay", "0"});
    if (port == 0) GTEST_SKIP() << "no python3 interpreter";
    StartScreen s(port, {{"Language", 1}, {"Intro", 1}, {"DayEntered", 4}}, Serve(probe, {}));
    // The expected size and checksum are configured and hold.
    Settings::Set("expansion.size", std::to_string(size));
    Settings::Set("expansion.sha256", Sha256Of(Body(size)));
    ASSERT_TRUE(s.f.ok);
    s.f.Frames(120);
    EXPECT_TRUE(O::needsExpand);
    EXPECT_TRUE(s.Shown(kPanel));
    EXPECT_EQ(s.TextAt(kSheet + "/Percentage"), "0%");
    EXPECT_EQ(s.f.Find("/Canvas/MainMenu"), nullptr) << "the game screen waits for the file";

    s.Tap(kSheet + "/DownloadButton");
    EXPECT_FALSE(s.Shown(kSheet + "/DownloadButton"));
    std::vector<std::string> seen;
    ASSERT_TRUE(s.Until(
        [&] {
            const std::string t = s.TextAt(kSheet + "/Percentage");
            if (seen.empty() || seen.back() != t) seen.push_back(t);
            return !O::downloading && !O::needsExpand;
        },
        60));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "0%");
    EXPECT_GT(seen.size(), 2u) << "the percentage moved through the download";
    for (const auto& t : seen)
        EXPECT_NE(t.find("%"), std::string::npos) << t;
    EXPECT_EQ(kami::ReadFile(s.MainFile()).value_or(""), Body(size));
    EXPECT_EQ(s.Files(), std::vector<std::string>{"main.39.com.Quonvel.Orvanta.obb"});
    EXPECT_FALSE(kami::Preferences::HasKey("Language"));
    EXPECT_FALSE(kami::Preferences::HasKey("Intro"));

    // The restart: a first run again, with the file in place.
    ASSERT_TRUE(s.Until([&] {
        auto* start = s.f.Get<LanguageSetting>("/Canvas/Start");
        return start && start->settingLanguage;
    }));
    EXPECT_FALSE(s.Shown(kPanel));
    EXPECT_FALSE(O::needsExpand);
}

// Servers that misbehave, and a file that is not the expected one: each ends with a caption that
// says so and the download button back, no file (partial or whole) left behind, and frames still
// running. A wrong file is told apart from a lost connection; after it the download can be tried
// again at once.
TEST(Expansion, MisbehavingServersLeaveNoFileAndOfferTheDownloadAgain) {
    if (!kamitest::PythonWith()) GTEST_SKIP() << "no python3 interpreter";
    const std::string wrongSha(64, '0');
    const struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> settings;
        std::string caption;
    } cases[] = {
        {{"--mode", "nolength", "--size", "5000"}, {}, "/NoInternet"},
        {{"--status", "404", "--size", "100"}, {}, "/NoInternet"},
        {{"--mode", "truncated", "--size", "100000", "--send", "4000"}, {}, "/NoInternet"},
        {{"--mode", "stall", "--size", "100000", "--send", "4000"}, {}, "/NoInternet"},
        {{"--mode", "silent"}, {}, "/NoInternet"},
        {{"--size", "5000"}, {{"expansion.sha256", wrongSha}}, "/Damaged"},
        {{"--size", "5000"},
         {{"expansion.size", "5001"}, {"expansion.sha256", Sha256Of(Body(5000))}},
         "/Damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + (c.settings.empty() ? "" : " with " + c.settings.begin()->first));
        kamitest::ServerProcess server, probe;
        int port = Serve(server, c.args);
        // The connectivity test is answered by a server of its own.
        StartScreen s(port, {}, Serve(probe, {}));
        for (const auto& [key, value] : c.settings)
            Settings::Set(key, value);
        ASSERT_TRUE(s.Until([&] { return s.Shown(kSheet + "/DownloadButton"); }));
        for (int attempt = 0; attempt < (c.caption == "/Damaged" ? 2 : 1); ++attempt) {
            s.Tap(kSheet + "/DownloadButton");
            ASSERT_TRUE(s.Until([&] { return O::downloading; }));
            EXPECT_FALSE(s.Shown(kSheet + c.caption)) << "hidden while the download runs";
            ASSERT_TRUE(s.Until([&] { return !O::downloading; }, 30));
            const double before = s.f.engine.time.time;
            s.f.Frames(30);
            EXPECT_GT(s.f.engine.time.time, before) << "the frames go on";
            EXPECT_TRUE(s.Shown(kSheet + c.caption));
            EXPECT_NE(s.Shown(kSheet + "/NoInternet"), s.Shown(kSheet + "/Damaged")) << "one caption";
            EXPECT_TRUE(s.Shown(kSheet + "/DownloadButton"));
            EXPECT_FALSE(s.Shown(kSheet + "/Downloading"));
            EXPECT_EQ(s.TextAt(kSheet + "/Percentage"), "0%");
            EXPECT_TRUE(O::needsExpand) << "still missing: the game screen keeps waiting";
            EXPECT_TRUE(s.Files().empty()) << "no file left behind";
            EXPECT_EQ(s.f.Find("/Canvas/MainMenu"), nullptr);
        }
    }
}

// A length header in lower case is accepted; the download completes with exactly its 1234 bytes.
TEST(Expansion, ALowerCaseLengthHeaderIsAccepted) {
    kamitest::ServerProcess server;
    int port = Serve(server, {"--mode", "lower", "--size", "1234"});
    if (port == 0) GTEST_SKIP() << "no python3 interpreter";
    StartScreen s(port);
    ASSERT_TRUE(s.Until([&] { return s.Shown(kSheet + "/DownloadButton"); }));
    s.Tap(kSheet + "/DownloadButton");
    ASSERT_TRUE(s.Until([&] { return !O::needsExpand; }));
    EXPECT_EQ(std::filesystem::file_size(s.MainFile()), 1234u);
}

// ObbDetect's start asks the server for the file's length (HasExpansionpack) with the download's own
// request and without waiting for the answer: against a silent server the question is still open
// after the call and the frames go on; a server that answers gives its length, and nothing is
// written either way.
TEST(Expansion, HasExpansionpackAsksForTheLengthOffTheFrame) {
    if (!kamitest::PythonWith()) GTEST_SKIP() << "no python3 interpreter";
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "answers");
        kamitest::ServerProcess server, probe;
        kamitest::TempDir records;
        const auto record = records.Path() / "requests";
        int port =
            Serve(server, silent ? std::vector<std::string>{"--mode", "silent"}
                                 : std::vector<std::string>{"--size", "1234", "--record", record.string()});
        StartScreen s(port, {{"Language", 0}}, Serve(probe, {}));
        kami::Node* screen = s.f.engine.CreateRoot("Detect");
        screen->AddComponent<ObbDetect>();
        s.f.Frames(1);
        ObbDownloader& d = ObbDownloader::Instance();
        EXPECT_TRUE(ObbDetect::needsExpand);
        EXPECT_EQ(d.fileName, "main.39.com.Quonvel.Orvanta.obb");
        if (silent) {
            EXPECT_TRUE(d.IsQuerying()) << "the call did not wait for the server";
            const double before = s.f.engine.time.unscaledTime;
            s.f.Frames(5);
            EXPECT_GT(s.f.engine.time.unscaledTime, before);
        }
        ASSERT_TRUE(s.Until([&] { return !d.IsQuerying(); }));
        s.f.Frames(1);
        EXPECT_EQ(d.totalBytes, silent ? 0u : 1234u);
        EXPECT_EQ(d.downloadedBytes, 0u);
        EXPECT_TRUE(s.Files().empty());
        if (!silent)
            EXPECT_EQ(kami::ReadFile(record).value_or(""),
                      kami::BuildPlainHttpRequest("127.0.0.1", "/obbfile/main.39.com.Quonvel.Orvanta.obb"));
    }
}

// Refused once, the panel shows its second text and picture, vibrates and stays with game time
// stopped; granted on the second request, the start screen starts again and game time runs.
TEST(Expansion, ThePermissionGrantedOnTheSecondRequest) {
    Desktop().SetPermission(O::STORAGE_PERMISSION, kami::PermissionResult::Denied);
    StartScreen s(0, {{"Language", 0}});
    ASSERT_TRUE(s.f.ok);
    s.f.Frames(2);
    EXPECT_TRUE(s.Shown("/Canvas/Expansion/Permission"));
    EXPECT_EQ(s.f.engine.time.timeScale, 0);
    const int vibrations = Desktop().VibrationCount();
    auto* yu = s.f.Get<kami::Image>("/Canvas/Expansion/Permission/Sheet/Yu");
    const auto idle = yu->sprite;
    s.Tap("/Canvas/Expansion/Permission/Sheet/GrantButton");
    EXPECT_TRUE(s.Shown("/Canvas/Expansion/Permission"));
    EXPECT_FALSE(s.Shown("/Canvas/Expansion/Permission/Sheet/Text"));
    EXPECT_TRUE(s.Shown("/Canvas/Expansion/Permission/Sheet/Refused"));
    EXPECT_NE(yu->sprite, idle);
    EXPECT_EQ(Desktop().VibrationCount(), vibrations + 1);
    s.f.Frames(30);
    EXPECT_EQ(s.f.Find("/Canvas/MainMenu"), nullptr);

    Desktop().SetPermission(O::STORAGE_PERMISSION, kami::PermissionResult::Granted);
    auto* before = s.f.Find("/Canvas/Start");
    s.Tap("/Canvas/Expansion/Permission/Sheet/GrantButton");
    s.f.Frames(2);
    EXPECT_NE(s.f.Find("/Canvas/Start"), before) << "the start screen was loaded again";
    EXPECT_EQ(s.f.engine.time.timeScale, 1);
    EXPECT_FALSE(s.Shown("/Canvas/Expansion/Permission"));
}

// Old expansion files go, the current main file and anything not an expansion file of this package
// stay, and each deleted path is handed to the media scanner. The package id comes from the
// settings: with another id the files of the default id are not this game's and stay.
TEST(Expansion, OldExpansionFilesOfThisPackageAreDeleted) {
    struct Case {
        std::string package;
        std::vector<std::string> remain;
    } cases[] = {
        {"com.Quonvel.Orvanta",
         {"main.39.com.Quonvel.Orvanta.obb", "main.39.com.QuonvelXOrvanta.obb",
          "main.x.com.Quonvel.Orvanta.obb", "notes.txt"}},
        {"org.example.game",
         {"main.38.com.Quonvel.Orvanta.obb", "main.39.com.Quonvel.Orvanta.obb",
          "main.39.com.QuonvelXOrvanta.obb", "main.39.org.example.game.obb", "main.x.com.Quonvel.Orvanta.obb",
          "notes.txt", "patch.39.com.Quonvel.Orvanta.obb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        StartScreen s(0, {{"Language", 0}});
        Settings::Set("app.packageId", c.package);
        for (const char* name : {"main.38.com.Quonvel.Orvanta.obb", "main.39.com.Quonvel.Orvanta.obb",
                                 "patch.39.com.Quonvel.Orvanta.obb", "main.39.com.QuonvelXOrvanta.obb",
                                 "main.x.com.Quonvel.Orvanta.obb", "notes.txt",
                                 "main.37.org.example.game.obb", "main.39.org.example.game.obb"})
            ASSERT_TRUE(kami::WriteFileAtomic(s.dir.Path() / name, "x"));
        const std::size_t scannedBefore = Desktop().ScannedFiles().size();
        s.f.Get<O>("/Canvas/Expansion")->DeleteOldOBB();
        EXPECT_FALSE(O::deletingFiles);
        auto expected = c.remain;
        if (c.package == "com.Quonvel.Orvanta") {
            expected.push_back("main.37.org.example.game.obb");
            expected.push_back("main.39.org.example.game.obb");
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.Files(), expected);
        const auto& scanned = Desktop().ScannedFiles();
        EXPECT_EQ(scanned.size() - scannedBefore, 8 - expected.size());
        for (std::size_t i = scannedBefore; i < scanned.size(); ++i)
            EXPECT_FALSE(std::filesystem::exists(scanned[i])) << scanned[i];
    }
}

// The percentage never reads "NaN%": nothing announced is 0 %, and counters past 4 GiB still divide.
TEST(Expansion, PercentageText) {
    const struct {
        float ratio;
        const char* text;
    } cases[] = {{0, "0%"},
                 {std::numeric_limits<float>::quiet_NaN(), "0%"},
                 {0.5f, "50%"},
                 {0.999f, "99%"},
                 {1, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(O::PercentText(c.ratio), c.text) << c.ratio;
    GameFixture f("Game", "core", false);
    ObbDownloader& d = ObbDownloader::Instance();
    EXPECT_EQ(d.PercentageDone(), 0.0f);
    d.totalBytes = 6ull << 30;
    d.downloadedBytes = 3ull << 30;
    EXPECT_FLOAT_EQ(d.PercentageDone(), 0.5f);
}

// A connectivity test that fails at once is tried again after five seconds, not every frame.
TEST(Expansion, AFailedConnectivityTestIsRetriedEveryFiveSeconds) {
    kamitest::ServerProcess server;
    kamitest::TempDir dir;
    const auto record = dir.Path() / "requests";
    int port = Serve(server, {"--status", "500", "--record", record.string()});
    if (port == 0) GTEST_SKIP() << "no python3 interpreter";
    Settings::Set("net.connectivityUrl", "http://127.0.0.1:" + std::to_string(port) + "/");
    GameFixture f("Game", "core", false);
    struct NetPoll final : kami::EngineSystem {
        void BeginFrame() override { kami::Network::Poll(); }
    } net;
    f.engine.AddSystem(&net);
    kami::Node* node = f.engine.CreateRoot("Screen");
    auto* detect = node->AddComponent<ObbDetect>();
    // Twelve seconds of frames: the first test and two retries at most, however fast each fails.
    ASSERT_TRUE(kamitest::PollUntil(
        [&] {
            f.Frames(1);
            return f.engine.time.unscaledTime >= 12;
        },
        60));
    std::ifstream in(record);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    int requests = 0;
    for (std::size_t at = all.find("GET "); at != std::string::npos; at = all.find("GET ", at + 1))
        ++requests;
    EXPECT_GE(requests, 2);
    EXPECT_LE(requests, 3);
    EXPECT_FALSE(detect->internetConnection);
    Settings::Clear();
}
