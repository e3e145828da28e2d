/*
 * Checks how the global settings record and a few globals beside it travel to and from INI text.
 * Tests fill the record and write it to an in-memory IniFile, or read an IniFile parsed from
 * literal text, then compare the globals with expected values. Reading lays the keys over what the
 * record already holds, so tests preset the fields that a missing or malformed key should keep.
 * The conversion between day counts and date text is tested by itself, without the record.
 */
#include "RecordsFixture.h"

#include "frame/core/ShipDraught.h"
#include "platform/win/IniFile.h"

using SettingsFileTest = RecordsTest;

namespace {
platform::IniFile Ini(const std::string& text) {
    platform::IniFile ini;
    ini.LoadFromText(text);
    return ini;
}
}  // namespace

// The exact draughts ride beside the whole metres: read first where they agree with the
// record's metres, which keep the last word where they do not.
TEST_F(SettingsFileTest, ExactDraughtsAgreeWithTheWholeMetres) {
    const struct Case {
        const char* what;
        const char* file;
        // Expected values in decimetres. An exact key agrees when its value rounded up to metres
        // equals the whole-metre key: 45 gives 5 and matches draught_max=5, but not draught_max=7,
        // which then counts as 70.
        int draughtDm, minDm, maxDm;
    } cases[] = {
        {"decimetres as typed",
         "[Setup]\ndraught=5\ndraught_min=4\ndraught_max=5\ndraught_dm=45\ndraught_min_dm=35\n"
         "draught_max_dm=45\n",
         45, 35, 45},
        {"no exact keys: the whole metres", "[Setup]\ndraught=3\ndraught_min=2\ndraught_max=3\n", 30, 20, 30},
        {"a whole-metre key changed alone wins", "[Setup]\ndraught_max=7\ndraught_max_dm=45\n", 0, 0, 70},
        {"a broken exact key: the whole metres", "[Setup]\ndraught_max=5\ndraught_max_dm=-3\n", 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset covers the record but not ShipDraughtsDm. The second case leaves 30 and 20
        // there, so the zeros expected in the third show that a read refreshes all three values
        // even when their keys are absent.
        SettingsRecord = SettingsRecordData{};
        ReadSettingsFile(Ini(c.file));
        EXPECT_EQ(ShipDraughtsDm.draughtDm, c.draughtDm);
        EXPECT_EQ(ShipDraughtsDm.minDm, c.minDm);
        EXPECT_EQ(ShipDraughtsDm.maxDm, c.maxDm);
    }
    // Set as typed: the record keeps whole metres rounded up, the file both.
    SettingsRecord = SettingsRecordData{};
    // 41 dm rounds up to 5 m, while 20 dm is exactly 2 m and must not become 3.
    SetDraughtMaxDm(SettingsRecord, 41);
    SetDraughtDm(SettingsRecord, 41);
    SetDraughtMinDm(SettingsRecord, 20);
    // The unary plus passes a copy. The record is packed, with some fields off their natural
    // alignment, and EXPECT_EQ takes its arguments by reference.
    EXPECT_EQ(+SettingsRecord.draught_max, 5);
    platform::IniFile ini;
    WriteSettingsFile(ini);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_max", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_max_dm", -1), 41);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_min", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_dm", -1), 41);
}

