/*
 * Keeps a constant table of what each weather parameter kind can show, and turns a kind's unit or
 * symbol style into a property number and value for the engine. A cWeatherObjects starts from the
 * table's defaults, and its records are then changed in place through the pointers Find returns.
 * The two static property lookups read only the table, so their answer does not depend on what the
 * records hold. They send nothing themselves; the caller passes the pair on.
 */
#include "weather/WeatherCatalogue.h"

namespace {

// Row order matters: FindKindInfo takes row kind - 1 without comparing the kind field, so a
// misplaced row would describe the wrong parameter. Some kinds share a unit property: 8, 9 and 10
// all use 1024, so the unit sent last for one of them holds for all three.
constexpr WeatherKindInfo kKinds[17] = {
    {1, "Pressure", 1, 1, 1, true, true, true, false, 1004, 1023},
    {2, "Pressure H L", 2, 1, 0, false, false, true, false, 1005, 1023},
    {3, "Temperature", 1, 4, 1, true, true, true, false, 1006, 1021},
    {4, "Wind", 2, 128, 1, true, false, true, true, 1000, 1020},
    {5, "Current", 2, 128, 1, true, false, true, true, 1001, 1022},
    {6, "Rain/Snow", 1, 4096, 1, true, false, true, false, 1007, 1025},
    {7, "Ice Consentr.", 1, 0x4000, 1, true, true, true, false, 1012, -1},
    {8, "Swell Waves", 2, 1024, 1, true, true, true, true, 1002, 1024},
    {9, "Wind Waves", 2, 1024, 0, false, false, false, false, 1008, 1024},
    {10, "Total Waves", 2, 1024, 1, true, true, true, true, 1003, 1024},
    {11, "Dew Point", 1, 4, 0, false, false, false, false, 1009, 1021},
    {12, "Cloud Cover", 1, 0x4000, 1, true, false, true, false, 1013, -1},
    {13, "Sea Temp.", 1, 4, 1, false, true, true, false, 1010, 1021},
    {14, "Water Level", 1, 1024, 1, true, false, true, false, 1011, 1026},
    {15, "Alarm Zone", 2, 0, 1, true, false, true, false, -1, -1},
    {16, "Cyclone Track", 2, 128, 1, false, true, false, false, -1, 1027},
    {17, "Cyclone", 2, 128, 0, false, false, true, false, 1014, 1027},
};

// Engine value of a unit for a unit property; -1 when the unit is not one of it.
std::int32_t UnitValue(std::int32_t property, WeatherUnit unit) {
    // The same unit bit can have different values under different properties: 128 gives 2 under
    // 1020 but 1 under 1022.
    switch (property) {
        case 1020:
            return unit == 32 ? 0 : unit == 64 ? 1 : unit == 128 ? 2 : unit == 256 ? 3 : -1;
        case 1021:
            return unit == 4 ? 0 : unit == 8 ? 1 : unit == 16 ? 2 : -1;
        case 1022:
            return unit == 32 ? 0 : unit == 128 ? 1 : unit == 512 ? 2 : -1;
        case 1023:
            return unit == 1 ? 0 : unit == 2 ? 1 : -1;
        case 1024:
        case 1026:
            return unit == 1024 ? 0 : unit == 2048 ? 1 : -1;
        case 1025:
            return unit == 4096 ? 0 : unit == 8192 ? 1 : -1;
        case 1027:
            return unit == 32 ? 0 : unit == 64 ? 1 : unit == 128 ? 2 : -1;
        default:
            return -1;
    }
}

}  // namespace

const WeatherKindInfo* FindKindInfo(WeatherParamKind kind) {
    return kind >= 1 && kind <= 17 ? &kKinds[kind - 1] : nullptr;
}

const char* ParameterEnglishName(WeatherParamKind kind) {
    static constexpr const char* kNames[15] = {"",
                                               "Pressure",
                                               "",
                                               "Temperature",
                                               "Wind",
                                               "Current",
                                               "Precipitation",
                                               "Ice Consentration",
                                               "Swell Waves",
                                               "Wind Waves",
                                               "Total Waves",
                                               "Dew Point",
                                               "Cloud Cover",
                                               "Sea Surface Temp.",
                                               "Total Waterlevel"};
    // Kind 2 is in range but its slot is empty; slot 0 only keeps the index equal to the kind.
    return kind >= 1 && kind <= 14 ? kNames[kind] : "";
}

cWeatherObjects::cWeatherObjects() {
    for (int k = 0; k < 17; ++k) {
        auto& r = records_[static_cast<size_t>(k)];
        r.kind = kKinds[k].kind;
        // Layers and visibility start at 0, so no kind is drawn until stored settings or a setter
        // switch it on.
        r.layers = 0;
        r.symbolStyle = kKinds[k].defaultStyle;
        r.unit = kKinds[k].defaultUnit;
        r.visible = 0;
        r.enabled = kKinds[k].enabled;
    }
}

WeatherObjectRecord* cWeatherObjects::Find(WeatherParamKind kind) {
    for (auto& r : records_)
        if (r.kind == kind) return &r;
    return nullptr;
}

const WeatherObjectRecord* cWeatherObjects::Find(WeatherParamKind kind) const {
    for (const auto& r : records_)
        if (r.kind == kind) return &r;
    return nullptr;
}

HRESULT cWeatherObjects::GetUnitProperty(WeatherParamKind kind, WeatherUnit unit, std::int32_t* property,
                                         std::int32_t* value) {
    if (!property || !value) return E_INVALIDARG;
    *property = -1;
    *value = -1;
    const WeatherKindInfo* info = FindKindInfo(kind);
    // S_FALSE means that the kind has no unit property, as for 7, 12 and 15; both outputs stay at
    // -1.
    if (!info || info->unitProperty < 0) return S_FALSE;
    *property = info->unitProperty;
    const std::int32_t v = UnitValue(info->unitProperty, unit);
    // The property number is already written here, so the pair may be used only on S_OK. Kind 4
    // with unit 128 gives 1020 and 2; with unit 4 it ends here with 1020 and -1.
    if (v < 0) return E_FAIL;
    *value = v;
    return S_OK;
}

HRESULT cWeatherObjects::GetStyleProperty(WeatherParamKind kind, std::int32_t style, std::int32_t* property,
                                          std::int32_t* value) {
    if (!property || !value) return E_INVALIDARG;
    *property = -1;
    *value = -1;
    const WeatherKindInfo* info = FindKindInfo(kind);
    // Kinds 15 and 16 have no style property. For the others style 1 gives value 0, and any other
    // number is treated like style 2 and gives 1.
    if (!info || info->styleProperty < 0) return S_FALSE;
    *property = info->styleProperty;
    *value = style == 1 ? 0 : 1;
    return S_OK;
}
