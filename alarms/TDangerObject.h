#pragma once
// The record in which the look-ahead and the route check report each chart object
// they found, the caution-area class filter, and what decides whether a found
// object is reported at all.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alarms/TAlarm.h"

namespace danger {

constexpr std::int32_t kUnreadClass = -1;           // the object could not be read
constexpr std::int32_t kFailedCheckClass = -27000;  // a search step failed, or a leg was not checked

// Key of the failure marker the workers put among the found objects.
inline constexpr ObjectKey kFailureMarkerKey = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// S-57 attribute codes read for the depth text and the validity dates.
constexpr std::uint16_t kDATEND = 85, kDATSTA = 86, kDRVAL1 = 87, kDRVAL2 = 88, kPEREND = 118, kPERSTA = 119,
                        kVALDCO = 174, kVALSOU = 179, kVERCLR = 181, kVERCCL = 182, kVERCOP = 183, kVERCSA = 184;

// Chart databases that are not official ENC data.
bool IsNonEncDatabase(const std::string& databaseName);

}  // namespace danger

// True for the classes that are caution areas (anchorage area, restricted area,
// traffic separation scheme parts, ...); every other class is a danger.
bool IsCautionAreaClass(std::int32_t classCode);

// Which search an object was found by: they differ in which time-limited objects count.
enum class DangerSearch { LookAhead, RouteCheck };

// An attribute of a chart object by S-57 attribute code, in its S-57 text form
// (numbers in decimal text, dates as CCYYMMDD); nullopt when the object lacks it.
using AttributeLookup = std::function<std::optional<std::string>(std::uint16_t code)>;

struct TDangerObject {
    ObjectKey key{};                                // the object's key within its database
    std::string databaseName;                       // empty for a failure marker
    std::int32_t classCode = danger::kUnreadClass;  // S-57 class code, or the two special codes
    bool danger = false;                            // found as a danger (true) or as a caution (false)
    bool area = false;                              // geometry is an area
    bool expired = false;                           // the end date lies before now
    bool notYetValid = false;                       // the start date lies after now
    std::string depthText;                          // "4.25", "5 to 10", "-35" (clearance), or empty
    // The depth text is an overhead clearance: only then may the ship's height excuse it.
    // (A drying height is also negative and must never be excused.)
    bool clearance = false;
    double timeStamp = 0.0;      // date-time when the object was last found
    std::int32_t legIndex = -1;  // route-check leg (waypoint index); -1 for the look-ahead
    bool onWaypoint = false;     // route check: found in the turning area of the waypoint
    // Failure markers: why the leg was not checked ("leg too long", "no chart", "search
    // failed"); empty when not known.
    std::string failureReason;

    // A record for a failed search step or an unchecked leg.
    static TDangerObject FailureMarker(double now, std::int32_t legIndex = -1, bool onWaypoint = false,
                                       std::string reason = {});
    bool IsFailureMarker() const { return classCode == danger::kFailedCheckClass; }

    // Fills the record from a found chart object: key, database, class, area flag, time stamp, the
    // depth text (sounding, depth range or clearance, three significant digits) and the
    // validity flags against now (a date-time). Dates that cannot be read leave the
    // object counted as valid. Returns 0.
    int SetFromGeoObject(const ObjectKey& objectKey, std::string database, std::int32_t objectClass, bool isArea,
                         const AttributeLookup& attribute, double now);

    // True when an overhead clearance is higher than the ship (metres above the
    // waterline): such a danger is dropped.
    bool IsExcusedByClearance(double shipHeight) const;

    // Whether a found object is reported (listed, and for look-ahead dangers, highlighted).
    // Dangers clear of the ship by their clearance are dropped; the look-ahead drops
    // objects outside their dates, the route check only expired ones (a not-yet-valid
    // object may be valid when the ship gets there). Failure markers are always reported.
    // The look-ahead must apply this before it highlights an object, so that an expired
    // object is never drawn as a danger.
    bool IsReported(DangerSearch search, double shipHeight) const;
};

using DangerList = std::vector<TDangerObject>;
