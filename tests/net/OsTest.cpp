/*
 * Checks the desktop platform layer through its public calls: links, package queries, version,
 * device answers, permissions and file names. Answers come from Settings, which is static and
 * outlives a test, so the fixture clears it before and after each one, while the DesktopOs object
 * is new every time. Values set on the object are expected to win over those in Settings.
 */
#include "platform/os/DesktopOs.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

using kami::DesktopOs;
using kami::PermissionResult;
using kami::Settings;

namespace {

class DesktopOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Clear();
        // Stands in for a real launch: it reports success for any URL, so a false result from
        // OpenLink must come from the checks before it.
        os.SetLinkOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { Settings::Clear(); }
    DesktopOs os;
    std::vector<std::string> opened;
};

TEST_F(DesktopOsTest, LinksOpenOnlyFromSettingsAndOnlySafeSchemes) {
    Settings::Set("links.social", "https://social.example/maker");
    Settings::Set("links.paypal", "javascript:alert(1)");
    Settings::Set("links.privacyPolicy", "file:///etc/passwd");
    Settings::Set("links.store", "market://details?id=");
    EXPECT_TRUE(os.OpenLink("links.social"));
    EXPECT_FALSE(os.OpenLink("links.paypal"));
    EXPECT_FALSE(os.OpenLink("links.privacyPolicy"));
    EXPECT_FALSE(os.OpenLink("links.unset"));
    EXPECT_TRUE(os.OpenStorePage("com.Quonvel.Orvanta"));
    // Comparing the whole list also proves that refused links never reached the opener. The store
    // address is the configured prefix with the package name appended.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://social.example/maker",
                                                "market://details?id=com.Quonvel.Orvanta"}));
}

TEST_F(DesktopOsTest, PackagesVersionAndDeviceAnswers) {
    Settings::Set("app.packageId", "com.example.game");
    Settings::Set("os.installedPackages", "com.example.other,com.example.third");
    // The game's own id counts as installed although the list below it in Settings does not
    // contain it.
    EXPECT_TRUE(os.IsPackageInstalled("com.example.game"));
    EXPECT_TRUE(os.IsPackageInstalled("com.example.third"));
    EXPECT_FALSE(os.IsPackageInstalled("com.example.missing"));
    os.SetInstalled("com.example.other", false);
    EXPECT_FALSE(os.IsPackageInstalled("com.example.other"));
    Settings::Set("app.versionCode", "41");
    EXPECT_EQ(os.AppVersionCode(), 41);
    os.SetVersionCode(50);
    EXPECT_EQ(os.AppVersionCode(), 50);
    EXPECT_FALSE(os.DeviceModel().empty());
    os.SetDeviceModel("Pixel 9");
    EXPECT_EQ(os.DeviceModel(), "Pixel 9");
    os.Vibrate();
    os.Vibrate();
    EXPECT_EQ(os.VibrationCount(), 2);
    int restarts = 0;
    os.SetRestartHandler([&] { ++restarts; });
    os.RestartActivity();
    EXPECT_EQ(restarts, 1);
    os.ScanMediaFile("/tmp/a.obb");
    EXPECT_EQ(os.ScannedFiles().size(), 1u);
}

TEST_F(DesktopOsTest, PermissionRequestsAnswerThroughTheMatchingCallback) {
    const std::string storage = "android.permission.READ_EXTERNAL_STORAGE";
    // Rows share one os and run in order. The first sets nothing and so shows the default, which
    // means it must stay first.
    struct Case {
        std::optional<PermissionResult> set;
        const char* expected;
        bool has;
    } cases[] = {
        {std::nullopt, "granted", true},
        {PermissionResult::Denied, "denied", false},
        {PermissionResult::DeniedDontAskAgain, "never", false},
        {PermissionResult::Granted, "granted", true},
    };
    for (const auto& c : cases) {
        if (c.set) os.SetPermission(storage, *c.set);
        // Read straight after the request, so the callback has to run before RequestPermission
        // returns; if none ran, this would stay empty.
        std::string answer;
        kami::PermissionCallbacks callbacks;
        callbacks.granted = [&](const std::string& p) { answer = "granted:" + p; };
        callbacks.denied = [&](const std::string& p) { answer = "denied:" + p; };
        callbacks.deniedDontAskAgain = [&](const std::string& p) { answer = "never:" + p; };
        os.RequestPermission(storage, callbacks);
        EXPECT_EQ(answer, std::string(c.expected) + ":" + storage);
        EXPECT_EQ(os.HasPermission(storage), c.has);
    }
}

TEST(FileNameSafe, KeepsPlainNamesAndNeutralisesTheRest) {
    EXPECT_EQ(kami::FileNameSafe("Pixel_7-Pro.2"), "Pixel_7-Pro.2");
    EXPECT_EQ(kami::FileNameSafe("../../etc/passwd"), ".._.._etc_passwd");
    // Both characters are allowed inside a name, yet a name that is only the parent directory is
    // replaced whole.
    EXPECT_EQ(kami::FileNameSafe(".."), "unknown");
    EXPECT_EQ(kami::FileNameSafe("Linux x86_64\r\nDELE x"), "Linux_x86_64__DELE_x");
}

} // namespace
