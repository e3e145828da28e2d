#pragma once
// The initial values of a chart view: the record the main window hands to the chart
// manager with each view it attaches, applied by the view when it is configured, and
// the display-settings record that fills most of a view's drawing properties at once.
// Plain records; the chart manager and the chart views share them.
#include <array>
#include <cstdint>
#include <string>

// The display settings of a view: 70 four-byte values, two pairs of them doubles.
// Each field sets the drawing property given by the tables below (-1: not sent).
#pragma pack(push, 1)
struct TMapViewDisplaySettings {
    float r4[6] = {};           // fields 1..6: single-precision values
    std::int32_t i4a[40] = {};  // fields 7..46: 32-bit integers
    double r8[2] = {};          // fields 47, 48: doubles
    std::int32_t i4b[20] = {};  // fields 49..68: 32-bit integers (68 is not sent)

    // The record of the process-wide default initial values: the first six values
    // 2.0, 30.0, 30.0, 30.0, 1.0, 5.0, everything else 0.
    static TMapViewDisplaySettings InitialDefaults();
};
#pragma pack(pop)
static_assert(sizeof(TMapViewDisplaySettings) == 280);

// Drawing property numbers of each field group, in field order; -1 = not sent.
constexpr std::array<int, 6> kDisplaySettingR4Properties = {0, 1, 2, 7, 23, 31};
constexpr std::array<int, 40> kDisplaySettingI4aProperties = {3,  4,  5,  6,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18,
                                                              19, 20, 21, 22, 24, 26, 27, 34, 37, 39, 40, 41, 49, 60,
                                                              54, 55, 64, 43, -1, 62, 66, 74, 75, 44, 46, 50};
constexpr std::array<int, 2> kDisplaySettingR8Properties = {51, 52};
constexpr std::array<int, 20> kDisplaySettingI4bProperties = {57, 58, 65, 76, 77, 78, 79, 42, 72,  81,
                                                              82, 83, 84, 86, 88, 87, 92, 99, 100, -1};

// A position in engine units (2^30 = 90 degrees), rounded to the nearest unit.
constexpr std::int32_t DegreesToEngineUnits(double degrees) {
    const double units = degrees * 1073741824.0 / 90.0;
    return static_cast<std::int32_t>(units < 0 ? units - 0.5 : units + 0.5);
}

struct TMapViewInitialValues {
    // Centre (engine units): the demo harbour approach, so that a fresh installation
    // opens on a chart.
    std::int32_t centreLon = DegreesToEngineUnits(-20.0);
    std::int32_t centreLat = DegreesToEngineUnits(-40.5);
    double scale = 35000.0;  // denominator of 1:n
    std::uint32_t secondScale = 0;
    std::uint32_t projectionValue1 = 2000;  // passed through to the projection record
    std::uint32_t projectionValue2 = 2000;
    double rotation = 0.0;  // degrees
    double referenceDensity = 1.0;
    double screenDiagonal = 19.0;  // inches
    double aspectWidth = 4.0;
    double aspectHeight = 3.0;
    std::int32_t screenPixelsX = 1600;
    std::int32_t screenPixelsY = 1200;
    std::int32_t presentationResolution = 3500;
    TMapViewDisplaySettings displaySettings = TMapViewDisplaySettings::InitialDefaults();
    std::int32_t databaseBoundaries = 1;  // view parameter 25
    std::int32_t scaleBoundRegions = 0;   // view parameter 26
    std::int32_t northArrow = 0;          // view parameter 17
    std::int32_t parameter45 = 0;         // view parameter 45
    std::int32_t parameter76 = 0;         // view parameter 76
    std::int32_t displayCategory = 2;     // 0 base, 1 standard, 2 other
    std::int32_t dangerHighlight = 0;     // view parameter 48
    double sectorAngle = 90.0;            // degrees, view parameter 47
    std::int32_t shipHeight = 10;         // view parameter 46
    std::int32_t lookAheadSetting = 0;    // the first further look-ahead setting
    // The presentation the view starts with ("S52", "Kovire"); empty: keep the view's
    // own, else "S52".
    std::string presentationName;
};

// The process-wide default initial values (a view given none uses these).
const TMapViewInitialValues& DefaultInitialValues();
