#pragma once
// The seventeen weather parameter kinds, their display records (layers, symbol style,
// unit, visibility) and the engine display properties that kinds and units map to.
#include <array>
#include <cstdint>
#include <string>

#include "platform/win/ResultCodes.h"

using WeatherParamKind = std::int32_t;   // 1..17
using WeatherUnit = std::int32_t;        // one unit bit
using WeatherLayerFlags = std::int32_t;  // 1 symbols, 2 lines, 4 fill

struct WeatherObjectRecord {
    WeatherParamKind kind = 0;
    WeatherLayerFlags layers = 0;
    std::int32_t symbolStyle = 1;  // 1 numbers, 2 arrows or symbols
    WeatherUnit unit = 0;
    std::int32_t visible = 0;
    std::int32_t enabled = 0;
};

// One displayable parameter as the panel reads and changes it.
struct TWParam {
    WeatherParamKind kind = 0;
    std::string name;
    WeatherUnit unit = 0;
    bool visible = false;
    bool areaFill = false;
    bool lines = false;
    bool pointSymbols = false;
    bool numericValues = false;
    bool present = false;
    bool mayHaveAreaFill = false;
    bool mayHaveLines = false;
    bool mayHavePointSymbols = false;
    bool mayHaveSymbolChoice = false;
};

// What the catalogue knows of a kind.
struct WeatherKindInfo {
    WeatherParamKind kind;
    const char* name;
    std::int32_t defaultStyle;
    WeatherUnit defaultUnit;
    std::int32_t enabled;
    bool fill, lines, symbols, styleChoice;
    std::int32_t styleProperty;  // -1 none
    std::int32_t unitProperty;   // -1 none
};
// Null outside 1..17.
const WeatherKindInfo* FindKindInfo(WeatherParamKind kind);
// The English name a value read-out and the download pages give kind 1..14 (the language
// file's "p<kind>" words it in another language); "" for any other kind.
const char* ParameterEnglishName(WeatherParamKind kind);

class cWeatherObjects {
public:
    cWeatherObjects();
    WeatherObjectRecord* Find(WeatherParamKind kind);
    const WeatherObjectRecord* Find(WeatherParamKind kind) const;
    const std::array<WeatherObjectRecord, 17>& Records() const { return records_; }

    static HRESULT GetUnitProperty(WeatherParamKind kind, WeatherUnit unit, std::int32_t* property,
                                   std::int32_t* value);
    static HRESULT GetStyleProperty(WeatherParamKind kind, std::int32_t style, std::int32_t* property,
                                    std::int32_t* value);

private:
    std::array<WeatherObjectRecord, 17> records_{};
};
