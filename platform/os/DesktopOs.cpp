/*
 * Answers the game's operating system calls on a desktop and holds the one set of services in use.
 * Most answers follow the same order: a value set through the class wins, then a setting, then a
 * built-in default. Both ways of opening a link end in Open, which checks the address before it
 * reaches the replacement opener or SDL.
 */
#include "platform/os/DesktopOs.h"

#include "platform/engine/Log.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <sstream>

namespace kami {
namespace {

// Built on first use, so callers need not care about the order in which statics are initialised.
std::unique_ptr<OsServices>& Current() {
    static std::unique_ptr<OsServices> current = std::make_unique<DesktopOs>();
    return current;
}

} // namespace

OsServices& Os::Get() {
    return *Current();
}
void Os::Install(std::unique_ptr<OsServices> services) {
    // Null is ignored, so Get has an object to return. Installing destroys the previous services,
    // so a reference kept from an earlier Get must not be used afterwards.
    if (services) Current() = std::move(services);
}

bool AllowedLink(std::string_view url) {
    for (std::string_view scheme : {"https://", "http://", "market://"})
        if (url.rfind(scheme, 0) == 0 && url.size() > scheme.size()) return true;
    return false;
}

std::string FileNameSafe(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Works byte by byte, so a two-byte UTF-8 letter such as é becomes two underscores.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        out += ok ? c : '_';
    }
    // "." and ".." would name directories.
    if (out.find_first_not_of('.') == std::string::npos) out = "unknown";
    return out;
}

bool DesktopOs::Open(const std::string& url) {
    if (!AllowedLink(url)) {
        LogWarning("Refused to open a link that is not http, https or market");
        return false;
    }
    // Recorded after the check but before the attempt, so the list holds links that failed to open
    // but none that were refused.
    opened.push_back(url);
    if (linkOpener) return linkOpener(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        LogWarning(std::string("Could not open a link: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool DesktopOs::OpenLink(std::string_view settingKey) {
    auto url = Settings::GetString(settingKey);
    if (url.empty()) {
        LogWarning("No address is set for " + std::string(settingKey));
        return false;
    }
    return Open(url);
}

bool DesktopOs::OpenStorePage(std::string_view packageId) {
    // A desktop has no store app for market links; a web page of the store takes its place.
    auto web = Settings::GetString("links.storeWeb");
    auto prefix = web.empty() ? Settings::GetString("links.store", "market://details?id=") : web;
    if (web.empty() && !linkOpener) {
        LogInfo("No store page is set for this desktop (links.storeWeb)");
        return false;
    }
    // Cleaning the id keeps it from adding to the address: "a&b" is appended as "a_b".
    return Open(prefix + FileNameSafe(packageId));
}

void DesktopOs::Vibrate() {
    ++vibrations;
    Log::Once("desktop-vibrate", LogLevel::Info, "Vibration requested (a desktop does not vibrate)");
}

bool DesktopOs::IsPackageInstalled(std::string_view packageId) {
    // An override comes first, so even the game's own package can be reported as missing.
    if (auto it = installedOverride.find(packageId); it != installedOverride.end()) return it->second;
    if (packageId == PackageId()) return true;
    // Items are compared exactly, so a space after a comma in the setting becomes part of the next
    // id.
    std::stringstream list(Settings::GetString("os.installedPackages"));
    std::string item;
    while (std::getline(list, item, ','))
        if (item == packageId) return true;
    return false;
}

void DesktopOs::SetInstalled(std::string packageId, bool installed) {
    installedOverride[std::move(packageId)] = installed;
}

int DesktopOs::AppVersionCode() {
    if (versionCode) return *versionCode;
    return static_cast<int>(Settings::GetInt("app.versionCode", 39));
}

std::string DesktopOs::PackageId() {
    return Settings::GetString("app.packageId", "com.Quonvel.Orvanta");
}

void DesktopOs::RestartActivity() {
    ++restarts;
    LogInfo("Restarting the game");
    if (restartHandler) restartHandler();
}

void DesktopOs::ScanMediaFile(const std::filesystem::path& path) {
    scanned.push_back(path);
}

std::filesystem::path DesktopOs::ExternalStorageDirectory() {
    if (externalStorage) return *externalStorage;
    auto configured = Settings::GetString("os.externalStorage");
    if (!configured.empty()) return configured;
    return PersistentData::Directory() / "external";
}

bool DesktopOs::HasPermission(std::string_view permission) {
    auto it = permissions.find(permission);
    // A permission without an entry counts as granted; both kinds of denial give false.
    return it == permissions.end() || it->second == PermissionResult::Granted;
}

// The callback runs before this returns, so the caller must be ready for the answer by then. A
// callback that was not set is skipped.
void DesktopOs::RequestPermission(std::string_view permission, PermissionCallbacks callbacks) {
    std::string name(permission);
    auto it = permissions.find(permission);
    auto result = it == permissions.end() ? PermissionResult::Granted : it->second;
    const auto& callback = result == PermissionResult::Granted  ? callbacks.granted
                           : result == PermissionResult::Denied ? callbacks.denied
                                                                : callbacks.deniedDontAskAgain;
    if (callback) callback(name);
}

std::string DesktopOs::DeviceModel() {
    if (deviceModel) return *deviceModel;
    auto configured = Settings::GetString("os.deviceModel");
    if (!configured.empty()) return configured;
    // The last resort is the system's name and machine, for example "Linux x86_64".
    utsname u{};
    if (::uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
    return "Desktop";
}

} // namespace kami
