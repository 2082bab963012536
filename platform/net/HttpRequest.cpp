/*
 * Runs HTTP requests on one background thread with curl's multi interface, while the HttpRequest
 * objects are touched only on the side that calls Send, Abort and Poll. Send copies what the
 * transfer needs into a Transfer and queues it; Run sets it up, drives it and queues an Outcome.
 * Poll copies each Outcome into its request and calls the completion handler. Requests and
 * outcomes are matched by id, so a request stopped in between simply finds its late outcome
 * ignored. The thread starts with the first request and runs until Shutdown.
 */
#include "platform/net/HttpRequest.h"

#include "platform/engine/Log.h"
#include "platform/settings/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace kami {
namespace {

using Clock = std::chrono::steady_clock;

// Line ends are cut only at the back, where curl's header lines carry them: " text/html\r\n"
// becomes "text/html".
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One exchange as the network thread sees it: a copy of what it needs, and what came back.
struct Transfer {
    std::uint64_t id = 0;
    std::string url;
    HttpOptions options;
    std::string caFile;
    double idleTimeout = 10;
    // Made by Setup and released by Discard, both on the network thread. Null after Setup means
    // that curl could not create it.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // curl keeps this address and that of the Transfer itself, so a Transfer must not move in
    // memory; it is passed around by unique_ptr.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Results.
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool bodyTooLarge = false;
    bool idleExpired = false;
    // No real count is -1, so the first progress call always sees a change and starts the idle
    // clock there, not while the transfer sat in the queue.
    curl_off_t lastBytes = -1;
    Clock::time_point lastChange = Clock::now();
};

// Carries the results to the main thread by value, so the network thread never needs the
// HttpRequest.
struct Outcome {
    std::uint64_t id = 0;
    long status = 0;
    bool networkError = false;
    bool timedOut = false;
    std::string error;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The chunk that would pass the limit is dropped whole: with a limit of 1000 and 900 bytes held,
// 200 more end the transfer and 900 stay. A body of exactly 1000 is accepted.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->body.size() + n > t->options.maxBodyBytes) {
        t->bodyTooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

// Called once per header line, the status line included. Only the first colon splits, so "Date:
// 10:30" keeps "10:30" as its value, and the blank line at the end is skipped. Any result but the
// full size would make curl fail the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear(); // a new answer after a redirect or a 100 Continue
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        t->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
}

// A transfer that moves no byte either way for its idle time-out is given up.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    auto now = Clock::now();
    if (downloaded + uploaded != t->lastBytes) {
        t->lastBytes = downloaded + uploaded;
        t->lastChange = now;
        return 0;
    }
    // The result 1 reaches Complete as an abort by callback, not as curl's time-out, so
    // idleExpired records the real cause. Any byte in either direction restarts the clock.
    if (std::chrono::duration<double>(now - t->lastChange).count() > t->idleTimeout) {
        t->idleExpired = true;
        return 1;
    }
    return 0;
}

// Stream output drops needless zeros: 10 gives "10 s" and 0.5 gives "0.5 s".
std::string Seconds(double s) {
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

} // namespace

// The transfers and the thread that runs them. Requests talk to it through two queues under one
// lock: starts and aborts go in, outcomes come out; nothing else is shared.
class HttpEngine final {
public:
    static HttpEngine& Instance() {
        // Never destroyed: at exit the thread is asked to stop and waited for a bounded time; one
        // that does not stop in time must still find its engine.
        static auto* engine = new HttpEngine;
        return *engine;
    }

