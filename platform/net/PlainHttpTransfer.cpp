/*
 * Downloads one file over plain HTTP, or only asks for its length, on a detached thread while the
 * owner polls for progress. Launch checks the address, fills a shared job and starts the thread;
 * the worker there connects, reads the header, streams the body into a temporary file and renames
 * it over the target. Progress travels back through atomics in the job, and Step copies them into
 * the owner's fields. The phase is stored last by the thread and read first by Step, which makes
 * the other values complete once it says the transfer ended.
 */
#include "platform/net/PlainHttpTransfer.h"

#include "platform/net/NetThreads.h"
#include "platform/net/Network.h"
#include "platform/settings/Settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace kami {

using net::Clock;

// Shared by the owner and the thread, each holding a reference, so either may let go first.
// Source, limits, target and expectations are written before the thread starts and not changed
// after, so they need no lock. What changes during the transfer is atomic, except `error`, which
// `mutex` guards.
struct PlainHttpTransfer::Job {
    PlainHttpSource source;
    PlainHttpLimits limits;
    std::filesystem::path target;
    bool headOnly = false;
    PlainHttpExpect expect;

    std::atomic<bool> cancel{false};
    std::atomic<int> phase{0}; // 0 running, 1 complete, 2 failed; set last
    std::atomic<std::uint32_t> total{0};
    std::atomic<std::uint32_t> downloaded{0};
    std::atomic<int> status{0};
    std::atomic<bool> mismatched{false};
    std::mutex mutex;
    std::string error;
};

namespace {

constexpr int kRunning = 0, kComplete = 1, kFailed = 2;
// How often a waiting transfer thread looks at its cancel flag.
constexpr auto kSlice = std::chrono::milliseconds(50);

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A stream drops trailing zeros, so 2.5 gives "2.5 s" where std::to_string would give "2.500000".
std::string Seconds(double s) {
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

bool Stopping(const PlainHttpTransfer::Job& job) {
    return job.cancel.load() || net::ShuttingDown().load();
}

// TimedOut means that the given deadline passed, not that one slice ran out; Stopped covers both a
// cancel of this transfer and the exit of the process.
enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits for `events` on `fd` until `deadline`, looking at the cancel flag between slices.
Wait WaitFor(const PlainHttpTransfer::Job& job, int fd, short events, Clock::time_point deadline) {
    for (;;) {
        if (Stopping(job)) return Wait::Stopped;
        auto now = Clock::now();
        if (now >= deadline) return Wait::TimedOut;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::min<Clock::duration>(deadline - now, kSlice))
                      .count();
        pollfd p{fd, events, 0};
        // With 0.4 ms left the cast yields 0, and poll would return at once and spin until the
        // deadline; at least 1 ms avoids that.
        int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(1, ms)));
        // Errors and hang-ups also count as ready, because poll reports them unasked. The caller
        // learns which it was from its next call on the socket.
        if (r > 0) return Wait::Ready;
        if (r < 0 && errno != EINTR) return Wait::Failed;
    }
}

// The transfer itself, on its own thread. Every exit path closes what it opened and removes its
// temporary file before the outcome is published.
class Worker final {
public:
    explicit Worker(std::shared_ptr<PlainHttpTransfer::Job> job) : job(std::move(job)) {}
    // Does nothing after a failure or a finished download, which have already reset these members.
    // It is needed after a length query, which publishes its outcome with the socket still open.
    ~Worker() {
        if (socketFd >= 0) ::close(socketFd);
        if (fileFd >= 0) ::close(fileFd);
        if (!temporary.empty()) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
        }
    }

    // A stage that returns false has already called Fail and published the outcome, so nothing
    // more may be published here. The overall deadline starts now, on the thread, and covers the
    // name lookup too.
    void Run() {
        auto& j = *job;
        overall = After(j.limits.deadline);
        if (!Connect() || !ReadHeader()) return;
        if (j.headOnly) return Publish(kComplete, {});
        if (!Body()) return;
        Finish();
    }

