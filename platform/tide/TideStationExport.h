#pragma once
// The stations of the harmonics file as chart objects of the tide data set of a
// supplementary database: tide stations (class 53362) and tidal stream stations
// (class 53360), each a point with its object name (attribute 116) and its time offset
// (attribute 54017: hours that, added to the station's local time, give GMT).
// The chart store builds its objects from this list; the tide window later finds the
// station again by its name (TideDatabase::FindByName).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "platform/tide/TideDatabase.h"

namespace tide {

constexpr std::uint16_t kTideStationClass = 53362;
constexpr std::uint16_t kTidalStreamStationClass = 53360;
constexpr std::uint16_t kObjectNameAttribute = 116;
constexpr std::uint16_t kStationTimeOffsetAttribute = 54017;
// The supplementary data set that holds the tide objects.
constexpr int kTideSupplementaryDataSet = 183;

struct TideStationAttribute {
    std::uint16_t code = 0;
    std::string value;  // text form, numbers in the "C" locale
};

struct TideStationObject {
    std::uint16_t classCode = kTideStationClass;
    int recordNumber = -1;                         // the station's record in the harmonics file
    double latitude = 0.0;                         // degrees north
    double longitude = 0.0;                        // degrees east
    geodesy::UnitPoint position;                   // the same in engine units
    std::string name;                              // UTF-8, also attribute 116
    std::vector<TideStationAttribute> attributes;  // 116 and 54017, in that order
};

// Every predictable station with a position (the file marks "no position" as 0, 0), in
// file order. The time offset is the station's standard offset at `atUtcSeconds`.
std::vector<TideStationObject> ExportTideStations(const TideDatabase& db, double atUtcSeconds);

}  // namespace tide
