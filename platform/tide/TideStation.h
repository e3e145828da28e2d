#pragma once
// One tide or tidal stream station of the harmonics file, as read into memory.
#include <optional>
#include <string>
#include <vector>

namespace tide {

enum class StationKind {
    Tide,    // water levels
    Stream,  // tidal stream (current): positive values flood, negative ebb
};

// Units of the station's levels and amplitudes as the harmonics file gives them.
enum class LevelUnits {
    Feet,
    Metres,
    Knots,
    KnotsSquared,  // hydraulic currents: the sum of the constituents is in knots squared
};

struct HarmonicConstant {
    int constituent = 0;     // index into TideDatabase::Constituents()
    double amplitude = 0.0;  // in the station's level units
    double epochDeg = 0.0;   // phase lag kappa' referred to the station's zone meridian (degrees)
};

// Corrections of a subordinate station to the high and low waters of its reference
// station. Times in minutes; level adds in the subordinate station's units; a
// multiplier of 1 means none.
struct SubordinateOffsets {
    double highTimeMinutes = 0.0;
    double lowTimeMinutes = 0.0;
    double highLevelAdd = 0.0;
    double lowLevelAdd = 0.0;
    double highLevelMultiply = 1.0;
    double lowLevelMultiply = 1.0;
};

struct TideStation {
    int recordNumber = -1;   // record number in the harmonics file
    std::string name;        // UTF-8
    double latitude = 0.0;   // degrees north
    double longitude = 0.0;  // degrees east
    StationKind kind = StationKind::Tide;
    LevelUnits units = LevelUnits::Feet;
    std::string timeZone;   // IANA zone of the station's local time, e.g. "America/New_York"
    bool reference = true;  // reference station (harmonics) or subordinate (offsets)

    // Reference stations.
    double datum = 0.0;            // mean level Z0 above chart datum, in the station's units
    double zoneOffsetHours = 0.0;  // meridian of the epochs, hours east of UTC
    std::vector<HarmonicConstant> constants;

    // Subordinate stations.
    int referenceRecord = -1;
    SubordinateOffsets offsets;

    // Tidal streams: directions of the flood and the ebb (degrees true), when known.
    std::optional<double> floodDirectionDeg;
    std::optional<double> ebbDirectionDeg;
};

}  // namespace tide
