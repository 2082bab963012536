/*
 * Checks how settings are merged from a build file, a user file and overrides, how text values
 * become numbers and flags, and how secrets are described. Settings are global to the process, so
 * the fixture clears them before and after each test and sends the user file's lookup to a
 * temporary directory.
 */
#include "platform/settings/Settings.h"
#include "platform/engine/Log.h"
#include "platform/net/PlainHttpTransfer.h"
#include "tests/net/TestServers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using kami::Settings;

namespace {

// Makes the missing parent folders first, since ofstream does not. The stream is a temporary that
// closes at the end of its statement, so the text is on disk before the caller loads it.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    // Without the redirection, the settings of whoever runs the tests would be merged in and
    // change the results.
    void SetUp() override {
        Settings::Clear();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before setenv, which may invalidate the pointer from getenv. Nullopt records that
        // the variable was unset, so TearDown removes it again and does not leave it empty.
        oldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    }
    void TearDown() override {
        if (oldConfig)
            ::setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        Settings::Clear();
    }
    kamitest::TempDir dir;
    std::optional<std::string> oldConfig;
};

TEST_F(SettingsTest, LaterSourcesOverrideEarlierOnesKeyByKey) {
    WriteText(dir.Path() / "content.yaml",
              "net:\n  timeServiceHost: build.example\n  timeServicePort: 80\nftp:\n  user: builder\n"
              "os:\n  installedPackages: [a.b, c.d]\n");
    WriteText(dir.Path() / "config" / "kamishibai" / "settings.yaml",
              "net:\n  timeServiceHost: user.example\nftp:\n  password: hunter2\n");
    std::vector<std::string> errors;
    // Later sources win for each key: the host goes from build.example to user.example, the port
    // from 80 to the override's 8080, while ftp.user survives although the user file has an ftp
    // section too.
    Settings::Initialize(dir.Path() / "content.yaml", {{"net.timeServicePort", "8080"}}, &errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Settings::GetString("net.timeServiceHost"), "user.example");
    EXPECT_EQ(Settings::GetInt("net.timeServicePort", 1), 8080);
    EXPECT_EQ(Settings::GetString("ftp.user"), "builder");
    // A YAML list is kept as one string joined with commas.
    EXPECT_EQ(Settings::GetString("os.installedPackages"), "a.b,c.d");
    EXPECT_FALSE(Settings::Has("ftp.url"));
    Settings::Set("ftp.user", "test");
    EXPECT_EQ(Settings::GetString("ftp.user"), "test");
}

TEST_F(SettingsTest, BrokenFileIsReportedWithLineAndSkipped) {
    WriteText(dir.Path() / "content.yaml", "app:\n  packageId: com.example.game\n");
    // The bracket is never closed, so the parse fails. The whole file is dropped, not just the bad
    // line: net.b must be absent, while the build file's values stay.
    WriteText(dir.Path() / "config" / "kamishibai" / "settings.yaml", "net:\n  a: [1, 2\n  b: 3\n");
    std::vector<std::string> errors;
    kami::Log::SetQuiet(true);
    Settings::Initialize(dir.Path() / "content.yaml", {}, &errors);
    kami::Log::SetQuiet(false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("settings.yaml:"), std::string::npos) << errors[0];
    EXPECT_EQ(Settings::GetString("app.packageId"), "com.example.game");
    EXPECT_FALSE(Settings::Has("net.b"));
}

TEST_F(SettingsTest, TypedGettersFallBackOnValuesThatDoNotParse) {
    kami::Log::SetQuiet(true);
    // The defaults passed below are -1, -2.0 and true, so those values in a row mean that nothing
    // was parsed. "0.5" is a double but no int, "12abc" is refused as a whole and not read as 12,
    // and "off" is the row that proves flags are parsed, as it differs from the default.
    struct Case {
        const char* value;
        long long asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"42", 42, 42.0, true /*default*/}, {"0.5", -1, 0.5, true}, {"yes", -1, -2.0, true},
        {"off", -1, -2.0, false},           {"", -1, -2.0, true},   {"12abc", -1, -2.0, true},
    };
    for (const auto& c : cases) {
        Settings::Set("k", c.value);
        EXPECT_EQ(Settings::GetInt("k", -1), c.asInt) << c.value;
        EXPECT_DOUBLE_EQ(Settings::GetDouble("k", -2.0), c.asDouble) << c.value;
        EXPECT_EQ(Settings::GetBool("k", true), c.asBool) << c.value;
    }
    kami::Log::SetQuiet(false);
}

TEST_F(SettingsTest, SecretsAreMaskedInDescriptions) {
    Settings::Set("ftp.password", "hunter2");
    Settings::Set("savedGames.webdavPassword", "");
    Settings::Set("ftp.user", "maker");
    EXPECT_EQ(Settings::Describe("ftp.password"), "ftp.password = (set)");
    // An empty secret is shown as empty, apart from a set one and a missing key, so a forgotten
    // password can be spotted without printing it.
    EXPECT_EQ(Settings::Describe("savedGames.webdavPassword"), "savedGames.webdavPassword = (empty)");
    EXPECT_EQ(Settings::Describe("ftp.user"), "ftp.user = maker");
    EXPECT_EQ(Settings::Describe("nothing.here"), "nothing.here = (not set)");
}

// The committed build settings must load, hold the addresses the platform layer reads, and keep
// every secret empty.
TEST_F(SettingsTest, CommittedSettingsLoadWithoutSecrets) {
    std::string error;
    ASSERT_TRUE(
        Settings::LoadFile(std::filesystem::path(KAMI_SOURCE_DIR) / "content" / "settings.yaml", &error))
        << error;
    for (const char* key :
         {"app.packageId", "app.versionCode", "net.connectivityUrl", "net.timeServiceHost", "expansion.host",
          "expansion.port", "expansion.size", "expansion.sha256", "ftp.url", "ftp.user", "ftp.password",
          "ftp.allowPlain", "consent.appKey", "links.store", "links.social", "links.paypal",
          "savedGames.store", "savedGames.directory", "savedGames.webdavUrl"})
        EXPECT_TRUE(Settings::Has(key)) << key;
    EXPECT_EQ(Settings::GetString("app.packageId"), "com.Quonvel.Orvanta");
    EXPECT_EQ(Settings::GetInt("app.versionCode"), 39);
    // The default is true on purpose: a missing or unreadable value would then fail the check.
    EXPECT_FALSE(Settings::GetBool("ftp.allowPlain", true));
    EXPECT_EQ(Settings::GetString("ftp.password"), "");
    EXPECT_EQ(Settings::GetString("savedGames.webdavPassword"), "");
    // A malformed expected size or checksum would refuse every download.
    std::string why;
    EXPECT_TRUE(kami::PlainHttpExpect::FromSettings(why)) << why;
}

} // namespace
