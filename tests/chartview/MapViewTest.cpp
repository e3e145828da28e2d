// View state, limits and conversions, the update protocol in foreground mode, the
// scale bands of the draw queries and the scale levels at a position.
#include <gtest/gtest.h>

#include <cmath>

#include <QGuiApplication>
#include <QPalette>

#include "MapViewTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace viewtest;
using namespace chartengine;

namespace {

// Drives a view in foreground mode over the demo database and checks what it stores, converts,
// reports and finds. The fixture opens the engine, configures the view with it and empties the
// shared Recorder, so events counted in a test come from that test's own calls. Tests then set a
// scale and centre and read the result back through GetView, the pixel conversions, a painted
// image or the recorded events. A few use a bare MapView instead, to show the answers given before
// a window or database is there.
class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        Recorder::Instance().Clear();
        Configure(view, window, engine, manager, false);
        // The Recorder is one instance shared by the tests, and configuring the view may itself
        // send events, so it is emptied again here.
        Recorder::Instance().Clear();
    }
    // Declared first and so destroyed last, after the view and the engine that use its files.
    DemoFolder folder;
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    MapView view;
};

TEST(MapViewFreshTest, UnreadyViewReportsNoScaleAndRefusesCentring) {
    MapView view;
    EXPECT_EQ(view.GetScale(), 0.0);
    EXPECT_FALSE(view.CenterOnPosition(Deg(1.0, 1.0)));
    // 1 is the answer to a close without an open bracket; a matched close answers 0.
    EXPECT_EQ(view.EndUpdate(false), 1);  // no bracket open
}

