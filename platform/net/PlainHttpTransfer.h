#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kami {

// Where an expansion file is fetched from over plain HTTP on a TCP socket.
struct PlainHttpSource {
    std::string host;
    std::uint16_t port = 80;
    std::string uri; // path; spaces are sent as %20
};

struct PlainHttpLimits {
    double connectTimeout = 5.0; // seconds; connect and header read block the caller
    double headerTimeout = 5.0;
    double bodyTimeout = 30.0; // longest stretch without a body byte
    std::size_t maxHeaderBytes = 16384;
    std::size_t maxStepBytes = 4096; // body bytes written per Step

    // From the `expansion.*` settings.
    [[nodiscard]] static PlainHttpLimits FromSettings();
};

// The request bytes: "GET <uri with %20> HTTP/1.1", Host, User-Agent and Connection headers.
[[nodiscard]] std::string BuildPlainHttpRequest(std::string_view host, std::string_view uri);
// The first "Content-Length:" followed by one white-space character and digits, any case, as an
// unsigned 32-bit number; nothing when absent or too large.
[[nodiscard]] std::optional<std::uint32_t> FindContentLength(std::string_view header);

// A download of one file: Begin connects, sends the request and reads the header, blocking for at
// most the connect and header time-outs; each Step then copies at most maxStepBytes of the body
// without blocking. The body goes to a temporary file beside the target, which replaces the target
// only once every announced byte arrived. Any failure (refused, silent server, status other than
// 2xx, no length, truncated or stalled body) leaves no file behind and says why in Error().
class PlainHttpTransfer final {
public:
    enum class State { Idle, Running, Complete, Failed };

    PlainHttpTransfer() = default;
    PlainHttpTransfer(const PlainHttpTransfer&) = delete;
    PlainHttpTransfer& operator=(const PlainHttpTransfer&) = delete;
    ~PlainHttpTransfer();

    // Connects and reads the header only, then closes: the announced body length.
    [[nodiscard]] static std::optional<std::uint32_t>
    QueryLength(const PlainHttpSource& source, const PlainHttpLimits& limits, std::string* error = nullptr);

    // False when the transfer could not start (state Failed, Error() set, no file created).
    bool Begin(const PlainHttpSource& source, const PlainHttpLimits& limits,
               const std::filesystem::path& target);
    State Step();
    void Cancel();

    [[nodiscard]] State GetState() const { return state; }
    [[nodiscard]] bool IsRunning() const { return state == State::Running; }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] int StatusCode() const { return statusCode; }
    [[nodiscard]] std::uint32_t TotalBytes() const { return totalBytes; }
    [[nodiscard]] std::uint32_t DownloadedBytes() const { return downloadedBytes; }
    [[nodiscard]] std::uint32_t LastRead() const { return lastRead; }
    [[nodiscard]] float PercentageDone() const {
        return totalBytes == 0 ? 0.0f : static_cast<float>(downloadedBytes) / static_cast<float>(totalBytes);
    }

private:
    struct Head {
        int status = 0;
        std::uint32_t length = 0;
        std::string leftover; // body bytes that came with the header
    };
    static int Open(const PlainHttpSource& source, const PlainHttpLimits& limits, Head& head,
                    std::string& error);
    void Fail(std::string why);
    void CloseAll();
    bool Finish();

    State state = State::Idle;
    int socketFd = -1;
    int fileFd = -1;
    std::filesystem::path target;
    std::filesystem::path temporary;
    PlainHttpLimits limits;
    std::string pending;
    std::string error;
    int statusCode = 0;
    std::uint32_t totalBytes = 0;
    std::uint32_t downloadedBytes = 0;
    std::uint32_t lastRead = 0;
    double lastProgress = 0.0;
};

} // namespace kami
