#pragma once
// The monitor colour file of the Color folder (Auto_Monitor.cfg when present, else
// Monitor.cfg), installed by the setup program and read once at start. Its values go
// into SettingsRecord; the main program never writes the file.
#include <filesystem>

namespace platform {
class IniFile;
}

// <program folder>/Color/Auto_Monitor.cfg when it exists, else <program folder>/Color/Monitor.cfg.
std::filesystem::path MonitorColorFilePath();

// Reads sections Monitor and Sound (each key with its fixed default) into SettingsRecord,
// then sets OverlaySizeFactor = ResFact / 100, TrackColour = 1 and, when alarms sound on
// the control keyboard (AlarmSoundOutput 2), the volume range 1..7.
void ReadMonitorColorFile(const platform::IniFile& ini);
void ReadMonitorColorFile();
