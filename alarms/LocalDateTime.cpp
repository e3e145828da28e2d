#include "alarms/LocalDateTime.h"

#include <chrono>
#include <ctime>

#include "frame/core/TextFormat.h"

std::optional<double> DateTimeFromDate(int year, int month, int day) {
    using namespace std::chrono;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return DateValueFromDate(year, month, day);
}

double LocalDateTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    const double midnight = DateTimeFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0.0);
    const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + millis / 1000.0;
    return midnight + secondsOfDay / 86400.0;
}
