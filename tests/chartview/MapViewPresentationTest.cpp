// How a view looks and what it shows: numbered parameters and the look-ahead worker
// hook, overlay switches, palettes and colour schemes, display categories, viewing
// groups and 3D points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <QImage>
#include <QPainter>

#include "MapViewTestSupport.h"
#include "chartdata/SymbolizationPalette.h"
#include "chartview/MapViewFilters.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/win/Registry.h"

using namespace viewtest;
using namespace chartengine;

namespace {

// Checks the state a view stores and the pictures it paints after parameter, overlay, palette,
// viewing-group and 3D-point calls. Two fixtures supply the view: one configures it straight
// against an opened Engine, the other lets the manager initialise and attach it so that whole
// pictures can be painted and compared. Results from the worker thread arrive late, so those
// checks poll against a deadline, while the rest read the view right after the call. Tables of
// cases run on one shared view, so a row starts from the state the row before it left.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // The deadline is looked at after done() has failed, so a condition that already holds
        // succeeds even with a timeout of 0. The predicate runs on the test's own thread every 5
        // ms.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A stand-in for the anti-grounding look-ahead: counts its starts and wake-ups.
struct FakeLookAhead {
    // Atomic because the worker thread counts while the test thread reads.
    std::atomic<int> starts{0};
    std::atomic<int> wakes{0};
    void Install() {
        // The routine belongs to the MapView class rather than to one view, and it captures this
        // object, which must therefore outlive a worker running it.
        MapView::SetLookAheadRoutine([this](std::shared_ptr<CThreadControl> control) {
            ++starts;
            while (control->running) {
                // A wait that ends without a signal goes back to the loop condition, so a cleared
                // running flag is noticed even when nobody wakes the worker.
                if (!control->wake.Wait(20)) continue;
                control->wake.Reset();
                // running is read again after the signal: a wake-up sent to end the worker must
                // not count as a look-ahead wake-up.
                if (control->running) ++wakes;
            }
        });
    }
    // Removes the hook, which points into this object. A worker already started is not stopped
    // here, so a test has to switch the look-ahead off before its FakeLookAhead goes out of scope.
    ~FakeLookAhead() { MapView::SetLookAheadRoutine(nullptr); }
};

class MapViewPresentationTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, so UnInit is
    // also reached by a view that was never configured.
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        ASSERT_TRUE(engine_.Open(folder_.Path() / "Charts" / "Demo.db"));
        Configure(view_, window_, engine_, manager_, false);
    }
    void TearDown() override { view_.UnInit(); }

    // Members are destroyed in reverse order: the view goes first and the folder with the database
    // files last, after the engine that opened them.
    DemoFolder folder_;
    Engine engine_;
    MapManager manager_;
    MapWindow window_{400, 300};
    MapView view_;
};