TEST_F(MapViewTest, ScaleIsClampedNeverRefused) {
    view.SetParameter(viewparam::kWorldClamp, 0);  // world clamp off: only the scale limits act
    struct Case {
        const char* name;
        double requested;
        std::int32_t notified;  // code 2 carries the scale before the limits
        double stored;
    } cases[] = {
        {"below one", 0.4, 1, 25.0},
        {"below minimum", 10.0, 10, 25.0},
        {"fraction", 1000.7, 1000, 1000.0},
        {"above maximum", 600000000.0, 500000000, 500000000.0},
    };
    const geodesy::UnitPoint c = Deg(-19.98, -40.5);
    // The two limits act at different points: 10 is announced as 10 and stored as 25, whereas
    // 600000000 is already announced as 500000000. Fractions are cut off, so 1000.7 gives 1000 in
    // both places, and 0.4 is announced as 1.
    for (const Case& k : cases) {
        Recorder::Instance().Clear();
        view.SetView(k.requested, c.lon, c.lat, 0.0, 0);
        bool sent = false;
        for (const Event& e : Recorder::Instance().Events())
            if (e.code == viewevent::kViewChanged) {
                sent = true;
                EXPECT_EQ(e.v1, k.notified) << k.name;
            }
        // Without this check a call that sent no event would pass, since the comparison in the
        // loop would never run.
        EXPECT_TRUE(sent) << k.name;
        double stored = 0;
        // Null may be passed for each value the caller does not want.
        view.GetView(&stored, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(stored, k.stored) << k.name;
    }
}

TEST_F(MapViewTest, RotationAndSecondScaleRules) {
    const geodesy::UnitPoint c = Deg(-19.98, -40.5);
    view.SetView(20000.0, c.lon, c.lat, -400.0, 0);
    double r = 0;
    view.GetView(nullptr, nullptr, nullptr, &r, nullptr);
    EXPECT_EQ(r, -40.0);  // one addition of 360 only
    // SetRotation refuses what SetView would adjust: -400 and 360 are turned down, -360 is
    // accepted.
    EXPECT_FALSE(view.SetRotation(-400.0));
    EXPECT_FALSE(view.SetRotation(360.0));
    EXPECT_TRUE(view.SetRotation(-360.0));

    struct Case {
        bool dataSet189;
        double scale;
        std::uint32_t second;
    } cases[] = {{true, 10000000.0, 7200002}, {false, 10000000.0, 0}, {false, 30000000.0, 20000000}};
    // With the world clamp off, the large scales in the table are not cut down to fit the window.
    view.SetParameter(viewparam::kWorldClamp, 0);
    for (const Case& k : cases) {
        view.SetDataSet189(k.dataSet189);
        view.SetView(k.scale, c.lon, c.lat, 0.0, 0);
        // Starts at 99, so an expected 0 must really have been written.
        std::uint32_t v = 99;
        view.GetView(nullptr, nullptr, nullptr, nullptr, &v);
        EXPECT_EQ(v, k.second) << k.scale << " flag " << k.dataSet189;
        // Goes back to 20000 between rows. The first two ask for the same scale and differ just in
        // the flag, and a request equal to the current view may be ignored as no change.
        view.SetView(20000.0, c.lon, c.lat, 0.0, 0);
    }
}

TEST_F(MapViewTest, UnchangedViewSendsNothing) {
    const geodesy::UnitPoint c = Deg(-19.98, -40.5);
    view.SetView(20000.0, c.lon, c.lat, 0.0, 0);
    // Drops the events of the first SetView, leaving the record to the two repeated requests.
    Recorder::Instance().Clear();
    view.SetView(20000.0, c.lon, c.lat, 0.0, 0);
    EXPECT_FALSE(view.CenterOnPosition(c));
    EXPECT_TRUE(Recorder::Instance().Events().empty());
}

TEST_F(MapViewTest, WorldClampFitsTheWorldIntoTheShorterSide) {
    view.SetScreenFactor(4941, 4941);
    view.SetView(500000000.0, 0, Deg(0, 60).lat, 0.0, 0);
    // Starts at 1 so that the expected 0 must be written; the view was asked for 60 degrees north
    // and ends up centred on the equator.
    std::int32_t lat = 1;
    view.GetView(nullptr, nullptr, &lat, nullptr, nullptr);
    // 600 is the shorter side of the 800 by 600 window, and 600 / 4941 = 0.1214 is its length
    // under the screen factor set above. The circumference divided by that, without its fraction,
    // is the scale.
    EXPECT_EQ(view.scale, static_cast<std::uint32_t>(std::trunc(MapView::kEarthCircumference / (600.0 / 4941.0))));
    EXPECT_EQ(lat, 0);
}

TEST_F(MapViewTest, TopEdgeIsKeptBelow81North) {
    EXPECT_EQ(MapView::kWorldClampLatitude, geodesy::LatToUnits(81.0));
    view.SetView(2000000.0, 0, Deg(0, 80.0).lat, 0.0, 0);
    geodesy::UnitPoint top;
    // Pixel (400, 0) is the middle of the upper edge. The limit holds for this edge and not for
    // the centre.
    ASSERT_TRUE(view.PixelToPosition(400, 0, &top));
    EXPECT_LE(geodesy::UnitsToDegrees(top.lat), 81.01);
    std::int32_t lat = 0;
    view.GetView(nullptr, nullptr, &lat, nullptr, nullptr);
    // The view keeps its top edge below the limit by moving the centre south of the 80 degrees
    // asked for.
    EXPECT_LT(geodesy::UnitsToDegrees(lat), 80.0);
}

TEST_F(MapViewTest, PixelPositionPixelRoundTripAtRotations) {
    const geodesy::UnitPoint c = Deg(-19.98, -40.5);
    for (double rotation : {0.0, 30.0, 90.0, 180.0, 275.5}) {
        view.SetView(20000.0, c.lon, c.lat, rotation, 0);
        for (QPoint pixel : {QPoint(0, 0), QPoint(400, 300), QPoint(799, 599), QPoint(123, 456), QPoint(700, 20)}) {
            geodesy::UnitPoint p;
            ASSERT_TRUE(view.PixelToPosition(pixel.x(), pixel.y(), &p));
            QPoint back;
            ASSERT_TRUE(view.PositionToPixel(p, &back));
            // Positions and pixels are both whole numbers, so the way there and back may be off by
            // one pixel.
            EXPECT_LE(std::abs(back.x() - pixel.x()), 1) << rotation;
            EXPECT_LE(std::abs(back.y() - pixel.y()), 1) << rotation;
        }
    }
    // The centre pixel is the view centre; x or y of -1 takes the mouse position.
    view.SetView(20000.0, c.lon, c.lat, 0.0, 0);
    geodesy::UnitPoint centre, mouse;
    ASSERT_TRUE(view.PixelToPosition(400, 300, &centre));
    EXPECT_NEAR(centre.lat, c.lat, 2000);
    window.SetCursorPosition(QPoint(400, 300));
    // One coordinate of -1 is enough for the mouse position to replace both: the 5 is ignored, and
    // the latitude is that of the cursor at (400, 300).
    ASSERT_TRUE(view.PixelToPosition(-1, 5, &mouse));
    EXPECT_EQ(mouse.lat, centre.lat);
}

TEST_F(MapViewTest, ConversionsRefuseWithoutWindowOrOut) {
    MapView bare;
    geodesy::UnitPoint p;
    // The view has no window here either, so E_POINTER shows that the missing output is reported
    // first.
    EXPECT_EQ(bare.PixelToPositionRaw(1, 1, nullptr), E_POINTER);
    EXPECT_EQ(bare.PixelToPositionRaw(1, 1, &p), E_NOINTERFACE);
    bare.Init(nullptr, 29);
    // Init without a window still changes the answer, from E_NOINTERFACE to S_FALSE.
    EXPECT_EQ(bare.PixelToPositionRaw(1, 1, &p), S_FALSE);
}

TEST_F(MapViewTest, ForegroundBracketsSendOneRepaintRequest) {
    view.BeginUpdate();
    view.BeginUpdate();
    // Brackets nest: two opens need two closes, and the request goes out with the outer one.
    EXPECT_EQ(view.EndUpdate(false), 0);
    EXPECT_EQ(Recorder::Instance().Count(0), 0);  // inner close: invalidates only
    EXPECT_EQ(view.EndUpdate(false), 0);
    EXPECT_EQ(Recorder::Instance().Count(0), 1);
    view.BeginUpdate();
    view.EndUpdate(true);
    EXPECT_EQ(Recorder::Instance().Count(0), 1);  // silent close starts nothing
    // A redraw asked for inside a bracket that closes silently is still drawn.
    view.BeginUpdate();
    view.BeginUpdate();
    view.EndUpdate(false);
    // The inner close left a redraw pending, so this silent outer close still sends it and the
    // count goes from 1 to 2. The next silent bracket finds nothing pending.
    view.EndUpdate(true);
    EXPECT_EQ(Recorder::Instance().Count(0), 2);
    view.BeginUpdate();
    view.EndUpdate(true);
    EXPECT_EQ(Recorder::Instance().Count(0), 2) << "the request was used up";
}

TEST_F(MapViewTest, ForegroundPaintDrawsTheChartSynchronously) {
    view.SetView(20000.0, Deg(-19.98, -40.5).lon, Deg(-19.98, -40.5).lat, 0.0, 0);
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before pixels of its image are read.
        QPainter painter(&target);
        EXPECT_EQ(view.Paint(&painter), 0);
    }
    QPoint land;
    ASSERT_TRUE(view.PositionToPixel(Deg(-19.950, -40.48), &land));
    const QRgb expected = view.ColourTable()[LANDA];
    EXPECT_EQ(qRed(target.pixel(land)), qRed(expected));
    EXPECT_EQ(qBlue(target.pixel(land)), qBlue(expected));
    EXPECT_EQ(view.Paint(nullptr), 1);
}

