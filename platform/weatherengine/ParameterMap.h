#pragma once
// Which GRIB fields the engine reads, and as what: one table from the field's short
// name (and level type) to our variable, with the scale into the base unit.
#include <cstdint>
#include <string_view>

namespace weatherengine {

// The forecast variables the engine keeps.
enum class Variable : std::int32_t {
    Pressure,
    Temperature,
    WindU,
    WindV,
    CurrentU,
    CurrentV,
    TotalPrecipitation,
    PrecipitationRate,
    Ice,
    SwellHeight,
    SwellDirection,
    SwellPeriod,
    WindWaveHeight,
    WindWaveDirection,
    WindWavePeriod,
    WaveHeight,
    WaveDirection,
    WavePeriod,
    DewPoint,
    CloudCover,
    SeaTemperature,
    SeaLevel,
    Count
};

struct ParameterMapEntry {
    std::string_view shortName;   // ecCodes short name
    std::string_view levelTypes;  // accepted typeOfLevel values, ',' separated; empty: any
    Variable variable;
    std::int32_t kind;
    // Base value = raw * scale; a fraction unit ("(0 - 1)") is scaled to percent.
    double scale;
    bool fractionToPercent;
    // Direction given as where it comes from: turned by 180 degrees.
    bool fromDirection;
};

// The table, in lookup order; nullptr when a field is not ours.
const ParameterMapEntry* FindParameter(std::string_view shortName, std::string_view typeOfLevel);
// A variable that is a direction (interpolated as a unit vector).
bool IsDirection(Variable v);

}  // namespace weatherengine