// Highlighted dangers serve as a probe here: one is planted before a call, and the count
// afterwards tells whether that call cleared the highlights.
TEST_F(MapViewPresentationTest, LookAheadParametersStartWakeAndStopTheWorker) {
    FakeLookAhead worker;
    worker.Install();
    CThreadData& lookAhead = view_.LookAheadThreadData();

    EXPECT_EQ(view_.SetParameter(viewparam::kLookAhead, 1), S_OK);
    // Waits for the first wake-up as well as the start, so the count read next already includes it
    // and a later increase belongs to the period change.
    ASSERT_TRUE(WaitUntil([&] { return worker.starts == 1 && worker.wakes >= 1; }));
    EXPECT_TRUE(lookAhead.IsRunning());

    // Period -1: the worker waits without time-out and is woken once now.
    const int wakesBefore = worker.wakes;
    view_.AddHighlightedDanger(std::make_shared<EngineObject>());
    EXPECT_EQ(view_.SetParameter(viewparam::kLookAheadPeriod, -1), S_OK);
    // -1 turned into an unsigned 32-bit number is 0xFFFFFFFF, the value Windows uses for an
    // unlimited wait.
    EXPECT_EQ(lookAhead.wakePeriod, 0xFFFFFFFFu);
    EXPECT_TRUE(WaitUntil([&] { return worker.wakes == wakesBefore + 1; }));
    EXPECT_EQ(view_.HighlightedDangerCount(), 0u);

    // Period 0 changes nothing and keeps the highlights.
    view_.AddHighlightedDanger(std::make_shared<EngineObject>());
    EXPECT_EQ(view_.SetParameter(viewparam::kLookAheadPeriod, 0), S_OK);
    EXPECT_EQ(lookAhead.wakePeriod, 0xFFFFFFFFu);
    EXPECT_EQ(view_.HighlightedDangerCount(), 1u);

    // A second start while it runs: no second worker, the highlights go.
    EXPECT_EQ(view_.SetParameter(viewparam::kLookAhead, 1), S_OK);
    EXPECT_EQ(view_.HighlightedDangerCount(), 0u);
    // Something that must not happen cannot be polled for, so a wrongly started second worker gets
    // 50 ms to show up in the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(worker.starts, 1);

    struct Case {
        const char* name;
        std::int8_t number;
        std::int32_t value;
        // Evaluated after SetParameter; the lambdas capture by reference and so read the state as
        // it is then, not as it was when the table was built.
        std::function<bool()> applied;
    } cases[] = {
        {"look-ahead time", viewparam::kLookAheadTime, 600, [&] { return lookAhead.lookAheadTime == 600.0; }},
        {"double value", viewparam::kLookAheadDistance, 75, [&] { return lookAhead.distanceValue == 75.0; }},
        {"corridor", viewparam::kLookAheadWidth, 800, [&] { return lookAhead.widthValue == 800; }},
        {"sector angle", viewparam::kSectorAngle, 359, [&] { return view_.SectorAngle() == 359.0; }},
        {"danger highlighting", viewparam::kDangerHighlight, 1, [&] { return view_.DangerHighlight() == 1; }},
    };
    for (const Case& c : cases) {
        // Planted anew for each row, because the row before has just cleared the highlights;
        // otherwise the count of 0 below would prove nothing.
        view_.AddHighlightedDanger(std::make_shared<EngineObject>());
        EXPECT_EQ(view_.SetParameter(c.number, c.value), S_OK) << c.name;
        EXPECT_TRUE(c.applied()) << c.name;
        EXPECT_EQ(view_.HighlightedDangerCount(), 0u) << c.name;
    }

    EXPECT_EQ(view_.SetParameter(viewparam::kLookAhead, 0), S_OK);
    // Read without polling: the running state must already be off when SetParameter returns.
    EXPECT_FALSE(lookAhead.IsRunning());
    // And it can be started again.
    EXPECT_EQ(view_.SetParameter(viewparam::kLookAhead, 1), S_OK);
    // Exactly 2, the first start and this restart. The repeated request made while the worker was
    // running added none.
    EXPECT_TRUE(WaitUntil([&] { return worker.starts == 2; }));
    // Ends the worker before the local FakeLookAhead, whose counters it uses, is destroyed.
    EXPECT_EQ(view_.SetParameter(viewparam::kLookAhead, 0), S_OK);
}

