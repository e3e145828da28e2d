#include "alarms/TDangerObject.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "alarms/LocalDateTime.h"

namespace danger {

bool IsNonEncDatabase(const std::string& databaseName) {
    return databaseName == "World" || databaseName == "Professional+";
}

}  // namespace danger

namespace {

constexpr std::array<std::int32_t, 30> kCautionAreaClasses = {4,   20,  23,  25,  27,  41,  46,  48,  51,  56,
                                                              66,  67,  68,  82,  83,  88,  92,  96,  109, 110,
                                                              112, 120, 133, 145, 146, 147, 148, 149, 150, 152};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// A whole text read as a decimal number, independent of the user's locale.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An attribute's value as a number; an absent, empty (S-57 "unknown") or unreadable
// value counts as absent.
std::optional<double> NumberAttribute(const AttributeLookup& attribute, std::uint16_t code) {
    const auto text = attribute(code);
    return text ? ParseNumber(*text) : std::nullopt;
}

// printf's "%.3g", without the user's locale.
std::string ThreeDigits(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

int Digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The date-time range [first, end) of an S-57 date: CCYYMMDD is one day, CCYYMM one
// month, CCYY one year. Periodic forms without a year ("--MMDD") and anything else
// give nullopt.
std::optional<std::pair<double, double>> DateRange(std::string_view text) {
    text = Trim(text);
    if (text.size() != 8 && text.size() != 6 && text.size() != 4) return std::nullopt;
    const int year = Digits(text.substr(0, 4));
    const int month = text.size() >= 6 ? Digits(text.substr(4, 2)) : 0;
    const int day = text.size() == 8 ? Digits(text.substr(6, 2)) : 0;
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    std::optional<double> first, end;
    if (text.size() == 8) {
        first = DateTimeFromDate(year, month, day);
        if (first) end = *first + 1.0;
    } else if (text.size() == 6) {
        first = DateTimeFromDate(year, month, 1);
        end = month == 12 ? DateTimeFromDate(year + 1, 1, 1) : DateTimeFromDate(year, month + 1, 1);
    } else {
        first = DateTimeFromDate(year, 1, 1);
        end = DateTimeFromDate(year + 1, 1, 1);
    }
    if (!first || !end) return std::nullopt;
    return std::make_pair(*first, *end);
}

// The first of two date attributes that is present (the second only when the first is absent).
std::optional<std::pair<double, double>> DateAttribute(const AttributeLookup& attribute, std::uint16_t code,
                                                       std::uint16_t fallback) {
    auto text = attribute(code);
    if (!text) text = attribute(fallback);
    return text ? DateRange(*text) : std::nullopt;
}

}  // namespace

bool IsCautionAreaClass(std::int32_t classCode) {
    return std::find(kCautionAreaClasses.begin(), kCautionAreaClasses.end(), classCode) != kCautionAreaClasses.end();
}

TDangerObject TDangerObject::FailureMarker(double now, std::int32_t leg, bool waypoint, std::string reason) {
    TDangerObject marker;
    marker.failureReason = std::move(reason);
    marker.classCode = danger::kFailedCheckClass;
    marker.timeStamp = now;
    marker.legIndex = leg;
    marker.onWaypoint = waypoint;
    return marker;
}

int TDangerObject::SetFromGeoObject(const ObjectKey& objectKey, std::string database, std::int32_t objectClass,
                                    bool isArea, const AttributeLookup& attribute, double now) {
    using namespace danger;
    key = objectKey;
    databaseName = std::move(database);
    classCode = objectClass;
    area = isArea;
    timeStamp = now;
    depthText.clear();
    clearance = false;
    if (!attribute) return 0;

    auto sounding = NumberAttribute(attribute, kVALSOU);
    if (!sounding) sounding = NumberAttribute(attribute, kVALDCO);
    if (sounding) {
        depthText = ThreeDigits(*sounding);
    } else if (const auto drval1 = NumberAttribute(attribute, kDRVAL1)) {
        depthText = ThreeDigits(*drval1);
        if (const auto drval2 = NumberAttribute(attribute, kDRVAL2)) depthText += " to " + ThreeDigits(*drval2);
    } else {
        for (std::uint16_t code : {kVERCSA, kVERCLR, kVERCCL, kVERCOP}) {
            if (const auto height = NumberAttribute(attribute, code)) {
                // A clearance is shown negative.
                depthText = "-" + ThreeDigits(*height);
                clearance = true;
                break;
            }
        }
    }

    // The start date counts from its first moment, the end date to its last: an
    // object whose end date is today is still in force today.
    const auto start = DateAttribute(attribute, kDATSTA, kPERSTA);
    notYetValid = start && start->first > now;
    const auto end = DateAttribute(attribute, kDATEND, kPEREND);
    expired = end && end->second <= now;
    return 0;
}

bool TDangerObject::IsExcusedByClearance(double shipHeight) const {
    if (!danger || !clearance || depthText.size() < 2 || depthText.front() != '-') return false;
    const auto height = ParseNumber(std::string_view(depthText).substr(1));
    return height && *height > shipHeight;
}

bool TDangerObject::IsReported(DangerSearch search, double shipHeight) const {
    if (IsFailureMarker()) return true;
    if (IsExcusedByClearance(shipHeight)) return false;
    if (expired) return false;
    return search == DangerSearch::RouteCheck || !notYetValid;
}
