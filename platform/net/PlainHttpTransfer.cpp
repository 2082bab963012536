#include "platform/net/PlainHttpTransfer.h"

#include "platform/settings/Settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>

namespace kami {
namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int RemainingMs(double deadline) {
    double left = deadline - Now();
    return left <= 0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool WaitFor(int fd, short events, double deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        int r = ::poll(&p, 1, ms);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

int ConnectWithin(const std::string& host, std::uint16_t port, double deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Name resolution cannot be bounded here; a numeric address (tests) never asks a resolver.
    int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    error = "cannot connect to " + host;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r == 0) break;
        if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError == 0) break;
            error = "cannot connect to " + host + ": " + std::strerror(soError);
        } else if (errno == EINPROGRESS) {
            error = "connecting to " + host + " timed out";
        } else {
            error = "cannot connect to " + host + ": " + std::strerror(errno);
        }
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

bool SendAll(int fd, std::string_view bytes, double deadline) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

PlainHttpLimits PlainHttpLimits::FromSettings() {
    PlainHttpLimits l;
    l.connectTimeout = Settings::GetDouble("expansion.connectTimeout", l.connectTimeout);
    l.headerTimeout = Settings::GetDouble("expansion.headerTimeout", l.headerTimeout);
    l.bodyTimeout = Settings::GetDouble("expansion.bodyTimeout", l.bodyTimeout);
    l.maxHeaderBytes = static_cast<std::size_t>(std::max<long long>(
        256, Settings::GetInt("expansion.maxHeaderBytes", static_cast<long long>(l.maxHeaderBytes))));
    return l;
}

std::string BuildPlainHttpRequest(std::string_view host, std::string_view uri) {
    std::string path;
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
    if (!std::regex_search(header.data(), header.data() + header.size(), m, pattern)) return std::nullopt;
    std::string digits = m[1].str();
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

int PlainHttpTransfer::Open(const PlainHttpSource& source, const PlainHttpLimits& limits, Head& head,
                            std::string& error) {
    if (source.host.empty()) {
        error = "no server configured";
        return -1;
    }
    // Control characters in the host or path would let a setting inject header lines.
    auto unsafe = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    };
    if (unsafe(source.host) || unsafe(source.uri) || source.host.find(' ') != std::string::npos) {
        error = "server address or path holds invalid characters";
        return -1;
    }
    int fd = ConnectWithin(source.host, source.port, Now() + limits.connectTimeout, error);
    if (fd < 0) return -1;
    double deadline = Now() + limits.headerTimeout;
    if (!SendAll(fd, BuildPlainHttpRequest(source.host, source.uri), deadline)) {
        error = "sending the request failed";
        ::close(fd);
        return -1;
    }
    std::string received;
    std::size_t end = std::string::npos;
    char buffer[4096];
    while (end == std::string::npos) {
        if (!WaitFor(fd, POLLIN, deadline)) {
            error = "no complete header within " + std::to_string(limits.headerTimeout) + " s";
            ::close(fd);
            return -1;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            error = "connection closed before the header ended";
            ::close(fd);
            return -1;
        }
        std::size_t searchFrom = received.size() >= 3 ? received.size() - 3 : 0;
        received.append(buffer, static_cast<std::size_t>(n));
        end = received.find("\r\n\r\n", searchFrom);
        std::size_t headerSize = end == std::string::npos ? received.size() : end + 4;
        if (headerSize > limits.maxHeaderBytes) {
            error = "header larger than " + std::to_string(limits.maxHeaderBytes) + " bytes";
            ::close(fd);
            return -1;
        }
    }
    std::string_view header(received.data(), end + 4);
    head.leftover = received.substr(end + 4);
    // "HTTP/1.1 200 OK": the three digits after the first space.
    auto space = header.find(' ');
    if (header.rfind("HTTP/", 0) != 0 || space == std::string_view::npos || space + 4 > header.size() ||
        !std::all_of(header.begin() + space + 1, header.begin() + space + 4,
                     [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the answer is not HTTP";
        ::close(fd);
        return -1;
    }
    head.status = std::stoi(std::string(header.substr(space + 1, 3)));
    if (head.status < 200 || head.status > 299) {
        error = "server answered with status " + std::to_string(head.status);
        ::close(fd);
        return -1;
    }
    auto length = FindContentLength(header);
    if (!length) {
        error = "the answer announces no length";
        ::close(fd);
        return -1;
    }
    head.length = *length;
    return fd;
}

std::optional<std::uint32_t> PlainHttpTransfer::QueryLength(const PlainHttpSource& source,
                                                            const PlainHttpLimits& limits,
                                                            std::string* error) {
    Head head;
    std::string why;
    int fd = Open(source, limits, head, why);
    if (fd < 0) {
        if (error) *error = why;
        return std::nullopt;
    }
    ::close(fd);
    return head.length;
}

PlainHttpTransfer::~PlainHttpTransfer() {
    Cancel();
}

bool PlainHttpTransfer::Begin(const PlainHttpSource& source, const PlainHttpLimits& limits_,
                              const std::filesystem::path& target_) {
    Cancel();
    limits = limits_;
    target = target_;
    temporary = target;
    temporary += ".part";
    downloadedBytes = 0;
    lastRead = 0;
    totalBytes = 0;
    statusCode = 0;
    error.clear();
    Head head;
    socketFd = Open(source, limits, head, error);
    if (socketFd < 0) {
        state = State::Failed;
        return false;
    }
    statusCode = head.status;
    totalBytes = head.length;
    std::error_code ec;
    if (!target.parent_path().empty()) std::filesystem::create_directories(target.parent_path(), ec);
    fileFd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fileFd < 0) {
        error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
        ::close(socketFd);
        socketFd = -1;
        state = State::Failed;
        return false;
    }
    pending = std::move(head.leftover);
    if (pending.size() > totalBytes) pending.resize(totalBytes);
    state = State::Running;
    lastProgress = Now();
    return true;
}

PlainHttpTransfer::State PlainHttpTransfer::Step() {
    if (state != State::Running) return state;
    lastRead = 0;
    if (downloadedBytes >= totalBytes) {
        Finish();
        return state;
    }
    std::size_t want = std::min<std::size_t>(limits.maxStepBytes, totalBytes - downloadedBytes);
    std::string chunk;
    if (!pending.empty()) {
        std::size_t take = std::min(want, pending.size());
        chunk = pending.substr(0, take);
        pending.erase(0, take);
    } else {
        chunk.resize(want);
        ssize_t n = ::recv(socketFd, chunk.data(), want, MSG_DONTWAIT);
        if (n == 0) {
            Fail("connection closed after " + std::to_string(downloadedBytes) + " of " +
                 std::to_string(totalBytes) + " bytes");
            return state;
        }
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Fail(std::string("receiving failed: ") + std::strerror(errno));
            } else if (Now() - lastProgress > limits.bodyTimeout) {
                Fail("no data for " + std::to_string(limits.bodyTimeout) + " s");
            }
            return state;
        }
        chunk.resize(static_cast<std::size_t>(n));
    }
    std::string_view rest = chunk;
    while (!rest.empty()) {
        ssize_t w = ::write(fileFd, rest.data(), rest.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            Fail("cannot write " + temporary.string() + ": " + std::strerror(errno));
            return state;
        }
        rest.remove_prefix(static_cast<std::size_t>(w));
    }
    lastRead = static_cast<std::uint32_t>(chunk.size());
    downloadedBytes += lastRead;
    lastProgress = Now();
    if (downloadedBytes >= totalBytes) Finish();
    return state;
}

bool PlainHttpTransfer::Finish() {
    if (::fsync(fileFd) != 0 || ::close(fileFd) != 0) {
        fileFd = -1;
        Fail("cannot write " + temporary.string());
        return false;
    }
    fileFd = -1;
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        Fail("cannot move the download into place: " + ec.message());
        return false;
    }
    if (int dir =
            ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    CloseAll();
    state = State::Complete;
    return true;
}

void PlainHttpTransfer::Fail(std::string why) {
    error = std::move(why);
    CloseAll();
    std::error_code ec;
    if (!temporary.empty()) std::filesystem::remove(temporary, ec);
    state = State::Failed;
}

void PlainHttpTransfer::CloseAll() {
    if (socketFd >= 0) ::close(socketFd);
    if (fileFd >= 0) ::close(fileFd);
    socketFd = -1;
    fileFd = -1;
    pending.clear();
}

void PlainHttpTransfer::Cancel() {
    if (state == State::Running)
        Fail("cancelled");
    else
        CloseAll();
}

} // namespace kami
