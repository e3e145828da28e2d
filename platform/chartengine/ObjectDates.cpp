/*
 * Decides whether a chart object is in place on some day of a span. Attribute texts are parsed
 * into dates whose missing parts are 0, those parts are widened to the first or last day they can
 * mean, and the limits are compared as whole OLE day numbers. Absolute limits narrow the span; a
 * season without years is looked for day by day in what is left of it.
 */
#include "platform/chartengine/ObjectDates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QDate>

namespace chartengine {

namespace {

// Julian day number of 1899-12-30, the OLE day 0.
constexpr std::int64_t kOleEpochJulianDay = 2415019;
// A season repeating every year may hold only 29 February; the longest run of days
// without one (across a century year that is no leap year) is eight years.
constexpr std::int64_t kSeasonSearchDays = 8 * 366 + 2;

int DaysInMonth(int year, int month) {
    // Any leap year stands in for "every year", so that --0229 is a possible day.
    return QDate(year != 0 ? year : 2000, month, 1).daysInMonth();
}

// Missing parts widen downwards: 202403 gives 1 March 2024. The year must be set, since QDate
// knows no year 0.
std::int64_t FirstDay(const S57Date& d) { return DayNumber(d.year, d.month ? d.month : 1, d.day ? d.day : 1); }

// The counterpart for an end date: 202402 gives 29 February 2024 and 2024 gives 31 December.
std::int64_t LastDay(const S57Date& d) {
    const int month = d.month ? d.month : 12;
    return DayNumber(d.year, month, d.day ? d.day : DaysInMonth(d.year, month));
}

// A season repeating every year (keys month * 100 + day) or every month (keys day).
struct Season {
    bool yearly = true;
    int start = 0;
    int end = 0;

    bool Contains(const QDate& date) const {
        const int key = yearly ? date.month() * 100 + date.day() : date.day();
        // A start after the end wraps over the turn. With --1101 to --0331 the keys are 1101 and
        // 331: 1215 passes the first test, 210 the second, and 701 neither.
        return start <= end ? start <= key && key <= end : key >= start || key <= end;
    }
};

// The repeating season of two bounds; none when they do not make one (a monthly
// season whose bounds do not both name a day).
std::optional<Season> SeasonOf(const S57Date& from, const S57Date& to) {
    // A missing end day becomes 31 even in a short month. Keys are only compared, so 231 simply
    // lies after every real day of February.
    if (from.month && to.month)
        return Season{true, from.month * 100 + (from.day ? from.day : 1), to.month * 100 + (to.day ? to.day : 31)};
    if (from.day && to.day) return Season{false, from.day, to.day};
    return std::nullopt;
}

bool SeasonMeets(const Season& season, std::int64_t first, std::int64_t last) {
    // The longest gap, 29 February 1896 to 29 February 1904, is 2921 days and fits in the 2930
    // searched, so the cap misses no season yet bounds the loop for very long spans.
    const std::int64_t stop = std::min(last, first + kSeasonSearchDays);
    QDate date = QDate::fromJulianDay(first + kOleEpochJulianDay);
    for (std::int64_t day = first; day <= stop; ++day, date = date.addDays(1))
        if (season.Contains(date)) return true;
    return false;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::optional<S57Date> ParseS57Date(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t dashes = 0;
    while (dashes < text.size() && text[dashes] == '-') ++dashes;
    const std::string_view digits = text.substr(dashes);
    if (!AllDigits(digits)) return std::nullopt;
    const std::size_t n = digits.size();
    bool hasYear = false, hasMonth = false, hasDay = false;
    // Dashes and digit count must be read together: four digits are a year without dashes, but a
    // month and day after two.
    if (dashes == 0 && (n == 8 || n == 6 || n == 4)) {
        hasYear = true, hasMonth = n >= 6, hasDay = n == 8;
    } else if (dashes == 2 && (n == 4 || n == 2)) {
        hasMonth = true, hasDay = n == 4;
    } else if ((dashes == 3 || dashes == 4) && n == 2) {
        hasDay = true;
    } else {
        return std::nullopt;
    }
    S57Date d;
    std::string_view rest = digits;
    // Takes digits off the front, so the checks below must run in the order year, month, day.
    auto take = [&rest](std::size_t count) {
        const int v = Number(rest.substr(0, count));
        rest.remove_prefix(count);
        return v;
    };
    // Year 0000 is refused because 0 marks a part left out.
    if (hasYear && (d.year = take(4)) < 1) return std::nullopt;
    if (hasMonth && ((d.month = take(2)) < 1 || d.month > 12)) return std::nullopt;
    if (hasDay && ((d.day = take(2)) < 1 || d.day > (d.month ? DaysInMonth(d.year, d.month) : 31))) return std::nullopt;
    return d;
}

std::int64_t DayNumber(int year, int month, int day) {
    return QDate(year, month, day).toJulianDay() - kOleEpochJulianDay;
}

std::optional<std::int64_t> DayOfOleDate(double oleDate) {
    // NaN would pass both range comparisons below, and converting it to an integer is undefined.
    if (!std::isfinite(oleDate)) return std::nullopt;
    static const double first = static_cast<double>(DayNumber(1, 1, 1));
    static const double end = static_cast<double>(DayNumber(9999, 12, 31) + 1);
    if (oleDate < first || oleDate >= end) return std::nullopt;
    // Floor rather than truncation matters before the epoch: -1.25 falls on day -2, not -1.
    return static_cast<std::int64_t>(std::floor(oleDate));
}

bool PresentDuring(const ChartObject& object, DaySpan span) {
    const std::string *datsta = nullptr, *datend = nullptr, *persta = nullptr, *perend = nullptr;
    for (const Attribute& a : object.attributes) {
        switch (a.code) {
            case kAttrDATSTA:
                datsta = &a.value;
                break;
            case kAttrDATEND:
                datend = &a.value;
                break;
            case kAttrPERSTA:
                persta = &a.value;
                break;
            case kAttrPEREND:
                perend = &a.value;
                break;
            default:
                break;
        }
    }
    if (!datsta && !datend && !persta && !perend) return true;

    std::int64_t first = span.first, last = span.last;
    auto parse = [](const std::string* text) { return text ? ParseS57Date(*text) : std::nullopt; };
    if (const auto d = parse(datsta); d && d->year) first = std::max(first, FirstDay(*d));
    if (const auto d = parse(datend); d && d->year) last = std::min(last, LastDay(*d));

    const std::optional<S57Date> from = parse(persta), to = parse(perend);
    std::optional<Season> season;
    if (from && to) {
        if (from->year && to->year) {
            const std::int64_t start = FirstDay(*from), end = LastDay(*to);
            if (start <= end) {
                first = std::max(first, start);
                last = std::min(last, end);
            }
        } else {
            season = SeasonOf(*from, *to);
        }
    } else if (from && from->year) {
        first = std::max(first, FirstDay(*from));
    } else if (to && to->year) {
        last = std::min(last, LastDay(*to));
    }
    // The limits may leave no day at all, for instance when DATSTA comes after DATEND.
    if (first > last) return false;
    return !season || SeasonMeets(*season, first, last);
}

}  // namespace chartengine