    void Start(const std::shared_ptr<HttpRequest>& request);
    void Stop(HttpRequest& request, std::string reason);
    void Poll();
    bool Shutdown(Clock::time_point deadline);
    // Ends a request that never reached the network thread. It takes no lock, so Start may call it
    // while holding `mutex`.
    void Fail(std::shared_ptr<HttpRequest> request, std::string reason) {
        request->networkError = true;
        request->error = std::move(reason);
        request->done = true;
        finishedPending.push_back(std::move(request));
    }
    // Includes requests that have ended but still wait for Poll to run their handlers.
    std::size_t Active() const { return inFlight.size() + finishedPending.size(); }

private:
    HttpEngine() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    void Run();
    void Setup(Transfer& t);
    Outcome Complete(Transfer& t, CURLcode code);
    // The order matters: a handle has to leave the multi before it is cleaned up, and the header
    // list must outlive the handle, because curl does not copy it.
    static void Discard(CURLM* multi, Transfer& t) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headerList);
        t.easy = nullptr;
        t.headerList = nullptr;
    }

    // Main thread only.
    std::map<std::uint64_t, std::shared_ptr<HttpRequest>> inFlight;
    // Requests that ended outside Poll (refused at Send, aborted): their handlers run in the next
    // Poll, so a handler never runs inside the call that started or stopped its request.
    std::vector<std::shared_ptr<HttpRequest>> finishedPending;
    // Ids are not reused, so a late outcome cannot be taken for that of a newer request.
    std::uint64_t nextId = 1;

    // Shared with the network thread, under `mutex`.
    std::mutex mutex;
    // Signalled by Run as its last act; Shutdown waits on it.
    std::condition_variable stopped;
    // Filled by Start and Stop, emptied by Run at the top of each round.
    std::vector<std::unique_ptr<Transfer>> starts;
    std::vector<std::uint64_t> aborts;
    std::vector<Outcome> outcomes;
    bool stopRequested = false;
    bool threadRunning = false;
    // Used only by Start and Shutdown on the calling side; the network thread goes by
    // stopRequested.
    bool shutDown = false;
    CURLM* multi = nullptr; // made before the thread starts, then the thread's alone
};

void HttpEngine::Start(const std::shared_ptr<HttpRequest>& request) {
    auto& r = *request;
    if (shutDown) return Fail(request, "the network is shut down");
    auto t = std::make_unique<Transfer>();
    t->id = nextId++;
    t->url = r.url;
    t->options = r.options;
    // The settings are read here, on the main thread; the network thread reads none.
    const auto& o = r.options;
    t->caFile = o.caFile.empty() ? Settings::GetString("net.caFile") : o.caFile;
    // Kept above 0 because curl takes a time-out of 0 ms as no limit. The connect limit is then
    // capped by it: a total of 5 s with the 10 s default connect limit gives 5 s for connecting.
    double total = std::max(0.001, o.timeoutSeconds);
    t->options.timeoutSeconds = total;
    t->options.connectTimeoutSeconds = std::min(
        total, o.connectTimeoutSeconds > 0 ? o.connectTimeoutSeconds
                                           : Settings::GetDoubleIn("net.connectTimeout", 10.0, 0.1, 600));
    t->idleTimeout = o.idleTimeoutSeconds > 0 ? o.idleTimeoutSeconds
                                              : Settings::GetDoubleIn("net.idleTimeout", 10.0, 0.1, 3600);
    // As with the other limits, 0 or less in the options means the setting applies, so a request
    // cannot switch the rate check off by passing 0.
    t->options.minBytesPerSecond =
        o.minBytesPerSecond > 0 ? o.minBytesPerSecond : Settings::GetDoubleIn("net.minRate", 64.0, 0, 1e9);
    t->options.rateWindowSeconds = o.rateWindowSeconds > 0
                                       ? o.rateWindowSeconds
                                       : Settings::GetDoubleIn("net.rateWindow", 10.0, 1, 3600);
    r.id = t->id;
    // Entered before the transfer is queued, so Poll can find the request however soon its outcome
    // arrives.
    inFlight.emplace(t->id, request);
    std::lock_guard lock(mutex);
    if (!multi) multi = curl_multi_init();
    if (!multi) {
        // Without this the request would stay in flight for good and be counted twice, since Fail
        // also puts it in finishedPending.
        inFlight.erase(r.id);
        return Fail(request, "cannot create a transfer");
    }
    starts.push_back(std::move(t));
    if (!threadRunning) {
        threadRunning = true;
        std::thread([this] { Run(); }).detach();
    } else {
        // Ends the thread's wait in curl_multi_poll so that the new transfer starts at once. This
        // is the one multi function that may be called from another thread.
        curl_multi_wakeup(multi);
    }
}

