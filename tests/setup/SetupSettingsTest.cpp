/*
 * Checks that settings survive the trip between the binary record dta4.res, the text file
 * Zavivu.ini and the global SettingsRecord, and tests the chart selection, port table and caption
 * helpers. The file tests create a temporary program folder, put files there, load, save, and read
 * the files back. SettingsRecord and ChartSetNames outlive a single test, so a test has to load or
 * clear them before relying on them. DerivePortTables works on the record passed to it instead.
 */
#include "setup/SetupSettings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TempProgramFolder.h"
#include "frame/core/RecordFile.h"
#include "platform/win/IniFile.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored; a file that cannot be opened gives an empty string, not
// an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A smaller size writes just the front of the record, to imitate a short file. The temporary
// stream closes at the end of the statement, so the file is complete on return.
void WriteRecord(const fs::path& file, const SettingsRecordData& record, std::size_t size = SettingsRecordSize) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(&record), static_cast<std::streamsize>(size));
}

// memset clears padding as well as fields, so records can be compared byte by byte.
SettingsRecordData Zero() {
    SettingsRecordData r;
    std::memset(&r, 0, sizeof r);
    return r;
}

TEST(SetupSettingsTest, EmptyFolderSavesTheWholeRecordAndFiveSections) {
    testsupport::TempProgramFolder folder("setup-settings");
    LoadSetupSettings();
    EXPECT_EQ(SettingsRecord.boat_length, 100) << "a new installation's ship";
    const SaveReport report = SaveSetupSettings("");
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(fs::file_size(folder.Path() / "dta4.res"), SettingsRecordSize);
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"NmeaPort", "ShipData", "MenuSetup", "Dialogs", "Setup"}));
    EXPECT_EQ(ini.ReadString("NmeaPort", "port_alarm", ""), "255");  // no alarm relay until wired
    // One digit stands for one flag, 22 to a layer set.
    EXPECT_EQ(ini.ReadString("MenuSetup", "show_1", ""), std::string(22, '0'));
    EXPECT_EQ(ini.ReadString("MenuSetup", "show_2", ""), "1111111000111100010000");
}

