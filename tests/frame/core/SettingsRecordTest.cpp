/*
 * Checks the binary settings record dta4.res: its byte layout, which files are accepted, and what
 * the program falls back to otherwise. Tests either write the global record and inspect the bytes,
 * or craft the bytes and load them, with the RecordLoad outcome telling loaded, missing and set
 * aside apart. A damaged file is moved away and defaults take its place, so values from a settings
 * file have to pass ClampSettingsRecord before the record is saved. Later tests cover the track
 * ring index, baud codes, clamping and the layer sets of a new record.
 */
#include "RecordsFixture.h"

#include "frame/core/LayerSetDefaults.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using SettingsRecordTest = RecordsTest;

// Pins the on-disk layout. Many of the values go into the last element of an array, whose offset
// shifts if the element size, the array length or anything before it changes.
TEST_F(SettingsRecordTest, WrittenFileHasFieldsAtTheirOffsets) {
    SettingsRecordData& s = SettingsRecord;
    // A ring slot takes 16 bytes, so slot 3 starts at 48. The 720 slots end at 11520, where
    // PastTrackIndex follows, and 719 is its highest valid value.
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
    // An assertion rather than an expectation, because the reads below index into the string at
    // fixed offsets and need its full length.
    ASSERT_EQ(b.size(), 14146u);
    struct Case {
        const char* field;
        std::size_t offset;
        std::size_t size;
        std::int64_t value;
    };
    // Offsets are literal numbers, not offsetof, so that a change to the struct cannot move the
    // expectation along with it. LE yields a signed value of the given size, which is why
    // port_alarm, set to 255, is expected as -1. Text is compared as its bytes packed with the
    // first one lowest.
    const Case cases[] = {
        {"ring slot 3 lon", 48, 4, 111},
        {"ring slot 3 lat", 52, 4, -222},
        {"ring slot 3 cog", 56, 2, 3456},
        {"ring slot 3 sog", 58, 2, 123},
        {"ring slot 3 time", 60, 4, 1700000000},
        {"ring index", 11520, 4, 719},
        {"port_active_16", 11557, 1, 1},
        {"port_baud_12", 11579, 1, 4},
        {"port_xmit_12", 11632, 4, 0x01020304},
        {"sensor_port_30", 11697, 1, 13},
        {"sensor_id_30", 11727, 1, 77},
        {"sensor_txt_30", 11728 + 21 * 29, 1, 'E'},
        {"tcp_adr_4", 12358 + 48, 2, '1' | ('0' << 8)},
        {"tcp_port_4", 12466, 4, 10110},
        {"port_alarm", 12479, 1, -1},
        {"boat_length", 12480, 2, -2},
        {"radar_stbd2", 12512, 2, 9},
        {"alarm_type", 12516, 2, 2},
        {"name", 12518, 3, 'S' | ('E' << 8) | ('A' << 16)},
        {"mmsi", 12540, 4, 211000001},
        {"show_4 flag 21", 12668 + 21, 1, 1},
        {"pres_mode", 12915, 1, 1},
        {"destination 10", 12922 + 189, 1, 'Z'},
        {"MaxValue", 13144, 4, 50000},
        {"alarm_volume", 13154, 4, -7},
        {"radar_select", 13896, 1, 8},
        {"wp_turn_std", 13904, 2, 20},
        {"conning", 13906, 4, 3},
        {"navtex station 200", 14131, 1, 1},
        {"navtex transmitters", 14136, 4, 0x7F},
        {"track-to-route", 14142, 2, 300},
        {"ignore_bams_heartbeat", 14145, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LE(b, c.offset, c.size), c.value) << c.field;
    }
    float factor = 0;
    // Copied out with memcpy because 12706 is not a multiple of 4, nor 12786 of 8, so a float or
    // double pointer to these places would be misaligned.
    std::memcpy(&factor, b.data() + 12706, 4);
    EXPECT_EQ(factor, 1.25f);
    double copyAfter = 0;
    std::memcpy(&copyAfter, b.data() + 12786, 8);
    EXPECT_EQ(copyAfter, 45000.5);
}

