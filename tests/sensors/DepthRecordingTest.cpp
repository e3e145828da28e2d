// Depth recording: the spike and motion filters of the single-beam depths, the grid
// levels and their depth bands, the cells of the tile in memory, tile changes, and the
// sonar profiles, from a block in memory and from a block sent to the sonar input by
// socat.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/DepthRecording.h"
#include "sensors/NetworkInput.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/sensors/SensorTestSupport.h"
#include "tests/support/MachineWideLock.h"

// Feeds single depths and "83P" blocks to the depth recording, with a fake in place of the tile
// store that notes what reaches it. The state lives in globals such as DepthGrid, DepthSettings,
// TransducerPosition and PendingSonarBlock, which the fixture resets and the tests read back. A
// single depth is first accumulated in a cell, and the cell goes into the tile only when a later
// depth falls outside it, so tests move the ship before they check. A tile change takes two steps:
// RecordDepthSounding answers kParseDepth, then SwapPendingDepthTile calls the store. Sonar
// soundings go to the store one by one through ProcessSonarProfile.
extern char** environ;

namespace {

// Stands in for the tile store: it remembers every call and keeps no cells, so a loaded tile
// always comes back empty. Tests can therefore put any counted cell in memory down to their own
// depths.
class FakeDepthStore : public IDepthStore {
public:
    // One swap call. The tile numbers are copied, as the pointers belong to the caller; a null
    // pointer leaves its flag false and its number at the default.
    struct Swap {
        bool stored;
        DepthTileNumber store;
        bool loaded;
        DepthTileNumber load;
        int storedCells;  // cells with a count
    };
    std::vector<Swap> swaps;
    std::vector<SonarSounding> soundings;

    bool SwapDepthTile(DepthTileCells& cells, const DepthTileNumber* store, const DepthTileNumber* load) override {
        Swap s{store != nullptr, store ? *store : DepthTileNumber{}, load != nullptr, load ? *load : DepthTileNumber{},
               0};
        // Counted before the fill below, which would otherwise wipe the outgoing tile's cells and
        // always give 0.
        for (const DepthTileCell& c : cells) s.storedCells += c.count > 0 ? 1 : 0;
        swaps.push_back(s);
        if (load != nullptr) cells.fill(DepthTileCell{});
        return true;
    }
    void AddDepthSounding(std::int32_t lon, std::int32_t lat, float depthM) override {
        soundings.push_back(SonarSounding{EnginePosition{lon, lat}, depthM});
    }
};

// A position in the middle of a tile near 40 N 20 E (engine units), clear of its edges.
constexpr std::int32_t kTileLatRow = 1864;
// A tile row is 256000 units high, so this lies 100000 above the row's southern edge and 156000
// below the northern one. Moves meant to stay in the tile add up to 26100 at most.
constexpr std::int32_t kMidLat = 256000 * kTileLatRow + 100000;

class DepthRecordingTest : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        ResetDepthRecording();
        PendingSonarBlock.clear();
        auto fake = std::make_unique<FakeDepthStore>();
        // Taken before the move, which leaves `fake` empty. From then on this pointer is only
        // borrowed, and TearDown ends its use by replacing the store.
        store = fake.get();
        SetDepthStore(std::move(fake));
    }
    void TearDown() override {
        SetDepthStore(nullptr);
        ResetDepthRecording();
        PendingSonarBlock.clear();
        SensorTest::TearDown();
    }

    // Recording on, under way, the transducer in the middle of a tile whose cells are in
    // memory; no thinning.
    void UnderWay() {
        DepthSettings.featureOn = true;
        DepthSettings.savingOn = true;
        DepthSettings.thinningMode = 3;
        OwnShipState.sog1 = 5.0f;
        // 11930464 units are one degree (2^32 / 360), so this is 20 E.
        MoveTo(kMidLat, 20 * 11930464);
        ASSERT_EQ(RecordDepthSounding(50.0f), kParseDepth) << "the first depth asks for its tile";
        ASSERT_TRUE(SwapPendingDepthTile(false));
        // The 50 m only served to ask for the tile. Half of it, 25 m, in the history would make
        // the 20 m depths of the tests spikes; with zeros there, the next depth has nothing to
        // fail against.
        DepthGrid.history = {};
    }
    static void MoveTo(std::int32_t lat, std::int32_t lon) {
        TransducerPosition = EnginePosition{lon, lat};
        TransducerKnown = true;
    }
    // Cells are stored column by column: (x, y) is at x * kDepthTileSide + y. Nothing checks the
    // range, so both must be below the side.
    static const DepthTileCell& Cell(int x, int y) {
        return DepthTileInMemory[std::size_t(x) * kDepthTileSide + std::size_t(y)];
    }

    FakeDepthStore* store = nullptr;
};