TEST_F(MapViewPresentationTest, RefusedParametersLeaveTheViewUnchanged) {
    view_.AddHighlightedDanger(std::make_shared<EngineObject>());
    const double sector = view_.SectorAngle();
    // The limits in force are used twice: as inputs in the table, since a maximum equal to the
    // minimum is refused and the reverse too, and as the values expected afterwards.
    const std::uint32_t minimum = view_.MinimumScale(), maximum = view_.MaximumScale();
    struct Case {
        const char* name;
        std::int8_t number;
        std::int32_t value;
    } refused[] = {
        {"sector 360", viewparam::kSectorAngle, 360},
        {"sector -1", viewparam::kSectorAngle, -1},
        {"maximum at the minimum", viewparam::kMaximumScale, static_cast<std::int32_t>(minimum)},
        {"minimum at the maximum", viewparam::kMinimumScale, static_cast<std::int32_t>(maximum)},
        {"coverage queries (only set by the overlay switches)", viewparam::kCoverageQueries, 1},
        {"number 3", 3, 1},
        {"number 99", 99, 1},
        {"palette handle by number", 1, 5},
    };
    // All refusals run before the state is compared. The highlight count of 1 further down shows
    // that a refused number leaves the highlights alone, although an accepted sector angle such as
    // 359 clears them.
    for (const Case& c : refused) EXPECT_EQ(view_.SetParameter(c.number, c.value), E_INVALIDARG) << c.name;
    EXPECT_EQ(view_.SectorAngle(), sector);
    EXPECT_EQ(view_.MinimumScale(), minimum);
    EXPECT_EQ(view_.MaximumScale(), maximum);
    EXPECT_EQ(view_.HighlightedDangerCount(), 1u);

    // The sign is dropped and the size is capped: -1073741829 becomes 1073741824, which is 1 <<
    // 30.
    EXPECT_EQ(view_.SetParameter(viewparam::kLatitudeLimit, -(1 << 30) - 5), S_OK);
    EXPECT_EQ(view_.LatitudeLimit(), 1 << 30);
    // The smallest 32-bit integer has no positive counterpart in 32 bits, so a plain negation
    // would overflow; the cap must come out here as well.
    EXPECT_EQ(view_.SetParameter(viewparam::kLatitudeLimit, std::numeric_limits<std::int32_t>::min()), S_OK);
    EXPECT_EQ(view_.LatitudeLimit(), 1 << 30);
    EXPECT_EQ(view_.SetParameter(viewparam::kShipHeight, 25), S_OK);
    EXPECT_EQ(view_.ShipHeight(), 25);
}

