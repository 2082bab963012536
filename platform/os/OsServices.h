#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kami {

enum class PermissionResult { Granted, Denied, DeniedDontAskAgain };

struct PermissionCallbacks {
    std::function<void(const std::string& permission)> granted;
    std::function<void(const std::string& permission)> denied;
    std::function<void(const std::string& permission)> deniedDontAskAgain;
};

// The operating system's services the game calls. A desktop build answers them itself
// (DesktopOs); a phone build installs its own implementation with Os::Install.
class OsServices {
public:
    virtual ~OsServices() = default;

    // Opens the address stored under the setting `settingKey` (for example "links.social").
    // Addresses never come from anywhere else, and only http, https and market links open.
    // False when the setting is empty or refused, or the system could not open it.
    virtual bool OpenLink(std::string_view settingKey) = 0;
    // The store's page of a package: the `links.store` prefix followed by the id.
    virtual bool OpenStorePage(std::string_view packageId) = 0;
    virtual void Vibrate() = 0;
    // Whether the system could launch the package; errors answer false.
    [[nodiscard]] virtual bool IsPackageInstalled(std::string_view packageId) = 0;
    [[nodiscard]] virtual int AppVersionCode() = 0;
    [[nodiscard]] virtual std::string PackageId() = 0;
    // Starts the current activity again without an animation.
    virtual void RestartActivity() = 0;
    virtual void ScanMediaFile(const std::filesystem::path& path) = 0;
    // Empty when external storage is unavailable.
    [[nodiscard]] virtual std::filesystem::path ExternalStorageDirectory() = 0;
    [[nodiscard]] virtual bool HasPermission(std::string_view permission) = 0;
    // The answer comes through one of the callbacks, on the main thread.
    virtual void RequestPermission(std::string_view permission, PermissionCallbacks callbacks) = 0;
    [[nodiscard]] virtual std::string DeviceModel() = 0;
};

class Os final {
public:
    // The services in use; a DesktopOs until another one is installed.
    [[nodiscard]] static OsServices& Get();
    static void Install(std::unique_ptr<OsServices> services);
};

// Whether a link may be opened: http, https and market addresses only.
[[nodiscard]] bool AllowedLink(std::string_view url);

// Only letters, digits, '.', '-' and '_' survive; anything else becomes '_'. For names built
// from values the system reports (the device model in an upload's file name).
[[nodiscard]] std::string FileNameSafe(std::string_view text);

} // namespace kami
