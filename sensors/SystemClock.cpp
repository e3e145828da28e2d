/*
 * Reads and sets the computer clock as UTC calendar fields, and defines the globals that the
 * position handling shares.
 */
#include "sensors/SystemClock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win/Trace.h"

ISystemClock* SensorSystemClock = nullptr;
double RecordedClockOffsetSeconds = 0.0;
bool ClockOffsetRecorded = false;

SystemTimeUtc PosixSystemClock::Now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    gmtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool PosixSystemClock::SetTime(const SystemTimeUtc& t) {
    // Second 60 passes for a leap second; timegm carries it on, so 23:59:60 becomes 00:00:00 of
    // the next day.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 60)
        return false;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 2024 goes in as 124 and 2.
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    const time_t seconds = timegm(&tm);
    if (seconds == time_t(-1)) return false;
    timespec ts{seconds, 0};
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        platform::Trace(std::string("<PosixSystemClock::SetTime> refused: ") + std::strerror(errno));
        return false;
    }
    return true;
}
