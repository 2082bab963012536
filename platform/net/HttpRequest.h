#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kami {

struct HttpOptions {
    std::string method = "GET";
    std::string body;                                         // sent for PUT and the like
    std::vector<std::pair<std::string, std::string>> headers; // extra request headers
    std::string user;                                         // basic authentication when not empty
    std::string password;
    double timeoutSeconds = 10.0; // the whole exchange, connect included: its deadline
    // The limits below bound the stages of the exchange within that deadline; 0 takes the
    // `net.connectTimeout`, `net.idleTimeout`, `net.minRate` and `net.rateWindow` settings.
    double connectTimeoutSeconds = 0; // name lookup, connect and TLS
    double idleTimeoutSeconds = 0;    // longest stretch without a byte either way
    double minBytesPerSecond = 0;     // slower than this over a whole rate window fails
    double rateWindowSeconds = 0;
    std::size_t maxBodyBytes = 32u << 20;
    // PEM file of extra trusted certificates (added to the system's store). Empty: the
    // `net.caFile` setting.
    std::string caFile;
    bool followRedirects = true;
};

// One HTTP(S) exchange. The transfers run on the network layer's own thread (name lookup,
// connecting, TLS, sending, receiving and cleaning up all happen there); Network::Poll, once a
// frame on the main thread, collects what ended. The request object is only ever touched on the
// main thread, nothing here blocks, and every handler runs inside Network::Poll.
// A routine waits for it with WaitUntil([&] { return request->IsDone(); }).
class HttpRequest final : public std::enable_shared_from_this<HttpRequest> {
public:
    // A request that is not yet sent.
    [[nodiscard]] static std::shared_ptr<HttpRequest> Create(std::string url, HttpOptions options = {});
    // A GET sent at once.
    [[nodiscard]] static std::shared_ptr<HttpRequest> Get(std::string url, double timeoutSeconds);

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    // Starts the transfer; a second call does nothing. Only http and https are spoken.
    void Send();
    // Ends the transfer as failed ("aborted"); the completion handler still runs.
    void Abort(std::string reason = "aborted");
    // Runs on the main thread from Network::Poll once the request is done (at once, in a later
    // Poll, when it already is).
    void OnCompleted(std::function<void(HttpRequest&)> handler);

    [[nodiscard]] bool IsSent() const { return sent; }
    [[nodiscard]] bool IsDone() const { return done; }
    // Anything but a whole 2xx answer: no answer (refused, time-out, TLS, ...), or a final answer
    // with another status (a redirect that was not or could not be followed, 4xx, 5xx).
    [[nodiscard]] bool IsError() const { return done && (networkError || status < 200 || status > 299); }
    [[nodiscard]] bool IsNetworkError() const { return networkError; }
    [[nodiscard]] bool IsHttpError() const { return status >= 400; }
    [[nodiscard]] bool TimedOut() const { return timedOut; }
    [[nodiscard]] long Status() const { return status; }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] const std::string& Text() const { return body; }
    // The value of a response header (the last one of that name, case-insensitive), or empty.
    [[nodiscard]] std::string ResponseHeader(std::string_view name) const;
    [[nodiscard]] const std::string& Url() const { return url; }
    [[nodiscard]] const HttpOptions& Options() const { return options; }

    // The number of requests being transferred; for tests and diagnostics.
    [[nodiscard]] static std::size_t ActiveCount();
    // Collects the transfers that ended and runs their handlers. Called by Network::Poll.
    static void PollAll();
    // Ends every transfer and stops the network thread, waiting for it until `deadline` at most
    // (at exit). Requests sent afterwards fail at once.
    static bool Shutdown(std::chrono::steady_clock::time_point deadline);

private:
    friend class HttpEngine;
    HttpRequest(std::string url, HttpOptions options);

    std::string url;
    HttpOptions options;
    bool sent = false;
    bool done = false;
    bool networkError = false;
    bool timedOut = false;
    bool handlerRan = false;
    long status = 0;
    std::string error;
    std::string body;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    std::function<void(HttpRequest&)> completed;
    std::uint64_t id = 0; // of its transfer on the network thread
};

// Hides user and password written into an address, for log lines and messages.
[[nodiscard]] std::string RedactUrl(std::string_view url);

} // namespace kami
