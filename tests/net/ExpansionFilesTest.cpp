/*
 * Checks where expansion files are looked for and that a download either installs a whole main
 * file or reports failure. The fixture describes the app through Settings, which the code under
 * test reads, and points storage into a temporary directory. The download test runs local HTTP
 * servers and drives each fetch by calling Step until the end callback sets a flag.
 */
#include "platform/services/ExpansionFiles.h"
#include "platform/os/DesktopOs.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

using kami::DesktopExpansionFiles;
using kami::Settings;

namespace {

class ExpansionFilesTest : public ::testing::Test {
protected:
    // Settings are shared by the whole process, so they are cleared before and after each test.
    void SetUp() override {
        Settings::Clear();
        Settings::Set("os.externalStorage", (dir.Path() / "external").string());
        Settings::Set("app.packageId", "com.Quonvel.Orvanta");
        Settings::Set("app.versionCode", "39");
        for (const char* key :
             {"expansion.connectTimeout", "expansion.headerTimeout", "expansion.bodyTimeout"})
            Settings::Set(key, "5");
    }
    void TearDown() override { Settings::Clear(); }
    // Returns 0 when no interpreter is found, which the caller turns into a skip.
    int Serve(kamitest::ServerProcess& server, std::vector<std::string> args) {
        auto python = kamitest::PythonWith();
        if (!python) return 0;
        std::vector<std::string> argv{*python, kamitest::ServerScript("http_server.py").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        EXPECT_TRUE(server.Start(argv, &error)) << error;
        return server.Port();
    }
    kamitest::TempDir dir;
};

TEST_F(ExpansionFilesTest, PathsFollowPackageAndVersion) {
    DesktopExpansionFiles files;
    EXPECT_EQ(kami::ExpansionFiles::FileName("main", 39, "com.Quonvel.Orvanta"),
              "main.39.com.Quonvel.Orvanta.obb");
    auto expected = dir.Path() / "external" / "Android" / "obb" / "com.Quonvel.Orvanta";
    EXPECT_EQ(files.ExpansionDirectory(), expected);
    EXPECT_EQ(files.ExpansionVersion(), 39);
    // The directory does not exist yet, and that must give an empty result.
    EXPECT_FALSE(files.MainFilePath());
    std::filesystem::create_directories(expected);
    ASSERT_TRUE(kami::WriteFileAtomic(expected / "main.38.com.Quonvel.Orvanta.obb", "old"));
    EXPECT_FALSE(files.MainFilePath()); // another version is not the main file
    ASSERT_TRUE(kami::WriteFileAtomic(expected / "main.39.com.Quonvel.Orvanta.obb", "new"));
    ASSERT_TRUE(kami::WriteFileAtomic(expected / "patch.39.com.Quonvel.Orvanta.obb", "patch"));
    EXPECT_EQ(files.MainFilePath(), expected / "main.39.com.Quonvel.Orvanta.obb");
    EXPECT_EQ(files.PatchFilePath(), expected / "patch.39.com.Quonvel.Orvanta.obb");
    // An explicit directory wins over the one derived from storage and package. The object was
    // built before this setting, so the path must be worked out at the call.
    Settings::Set("expansion.directory", (dir.Path() / "configured").string());
    EXPECT_EQ(files.ExpansionDirectory(), dir.Path() / "configured");
}

TEST_F(ExpansionFilesTest, FetchDownloadsTheMainFileOrReportsFailure) {
    kamitest::ServerProcess good, missing;
    int goodPort = Serve(good, {"--size", "9000"});
    int missingPort = Serve(missing, {"--status", "404", "--size", "10"});
    if (goodPort == 0) GTEST_SKIP() << "no python3 interpreter";
    Settings::Set("expansion.host", "127.0.0.1");
    struct Case {
        int port;
        // The success case must stay last: its file remains in the directory, so a failing case
        // after it would find a main file and break the has_value check.
        bool ok;
    } cases[] = {{missingPort, false}, {kamitest::UnusedPort(), false}, {goodPort, true}};
    for (const auto& c : cases) {
        Settings::Set("expansion.port", std::to_string(c.port));
        // Declared before the callback that writes to it by reference, and fresh in each round, so
        // an earlier result cannot end the wait.
        DesktopExpansionFiles files;
        std::optional<bool> ended;
        files.OnFetchEnded([&](bool ok) { ended = ok; });
        files.StartFetch();
        ASSERT_TRUE(kamitest::PollUntil(
            [&] {
                files.Step();
                return ended.has_value();
            },
            20));
        EXPECT_EQ(*ended, c.ok) << c.port;
        EXPECT_EQ(files.MainFilePath().has_value(), c.ok);
        // The size equals the --size given to the good server, so a shortened file would fail
        // here.
        if (c.ok) EXPECT_EQ(std::filesystem::file_size(*files.MainFilePath()), 9000u);
    }
}

} // namespace
