/*
 * Drives the network layer from the main thread and builds its two ready-made requests. Once a
 * frame, the poll passes control to the HTTP requests and then to the uploads. At exit, the stop
 * flag goes up first, then transfers are ended and awaited against one shared deadline. The
 * request builders read their address and limits from the settings and leave the sending to the
 * caller.
 */
#include "platform/net/Network.h"

#include "platform/engine/Log.h"
#include "platform/net/FtpUpload.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetThreads.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <functional>

namespace kami {

void Network::Poll() {
    HttpRequest::PollAll();
    FtpUpload::PollAll();
}

bool Network::Shutdown(double seconds) {
    // Clamped to 0 to 10 seconds: a request for 30 waits 10 at most, and -1 does not wait. Both
    // waits below get this one point in time, so their durations do not add up.
    auto deadline = net::Clock::now() + std::chrono::duration_cast<net::Clock::duration>(
                                            std::chrono::duration<double>(std::clamp(seconds, 0.0, 10.0)));
    net::ShuttingDown().store(true);
    FtpUpload::CancelAll();
    bool http = HttpRequest::Shutdown(deadline);
    // Runs even when the HTTP side was late, since joining both calls with && would skip this
    // wait.
    bool workers = net::WaitForWorkers(deadline);
    if (!http || !workers) LogWarning("Network work still running at exit was left behind");
    return http && workers;
}

std::optional<std::string> HostSettingProblem(std::string_view host) {
    // The unsigned parameter matters: where char is signed, bytes from 0x80 up would be negative
    // and count as control characters.
    if (std::any_of(host.begin(), host.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return "holds control characters";
    if (host.find('@') != std::string_view::npos)
        return "holds '@' (user names and passwords are not allowed)";
    if (host.find('/') != std::string_view::npos) return "holds '/' (only a host name is allowed)";
    if (host.find_first_of(" ?#\\") != std::string_view::npos) return "holds characters no host name has";
    return std::nullopt;
}

std::string ValidHostSetting(const char* key) {
    auto host = Settings::GetString(key);
    if (auto problem = HostSettingProblem(host)) {
        // The value itself is neither repeated nor kept (only its hash tells one value from the
        // next): it may hold a password.
        Log::Once(std::string("host-setting-") + key + "-" + std::to_string(std::hash<std::string>{}(host)),
                  LogLevel::Warning, std::string("Setting ") + key + " " + *problem + "; it is not used");
        return {};
    }
    return host;
}

std::shared_ptr<HttpRequest> MakeConnectivityProbe() {
    HttpOptions options;
    options.timeoutSeconds = Settings::GetDoubleIn("net.connectivityTimeout", 5.0, 0.1, 120);
    options.maxBodyBytes = 4u << 20;
    return HttpRequest::Create(Settings::GetString("net.connectivityUrl", "https://example.com/"), options);
}

std::shared_ptr<HttpRequest> MakeTimeServiceRequest() {
    HttpOptions options;
    options.timeoutSeconds = Settings::GetDoubleIn("net.timeServiceTimeout", 5.0, 0.1, 120);
    options.maxBodyBytes = 4096; // a line of digits
    auto host = ValidHostSetting("net.timeServiceHost");
    auto port = Settings::GetIntIn("net.timeServicePort", 80, 1, 65535);
    bool valid = !host.empty();
    // The placeholder host only keeps the address well formed for Create; the Abort below is what
    // makes the request fail. Port 8080 adds ":8080" to the host, port 80 adds nothing.
    std::string url = "http://" + (valid ? host : std::string("invalid.invalid")) +
                      (port == 80 ? std::string() : ":" + std::to_string(port)) + "/gettime.php";
    auto request = HttpRequest::Create(url, options);
    if (!valid) request->Abort("no time service configured");
    return request;
}

} // namespace kami
