#pragma once

#include "platform/os/OsServices.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kami {

// Desktop answers: links go to the system browser (SDL), vibration is a counted log line, the
// game itself and the packages of the `os.installedPackages` setting are "installed", every
// permission is granted. Tests change any answer with the setters.
class DesktopOs final : public OsServices {
public:
    using LinkOpener = std::function<bool(const std::string& url)>;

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

    // Replaces the browser (tests record the address instead).
    void SetLinkOpener(LinkOpener opener) { linkOpener = std::move(opener); }
    void SetInstalled(std::string packageId, bool installed);
    void SetVersionCode(int code) { versionCode = code; }
    void SetDeviceModel(std::string model) { deviceModel = std::move(model); }
    void SetExternalStorage(std::filesystem::path dir) { externalStorage = std::move(dir); }
    // The answer to the next requests (and HasPermission: Granted or not) for a permission.
    void SetPermission(std::string permission, PermissionResult result) {
        permissions[std::move(permission)] = result;
    }
    // The app checks this once a frame and reloads its first screen (or exits and starts again).
    void SetRestartHandler(std::function<void()> handler) { restartHandler = std::move(handler); }

    [[nodiscard]] int VibrationCount() const { return vibrations; }
    [[nodiscard]] int RestartCount() const { return restarts; }
    [[nodiscard]] const std::vector<std::filesystem::path>& ScannedFiles() const { return scanned; }
    [[nodiscard]] const std::vector<std::string>& OpenedLinks() const { return opened; }

private:
    bool Open(const std::string& url);

    LinkOpener linkOpener;
    std::map<std::string, bool, std::less<>> installedOverride;
    std::optional<int> versionCode;
    std::optional<std::string> deviceModel;
    std::optional<std::filesystem::path> externalStorage;
    std::map<std::string, PermissionResult, std::less<>> permissions;
    std::function<void()> restartHandler;
    int vibrations = 0;
    int restarts = 0;
    std::vector<std::filesystem::path> scanned;
    std::vector<std::string> opened;
};

} // namespace kami
