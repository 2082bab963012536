/*
 * Drives a download screen: it probes for a connection, starts the fetch through the shared
 * ObbDownloader and keeps the captions, bar and button in step with it. Awake's retry loop and the
 * probe behind StartDownload both set internetConnection, which BeginDownload needs first. The
 * outcome returns through a callback, while FixedUpdate copies the progress and acts on the static
 * flags.
 */
#include "startup/ObbDetect.h"

#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "startup/ObbDetectGoogle.h"
#include "startup/ObbDownloader.h"

namespace {

template <class T> void Show(const kami::Ref<T>& c, bool on) {
    if (c) c->GetNode()->SetActive(on);
}

} // namespace

void ObbDetect::Awake() {
    StartRoutine(TestConnection());
}

kami::Routine ObbDetect::TestConnection() {
    while (!internetConnection) {
        auto test = kami::MakeConnectivityProbe();
        test->Send();
        co_await kami::WaitUntil([&test] { return test->IsDone(); });
        if (!test->IsError()) {
            internetConnection = true;
            break;
        }
        Show(noInternetText, true);
        // A test that fails at once (no network at all) is not repeated every frame.
        co_await kami::WaitForSecondsRealtime{retrySeconds};
    }
}

// The downloader lives on its own node across screens and its callback holds this component, so
// the callback is dropped here. Existing avoids making a downloader during teardown.
void ObbDetect::OnDestroy() {
    if (auto* d = ObbDownloader::Existing()) d->Forget(GetNode());
}

void ObbDetect::Start() {
    needsExpand = !ObbDownloader::Instance().HasExpansionpack();
}

void ObbDetect::StartDownload() {
    Show(downloadBtn, false);
    // Without a known connection the tap runs one fresh probe instead of waiting for the retry
    // loop; the button stays hidden until that probe fails or the fetch ends badly.
    if (!internetConnection) {
        StartRoutine(CheckInternetDownload());
        return;
    }
    Show(noInternetText, false);
    Show(descriptionText, false);
    Show(downloadingText, true);
    BeginDownload();
}

void ObbDetect::BeginDownload() {
    // A download that cannot start returns false without running the callback, so the widgets are
    // put back in both places.
    downloading = ObbDownloader::Instance().DownloadExpansion(GetNode(), [this](bool ok) {
        downloading = false;
        if (ok) {
            needsExpand = false;
            restart = true;
            return;
        }
        Show(noInternetText, true);
        Show(downloadBtn, true);
        Show(downloadingText, false);
    });
    if (!downloading) {
        Show(noInternetText, true);
        Show(downloadBtn, true);
        Show(downloadingText, false);
    }
}

kami::Routine ObbDetect::CheckInternetDownload() {
    auto test = kami::MakeConnectivityProbe();
    test->Send();
    co_await kami::WaitUntil([&test] { return test->IsDone(); });
    if (test->IsError()) {
        Show(noInternetText, true);
        Show(downloadBtn, true);
        Show(descriptionText, false);
        Show(downloadingText, false);
        co_return;
    }
    internetConnection = true;
    Show(downloadingText, true);
    Show(noInternetText, false);
    BeginDownload();
}

void ObbDetect::FixedUpdate() {
    // The caption is kept while the button is visible: that pair is how a failed fetch is
    // reported, even with a working connection.
    if (internetConnection && noInternetText && noInternetText->GetNode()->ActiveSelf() && !downloading &&
        !(downloadBtn && downloadBtn->GetNode()->ActiveSelf()))
        Show(noInternetText, false);
    if (downloading) {
        Show(descriptionText, false);
        Show(downloadingText, true);
        const ObbDownloader& d = ObbDownloader::Instance();
        if (percentageBar) percentageBar->fillAmount = d.PercentageDone();
        if (percentageText) percentageText->text = ObbDetectGoogle::PercentText(d.PercentageDone());
    } else if (percentageBar && percentageBar->fillAmount >= 1 && downloadingGO) {
        downloadingGO->SetActive(false);
    }
    if (restart) {
        // The flag is static and outlives this component, so it is cleared before the reload;
        // otherwise the new screen would reload again.
        restart = false;
        GetEngine().LoadScreen(GetEngine().CurrentScreen());
    }
}

KAMI_REGISTER_TYPES {
    kami::Register<ObbDetect>("ObbDetect")
        .KAMI_FIELD(downloadBtn)
        .KAMI_FIELD(percentageBar)
        .KAMI_FIELD(percentageText)
        .KAMI_FIELD(descriptionText)
        .KAMI_FIELD(downloadingText)
        .KAMI_FIELD(noInternetText)
        .KAMI_FIELD(downloadingGO)
        .KAMI_STATIC(downloading)
        .KAMI_STATIC(needsExpand)
        .KAMI_STATIC(restart)
        .KAMI_FIELD(retrySeconds)
        .KAMI_RUNTIME(internetConnection)
        .KAMI_METHOD(StartDownload);
}