TEST_F(SettingsFileTest, WrittenKeysReadBackIntoAClearedRecord) {
    SettingsRecordData& s = SettingsRecord;
    // Array elements are numbered from 0 here and from 1 in the key names: port_xmit[11] is stored
    // as port_xmit_12, and LayerSets[1] as show_2.
    s.sensor_port[0] = 3;
    s.sensor_id[29] = 42;
    std::strcpy(s.sensor_txt[4], "GPS main");
    s.port_active[12] = 1;
    s.port_baud[1] = 2;
    s.port_xmit[11] = -5;
    std::strcpy(s.tcp_adr[1], "192.168.1.20");
    s.tcp_port[1] = 4001;
    s.port_alarm = 255;
    s.boat_length = 180;
    std::strcpy(s.name, "Nordstern");
    s.mmsi = 211123456;
    s.chartset[19] = 1;
    s.LayerSets[1].flags[0] = 1;
    s.LayerSets[1].flags[21] = 1;
    StandardOptionSet[5] = 1;
    s.time_zone = -12;
    s.auto_safe_haz = 2;
    s.user_safe = 7;
    DisplayStateRecord.ais_hideHDG = 1;
    s.obj_sel_from = 45123.25;
    s.trk_sel_to = 45123.123456789;  // finer than milliseconds
    s.symb_imsge[16] = 200;
    s.wp_t_eta = -3;
    s.Int1Symbols = 1;
    s.AlarmVolume = 60;
    s.radar_select = 4;
    s.conning = 2;
    s.radar_cursor2 = 1;
    s.show_navtex = 1;

    platform::IniFile ini;
    WriteSettingsFile(ini);
    const SettingsRecordData written = SettingsRecord;
    // Clearing all three globals makes the comparison below depend on the text alone. A field that
    // has no key comes back as zero, so it must also be zero before the write for memcmp to match.
    std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
    std::memset(&DisplayStateRecord, 0, sizeof DisplayStateRecord);
    std::memset(StandardOptionSet, 0, sizeof StandardOptionSet);
    // Going through ToText and a fresh parse also tests the text form, not just the values held in
    // the IniFile.
    ReadSettingsFile(Ini(ini.ToText()));

    EXPECT_EQ(std::memcmp(&SettingsRecord, &written, sizeof written), 0);
    EXPECT_EQ(StandardOptionSet[5], 1);
    EXPECT_EQ(DisplayStateRecord.ais_hideHDG, 1);
    // One digit for each layer flag, flag 0 first: flags 0 and 21 set give a 1 at each end with
    // twenty zeros between.
    EXPECT_EQ(ini.ReadString("MenuSetup", "show_2", ""), "1000000000000000000001");
    EXPECT_EQ(ini.ReadInteger("NmeaPort", "port_xmit_12", 0), -5);
    EXPECT_EQ(ini.ReadString("ShipData", "name", ""), "Nordstern");
}

TEST_F(SettingsFileTest, MissingKeyKeepsTheRecordValue) {
    SettingsRecord.boat_length = 150;
    SettingsRecord.boat_width = 22;
    SettingsRecord.hints = 1;
    std::strcpy(SettingsRecord.sensor_txt[2], "Log");
    SettingsRecord.obj_sel_to = 44000.5;
    ReadSettingsFile(Ini("[ShipData]\nboat_width=30\n"));
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_length}, 150);
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_width}, 30);
    EXPECT_EQ(SettingsRecord.hints, 1);
    EXPECT_STREQ(SettingsRecord.sensor_txt[2], "Log");
    EXPECT_EQ(double{SettingsRecord.obj_sel_to}, 44000.5);
}

TEST_F(SettingsFileTest, ValueConversions) {
    // These presets differ from the values expected after the read, except copy_after, which has
    // to survive a malformed date.
    SettingsRecord.shipsign = 1;
    SettingsRecord.LayerSets[1].flags[3] = 1;
    SettingsRecord.ignore_bams_heartbeat = 1;
    SettingsRecord.copy_after = 40000.0;
    // Numbers are cut to the width of their field: 257 leaves 1 in a byte, 65537 leaves 1 in 16
    // bits, and 255 becomes -1 in a signed byte. tcp_port is 32 bits wide, so 70000 stays whole.
    // Switches turn any nonzero number into 1.
    ReadSettingsFile(
        Ini("[MenuSetup]\nshow_1=1\nshipsign=0\nhints=7\nais_active=abc\n"
            "[NmeaPort]\nport_alarm=257\ntcp_port_1=70000\n"
            "[ShipData]\nboat_length=65537\n"
            "[Dialogs]\nwp_t_eta=255\ncopy_after=not a date\n"
            "[Setup]\nradar_cursor2=5\nshow_navtex=-1\nmonitor_alarm=0\n"));
    EXPECT_EQ(SettingsRecord.LayerSets[0].flags[0], 1) << "show_1 = \"1\" sets flag 0";
    for (int k = 1; k < LayerFlagCount; ++k) EXPECT_EQ(SettingsRecord.LayerSets[0].flags[k], 0) << k;
    EXPECT_EQ(SettingsRecord.LayerSets[1].flags[3], 0) << "missing show_2 clears its flags";
    EXPECT_EQ(SettingsRecord.shipsign, 0);
    EXPECT_EQ(SettingsRecord.hints, 1) << "any other number is true";
    EXPECT_EQ(SettingsRecord.ais_active, 0) << "malformed keeps the value";
    EXPECT_EQ(SettingsRecord.port_alarm, 1) << "low-order byte";
    EXPECT_EQ(std::int32_t{SettingsRecord.tcp_port[0]}, 70000);
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_length}, 1);
    EXPECT_EQ(SettingsRecord.wp_t_eta, -1);
    EXPECT_EQ(double{SettingsRecord.copy_after}, 40000.0);
    EXPECT_EQ(SettingsRecord.radar_cursor2, 1);
    EXPECT_EQ(SettingsRecord.show_navtex, 1);
    EXPECT_EQ(SettingsRecord.ignore_bams_heartbeat, 0) << "default false, not the record's value";
    EXPECT_FALSE(MonitorAlarm);
    // MonitorAlarm is false from the read above, so an empty file must actively set it back to
    // true rather than keep it.
    ReadSettingsFile(Ini(""));
    EXPECT_TRUE(MonitorAlarm) << "default true";

    platform::IniFile out;
    WriteSettingsFile(out);
    // The file had 5, but the record holds the normalised switch, so 1 is what goes out.
    EXPECT_EQ(out.ReadInteger("Setup", "radar_cursor2", 0), 1);
}

