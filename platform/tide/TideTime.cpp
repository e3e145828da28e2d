#include "platform/tide/TideTime.h"

#include <cmath>

namespace tide {

namespace {
constexpr double kSecondsPerDay = 86400.0;
// Julian day of 1970-01-01 00:00 UTC.
constexpr double kJulianDayOfUnixEpoch = 2440587.5;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// Counts days in 400-year eras starting on March 1st, so that the leap day is the last
// day of its year and month lengths follow a fixed pattern.
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Normalise the month first so that any month number is accepted.
    std::int64_t y = year + FloorDiv(month - 1, 12);
    const std::int64_t m = month - 1 - 12 * FloorDiv(month - 1, 12) + 1;  // 1..12
    if (m <= 2) --y;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                          // [0, 399]
    const std::int64_t mp = (m + 9) % 12;                            // March = 0
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;           // may exceed a month
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // [0, 146096]
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

double SecondsFromCivil(int year, int month, int day, double hours) {
    return static_cast<double>(DaysFromCivil(year, month, day)) * kSecondsPerDay + hours * 3600.0;
}

CivilMoment CivilFromSeconds(double seconds) {
    const double days = std::floor(seconds / kSecondsPerDay);
    CivilMoment m;
    m.date = CivilFromDays(static_cast<std::int64_t>(days));
    m.hours = (seconds - days * kSecondsPerDay) / 3600.0;
    if (m.hours >= 24.0) m.hours = 0.0;  // rounding at the very end of a day
    return m;
}

double JulianDayFromSeconds(double seconds) { return kJulianDayOfUnixEpoch + seconds / kSecondsPerDay; }

double YearStartSeconds(int year) { return SecondsFromCivil(year, 1, 1, 0.0); }

int YearOfSeconds(double seconds) { return CivilFromSeconds(seconds).date.year; }

}  // namespace tide
