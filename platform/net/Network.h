#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kami {

class HttpRequest;

// The one per-frame entry point of the network layer: collects the HTTP(S) transfers that ended
// on the network thread and delivers the results of background uploads; it never waits. The app calls it once
// a frame on the main thread, before routines are resumed, so that a routine waiting for a request sees it
// done in the frame it ended. Every completion handler of this layer runs inside this call.
class Network final {
public:
    static void Poll();
    // At exit: ends every transfer and upload and waits for the network threads `seconds` at
    // most (a short, fixed time), then lets the process leave. False when some were left behind.
    static bool Shutdown(double seconds = 1.0);
};

// Why a setting that must hold a bare host name cannot be used ('@', '/', control characters,
// ...), or nothing when it can.
[[nodiscard]] std::optional<std::string> HostSettingProblem(std::string_view host);
// The host of setting `key`; empty (with one warning naming the setting) when it is not a bare
// host name.
[[nodiscard]] std::string ValidHostSetting(const char* key);

// The reachability test: a GET of the `net.connectivityUrl` page with the
// `net.connectivityTimeout` (default 5 s). Not yet sent; any error means "no connection".
[[nodiscard]] std::shared_ptr<HttpRequest> MakeConnectivityProbe();

// The time service: a plain HTTP GET of "/gettime.php" on `net.timeServiceHost`
// (port `net.timeServicePort`), `net.timeServiceTimeout` (default 5 s). Not yet sent. Without a
// configured host the request ends with an error as soon as it is sent.
[[nodiscard]] std::shared_ptr<HttpRequest> MakeTimeServiceRequest();

} // namespace kami