TEST_F(MapViewPresentationTest, OverlayFlagsSetTheirParameters) {
    TMapViewOverlayFlags flags;
    InitOverlayFlags(flags);
    // Reading the record as raw bytes ties down the order of its fields and not just their values.
    // The rows below also fill it by position, so moving a field would change their meaning.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&flags);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 10), (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));

    struct Case {
        const char* name;
        TMapViewOverlayFlags flags;
        // Lists the parameters a row checks; one that is left out is not compared for that row.
        std::vector<std::pair<std::int8_t, std::int32_t>> expected;
    } cases[] = {
        {"defaults",
         flags,
         {{viewparam::kCoverageQueries, 0},
          {viewparam::kNorthArrow, 1},
          {viewparam::kNoDataFillOff, 0},
          {viewparam::kDatabaseBoundaries, 1},
          {viewparam::kScaleBoundRegions, 1},
          {viewparam::kOverlayOption45, 0},
          {viewparam::kEraseWindow, 0},
          {viewparam::kOverlayMode, 0}}},
        {"all off",
         TMapViewOverlayFlags{0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         {{viewparam::kNorthArrow, 0},
          {viewparam::kNoDataFillOff, 1},
          {viewparam::kDatabaseBoundaries, 0},
          {viewparam::kScaleBoundRegions, 0},
          {viewparam::kOverlayOption45, 1},
          {viewparam::kEraseWindow, 1},
          {viewparam::kOverlayMode, 0}}},
        {"mode 1 + 4",
         TMapViewOverlayFlags{1, 1, 1, 1, 1, 1, 0, 1, 1, 0},
         {{viewparam::kCoverageQueries, 1}, {viewparam::kOverlayMode, 5}}},
        {"mode 1", TMapViewOverlayFlags{0, 1, 1, 1, 1, 1, 0, 1, 0, 0}, {{viewparam::kOverlayMode, 1}}},
        {"byte 9 wins", TMapViewOverlayFlags{0, 1, 1, 1, 1, 1, 0, 1, 1, 1}, {{viewparam::kOverlayMode, 2}}},
    };
    // The mode is put together from bytes 7 to 9, counted from 0: byte 7 alone gives 1, bytes 7
    // and 8 give 1 + 4 = 5, and byte 9 gives 2 even with both others set. kNoDataFillOff runs
    // opposite to kNorthArrow: 0 with the defaults, 1 with "all off".
    for (const Case& c : cases) {
        view_.SetOverlayFlags(c.flags);
        for (const auto& [number, value] : c.expected)
            EXPECT_EQ(view_.GetParameter(number), value) << c.name << " " << int(number);
    }
}

TEST_F(MapViewPresentationTest, PaletteModeAndColourIndexMap) {
    EXPECT_EQ(view_.SetPalette(engine_.palette, 1), S_OK);
    // The engine's mode is not the palette index: index 1 gives mode 3, while index 4 gives mode
    // 4.
    EXPECT_EQ(view_.EnginePaletteMode(), 3);
    MapViewValue mode;
    // Property 85 reports the same mode, held as a 32-bit integer in the variant.
    ASSERT_EQ(view_.GetProperty(85, &mode), S_OK);
    EXPECT_EQ(std::get<std::int32_t>(mode), 3);
    EXPECT_EQ(view_.SetPalette(engine_.palette, 4), S_OK);
    EXPECT_EQ(view_.EnginePaletteMode(), 4);
    // An index outside 0..4 is refused: index and mode stay.
    EXPECT_EQ(view_.SetPalette(engine_.palette, 7), E_INVALIDARG);
    // Index 0 is in range, so this refusal comes from the null palette. Index and mode still come
    // from the accepted call with 4.
    EXPECT_EQ(view_.SetPalette(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(view_.PaletteIndex(), 4);
    EXPECT_EQ(view_.EnginePaletteMode(), 4);

    // A palette holding each colour once: the source's colour index map picks entries.
    const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 200);
    // One entry per colour token, each a position in the palette. The zeros send the tokens to
    // entry 0, red, and setting LANDA to 1 sends that token to blue; NODTA keeps the 0.
    std::vector<std::uint16_t> map(kColourTokenCount, 0);
    map[LANDA] = 1;
    // Set before SetPalette, because the colour table is read right after that call and has to
    // show the map's choice.
    engine_.symbolization->SetColourIndexMap(map);
    ASSERT_EQ(view_.SetPalette(MakeColourPalette({red, blue}), 0), S_OK);
    EXPECT_EQ(view_.ColourTable()[LANDA], blue);
    EXPECT_EQ(view_.ColourTable()[NODTA], red);
    engine_.symbolization->SetColourIndexMap({});
}

TEST_F(MapViewPresentationTest, DisplaySettingsRecord) {
    TMapViewDisplaySettings defaults;
    MapView::GetDefaultDisplaySettings(&defaults);
    view_.SetDisplaySettings(defaults);
    struct Case {
        int property;
        // The type of a value matters as much as its number: variants are equal only when they
        // hold the same alternative, so 1.0f, 1 and 2.0 stand for float, integer and double
        // properties.
        MapViewValue value;
    } cases[] = {{0, 5.0f}, {1, 10.0f}, {2, 20.0f},       {7, 10.0f},       {23, 1.0f},     {31, 0.0f}, {8, 1},
                 {10, 2},   {24, 1},    {40, 1},          {41, 1},          {60, 1},        {54, 1},    {55, 1},
                 {64, 1},   {44, 1},    {43, 0},          {51, 2.0},        {52, 401769.0}, {81, 1},    {87, 1},
                 {99, 1},   {100, 0},   {32, 2147483647}, {33, 2147483647}, {25, 0}};
    for (const Case& c : cases) {
        MapViewValue got;
        // An unset property would answer S_FALSE, so S_OK shows that the defaults really filled
        // this one.
        EXPECT_EQ(view_.GetProperty(c.property, &got), S_OK) << c.property;
        EXPECT_EQ(got, c.value) << c.property;
    }
}

TEST(ViewingGroupFlagsTest, ClassCodesAndFlags) {
    struct Case {
        std::int32_t code;
        int index;
    } cases[] = {{1, 0},       {160, 159},   {161, -1},    {300, -1},    {301, 161},   {312, 172},
                 {400, 173},   {504, 180},   {17000, 181}, {17018, 199}, {17050, 200}, {17065, 215},
                 {53351, 216}, {53355, 220}, {53356, -1},  {53358, 222}, {54000, 223}, {0, -1}};
    // Gaps between runs of codes are closed in the index: 17018 gives 199 and 17050 gives 200.
    // Index 160 is the exception, as code 160 gives 159 and code 301 already gives 161. A code
    // outside the runs gives -1.
    for (const Case& c : cases) EXPECT_EQ(ViewingGroupIndex(c.code), c.index) << c.code;

    TMapViewGroupFlags flags;
    EXPECT_FALSE(HasViewingGroups(flags));
    flags.flags.fill(1);  // index 160 too, which has no class
    // Codes 300 and 161 have no index, so the answer is 0 even though the whole array holds 1.
    EXPECT_EQ(GetViewingGroupFlag(flags, 300), 0);
    EXPECT_EQ(GetViewingGroupFlag(flags, 161), 0);
    EXPECT_EQ(GetViewingGroupFlag(flags, 75), 1);
    ClearViewingGroups(flags);
    EXPECT_FALSE(HasViewingGroups(flags));
    EXPECT_FALSE(SetViewingGroupFlag(flags, 300, 1));
    // A flag of -1 counts as set too: it alone makes HasViewingGroups true on a record that was
    // just cleared.
    EXPECT_TRUE(SetViewingGroupFlag(flags, 17, -1));
    EXPECT_TRUE(HasViewingGroups(flags));
}

TEST_F(MapViewPresentationTest, SyncDisplayMembersFollowsTheFlags) {
    TMapViewGroupFlags flags;
    SetViewingGroupFlag(flags, 17, 1);
    SetViewingGroupFlag(flags, 71, -1);
    SetViewingGroupFlag(flags, 300, 1);  // no flag: ignored
    view_.SetViewingGroups(flags);
    EXPECT_TRUE(view_.HasViewingGroups());
    DisplayMemberMap members{{71, 8}, {75, 2}};
    const DisplayMemberMap classes{{17, 15}, {71, 15}, {75, 15}, {300, 15}};
    // Class 17 has flag 1 and is added with 15 from the class map; 71 has flag -1 and is removed;
    // 75 has flag 0 and keeps its own 2 instead of taking 15; 300 is in the class map but has no
    // flag, so it stays out.
    EXPECT_EQ(view_.SyncDisplayMembers(&members, &classes), 0);
    EXPECT_EQ(members, (DisplayMemberMap{{17, 15}, {75, 2}}));
    // Without a member map there is nothing to update, and the answer is 1 instead of 0.
    EXPECT_EQ(view_.SyncDisplayMembers(nullptr, &classes), 1);
}

TEST(MapView3DFilterTest, TakesDepthBearingObjects) {
    Dataset dataset;
    struct Case {
        std::uint16_t classCode;
        Primitive primitive;
        bool threeD, light;
    } cases[] = {{129, Primitive::Point, true, false}, {43, Primitive::Line, true, false},
                 {30, Primitive::Line, true, false},   {153, Primitive::Point, true, false},
                 {86, Primitive::Point, true, false},  {86, Primitive::Area, false, false},
                 {159, Primitive::Line, true, false},  {159, Primitive::Area, false, false},
                 {75, Primitive::Point, false, true},  {71, Primitive::Area, false, false}};
    MapView3DFilter threeD;
    MapViewLightsFilter lights;
    for (const Case& c : cases) {
        // Built afresh for each row with just class and primitive set, so the answers rest on
        // those two. The class alone does not decide: 86 is taken as a point and refused as an
        // area, and 159 is taken as a line but not as an area.
        ChartObject o;
        o.classCode = c.classCode;
        o.primitive = c.primitive;
        EXPECT_EQ(threeD.Filter(dataset, o) == FilterAnswer::Draw, c.threeD) << c.classCode;
        EXPECT_EQ(lights.Filter(dataset, o) == FilterAnswer::Draw, c.light) << c.classCode;
    }
}

// The chart manager with the demo database and the installed palette file, and the
// main chart attached, drawing in the foreground.
class ManagedViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        const auto assets = platform::AssetsFolder();
        ASSERT_TRUE(assets) << "no assets folder";
        // The palette file goes into the folder before Attach runs, because the manager is
        // initialised there.
        std::filesystem::create_directories(folder_.Path() / "Color");
        std::filesystem::copy_file(*assets / "Color" / "Standard.pal", folder_.Path() / "Color" / "Standard.pal");
    }
    // Kept apart from SetUp so that a test can add files or registry values before the manager
    // starts.
    void Attach() {
        ASSERT_TRUE(manager_.Init(""));
        // Holds back drawing while the view is set up; the bracket is closed silently at the end,
        // once the view is attached and configured.
        view_.BeginUpdate();
        ASSERT_EQ(view_.Init(&window_, 27), 1);
        // The record has to be complete before AddView receives it. Slots in i4a are found by
        // searching the property table, so this code does not depend on their order.
        TMapViewInitialValues values;
        // Buoys and beacons, soundings and landmarks on, as the workstation's standard
        // layers send them.
        for (int property : {6, 9, 14})
            for (std::size_t k = 0; k < kDisplaySettingI4aProperties.size(); ++k)
                if (kDisplaySettingI4aProperties[k] == property) values.displaySettings.i4a[k] = 1;
        ASSERT_TRUE(manager_.AddView(&view_, &values));
        // With background drawing off, Paint draws on the calling thread, and Picture can return
        // the finished image.
        view_.SetParameter(viewparam::kBackgroundDrawing, 0);
        view_.EndUpdate(true);
    }
    // Undoes Attach backwards: the view leaves the manager by its id 27 before it is shut down,
    // and the manager follows. The ChartStore cache is shared by the whole process, so it is
    // purged last to keep this test's stores from reaching the next one.
    void TearDown() override {
        manager_.RemoveView(27);
        view_.UnInit();
        manager_.UnInit();
        ChartStore::PurgeCache();
    }
    QImage Picture(double scale, geodesy::UnitPoint centre) {
        view_.SetView(scale, centre.lon, centre.lat, 0.0, 0);
        // Same size as the window, so a pixel from PositionToPixel can be used directly as an
        // image coordinate.
        QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        view_.Paint(&painter);
        return target;
    }

    DemoFolder folder_;
    MapManager manager_;
    MapWindow window_{640, 480};
    MapView view_;
};