// Each case starts from a fresh UnderWay(), changes one condition and sends one depth. The two
// flags are separate because the filters differ: low speed, the 3D range and recording switched
// off reject a depth that still enters the history, while drifting, a backup or the missing
// feature keep it out of both.
TEST_F(DepthRecordingTest, FiltersDecideWhichDepthsAreRecordedAndWhichMoveTheHistory) {
    struct Case {
        const char* name;
        std::vector<float> before;  // depths recorded first
        std::function<void()> change;
        float depth;
        bool recorded;      // added to the cell being accumulated
        bool historyMoved;  // the spike filter's history took it
    };
    const Case cases[] = {
        {"0.8 m is never recorded", {}, {}, 0.8f, false, false},
        {"11 m passes after three 20 m (above half of each)", {20, 20, 20}, {}, 11.0f, true, true},
        {"9 m is a spike after three 20 m", {20, 20, 20}, {}, 9.0f, false, true},
        {"SOG 0.5 kn records nothing but moves the history", {}, [] { OwnShipState.sog1 = 0.5f; }, 20.0f, false, true},
        {"drifting sideways (COG 60 degrees off the heading)",
         {},
         [] {
             OwnShipState.headingFresh = 10;
             OwnShipState.heading1 = 0.0f;
             OwnShipState.cog1 = 60.0f;
         },
         20.0f,
         false,
         false},
        {"a backup runs", {}, [] { DepthSettings.backupRunning = true; }, 20.0f, false, false},
        {"recording off clears the cell", {20}, [] { DepthSettings.savingOn = false; }, 20.0f, false, true},
        {"below the 3D range", {}, [] { DepthSettings.rangeFromM = 30; }, 20.0f, false, true},
        {"above the 3D range", {}, [] { DepthSettings.rangeToM = 15; }, 20.0f, false, true},
        {"the tide correction takes 1.5 m off", {}, [] { DepthSettings.tideCorrectionM = 1.5f; }, 20.0f, true, true},
        {"the feature is not installed", {}, [] { DepthSettings.featureOn = false; }, 20.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOwnShipState();
        // The cases change the tide correction, the range and the backup flag without setting them
        // back, so they depend on this reset. UnderWay() has to come after both resets, which
        // would undo its speed and settings.
        ResetDepthRecording();
        UnderWay();
        for (float d : c.before) RecordDepthSounding(d);
        if (c.change) c.change();
        // Copied after the change and just before the depth under test, so that the comparisons
        // below show the effect of that one depth only.
        const DepthGridLevel level0 = DepthGrid.levels[0];
        const std::array<float, 3> history = DepthGrid.history;
        EXPECT_EQ(RecordDepthSounding(c.depth), 0);
        // The correction comes off before anything else uses the depth: 20 m less 1.5 m adds 18.5
        // to the sum and puts 9.25 in the history.
        const float taken = c.depth - DepthSettings.tideCorrectionM;
        if (c.recorded) {
            EXPECT_EQ(DepthGrid.levels[0].count, level0.count + 1);
            EXPECT_FLOAT_EQ(DepthGrid.levels[0].sum, level0.sum + taken);
        } else if (DepthSettings.savingOn) {
            EXPECT_EQ(DepthGrid.levels[0].count, level0.count);
        } else {
            EXPECT_EQ(DepthGrid.levels[0].count, 0);
        }
        if (c.historyMoved) {
            // The history holds halves of the last three depths, oldest first, so a depth can be
            // compared with them directly. After three 20 m it is {10, 10, 10}: 11 passes and 9
            // does not, yet the 9 still shifts in and leaves {10, 10, 4.5}.
            EXPECT_FLOAT_EQ(DepthGrid.history[0], history[1]);
            EXPECT_FLOAT_EQ(DepthGrid.history[2], taken / 2.0f);
        } else {
            EXPECT_EQ(DepthGrid.history, history);
        }
    }
}

TEST_F(DepthRecordingTest, AFinishedCellGoesToTheLevelOfItsDepthBand) {
    UnderWay();
    RecordDepthSounding(105.0f);
    RecordDepthSounding(105.0f);
    // Copied now because the next depth restarts the accumulation at the new position, and the
    // places of the finished cells would be lost.
    std::array<DepthGridLevel, 4> before = DepthGrid.levels;
    // Far enough north that the cells of all four levels are left behind.
    MoveTo(kMidLat + 20000, TransducerPosition.lon);
    RecordDepthSounding(105.0f);
    const DepthGridLevel& l0 = before[0];
    const DepthGridLevel& l1 = before[1];
    EXPECT_EQ(Cell(l0.accColumn, l0.accRow).count, 0) << "105.0 m is beyond level 0's band (below 100 m)";
    // A level 1 cell covers two by two cells of the tile and is written to the odd one of each
    // pair: column 10 goes to column 21. The count is 1 although two depths went in, as it counts
    // finished cells; the depth is in tenths of a metre.
    const DepthTileCell& written = Cell(2 * l1.accColumn + 1, 2 * l1.accRow + 1);
    EXPECT_EQ(written.count, 1);
    EXPECT_EQ(written.depth10, 1050);
    EXPECT_EQ(written.column, 2 * l1.accColumn + 1);
    EXPECT_EQ(written.row, 2 * l1.accRow + 1);
    EXPECT_TRUE(DepthGrid.tileModified);

    // 60.5 m goes to level 0 at the cell's own place.
    MoveTo(TransducerPosition.lat + 4000, TransducerPosition.lon);
    // 60 m is still above half of the 105 m depths before it (52.5 m); anything below that would
    // be dropped as a spike and spoil the average.
    RecordDepthSounding(60.0f);
    RecordDepthSounding(61.0f);
    before = DepthGrid.levels;
    MoveTo(TransducerPosition.lat + 2100, TransducerPosition.lon);
    RecordDepthSounding(62.0f);
    EXPECT_EQ(Cell(before[0].accColumn, before[0].accRow).depth10, 605) << "the cell's average, 60.5 m";
    EXPECT_EQ(Cell(before[0].accColumn, before[0].accRow).count, 1);
}

// Calls the accumulation directly, without the filters, and alternates between two neighbouring
// cells so that each step finishes the cell just left.
TEST_F(DepthRecordingTest, ACellWrittenThreeHundredTimesKeepsTheCountAt255) {
    UnderWay();
    const std::int32_t lat = TransducerPosition.lat;
    const std::int32_t lon = TransducerPosition.lon;
    // The first cell is finished at i = 1, 3, ... 599, which makes 300 writes; the last step, i =
    // 600, returns to it so that the level's place names it. A count that wrapped at 256 would
    // show 44 here.
    for (int i = 0; i < 601; ++i) {
        MoveTo(i % 2 == 0 ? lat : lat + 2000, lon);
        AccumulateDepthCell(0, 2000, 20.0f);
    }
    const DepthGridLevel& l = DepthGrid.levels[0];
    const DepthTileCell& cell = Cell(l.accColumn, l.accRow);  // back in the first cell
    EXPECT_EQ(cell.count, 255);
    EXPECT_EQ(cell.depth10, 200);
}

TEST_F(DepthRecordingTest, ThinningLeavesEmptyCellsNextToTheLastWrittenOne) {
    struct Case {
        int mode;
        bool neighbourWritten;
    };
    for (const Case c : {Case{3, true}, Case{2, false}, Case{1, false}}) {
        SCOPED_TRACE(c.mode);
        ResetDepthRecording();
        UnderWay();
        // Set after UnderWay(), which selects mode 3. The tile starts empty in each round because
        // the swap in UnderWay() loads an empty one.
        DepthSettings.thinningMode = c.mode;
        const std::int32_t lat = TransducerPosition.lat, lon = TransducerPosition.lon;
        AccumulateDepthCell(0, 2000, 20.0f);
        const DepthGridLevel first = DepthGrid.levels[0];
        MoveTo(lat + 2000, lon);
        AccumulateDepthCell(0, 2000, 20.0f);  // the first cell is written
        // Holds the place of the second cell, which is only finished by the move to lat + 4000;
        // its count shows whether thinning let it in beside the first.
        const DepthGridLevel second = DepthGrid.levels[0];
        MoveTo(lat + 4000, lon);
        AccumulateDepthCell(0, 2000, 20.0f);  // its neighbour is finished
        EXPECT_EQ(Cell(first.accColumn, first.accRow).count, 1);
        EXPECT_EQ(Cell(second.accColumn, second.accRow).count, c.neighbourWritten ? 1 : 0);
    }
}

TEST_F(DepthRecordingTest, LeavingTheTileAsksForTheNextOneOnceTheCountdownAllows) {
    UnderWay();
    EXPECT_EQ(DepthGrid.tileChangeCountdown, 5) << "a tile change holds the next off for five seconds";
    RecordDepthSounding(20.0f);
    MoveTo(kMidLat + 2000, TransducerPosition.lon);
    RecordDepthSounding(20.0f);  // the first cell is written
    ASSERT_TRUE(DepthGrid.tileModified);
    const DepthTileNumber first = DepthGrid.memoryTile;
    EXPECT_EQ(first.row, kTileLatRow);

    // Exactly one tile height north, so the position has the same place in the next row, 1865.
    MoveTo(kMidLat + 256000, TransducerPosition.lon);
    EXPECT_EQ(RecordDepthSounding(20.0f), 0) << "no tile change while the countdown runs";
    EXPECT_FALSE(DepthGrid.tileChangePending);
    for (int s = 0; s < 5; ++s) CountDownDepthTileChange();
    EXPECT_EQ(DepthGrid.tileChangeCountdown, 0);
    EXPECT_EQ(RecordDepthSounding(20.0f), kParseDepth);
    EXPECT_EQ(RecordDepthSounding(20.0f), kParseDepth) << "pending until the display tick changes the tile";
    EXPECT_EQ(DepthGrid.currentTile.row, kTileLatRow + 1);

    ASSERT_TRUE(SwapPendingDepthTile(true));
    // The last swap, since UnderWay() has already made one. It stores a single cell: the one begun
    // at kMidLat + 2000 was never finished inside the old tile.
    const FakeDepthStore::Swap& swap = store->swaps.back();
    EXPECT_TRUE(swap.stored);
    EXPECT_EQ(swap.store, first);
    EXPECT_EQ(swap.storedCells, 1);
    EXPECT_EQ(swap.load, DepthGrid.currentTile);
    EXPECT_FALSE(DepthGrid.tileChangePending);
    // The cell begun in the old tile is not written into the new one.
    MoveTo(TransducerPosition.lat + 2000, TransducerPosition.lon);
    RecordDepthSounding(20.0f);
    for (const DepthTileCell& c : DepthTileInMemory) EXPECT_EQ(c.count, 0);
}

TEST_F(DepthRecordingTest, LatitudeScaleFactor) {
    struct Case {
        double latDeg;
        float factor;
    };
    // The expected factors are 1 / cos(latitude) taken up to the next tenth: 60.2 degrees gives
    // 2.01 and so 2.1, and the exact 1.0 of the equator becomes 1.1. The sign of the latitude
    // makes no difference.
    for (const Case c : {Case{0.0, 1.1f}, Case{60.2, 2.1f}, Case{-45.0, 1.5f}, Case{80.0, 5.8f}}) {
        SCOPED_TRACE(c.latDeg);
        EXPECT_FLOAT_EQ(LatitudeScaleFactor(geodesy::LatToUnits(c.latDeg), false), c.factor);
    }
    // Grid units: row 1864 lies at 39.99 degrees.
    EXPECT_FLOAT_EQ(LatitudeScaleFactor(kTileLatRow, true), 1.4f);
}

// ---- sonar profiles ---------------------------------------------------------------------

// An "83P" block of `length` bytes: heading (0.1 degree, top bit set), `beams` claimed,
// start angle and step (0.01 degree), sound velocity (0.1 m/s; 0 leaves the bit clear),
// range resolution and one range for every beam the block holds.
std::vector<std::uint8_t> SonarBlock(std::size_t length, int beams, double startDeg, int step001, int velocity01,
                                     int resolution, std::uint16_t range, int headingTenths = 0) {
    // The header fields reach up to byte 86, so at least 87 bytes are needed while they are
    // written; the resize at the end cuts the block to the length asked for, even in the middle of
    // the header.
    std::vector<std::uint8_t> b(std::max<std::size_t>(length, 87), 0);
    b[0] = '8';
    b[1] = '3';
    b[2] = 'P';
    // Two-byte values go high byte first: 1000 becomes 03 E8.
    const auto put = [&](std::size_t at, int v) {
        b[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    put(68, headingTenths | 0x8000);
    put(70, beams);
    // The angle is sent with 180 degrees added, which keeps it positive: -60 degrees becomes 12000
    // and 30 degrees becomes 21000.
    put(76, static_cast<int>(std::lround((startDeg + 180.0) * 100.0)));
    b[78] = static_cast<std::uint8_t>(step001);
    if (velocity01 > 0) put(83, velocity01 | 0x8000);
    put(85, resolution);
    // Ranges start at byte 256 and fill the block whatever `beams` claims, so a test can make the
    // two disagree. An odd last byte gets no range.
    for (std::size_t at = 256; at + 1 < length; at += 2) put(at, range);
    b.resize(length);
    return b;
}

TEST_F(DepthRecordingTest, SonarDepthsUseTheBlocksSoundVelocityOr1500) {
    const EnginePosition t{geodesy::LonToUnits(20.0), geodesy::LatToUnits(40.0)};
    struct Case {
        const char* name;
        int velocity01;
        float depth;
    };
    // Range 1000 at resolution 10: 1000 x 10 x velocity / 15 000 000 metres.
    for (const Case c : {Case{"no velocity bit: 1500 m/s", 0, 10.0f}, Case{"1450 m/s", 14500, 1450.0f / 150.0f}}) {
        SCOPED_TRACE(c.name);
        // 258 bytes hold exactly one range. The velocity enters in tenths: 1000 x 10 x 14500 / 15
        // 000 000 is 9.667 m, and 15000 gives 10 m.
        std::vector<std::uint8_t> block = SonarBlock(258, 1, 0.0, 0, c.velocity01, 10, 1000);
        const std::vector<SonarSounding> s = SonarSoundings(block.data(), block.size(), t);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_NEAR(s[0].depthM, c.depth, 1e-4);
        EXPECT_EQ(s[0].position.lat, t.lat) << "straight down";
        EXPECT_EQ(s[0].position.lon, t.lon);
    }
    // 30 degrees to starboard with heading 90: cos 30 deep, sin 30 x r to the south.
    std::vector<std::uint8_t> block = SonarBlock(258, 1, 30.0, 0, 0, 10, 1000, 900);
    const std::vector<SonarSounding> s = SonarSoundings(block.data(), block.size(), t);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].depthM, 10.0 * std::cos(geodesy::DegreesToRadians(30.0)), 1e-4);
    const geodesy::Inverse away = geodesy::RhumbInverse(geodesy::FromUnits({t.lon, t.lat}),
                                                        geodesy::FromUnits({s[0].position.lon, s[0].position.lat}));
    EXPECT_NEAR(away.distanceNm, 5.0 * 0.00054, 1e-5);  // to the engine units' centimetres
    // Heading 90 plus 90 to starboard is 180. The tolerance of half a degree is about 4 cm over
    // these 5 m, room for rounding to whole units of about 1 cm.
    EXPECT_NEAR(away.courseDeg, 180.0, 0.5);
}

TEST_F(DepthRecordingTest, ABlockClaimingMoreBeamsThanItHoldsIsReadToItsEndOnly) {
    const EnginePosition t{geodesy::LonToUnits(20.0), geodesy::LatToUnits(40.0)};
    struct Case {
        std::size_t length;
        int beams;
        std::size_t soundings;
    };
    // A block holds (length - 256) / 2 ranges, so 736 bytes give 240, and the smaller of held and
    // claimed counts. 257 bytes hold only half a range, and 86 end inside the header.
    for (const Case c : {Case{736, 960, 240}, Case{1216, 960, 480}, Case{2176, 960, 960}, Case{736, 100, 100},
                         Case{257, 960, 0}, Case{86, 960, 0}}) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, " + std::to_string(c.beams) + " beams");
        // Exactly the block's bytes on the heap: a read past them is caught by ASan.
        std::vector<std::uint8_t> block = SonarBlock(c.length, c.beams, -60.0, 50, 0, 10, 500);
        // SonarBlock() builds at least 87 bytes, so the 86-byte block would otherwise keep a spare
        // byte that hides a read past its end.
        block.shrink_to_fit();
        EXPECT_EQ(SonarSoundings(block.data(), block.size(), t).size(), c.soundings);
    }
    EXPECT_TRUE(SonarSoundings(nullptr, 736, t).empty());
}