private:
    void Fail(std::string why) {
        // A stop makes waits and lookups fail in various ways; replacing the text here gives them
        // all the same message.
        if (Stopping(*job)) why = "cancelled";
        if (socketFd >= 0) ::close(socketFd);
        if (fileFd >= 0) ::close(fileFd);
        socketFd = fileFd = -1;
        if (!temporary.empty()) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            temporary.clear();
        }
        Publish(kFailed, std::move(why));
    }
    void Publish(int phase, std::string why) {
        {
            // The text must be in place before the phase changes, since Step takes it as final as
            // soon as it sees a phase other than running.
            std::lock_guard lock(job->mutex);
            job->error = std::move(why);
        }
        job->phase.store(phase);
    }
    // A stage's own limit, cut short by the whole transfer's deadline.
    Clock::time_point Within(double seconds) const { return std::min(overall, After(seconds)); }
    // Names the limit that really ended the stage: once the overall deadline has passed, that one
    // is reported, whichever stage was running.
    std::string Late(const char* stage, double limit) const {
        return Clock::now() >= overall
                   ? "the transfer took longer than its deadline of " + Seconds(job->limits.deadline)
                   : std::string(stage) + " took longer than " + Seconds(limit);
    }

    bool Connect() {
        const auto& s = job->source;
        // One limit for the lookup and all addresses together. If it is 10 s and the lookup and
        // first address use 8, the remaining addresses share 2.
        auto by = Within(job->limits.connectTimeout);
        std::string why;
        auto addresses = net::ResolveWithin(s.host, s.port, by, job->cancel, why);
        if (addresses.empty()) {
            Fail(why);
            return false;
        }
        why = "cannot connect to " + s.host;
        for (const auto& a : addresses) {
            // Non-blocking, so that connecting, sending and receiving wait in WaitFor, where a
            // cancel and the deadlines are noticed.
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            if (r == 0) {
                socketFd = fd;
                return true;
            }
            // The usual result on a non-blocking socket: the connection is still being made.
            // Writability marks the end of the attempt, not its success, so SO_ERROR has to be
            // read before the socket is used.
            if (errno == EINPROGRESS) {
                auto w = WaitFor(*job, fd, POLLOUT, by);
                if (w == Wait::Ready) {
                    int soError = 0;
                    socklen_t len = sizeof soError;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                    if (soError == 0) {
                        socketFd = fd;
                        return true;
                    }
                    why = "cannot connect to " + s.host + ": " + std::strerror(soError);
                } else if (w == Wait::TimedOut) {
                    why = "connecting to " + s.host + ": " + Late("connecting", job->limits.connectTimeout);
                }
            } else {
                why = "cannot connect to " + s.host + ": " + std::strerror(errno);
            }
            ::close(fd);
        }
        // Reached when no address worked; `why` then describes the last attempt that set a reason.
        Fail(why);
        return false;
    }

    bool ReadHeader() {
        auto& j = *job;
        auto by = Within(j.limits.headerTimeout);
        std::string request = BuildPlainHttpRequest(j.source.host, j.source.uri);
        std::string_view rest = request;
        while (!rest.empty()) {
            // May take only part of the request, hence the shrinking view. MSG_NOSIGNAL turns a
            // connection closed by the server into an error return instead of a SIGPIPE that could
            // end the process.
            ssize_t n = ::send(socketFd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n > 0) {
                rest.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (WaitFor(j, socketFd, POLLOUT, by) != Wait::Ready) {
                    Fail("sending the request: " + Late("sending", j.limits.headerTimeout));
                    return false;
                }
            } else {
                Fail(std::string("sending the request failed: ") + std::strerror(errno));
                return false;
            }
        }
        std::string received;
        std::size_t end = std::string::npos;
        char buffer[4096];
        while (end == std::string::npos) {
            auto w = WaitFor(j, socketFd, POLLIN, by);
            if (w != Wait::Ready) {
                Fail(w == Wait::TimedOut ? "no complete header: " + Late("the header", j.limits.headerTimeout)
                                         : std::string("waiting for the header failed"));
                return false;
            }
            ssize_t n = ::recv(socketFd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                Fail("connection closed before the header ended");
                return false;
            }
            // The blank line may be split between two reads. If the earlier bytes end in "\r\n\r"
            // and the next read starts with "\n", stepping back 3 bytes finds it without searching
            // everything again.
            std::size_t searchFrom = received.size() >= 3 ? received.size() - 3 : 0;
            received.append(buffer, static_cast<std::size_t>(n));
            end = received.find("\r\n\r\n", searchFrom);
            // Body bytes that came in the same read do not count against the limit; until the end
            // is found, everything received does.
            std::size_t headerSize = end == std::string::npos ? received.size() : end + 4;
            if (headerSize > j.limits.maxHeaderBytes) {
                Fail("header larger than " + std::to_string(j.limits.maxHeaderBytes) + " bytes");
                return false;
            }
        }
        std::string_view header(received.data(), end + 4);
        // The last read may have run past the header. Body writes these bytes first, and dropping
        // them would leave a hole at the start of the file.
        leftover = received.substr(end + 4);
        // "HTTP/1.1 200 OK": the three digits after the first space.
        auto space = header.find(' ');
        // For "HTTP/1.1 200 OK" the space is at 8 and the digits at 9 to 11, so the header must
        // hold at least 12 characters. Checking the digits first also keeps std::stoi from
        // throwing.
        if (header.rfind("HTTP/", 0) != 0 || space == std::string_view::npos || space + 4 > header.size() ||
            !std::all_of(header.begin() + space + 1, header.begin() + space + 4,
                         [](char c) { return c >= '0' && c <= '9'; })) {
            Fail("the answer is not HTTP");
            return false;
        }
        int status = std::stoi(std::string(header.substr(space + 1, 3)));
        j.status.store(status);
        // Redirects are not followed: a 302 fails here like a 404, with its number kept in
        // `status`.
        if (status < 200 || status > 299) {
            Fail("server answered with status " + std::to_string(status));
            return false;
        }
        auto length = FindContentLength(header);
        // The length is required because Body uses it to know when the file is whole; a closed
        // connection is not taken as the end.
        if (!length) {
            Fail("the answer announces no length");
            return false;
        }
        j.total.store(*length);
        // Compared before any file is created, so a wrong size costs no download. `mismatched`
        // lets the owner tell this from a network failure.
        if (j.expect.size && *j.expect.size != *length) {
            j.mismatched.store(true);
            Fail("the server announces " + std::to_string(*length) + " bytes, the expected file has " +
                 std::to_string(*j.expect.size));
            return false;
        }
        return true;
    }

    bool Write(std::string_view bytes) {
        // Hashed before the loop, because the loop shortens `bytes` as it writes. Partial writes
        // therefore do not hash anything twice.
        if (job->expect.sha256) digest.Update(bytes);
        while (!bytes.empty()) {
            ssize_t w = ::write(fileFd, bytes.data(), bytes.size());
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                Fail("cannot write " + temporary.string() + ": " + std::strerror(errno));
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(w));
        }
        return true;
    }

    bool Body() {
        auto& j = *job;
        std::error_code ec;
        auto dir = j.target.parent_path();
        // The error code is not looked at: if the directory is missing, creating the file below
        // fails and reports it.
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        // A name of its own: a transfer cancelled a moment ago may still be removing its file.
        std::string pattern = (dir / (j.target.filename().string() + ".part-XXXXXX")).string();
        // Replaces the X characters in `pattern` with a unique ending, so the name is known only
        // afterwards. The file lies beside the target because a rename cannot cross file systems.
        // It is created readable by its owner only, hence the change of mode that follows.
        fileFd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fileFd < 0) {
            Fail("cannot create a file beside " + j.target.string() + ": " + std::strerror(errno));
            return false;
        }
        temporary = pattern;
        ::fchmod(fileFd, 0644);
        std::uint32_t total = j.total.load();
        std::uint32_t done = 0;
        // Bytes beyond the announced length are not part of the file. This also keeps `done` from
        // exceeding `total`, so the subtraction `total - done` cannot wrap.
        if (leftover.size() > total) leftover.resize(total);
        if (!Write(leftover)) return false;
        done = static_cast<std::uint32_t>(leftover.size());
        j.downloaded.store(done);
        auto lastByte = Clock::now();
        auto windowStart = lastByte;
        // Starts at what came with the header, so those bytes do not raise the rate of the first
        // window.
        std::uint32_t windowBytes = done;
        // At least one byte, since a receive of zero bytes returns 0 and would be mistaken for a
        // closed connection.
        std::string chunk(std::max<std::size_t>(1, j.limits.maxStepBytes), '\0');
        // A total of 0 skips the loop, and Finish then puts an empty file into place.
        while (done < total) {
            auto idleBy =
                std::min(overall, lastByte + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(j.limits.bodyTimeout)));
            // Waits one slice at most, so the rate check below also runs while nothing arrives.
            auto w = WaitFor(j, socketFd, POLLIN, std::min(idleBy, Clock::now() + kSlice));
            if (w == Wait::Stopped || w == Wait::Failed) {
                Fail("receiving failed");
                return false;
            }
            auto now = Clock::now();
            if (now >= overall) {
                Fail(Late("the body", j.limits.deadline) + " (" + std::to_string(done) + " of " +
                     std::to_string(total) + " bytes)");
                return false;
            }
            // A timeout alone may just be the end of a slice; only one at or past `idleBy` means
            // that the server has been silent for the whole body limit.
            if (w == Wait::TimedOut && now >= idleBy) {
                Fail("no data for " + Seconds(j.limits.bodyTimeout) + " after " + std::to_string(done) +
                     " of " + std::to_string(total) + " bytes");
                return false;
            }
            double window = std::chrono::duration<double>(now - windowStart).count();
            if (j.limits.minBytesPerSecond > 0 && window >= j.limits.rateWindow) {
                // Average over the window just ended. With 20000 bytes at its start, 50000 now and
                // 10 s between, the rate is 3000 bytes/s; a minimum of 3000 passes and 3001 fails.
                // A new window then starts, so an early burst cannot hide a later crawl.
                double rate = (done - windowBytes) / window;
                if (rate < j.limits.minBytesPerSecond) {
                    std::ostringstream why;
                    why << "the body came at " << rate << " bytes/s, below the minimum of "
                        << j.limits.minBytesPerSecond << " (" << done << " of " << total << " bytes)";
                    Fail(why.str());
                    return false;
                }
                windowStart = now;
                windowBytes = done;
            }
            if (w != Wait::Ready) continue;
            // Never asks for more than the rest of the file, so `done` ends exactly at `total`.
            std::size_t want = std::min<std::size_t>(chunk.size(), total - done);
            ssize_t n = ::recv(socketFd, chunk.data(), want, MSG_DONTWAIT);
            if (n == 0) {
                Fail("connection closed after " + std::to_string(done) + " of " + std::to_string(total) +
                     " bytes");
                return false;
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                Fail(std::string("receiving failed: ") + std::strerror(errno));
                return false;
            }
            if (!Write(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) return false;
            done += static_cast<std::uint32_t>(n);
            j.downloaded.store(done);
            lastByte = now;
        }
        return true;
    }

    // The order protects the target: contents reach the disk first, then the checksum is compared,
    // and only then does the rename replace the old file in one step. A mismatch leaves an
    // existing target untouched.
    void Finish() {
        auto& j = *job;
        if (::fsync(fileFd) != 0 || ::close(fileFd) != 0) {
            fileFd = -1;
            return Fail("cannot write " + temporary.string());
        }
        fileFd = -1;
        if (Stopping(j)) return Fail("cancelled");
        if (j.expect.sha256) {
            const auto got = digest.Final();
            if (got != *j.expect.sha256) {
                j.mismatched.store(true);
                return Fail("the download's SHA-256 checksum " + Sha256::Hex(got) + " is not the expected " +
                            Sha256::Hex(*j.expect.sha256));
            }
        }
        std::error_code ec;
        std::filesystem::rename(temporary, j.target, ec);
        if (ec) return Fail("cannot move the download into place: " + ec.message());
        // The temporary name no longer exists after the rename, so there is nothing left for the
        // clean-up to remove.
        temporary.clear();
        // Syncing the directory makes the rename itself last through a power loss. It is an extra:
        // failing to open the directory does not fail the download.
        auto dir = j.target.parent_path();
        if (int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
            ::fsync(d);
            ::close(d);
        }
        ::close(socketFd);
        socketFd = -1;
        Publish(kComplete, {});
    }

    std::shared_ptr<PlainHttpTransfer::Job> job;
    Clock::time_point overall;
    int socketFd = -1;
    int fileFd = -1;
    std::filesystem::path temporary;
    std::string leftover; // body bytes that came with the header
    Sha256 digest;        // of the bytes written, when a checksum is expected
};

} // namespace