// Sets alpha to 255 on both sides of a comparison, leaving just red, green and blue to decide.
QRgb Opaque(QRgb c) { return qRgb(qRed(c), qGreen(c), qBlue(c)); }

TEST_F(ManagedViewTest, ColourSchemesDrawTheTokenColoursOfEachPalette) {
    Attach();
    const geodesy::UnitPoint land = Deg(-19.950, -40.48);
    struct Case {
        const char* name;
        int scheme;  // the view's scheme, or -1: the manager's palette directly
        int palette;
        int tokens;  // the palette whose token colours the picture shows
    } cases[] = {{"day bright", 0, 0, DayBright},
                 {"day blackback", -1, 1, Dusk},
                 {"day whiteback", -1, 2, Night},
                 {"dusk", 1, 3, Dusk},
                 {"night", 2, 4, Night},
                 {"scheme 5 is night", 5, 4, Night},
                 {"scheme -1 is day", -1, 0, DayBright}};
    for (const Case& c : cases) {
        // -1 has two meanings in the scheme column, so the row's name decides: the last row really
        // passes -1 to the view, while the blackback and whiteback rows set the palette through
        // the manager.
        if (c.scheme >= 0 || std::string(c.name) == "scheme -1 is day") {
            EXPECT_TRUE(view_.SetColourScheme(c.scheme)) << c.name;
        } else {
            EXPECT_EQ(manager_.SetPalette(c.palette, true), S_OK) << c.name;
        }
        EXPECT_EQ(view_.PaletteIndex(), c.palette) << c.name;
        // Palette 0 gives mode 0, palettes 1 and 3 give 3, palettes 2 and 4 give 4.
        EXPECT_EQ(view_.EnginePaletteMode(), c.palette == 0 ? 0 : (c.palette % 2 ? 3 : 4)) << c.name;
        const ColourTable& tokens = PaletteColours(c.tokens);
        const QImage near = Picture(25000.0, Deg(-19.975, -40.49));
        QPoint pixel;
        // Asked after Picture, which sets the scale and centre this conversion depends on.
        ASSERT_TRUE(view_.PositionToPixel(land, &pixel));
        EXPECT_EQ(Opaque(near.pixel(pixel)), Opaque(tokens[LANDA])) << c.name;
        // At 1:4,000,000 the corner of the picture is expected to lie outside the chart and so to
        // show the no-data colour.
        const QImage far = Picture(4000000.0, Deg(-19.975, -40.49));
        EXPECT_EQ(Opaque(far.pixel(3, 3)), Opaque(tokens[NODTA])) << c.name;
    }
}

