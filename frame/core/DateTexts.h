#pragma once
// Dates and times as the windows show them: in numbers ("15.12.2026", "20:55:07"), the
// same in every language. The system's locale is never asked: it would name months and
// days, and add AM/PM or a time zone, in its own language whatever language the program
// speaks.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The display format of dates and date pickers (QDate::toString, QDateEdit).
inline constexpr const char* kDateFormat = "dd.MM.yyyy";
// The display format of times of day with seconds, and without.
inline constexpr const char* kTimeFormat = "HH:mm:ss";
inline constexpr const char* kShortTimeFormat = "HH:mm";

// "dd.MM.yyyy"; empty for an invalid date.
QString DateText(const QDate& date);
// "HH:mm:ss"; empty for an invalid time.
QString TimeText(const QTime& time);
// "HH:mm"; empty for an invalid time.
QString ShortTimeText(const QTime& time);
// "dd.MM.yyyy HH:mm"; empty for an invalid date-time.
QString DateTimeText(const QDateTime& dateTime);