// Does nothing for a request that has already ended. Otherwise the request counts as failed at
// once, without waiting for the network thread, and its handler runs in the next Poll.
void HttpEngine::Stop(HttpRequest& r, std::string reason) {
    if (r.done) return;
    auto it = inFlight.find(r.id);
    if (it == inFlight.end()) return;
    // The map may hold the last reference, and `r` is used after the entry is erased.
    auto keep = it->second;
    inFlight.erase(it);
    {
        std::lock_guard lock(mutex);
        // The transfer may have finished by now; Run then finds no such id and Poll skips the
        // outcome.
        aborts.push_back(r.id);
        if (multi) curl_multi_wakeup(multi);
    }
    r.networkError = true;
    r.error = std::move(reason);
    r.done = true;
    finishedPending.push_back(std::move(keep));
}

void HttpEngine::Poll() {
    std::vector<std::shared_ptr<HttpRequest>> ended;
    // Swapped out so that handlers can add to finishedPending while the loop below walks over
    // `ended`.
    ended.swap(finishedPending);
    std::vector<Outcome> arrived;
    {
        std::lock_guard lock(mutex);
        arrived.swap(outcomes);
    }
    for (auto& o : arrived) {
        auto it = inFlight.find(o.id);
        if (it == inFlight.end()) continue; // aborted meanwhile
        auto request = it->second;
        inFlight.erase(it);
        auto& r = *request;
        r.status = o.status;
        r.networkError = o.networkError;
        r.timedOut = o.timedOut;
        r.error = std::move(o.error);
        r.body = std::move(o.body);
        r.responseHeaders = std::move(o.headers);
        r.done = true;
        ended.push_back(std::move(request));
    }
    // Handlers may start new requests; those join the next Poll.
    for (auto& request : ended) {
        // handlerRan is set even when there is no handler. OnCompleted relies on it to see that
        // Poll is through with the request and that a handler set now has to run at once.
        if (request->handlerRan) continue;
        request->handlerRan = true;
        if (request->completed) {
            // Moved out before the call so that the request does not keep the handler. One that
            // captures its own request's shared_ptr would otherwise keep both alive for ever.
            auto handler = std::move(request->completed);
            request->completed = nullptr;
            handler(*request);
        }
    }
}

// Ends open requests as failed but runs none of their handlers, including those that waited for
// the next Poll. Returns false if the thread is still running at the deadline, and true at once if
// it was never started. Later requests are refused by Start.
bool HttpEngine::Shutdown(Clock::time_point deadline) {
    shutDown = true;
    for (auto& [id, request] : inFlight) {
        request->networkError = true;
        request->error = "the network is shut down";
        request->done = true;
    }
    inFlight.clear();
    finishedPending.clear();
    std::unique_lock lock(mutex);
    stopRequested = true;
    if (multi) curl_multi_wakeup(multi);
    // Waiting releases the lock, which Run needs for its final steps.
    return stopped.wait_until(lock, deadline, [&] { return !threadRunning; });
}

