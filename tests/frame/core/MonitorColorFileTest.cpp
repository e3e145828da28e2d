/*
 * Checks how the colour and sound settings are filled from the monitor files in the Color folder,
 * or from defaults where a file or an entry is absent. The reader works on the global settings
 * record, whose alarm output must be set before the call because it decides the volume range.
 */
#include "RecordsFixture.h"

#include "frame/core/MonitorColorFile.h"

using MonitorColorFileTest = RecordsTest;

TEST_F(MonitorColorFileTest, MissingFileGivesTheDefaults) {
    // Differs from the default 1, so the check at the end shows that it is overwritten.
    SettingsRecord.TrackColour = 4;
    ReadMonitorColorFile();
    const SettingsRecordData& s = SettingsRecord;
    EXPECT_EQ(s.Screentype, 0);
    EXPECT_EQ(s.BackDay, 255);
    EXPECT_EQ(s.BackDusk, 240);
    EXPECT_EQ(s.BackNight, 85);
    EXPECT_EQ(s.Brightness, 128);
    EXPECT_EQ(s.Contrast, 82);
    EXPECT_EQ(s.Coltemp, 1);
    EXPECT_EQ(s.ResFact, 100);
    EXPECT_EQ(s.RedLevel, 128);
    EXPECT_EQ(s.GreenLevel, 128);
    EXPECT_EQ(s.BlueLevel, 128);
    EXPECT_EQ(std::int32_t{s.MinValue}, 10000);
    EXPECT_EQ(std::int32_t{s.MaxValue}, 50000);
    EXPECT_FLOAT_EQ(float{s.OverlaySizeFactor}, 1.0f);
    EXPECT_EQ(s.TrackColour, 1);
}

TEST_F(MonitorColorFileTest, AutoMonitorFileIsPreferredAndKeyboardBuzzerNarrowsTheVolume) {
    std::filesystem::create_directories(File("Color"));
    WriteBytes(File("Color") / "Monitor.cfg", "[Monitor]\nResFact=90\n");
    WriteBytes(File("Color") / "Auto_Monitor.cfg",
               "[Monitor]\nResFact=150\nBackDay=300\n[Sound]\nMinValue=5\nMaxValue=9\n");
    SettingsRecord.AlarmSoundOutput = 2;
    ReadMonitorColorFile();
    EXPECT_EQ(SettingsRecord.ResFact, 150);
    // The field holds one byte, so 300 is stored as 300 - 256 = 44.
    EXPECT_EQ(SettingsRecord.BackDay, 300 & 0xFF);
    EXPECT_FLOAT_EQ(float{SettingsRecord.OverlaySizeFactor}, 1.5f);
    // With alarm output 2 the range is 1 to 7, whatever the file says.
    EXPECT_EQ(std::int32_t{SettingsRecord.MinValue}, 1);
    EXPECT_EQ(std::int32_t{SettingsRecord.MaxValue}, 7);

    std::filesystem::remove(File("Color") / "Auto_Monitor.cfg");
    SettingsRecord.AlarmSoundOutput = 0;
    // Monitor.cfg has no sound section, so the volume returns to its default.
    ReadMonitorColorFile();
    EXPECT_EQ(SettingsRecord.ResFact, 90);
    EXPECT_EQ(std::int32_t{SettingsRecord.MinValue}, 10000);
}
