/*
 * Checks how the display state record is written to and read from dta42.res, and how a reported 3D
 * viewer window is fitted to the screen. The record is one global that the write call saves and
 * the load call fills, so the tests set it, write or damage the file, load it, and look at both
 * the global and the folder. Loading has three outcomes: loaded, missing, or set aside under a new
 * name. In the last two the record falls back to defaults with data folder A active.
 */
#include "RecordsFixture.h"

#include <cmath>
#include <functional>
#include <vector>

using DisplayStateRecordTest = RecordsTest;

// Fixes the file layout byte by byte, since files already on disk must stay readable. The past
// track has 720 slots: 8-byte longitudes from 0, 8-byte latitudes from 5760, 2-byte depths from
// 11520 and 2-byte temperatures from 12960. Depth slot 719 is thus at 11520 + 2 * 719 = 12958.
// Moving or resizing a field shifts what follows it and fails here.
TEST_F(DisplayStateRecordTest, WrittenFileHasFieldsAtTheirOffsets) {
    DisplayStateRecordData& d = DisplayStateRecord;
    d.pastTrackDepth10[719] = -5;
    d.pastTrackWaterTemp100[0] = 1234;
    d.DepthSaveMode = 3;
    d.viewer3DHeight = 600;
    d.DepthTo3D = 250;
    d.ContourColour3D = 5;
    d.TideCorrection3D = -12;
    d.ActiveDataFolderBit = 32;
    d.objectColourBits = 0x3F;
    d.ais_hideHDG = 1;
    d.pastTrackLat[1] = -33.5;
    ASSERT_TRUE(WriteDisplayStateRecord(File("dta42.res")));
    const std::string b = Bytes(File("dta42.res"));
    ASSERT_EQ(b.size(), 14476u);
    struct Case {
        const char* field;
        std::size_t offset;
        std::size_t size;
        std::int64_t value;
    };
    const Case cases[] = {
        {"depth slot 719", 11520 + 2 * 719, 2, -5},
        {"temperature slot 0", 12960, 2, 1234},
        {"DepthSaveMode", 14400, 4, 3},
        {"viewer height", 14410, 2, 600},
        {"DepthTo3D", 14422, 4, 250},
        {"ContourColour3D", 14434, 4, 5},
        {"TideCorrection3D", 14442, 2, -12},
        {"ActiveDataFolderBit", 14446, 4, 32},
        {"objectColourBits", 14468, 4, 0x3F},
        {"ais_hideHDG", 14475, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(LE(b, c.offset, c.size), c.value) << c.field;
    double lat = 0;
    // Latitude slot 1 starts 8 bytes into the latitudes. Copying the bytes avoids reading a double
    // through a pointer into a character buffer.
    std::memcpy(&lat, b.data() + 5760 + 8, 8);
    EXPECT_EQ(lat, -33.5);
}

TEST_F(DisplayStateRecordTest, FirstStartWithoutFileSelectsDataFolderA) {
    // A value other than the default, so the zero expected below shows that a failed load resets
    // the record.
    DisplayStateRecord.DepthSaveMode = 2;
    EXPECT_FALSE(LoadDisplayStateRecord());
    // The braces make a copy. The field sits at offset 14446, which is no multiple of four, and
    // EXPECT_EQ takes its arguments by reference.
    EXPECT_EQ(std::int32_t{DisplayStateRecord.ActiveDataFolderBit}, 1);
    EXPECT_EQ(std::int32_t{DisplayStateRecord.DepthSaveMode}, 0);
}

namespace {

// Overwrites bytes in place, so the size stays right as long as the value ends within the record.
// An all-zero record is accepted, so the value put in is the only reason for a refusal.
std::string ZeroRecordWith(std::size_t offset, const std::string& value) {
    std::string bytes(DisplayStateRecordSize, '\0');
    bytes.replace(offset, value.size(), value);
    return bytes;
}

// Gives the value's bytes as they lie in memory, so T must have the width of the field: a 4-byte
// value written at a 2-byte field would also change its neighbour.
template <typename T>
std::string ValueBytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Finds files by the start of their name only, as the rest of the name after "corrupt-" varies.
std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("dta42.res.corrupt-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

}  // namespace

// A file that is too short or holds a value out of range must not be used in part or deleted: it
// is renamed with its bytes intact, and the record gets its defaults.
TEST_F(DisplayStateRecordTest, DamagedFileIsSetAsideUnchangedAndFolderAUsed) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(42);
    std::string randomBytes(DisplayStateRecordSize, '\0');
    for (char& c : randomBytes) c = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first three cases fail on length, the later ones on a single field. The active folder is
    // one bit, so 3, which is 1 + 2, names two folders and is refused.
    const Case cases[] = {
        {"empty", ""},
        {"cut before its last fields", std::string(14404, '\0')},
        {"one byte short", std::string(DisplayStateRecordSize - 1, '\0')},
        {"random bytes", randomBytes},
        {"past-track latitude 91", ZeroRecordWith(5760 + 8 * 3, ValueBytes(91.0))},
        {"past-track longitude NaN", ZeroRecordWith(8 * 719, ValueBytes(std::nan("")))},
        {"depth mode 4", ZeroRecordWith(14400, ValueBytes<std::int32_t>(4))},
        {"contour interval 3 m", ZeroRecordWith(14430, ValueBytes<std::int16_t>(3))},
        {"two active data folders", ZeroRecordWith(14446, ValueBytes<std::int32_t>(3))},
        {"track dialog switch 2", ZeroRecordWith(14463, "\x02")},
        {"past track style 5", ZeroRecordWith(14465, "\x05")},
        {"highlight style 4", ZeroRecordWith(14466, "\x04")},
        {"ais_hideHDG 9", ZeroRecordWith(14475, "\x09")},
    };
    for (const Case& c : cases) {
        // Files set aside by the case before are removed first, so that exactly one is expected
        // below.
        for (const auto& f : SetAsideFiles(folder_)) std::filesystem::remove(f);
        WriteBytes(File("dta42.res"), c.bytes);
        DisplayStateRecord.DepthSaveMode = 2;
        // Starts with the opposite of the expected outcome, so a load that leaves it untouched
        // fails the test.
        RecordLoad outcome = RecordLoad::Loaded;
        EXPECT_FALSE(LoadDisplayStateRecord(&outcome)) << c.name;
        EXPECT_EQ(outcome, RecordLoad::SetAside) << c.name;
        EXPECT_FALSE(std::filesystem::exists(File("dta42.res"))) << c.name;
        const auto aside = SetAsideFiles(folder_);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(Bytes(aside[0]), c.bytes) << c.name;
        EXPECT_EQ(std::int32_t{DisplayStateRecord.ActiveDataFolderBit}, 1) << c.name;
        EXPECT_EQ(std::int32_t{DisplayStateRecord.DepthSaveMode}, 0) << c.name;
    }
}

// The counterpart of the damaged files: values at the edge of their ranges must pass, or a valid
// file would be set aside at the next start.
TEST_F(DisplayStateRecordTest, RecordsTheProgramWritesAreAccepted) {
    struct Case {
        const char* name;
        std::function<void(DisplayStateRecordData&)> set;
    };
    const Case cases[] = {
        {"all zero", [](DisplayStateRecordData&) {}},
        {"a fresh installation's folder A", [](DisplayStateRecordData& d) { d.ActiveDataFolderBit = 1; }},
        {"highest values",
         [](DisplayStateRecordData& d) {
             // The limits themselves are valid: longitude -180 and latitude 90 are accepted, while
             // the latitude 91 used above is not.
             d.pastTrackLon[0] = -180.0;
             d.pastTrackLat[719] = 90.0;
             d.DepthSaveMode = 3;
             d.Clip3DSource = 2;
             d.Palette3D = 3;
             d.ContourInterval3D = 200;
             d.ContourPos3D = 8;
             d.ContourColour3D = 5;
             d.DottedLineDepth3D = 20;
             // One bit out of six, the highest. The shown folders may be combined, so 63, all six
             // bits, is valid in the next field.
             d.ActiveDataFolderBit = 32;
             d.ShownDataFolderBits = 63;
             d.trackDialogSwitches[2] = 1;
             d.pastTrackStyle = 4;
             d.trackHighlightStyle = 3;
             d.ais_hideHDG = 1;
             d.TideCorrection3D = -12;
             // The lowest 16-bit value must pass too; depths are not limited to a range.
             d.pastTrackDepth10[5] = -32768;
         }},
    };
    for (const Case& c : cases) {
        DisplayStateRecord = DisplayStateRecordData{};
        c.set(DisplayStateRecord);
        // Kept apart because the load overwrites the global; the comparison below then covers
        // every byte of the record.
        const DisplayStateRecordData written = DisplayStateRecord;
        ASSERT_TRUE(WriteDisplayStateRecord(File("dta42.res"))) << c.name;
        RecordLoad outcome = RecordLoad::Missing;
        EXPECT_TRUE(LoadDisplayStateRecord(&outcome)) << c.name;
        EXPECT_EQ(outcome, RecordLoad::Loaded) << c.name;
        EXPECT_EQ(std::memcmp(&DisplayStateRecord, &written, sizeof written), 0) << c.name;
    }
    // Bytes beyond the record are not looked at.
    std::string longer = Bytes(File("dta42.res")) + std::string(50, '\xFF');
    // A longer file still loads, unlike one that is a single byte short.
    WriteBytes(File("dta42.res"), longer);
    EXPECT_TRUE(LoadDisplayStateRecord());
    EXPECT_TRUE(SetAsideFiles(folder_).empty());
}

// Gives the window sizes and positions as reported and as they must be after limiting. The
// smallest reported size is raised to 300 by 200, and an oversized window is cut to 1270 by 984,
// which is 10 and 40 pixels less than the screen.
TEST(Viewer3DWindowLimits, WindowIsKeptOnTheScreen) {
    struct Case {
        const char* name;
        Viewer3DWindow reported;
        Viewer3DWindow expected;
    };
    // Screen 1280 x 1024.
    const Case cases[] = {
        {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"too narrow widens to 300", {100, 100, 100, 600}, {100, 100, 300, 600}},
        {"too low grows to 200", {100, 100, 800, 50}, {100, 100, 800, 200}},
        {"negative left and top", {-50, -10, 800, 600}, {0, 30, 800, 600}},
        {"off the right edge", {1200, 100, 800, 600}, {0, 100, 290, 600}},
        {"wider than the screen", {0, 30, 5000, 5000}, {0, 0, 1270, 984}},
    };
    for (const Case& c : cases) {
        const Viewer3DWindow r = LimitViewer3DWindow(c.reported, 1280, 1024);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}
