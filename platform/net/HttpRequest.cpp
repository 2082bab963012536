#include "platform/net/HttpRequest.h"

#include "platform/engine/Log.h"
#include "platform/settings/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace kami {

class HttpEngine final {
public:
    static HttpEngine& Instance() {
        static HttpEngine engine;
        return engine;
    }

    HttpEngine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~HttpEngine() {
        for (auto& [easy, request] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            request->easy = nullptr;
        }
        running.clear();
        curl_multi_cleanup(multi);
    }

    void Start(const std::shared_ptr<HttpRequest>& request);
    void Stop(HttpRequest& request, std::string reason);
    void Poll();
    void Fail(std::shared_ptr<HttpRequest> request, std::string reason) {
        request->networkError = true;
        request->error = std::move(reason);
        request->done = true;
        finishedPending.push_back(std::move(request));
    }
    std::size_t Active() const { return running.size() + finishedPending.size(); }

private:
    void Complete(const std::shared_ptr<HttpRequest>& request, CURLcode code);

    CURLM* multi = nullptr;
    std::map<CURL*, std::shared_ptr<HttpRequest>> running;
    // Requests that ended outside Poll (refused at Send, aborted): their handlers run in the next
    // Poll, so a handler never runs inside the call that started or stopped its request.
    std::vector<std::shared_ptr<HttpRequest>> finishedPending;
};

namespace {

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

struct HttpCallbacks {
    static std::size_t Body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* r = static_cast<HttpRequest*>(user);
        std::size_t n = size * count;
        if (r->body.size() + n > r->options.maxBodyBytes) {
            r->bodyTooLarge = true;
            return 0; // curl ends the transfer with a write error
        }
        r->body.append(data, n);
        return n;
    }
    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* r = static_cast<HttpRequest*>(user);
        std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            r->responseHeaders.clear(); // a new answer after a redirect or a 100 Continue
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            r->responseHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        return size * count;
    }
};

void HttpEngine::Start(const std::shared_ptr<HttpRequest>& request) {
    auto& r = *request;
    CURL* easy = curl_easy_init();
    if (!easy) {
        r.networkError = true;
        r.error = "cannot create a transfer";
        r.done = true;
        finishedPending.push_back(request);
        return;
    }
    const auto& o = r.options;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    auto timeoutMs = static_cast<long>(std::max(0.001, o.timeoutSeconds) * 1000.0);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caFile = o.caFile.empty() ? Settings::GetString("net.caFile") : o.caFile;
    if (!caFile.empty()) {
        // Naming a CA file replaces curl's bundle; keeping the system directory keeps the
        // system's trust as well.
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        std::error_code ec;
        if (std::filesystem::is_directory("/etc/ssl/certs", ec))
            curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpCallbacks::Body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpCallbacks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
    if (!o.user.empty() || !o.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(easy, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, o.password.c_str());
    }
    if (o.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (o.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, o.method.c_str());
    }
    curl_slist* list = nullptr;
    if (!o.body.empty() || o.method == "PUT" || o.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, o.body.data());
        list = curl_slist_append(list, "Expect:");
        bool hasType = std::any_of(o.headers.begin(), o.headers.end(),
                                   [](const auto& h) { return EqualsIgnoreCase(h.first, "Content-Type"); });
        if (!hasType) list = curl_slist_append(list, "Content-Type: application/octet-stream");
    }
    for (const auto& [name, value] : o.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    r.headerList = list;
    r.easy = easy;
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, request);
}

void HttpEngine::Complete(const std::shared_ptr<HttpRequest>& request, CURLcode code) {
    auto& r = *request;
    CURL* easy = static_cast<CURL*>(r.easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    if (code != CURLE_OK) {
        r.networkError = true;
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        r.error = r.bodyTooLarge ? "answer too large" : curl_easy_strerror(code);
    } else if (status >= 400) {
        r.error = "HTTP status " + std::to_string(status);
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    r.easy = nullptr;
    r.done = true;
}

void HttpEngine::Stop(HttpRequest& r, std::string reason) {
    if (!r.easy || r.done) return;
    auto it = running.find(static_cast<CURL*>(r.easy));
    if (it == running.end()) return;
    auto keep = it->second;
    running.erase(it);
    curl_multi_remove_handle(multi, r.easy);
    curl_easy_cleanup(r.easy);
    r.easy = nullptr;
    r.networkError = true;
    r.error = std::move(reason);
    r.done = true;
    finishedPending.push_back(std::move(keep));
}

void HttpEngine::Poll() {
    std::vector<std::shared_ptr<HttpRequest>> ended;
    ended.swap(finishedPending);
    if (!running.empty()) {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = running.find(msg->easy_handle);
            if (it == running.end()) continue;
            auto request = it->second;
            running.erase(it);
            Complete(request, msg->data.result);
            ended.push_back(std::move(request));
        }
    }
    // Handlers may start new requests; those join the next Poll.
    for (auto& request : ended) {
        if (request->handlerRan) continue;
        request->handlerRan = true;
        if (request->completed) {
            auto handler = std::move(request->completed);
            request->completed = nullptr;
            handler(*request);
        }
    }
}

HttpRequest::HttpRequest(std::string url_, HttpOptions options_)
    : url(std::move(url_)), options(std::move(options_)) {}

HttpRequest::~HttpRequest() {
    if (headerList) curl_slist_free_all(static_cast<curl_slist*>(headerList));
}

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

void HttpRequest::Send() {
    if (sent) return;
    sent = true;
    HttpEngine::Instance().Start(shared_from_this());
}

void HttpRequest::Abort(std::string reason) {
    if (!sent) {
        sent = true;
        HttpEngine::Instance().Fail(shared_from_this(), std::move(reason));
        return;
    }
    HttpEngine::Instance().Stop(*this, std::move(reason));
}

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

std::string RedactUrl(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    auto authorityStart = scheme + 3;
    auto authorityEnd = url.find_first_of("/?#", authorityStart);
    auto authority =
        url.substr(authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                                          : authorityEnd - authorityStart);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, authorityStart));
    out += "***@";
    out += url.substr(authorityStart + at + 1);
    return out;
}

} // namespace kami
