#pragma once
// Date and position texts of the voyage records' reports. Dates are English whatever the
// user's locale, so that the reports read the same on every station.
#include <cstdint>
#include <ctime>
#include <string>

#include <QDate>

// "Sunday, 13 December 2026".
std::string LongDateText(QDate date);
// "13/12/2026".
std::string ShortDateText(QDate date);
// The local date of a C time value.
QDate LocalDate(std::time_t t);
// The date of a date value (whole days since 30 December 1899).
QDate DateOfDays(int days);
// Whole days since 30 December 1899 of a date.
int DaysOfDate(QDate date);
// A position text of the logs: the position text of `value` (1/600000 degree) without the
// blank after the degree sign and the blank before the hemisphere ("59°30.123'N").
std::string LogPositionText(std::int32_t value, bool longitude);
// printf into a std::string ("C" conventions).
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