TEST_F(SettingsRecordTest, SetupWrittenFileLeavesTheTailZero) {
    // The shorter length ends with byte 14140. The record's last five bytes, from the track colour
    // at 14141 to ignore_bams_heartbeat at 14145, are not in such a file.
    std::string bytes(SetupSettingsRecordSize, '\0');
    bytes[0] = '\x5A';      // ring slot 0 longitude
    bytes[14140] = '\x5A';  // auto_safe_haz, the setup program's last byte
    PutLE(bytes, 11520, 4, 10);
    WriteBytes(File("dta4.res"), bytes);
    // Stale data in the tail: the load has to clear it, not merely leave alone what the file does
    // not cover.
    SettingsRecord.trackToRouteSetting = 99;

    // Starts at a value other than the expected one, so the check fails if the load does not
    // report its outcome.
    RecordLoad outcome = RecordLoad::Missing;
    ASSERT_TRUE(LoadSettingsRecord(&outcome));
    EXPECT_EQ(outcome, RecordLoad::Loaded);
    const auto* raw = reinterpret_cast<const unsigned char*>(&SettingsRecord);
    EXPECT_EQ(raw[0], 0x5A);
    EXPECT_EQ(raw[14140], 0x5A);
    EXPECT_EQ(std::int16_t{SettingsRecord.trackToRouteSetting}, 0);
    EXPECT_EQ(SettingsRecord.trackToRouteOn, 0);
    EXPECT_EQ(SettingsRecord.ignore_bams_heartbeat, 0);
    EXPECT_EQ(std::int32_t{SettingsRecord.PastTrackIndex}, 10);
}

TEST_F(SettingsRecordTest, LongerFileIsReadOnlyToTheRecordSize) {
    SettingsRecord.ignore_bams_heartbeat = 1;
    SettingsRecord.mmsi = 211000001;
    ASSERT_TRUE(WriteSettingsRecord(File("dta4.res")));
    std::string bytes = Bytes(File("dta4.res"));
    bytes += std::string(100, '\xFF');  // whatever follows is not looked at
    WriteBytes(File("dta4.res"), bytes);
    // Wiping the record ensures that the values checked below come from the file and not from the
    // assignments above.
    std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
    ASSERT_TRUE(LoadSettingsRecord());
    EXPECT_EQ(SettingsRecord.ignore_bams_heartbeat, 1);
    EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, 211000001);
}

TEST_F(SettingsRecordTest, MissingFileGivesShipDefaultsAndTheMarker) {
    // A leftover from earlier use. It must read 0 afterwards, which shows that the defaults
    // replace the old record instead of being laid over it.
    SettingsRecord.hints = 1;
    RecordLoad outcome = RecordLoad::Loaded;
    EXPECT_FALSE(LoadSettingsRecord(&outcome));
    EXPECT_EQ(outcome, RecordLoad::Missing);
    EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, MmsiNotLoadedMarker);
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_length}, 100);
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_width}, 25);
    EXPECT_EQ(std::int16_t{SettingsRecord.boat_transducer}, 0);
    EXPECT_EQ(SettingsRecord.hints, 0);
}