TEST_F(DepthRecordingTest, ThePendingBlockReachesTheDepthStoreAndIsReleased) {
    DepthSettings.savingOn = true;
    MoveTo(kMidLat, 20 * 11930464);
    // Starts away from the value expected below, so that the 10 can only come from
    // ProcessSonarProfile().
    DepthGrid.tileChangeCountdown = -1;
    PendingSonarBlock = SonarBlock(736, 240, -60.0, 50, 0, 10, 500);
    ProcessSonarProfile();
    EXPECT_EQ(store->soundings.size(), 240u);
    EXPECT_TRUE(PendingSonarBlock.empty());
    EXPECT_EQ(DepthGrid.tileChangeCountdown, 10) << "the single-beam path waits while profiles come in";

    // Recording off: the block is released without soundings.
    store->soundings.clear();
    DepthSettings.savingOn = false;
    PendingSonarBlock = SonarBlock(736, 240, -60.0, 50, 0, 10, 500);
    ProcessSonarProfile();
    EXPECT_TRUE(store->soundings.empty());
    EXPECT_TRUE(PendingSonarBlock.empty());
}

// A real block sent by socat to the sonar input's UDP port reaches the depth store.
TEST_F(DepthRecordingTest, ABlockSentBySocatToTheSonarInputBecomesSoundings) {
    ASSERT_EQ(std::system("command -v socat > /dev/null"), 0) << "socat is not installed (scripts/install-deps)";
    const SettingsRecordData saved = SettingsRecord;
    // The sonar's port is fixed: test suites running at once on this machine take turns.
    const testsupport::MachineWideLock sonarPortTurn("sonar-port-4040");
    ASSERT_TRUE(sonarPortTurn.Held());
    const int port = kSonarPort;
    // Network input 3 is index 2 in the settings and in NetChannelText, while State() counts from
    // 1.
    SettingsRecord.port_active[14] = 1;  // network input 3 takes blocks of every length
    std::snprintf(SettingsRecord.tcp_adr[2], sizeof SettingsRecord.tcp_adr[0], "0.0.0.0");
    SettingsRecord.tcp_port[2] = port;
    NetworkInputs inputs;
    // The port must be open before socat sends: a UDP datagram to a closed port is lost, but one
    // to an open socket waits there until it is read.
    inputs.ConnectNetworkInputs();
    ASSERT_EQ(inputs.State(3), platform::SocketState::Listening);

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("blk-" + std::to_string(::getpid()) + ".bin");
    // 480 beams from -60 degrees in steps of 0.25 degree put beam 240 at exactly 0, straight down.
    // 1216 bytes also fit in one socat read, so the block leaves as a single datagram.
    const std::vector<std::uint8_t> block = SonarBlock(1216, 480, -60.0, 25, 0, 10, 700);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    const std::string from = "FILE:" + file.string();
    const std::string to = "UDP-SENDTO:127.0.0.1:" + std::to_string(port);
    const char* argv[] = {"socat", "-u", from.c_str(), to.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "socat", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    DepthSettings.savingOn = true;
    MoveTo(kMidLat, 20 * 11930464);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends as soon as the block is there; the 30 s only bound a failing run, which the size check
    // below then reports.
    while (PendingSonarBlock.empty() && std::chrono::steady_clock::now() < deadline) {
        inputs.ReceiveNetworkInputs();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(PendingSonarBlock.size(), block.size());
    EXPECT_TRUE(NetChannelText[2].text.empty()) << "a block is no sentence text";
    ProcessSonarProfile();
    // Every beam must give a sounding, in beam order, or index 240 would not be the vertical beam.
    ASSERT_EQ(store->soundings.size(), 480u);
    EXPECT_NEAR(store->soundings[240].depthM, 7.0f, 1e-3) << "the beam straight down: 700 x 10 x 1500 / 15e6 m";
    inputs.CloseAll();
    std::filesystem::remove(file);
    SettingsRecord = saved;
}

}  // namespace
