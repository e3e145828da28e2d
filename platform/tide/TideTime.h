#pragma once
// Calendar arithmetic for tide predictions: UTC moments as seconds since
// 1970-01-01 00:00 UTC (double), proleptic Gregorian calendar, no leap seconds.
#include <cstdint>

namespace tide {

// Days since 1970-01-01 of a civil date (month 1..12, day 1..31; out-of-range days
// roll over, so day 0 is the last day of the previous month).
std::int64_t DaysFromCivil(int year, int month, int day);

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};
CivilDate CivilFromDays(std::int64_t days);

// UTC seconds of a date and time of day (hours, may be fractional or outside 0..24).
double SecondsFromCivil(int year, int month, int day, double hours);

// A moment split into its date and the time of day in hours [0, 24).
struct CivilMoment {
    CivilDate date;
    double hours = 0.0;
};
CivilMoment CivilFromSeconds(double seconds);

// Julian day (UT) of a moment.
double JulianDayFromSeconds(double seconds);

// Start of a year (January 1st 00:00 UTC) in seconds, and the year of a moment.
double YearStartSeconds(int year);
int YearOfSeconds(double seconds);

}  // namespace tide