// Runs on the network thread, which is why it uses only the Transfer and reads no settings.
void HttpEngine::Setup(Transfer& t) {
    CURL* easy = curl_easy_init();
    t.easy = easy;
    if (!easy) return;
    const auto& o = t.options;
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to another protocol, such as a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Ending a transfer whose name lookup still runs must not wait for the lookup: the lookup
    // thread is left to finish by itself.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(o.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeoutSeconds * 1000.0));
    // A rate below 1 would be cut to 0 and mean no limit, so the check is left out. The window is
    // in whole seconds and at least 1.
    if (o.minBytesPerSecond >= 1) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.minBytesPerSecond));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(o.rateWindowSeconds)));
    }
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caFile.empty()) {
        // Naming a CA file replaces curl's bundle; keeping the system directory keeps the
        // system's trust as well.
        curl_easy_setopt(easy, CURLOPT_CAINFO, t.caFile.c_str());
        std::error_code ec;
        if (std::filesystem::is_directory("/etc/ssl/certs", ec))
            curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // With Basic as the only method, curl sends the credentials with the first request and does
    // not wait for the server to ask.
    if (!o.user.empty() || !o.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(easy, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, o.password.c_str());
    }
    // HEAD needs NOBODY: set as a custom method, curl would wait for the body that the answer's
    // Content-Length announces.
    if (o.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (o.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, o.method.c_str());
    }
    curl_slist* list = nullptr;
    // PUT and POST come here even with an empty body, so that a length of 0 is sent.
    if (!o.body.empty() || o.method == "PUT" || o.method == "POST") {
        // The size is given because the body may hold zero bytes, where curl would otherwise stop.
        // curl does not copy the data, so the pointer goes to the Transfer's own body, which lives
        // as long as the handle.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.options.body.data());
        // A header name without a value removes curl's own header. Without "Expect: 100-continue"
        // a large body is sent without first waiting for the server's consent.
        list = curl_slist_append(list, "Expect:");
        bool hasType = std::any_of(o.headers.begin(), o.headers.end(),
                                   [](const auto& h) { return EqualsIgnoreCase(h.first, "Content-Type"); });
        // Without a type curl would label the body as form data.
        if (!hasType) list = curl_slist_append(list, "Content-Type: application/octet-stream");
    }
    for (const auto& [name, value] : o.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    // Remembered for Discard, which frees it.
    t.headerList = list;
}

// networkError means that no complete answer arrived. A 404 is a complete answer: networkError
// stays false and the error reads "HTTP status 404".
Outcome HttpEngine::Complete(Transfer& t, CURLcode code) {
    Outcome o;
    o.id = t.id;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &o.status);
    if (code != CURLE_OK) {
        o.networkError = true;
        // Both the limits curl enforces and our idle limit count as a time-out.
        o.timedOut = code == CURLE_OPERATION_TIMEDOUT || t.idleExpired;
        if (t.bodyTooLarge)
            o.error = "answer larger than " + std::to_string(t.options.maxBodyBytes) + " bytes";
        else if (t.idleExpired)
            o.error = "no data for " + Seconds(t.idleTimeout);
        else
            o.error = curl_easy_strerror(code);
        // curl's own detail names the host and the stage; the address never carries credentials
        // there (they go through their own options), but an address in the URL setting might.
        if (t.errorBuffer[0] && !t.bodyTooLarge && !t.idleExpired)
            o.error += std::string(": ") + RedactUrl(Trim(t.errorBuffer));
    } else if (o.status < 200 || o.status > 299) {
        o.error = "HTTP status " + std::to_string(o.status);
        if (o.status >= 300 && o.status < 400) o.error += " (a redirect not followed)";
    }
    // Handed over after a failure too, so the caller gets whatever part had arrived.
    o.body = std::move(t.body);
    o.headers = std::move(t.headers);
    return o;
}

// Each round takes the queued work, starts and drops transfers, lets curl move data, collects what
// ended and then sleeps in curl_multi_poll. The lock is held only to swap or append the queues,
// never during network work.
void HttpEngine::Run() {
    // `running` owns the transfers by id, as aborts name them; `byHandle` finds the same ones by
    // curl handle, as curl reports them. An entry has to leave both together.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> running;
    std::map<CURL*, Transfer*> byHandle;
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> newOnes;
        std::vector<std::uint64_t> cancelled;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            newOnes.swap(starts);
            cancelled.swap(aborts);
            stop = stopRequested;
        }
        std::vector<Outcome> ended;
        if (stop) {
            // Transfers in newOnes have no curl handle yet, so destroying them is enough.
            for (auto& [id, t] : running)
                Discard(multi, *t);
            running.clear();
            break;
        }
        for (auto& t : newOnes) {
            Setup(*t);
            if (!t->easy) {
                Outcome o;
                o.id = t->id;
                o.networkError = true;
                o.error = "cannot create a transfer";
                ended.push_back(std::move(o));
                continue;
            }
            curl_multi_add_handle(multi, t->easy);
            byHandle[t->easy] = t.get();
            running[t->id] = std::move(t);
        }
        // After the starts: an abort may name a transfer that arrived in the same batch.
        for (auto id : cancelled) {
            if (auto it = running.find(id); it != running.end()) {
                byHandle.erase(it->second->easy);
                Discard(multi, *it->second);
                running.erase(it);
            }
        }
        int stillRunning = 0;
        // Does not block; it moves what can be moved now and returns.
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto h = byHandle.find(msg->easy_handle);
            if (h == byHandle.end()) continue;
            Transfer* t = h->second;
            // Copied now, because curl's message is no longer valid once Discard has removed the
            // handle.
            CURLcode code = msg->data.result;
            byHandle.erase(h);
            // Complete still reads from the handle, so it goes before Discard. The erase destroys
            // the Transfer and has to be last.
            ended.push_back(Complete(*t, code));
            Discard(multi, *t);
            running.erase(t->id);
        }
        if (!ended.empty()) {
            std::lock_guard lock(mutex);
            for (auto& o : ended)
                outcomes.push_back(std::move(o));
        }
        // Wakes for socket activity, curl's own timers, a wakeup from the main thread, or after a
        // while with nothing to do.
        curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 100, nullptr);
    }
    // Cleaned up and cleared under the lock, so Start, Stop and Shutdown see either a usable multi
    // or null before they wake it.
    std::lock_guard lock(mutex);
    curl_multi_cleanup(multi);
    multi = nullptr;
    threadRunning = false;
    stopped.notify_all();
}

