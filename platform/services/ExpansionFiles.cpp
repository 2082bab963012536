/*
 * Locates the expansion files of the running app version and downloads the main one over plain
 * HTTP. Lookup and download build the same directory and file name, so a file fetched to its place
 * is what MainFilePath finds later. StartFetch begins the transfer, and Step must then be called
 * repeatedly to notice its end and tell the handler.
 */
#include "platform/services/ExpansionFiles.h"

#include "platform/engine/Log.h"
#include "platform/net/Network.h"
#include "platform/os/OsServices.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/settings/Settings.h"

namespace kami {
namespace {

std::unique_ptr<ExpansionFiles>& Current() {
    static std::unique_ptr<ExpansionFiles> current = std::make_unique<DesktopExpansionFiles>();
    return current;
}

} // namespace

ExpansionFiles& ExpansionFiles::Get() {
    return *Current();
}
// Replacing destroys the previous object, so references from an earlier Get must not be kept
// across this call; null is ignored, so the slot is never emptied.
void ExpansionFiles::Install(std::unique_ptr<ExpansionFiles> files) {
    if (files) Current() = std::move(files);
}

std::string ExpansionFiles::FileName(std::string_view kind, int version, std::string_view packageId) {
    return std::string(kind) + "." + std::to_string(version) + "." + FileNameSafe(packageId) + ".obb";
}

bool DesktopExpansionFiles::IsAvailable() {
    return !Settings::GetString("expansion.host").empty() && ExpansionDirectory().has_value();
}

std::optional<std::filesystem::path> DesktopExpansionFiles::ExpansionDirectory() {
    auto configured = Settings::GetString("expansion.directory");
    // A configured directory is used exactly as given, with no Android/obb or package folder
    // added.
    if (!configured.empty()) return std::filesystem::path(configured);
    auto external = Os::Get().ExternalStorageDirectory();
    if (external.empty()) return std::nullopt;
    return external / "Android" / "obb" / FileNameSafe(Os::Get().PackageId());
}

int DesktopExpansionFiles::ExpansionVersion() {
    return Os::Get().AppVersionCode();
}

std::optional<std::filesystem::path> DesktopExpansionFiles::Existing(std::string_view kind) {
    auto dir = ExpansionDirectory();
    if (!dir) return std::nullopt;
    auto path = *dir / FileName(kind, ExpansionVersion(), Os::Get().PackageId());
    // With an error code, a failed file check counts as a missing file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> DesktopExpansionFiles::MainFilePath() {
    return Existing("main");
}
std::optional<std::filesystem::path> DesktopExpansionFiles::PatchFilePath() {
    return Existing("patch");
}

void DesktopExpansionFiles::StartFetch() {
    if (transfer.IsRunning()) return;
    auto dir = ExpansionDirectory();
    auto name = FileName("main", ExpansionVersion(), Os::Get().PackageId());
    PlainHttpSource source;
    source.host = ValidHostSetting("expansion.host");
    source.port = static_cast<std::uint16_t>(Settings::GetIntIn("expansion.port", 80, 1, 65535));
    source.uri = "/obbfile/" + name;
    std::string why;
    const auto expect = PlainHttpExpect::FromSettings(why);
    bool started =
        dir && expect && transfer.Begin(source, PlainHttpLimits::FromSettings(), *dir / name, *expect);
    if (!started) {
        // Missing storage takes precedence as the reason; the transfer's own error is used only
        // when nothing earlier gave one.
        if (!dir) why = "no storage";
        if (why.empty()) why = transfer.Error();
        LogWarning("Expansion download failed: " + why);
        // Queued so the handler does not run inside StartFetch; Step can call it directly, since
        // it runs from the frame's poll.
        if (fetchEnded) MainThreadQueue::Post([handler = fetchEnded] { handler(false); });
    }
}

void DesktopExpansionFiles::Step() {
    if (!transfer.IsRunning()) return;
    auto state = transfer.Step();
    if (state == PlainHttpTransfer::State::Running) return;
    bool ok = state == PlainHttpTransfer::State::Complete;
    if (!ok) LogWarning("Expansion download failed: " + transfer.Error());
    if (fetchEnded) fetchEnded(ok);
}

} // namespace kami