// The values already in `l` serve as defaults, so a missing setting keeps the built-in limit. The
// last two arguments are the accepted range.
PlainHttpLimits PlainHttpLimits::FromSettings() {
    PlainHttpLimits l;
    l.connectTimeout = Settings::GetDoubleIn("expansion.connectTimeout", l.connectTimeout, 0.1, 600);
    l.headerTimeout = Settings::GetDoubleIn("expansion.headerTimeout", l.headerTimeout, 0.1, 600);
    l.bodyTimeout = Settings::GetDoubleIn("expansion.bodyTimeout", l.bodyTimeout, 0.1, 3600);
    l.deadline = Settings::GetDoubleIn("expansion.deadline", l.deadline, 1, 7 * 86400.0);
    l.minBytesPerSecond = Settings::GetDoubleIn("expansion.minRate", l.minBytesPerSecond, 0, 1e9);
    l.rateWindow = Settings::GetDoubleIn("expansion.rateWindow", l.rateWindow, 1, 3600);
    l.maxHeaderBytes = static_cast<std::size_t>(Settings::GetIntIn(
        "expansion.maxHeaderBytes", static_cast<long long>(l.maxHeaderBytes), 256, 1 << 20));
    return l;
}

// Nothing returned means a malformed setting, described in `error`. A returned value with empty
// members means that there is nothing to check.
std::optional<PlainHttpExpect> PlainHttpExpect::FromSettings(std::string& error) {
    PlainHttpExpect e;
    const std::string size = Settings::GetString("expansion.size");
    if (!size.empty()) {
        std::uint64_t value = 0;
        // Ten digits are enough for 4294967295, the largest length accepted, and keep the sum far
        // from overflowing 64 bits.
        bool digits = size.size() <= 10;
        for (char c : size) {
            if (c < '0' || c > '9') digits = false;
            if (digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // The length header is an unsigned 32-bit number, so a larger file can never arrive.
        if (!digits || value > 0xFFFFFFFFull) {
            error = "the setting expansion.size is not a number of bytes below 4 GiB: " + size;
            return std::nullopt;
        }
        // A size of 0 counts as not set, so the announced length is not compared.
        if (value > 0) e.size = value;
    }
    const std::string sha = Settings::GetString("expansion.sha256");
    if (!sha.empty()) {
        e.sha256 = Sha256::ParseHex(sha);
        if (!e.sha256) {
            error = "the setting expansion.sha256 is not 64 hexadecimal digits";
            return std::nullopt;
        }
    }
    return e;
}

std::string BuildPlainHttpRequest(std::string_view host, std::string_view uri) {
    std::string path;
    // Only blanks are escaped, as one would end the path within the request line: "/a b" becomes
    // "/a%20b". Existing escapes pass unchanged, and Launch has already refused control
    // characters.
    for (char c : uri) {
        if (c == ' ')
            path += "%20";
        else
            path += c;
    }
    return "GET " + path + " HTTP/1.1\r\nHost: " + std::string(host) +
           "\r\nUser-Agent: undefined\r\nConnection: close\r\n\r\n";
}

std::optional<std::uint32_t> FindContentLength(std::string_view header) {
    // std::regex has no look-behind: the prefix is matched and the digits captured instead,
    // which finds the same first occurrence because the prefix has a fixed length.
    static const std::regex pattern(R"(Content-Length:\s(\d+))", std::regex::icase | std::regex::ECMAScript);
    std::cmatch m;
    // Searches between two pointers because a string_view need not end in a zero byte.
    if (!std::regex_search(header.data(), header.data() + header.size(), m, pattern)) return std::nullopt;
    std::string digits = m[1].str();
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so a long run of digits cannot wrap around: "4294967296" is
        // refused at its last digit, "4294967295" passes.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

PlainHttpTransfer::~PlainHttpTransfer() {
    Cancel();
}

bool PlainHttpTransfer::Launch(const PlainHttpSource& source, const PlainHttpLimits& limits,
                               std::filesystem::path target, bool headOnly, const PlainHttpExpect& expect) {
    // Comes before the resets, because cancelling a running transfer sets `error` and `state`. The
    // old thread keeps its own job, so its late progress cannot mix with the new transfer's.
    Cancel();
    job.reset();
    downloadedBytes = 0;
    lastRead = 0;
    totalBytes = 0;
    statusCode = 0;
    mismatched = false;
    error.clear();
    auto unsafe = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    };
    if (source.host.empty()) {
        error = "no server configured";
    } else if (HostSettingProblem(source.host) || unsafe(source.uri)) {
        // Control characters would let the address inject header lines; '@' or '/' would make
        // the host more than a name (and put a password into messages).
        error = "server address or path holds invalid characters";
    } else if (source.port == 0) {
        error = "no server port configured";
    }
    if (!error.empty()) {
        state = State::Failed;
        return false;
    }
    job = std::make_shared<Job>();
    job->source = source;
    job->limits = limits;
    job->target = std::move(target);
    job->headOnly = headOnly;
    job->expect = expect;
    // Counted here rather than in the thread, so an exit that begins right now already waits for
    // it.
    net::WorkerStarted();
    std::thread([j = job] {
        {
            // The inner scope destroys the worker before it is counted out, so sockets and
            // temporary files are gone when the exit stops waiting.
            Worker worker(j);
            worker.Run();
        }
        net::WorkerEnded();
    }).detach();
    state = State::Running;
    return true;
}

bool PlainHttpTransfer::Begin(const PlainHttpSource& source, const PlainHttpLimits& limits,
                              const std::filesystem::path& target, const PlainHttpExpect& expect) {
    return Launch(source, limits, target, false, expect);
}

bool PlainHttpTransfer::BeginQuery(const PlainHttpSource& source, const PlainHttpLimits& limits) {
    // Needs no target: the transfer ends after the header, before a file would be created.
    return Launch(source, limits, {}, true, {});
}

PlainHttpTransfer::State PlainHttpTransfer::Step() {
    // Once ended, further calls return the same state and leave `lastRead` at the value of the
    // final step.
    if (state != State::Running || !job) return state;
    // The phase is read first: what the thread wrote before publishing it is then complete.
    int phase = job->phase.load();
    std::uint32_t now = job->downloaded.load();
    // Bytes since the previous call: 5000 then 8000 gives 3000. The final call still picks up the
    // last bytes before it reports the end.
    lastRead = now - downloadedBytes;
    downloadedBytes = now;
    totalBytes = job->total.load();
    statusCode = job->status.load();
    if (phase == kRunning) return state;
    {
        std::lock_guard lock(job->mutex);
        error = job->error;
    }
    mismatched = job->mismatched.load();
    state = phase == kComplete ? State::Complete : State::Failed;
    job.reset();
    return state;
}

// Does not wait: the thread notices the flag at its next check and cleans up by itself. Dropping
// the job makes the failure final for the owner, even if the thread publishes another outcome
// later. After the end it changes nothing.
void PlainHttpTransfer::Cancel() {
    if (state == State::Running && job) {
        job->cancel.store(true);
        job.reset();
        error = "cancelled";
        state = State::Failed;
    }
}

} // namespace kami