TEST_F(ManagedViewTest, BaseCategoryHidesTheBuoysThatStandardShows) {
    // The demo database's priority page puts lateral buoys into Standard.
    const std::string guid = GuidToString(S52TopicGuid());
    // The page file and the registry value must both be in place before Attach, which initialises
    // the manager.
    std::filesystem::create_directories(folder_.Path() / "Pages");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(folder_.Path() / "Pages" / "demo.pri") << "[DESCRIPTION]\nTopicID=" << guid << "\n[17]\nPoint=1,28\n";
    ASSERT_TRUE(platform::Registry().WriteString(platform::RegistryRoot::LocalMachine,
                                                 "SOFTWARE\\Kovire\\Topics\\" + guid + "\\Pages", "Path", "\\Pages"));
    Attach();
    const geodesy::UnitPoint centre = Deg(-19.975, -40.50);

    ASSERT_TRUE(view_.SetDisplayCategory(1));
    EXPECT_EQ(view_.DisplayCategory(), 1);
    const QImage standard = Picture(25000.0, centre);
    ASSERT_TRUE(view_.SetDisplayCategory(0));
    const QImage base = Picture(25000.0, centre);
    ASSERT_TRUE(view_.SetDisplayCategory(1));
    // Returning to Standard must give the first picture again pixel for pixel; only then can the
    // differences from Base be put down to the category.
    const QImage again = Picture(25000.0, centre);
    EXPECT_EQ(standard, again);

    // The pictures differ only where buoys are drawn: a few small symbols.
    int differing = 0;
    for (int y = 0; y < standard.height(); ++y)
        for (int x = 0; x < standard.width(); ++x) differing += standard.pixel(x, y) != base.pixel(x, y);
    // The picture has 640 * 480 = 307200 pixels and a fiftieth of that is 6144, so between 21 and
    // 6143 of them may differ.
    EXPECT_GT(differing, 20);
    EXPECT_LT(differing, standard.width() * standard.height() / 50);
    EXPECT_EQ(view_.CategoryPriorityIndex(), manager_.CategoryIndex(1));
}

