#pragma once
// Date-dependent chart objects. Four S-57 attributes limit when an object is in place:
// DATSTA and DATEND (it exists from / until that day) and PERSTA and PEREND (the
// season in which it is in place, e.g. a buoy laid out only in summer). A pass shows
// an object only when it is in place on at least one day of the pass's day span
// (DrawProperties::DateSpan).
//
// Days are whole days of the OLE date form: a date-time t (days since 1899-12-30, the
// fraction being the time of day) falls on day floor(t). Every comparison is of whole
// calendar days with both ends included: an object whose DATEND is today is still shown
// today, one whose DATSTA is tomorrow is not.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

// S-57 attribute codes of the date attributes.
constexpr std::uint16_t kAttrDATEND = 85;
constexpr std::uint16_t kAttrDATSTA = 86;
constexpr std::uint16_t kAttrPEREND = 118;
constexpr std::uint16_t kAttrPERSTA = 119;

// A date attribute as S-57 writes it, the parts left out being 0:
//   CCYYMMDD  a day              CCYYMM  a month        CCYY  a year
//   --MMDD    a day of every year                       --MM  a month of every year
//   ---DD     a day of every month (also written ----DD)
struct S57Date {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const S57Date&) const = default;
};
// None for an empty, malformed or impossible value ("20231301", "20230230", "--0230",
// "2023-01-01"). Spaces around the value are ignored. 29 February of every year is
// possible.
std::optional<S57Date> ParseS57Date(std::string_view text);

// The OLE day number of a calendar date (1899-12-30 is day 0); the date must be valid.
std::int64_t DayNumber(int year, int month, int day);
// The day of an OLE date-time: floor(t). None for a value that is not finite or lies
// outside the years 1 to 9999.
std::optional<std::int64_t> DayOfOleDate(double oleDate);

// An inclusive span of OLE day numbers (first <= last).
struct DaySpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Whether the object is in place on at least one day of the span:
// - DATSTA / DATEND: the object's days are those from DATSTA to DATEND (a truncated
//   date counts from the first day of its month or year, or to the last one); a
//   value without a year names no day and restricts nothing;
// - PERSTA / PEREND with years: the same, a second absolute limit;
// - PERSTA / PEREND without years: a season repeating every year (by month and day;
//   --MM counts from the first to the last day of its month) or, when either has no
//   month, every month (by day of month). A season whose start comes after its end
//   runs over the turn of the year (or month): --1101 to --0331 is November to March.
// A value that cannot be read restricts nothing: the object is shown as if it were
// absent. A repeating season needs both ends; with only one it restricts nothing.
// An absolute PERSTA/PEREND pair whose start comes after its end restricts nothing.
// An object without date attributes is always in place.
bool PresentDuring(const ChartObject& object, DaySpan span);

}  // namespace chartengine
