/*
 * Checks the saving of the settings, which writes two binary records and an ini file to the
 * program folder. Each test fills the global records and a save context, calls SaveSettings and
 * then looks at the result flags and the files themselves. The cases cover a refused save, a full
 * one checked at fixed byte offsets, failed writes that must keep the old files, and loading back
 * what was saved.
 */
#include "RecordsFixture.h"

#include "platform/win/IniFile.h"

#include <vector>

class SaveSettingsTest : public RecordsTest {
protected:
    // The smallest context that is not refused, provided the record holds a real MMSI. Tests add
    // the fields they need.
    SettingsSaveContext Ready() const {
        SettingsSaveContext c;
        c.startupComplete = true;
        return c;
    }
    // Old files of the right size with recognisable contents, so any write to them shows up in a
    // byte comparison.
    void WriteOldFiles() {
        WriteBytes(File("dta4.res"), std::string(SettingsRecordSize, '\x11'));
        WriteBytes(File("dta42.res"), std::string(DisplayStateRecordSize, '\x22'));
        WriteBytes(File("Zavivu.ini"), "[ShipData]\nmmsi=1\nname=OLD\n");
    }
};

// Either condition alone is enough to refuse. A save at that point would replace good files with
// records that were never loaded.
TEST_F(SaveSettingsTest, RefusedBeforeStartupOrWhileTheMmsiIsTheMarker) {
    struct Case {
        const char* name;
        bool startupComplete;
        std::int32_t mmsi;
    };
    const Case cases[] = {
        {"marker", true, MmsiNotLoadedMarker},
        {"start-up unfinished", false, 211000000},
    };
    for (const Case& c : cases) {
        WriteOldFiles();
        SettingsRecord.mmsi = c.mmsi;
        bool coloursRestored = false;
        SettingsSaveContext context = Ready();
        context.startupComplete = c.startupComplete;
        // Passing true and a callback that must not run shows that the refusal comes before the
        // colours are restored.
        context.restoreSystemColours = [&] { coloursRestored = true; };
        const SaveSettingsResult r = SaveSettings(true, context);
        EXPECT_TRUE(r.refused) << c.name;
        EXPECT_EQ(Bytes(File("dta4.res")), std::string(SettingsRecordSize, '\x11')) << c.name;
        EXPECT_EQ(Bytes(File("dta42.res")), std::string(DisplayStateRecordSize, '\x22')) << c.name;
        EXPECT_EQ(Bytes(File("Zavivu.ini")), "[ShipData]\nmmsi=1\nname=OLD\n") << c.name;
        EXPECT_FALSE(coloursRestored) << c.name;
    }
}

TEST_F(SaveSettingsTest, WritesAllThreeFilesIntoTheProgramFolder) {
    SettingsRecord.mmsi = 211000000;
    SettingsRecord.PastTrackIndex = 17;
    // Zero here, so the 3 found in the file can only come from the context: 0x7 & 3 = 3.
    SettingsRecord.conning = 0;
    std::vector<std::uint8_t> navtex(200, 0);
    // The first and last entries mark both ends of the selection, which begins at offset 13932 and
    // so ends at 13932 + 199 = 14131.
    navtex[0] = navtex[199] = 1;
    SettingsSaveContext c = Ready();
    c.ownLon = 123456789;
    c.ownLat = -98765432;
    c.copyAfter = 45001.25;
    c.conningMode = 0x7;
    c.navtexSelection = navtex;
    c.viewer3D = Viewer3DWindow{10, 40, 100, 500};
    c.screenWidth = 1280;
    c.screenHeight = 1024;
    bool coloursRestored = false;
    c.restoreSystemColours = [&] { coloursRestored = true; };

    // The save runs from an empty working directory, so a file written by a relative name would
    // turn up there and not in the program folder.
    const auto elsewhere = folder_ / "cwd";
    std::filesystem::create_directories(elsewhere);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    const SaveSettingsResult r = SaveSettings(true, c);
    // Restored before any check, because the working directory belongs to the whole process and
    // this one is deleted in TearDown.
    std::filesystem::current_path(previous);

    EXPECT_FALSE(r.refused);
    EXPECT_TRUE(r.displayStateWritten && r.settingsRecordWritten && r.settingsFileWritten);
    EXPECT_TRUE(coloursRestored);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    const std::string rec = Bytes(File("dta4.res"));
    ASSERT_EQ(rec.size(), SettingsRecordSize);
    // A slot has 16 bytes with the longitude first and the latitude 4 bytes on, so slot 17 starts
    // at 272.
    EXPECT_EQ(LE(rec, 16 * 17, 4), 123456789) << "own position in the slot at the ring index";
    EXPECT_EQ(LE(rec, 16 * 17 + 4, 4), -98765432);
    EXPECT_EQ(LE(rec, 11520, 4), 17) << "the save does not advance the ring";
    EXPECT_EQ(LE(rec, 13906, 4), 3) << "two low bits of the conning mode";
    EXPECT_EQ(LE(rec, 13932, 1), 1);
    EXPECT_EQ(LE(rec, 13933, 1), 0);
    EXPECT_EQ(LE(rec, 14131, 1), 1);
    double copyAfter = 0;
    // Copied out bytewise because offset 12786 is not a multiple of 8, so the double may not be
    // aligned in the buffer.
    std::memcpy(&copyAfter, rec.data() + 12786, 8);
    EXPECT_EQ(copyAfter, 45001.25);

    const std::string disp = Bytes(File("dta42.res"));
    ASSERT_EQ(disp.size(), DisplayStateRecordSize);
    EXPECT_EQ(LE(disp, 14404, 2), 10);
    EXPECT_EQ(LE(disp, 14406, 2), 40);
    EXPECT_EQ(LE(disp, 14408, 2), 300) << "a reported width of 100 is stored as 300";
    EXPECT_EQ(LE(disp, 14410, 2), 500);

    const platform::IniFile ini(File("Zavivu.ini"));
    EXPECT_EQ(ini.ReadInteger("ShipData", "mmsi", 0), 211000000);
    // The same date is kept twice, as a double in the record and as text in the ini file, and both
    // must agree with the context.
    EXPECT_EQ(ini.ReadString("Dialogs", "copy_after", ""), FormatSettingsDateTime(45001.25));
}

