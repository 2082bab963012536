#pragma once

#include <compare>
#include <cstdint>

namespace kami {

// A calendar date and time as the save record stores it: 100-nanosecond ticks since
// 0001-01-01 00:00 of the proleptic Gregorian calendar, and what the ticks are relative to.
struct DateTime {
    enum class Kind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguousDst = 3 };

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999

    std::int64_t ticks = 0; // 0 is the smallest representable date-time
    Kind kind = Kind::Unspecified;

    // The stored 64-bit form: ticks in the low 62 bits, the kind in the two top bits.
    [[nodiscard]] static constexpr DateTime FromBinary(std::uint64_t raw) {
        return {static_cast<std::int64_t>(raw & ((std::uint64_t{1} << 62) - 1)),
                static_cast<Kind>(raw >> 62)};
    }
    [[nodiscard]] constexpr std::uint64_t ToBinary() const {
        return (static_cast<std::uint64_t>(ticks) & ((std::uint64_t{1} << 62) - 1)) |
               (static_cast<std::uint64_t>(kind) << 62);
    }

    // The wall clock, in local time (kind Local) or UTC.
    [[nodiscard]] static DateTime Now();
    [[nodiscard]] static DateTime UtcNow();

    struct Civil {
        int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
        std::int64_t subSecondTicks = 0;
    };
    // Fails (returns false) for fields out of range or a date outside 0001..9999.
    [[nodiscard]] static bool FromCivil(const Civil& civil, Kind kind, DateTime& out);
    [[nodiscard]] Civil ToCivil() const;

    constexpr auto operator<=>(const DateTime&) const = default;
};

// A signed duration in 100-nanosecond ticks.
struct TimeSpan {
    std::int64_t ticks = 0;
    constexpr auto operator<=>(const TimeSpan&) const = default;
};

} // namespace kami
