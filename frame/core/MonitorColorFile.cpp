#include "frame/core/MonitorColorFile.h"

#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"

#include <cstdint>
#include <system_error>

std::filesystem::path MonitorColorFilePath() {
    const std::filesystem::path automatic = platform::MapPath("\\Color\\Auto_Monitor.cfg");
    std::error_code ec;
    if (std::filesystem::is_regular_file(automatic, ec)) return automatic;
    return platform::MapPath("\\Color\\Monitor.cfg");
}

void ReadMonitorColorFile(const platform::IniFile& ini) {
    SettingsRecordData& s = SettingsRecord;
    // Byte fields keep the low-order byte of what the file gives.
    auto byte = [&ini](const char* key, int defaultValue) {
        return static_cast<std::uint8_t>(ini.ReadInteger("Monitor", key, defaultValue));
    };
    s.Screentype = byte("Screentype", 0);
    s.BackDay = byte("BackDay", 255);
    s.BackDusk = byte("BackDusk", 240);
    s.BackNight = byte("BackNight", 85);
    s.Brightness = byte("Brightness", 128);
    s.Contrast = byte("Contrast", 82);
    s.Coltemp = byte("Coltemp", 1);
    s.ResFact = byte("ResFact", 100);
    s.RedLevel = byte("RedLevel", 128);
    s.GreenLevel = byte("GreenLevel", 128);
    s.BlueLevel = byte("BlueLevel", 128);
    s.MinValue = static_cast<std::int32_t>(ini.ReadInteger("Sound", "MinValue", 10000));
    s.MaxValue = static_cast<std::int32_t>(ini.ReadInteger("Sound", "MaxValue", 50000));

    s.OverlaySizeFactor = static_cast<float>(s.ResFact) / 100.0f;
    s.TrackColour = 1;
    if (s.AlarmSoundOutput == 2) {
        s.MinValue = 1;
        s.MaxValue = 7;
    }
}

void ReadMonitorColorFile() {
    const platform::IniFile ini(MonitorColorFilePath());
    ReadMonitorColorFile(ini);
}
