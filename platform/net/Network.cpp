/*
 * Drives the per-frame transfer work and builds two requests from settings, handing both back
 * unsent so the caller chooses when to send and wait.
 */
#include "platform/net/Network.h"

#include "platform/net/FtpUpload.h"
#include "platform/net/HttpRequest.h"
#include "platform/settings/Settings.h"

namespace kami {

void Network::Poll() {
    HttpRequest::PollAll();
    FtpUpload::PollAll();
}

std::shared_ptr<HttpRequest> MakeConnectivityProbe() {
    HttpOptions options;
    options.timeoutSeconds = Settings::GetDouble("net.connectivityTimeout", 5.0);
    options.maxBodyBytes = 4u << 20;
    return HttpRequest::Create(Settings::GetString("net.connectivityUrl", "https://example.com/"), options);
}

std::shared_ptr<HttpRequest> MakeTimeServiceRequest() {
    HttpOptions options;
    options.timeoutSeconds = Settings::GetDouble("net.timeServiceTimeout", 5.0);
    options.maxBodyBytes = 4096; // a line of digits
    auto host = Settings::GetString("net.timeServiceHost");
    auto port = Settings::GetInt("net.timeServicePort", 80);
    // An empty host or one carrying more than a name would change what is fetched.
    bool valid = !host.empty() && host.find_first_of("/?#@ ") == std::string::npos;
    std::string url = "http://" + (valid ? host : std::string("invalid.invalid")) +
                      (port == 80 ? std::string() : ":" + std::to_string(port)) + "/gettime.php";
    auto request = HttpRequest::Create(url, options);
    // The caller still gets a request object rather than null, so a missing host is reported
    // through the same error path as a failed exchange.
    if (!valid) request->Abort("no time service configured");
    return request;
}

} // namespace kami
