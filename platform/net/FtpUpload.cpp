/*
 * Uploads one local file per FtpUpload with curl on a detached thread and reports back through
 * polling. Start settles the options, launches the thread and puts the upload in a registry; Run
 * transfers the file, writes its results into Shared and sets `done` last. PollAll then calls the
 * handlers on its caller's thread and drops the delivered uploads. The registry keeps the
 * FtpUpload alive until then, while the thread owns a share of Shared only, so either side can go
 * first.
 */
#include "platform/net/FtpUpload.h"

#include "platform/engine/Log.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetThreads.h"
#include "platform/settings/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace kami {

// Jointly owned by the FtpUpload and its thread. The request and the limits are filled in before
// the thread starts and only read afterwards, so they need no lock.
struct FtpUpload::Shared {
    FtpUploadRequest request;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> total{0};
    std::mutex mutex; // guards the fields below, written once by the thread before `done`
    bool succeeded = false;
    bool usedTls = false;
    std::string error;
    // Read on the main thread in Start, for the thread's use.
    double connectTimeout = 10;
    double idleTimeout = 10;
    double minRate = 64;
    double rateWindow = 10;
};

namespace {

// Guards the list only. Handlers run without it, because they may call Start, which locks it
// again.
std::mutex registryMutex;
std::vector<std::shared_ptr<FtpUpload>>& Registry() {
    static std::vector<std::shared_ptr<FtpUpload>> uploads;
    return uploads;
}

// fread counts items and curl wants bytes, hence the multiplication. A result of 0 tells curl that
// the file has ended.
std::size_t ReadFile(char* buffer, std::size_t size, std::size_t count, void* user) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(user)) * size;
}

// The server's replies: "234" accepts the switch to TLS on the control connection. Only incoming
// lines are looked at; nothing of the exchange is kept or logged.
int Trace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN && std::string_view(data, size).rfind("234", 0) == 0)
        *static_cast<bool*>(user) = true;
    return 0;
}

// Cancelling and shutting down take effect here: a result other than 0 makes curl abort the
// transfer. The byte count is clamped at 0 before it becomes unsigned.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sentNow) {
    auto* s = static_cast<FtpUpload::Shared*>(user);
    s->sent.store(static_cast<std::uint64_t>(std::max<curl_off_t>(0, sentNow)));
    return s->cancel.load() || net::ShuttingDown().load() ? 1 : 0;
}

