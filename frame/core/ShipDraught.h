#pragma once
// The ship's draughts as typed, in decimetres (4.5 m is 45). The settings record keeps
// whole metres (`draught`, `draught_min`, `draught_max`), rounded up so that nothing
// reading them assumes less water under the keel than the ship draws; the exact values
// live in [Setup] of the settings file (draught_dm, draught_min_dm, draught_max_dm) and
// are read first by both programs. GUI thread only.
#include "frame/core/SettingsRecord.h"

namespace platform {
class IniFile;
}

// The draughts an installation may give (decimetres): 1.0 to 50.0 m.
constexpr int kDraughtLowestDm = 10;
constexpr int kDraughtHighestDm = 500;

struct ShipDraughts {
    int draughtDm = 0;  // 0: no draught set yet
    int minDm = 0;
    int maxDm = 0;
};
extern ShipDraughts ShipDraughtsDm;

// Whole metres of a draught in decimetres, rounded up (45 -> 5).
int WholeDraughtMetres(int decimetres);
double DraughtMetres(int decimetres);

// Takes the exact draughts of `ini`; a missing key, or one the record's whole metres no
// longer match (the whole-metre key was changed alone), gives the record's whole metres.
void ReadShipDraughts(const platform::IniFile& ini, const SettingsRecordData& record);
// After the record was replaced (saved defaults restored): each exact draught the
// record's whole metres no longer match becomes those whole metres.
void MatchShipDraughts(const SettingsRecordData& record);
// The exact keys into `ini`; the record's whole metres have the last word (an exact
// value they no longer match becomes them, as MatchShipDraughts does).
void WriteShipDraughts(platform::IniFile& ini, const SettingsRecordData& record);
// Sets one of the draughts and the record's whole metres with it.
void SetDraughtDm(SettingsRecordData& record, int draughtDm);
void SetDraughtMinDm(SettingsRecordData& record, int minDm);
void SetDraughtMaxDm(SettingsRecordData& record, int maxDm);
