#pragma once

#include "platform/os/OsServices.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kami::android {

// The phone's answers, from KamishibaiActivity through JNI: the vibrator, the browser and the
// store app, the package manager, the media scanner, external storage and runtime permissions.
class AndroidOs final : public OsServices {
public:
    bool OpenLink(std::string_view settingKey) override;
    bool OpenStorePage(std::string_view packageId) override;
    void Vibrate() override;
    [[nodiscard]] bool IsPackageInstalled(std::string_view packageId) override;
    [[nodiscard]] int AppVersionCode() override;
    [[nodiscard]] std::string PackageId() override;
    void RestartActivity() override;
    void ScanMediaFile(const std::filesystem::path& path) override;
    [[nodiscard]] std::filesystem::path ExternalStorageDirectory() override;
    [[nodiscard]] bool HasPermission(std::string_view permission) override;
    void RequestPermission(std::string_view permission, PermissionCallbacks callbacks) override;
    [[nodiscard]] std::string DeviceModel() override;

    // The activity's answer to a permission request (any thread); the callbacks run on the main
    // thread through the main-thread queue.
    static void PermissionAnswered(const std::string& permission, PermissionResult result);

private:
    bool Open(const std::string& url);
};

// Puts the phone's services in place of the desktop ones, before the settings are read: the OS
// services, the content root (what the activity unpacked from the package's assets), the save
// directory, and the expansion directory as a setting added to `settings` (the command line's).
void InstallPlatform(std::vector<std::pair<std::string, std::string>>& settings);

} // namespace kami::android
