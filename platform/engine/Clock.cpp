/*
 * Supplies wall-clock time and splits it into calendar fields. Now() alone consults the pinned
 * moment, so UtcNow and LocalNow follow the pin, while ToUtc and ToLocal convert whatever they are
 * given.
 */
#include "platform/engine/Clock.h"

#include <ctime>

namespace kami {
namespace {
std::optional<Clock::TimePoint> pinned;

CivilTime FromTm(const std::tm& tm, Clock::TimePoint t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of the count, so before 1970 a -1 becomes 999 and the field
    // stays within 0 to 999.
    if (ms < 0) ms += 1000;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}
} // namespace

Clock::TimePoint Clock::Now() {
    return pinned ? *pinned : std::chrono::system_clock::now();
}

CivilTime Clock::ToUtc(TimePoint t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return FromTm(tm, t);
}

CivilTime Clock::ToLocal(TimePoint t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    return FromTm(tm, t);
}

CivilTime Clock::UtcNow() {
    return ToUtc(Now());
}
CivilTime Clock::LocalNow() {
    return ToLocal(Now());
}
void Clock::Pin(std::optional<TimePoint> t) {
    pinned = t;
}

} // namespace kami