TEST_F(SaveSettingsTest, FailedWritesLeaveThePreviousFilesByteIdentical) {
    WriteOldFiles();
    const std::string oldRecord = Bytes(File("dta4.res"));
    const std::string oldDisplay = Bytes(File("dta42.res"));
    const std::string oldIni = Bytes(File("Zavivu.ini"));
    SettingsRecord.mmsi = 211000000;
    std::strcpy(SettingsRecord.name, "NEW");

    // A hook that returns false makes the write of every file fail.
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    const SaveSettingsResult all = SaveSettings(false, Ready());
    EXPECT_FALSE(all.displayStateWritten || all.settingsRecordWritten || all.settingsFileWritten);
    EXPECT_EQ(Bytes(File("dta4.res")), oldRecord);
    EXPECT_EQ(Bytes(File("dta42.res")), oldDisplay);
    EXPECT_EQ(Bytes(File("Zavivu.ini")), oldIni);

    // A failure on one file keeps that file and still writes the others.
    platform::SetAtomicWriteFaultHook(
        [](const std::filesystem::path& p, std::size_t) { return p.filename() != "dta4.res"; });
    const SaveSettingsResult one = SaveSettings(false, Ready());
    EXPECT_FALSE(one.settingsRecordWritten);
    EXPECT_TRUE(one.displayStateWritten);
    EXPECT_TRUE(one.settingsFileWritten);
    EXPECT_EQ(Bytes(File("dta4.res")), oldRecord);
    EXPECT_EQ(Bytes(File("dta42.res")).size(), DisplayStateRecordSize);
    EXPECT_EQ(platform::IniFile(File("Zavivu.ini")).ReadString("ShipData", "name", ""), "NEW");
    std::error_code ec;
    // Looks for temporary files that a failed write might leave in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "dta4.res" || name == "dta42.res" || name == "Zavivu.ini") << "left behind: " << name;
    }
}

TEST_F(SaveSettingsTest, SavedFilesLoadBackAsTheySaved) {
    SettingsRecord.mmsi = 244000000;
    SettingsRecord.boat_width = 31;
    SettingsRecord.LayerSets[2].reserved[7] = 0x5A;  // carried, not interpreted
    DisplayStateRecord.Palette3D = 2;
    ASSERT_TRUE(SaveSettings(false, Ready()).settingsFileWritten);
    // Copied after the save, so anything the save itself puts into the record is part of the
    // comparison.
    const SettingsRecordData saved = SettingsRecord;

    ASSERT_TRUE(LoadSettingsRecord());
    ASSERT_TRUE(LoadDisplayStateRecord());
    // Runs after the binary record is loaded, in order to show that the values from the ini file
    // agree with it. The comparison below covers every byte, reserved ones included.
    ReadSettingsFile();
    EXPECT_EQ(std::memcmp(&SettingsRecord, &saved, sizeof saved), 0);
    EXPECT_EQ(std::int16_t{DisplayStateRecord.Palette3D}, 2);
}