TEST_F(MapViewTest, WindowTooSmallForAPictureShowsTheSchemesButtonFace) {
    // The night scheme darkens the application's colours; a window with no room for a
    // chart picture must not light up in a fixed day grey on a dark bridge.
    const QPalette before = QGuiApplication::palette();
    QPalette night = before;
    const QColor nightFace(40, 8, 8);
    night.setColor(QPalette::Button, nightFace);
    QGuiApplication::setPalette(night);
    window.SetClientSize(3, 3);
    QImage target(3, 3, QImage::Format_ARGB32_Premultiplied);
    // White differs from the expected face colour, so a Paint that left the image untouched would
    // fail.
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        EXPECT_EQ(view.Paint(&painter), 0);
    }
    QGuiApplication::setPalette(before);
    EXPECT_EQ(QColor(target.pixel(1, 1)), nightFace);
}

TEST_F(MapViewTest, PaletteIndexOutsideRangeIsRefused) {
    // 5 and -1 lie just outside the accepted range 0 to 4, and 4 is its upper end.
    EXPECT_EQ(view.SetPalette(engine.palette, 5), E_INVALIDARG);
    EXPECT_EQ(view.SetPalette(engine.palette, -1), E_INVALIDARG);
    EXPECT_EQ(view.SetPalette(engine.palette, 4), S_OK);
    EXPECT_EQ(view.PaletteIndex(), 4);
}

