/*
 * Counts the detached background threads so that exit can wait for them up to a deadline, holds
 * the process-wide stop flag, and looks up host names without letting a slow name server hold up
 * the caller. Setting the flag makes a lookup give up early, and a thread that counts itself out
 * wakes whoever waits for the count to reach zero. A lookup runs on a further thread that is not
 * in the count; it shares only a small result block with its caller.
 */
#include "platform/net/NetThreads.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace kami::net {
namespace {

struct Workers {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

Workers& TheWorkers() {
    // Never destroyed: a worker may still count itself out while the process exits.
    static auto* workers = new Workers;
    return *workers;
}

// What a lookup thread hands back; shared so that an abandoned lookup writes into memory that is
// still its own.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int code = 0;
    std::vector<sockaddr_in> addresses;
};

} // namespace

// Call this before the thread is created, not from inside it: otherwise a wait could see a count
// of zero while a new thread is still starting.
void WorkerStarted() {
    auto& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    ++w.running;
}

void WorkerEnded() {
    auto& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    --w.running;
    w.changed.notify_all();
}

// The predicate is tested before any waiting, so with no worker running this returns true even for
// a deadline already past.
bool WaitForWorkers(Clock::time_point deadline) {
    auto& w = TheWorkers();
    std::unique_lock lock(w.mutex);
    return w.changed.wait_until(lock, deadline, [&] { return w.running == 0; });
}

std::atomic<bool>& ShuttingDown() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::vector<sockaddr_in> ResolveWithin(const std::string& host, std::uint16_t port,
                                       Clock::time_point deadline, const std::atomic<bool>& cancel,
                                       std::string& error) {
    // A numeric address needs no name server.
    sockaddr_in numeric{};
    if (::inet_pton(AF_INET, host.c_str(), &numeric.sin_addr) == 1) {
        numeric.sin_family = AF_INET;
        numeric.sin_port = htons(port);
        return {numeric};
    }
    auto lookup = std::make_shared<Lookup>();
    // Host and port are captured by copy because the caller may have returned long before the name
    // server answers.
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int code = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        std::vector<sockaddr_in> addresses;
        for (addrinfo* a = code == 0 ? found : nullptr; a; a = a->ai_next)
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                sockaddr_in in{};
                std::memcpy(&in, a->ai_addr, sizeof in);
                addresses.push_back(in);
            }
        if (found) ::freeaddrinfo(found);
        // The lock is taken only to publish. Held during getaddrinfo, it would keep the waiting
        // caller from waking to look at its cancel flag.
        std::lock_guard lock(lookup->mutex);
        lookup->code = code;
        lookup->addresses = std::move(addresses);
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        if (cancel.load() || ShuttingDown().load()) {
            error = "cancelled";
            return {};
        }
        // Waking at least every 50 ms is what lets a cancel end the wait, as nothing signals the
        // condition variable for it.
        auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
        lookup->finished.wait_until(lock, slice);
        // `done` is looked at again so that an answer arriving right at the deadline still counts.
        if (!lookup->done && Clock::now() >= deadline) {
            error = "no answer from the name server for " + host;
            return {};
        }
    }
    if (lookup->code != 0 || lookup->addresses.empty()) {
        error =
            "cannot resolve " + host + ": " +
            (lookup->code != 0 ? std::string(::gai_strerror(lookup->code)) : std::string("no IPv4 address"));
        return {};
    }
    return lookup->addresses;
}

} // namespace kami::net
