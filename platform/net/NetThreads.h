#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kami::net {

using Clock = std::chrono::steady_clock;

// The background threads of the network layer that end on their own once asked to (an upload,
// an expansion download). They are never joined by the main thread: each one counts itself in and
// out, so that the exit can wait for them for a bounded time and then leave.
void WorkerStarted();
void WorkerEnded();
// True when every worker ended before `deadline`.
bool WaitForWorkers(Clock::time_point deadline);
// Set once at exit: every worker gives up what it is doing.
std::atomic<bool>& ShuttingDown();

// The IPv4 addresses of `host`, looked up on a thread of its own so that a name server that never
// answers costs the caller no more than `deadline` (or until `cancel` is set). The lookup thread is
// left to finish by itself; it touches nothing of the caller's. Empty with `error` on failure.
std::vector<sockaddr_in> ResolveWithin(const std::string& host, std::uint16_t port,
                                       Clock::time_point deadline, const std::atomic<bool>& cancel,
                                       std::string& error);

} // namespace kami::net
