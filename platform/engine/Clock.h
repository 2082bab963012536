#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kami {

// A calendar date and time of day, to the millisecond.
struct CivilTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    constexpr bool operator==(const CivilTime&) const = default;
};

// The wall clock, for what the game shows or stores as a date (save times, the time service,
// re-seeding the generator). Game logic takes its time from the engine clock (Time), never from
// here. Tests may pin the clock.
class Clock final {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    [[nodiscard]] static TimePoint Now();
    [[nodiscard]] static CivilTime UtcNow();
    [[nodiscard]] static CivilTime LocalNow();
    [[nodiscard]] static CivilTime ToUtc(TimePoint t);
    [[nodiscard]] static CivilTime ToLocal(TimePoint t);
    // Pins Now() to `t` (nullopt: the real clock again).
    static void Pin(std::optional<TimePoint> t);
};

} // namespace kami
