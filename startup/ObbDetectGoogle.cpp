/*
 * Checks on the start screen that the main expansion file is present and runs its download if not.
 * Start either asks for the storage permission or looks for the file and deletes old ones; a
 * missing file sets needsExpand and opens the download widgets. StartDownload leads, directly or
 * by way of a fresh probe, to BeginFetch, whose result comes back in OnFetchEnded. A success while
 * needsExpand is set ends in Reset, which loads the start screen anew, and a failure in
 * ShowNoInternet. FixedUpdate derives captions and progress from internetConnection, downloading
 * and the bar's fill, so those three must agree.
 */
#include "startup/ObbDetectGoogle.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/os/OsServices.h"
#include "platform/services/ExpansionFiles.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/WriteDebug.h"
#include "startup/LanguageSetting.h"
#include "startup/ObbDownloader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <system_error>

namespace {

void Show(kami::Node* n, bool on) {
    if (n) n->SetActive(on);
}
template <class T> void Show(const kami::Ref<T>& c, bool on) {
    if (c) c->GetNode()->SetActive(on);
}
template <class T> bool Shown(const kami::Ref<T>& c) {
    return c && c->GetNode()->ActiveSelf();
}

} // namespace

// Picks the caption by language row and by `which`: 0 complete, 1 default, 2 internet. With
// language 1 and `which` 2 the result is internetWordC, or the English internetWord when that one
// is empty. A language index past the table is clamped, but `which` is not, so callers must pass 0
// to 2. The returned reference points at a member and lives as long as this component.
const std::string& ObbDetectGoogle::Word(int which) const {
    const int lang = LanguageSetting::GetInt();
    const std::string* words[3][3] = {{&completeWord, &defaultWord, &internetWord},
                                      {&completeWordC, &defaultWordC, &internetWordC},
                                      {&completeWordJP, &defaultWordJP, &internetWordJP}};
    const std::string* w = words[std::clamp(lang, 0, 2)][which];
    return w->empty() ? *words[0][which] : *w;
}

std::string ObbDetectGoogle::PercentText(float ratio) {
    // A ratio that is not finite counts as 0, since NaN cannot be converted to int. Flooring keeps
    // 100% for a finished file: 0.429 gives "42%", 0.999 gives "99%", and 1.3 is capped to "100%".
    if (!std::isfinite(ratio) || ratio < 0) ratio = 0;
    const int percent = static_cast<int>(std::floor(std::min(ratio, 1.0f) * 100.0f));
    return std::to_string(percent) + "%";
}

void ObbDetectGoogle::Awake() {
    // A development run may ask for the debug log, which the shipped screens do not carry.
    if (kami::Settings::GetBool("debug.log") && !GetNode()->GetComponent<WriteDebug>())
        GetNode()->AddComponent<WriteDebug>();
    // The probe is kept in a member so that OnDestroy can detach this handler, which holds `this`.
    // The handler is set before Send so that an answer cannot come before it.
    probe = kami::MakeConnectivityProbe();
    probe->OnCompleted([this](kami::HttpRequest& r) {
        if (!r.IsError()) internetConnection = true;
    });
    probe->Send();
}

void ObbDetectGoogle::OnDestroy() {
    if (probe) probe->OnCompleted({});
    if (auto* d = ObbDownloader::Existing()) d->Forget(GetNode());
}

void ObbDetectGoogle::Start() {
    if (kami::Os::Get().HasPermission(STORAGE_PERMISSION)) {
        CheckOBB();
        DeleteOldOBB();
        return;
    }
    // Game time stands still while the permission panel is open; the granted callback sets it
    // running again.
    GetEngine().SetTimeScale(0);
    Show(grantPermissionGO.Get(), true);
}

void ObbDetectGoogle::OnGrantButtonPress() {
    kami::PermissionCallbacks callbacks;
    // A grant reloads the start screen, so its Start runs again and now finds the permission.
    callbacks.granted = [this](const std::string&) {
        Show(grantPermissionGO.Get(), false);
        GetEngine().LoadScreen("StartScene");
        LanguageSetting::CheckLanguage();
        GetEngine().SetTimeScale(1);
    };
    // Both kinds of refusal leave the panel open and the time scale at 0, so the player can press
    // the button again.
    auto refused = [this](const std::string&) {
        Show(permissionText, false);
        Show(permissionText2, true);
        if (yuImage && yuSprite) yuImage->sprite = yuSprite;
        kami::Os::Get().Vibrate();
        if (grantPermissionGO) HitObject(grantPermissionGO.Get());
        if (aS) aS->Play();
    };
    callbacks.denied = refused;
    callbacks.deniedDontAskAgain = refused;
    kami::Os::Get().RequestPermission(STORAGE_PERMISSION, std::move(callbacks));
}

void ObbDetectGoogle::HitObject(kami::Node* tr) {
    if (tr) StartRoutine(Shake(tr));
}