// Which installed chart databases the workstation is told to load.
TEST(SetupSettingsTest, ChartSelectionOfTheInstalledDatabases) {
    testsupport::TempProgramFolder folder("setup-settings");
    // Names count first, as long as one of them is installed; "Gone" alone falls back to the
    // ticked places, and no ticks at all selects everything. Places are counted after the engine's
    // own databases are dropped: in ChartletsBase, Demo, NOAA place 1 is NOAA. With nothing
    // ticked, World is left out beside Professional+.
    const struct Case {
        const char* what;
        std::vector<std::string> installed;
        std::vector<std::string> names;  // ChartSetNames
        std::vector<int> flags;          // chartset places ticked
        std::vector<std::string> selected;
    } cases[] = {
        {"nothing ticked: all", {"Demo", "NOAA", "World"}, {}, {}, {"Demo", "NOAA", "World"}},
        {"nothing ticked beside Professional+",
         {"Professional+", "US4MD81M", "World"},
         {},
         {},
         {"Professional+", "US4MD81M"}},
        {"the engine's own left out", {"ChartletsBase", "NOAA"}, {}, {}, {"NOAA"}},
        {"ticked by place", {"Demo", "NOAA", "World"}, {}, {1}, {"NOAA"}},
        {"places skip the engine's own", {"ChartletsBase", "Demo", "NOAA"}, {}, {1}, {"NOAA"}},
        {"names decide", {"Demo", "NOAA", "World"}, {"World", "Gone"}, {0}, {"World"}},
        {"names of none installed: places", {"Demo", "NOAA"}, {"Gone"}, {0}, {"Demo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
        for (int k : c.flags) SettingsRecord.chartset[k] = 1;
        ChartSetNames = c.names;
        const std::vector<std::string> selected = InstalledChartSelection(c.installed);
        EXPECT_EQ(selected, c.selected);
        // Stored, it reads back the same way by names and by places.
        StoreChartSelection(c.installed, selected);
        EXPECT_EQ(InstalledChartSelection(c.installed), c.selected);
        // Without names the ticked places have to give the same answer, so storing must have set
        // both.
        ChartSetNames.clear();
        EXPECT_EQ(InstalledChartSelection(c.installed), c.selected);
    }
}

// A base chart installed after the setup program stored its selection (the workstation's
// World chart is built on its first start) joins the selection; one the installer saw
// listed and left unticked does not.
TEST(SetupSettingsTest, BaseChartInstalledAfterTheSelectionJoinsIt) {
    testsupport::TempProgramFolder folder("setup-settings");
    LoadSetupSettings();
    StoreChartSelection({"NOAA"}, {"NOAA"});
    ASSERT_TRUE(SaveSetupSettings("").failed.empty());
    LoadSetupSettings();
    // World was not in the list given to StoreChartSelection, so it counts as new and joins.
    EXPECT_EQ(InstalledChartSelection({"NOAA", "World"}), (std::vector<std::string>{"NOAA", "World"}));
    // Both base charts are new here, but Professional+ keeps World out.
    EXPECT_EQ(InstalledChartSelection({"NOAA", "Professional+", "World"}),
              (std::vector<std::string>{"NOAA", "Professional+"}));

    // Listed with World and stored with World unticked: it stays off.
    StoreChartSelection({"NOAA", "World"}, {"NOAA"});
    ASSERT_TRUE(SaveSetupSettings("").failed.empty());
    LoadSetupSettings();
    EXPECT_EQ(InstalledChartSelection({"NOAA", "World"}), std::vector<std::string>{"NOAA"});

    // Settings stored before the seen list was kept: the names stand as they are.
    platform::IniFile ini(folder.Path() / "Zavivu.ini");
    ini.DeleteKey("MenuSetup", "chartset_seen");
    ASSERT_TRUE(ini.Save());
    LoadSetupSettings();
    // Without the seen list a new base chart cannot be told from one left unticked, so
    // Professional+ does not join.
    EXPECT_EQ(InstalledChartSelection({"NOAA", "Professional+"}), std::vector<std::string>{"NOAA"});
}

// The file wins over the record, and both carry the file's value afterwards.
TEST(SetupSettingsTest, SettingsFileOverridesTheRecord) {
    // Pins the offset used below to pick the length out of the raw file.
    static_assert(offsetof(SettingsRecordData, boat_length) == 12480);
    testsupport::TempProgramFolder folder("setup-settings");
    SettingsRecordData r = Zero();
    r.boat_length = 120;
    r.boat_width = 22;
    WriteRecord(folder.Path() / "dta4.res", r);
    std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nboat_length=80\n[Other]\nkeep=yes\n";
    LoadSetupSettings();
    EXPECT_EQ(SettingsRecord.boat_length, 80);
    // The settings file has no boat_width, so the record's 22 stands.
    EXPECT_EQ(SettingsRecord.boat_width, 22);
    ASSERT_TRUE(SaveSetupSettings("").failed.empty());
    const std::string bytes = ReadAll(folder.Path() / "dta4.res");
    std::int16_t saved = 0;
    std::memcpy(&saved, bytes.data() + 12480, 2);
    EXPECT_EQ(saved, 80);
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadInteger("ShipData", "boat_length", 0), 80);
    EXPECT_EQ(ini.ReadInteger("ShipData", "boat_width", 0), 22);
    // Saving keeps sections it does not know.
    EXPECT_EQ(ini.ReadString("Other", "keep", ""), "yes");
}

// The workstation's own last four bytes (track-to-route and heartbeat) pass through, and
// a short record file leaves the rest zero.
TEST(SetupSettingsTest, RecordBytesPassThrough) {
    testsupport::TempProgramFolder folder("setup-settings");
    SettingsRecordData r = Zero();
    r.trackToRouteSetting = 0x1234;
    r.trackToRouteOn = 1;
    r.ignore_bams_heartbeat = 1;
    r.reserved12572[2] = 0x5A;
    WriteRecord(folder.Path() / "dta4.res", r);
    LoadSetupSettings();
    ASSERT_TRUE(SaveSetupSettings("10.0.0.2").failed.empty());
    const std::string bytes = ReadAll(folder.Path() / "dta4.res");
    // Must hold before the pointer arithmetic below, which reaches up to the end of the record.
    ASSERT_EQ(bytes.size(), SettingsRecordSize);
    EXPECT_EQ(std::memcmp(bytes.data() + SettingsRecordSize - 4,
                          reinterpret_cast<const char*>(&r) + SettingsRecordSize - 4, 4),
              0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[offsetof(SettingsRecordData, reserved12572) + 2]), 0x5A);
    EXPECT_STREQ(bytes.data() + offsetof(SettingsRecordData, otherStationAddress), "10.0.0.2");

    SettingsRecordData shortRecord = Zero();
    shortRecord.boat_length = 55;
    // boat_length, at offset 12480, lies within these 13000 bytes; the last four bytes of the
    // record do not.
    WriteRecord(folder.Path() / "dta4.res", shortRecord, 13000);
    // Fills the global with ones, so a zero after loading must come from the load and not from
    // what was there before.
    std::memset(&SettingsRecord, 0xFF, sizeof SettingsRecord);
    // The save above wrote a boat_length of 0 here, which would win over the record's 55.
    fs::remove(folder.Path() / "Zavivu.ini");
    LoadSetupSettings();
    EXPECT_EQ(SettingsRecord.boat_length, 55);
    EXPECT_EQ(SettingsRecord.trackToRouteOn, 0);
}

