/*
 * Turns load results into message texts and converts times between Unix seconds, calendar fields,
 * OLE dates and text. The conversions share one offset, the OLE day number of the Unix epoch, and
 * none of them applies a time zone.
 */
#include "platform/weatherengine/WeatherTypes.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace weatherengine {

namespace {
// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochOle = 25569.0;
}  // namespace

const char* LoadResultText(HRESULT hr) {
    switch (hr) {
        case WE_E_FILE_NOT_FOUND:
            return "File is not found.";
        case WE_E_WRONG_FORMAT:
            return "Corrupted or wrong format file.";
        case WE_E_NO_ACCESS:
            return "The file data cannot be accessed.";
        case WE_E_NO_COMPONENT:
            return "The internal component processing the weather data cannot be created.";
        case WE_E_CYCLONE_FORMAT:
            return "Wrong format of cyclones data.";
        case WE_E_CYCLONE_VALUES:
            return "Wrong point values in cyclones.";
        default:
            return "";
    }
}

double OleDateFromUnix(double unixSeconds) { return kUnixEpochOle + unixSeconds / 86400.0; }

double UnixFromOleDate(double oleDate) { return (oleDate - kUnixEpochOle) * 86400.0; }

double OleDateFromCalendar(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // A day past the month's end runs on into the next month, so 30 February 2023 becomes 2 March.
    // The time of day is a plain sum, so hour 24 gives the next midnight.
    const auto days = sys_days{ymd}.time_since_epoch().count();
    return kUnixEpochOle + static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

std::string FormatOleDate(double oleDate) {
    using namespace std::chrono;
    // Rounding comes before the split into day and minute, so 23:59:40 carries into 00:00 of the
    // next day.
    const double totalMinutes = std::round((oleDate - kUnixEpochOle) * 1440.0);
    // Floor keeps the minute within 0 to 1439 before 1970 too: -30 minutes gives day -1 and minute
    // 1410, shown as 23:30.
    const auto dayCount = static_cast<long long>(std::floor(totalMinutes / 1440.0));
    const auto minuteOfDay = static_cast<int>(totalMinutes - static_cast<double>(dayCount) * 1440.0);
    const year_month_day ymd{sys_days{days{dayCount}}};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), minuteOfDay / 60,
                  minuteOfDay % 60);
    return buf;
}

}  // namespace weatherengine