// Each failure falls through to the common end, so the handles are released and `done` is set
// whether or not the file opened.
void Run(const std::shared_ptr<FtpUpload::Shared>& shared) {
    FtpUpload::Shared* s = shared.get();
    const auto& r = s->request;
    bool ok = false;
    bool tls = false;
    std::string error;
    std::FILE* file = std::fopen(r.localFile.c_str(), "rb");
    CURL* easy = file ? curl_easy_init() : nullptr;
    if (!file) {
        error = "cannot read " + r.localFile.string();
    } else if (!easy) {
        error = "cannot create a transfer";
    } else {
        std::error_code ec;
        auto size = std::filesystem::file_size(r.localFile, ec);
        // If the size cannot be read the total stays 0 and curl is not told a size; the upload
        // still goes ahead.
        s->total.store(ec ? 0 : size);
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &ReadFile);
        curl_easy_setopt(easy, CURLOPT_READDATA, file);
        if (!ec) curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        // Credentials go through their own options, never into the address, so that no error
        // text or log line can carry them.
        curl_easy_setopt(easy, CURLOPT_USERNAME, r.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, r.password.c_str());
        // CURLUSESSL_ALL makes the transfer fail when the server refuses TLS, while CURLUSESSL_TRY
        // carries on in the clear. An unset allowPlain counts as false.
        curl_easy_setopt(easy, CURLOPT_USE_SSL,
                         r.allowPlain.value_or(false) ? CURLUSESSL_TRY : CURLUSESSL_ALL);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!r.caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, r.caFile.c_str());
            curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        // The whole upload has its deadline; connecting (name lookup and TLS included), each
        // answer of the server and the data rate have their own limits within it.
        auto timeoutMs = static_cast<long>(r.timeoutSeconds * 1000.0);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // Connecting may not outlast the whole upload: with a 5 s deadline and a 10 s connect
        // limit curl gets 5000 ms.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min(timeoutMs, static_cast<long>(s->connectTimeout * 1000.0)));
        // This option takes whole seconds. A limit of 0.5 s would be cut to 0, so it is raised to
        // 1.
        curl_easy_setopt(easy, CURLOPT_FTP_RESPONSE_TIMEOUT,
                         std::max(1L, static_cast<long>(std::min(r.timeoutSeconds, s->idleTimeout))));
        // A rate below 1 would be cut to 0, which means no limit to curl, so both options are left
        // out. With 64 and 10, an upload slower than 64 bytes per second for 10 s is ended.
        if (s->minRate >= 1) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(s->minRate));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(s->rateWindow)));
        }
        // Ending the upload while a name lookup still runs must not wait for the lookup.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        // Keeps curl from using signals for its time-outs, which do not go together with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // curl calls Progress only when this is 0; without it neither the counters nor cancelling
        // would work.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, s);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        bool tlsAccepted = false;
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Trace);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &tlsAccepted);
        // curl calls Trace only in verbose mode. With a debug function set, the trace goes there
        // and not to stderr.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        CURLcode code = curl_easy_perform(easy);
        ok = code == CURLE_OK;
        if (!ok) {
            error = s->cancel.load() ? std::string("cancelled")
                                     : std::string(curl_easy_strerror(code)) +
                                           (errorBuffer[0] ? std::string(": ") + RedactUrl(errorBuffer) : "");
            while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
                error.pop_back();
        }
        tls = ok && tlsAccepted;
    }
    if (easy) curl_easy_cleanup(easy);
    if (file) std::fclose(file);
    {
        std::lock_guard lock(s->mutex);
        s->succeeded = ok;
        s->usedTls = tls;
        s->error = error;
    }
    // Stored after the results, so whoever sees `done` as true finds them final.
    s->done.store(true);
}

} // namespace

// Adds the slash only where it is missing: a setting ending in "/in" and the file name "a.zip"
// give "/in/a.zip". Time-out, CA file and allowPlain stay unset for Start to fill in.
FtpUploadRequest FtpUpload::FromSettings(const std::filesystem::path& localFile,
                                         const std::string& fileName) {
    FtpUploadRequest r;
    r.localFile = localFile;
    r.url = Settings::GetString("ftp.url");
    if (!r.url.empty() && r.url.back() != '/') r.url += '/';
    r.url += fileName;
    r.user = Settings::GetString("ftp.user");
    r.password = Settings::GetString("ftp.password");
    return r;
}

// Never returns null. A refused request comes back as an upload that is already done and failed,
// and its completion handler still runs in the next PollAll.
std::shared_ptr<FtpUpload> FtpUpload::Start(FtpUploadRequest request) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!request.allowPlain) request.allowPlain = Settings::GetBool("ftp.allowPlain", false);
    if (request.timeoutSeconds <= 0)
        request.timeoutSeconds = Settings::GetDoubleIn("ftp.timeout", 30.0, 0.1, 3600);
    if (request.caFile.empty()) request.caFile = Settings::GetString("net.caFile");
    auto upload = std::shared_ptr<FtpUpload>(new FtpUpload());
    upload->shared = std::make_shared<Shared>();
    upload->shared->request = std::move(request);
    Shared* s = upload->shared.get();
    s->connectTimeout = Settings::GetDoubleIn("net.connectTimeout", 10.0, 0.1, 600);
    s->idleTimeout = Settings::GetDoubleIn("net.idleTimeout", 10.0, 0.1, 3600);
    s->minRate = Settings::GetDoubleIn("net.minRate", 64.0, 0, 1e9);
    s->rateWindow = Settings::GetDoubleIn("net.rateWindow", 10.0, 1, 3600);
    if (s->request.url.rfind("ftp://", 0) != 0 && s->request.url.rfind("ftps://", 0) != 0) {
        s->error = "not an ftp:// or ftps:// address";
        s->done.store(true);
    } else if (net::ShuttingDown().load()) {
        s->error = "the network is shut down";
        s->done.store(true);
    } else {
        // The thread keeps its own share of the state and is never joined: a cancelled upload
        // ends by itself, and nobody waits for it but the exit, for a bounded time.
        net::WorkerStarted();
        // The worker is counted before its thread exists, so a shutdown that begins right now
        // already knows of it. It is counted out only after Run has published the result.
        std::thread([shared = upload->shared] {
            Run(shared);
            net::WorkerEnded();
        }).detach();
    }
    std::lock_guard lock(registryMutex);
    Registry().push_back(upload);
    return upload;
}

