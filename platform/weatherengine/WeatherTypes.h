#pragma once
// Types shared by the weather engine's components: result codes, property ids, the
// typed value of one answer, the value query record, the route analysis record and
// the time-series point. Times are OLE automation dates (days since 30 December 1899).
#include <cfloat>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/win/ResultCodes.h"

namespace weatherengine {

// Load results of the forecast and cyclone files.
constexpr HRESULT WE_E_FILE_NOT_FOUND = static_cast<HRESULT>(0xE0000001u);
constexpr HRESULT WE_E_WRONG_FORMAT = static_cast<HRESULT>(0xE0000002u);
constexpr HRESULT WE_E_NO_ACCESS = static_cast<HRESULT>(0xE0000003u);
constexpr HRESULT WE_E_NO_COMPONENT = static_cast<HRESULT>(0xE0000021u);
constexpr HRESULT WE_E_CYCLONE_FORMAT = static_cast<HRESULT>(0xE0000024u);
constexpr HRESULT WE_E_CYCLONE_VALUES = static_cast<HRESULT>(0xE0000025u);
// A cyclone file that holds no storm.
constexpr HRESULT WE_S_NO_CYCLONES = 1;

// The message the system shows for a load result; empty for other codes.
const char* LoadResultText(HRESULT hr);

// Property ids of the weather properties.
enum WeatherDataProperty : std::int32_t {
    kPropParameterCount = 1001,
    kPropTimeOffset = 1021,
    kPropForecastFile = 1051,
    kPropCycloneFile = 1052,
    kPropParamKind = 1101,
    kPropParamFirstTime = 1104,
    kPropParamLastTime = 1105,
};

// Parameter kinds (the display catalogue's numbering).
enum WeatherKind : std::int32_t {
    kKindPressure = 1,
    kKindPressureHL = 2,
    kKindTemperature = 3,
    kKindWind = 4,
    kKindCurrent = 5,
    kKindPrecipitation = 6,
    kKindIce = 7,
    kKindSwell = 8,
    kKindWindWaves = 9,
    kKindTotalWaves = 10,
    kKindDewPoint = 11,
    kKindCloudCover = 12,
    kKindSeaTemperature = 13,
    kKindWaterLevel = 14,
    kKindAlarmZone = 15,
    kKindCycloneTrack = 16,
    kKindCyclone = 17,
};

// Quantity codes within a kind.
enum WeatherQuantity : std::int32_t {
    kQtyDateTime = 1,
    kQtyObservation = 3,
    kQtyName = 4,
    kQtyPressure = 5,
    kQtyTemperature = 11,
    kQtyDirection = 14,
    kQtySpeed = 15,
    kQtyPrecipitation = 18,
    kQtyIce = 21,
    kQtyWaveDirection = 24,
    kQtyWaveHeight = 25,
    kQtyWavePeriod = 28,
    kQtyCloudCover = 32,
    kQtySeaLevel = 35,
    kQtyAlarmZone = 38,
    kQtyMaxWind = 40,
    kQtyMaxGust = 41,
    kQtyCategory = 42,
    kQtyWmoHeader = 44,
};

// An OLE automation date, kept apart from plain numbers in answers.
struct OleDate {
    double days = 0.0;
    bool operator==(const OleDate&) const = default;
};

// One answer: empty (no value), a number in the base unit, a small integer (cyclone
// codes), a text (cyclone name, WMO header) or a date.
using WeatherValue = std::variant<std::monostate, double, std::int16_t, std::string, OleDate>;

inline bool HasValue(const WeatherValue& v) { return !std::holds_alternative<std::monostate>(v); }

// One entry of a batched value query; the answer is written into value.
struct WeatherValueQuery {
    std::int32_t kind = 0;
    std::int32_t quantity = 0;
    std::int32_t reserved = -1;
    double time = 0.0;       // OLE date, local (UTC plus the time offset)
    double longitude = 0.0;  // degrees
    double latitude = 0.0;   // degrees
    double parameter = 0.0;  // hit radius for cyclones (degrees); 0 elsewhere
    WeatherValue value;
};

// One route point handed to the route analyser; result comes back.
#pragma pack(push, 1)
struct RouteAnalysisPoint {
    double time = 0.0;       // OLE date, local
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double speed = 0.0;      // knots
    double course = 0.0;     // degrees
    std::int32_t result = 0;
};
#pragma pack(pop)
static_assert(sizeof(RouteAnalysisPoint) == 44);

// One point of a time series; value is DBL_MAX where there is none.
struct s_TimeSeriesPoint {
    double time = 0.0;  // OLE date
    double value = DBL_MAX;
};
static_assert(sizeof(s_TimeSeriesPoint) == 16);

// Missing value marker used across the weather code.
constexpr double kNoValue = DBL_MAX;

// Metres per second in one knot.
constexpr double kKnot = 1852.0 / 3600.0;

// OLE date of a UTC calendar time; Unix seconds and back.
double OleDateFromUnix(double unixSeconds);
double UnixFromOleDate(double oleDate);
double OleDateFromCalendar(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DD hh:mm" of an OLE date (minutes rounded).
std::string FormatOleDate(double oleDate);

}  // namespace weatherengine
