/*
 * Turns dates, positions and printf arguments into the strings the reports use. Day numbers and
 * dates convert through one base date, and the long date form goes through a fixed English locale
 * while the short one is digits alone.
 */
#include "mariner/records/RecordTexts.h"

#include <QLocale>

#include <cstdarg>
#include <cstdio>

#include "frame/core/TextFormat.h"

namespace {

const QLocale& ReportLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

// Day 0 of the count; day 2 is 1 January 1900.
const QDate kDateBase(1899, 12, 30);

}  // namespace

std::string LongDateText(QDate date) {
    return ReportLocale().toString(date, QStringLiteral("dddd, d MMMM yyyy")).toStdString();
}

std::string ShortDateText(QDate date) { return date.toString(QStringLiteral("dd/MM/yyyy")).toStdString(); }

QDate LocalDate(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

QDate DateOfDays(int days) { return kDateBase.addDays(days); }

int DaysOfDate(QDate date) { return static_cast<int>(kDateBase.daysTo(date)); }

std::string LogPositionText(std::int32_t value, bool longitude) {
    std::string text = FormatLatLon(value, longitude);
    // The blank behind the degree sign, then the one before the hemisphere letter.
    const std::size_t degree = text.find("\u00B0 ");
    // The degree sign is two bytes in UTF-8, so the blank sits at degree + 2.
    if (degree != std::string::npos) text.erase(degree + 2, 1);
    if (text.size() >= 2 && text[text.size() - 2] == ' ') text.erase(text.size() - 2, 1);
    return text;
}

std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started again; the extra byte in big
    // takes the terminator and is cut off afterwards.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    return big;
}