// The registry holds a reference, so this runs only after PollAll or CancelAll has let the upload
// go. The thread keeps its Shared and notices the flag in Progress.
FtpUpload::~FtpUpload() {
    if (shared && !shared->done.load()) shared->cancel.store(true);
}

void FtpUpload::OnProgress(std::function<void(std::uint64_t, std::uint64_t)> handler) {
    progress = std::move(handler);
}
// Has to be set before the PollAll that delivers the result; a handler set later is not called.
void FtpUpload::OnCompleted(std::function<void(FtpUpload&)> handler) {
    completed = std::move(handler);
}
void FtpUpload::Cancel() {
    shared->cancel.store(true);
}
bool FtpUpload::IsDone() const {
    return shared->done.load();
}
// Also false while the upload still runs, so check IsDone to tell a failure from an unfinished
// upload.
bool FtpUpload::Succeeded() const {
    if (!IsDone()) return false;
    std::lock_guard lock(shared->mutex);
    return shared->succeeded;
}
bool FtpUpload::UsedTls() const {
    if (!IsDone()) return false;
    std::lock_guard lock(shared->mutex);
    return shared->usedTls;
}
std::string FtpUpload::Error() const {
    if (!IsDone()) return {};
    std::lock_guard lock(shared->mutex);
    return shared->error;
}
std::uint64_t FtpUpload::BytesSent() const {
    return shared->sent.load();
}
std::uint64_t FtpUpload::BytesTotal() const {
    return shared->total.load();
}

// lastReported starts at the largest value, so the first call reports progress even at 0 bytes.
// Progress goes before completion, so the final count arrives first.
void FtpUpload::Deliver() {
    auto sent = BytesSent();
    if (progress && sent != lastReported) {
        lastReported = sent;
        progress(sent, BytesTotal());
    }
    if (!IsDone() || delivered) return;
    // Set before the handler runs, so a PollAll called from within the handler cannot deliver the
    // same upload twice.
    delivered = true;
    if (completed) {
        auto handler = std::move(completed);
        completed = nullptr;
        handler(*this);
    }
}

// Counts finished uploads too, until PollAll has delivered them.
std::size_t FtpUpload::ActiveCount() {
    std::lock_guard lock(registryMutex);
    return Registry().size();
}

void FtpUpload::PollAll() {
    // Works on a copy because a handler may start another upload, which would change the list
    // during the loop.
    std::vector<std::shared_ptr<FtpUpload>> current;
    {
        std::lock_guard lock(registryMutex);
        current = Registry();
    }
    for (auto& upload : current)
        upload->Deliver();
    // `current` still refers to the uploads it delivered, so they are destroyed after this lock is
    // released.
    std::lock_guard lock(registryMutex);
    auto& all = Registry();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& u) { return u->delivered; }), all.end());
}

// Empties the registry as well, so a later PollAll no longer calls the handlers of these uploads.
void FtpUpload::CancelAll() {
    std::vector<std::shared_ptr<FtpUpload>> current;
    {
        std::lock_guard lock(registryMutex);
        current.swap(Registry());
    }
    for (auto& upload : current)
        upload->shared->cancel.store(true);
}

} // namespace kami
