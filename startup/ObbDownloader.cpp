/*
 * Fetches the main expansion file over HTTP with two transfers: `query` asks for its length and
 * `transfer` brings the file. Instance makes the one component on first use. SetTarget fills the
 * file name, uri and directory that Source and both transfers build on, so it comes first. Update
 * steps the transfers once a frame and copies their counters into the public fields, and Finish
 * records the outcome, clears the first-run keys on success and calls the requester's handler.
 */
#include "startup/ObbDownloader.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/net/Network.h"
#include "platform/os/OsServices.h"
#include "platform/services/ExpansionFiles.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"

#include <filesystem>
#include <system_error>

namespace {

// The keys whose absence makes the next start screen a first run.
constexpr const char* firstRunKeys[] = {"DayEntered", "MonthEntered", "YearEntered", "Language", "Intro"};

} // namespace

void ForgetFirstRunKeys() {
    for (const char* key : firstRunKeys)
        kami::Preferences::DeleteKey(key);
    kami::Preferences::Save();
}

ObbDownloader& ObbDownloader::Instance() {
    if (!instance) {
        kami::Engine* engine = kami::Engine::Current();
        kami::Node* node = engine->CreateRoot("ObbDownloader");
        engine->DontDestroyOnLoad(node);
        instance = node->AddComponent<ObbDownloader>();
        // RunOnce is called here so the package id and version are set before the caller gets the
        // reference.
        instance->RunOnce();
    }
    return *instance;
}

void ObbDownloader::OnDestroy() {
    transfer.Cancel();
    query.Cancel();
    if (instance == this) instance = nullptr;
}

void ObbDownloader::RunOnce() {
    if (ranOnce) return;
    ranOnce = true;
    // The package id and the version come from the one place every other use reads them.
    bundleIdentifier = kami::Os::Get().PackageId();
    // The larger of the two wins: a new component holds 0, so a version of 12 gives 12, while a
    // field already at 15 would stay 15.
    bundleVersionCode = std::max(bundleVersionCode, kami::ExpansionFiles::Get().ExpansionVersion());
    host = kami::Settings::GetString("expansion.host");
}

void ObbDownloader::SetTarget() {
    fileName = kami::ExpansionFiles::FileName("main", bundleVersionCode, bundleIdentifier);
    uri = "/obbfile/" + fileName;
    auto dir = kami::ExpansionFiles::Get().ExpansionDirectory();
    diskLocation = dir ? (dir->string() + "/") : std::string();
}

kami::PlainHttpSource ObbDownloader::Source() {
    kami::PlainHttpSource source;
    source.host = kami::ValidHostSetting("expansion.host");
    host = source.host;
    source.port = static_cast<std::uint16_t>(kami::Settings::GetIntIn("expansion.port", 80, 1, 65535));
    source.uri = uri;
    return source;
}

bool ObbDownloader::HasExpansionpack() {
    SetTarget();
    UpdatePatchInfo();
    if (diskLocation.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(diskLocation) / fileName, ec);
}

void ObbDownloader::UpdatePatchInfo() {
    if (isDownloading || query.IsRunning() || kami::Settings::GetString("expansion.host").empty()) return;
    if (!query.BeginQuery(Source(), kami::PlainHttpLimits::FromSettings()))
        kami::LogWarning("Cannot ask for the expansion file's size: " + query.Error());
}

bool ObbDownloader::DownloadExpansion(kami::Node* requesterNode, std::function<void(bool)> ended) {
    // A second request joins the running download: it gets true, but the first requester and
    // handler stay in place.
    if (isDownloading) return true;
    SetTarget();
    // A pending length query is dropped so that its answer cannot mix with the counters reset
    // below.
    query.Cancel();
    requester = requesterNode;
    endedHandler = std::move(ended);
    failed = mismatched = false;
    error.clear();
    totalBytes = downloadedBytes = read = 0;
    const kami::PlainHttpSource source = Source();
    const auto expect = kami::PlainHttpExpect::FromSettings(error);
    if (diskLocation.empty()) {
        error = "no storage for the expansion file";
    } else if (expect) {
        std::error_code ec;
        std::filesystem::create_directories(diskLocation, ec);
        if (transfer.Begin(source, kami::PlainHttpLimits::FromSettings(),
                           std::filesystem::path(diskLocation) / fileName, *expect)) {
            isDownloading = true;
            return true;
        }
        error = transfer.Error();
    }
    kami::LogWarning("Expansion download failed: " + error);
    failed = true;
    return false;
}

// Once Step stops reporting Running, Update ends the download through Finish; until then
// isDownloading stays true and the handler waits.
void ObbDownloader::Cancel() {
    transfer.Cancel();
}

void ObbDownloader::Forget(const kami::Node* requesterNode) {
    // Another node's call is ignored, so a screen going away cannot remove the handler of a
    // different requester.
    if (requester != requesterNode) return;
    requester = nullptr;
    endedHandler = {};
}

void ObbDownloader::Update() {
    if (query.IsRunning()) {
        const auto answered = query.Step();
        if (answered == kami::PlainHttpTransfer::State::Complete && !isDownloading)
            totalBytes = query.TotalBytes();
        else if (answered == kami::PlainHttpTransfer::State::Failed)
            kami::LogInfo("The expansion server did not give the file's size: " + query.Error());
    }
    if (!isDownloading) return;
    const auto state = transfer.Step();
    // Counters are copied before the state is looked at, so the final values are in place when
    // Finish runs the handler.
    totalBytes = transfer.TotalBytes();
    downloadedBytes = transfer.DownloadedBytes();
    read = transfer.LastRead();
    if (state == kami::PlainHttpTransfer::State::Running) return;
    Finish(state == kami::PlainHttpTransfer::State::Complete);
}

void ObbDownloader::Finish(bool ok) {
    isDownloading = false;
    if (!ok) {
        failed = true;
        // Set before the handler runs, because ObbDetectGoogle reads `mismatched` there to choose
        // its caption.
        mismatched = transfer.Mismatched();
        error = transfer.Error();
        kami::LogWarning("Expansion download failed: " + error);
    } else {
        kami::LogInfo("Expansion file downloaded: " + fileName);
        ForgetFirstRunKeys();
        kami::Os::Get().RestartActivity();
    }
    // The handler is moved out first so that it may start another download, which stores a new
    // handler, without destroying the function being run. isDownloading is already false, so such
    // a start is accepted.
    auto handler = std::move(endedHandler);
    endedHandler = {};
    if (handler) handler(ok);
}

KAMI_REGISTER_TYPES {
    kami::Register<ObbDownloader>("ObbDownloader")
        .KAMI_FIELD(bundleIdentifier)
        .KAMI_FIELD(bundleVersionCode)
        .KAMI_FIELD(host)
        .KAMI_FIELD(uri)
        .KAMI_RUNTIME(diskLocation)
        .KAMI_RUNTIME(fileName)
        .KAMI_RUNTIME(isDownloading)
        .KAMI_RUNTIME(failed)
        .KAMI_RUNTIME(mismatched);
}
