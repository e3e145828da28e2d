#include "frame/core/ShipDraught.h"

#include "platform/win/IniFile.h"

ShipDraughts ShipDraughtsDm;

namespace {

constexpr const char* kSection = "Setup";

int ExactFromIni(const platform::IniFile& ini, const char* key, int wholeMetres) {
    const int fromRecord = wholeMetres * 10;
    const std::int64_t dm = ini.ReadInteger(kSection, key, fromRecord);
    if (dm < 0 || dm > 10 * kDraughtHighestDm) return fromRecord;
    const int exact = static_cast<int>(dm);
    return WholeDraughtMetres(exact) == wholeMetres ? exact : fromRecord;
}

std::int16_t Whole(int decimetres) { return static_cast<std::int16_t>(WholeDraughtMetres(decimetres)); }

}  // namespace

int WholeDraughtMetres(int decimetres) { return decimetres <= 0 ? 0 : (decimetres + 9) / 10; }

double DraughtMetres(int decimetres) { return decimetres / 10.0; }

void ReadShipDraughts(const platform::IniFile& ini, const SettingsRecordData& record) {
    ShipDraughtsDm.draughtDm = ExactFromIni(ini, "draught_dm", record.draught);
    ShipDraughtsDm.minDm = ExactFromIni(ini, "draught_min_dm", record.draught_min);
    ShipDraughtsDm.maxDm = ExactFromIni(ini, "draught_max_dm", record.draught_max);
}

void MatchShipDraughts(const SettingsRecordData& record) {
    auto match = [](int& exact, int wholeMetres) {
        if (WholeDraughtMetres(exact) != wholeMetres) exact = wholeMetres * 10;
    };
    match(ShipDraughtsDm.draughtDm, record.draught);
    match(ShipDraughtsDm.minDm, record.draught_min);
    match(ShipDraughtsDm.maxDm, record.draught_max);
}

void WriteShipDraughts(platform::IniFile& ini, const SettingsRecordData& record) {
    MatchShipDraughts(record);
    ini.WriteInteger(kSection, "draught_dm", ShipDraughtsDm.draughtDm);
    ini.WriteInteger(kSection, "draught_min_dm", ShipDraughtsDm.minDm);
    ini.WriteInteger(kSection, "draught_max_dm", ShipDraughtsDm.maxDm);
}

void SetDraughtDm(SettingsRecordData& record, int draughtDm) {
    ShipDraughtsDm.draughtDm = draughtDm;
    record.draught = Whole(draughtDm);
}

void SetDraughtMinDm(SettingsRecordData& record, int minDm) {
    ShipDraughtsDm.minDm = minDm;
    record.draught_min = Whole(minDm);
}

void SetDraughtMaxDm(SettingsRecordData& record, int maxDm) {
    ShipDraughtsDm.maxDm = maxDm;
    record.draught_max = Whole(maxDm);
}
