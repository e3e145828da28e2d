#include "RecordsFixture.h"

#include <cmath>

using SettingsRecordTest = RecordsTest;

TEST_F(SettingsRecordTest, WrittenFileHasFieldsAtTheirOffsets) {
    SettingsRecordData& s = SettingsRecord;
    s.PastTrackRing[3] = {111, -222, 3456, 123, 1700000000};
    s.PastTrackIndex = 719;
    s.port_active[15] = 1;
    s.port_baud[11] = 4;
    s.port_xmit[11] = 0x01020304;
    s.sensor_port[29] = 13;
    s.sensor_id[29] = 77;
    std::strcpy(s.sensor_txt[29], "Echo");
    std::strcpy(s.tcp_adr[3], "10.0.0.4");
    s.tcp_port[3] = 10110;
    s.port_alarm = 255;
    s.boat_length = -2;
    s.radar_stbd2 = 9;
    s.AlarmSoundOutput = 2;
    std::strcpy(s.name, "SEA");
    s.mmsi = 211000001;
    s.LayerSets[3].flags[21] = 1;
    s.OverlaySizeFactor = 1.25f;
    s.copy_after = 45000.5;
    s.Int1Symbols = 1;
    s.aisDestinations[9][0] = 'Z';
    s.MaxValue = 50000;
    s.AlarmVolume = -7;
    s.radar_select = 8;
    s.wp_turn_std = 20;
    s.conning = 3;
    s.navtexStationSelected[199] = 1;
    s.navtexTransmitterBits = 0x7F;
    s.trackToRouteSetting = 300;
    s.ignore_bams_heartbeat = 1;
    ASSERT_TRUE(WriteSettingsRecord(File("dta4.res")));

    const std::string b = Bytes(File("dta4.res"));
    ASSERT_EQ(b.size(), 14146u);
    struct Case { const char* field; std::size_t offset; std::size_t size; std::int64_t value; };
    const Case cases[] = {
        {"ring slot 3 lon", 48, 4, 111},          {"ring slot 3 lat", 52, 4, -222},
        {"ring slot 3 cog", 56, 2, 3456},         {"ring slot 3 sog", 58, 2, 123},
        {"ring slot 3 time", 60, 4, 1700000000},  {"ring index", 11520, 4, 719},
        {"port_active_16", 11557, 1, 1},          {"port_baud_12", 11579, 1, 4},
        {"port_xmit_12", 11632, 4, 0x01020304},   {"sensor_port_30", 11697, 1, 13},
        {"sensor_id_30", 11727, 1, 77},           {"sensor_txt_30", 11728 + 21 * 29, 1, 'E'},
        {"tcp_adr_4", 12358 + 48, 2, '1' | ('0' << 8)},  {"tcp_port_4", 12466, 4, 10110},
        {"port_alarm", 12479, 1, -1},             {"boat_length", 12480, 2, -2},
        {"radar_stbd2", 12512, 2, 9},             {"alarm_type", 12516, 2, 2},
        {"name", 12518, 3, 'S' | ('E' << 8) | ('A' << 16)},  {"mmsi", 12540, 4, 211000001},
        {"show_4 flag 21", 12668 + 21, 1, 1},     {"pres_mode", 12915, 1, 1},
        {"destination 10", 12922 + 189, 1, 'Z'},  {"MaxValue", 13144, 4, 50000},
        {"alarm_volume", 13154, 4, -7},           {"radar_select", 13896, 1, 8},
        {"wp_turn_std", 13904, 2, 20},            {"conning", 13906, 4, 3},
        {"navtex station 200", 14131, 1, 1},      {"navtex transmitters", 14136, 4, 0x7F},
        {"track-to-route", 14142, 2, 300},        {"ignore_bams_heartbeat", 14145, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LE(b, c.offset, c.size), c.value) << c.field;
    }
    float factor = 0;
    std::memcpy(&factor, b.data() + 12706, 4);
    EXPECT_EQ(factor, 1.25f);
    double copyAfter = 0;
    std::memcpy(&copyAfter, b.data() + 12786, 8);
    EXPECT_EQ(copyAfter, 45000.5);
}

TEST_F(SettingsRecordTest, SetupWrittenFileLeavesTheTailZero) {
    std::string bytes(SetupSettingsRecordSize, '\x5A');
    PutLE(bytes, 11520, 4, 10);
    WriteBytes(File("dta4.res"), bytes);
    SettingsRecord.trackToRouteSetting = 99;

    ASSERT_TRUE(LoadSettingsRecord());
    const auto* raw = reinterpret_cast<const unsigned char*>(&SettingsRecord);
    EXPECT_EQ(raw[0], 0x5A);
    EXPECT_EQ(raw[14141], 0x5A);
    EXPECT_EQ(SettingsRecord.trackToRouteSetting, 0);
    EXPECT_EQ(SettingsRecord.trackToRouteOn, 0);
    EXPECT_EQ(SettingsRecord.ignore_bams_heartbeat, 0);
    EXPECT_EQ(SettingsRecord.PastTrackIndex, 10);
}

