/*
 * Translates the short name and level type of a GRIB field into the engine's variable, kind and
 * scale by a linear search through a constant table. Several short names may lead to one variable,
 * as prmsl and msl both give Pressure. FindParameter returns a pointer into that table, so it
 * stays valid for the whole run and is not to be freed. IsDirection answers from the variable
 * alone, and its list has to match the variables of the rows marked fromDirection.
 */
#include "platform/weatherengine/ParameterMap.h"

#include <array>

#include "platform/weatherengine/WeatherTypes.h"

namespace weatherengine {

namespace {

// Base units: Pa, K, m/s, mm, percent, m, s, degrees. A precipitation rate is kept as
// millimetres per hour; it is read only from a file that has no total precipitation.
constexpr std::array kMap{
    ParameterMapEntry{"prmsl", "", Variable::Pressure, kKindPressure, 1.0, false, false},
    ParameterMapEntry{"msl", "", Variable::Pressure, kKindPressure, 1.0, false, false},
    ParameterMapEntry{"2t", "heightAboveGround,surface", Variable::Temperature, kKindTemperature, 1.0, false, false},
    ParameterMapEntry{"10u", "heightAboveGround,surface", Variable::WindU, kKindWind, 1.0, false, false},
    ParameterMapEntry{"10v", "heightAboveGround,surface", Variable::WindV, kKindWind, 1.0, false, false},
    ParameterMapEntry{"ucurr", "", Variable::CurrentU, kKindCurrent, 1.0, false, false},
    ParameterMapEntry{"vcurr", "", Variable::CurrentV, kKindCurrent, 1.0, false, false},
    ParameterMapEntry{"ocu", "", Variable::CurrentU, kKindCurrent, 1.0, false, false},
    ParameterMapEntry{"ocv", "", Variable::CurrentV, kKindCurrent, 1.0, false, false},
    ParameterMapEntry{"tp", "", Variable::TotalPrecipitation, kKindPrecipitation, 1.0, false, false},
    ParameterMapEntry{"prate", "", Variable::PrecipitationRate, kKindPrecipitation, 3600.0, false, false},
    ParameterMapEntry{"ci", "", Variable::Ice, kKindIce, 1.0, true, false},
    ParameterMapEntry{"icec", "", Variable::Ice, kKindIce, 1.0, true, false},
    ParameterMapEntry{"shts", "", Variable::SwellHeight, kKindSwell, 1.0, false, false},
    ParameterMapEntry{"swdir", "", Variable::SwellDirection, kKindSwell, 1.0, false, true},
    ParameterMapEntry{"swper", "", Variable::SwellPeriod, kKindSwell, 1.0, false, false},
    ParameterMapEntry{"shps", "", Variable::SwellHeight, kKindSwell, 1.0, false, false},
    ParameterMapEntry{"mdps", "", Variable::SwellDirection, kKindSwell, 1.0, false, true},
    ParameterMapEntry{"mpps", "", Variable::SwellPeriod, kKindSwell, 1.0, false, false},
    ParameterMapEntry{"shww", "", Variable::WindWaveHeight, kKindWindWaves, 1.0, false, false},
    ParameterMapEntry{"mdww", "", Variable::WindWaveDirection, kKindWindWaves, 1.0, false, true},
    ParameterMapEntry{"mpww", "", Variable::WindWavePeriod, kKindWindWaves, 1.0, false, false},
    ParameterMapEntry{"swh", "", Variable::WaveHeight, kKindTotalWaves, 1.0, false, false},
    ParameterMapEntry{"htsgw", "", Variable::WaveHeight, kKindTotalWaves, 1.0, false, false},
    ParameterMapEntry{"mwd", "", Variable::WaveDirection, kKindTotalWaves, 1.0, false, true},
    ParameterMapEntry{"mwp", "", Variable::WavePeriod, kKindTotalWaves, 1.0, false, false},
    ParameterMapEntry{"2d", "heightAboveGround,surface", Variable::DewPoint, kKindDewPoint, 1.0, false, false},
    ParameterMapEntry{"tcc", "atmosphereSingleLayer,entireAtmosphere,surface", Variable::CloudCover, kKindCloudCover,
                      1.0, true, false},
    ParameterMapEntry{"sst", "", Variable::SeaTemperature, kKindSeaTemperature, 1.0, false, false},
    ParameterMapEntry{"zos", "", Variable::SeaLevel, kKindWaterLevel, 1.0, false, false},
    ParameterMapEntry{"ssh", "", Variable::SeaLevel, kKindWaterLevel, 1.0, false, false},
};

// Compares whole list items, so a part of a level name does not match. For the list
// "heightAboveGround,surface" and the level "surface", the first comma is at 17, the first item
// differs, 18 characters are dropped and the rest matches. Spaces are not trimmed, so the table
// must have none around its commas.
bool LevelAccepted(std::string_view list, std::string_view level) {
    if (list.empty()) return true;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = list.substr(0, comma);
        if (item == level) return true;
        // The last item has no comma after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

// The name must match exactly, including case. A row with the right name but a level it does not
// accept is passed over and the search goes on, so one name could have several rows for different
// levels; the first that fits wins.
const ParameterMapEntry* FindParameter(std::string_view shortName, std::string_view typeOfLevel) {
    for (const auto& e : kMap) {
        if (e.shortName == shortName && LevelAccepted(e.levelTypes, typeOfLevel)) return &e;
    }
    return nullptr;
}

// A new direction variable has to be added here as well as to the table, or it would not be
// reported as a direction.
bool IsDirection(Variable v) {
    return v == Variable::SwellDirection || v == Variable::WindWaveDirection || v == Variable::WaveDirection;
}

}  // namespace weatherengine