namespace {

// A record file of `size` random bytes (the same bytes for the same seed).
std::string RandomBytes(std::size_t size, unsigned seed) {
    // The C++ standard fixes the output of mt19937, so a failing seed fails the same way on every
    // platform.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A record the program could have written (all zero, MMSI 0) with one field changed.
std::string ZeroRecordWith(std::size_t offset, const std::string& value) {
    std::string bytes(SettingsRecordSize, '\0');
    // Overwrites as many bytes as the value has, so the length stays the same as long as the value
    // ends within the record. Past the end, replace would make the string grow.
    bytes.replace(offset, value.size(), value);
    return bytes;
}

template <typename T>
std::string ValueBytes(T value) {
    // The explicit length keeps zero bytes: the 16-bit value 3 is 03 00, and a plain C string
    // would stop after the first byte.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // rfind with position 0 can match at the start alone, which makes it a prefix test. The
        // entries come back in directory order, which is unspecified.
        if (entry.path().filename().string().rfind(name + ".corrupt-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

}  // namespace

TEST_F(SettingsRecordTest, DamagedFileIsSetAsideUnchangedAndTheDefaultsUsed) {
    // Fills the whole name slot, 12518 to 12539, leaving no room for the terminating zero. The
    // MMSI follows at 12540.
    const std::string unterminatedName(22, 'N');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first cases have a wrong length or random content. The others change one field of an
    // acceptable record, often to the first value past its limit: ais_range 8 where 7 is accepted,
    // or user_safe 18 where 17 is. Some fields take a list and not a range: data copy mode 2 is
    // refused although 1 and 3 load, and port_alarm accepts 11 and 255 but not 12.
    const Case cases[] = {
        {"empty", ""},
        {"cut short", std::string(100, '\0')},
        {"cut between the setup size and the full size", std::string(SettingsRecordSize - 1, '\0')},
        {"random bytes, seed 1", RandomBytes(SettingsRecordSize, 1)},
        {"random bytes, seed 2", RandomBytes(SettingsRecordSize, 2)},
        {"random bytes of the setup size", RandomBytes(SetupSettingsRecordSize, 3)},
        {"random bytes, longer", RandomBytes(SettingsRecordSize + 10, 4)},
        {"random bytes after a good ring", std::string(11524, '\0') + RandomBytes(SettingsRecordSize - 11524, 5)},
        {"flag hints 2", ZeroRecordWith(12577, "\x02")},
        {"layer flag 21 of set 4 is 7", ZeroRecordWith(12668 + 21, "\x07")},
        {"NAVTEX station 200 flag 255", ZeroRecordWith(14131, "\xFF")},
        {"alarm_type 3", ZeroRecordWith(12516, ValueBytes<std::int16_t>(3))},
        {"port_alarm 12 (no COM13)", ZeroRecordWith(12479, "\x0C")},
        {"ais_range 8", ZeroRecordWith(12726, ValueBytes<std::int16_t>(8))},
        {"user_safe 18", ZeroRecordWith(13912, "\x12")},
        {"data copy mode 2", ZeroRecordWith(12778, ValueBytes<std::int32_t>(2))},
        {"track colour 7", ZeroRecordWith(14141, "\x07")},
        {"course difference limit 61", ZeroRecordWith(12884, "\x3D")},
        {"copy_after NaN", ZeroRecordWith(12786, ValueBytes(std::nan("")))},
        {"overlay factor infinite", ZeroRecordWith(12706, ValueBytes(HUGE_VALF))},
        {"ship name without its end", ZeroRecordWith(12518, unterminatedName)},
        {"ring latitude beyond the pole", ZeroRecordWith(16 * 5 + 4, ValueBytes<std::int32_t>((1 << 30) + 1))},
    };
    for (const Case& c : cases) {
        // Removes what the previous case set aside, so that exactly one file is expected each
        // time.
        for (const auto& f : SetAsideFiles(folder_, "dta4.res")) std::filesystem::remove(f);
        WriteBytes(File("dta4.res"), c.bytes);
        SettingsRecord.hints = 1;
        RecordLoad outcome = RecordLoad::Loaded;
        EXPECT_FALSE(LoadSettingsRecord(&outcome)) << c.name;
        EXPECT_EQ(outcome, RecordLoad::SetAside) << c.name;
        EXPECT_FALSE(std::filesystem::exists(File("dta4.res"))) << c.name;
        const auto aside = SetAsideFiles(folder_, "dta4.res");
        // Must stop the test here, since aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(Bytes(aside[0]), c.bytes) << c.name << ": kept byte for byte";
        // The defaults of a missing file: nothing of the damaged file is taken.
        EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, MmsiNotLoadedMarker) << c.name;
        EXPECT_EQ(std::int16_t{SettingsRecord.boat_length}, 100) << c.name;
        EXPECT_EQ(std::int16_t{SettingsRecord.boat_width}, 25) << c.name;
        EXPECT_EQ(SettingsRecord.hints, 0) << c.name;
        EXPECT_EQ(std::int32_t{SettingsRecord.PastTrackIndex}, 0) << c.name;
    }
}

// The counterpart of the damaged files above: the check at load must not refuse a record that is
// merely unusual, because that would cost the user all settings. Every byte has to come back as
// written.
TEST_F(SettingsRecordTest, RecordsTheProgramsWriteAreAccepted) {
    struct Case {
        const char* name;
        std::function<void(SettingsRecordData&)> set;
    };
    // The load check is wider than the clamp for some fields: wp_spd_std 600 loads here, while
    // ClampSettingsRecord brings 9999 down to 500. The latitude of -(1 << 30) is the limit itself;
    // the damaged case above goes one beyond it on the other side.
    const Case cases[] = {
        {"all zero with MMSI 0", [](SettingsRecordData&) {}},
        {"highest values of the lists",
         [](SettingsRecordData& s) {
             s.port_alarm = 11;
             s.AlarmSoundOutput = 2;
             s.boat_vector = 12;
             s.ais_range = 7;
             s.ais_lost = 5;
             s.safe_fwd = 12;
             s.safe_sector = 10;
             s.user_safe = 17;
             s.radar_select = 8;
             s.LineType = 6;
             s.TrackColour = 6;
             s.MiniMapSpeed = 6;
             s.DataCopyMode = 3;
             s.DataSelectionBits = 7;
             s.PresentationBits = 7;
             s.conning = 3;
             s.wp_spd_std = 600;  // ten times the highest leg speed, as start-up sets it
             s.PastTrackRing[719].lat = -(1 << 30);
             s.PastTrackRing[719].lon = INT32_MIN;
         }},
        {"values start-up sets",
         [](SettingsRecordData& s) {
             s.port_alarm = 255;
             s.AppliedSymbolSize = -1;
             s.OverlaySizeFactor = 2.55f;
             s.copy_after = 29221.0;
             s.SymbolColour = 4;
             s.SymbolNumber = 51;
             s.TrackColour = 1;
             s.DataCopyMode = 1;
             s.depthScaleMultiplier = 1;
             s.courseDifferenceLimit = 5;
             s.maximumWheelOver = 10;
             s.mmsi = MmsiNotLoadedMarker;
             std::memset(s.name, 'S', sizeof s.name - 1);  // a full name keeps its end
         }},
    };
    for (const Case& c : cases) {
        // Starts each case from a cleared record so that values set by the case before do not
        // carry over.
        SettingsRecord = SettingsRecordData{};
        c.set(SettingsRecord);
        const SettingsRecordData written = SettingsRecord;
        ASSERT_TRUE(WriteSettingsRecord(File("dta4.res"))) << c.name;
        RecordLoad outcome = RecordLoad::Missing;
        EXPECT_TRUE(LoadSettingsRecord(&outcome)) << c.name;
        EXPECT_EQ(outcome, RecordLoad::Loaded) << c.name;
        EXPECT_EQ(std::memcmp(&SettingsRecord, &written, sizeof written), 0) << c.name;
        EXPECT_TRUE(SetAsideFiles(folder_, "dta4.res").empty()) << c.name;
    }
}

TEST_F(SettingsRecordTest, OutOfRangeSettingsFileKeysAreSavedAsARecordThatLoads) {
    // A hand-edited settings file overlays the record at start; saved unchecked, its
    // values would have the record refused at every following start.
    std::ofstream(File("Zavivu.ini")) << "[NmeaPort]\nport_alarm=40\n"
                                         "[ShipData]\nalarm_type=9\n"
                                         "[MenuSetup]\nais_range=99\nais_lost=-4\nboat_vector=300\n"
                                         "safe_fwd=20\nsafe_sector=-1\nuser_safe=200\nboat_off=50\n"
                                         "[Dialogs]\npres_mode=5\n"
                                         "[Setup]\nradar_select=77\nwp_spd_std=9999\nconning=7\n";
    // Runs the steps in the order a start needs: read the keys, clamp, save, load. Most numbers
    // move to the nearest limit, so ais_range 99 becomes 7 and safe_sector -1 becomes 0. A port is
    // a choice and not a quantity, so port_alarm 40 becomes 255 for none instead of the highest
    // port.
    SettingsRecord = SettingsRecordData{};
    ReadSettingsFile();
    ClampSettingsRecord();
    ASSERT_TRUE(WriteSettingsRecord(File("dta4.res")));
    ASSERT_TRUE(LoadSettingsRecord());
    const SettingsRecordData& s = SettingsRecord;
    EXPECT_EQ(s.port_alarm, 255) << "no such port: none";
    EXPECT_EQ(std::int16_t{s.AlarmSoundOutput}, 2);
    EXPECT_EQ(std::int16_t{s.ais_range}, 7);
    EXPECT_EQ(std::int16_t{s.ais_lost}, 0);
    EXPECT_EQ(std::int16_t{s.boat_vector}, 12);
    EXPECT_EQ(std::int16_t{s.safe_fwd}, 12);
    EXPECT_EQ(std::int16_t{s.safe_sector}, 0);
    EXPECT_EQ(s.user_safe, 17);
    EXPECT_EQ(std::int32_t{s.boat_off}, 10);
    EXPECT_EQ(s.Int1Symbols, 1);
    EXPECT_EQ(s.radar_select, 8);
    EXPECT_EQ(std::int16_t{s.wp_spd_std}, 500);
    EXPECT_EQ(std::int32_t{s.conning}, 3);
}

// Just two kinds of length are good: exactly the setup size, or the record size and longer. A
// length between them is a file cut short, even though it holds more than a setup file does.
TEST(SettingsRecordFaultTest, FileLengths) {
    struct Case {
        const char* name;
        std::size_t size;
        bool good;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"one byte short of the setup size", SetupSettingsRecordSize - 1, false},
        {"the setup size", SetupSettingsRecordSize, true},
        {"one byte past the setup size", SetupSettingsRecordSize + 1, false},
        {"one byte short", SettingsRecordSize - 1, false},
        {"the record size", SettingsRecordSize, true},
        {"longer", SettingsRecordSize + 1, true},
    };
    // One byte longer than the record, so that the longest case still lies within the buffer.
    const std::string zeros(SettingsRecordSize + 1, '\0');
    for (const Case& c : cases) {
        // An empty result means no fault; otherwise it holds the reason as text.
        const auto fault = SettingsRecordFault(zeros.data(), c.size);
        EXPECT_EQ(!fault.has_value(), c.good) << c.name << ": " << fault.value_or("");
    }
    EXPECT_EQ(SettingsRecordFault(zeros.data(), 100).value_or(""), "holds 100 of 14146 bytes");
}

// Three files set aside in quick succession under one name must get three different new names, so
// the name cannot rest on a coarse clock alone.
TEST_F(SettingsRecordTest, SettingAsideNeverReplacesAnEarlierFileSetAside) {
    for (const char* content : {"first", "second", "third"}) {
        WriteBytes(File("dta4.res"), content);
        ASSERT_TRUE(SetFileAside(File("dta4.res")).has_value()) << content;
    }
    std::vector<std::string> kept;
    for (const auto& f : SetAsideFiles(folder_, "dta4.res")) kept.push_back(Bytes(f));
    // Directory order is unspecified, so the contents are sorted before they are compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(SetFileAside(File("missing.res")).has_value());
}

// A wrong index does not condemn the file: the load succeeds and puts the index at 0. The ring has
// slots 0 to 719, which makes 720 the first bad value.
TEST_F(SettingsRecordTest, RingIndexOutsideTheRingIsResetAtLoad) {
    for (std::int64_t index : {720LL, -1LL, 100000LL}) {
        std::string bytes(SettingsRecordSize, '\0');
        PutLE(bytes, 11520, 4, index);
        WriteBytes(File("dta4.res"), bytes);
        ASSERT_TRUE(LoadSettingsRecord());
        EXPECT_EQ(std::int32_t{SettingsRecord.PastTrackIndex}, 0) << index;
    }
    // The load check cannot help with a later change, so CurrentPastTrackSlot must check the index
    // itself and fall back to slot 0.
    SettingsRecord.PastTrackIndex = 720;  // damaged in memory after the load
    EXPECT_EQ(&CurrentPastTrackSlot(), &SettingsRecord.PastTrackRing[0]);
}

TEST_F(SettingsRecordTest, RecordIsReadFromTheProgramFolderNotTheCurrentFolder) {
    const auto elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::string bytes(SettingsRecordSize, '\0');
    // The two files differ in their MMSI at offset 12540, so the loaded number tells which folder
    // was read.
    PutLE(bytes, 12540, 4, 1234);
    WriteBytes(elsewhere / "dta4.res", bytes);
    PutLE(bytes, 12540, 4, 5678);
    WriteBytes(File("dta4.res"), bytes);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    const bool loaded = LoadSettingsRecord();
    // The current folder belongs to the whole process. It is put back before the assertion, since
    // a failed ASSERT returns at once and would leave later tests in a folder due for removal.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::int32_t{SettingsRecord.mmsi}, 5678);
}

TEST(SettingsRecordBaud, CodesMapToSpeeds) {
    struct Case {
        std::uint8_t code;
        int baud;
    };
    // Codes do not rise with speed: 3 is 38400 and 4 is 19200. Codes outside 1 to 4 fall back to
    // 4800.
    const Case cases[] = {{1, 4800}, {2, 9600}, {3, 38400}, {4, 19200}, {0, 4800}, {9, 4800}};
    // The cast prints the code as a number; a uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(BaudRateForCode(c.code), c.baud) << int(c.code);
}

TEST_F(SettingsRecordTest, ClampsForceTrackControlValuesIntoRange) {
    // Values on both sides of the limits: speed 0 rises to 5, index 500 drops to 100, wheel-over 5
    // rises to 10. The warning class of 3 is within its range and must stay.
    SettingsRecord.wp_spd_std = 0;
    SettingsRecord.wp_index_std = 500;
    SettingsRecord.wp_turn_std = -3;
    SettingsRecord.courseDifferenceLimit = 200;
    SettingsRecord.defaultTurnRadius = 0;
    SettingsRecord.maximumWheelOver = 5;
    SettingsRecord.maximumRateOfTurn = 36;
    SettingsRecord.waypointWarningClass = 3;
    ClampSettingsRecord();
    EXPECT_EQ(std::int16_t{SettingsRecord.wp_spd_std}, 5);
    EXPECT_EQ(std::int16_t{SettingsRecord.wp_index_std}, 100);
    EXPECT_EQ(std::int16_t{SettingsRecord.wp_turn_std}, 0);
    EXPECT_EQ(SettingsRecord.courseDifferenceLimit, 60);
    EXPECT_EQ(std::int16_t{SettingsRecord.defaultTurnRadius}, 1);
    EXPECT_EQ(SettingsRecord.maximumWheelOver, 10);
    EXPECT_EQ(SettingsRecord.maximumRateOfTurn, 35);
    EXPECT_EQ(SettingsRecord.waypointWarningClass, 3);
}

TEST_F(SettingsRecordTest, ANewRecordOpensOnLayerSetOneWithTheStandardLayersUnlessTheFileNamesTheSets) {
    const LayerSetRecord standard = StandardLayerSet();
    for (int item : {0, 1, 5, 6, 10, 12}) EXPECT_EQ(standard.flags[item], 1) << "item " << item;
    // Compares the flags alone, so any other content of a layer set has no say in the result.
    auto same = [](const LayerSetRecord& a, const LayerSetRecord& b) {
        return std::memcmp(a.flags, b.flags, sizeof a.flags) == 0;
    };
    struct Case {
        const char* name;
        bool recordFile;  // a record file was read (its layer sets all clear)
        const char* ini;  // nullptr: no settings file
        // Sets are numbered from 0 here but from 1 in the keys, so show_3 fills LayerSets[2]. Its
        // value "1" sets flag 0 and clears the rest, which is what set2FirstOnly expects.
        bool set1Standard, set2Standard, set2FirstOnly;
    } cases[] = {
        {"fresh folder", false, nullptr, true, true, false},
        {"settings file without layer keys", false, "[MenuSetup]\nchartset_1=1\n", true, true, false},
        {"settings file naming set 2 only", false, "[MenuSetup]\nshow_3=1\n", true, false, true},
        {"record file read: a missing key clears", true, "[MenuSetup]\nchartset_1=1\n", false, false, false},
    };
    for (const Case& c : cases) {
        // Both files may remain from the case before and would change which path the load takes.
        std::filesystem::remove(File("dta4.res"));
        std::filesystem::remove(File("Zavivu.ini"));
        if (c.recordFile) {
            SettingsRecord = SettingsRecordData{};
            ASSERT_TRUE(WriteSettingsRecord(File("dta4.res")));
        }
        if (c.ini) std::ofstream(File("Zavivu.ini")) << c.ini;
        RecordLoad outcome = RecordLoad::Missing;
        LoadSettingsRecord(&outcome);
        // The argument is true when no record was loaded. A missing layer key then keeps the
        // standard layers; after a loaded record it clears the set. That is why the load has to
        // come first and hand over its outcome.
        ReadSettingsFile(outcome != RecordLoad::Loaded);
        const SettingsRecordData& s = SettingsRecord;
        // The two lowest bits hold the number of the layer set in use: 1 for a new record, 0 from
        // the cleared record file.
        EXPECT_EQ(s.PresentationBits & 0x03, c.recordFile ? 0 : 1) << c.name;
        EXPECT_TRUE(same(s.LayerSets[0], LayerSetRecord{})) << c.name << ": Base starts empty";
        EXPECT_EQ(same(s.LayerSets[1], standard), c.set1Standard) << c.name;
        EXPECT_EQ(same(s.LayerSets[2], standard), c.set2Standard) << c.name;
        if (c.set2FirstOnly) {
            LayerSetRecord first{};
            first.flags[0] = 1;
            EXPECT_TRUE(same(s.LayerSets[2], first)) << c.name << ": the file's set";
        }
    }
}