HttpRequest::HttpRequest(std::string url_, HttpOptions options_)
    : url(std::move(url_)), options(std::move(options_)) {}

HttpRequest::~HttpRequest() = default;

// Send and Abort call shared_from_this, so a request has to be owned by a shared_ptr from the
// beginning.
std::shared_ptr<HttpRequest> HttpRequest::Create(std::string url, HttpOptions options) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(std::move(url), std::move(options)));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url, double timeoutSeconds) {
    HttpOptions options;
    options.timeoutSeconds = timeoutSeconds;
    auto request = Create(std::move(url), std::move(options));
    request->Send();
    return request;
}

// A request is good for one exchange; a second call does nothing, even after the first has ended.
void HttpRequest::Send() {
    if (sent) return;
    sent = true;
    HttpEngine::Instance().Start(shared_from_this());
}

// A request that was never sent also completes as failed, through the next Poll. Marking it as
// sent keeps a later Send from starting it.
void HttpRequest::Abort(std::string reason) {
    if (!sent) {
        sent = true;
        HttpEngine::Instance().Fail(shared_from_this(), std::move(reason));
        return;
    }
    HttpEngine::Instance().Stop(*this, std::move(reason));
}

// While the request is open, or has ended but not yet been through Poll, the handler is only
// stored and a later call replaces it.
void HttpRequest::OnCompleted(std::function<void(HttpRequest&)> handler) {
    completed = std::move(handler);
    // A request that already ended has no pending Poll entry left; run the handler now.
    if (done && handlerRan && completed) {
        auto h = std::move(completed);
        completed = nullptr;
        h(*this);
    }
}

std::string HttpRequest::ResponseHeader(std::string_view name) const {
    // Searched from the back, so the last of several headers with the same name wins. A missing
    // header and an empty one both give an empty string.
    for (auto it = responseHeaders.rbegin(); it != responseHeaders.rend(); ++it)
        if (EqualsIgnoreCase(it->first, name)) return it->second;
    return {};
}

std::size_t HttpRequest::ActiveCount() {
    return HttpEngine::Instance().Active();
}

void HttpRequest::PollAll() {
    HttpEngine::Instance().Poll();
}

bool HttpRequest::Shutdown(std::chrono::steady_clock::time_point deadline) {
    return HttpEngine::Instance().Shutdown(deadline);
}

// Replaces user and password before the host with "***", so "a:b@host" becomes "***@host". Text
// without "://" or without credentials comes back unchanged.
std::string RedactUrl(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    auto authorityStart = scheme + 3;
    // The host part ends at the first slash, question mark or hash, so an '@' in the path or query
    // is left alone.
    auto authorityEnd = url.find_first_of("/?#", authorityStart);
    auto authority =
        url.substr(authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                          : authorityEnd - authorityStart);
    // The last '@' is taken because a password may contain one: "a:b@c@host" becomes "***@host",
    // with nothing of the password left.
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, authorityStart));
    out += "***@";
    out += url.substr(authorityStart + at + 1);
    return out;
}

} // namespace kami
