/*
 * Converts between 100-nanosecond tick counts and calendar fields, and reads the current time as
 * ticks. Now builds on UtcNow, so both follow the same clock. FromCivil checks its fields before
 * the day arithmetic, while ToCivil runs that arithmetic backwards and checks nothing.
 */
#include "platform/nrbf/DateTime.h"

#include "platform/engine/Clock.h"

#include <chrono>
#include <ctime>

namespace kami {
namespace {

// Days from 0001-01-01 to the given date (Howard Hinnant's days-from-civil, shifted to year 1).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. For 0001-01-01 this gives y = 0, doy = 306 and a result of 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719162 days lie between 0001-01-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

DateTime DateTime::UtcNow() {
    using namespace std::chrono;
    // The game's wall clock, so that a run with a pinned clock (a scenario, a replay) stores the
    // same dates every time.
    auto sinceEpoch = duration_cast<microseconds>(Clock::Now().time_since_epoch()).count();
    // One microsecond is 10 ticks, so the last decimal digit of the count is always 0.
    return {kUnixEpochTicks + sinceEpoch * 10, Kind::Utc};
}

DateTime DateTime::Now() {
    DateTime utc = UtcNow();
    std::time_t seconds = static_cast<std::time_t>((utc.ticks - kUnixEpochTicks) / TicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The offset is added to the full tick count, not to the whole seconds above, which keeps the
    // sub-second part.
    return {utc.ticks + static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond, Kind::Local};
}

bool DateTime::FromCivil(const Civil& c, Kind kind, DateTime& out) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays. On failure, out is left untouched.
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1) return false;
    int monthDays = kDays[c.month - 1] + (c.month == 2 && IsLeap(c.year) ? 1 : 0);
    if (c.day > monthDays || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 ||
        c.second > 59 || c.subSecondTicks < 0 || c.subSecondTicks >= TicksPerSecond)
        return false;
    std::int64_t days = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
    out.ticks =
        days * TicksPerDay + (c.hour * 3600 + c.minute * 60 + c.second) * TicksPerSecond + c.subSecondTicks;
    out.kind = kind;
    return true;
}

DateTime::Civil DateTime::ToCivil() const {
    // Civil-from-days, inverse of DaysFromCivil.
    std::int64_t days = ticks / TicksPerDay;
    std::int64_t rest = ticks % TicksPerDay;
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections remove leap days before dividing: the last day of an era, doe = 146096,
    // gives 145999 / 365 = 399, where plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0: doy 306 gives mp = 10, hence day 1 of month 1.
    const unsigned mp = (5 * doy + 2) / 153;
    Civil c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2));
    std::int64_t seconds = rest / TicksPerSecond;
    c.subSecondTicks = rest % TicksPerSecond;
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    return c;
}

} // namespace kami