TEST_F(SettingsFileTest, TextLongerThanItsSlotIsCutAtACharacterBoundary) {
    // 20 ASCII letters then a two-byte character: the 21st and 22nd bytes would split it.
    const std::string longName = std::string(20, 'A') + "\xC3\xA9" + "XYZ";
    // The name slot has 22 bytes, 21 for text and one for the end. Twenty letters and half of the
    // two-byte character would fill it, so the whole character is dropped. The sensor slot has 21
    // bytes: after 19 letters there is room for one byte of a three-byte character, and that is
    // dropped too.
    ReadSettingsFile(Ini("[ShipData]\nname=" + longName + "\n[NmeaPort]\nsensor_txt_1=" + std::string(19, 'b') +
                         "\xE2\x82\xAC" + "\n"));
    EXPECT_EQ(std::string(SettingsRecord.name), std::string(20, 'A'));
    EXPECT_EQ(std::string(SettingsRecord.sensor_txt[0]), std::string(19, 'b'));
    EXPECT_EQ(SettingsRecord.name[21], '\0');
}

TEST_F(SettingsFileTest, ReadOnlyKeysAreNotWrittenTheCpaAlarmIs) {
    platform::IniFile ini =
        Ini("[MenuSetup]\nais_alarm_cpa=1\n[Setup]\nremote_silence=1\n"
            "ignore_bams_heartbeat=1\nmonitor_alarm=0\n");
    // Each value is the opposite of the one in the INI text, so a key that gets written can be
    // told from one left alone.
    SettingsRecord.ais_alarm_cpa = 0;
    SettingsRecord.remote_silence = 0;
    SettingsRecord.ignore_bams_heartbeat = 0;
    MonitorAlarm = true;
    WriteSettingsFile(ini);
    // The CPA alarm switch is the navigator's: saved as set, so the next start keeps it.
    EXPECT_EQ(ini.ReadString("MenuSetup", "ais_alarm_cpa", ""), "0");
    EXPECT_EQ(ini.ReadString("Setup", "remote_silence", ""), "1");
    EXPECT_EQ(ini.ReadString("Setup", "ignore_bams_heartbeat", ""), "1");
    EXPECT_EQ(ini.ReadString("Setup", "monitor_alarm", ""), "0");
    // show_navtex was not in the text, so finding it proves that the write took place and added
    // ordinary keys.
    EXPECT_TRUE(ini.ValueExists("Setup", "show_navtex"));
}

TEST(SettingsDateTime, RoundTripsExactly) {
    struct Case {
        const char* name;
        double days;
        const char* text;
    };
    // Days count from 1899-12-30 and the fraction is the time of day, so 45000.5 is noon. A null
    // text means that the written form is left open and just the exact way back is checked.
    const Case cases[] = {
        {"day zero", 0.0, "1899-12-30 00:00:00"},      {"noon", 45000.5, "2023-03-15 12:00:00"},
        {"whole day", 36526.0, "2000-01-01 00:00:00"}, {"before day zero", -1.5, nullptr},
        {"sub-millisecond", 45000.123456789, nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = FormatSettingsDateTime(c.days);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.name;
        }
        const auto back = ParseSettingsDateTime(text);
        ASSERT_TRUE(back.has_value()) << c.name << ": " << text;
        EXPECT_EQ(*back, c.days) << c.name << ": " << text;
    }
    // Covers a day that its month lacks, hour 24, plain words and a number too large for a double.
    for (const char* bad : {"", "2023-02-30 00:00:00", "2023-01-01 24:00:00", "yesterday", "1e999"}) {
        EXPECT_FALSE(ParseSettingsDateTime(bad).has_value()) << bad;
    }
}