TEST_F(SettingsRecordTest, LongerFileIsReadOnlyToTheRecordSize) {
    std::string bytes(SettingsRecordSize + 100, '\x01');
    PutLE(bytes, 11520, 4, 5);
    WriteBytes(File("dta4.res"), bytes);
    ASSERT_TRUE(LoadSettingsRecord());
    EXPECT_EQ(SettingsRecord.ignore_bams_heartbeat, 1);
    EXPECT_EQ(SettingsRecord.mmsi, 0x01010101);
}

TEST_F(SettingsRecordTest, MissingFileGivesShipDefaultsAndTheMarker) {
    SettingsRecord.hints = 1;
    EXPECT_FALSE(LoadSettingsRecord());
    EXPECT_EQ(SettingsRecord.mmsi, MmsiNotLoadedMarker);
    EXPECT_EQ(SettingsRecord.boat_length, 100);
    EXPECT_EQ(SettingsRecord.boat_width, 25);
    EXPECT_EQ(SettingsRecord.boat_transducer, 0);
    EXPECT_EQ(SettingsRecord.hints, 0);
}

TEST_F(SettingsRecordTest, ShortFileKeepsTheMarkerWhereItEndsBeforeTheMmsi) {
    WriteBytes(File("dta4.res"), std::string(100, '\x02'));
    ASSERT_TRUE(LoadSettingsRecord());
    EXPECT_EQ(SettingsRecord.mmsi, MmsiNotLoadedMarker);
    EXPECT_EQ(SettingsRecord.boat_length, 0);
}

TEST_F(SettingsRecordTest, RingIndexOutsideTheRingIsResetAtLoad) {
    for (std::int64_t index : {720LL, -1LL, 100000LL}) {
        std::string bytes(SettingsRecordSize, '\0');
        PutLE(bytes, 11520, 4, index);
        WriteBytes(File("dta4.res"), bytes);
        ASSERT_TRUE(LoadSettingsRecord());
        EXPECT_EQ(SettingsRecord.PastTrackIndex, 0) << index;
    }
    SettingsRecord.PastTrackIndex = 720;  // damaged in memory after the load
    EXPECT_EQ(&CurrentPastTrackSlot(), &SettingsRecord.PastTrackRing[0]);
}

TEST_F(SettingsRecordTest, RecordIsReadFromTheProgramFolderNotTheCurrentFolder) {
    const auto elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::string bytes(SettingsRecordSize, '\0');
    PutLE(bytes, 12540, 4, 1234);
    WriteBytes(elsewhere / "dta4.res", bytes);
    PutLE(bytes, 12540, 4, 5678);
    WriteBytes(File("dta4.res"), bytes);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    const bool loaded = LoadSettingsRecord();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(SettingsRecord.mmsi, 5678);
}

TEST(SettingsRecordBaud, CodesMapToSpeeds) {
    struct Case { std::uint8_t code; int baud; };
    const Case cases[] = {{1, 4800}, {2, 9600}, {3, 38400}, {4, 19200}, {0, 4800}, {9, 4800}};
    for (const Case& c : cases) EXPECT_EQ(BaudRateForCode(c.code), c.baud) << int(c.code);
}

TEST_F(SettingsRecordTest, ClampsForceTrackControlValuesIntoRange) {
    SettingsRecord.wp_spd_std = 0;
    SettingsRecord.wp_index_std = 500;
    SettingsRecord.wp_turn_std = -3;
    SettingsRecord.courseDifferenceLimit = 200;
    SettingsRecord.defaultTurnRadius = 0;
    SettingsRecord.maximumWheelOver = 5;
    SettingsRecord.maximumRateOfTurn = 36;
    SettingsRecord.waypointWarningClass = 3;
    ClampSettingsRecord();
    EXPECT_EQ(SettingsRecord.wp_spd_std, 5);
    EXPECT_EQ(SettingsRecord.wp_index_std, 100);
    EXPECT_EQ(SettingsRecord.wp_turn_std, 0);
    EXPECT_EQ(SettingsRecord.courseDifferenceLimit, 60);
    EXPECT_EQ(SettingsRecord.defaultTurnRadius, 1);
    EXPECT_EQ(SettingsRecord.maximumWheelOver, 10);
    EXPECT_EQ(SettingsRecord.maximumRateOfTurn, 35);
    EXPECT_EQ(SettingsRecord.waypointWarningClass, 3);
}
