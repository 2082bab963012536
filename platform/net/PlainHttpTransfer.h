#pragma once

#include "platform/net/Sha256.h"

#include <cstdint>
#include <filesystem>
#include <memory>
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
    double connectTimeout = 5.0; // seconds: name lookup and connect
    double headerTimeout = 5.0;  // sending the request and reading the whole header
    double bodyTimeout = 30.0;   // longest stretch without a body byte
    double deadline = 3600.0;    // the whole transfer, connect included
    // A body slower than this over a whole rate window is given up (a server dripping bytes
    // would otherwise never trip the time-out between bytes); 0: no minimum.
    double minBytesPerSecond = 1024.0;
    double rateWindow = 30.0;
    std::size_t maxHeaderBytes = 16384;
    std::size_t maxStepBytes = 4096; // body bytes taken from the socket per read

    // From the `expansion.*` settings; a value outside its range is refused with a warning and
    // the default above is used.
    [[nodiscard]] static PlainHttpLimits FromSettings();
};

// What the downloaded file must be, checked before it is moved into place; each check only when
// given.
struct PlainHttpExpect {
    std::optional<std::uint64_t> size;
    std::optional<Sha256::Digest> sha256;

    // From the `expansion.size` (bytes) and `expansion.sha256` (64 hexadecimal digits) settings;
    // empty (or a size of 0) checks nothing. A value that is set but malformed gives nothing, with
    // the reason in `error`: a typing error must not turn the check off.
    [[nodiscard]] static std::optional<PlainHttpExpect> FromSettings(std::string& error);
};

// The request bytes: "GET <uri with %20> HTTP/1.1", Host, User-Agent and Connection headers.
[[nodiscard]] std::string BuildPlainHttpRequest(std::string_view host, std::string_view uri);
// The first "Content-Length:" followed by one white-space character and digits, any case, as an
// unsigned 32-bit number; nothing when absent or too large.
[[nodiscard]] std::optional<std::uint32_t> FindContentLength(std::string_view header);

// A download of one file. The exchange runs on a thread of its own (name lookup, connect,
// request, header and body, each stage within its limit and the whole within the deadline), so
// the caller never waits for the network: Begin starts it, and Step, once a frame, takes over
// the progress and the end. The body goes to a temporary file beside the target, which replaces
// the target only once every announced byte arrived. Any failure (refused, silent server, status
// other than 2xx, no length, truncated, stalled or too slow body) leaves no file behind and says
// why in Error(). With a PlainHttpExpect, a length other than the expected size ends the transfer
// after the header, and a body whose SHA-256 differs is removed instead of moved into place.
class PlainHttpTransfer final {
public:
    enum class State { Idle, Running, Complete, Failed };

    PlainHttpTransfer() = default;
    PlainHttpTransfer(const PlainHttpTransfer&) = delete;
    PlainHttpTransfer& operator=(const PlainHttpTransfer&) = delete;
    ~PlainHttpTransfer();

    // Starts the download. False only when the request cannot be made at all (no host, a host or
    // path with characters that would change the request): state Failed, Error() set, no file.
    // Network failures end the transfer later, as seen by Step.
    bool Begin(const PlainHttpSource& source, const PlainHttpLimits& limits,
               const std::filesystem::path& target, const PlainHttpExpect& expect = {});
    // Asks for the header only and closes: Complete with the announced length in TotalBytes.
    bool BeginQuery(const PlainHttpSource& source, const PlainHttpLimits& limits);
    // Takes over what the transfer thread did since the last call; never blocks.
    State Step();
    // Ends a running transfer as failed ("cancelled"); its thread removes the partial file.
    void Cancel();

    [[nodiscard]] State GetState() const { return state; }
    [[nodiscard]] bool IsRunning() const { return state == State::Running; }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] int StatusCode() const { return statusCode; }
    // The transfer failed because the file is not the expected one (its size or its checksum).
    [[nodiscard]] bool Mismatched() const { return mismatched; }
    [[nodiscard]] std::uint32_t TotalBytes() const { return totalBytes; }
    [[nodiscard]] std::uint32_t DownloadedBytes() const { return downloadedBytes; }
    // Bytes that arrived between the last two Steps.
    [[nodiscard]] std::uint32_t LastRead() const { return lastRead; }
    [[nodiscard]] float PercentageDone() const {
        return totalBytes == 0 ? 0.0f : static_cast<float>(downloadedBytes) / static_cast<float>(totalBytes);
    }

    struct Job;

private:
    bool Launch(const PlainHttpSource& source, const PlainHttpLimits& limits, std::filesystem::path target,
                bool headOnly, const PlainHttpExpect& expect);

    std::shared_ptr<Job> job;
    State state = State::Idle;
    std::string error;
    int statusCode = 0;
    bool mismatched = false;
    std::uint32_t totalBytes = 0;
    std::uint32_t downloadedBytes = 0;
    std::uint32_t lastRead = 0;
};

} // namespace kami
