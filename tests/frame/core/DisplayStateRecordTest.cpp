#include "RecordsFixture.h"

using DisplayStateRecordTest = RecordsTest;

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
    struct Case { const char* field; std::size_t offset; std::size_t size; std::int64_t value; };
    const Case cases[] = {
        {"depth slot 719", 11520 + 2 * 719, 2, -5}, {"temperature slot 0", 12960, 2, 1234},
        {"DepthSaveMode", 14400, 4, 3},            {"viewer height", 14410, 2, 600},
        {"DepthTo3D", 14422, 4, 250},              {"ContourColour3D", 14434, 4, 5},
        {"TideCorrection3D", 14442, 2, -12},       {"ActiveDataFolderBit", 14446, 4, 32},
        {"objectColourBits", 14468, 4, 0x3F},      {"ais_hideHDG", 14475, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(LE(b, c.offset, c.size), c.value) << c.field;
    double lat = 0;
    std::memcpy(&lat, b.data() + 5760 + 8, 8);
    EXPECT_EQ(lat, -33.5);
}

TEST_F(DisplayStateRecordTest, FirstStartWithoutFileSelectsDataFolderA) {
    DisplayStateRecord.DepthSaveMode = 2;
    EXPECT_FALSE(LoadDisplayStateRecord());
    EXPECT_EQ(DisplayStateRecord.ActiveDataFolderBit, 1);
    EXPECT_EQ(DisplayStateRecord.DepthSaveMode, 0);
}

TEST_F(DisplayStateRecordTest, ShortFileFillsFromTheStart) {
    std::string bytes(14400 + 4, '\0');
    PutLE(bytes, 14400, 4, 2);
    WriteBytes(File("dta42.res"), bytes);
    DisplayStateRecord.ais_hideHDG = 1;
    ASSERT_TRUE(LoadDisplayStateRecord());
    EXPECT_EQ(DisplayStateRecord.DepthSaveMode, 2);
    EXPECT_EQ(DisplayStateRecord.ActiveDataFolderBit, 0);
    EXPECT_EQ(DisplayStateRecord.ais_hideHDG, 0);
}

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