TEST(MapViewBandTest, ScaleBandsAndQueryBandRanges) {
    MapView view;
    struct Case {
        std::uint32_t scale;
        std::uint32_t band;
    } bands[] = {{10000000, 7}, {5000001, 7}, {5000000, 8}, {1500001, 8}, {1500000, 1}, {500001, 1},
                 {150001, 2},   {50001, 3},   {15001, 4},   {5001, 5},    {5000, 6},    {0, 6}};
    // The upper bound belongs to the band: 5000000 is in band 8 and 5000001 in band 7. Band
    // numbers do not follow scale order, since the two coarsest are 7 and 8 and the finer ones run
    // from 1 to 6. Scale 0 falls into band 6.
    for (const Case& k : bands) EXPECT_EQ(view.ScaleBand(k.scale), k.band) << k.scale;

    struct Range {
        std::uint32_t second;
        std::array<std::uint32_t, 3> range;
    } ranges[] = {{2000000, {8, 8, 8}}, {800000, {1, 1, 1}}, {200000, {2, 1, 2}}};
    // The band passed in is worked out from the same scale: 200000 lies in band 2 and gives {2, 1,
    // 2}, while 2000000 lies in band 8 and gives 8 three times.
    for (const Range& k : ranges)
        EXPECT_EQ(MapView::QueryBandRange(k.second, view.ScaleBand(k.second)), k.range) << k.second;

    // Without bands from a database the built-in rows clamp; a level above 7 keeps
    // the view's scale.
    EXPECT_EQ(view.ScaleBandLimit(5, 100000), 30000u);
    // Level 5 runs from 15000 to 30000: 100000 is brought down to 30000 above, and 1000 is raised
    // to 15000 here.
    EXPECT_EQ(view.ScaleBandLimit(5, 1000), 15000u);
}

TEST_F(MapViewTest, ScaleLevelsAtAPosition) {
    const geodesy::UnitPoint harbour = Deg(-20.0, -40.5);
    std::vector<TMapViewScaleLevel> levels;
    ASSERT_EQ(view.GetScaleLevels(&levels, false, &harbour), 1);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].level, 5);
    EXPECT_EQ(levels[0].compilationScale, 12000u);
    EXPECT_TRUE(levels[0].official);
    // Returns the compilation scale of the level found, 12000, and not the level number 5.
    EXPECT_EQ(view.ScaleLevelAt(&harbour, false), 12000u);

    const geodesy::UnitPoint ocean = Deg(10.0, 10.0);
    levels.clear();
    EXPECT_EQ(view.GetScaleLevels(&levels, false, &ocean), 0);
    EXPECT_TRUE(levels.empty());
    // Where no chart covers the position, zero is the answer of this call and of the two after it.
    EXPECT_EQ(view.ScaleLevelAt(&ocean, false), 0u);
    EXPECT_EQ(view.ZoomToScaleLevel(false, &ocean), 0u);
    EXPECT_EQ(view.CompareScaleWithChartAt(&ocean), 0);
}