// Shakes the node around its starting point. Each offset is taken from p, not from the last
// position, so nothing adds up: from (200, 50) it goes to (210, 40), (190, 60), (205, 45), (195,
// 55) and back to (200, 50) after 0.14 seconds. The waits are in real time because the time scale
// is 0 while the permission panel is up.
kami::Routine ObbDetectGoogle::Shake(kami::Node* tr) {
    // The offsets are in world units of a camera canvas, 100 reference pixels each.
    const kami::Vector2 p = tr->rect.anchoredPosition;
    const struct {
        float dx, dy, wait;
    } steps[] = {{0.1f, -0.1f, 0.02f}, {-0.1f, 0.1f, 0.02f}, {0.05f, -0.05f, 0.05f}, {-0.05f, 0.05f, 0.05f}};
    for (const auto& s : steps) {
        tr->rect.anchoredPosition = {p.x + s.dx * 100, p.y + s.dy * 100};
        co_await kami::WaitForSecondsRealtime{s.wait};
    }
    tr->rect.anchoredPosition = p;
}

void ObbDetectGoogle::CheckOBB() {
    auto& files = kami::ExpansionFiles::Get();
    if (!files.IsAvailable() || !files.ExpansionDirectory()) return;
    if (files.MainFilePath()) return;
    needsExpand = true;
    Show(downloadingGO.Get(), true);
    Show(downloadYuGO.Get(), true);
    // The probe may not have answered yet; until it succeeds the text asks the player to connect.
    if (descriptionText) descriptionText->text = Word(internetConnection ? 2 : 1);
}

