#pragma once
// Date-times as the alarm records and danger objects keep them: days since
// 30 December 1899 00:00, the fraction being the time of day.
#include <optional>
#include <string_view>

// Now, in local time (milliseconds resolution).
double LocalDateTimeNow();

// Midnight at the start of a civil date; nullopt for an impossible date.
std::optional<double> DateTimeFromDate(int year, int month, int day);