TEST(SetupSettingsTest, LayerFlagTexts) {
    testsupport::TempProgramFolder folder("setup-settings");
    SettingsRecordData r = Zero();
    // Start with the flags set, so that clearing them shows.
    std::memset(r.LayerSets[1].flags, 1, sizeof r.LayerSets[1].flags);
    std::memset(r.LayerSets[2].flags, 1, sizeof r.LayerSets[2].flags);
    WriteRecord(folder.Path() / "dta4.res", r);
    // show_2 missing: its 22 flags clear; show_3 "1101": flags 0, 1 and 3 only.
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nshow_3=1101\n";
    LoadSetupSettings();
    // Key numbers are one above the index: show_2 is LayerSets[1]. Unlike a missing boat_width, a
    // missing flag text does not leave the record's values standing.
    for (int k = 0; k < 22; ++k) EXPECT_EQ(SettingsRecord.LayerSets[1].flags[k], 0) << k;
    // Flag 2 is off by its digit; flags 4 to 21 are off because the text ends before them.
    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(SettingsRecord.LayerSets[2].flags[k], (k == 0 || k == 1 || k == 3) ? 1 : 0) << k;
}

// Only the first root holding the marker file gets the copies.
TEST(SetupSettingsTest, MirrorGoesToTheFirstMarkedRoot) {
    testsupport::TempProgramFolder folder("setup-settings");
    const fs::path a = folder.Path() / "a", b = folder.Path() / "b", c = folder.Path() / "c";
    for (const fs::path& root : {a, b, c}) fs::create_directories(root);
    // An empty marker is enough, its presence is what counts. Root a gets none, so it is passed
    // over although it comes first.
    std::ofstream(b / kMirrorMarkerFileName) << "";
    std::ofstream(c / kMirrorMarkerFileName) << "";
    std::ofstream(folder.Path() / "Zavivu.ini")
        << "[Setup]\nmirror_roots=" << a.string() << "|relative|" << b.string() << "|" << c.string() << "\n";
    LoadSetupSettings();
    const SaveReport report = SaveSetupSettings("");
    EXPECT_TRUE(report.failed.empty());
    // The entry "relative" does not stop the search, and c, though marked, comes too late.
    EXPECT_EQ(report.mirrorRoot, b);
    EXPECT_EQ(ReadAll(b / "dta4.res"), ReadAll(folder.Path() / "dta4.res"));
    EXPECT_EQ(ReadAll(b / "Zavivu.ini"), ReadAll(folder.Path() / "Zavivu.ini"));
    EXPECT_FALSE(fs::exists(a / "dta4.res"));
    EXPECT_FALSE(fs::exists(c / "dta4.res"));
    EXPECT_FALSE(fs::exists(c / "Zavivu.ini"));
}