TEST_F(ManagedViewTest, ThreeDPointsOfTheVisibleArea) {
    Attach();
    view_.SetView(25000.0, Deg(-19.975, -40.49).lon, Deg(-19.975, -40.49).lat, 0.0, 0);
    // Starts with one point already in the list. The later comparison with a list that began empty
    // demands equal sizes, so the call must replace the contents and not append.
    std::list<TMap3DPoint> points{TMap3DPoint{}};
    EXPECT_EQ(view_.Get3DPoints(2.0f, 1.0f, nullptr, true), 0);
    ASSERT_EQ(view_.Get3DPoints(2.0f, 1.0f, &points, true), 1);
    ASSERT_FALSE(points.empty());
    geodesy::GeoRect visible;
    ASSERT_TRUE(view_.VisibleGeoRect(&visible));
    bool sounding = false, coast = false;
    for (const TMap3DPoint& p : points) {
        EXPECT_TRUE(visible.Contains({p.x, p.y}));
        EXPECT_NE(p.z, 10.0);  // every kind taken gives its own depth
        // Depths are negative heights: a point below -0.5 counts as a sounding, and one at exactly
        // 0 as coast.
        sounding = sounding || p.z < -0.5;
        coast = coast || p.z == 0.0;
    }
    EXPECT_TRUE(sounding);
    EXPECT_TRUE(coast);
    // Twice the depth factor, twice the depths; local offsets start at the south-west.
    std::list<TMap3DPoint> doubled, local;
    ASSERT_EQ(view_.Get3DPoints(2.0f, 2.0f, &doubled, true), 1);
    // Equal sizes are required before the first points are compared; this also keeps front() off
    // an empty list.
    ASSERT_EQ(doubled.size(), points.size());
    EXPECT_DOUBLE_EQ(doubled.front().z, points.front().z * 2);
    ASSERT_EQ(view_.Get3DPoints(2.0f, 1.0f, &local, false), 1);
    ASSERT_EQ(local.size(), points.size());
    // Latitude is checked exactly as the offset from the southern edge; for longitude the test
    // asks just that the offset is not negative.
    EXPECT_EQ(local.front().y, points.front().y - visible.south);
    EXPECT_GE(local.front().x, 0);
}

}  // namespace
