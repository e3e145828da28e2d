#pragma once
// The chart layer sets a new settings record starts with, and the settings file read
// that keeps them where the file does not name the sets.
#include "frame/core/SettingsRecord.h"

namespace platform {
class IniFile;
}

// The layer items a chart display starts with, as approved displays open: text,
// soundings, dangers (isolated dangers, their outlines, wrecks), depth contours, buoys
// and beacons, the four light items and landmarks.
LayerSetRecord StandardLayerSet();
// The layer sets of a new record (LoadSettingsRecord without a good file applies them):
// Base (set 0) empty, sets 1 to 3 standard, layer set 1 chosen.
void SetLayerSetDefaults(SettingsRecordData& record);

// Reads the program folder's settings file as ReadSettingsFile() does; `newRecord`: the
// record was not read from its file (its defaults are in place), and a layer set whose
// key the file lacks keeps the record's set instead of being cleared.
void ReadSettingsFile(bool newRecord);
// A new record's layer sets where `ini` does not name them: the sets whose show_N key is
// missing are taken back from `kept` (a read clears a set whose key is missing).
void KeepUnnamedLayerSets(const platform::IniFile& ini, const LayerSetRecord (&kept)[4], SettingsRecordData& record);