TEST_F(MapViewTest, SupersededDatasetOfTheSameLevelIsHidden) {
    // A second database with a coarser copy of the harbour at the same level.
    Dataset coarse = MakeDemoDataset();
    // A new cell name, file name and guid make the copy a dataset of its own; the coarser
    // compilation scale of 45000 is what sets it below the original's 12000.
    coarse.header.cellName = "ZZ5DEMO2";
    coarse.header.fileName = "ZZ5DEMO2.000";
    coarse.header.compilationScale = 45000;
    coarse.guid = DatasetGuid("ZZ5DEMO2");
    const auto file = folder.Path() / "Charts" / "Demo2.db";
    {
        // The block closes the store before the same file is opened again as a database.
        ChartStore store;
        ASSERT_TRUE(store.Open(file, true, nullptr, "Demo2"));
        const S57Dictionary& dict = S57Dictionary::Instance();
        ASSERT_TRUE(store.WriteDataset(coarse, {}, nullptr, [&dict](std::uint16_t c) { return dict.ValueType(c); }));
    }
    auto second = std::make_shared<GeoDatabase>();
    ASSERT_EQ(second->OpenFile(file), S_OK);
    ASSERT_EQ(view.LoadDatabases("0", second, second->Info(), false), S_OK);
    ASSERT_EQ(view.DatabaseNames().size(), 2u);

    const geodesy::UnitPoint harbour = Deg(-20.0, -40.5);
    std::vector<TMapViewScaleLevel> levels;
    ASSERT_EQ(view.GetScaleLevels(&levels, false, &harbour), 1);
    ASSERT_EQ(levels.size(), 1u);
    // Both databases cover the harbour at one level, so a single entry with 12000 means that the
    // finer dataset hid the one at 45000.
    EXPECT_EQ(levels[0].compilationScale, 12000u);

    // Loading the same database again keeps one entry; an empty name drops the last.
    view.LoadDatabases("0", second, second->Info(), false);
    EXPECT_EQ(view.DatabaseNames().size(), 2u);
    view.LoadDatabases("", nullptr, nullptr, false);
    EXPECT_EQ(view.DatabaseNames().size(), 1u);
}

TEST_F(MapViewTest, PropertiesAndFilter) {
    MapViewValue out;
    // A property that was never set answers S_FALSE and leaves an empty value. Setting an unknown
    // number is accepted, and the value comes back with its type.
    EXPECT_EQ(view.GetProperty(999, &out), S_FALSE);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(out));
    EXPECT_EQ(view.SetProperty(999, 3.5), S_OK);
    EXPECT_EQ(view.GetProperty(999, &out), S_OK);
    EXPECT_EQ(std::get<double>(out), 3.5);
    EXPECT_EQ(view.GetProperty(999, nullptr), E_INVALIDARG);

    ChartObject object;
    object.classCode = 71;
    Dataset dataset;
    // Until the own class filter is switched on, the object is drawn. After that the flag of its
    // class decides: -1 skips it and 1 draws it.
    EXPECT_EQ(view.Filter(dataset, object), FilterAnswer::Draw);
    view.SetOwnClassFilter(true);
    view.SetViewingGroupFlag(71, -1);
    EXPECT_EQ(view.Filter(dataset, object), FilterAnswer::Skip);
    view.SetViewingGroupFlag(71, 1);
    EXPECT_EQ(view.Filter(dataset, object), FilterAnswer::Draw);
}

TEST_F(MapViewTest, ObjectKindsAttachAndFetch) {
    for (std::uint8_t kind : {2, 7, 9, 10, 11}) EXPECT_EQ(view.PutObject(kind, nullptr), E_INVALIDARG) << int(kind);
    EXPECT_EQ(view.PutObject(kObjectPresentation, engine.symbolization), E_INVALIDARG);
    EngineObjectPtr out;
    EXPECT_EQ(view.GetObject(kObjectPresentation, nullptr), E_POINTER);
    EXPECT_EQ(view.GetObject(kObjectPresentation, &out), S_OK);
    // The earlier attempt to store a symbolization under this kind was refused, and the
    // presentation attached before is still there.
    EXPECT_EQ(out, engine.presentation);
    EXPECT_EQ(view.GetObject(kObjectDrawObject, &out), S_OK);  // the presentation's draw object
    EXPECT_EQ(view.GetObject(kObjectMarinerDrawer, &out), E_NOINTERFACE);
    // out still held the draw object from the call before, so the failed fetch must have cleared
    // it.
    EXPECT_FALSE(out);
    EXPECT_EQ(view.Init(&window, 27), 1);  // already initialised: id stored all the same
    EXPECT_EQ(view.ViewId(), 27);
}

}  // namespace