void ObbDetectGoogle::DeleteOldOBB() {
    auto& files = kami::ExpansionFiles::Get();
    auto dir = files.ExpansionDirectory();
    const auto main = files.MainFilePath();
    if (!dir) {
        if (main) deletingFiles = false;
        return;
    }
    deletingFiles = true;
    const std::string package = kami::Os::Get().PackageId();
    const std::string current = kami::ExpansionFiles::FileName("main", files.ExpansionVersion(), package);
    // The package id is matched literally: its dots are not wildcards.
    std::string escaped;
    for (char c : kami::FileNameSafe(package)) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    const std::regex ours("(main|patch)\\.[0-9]+\\." + escaped + "\\.obb");
    std::error_code ec;
    // Paths are gathered first and deleted afterwards, because it is unspecified whether a running
    // directory iterator notices removed entries.
    std::vector<std::filesystem::path> doomed;
    // The error_code forms keep an unreadable directory from throwing: the loop just ends, and
    // files found so far are still deleted.
    for (auto it = std::filesystem::directory_iterator(*dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // With version 12 and package com.a.b, main.11.com.a.b.obb and patch.12.com.a.b.obb match
        // and go, main.12.com.a.b.obb is spared as the current name, and main.11.com.a.b.c.obb
        // fails the full match.
        if (name == current || !std::regex_match(name, ours)) continue;
        doomed.push_back(it->path());
    }
    for (const auto& path : doomed) {
        std::error_code rm;
        if (std::filesystem::remove(path, rm)) {
            kami::LogInfo("Deleted an old expansion file: " + path.filename().string());
            kami::Os::Get().ScanMediaFile(path);
        } else if (rm) {
            kami::LogWarning("Could not delete the old expansion file " + path.filename().string() + ": " +
                             rm.message());
        }
    }
    deletingFiles = false;
}

void ObbDetectGoogle::StartDownload() {
    if (!internetConnection) {
        Show(downloadBtn, false);
        StartRoutine(CheckInternetDownload());
        return;
    }
    Show(downloadBtn, false);
    Show(downloadingGO.Get(), true);
    Show(downloadYuGO.Get(), true);
    Show(obbNoInternetText, false);
    Show(obbDamagedText, false);
    Show(obbDownloadFilesText, false);
    Show(obbDownloadingText, true);
    BeginFetch();
}

void ObbDetectGoogle::BeginFetch() {
    // On this platform the fetch is the game's own downloader, so its counters are the progress.
    downloading =
        ObbDownloader::Instance().DownloadExpansion(GetNode(), [this](bool ok) { OnFetchEnded(ok); });
    // A fetch that could not start does not run the callback, so the failure is shown from here.
    if (!downloading) ShowNoInternet();
}

void ObbDetectGoogle::ShowNoInternet(bool damaged) {
    Show(downloadBtn, true);
    Show(downloadingGO.Get(), true);
    Show(downloadYuGO.Get(), true);
    Show(obbNoInternetText, !damaged || !obbDamagedText);
    Show(obbDamagedText, damaged);
    Show(obbDownloadFilesText, false);
    Show(obbDownloadingText, false);
    // An empty bar also keeps FixedUpdate out of its completed branch, which goes by a fill of 1.
    if (percentageBar) percentageBar->fillAmount = 0;
    if (percentageText) percentageText->text = PercentText(0);
}

void ObbDetectGoogle::OnFetchEnded(bool ok) {
    downloading = false;
    if (!ok) {
        // The partial file is gone; the player may try again. A file that arrived whole but is not
        // the expected one says so: the connection itself worked.
        const bool damaged = ObbDownloader::Instance().mismatched;
        // While this flag is true FixedUpdate swaps the no-internet caption away, so it must be
        // cleared for the caption to stay. The next tap then probes the connection again.
        if (!damaged) internetConnection = false;
        ShowNoInternet(damaged);
        return;
    }
    if (percentageBar) percentageBar->fillAmount = 1;
    if (percentageText) percentageText->text = PercentText(1);
    if (descriptionText) descriptionText->text = Word(0);
    Show(obbDownloadingText, false);
    // The platform brings the game back to the foreground after its fetch; here the restart is
    // that return, once the player has seen the download complete.
    if (needsExpand) {
        // Set before the routine starts so that FixedUpdate keeps the panel visible for the 1.5
        // seconds before Reset.
        restartPending = true;
        StartRoutine(RestartSoon());
    }
}

kami::Routine ObbDetectGoogle::RestartSoon() {
    co_await kami::WaitForSecondsRealtime{1.5f};
    Reset();
}

kami::Routine ObbDetectGoogle::CheckInternetDownload() {
    auto test = kami::MakeConnectivityProbe();
    test->Send();
    co_await kami::WaitUntil([&test] { return test->IsDone(); });
    if (test->IsError()) {
        ShowNoInternet();
        co_return;
    }
    internetConnection = true;
    Show(downloadBtn, false);
    Show(obbNoInternetText, false);
    Show(obbDamagedText, false);
    Show(downloadingGO.Get(), true);
    Show(downloadYuGO.Get(), true);
    Show(obbDownloadingText, true);
    Show(obbDownloadFilesText, false);
    BeginFetch();
}

void ObbDetectGoogle::FixedUpdate() {
    if (internetConnection && Shown(obbNoInternetText) && !downloading) {
        Show(obbNoInternetText, false);
        Show(obbDownloadFilesText, true);
    }
    if (downloading) {
        if (Shown(obbDownloadFilesText)) {
            Show(downloadYuGO.Get(), true);
            Show(obbDownloadingText, true);
            Show(obbDownloadFilesText, false);
        }
        const ObbDownloader& d = ObbDownloader::Instance();
        if (percentageBar) percentageBar->fillAmount = d.PercentageDone();
        if (percentageText) percentageText->text = PercentText(d.PercentageDone());
    } else if (percentageBar && percentageBar->fillAmount >= 1) {
        if (descriptionText && descriptionText->text != Word(0)) descriptionText->text = Word(0);
        // Until the restart the player reads that the download is complete.
        if (!restartPending) Show(downloadingGO.Get(), false);
    }
}

void ObbDetectGoogle::OnApplicationFocus(bool focused) {
    // Back from the platform's own fetch: start again once the file is there (a window that merely
    // regains focus changes nothing).
    if (focused && needsExpand && !downloading && kami::ExpansionFiles::Get().MainFilePath()) Reset();
}

// Reached from the delayed restart and from regaining focus with the file present. The static
// flags outlive the screen, so downloading and needsExpand are cleared before the load, and the
// new screen's CheckOBB decides afresh.
void ObbDetectGoogle::Reset() {
    downloading = false;
    needsExpand = false;
    restart = true;
    Show(downloadingGO.Get(), false);
    ForgetFirstRunKeys();
    GetEngine().LoadScreen("StartScene");
}

KAMI_REGISTER_TYPES {
    kami::Register<ObbDetectGoogle>("ObbDetectGoogle")
        .KAMI_FIELD(downloadBtn)
        .KAMI_FIELD(percentageBar)
        .KAMI_FIELD(percentageText)
        .KAMI_FIELD(descriptionText)
        .KAMI_FIELD(downloadingGO)
        .KAMI_FIELD(downloadYuGO)
        .KAMI_STATIC(downloading)
        .KAMI_STATIC(needsExpand)
        .KAMI_STATIC(restart)
        .KAMI_FIELD(obbNoInternetText)
        .KAMI_FIELD(obbDownloadFilesText)
        .KAMI_FIELD(obbDownloadingText)
        .KAMI_FIELD(obbDamagedText)
        .KAMI_FIELD(grantPermissionGO)
        .KAMI_FIELD(permissionText)
        .KAMI_FIELD(permissionText2)
        .KAMI_FIELD(yuImage)
        .KAMI_FIELD(yuSprite)
        .KAMI_FIELD(aS)
        .KAMI_STATIC(deletingFiles)
        .KAMI_FIELD(completeWord)
        .KAMI_FIELD(defaultWord)
        .KAMI_FIELD(internetWord)
        .KAMI_FIELD(completeWordC)
        .KAMI_FIELD(defaultWordC)
        .KAMI_FIELD(internetWordC)
        .KAMI_FIELD(completeWordJP)
        .KAMI_FIELD(defaultWordJP)
        .KAMI_FIELD(internetWordJP)
        .KAMI_RUNTIME(internetConnection)
        .KAMI_METHOD(OnGrantButtonPress)
        .KAMI_METHOD(StartDownload);
}