TEST(SetupSettingsTest, UnwritableFilesAreReportedAndTheOthersWritten) {
    testsupport::TempProgramFolder folder("setup-settings");
    // Opening a folder for writing as a file fails, which forces the error without touching
    // permissions.
    fs::create_directories(folder.Path() / "dta4.res");  // a folder where the file belongs
    LoadSetupSettings();
    const SaveReport report = SaveSetupSettings("");
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].filename(), "dta4.res");
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "Zavivu.ini"));

    // The defaults go to dta4.setup and to the Data folder, so the blocked dta4.res does not
    // affect them.
    const SaveReport defaults = SaveDefaults("");
    EXPECT_TRUE(defaults.failed.empty());
    EXPECT_EQ(fs::file_size(folder.Path() / "dta4.setup"), SettingsRecordSize);
    EXPECT_EQ(fs::file_size(folder.Path() / "Data" / "dta4.res"), SettingsRecordSize);
}

TEST(SetupSettingsTest, DerivedPortTables) {
    SettingsRecordData r = Zero();
    // Alarm ports count from 0, so a zeroed record would mean COM 1; 255 means none.
    r.port_alarm = 255;
    // Sensor ports count from 1 while the tables count from 0: COM 5 is entry 4. There the 0x80
    // bit is dropped and 0x81 becomes 0x01.
    r.sensor_port[0] = 5;  // a sensor on COM 5: no external input there
    r.port_xmit[4] = 0x80 | 0x01;
    r.port_xmit[6] = 0x80;  // external input only: not in use by the outputs
    r.port_xmit[7] = 0x04;  // RMC out on COM 8
    // Network inputs follow the twelve COM ports, so 14 is entry 13, and its port number is
    // tcp_port[1].
    r.sensor_port[1] = 14;  // network input 2
    r.tcp_port[1] = 0;      // ... without a port number: never in use
    r.sensor_port[29] = 3;  // monitor on COM 3
    // Output bits on the monitor's port have to be cleared, while the port itself still becomes
    // active.
    r.port_xmit[2] = 0x0F;
    r.sensor_port[27] = 25;  // keyboard beyond the tables
    // 13 would land on entry 12, which belongs to network input 1, so the camera must not mark it
    // active.
    r.sensor_port[26] = 13;  // camera beyond the COM tables
    r.sensor_port[28] = 9;   // autopilot
    DerivePortTables(r);
    EXPECT_EQ(r.port_xmit[4], 0x01);
    EXPECT_EQ(r.port_active[4], 1);
    EXPECT_EQ(r.port_active[6], 0);
    EXPECT_EQ(r.port_active[7], 1);
    EXPECT_EQ(r.port_active[13], 0);
    EXPECT_EQ(r.port_xmit[2], 0);
    EXPECT_EQ(r.port_baud[2], 2);
    EXPECT_EQ(r.port_active[2], 1);
    EXPECT_EQ(r.port_baud[8], 1);
    EXPECT_EQ(r.port_active[8], 1);
    EXPECT_EQ(r.port_active[12], 0);  // COM 13 of the camera is not network input 1
    // A port number beyond the tables is left as it is and must not be used as an index.
    EXPECT_EQ(r.sensor_port[27], 25);

    SettingsRecordData alarm = Zero();
    alarm.port_alarm = 3;  // COM 4
    alarm.port_xmit[3] = 0x0F;
    DerivePortTables(alarm);
    // The alarm relay takes the port for itself: its outputs are cleared, yet it counts as active.
    EXPECT_EQ(alarm.port_xmit[3], 0);
    EXPECT_EQ(alarm.port_active[3], 1);
}

TEST(SetupSettingsTest, CaptionAddresses) {
    bool noNetwork = false;
    // The first two addresses are joined without a separator and the third does not appear.
    EXPECT_EQ(CaptionAddressText({"192.168.1.5", "172.31.254.7", "10.0.0.1"}, &noNetwork), "192.168.1.5172.31.254.7");
    EXPECT_FALSE(noNetwork);
    // A loopback address alone counts as no network, whereas an empty list gives an empty text and
    // not this message.
    EXPECT_EQ(CaptionAddressText({"127.0.0.1"}, &noNetwork), "No network connection!");
    EXPECT_TRUE(noNetwork);
    EXPECT_EQ(CaptionAddressText({}, &noNetwork), "");
}

}  // namespace
}  // namespace setup
