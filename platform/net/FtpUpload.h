#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kami {

struct FtpUploadRequest {
    std::filesystem::path localFile;
    std::string url; // ftp://host[:port]/dir/name; the file is stored ("STOR") under that name
    std::string user;
    std::string password;
    // TLS is used whenever the server offers it; without it the upload goes out in the clear only
    // when this is true. Default: the `ftp.allowPlain` setting.
    std::optional<bool> allowPlain;
    // The whole upload's deadline; 0: the `ftp.timeout` setting (default 30 s). Connecting, each
    // answer of the server and the data rate are bounded by the `net.*` limits within it.
    double timeoutSeconds = 0;
    std::string caFile; // extra trusted certificates; empty: `net.caFile`
};

// One upload on a background thread. The thread never touches game state: it only updates
// counters and a done flag, and the handlers run on the main thread inside Network::Poll.
// The upload keeps itself alive until its completion handler ran, so a caller may drop it.
class FtpUpload final {
public:
    [[nodiscard]] static std::shared_ptr<FtpUpload> Start(FtpUploadRequest request);
    // The `ftp.url`, `ftp.user` and `ftp.password` settings, with `fileName` appended to the URL.
    [[nodiscard]] static FtpUploadRequest FromSettings(const std::filesystem::path& localFile,
                                                       const std::string& fileName);

    FtpUpload(const FtpUpload&) = delete;
    FtpUpload& operator=(const FtpUpload&) = delete;
    ~FtpUpload();

    void OnProgress(std::function<void(std::uint64_t sent, std::uint64_t total)> handler);
    void OnCompleted(std::function<void(FtpUpload&)> handler);
    // Asks the thread to stop; the upload then completes as failed.
    void Cancel();

    // True once the thread has finished; the completion handler runs in the next Poll.
    [[nodiscard]] bool IsDone() const;
    [[nodiscard]] bool Succeeded() const;
    [[nodiscard]] bool UsedTls() const;
    [[nodiscard]] std::string Error() const; // never holds the credentials
    [[nodiscard]] std::uint64_t BytesSent() const;
    [[nodiscard]] std::uint64_t BytesTotal() const;

    [[nodiscard]] static std::size_t ActiveCount();
    static void PollAll();
    // Cancels every running upload; their threads end by themselves soon after (Network::Shutdown
    // waits for them a bounded time at exit).
    static void CancelAll();

    struct Shared;

private:
    FtpUpload() = default;
    void Deliver();

    std::shared_ptr<Shared> shared;
    std::function<void(std::uint64_t, std::uint64_t)> progress;
    std::function<void(FtpUpload&)> completed;
    std::uint64_t lastReported = ~std::uint64_t{0};
    bool delivered = false;
};

} // namespace kami
