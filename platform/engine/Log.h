#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace kami {

enum class LogLevel { Info, Warning, Error };

// One line per message, to standard error and to any sink the app installs (the debug log).
// Never pass a secret: nothing here is filtered.
class Log final {
public:
    using Sink = void (*)(LogLevel, std::string_view);
    static void Write(LogLevel level, std::string_view message);
    static void SetSink(Sink sink);
    // Silences standard error (tests that provoke errors on purpose); sinks still receive lines.
    static void SetQuiet(bool quiet);
    // Logs `message` only the first time `key` is seen in this process.
    static void Once(std::string_view key, LogLevel level, std::string_view message);
};

inline void LogInfo(std::string_view m) {
    Log::Write(LogLevel::Info, m);
}
inline void LogWarning(std::string_view m) {
    Log::Write(LogLevel::Warning, m);
}
inline void LogError(std::string_view m) {
    Log::Write(LogLevel::Error, m);
}

} // namespace kami
