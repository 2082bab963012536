/*
 * Prints a message to standard error, then hands it to the sink if one is set. A single mutex
 * covers that whole step and also the set of keys already logged.
 */
#include "platform/engine/Log.h"

#include <mutex>
#include <set>

namespace kami {
namespace {
Log::Sink sink = nullptr;
bool quiet = false;
std::mutex mutex;
} // namespace

void Log::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex);
    if (!quiet) {
        const char* prefix = level == LogLevel::Error     ? "error: "
                             : level == LogLevel::Warning ? "warning: "
                                                          : "";
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
    }
    // The sink runs with the mutex held, so it must not log through this class.
    if (sink) sink(level, message);
}

void Log::SetSink(Sink s) {
    sink = s;
}
void Log::SetQuiet(bool q) {
    quiet = q;
}

void Log::Once(std::string_view key, LogLevel level, std::string_view message) {
    static std::set<std::string, std::less<>> seen;
    {
        // The lock ends with this scope because Write takes the same non-recursive mutex.
        std::lock_guard lock(mutex);
        if (seen.count(key)) return;
        seen.emplace(key);
    }
    Write(level, message);
}

} // namespace kami
