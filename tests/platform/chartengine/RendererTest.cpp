#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/chartengine/Renderer.h"
#include "tests/platform/chartengine/DrawTestSupport.h"
#include "tests/support/DrawnBlot.h"
#include "tests/support/GuiApplication.h"

using namespace chartengine;
using namespace drawtest;

namespace {

struct Fixture {
    ChartDatabasePtr db;
    std::shared_ptr<ChartQuery> query;
    ViewTransform view;
};

// The test chart (0..0.1 E) in a 400 x 400 picture at 1:100 000, with a no-data margin.
Fixture MakeFixture(double rotation = 0.0, std::vector<DatasetPtr> sets = {MakeDataset()}) {
    testsupport::EnsureGuiApplication();
    Fixture f;
    f.db = MakeDatabase(std::move(sets));
    TGeoProjectionInit init;
    const UnitPoint c = U(0.05, 50.05);
    init.scale = 100000;
    init.centreLon = c.lon;
    init.centreLat = c.lat;
    init.densityX = init.densityY = 3780;
    f.view = ViewTransform(init, rotation, 400, 400);
    f.query = std::make_shared<ChartQuery>(f.db);
    f.query->SetCover(f.view.WindowRectToGeoRect(QRectF(0, 0, 400, 400)));
    f.query->SetScaleRange(83333, 100000);
    EXPECT_EQ(f.query->Execute(), S_OK);
    return f;
}

QRgb Probe(const QImage& image, const ViewTransform& view, double lon, double lat) {
    const QPointF p = view.PositionToWindow(U(lon, lat));
    return image.pixel(p.toPoint()) & 0xFFFFFF;
}

TEST(RendererTest, PaletteColoursAtProbePixels) {
    for (int palette = 0; palette < kPaletteCount; ++palette) {
        Fixture f = MakeFixture();
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = f.view;
        r.colours = PaletteColours(palette);
        r.properties.safetyContour = 10.0;
        r.properties.shallowContour = 2.0;
        r.properties.deepContour = 20.0;
        ASSERT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
        painter.end();
        const ColourTable& t = r.colours;
        EXPECT_EQ(Probe(image, f.view, kLandLon, kTestLat), t[LANDA] & 0xFFFFFF) << "land, palette " << palette;
        EXPECT_EQ(Probe(image, f.view, kShallowLon, kTestLat), t[DEPVS] & 0xFFFFFF) << "shallow, palette " << palette;
        EXPECT_EQ(Probe(image, f.view, kDeepLon, kTestLat), t[DEPDW] & 0xFFFFFF) << "deep, palette " << palette;
        EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFF, t[NODTA] & 0xFFFFFF) << "no data, palette " << palette;
    }
}

TEST(RendererTest, SafetyContourShadesAndIsReported) {
    // With a safety contour of 30 m the 20..50 m area is no longer deep water; the
    // contour used is the least charted depth at or below the request.
    struct Case {
        double requested;
        double used;
        ColourToken deepArea;
    };
    const Case cases[] = {{10.0, 20.0, DEPDW}, {30.0, 50.0, DEPMS}, {60.0, 50.0, DEPMS}};
    for (const Case& c : cases) {
        Fixture f = MakeFixture();
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = f.view;
        r.properties.safetyContour = c.requested;
        r.properties.shallowContour = 2.0;
        r.properties.deepContour = 20.0;
        EngineScene scene;
        r.scene = &scene;
        RenderChart(painter, {f.query.get()}, r);
        painter.end();
        ASSERT_TRUE(scene.SafetyContourUsed().has_value());
        EXPECT_DOUBLE_EQ(*scene.SafetyContourUsed(), c.used) << c.requested;
        EXPECT_EQ(Probe(image, f.view, kDeepLon, kTestLat), r.colours[c.deepArea] & 0xFFFFFF) << c.requested;
    }
}

TEST(RendererTest, CategoryBaseLeavesOutBuoys) {
    for (int category : {0, 1, 2}) {
        Fixture f = MakeFixture();
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = f.view;
        r.properties.Set(10, category);
        RenderChart(painter, {f.query.get()}, r);
        painter.end();
        // The can buoy is drawn above its position: look a few pixels up.
        const QPointF at = f.view.PositionToWindow(U(kBuoyLon, kBuoyLat));
        const QRgb above = image.pixel(at.toPoint() + QPoint(0, -6)) & 0xFFFFFF;
        const QRgb water = Probe(image, f.view, kDeepLon, kTestLat);
        if (category == 0)
            EXPECT_EQ(above, water);
        else
            EXPECT_EQ(above, r.colours[CHRED] & 0xFFFFFF) << category;
    }
}

TEST(RendererTest, FilterSkipAndStop) {
    Fixture f = MakeFixture();
    int asked = 0;
    FunctionFilter skipLand([&](const Dataset&, const ChartObject& o) {
        ++asked;
        return o.classCode == 71 ? FilterAnswer::Skip : FilterAnswer::Draw;
    });
    f.query->SetFilter(&skipLand);
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest r;
    r.view = f.view;
    EXPECT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(Probe(image, f.view, kLandLon, kTestLat), r.colours[NODTA] & 0xFFFFFF);

    // Stop: the pass ends at the first answer and reports the abort.
    int afterStop = 0;
    FunctionFilter stop([&](const Dataset&, const ChartObject&) {
        ++afterStop;
        return FilterAnswer::Stop;
    });
    f.query->SetFilter(&stop);
    std::vector<int> levels;
    r.onDrawLevel = [&](int, int level) { levels.push_back(level); };
    EXPECT_EQ(RenderChart(painter, {f.query.get()}, r), E_ABORT);
    EXPECT_EQ(afterStop, 1);
    EXPECT_EQ(levels.size(), 1u);
}

TEST(RendererTest, DrawLevelsRiseOncePerPassAndPassTheRadarLevel) {
    Fixture f = MakeFixture();
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest r;
    r.view = f.view;
    std::vector<int> levels;
    r.onDrawLevel = [&](int, int level) { levels.push_back(level); };
    RenderChart(painter, {f.query.get()}, r);
    ASSERT_FALSE(levels.empty());
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int l) { return l > 5099; }));
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int l) { return l <= 5099; }));
}

TEST(RendererTest, DetailedDatasetClaimsItsCoverageFirst) {
    // A coarse dataset over the whole area and a detailed one over its eastern half:
    // where both lie the detailed one is drawn, and the scene says so.
    DatasetPtr coarse = MakeDataset("ZZ2COARS", 0.0, 0.1, 2, 500000);
    DatasetPtr detailed = MakeDataset("ZZ5DETAL", 0.05, 0.1, 5, 10000);
    Fixture f = MakeFixture(0.0, {coarse, detailed});
    ASSERT_EQ(f.query->Datasets().front()->header.cellName, "ZZ5DETAL");
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest r;
    r.view = f.view;
    EngineScene scene;
    r.scene = &scene;
    RenderChart(painter, {f.query.get()}, r);
    painter.end();
    // 0.05..0.065 E is land in the detailed dataset but deep water in the coarse one.
    EXPECT_EQ(Probe(image, f.view, 0.055, kTestLat), r.colours[LANDA] & 0xFFFFFF);
    EXPECT_EQ(Probe(image, f.view, kLandLon, kTestLat), r.colours[LANDA] & 0xFFFFFF);
    const QPoint east = f.view.PositionToWindow(U(0.055, kTestLat)).toPoint();
    const QPoint west = f.view.PositionToWindow(U(0.02, kTestLat)).toPoint();
    EXPECT_EQ(scene.DatasetAt(f.db->guid, east), detailed->guid);
    EXPECT_EQ(scene.DatasetAt(f.db->guid, west), coarse->guid);
    EXPECT_FALSE(scene.DatasetAt(f.db->guid, QPoint(2, 2)).has_value());
    EXPECT_EQ(scene.DatabasesDrawn().size(), 1u);
    EXPECT_EQ(scene.DatasetsDrawn(f.db->guid).size(), 2u);
    EXPECT_FALSE(scene.DrawnRegion(coarse->guid).intersects(scene.DrawnRegion(detailed->guid)));
}

TEST(RendererTest, ADatasetPartlyClaimedStillDrawsWhatLiesInItsOwnPart) {
    // The coarse dataset's line runs just west of where the detailed one begins (0.05 E),
    // a few pixels inside the coarse one's own part; its deep water lies wholly in the
    // detailed one's part, which shows the detailed one's own areas.
    constexpr double kLineLon = 0.049;
    for (const double rotation : {0.0, 30.0}) {
        SCOPED_TRACE(rotation);
        auto coarse = std::make_shared<Dataset>(*MakeDataset("ZZ2COARS", 0.0, 0.1, 2, 500000));
        coarse->objects.push_back(MakeObject(20, 30, Primitive::Line, {U(kLineLon, 50.0), U(kLineLon, 50.1)}));
        DatasetPtr detailed = MakeDataset("ZZ5DETAL", 0.05, 0.1, 5, 10000);
        Fixture f = MakeFixture(rotation, {coarse, detailed});
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = f.view;
        ASSERT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
        painter.end();
        const QRgb coast = r.colours[CSTLN] & 0xFFFFFF;
        for (const double lat : {50.02, 50.05, 50.08}) {
            const QPoint at = f.view.PositionToWindow(U(kLineLon, lat)).toPoint();
            bool found = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    found = found || (image.pixel(at + QPoint(dx, dy)) & 0xFFFFFF) == coast;
            EXPECT_TRUE(found) << "the line at " << lat;
        }
        // Land in the detailed dataset, deep water in the coarse one.
        EXPECT_EQ(Probe(image, f.view, 0.058, kTestLat), r.colours[LANDA] & 0xFFFFFF);
    }
}

TEST(RendererTest, AnAreaReachingUnderAnotherDatasetFillsAllOfItsOwnPart) {
    // A coarse dataset's one depth area spans the whole of it; a detailed dataset of
    // land claims its western part. Every pixel of the part left to the coarse one is
    // its depth colour, however the picture is turned or shared among threads, and the
    // detailed part is land throughout.
    for (const double rotation : {0.0, 30.0})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", threads " << threads);
            auto coarse = std::make_shared<Dataset>(*MakeDataset("ZZ2COARS", 0.0, 0.1, 2, 500000));
            coarse->objects = {MakeObject(1, 42, Primitive::Area, Box(0.0, 50.0, 0.1, 50.1), {{87, "20"}, {88, "50"}})};
            auto detailed = std::make_shared<Dataset>(*MakeDataset("ZZ5DETAL", 0.0, 0.06, 5, 10000));
            detailed->objects = {MakeObject(1, 71, Primitive::Area, Box(0.0, 50.0, 0.06, 50.1))};
            Fixture f = MakeFixture(rotation, {coarse, detailed});
            QImage image(400, 400, QImage::Format_RGB32);
            QPainter painter(&image);
            RenderRequest r;
            r.view = f.view;
            r.threads = threads;
            EngineScene scene;
            r.scene = &scene;
            ASSERT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
            painter.end();
            const QRgb deep = Probe(image, f.view, 0.09, 50.05);
            EXPECT_NE(deep, r.colours[NODTA] & 0xFFFFFF);
            EXPECT_NE(deep, r.colours[LANDA] & 0xFFFFFF);
            // Pixels two or more inside each region: the regions' edges are rounded.
            auto wrongPixels = [&image](const QRegion& region, QRgb expected) {
                int wrong = 0;
                for (const QRect& rect : region)
                    for (int y = rect.top(); y <= rect.bottom(); ++y)
                        for (int x = rect.left(); x <= rect.right(); ++x) {
                            const QRect around(x - 2, y - 2, 5, 5);
                            if (region.intersected(around) != QRegion(around)) continue;
                            if ((image.pixel(x, y) & 0xFFFFFF) != expected) ++wrong;
                        }
                return wrong;
            };
            const QRegion coarsePart = scene.DrawnRegion(coarse->guid);
            ASSERT_FALSE(coarsePart.isEmpty());
            EXPECT_EQ(wrongPixels(coarsePart, deep), 0);
            EXPECT_EQ(wrongPixels(scene.DrawnRegion(detailed->guid), r.colours[LANDA] & 0xFFFFFF), 0);
        }
}

TEST(RendererTest, NothingInViewAndBadViews) {
    Fixture f = MakeFixture();
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest r;
    TGeoProjectionInit far = f.view.Projection().Parameters();
    far.centreLon = U(120.0, 0.0).lon;
    r.view = ViewTransform(far, 0.0, 400, 400);
    EXPECT_EQ(RenderChart(painter, {f.query.get()}, r), S_FALSE);
    EXPECT_EQ(image.pixel(200, 200) & 0xFFFFFF, r.colours[NODTA] & 0xFFFFFF);
    r.view = ViewTransform(far, 0.0, 0, 0);
    EXPECT_EQ(RenderChart(painter, {f.query.get()}, r), E_INVALIDARG);
    RenderRequest plain;
    plain.view = f.view;
    EXPECT_EQ(RenderChart(painter, {}, plain), S_FALSE);
}

TEST(RendererTest, DrawsOnBackgroundThreads) {
    // Passes of several views at once share the prepared datasets.
    Fixture f = MakeFixture(30.0);
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            QImage image(400, 400, QImage::Format_RGB32);
            QPainter painter(&image);
            RenderRequest r;
            r.view = f.view;
            r.properties.showText = true;
            if (RenderChart(painter, {f.query.get()}, r) == S_OK &&
                Probe(image, f.view, kLandLon, kTestLat) == (r.colours[LANDA] & 0xFFFFFF))
                ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 4);
}

TEST(RendererTest, FarBelowItsCellsScaleAnObjectWithoutMinimumScaleIsLeftOutDangersToo) {
    // The test cell is an approach chart (band 4) compiled at 1:50 000; an object without
    // a minimum scale of its own is drawn to the end of the coastal charts' range,
    // 1:350 000 (a harbour chart's to the approach charts' end, 1:90 000). Each case draws
    // the cell at a view scale twice, once with and once without the object named, and
    // tells whether the object showed.
    enum Object { Buoy, Danger };
    struct Case {
        Object object;
        std::uint32_t scale;
        std::optional<std::string> scamin;  // the object's SCAMIN, if any
        bool shown;
        int band = 4;
    };
    const Case cases[] = {
        {Buoy, 100000, std::nullopt, true},     // near the cell's scale: as always
        {Buoy, 300000, std::nullopt, true},     // within the coastal range: still drawn
        {Buoy, 400000, std::nullopt, false},    // beyond it: left out, the cell stays readable
        {Buoy, 1000000, std::nullopt, false},   // far out: left out
        {Buoy, 1000000, "1500000", true},       // its own SCAMIN holds over the cell's purpose
        {Buoy, 200000, "150000", false},        // and leaves it out sooner, as before
        {Danger, 300000, std::nullopt, true},   // a danger to the ship keeps the cell's band
        {Danger, 400000, std::nullopt, false},  // and beyond it leaves the water readable
        {Danger, 1000000, "1500000", true},     // unless its own SCAMIN shows it there
        {Danger, 200000, "150000", false},
        {Buoy, 1000000, "none", false},  // a SCAMIN that is no number counts as absent
        {Buoy, 300000, "0", true},       // and so does zero: the cell's purpose decides
        {Buoy, 300000, "-5", true},
        {Buoy, 80000, std::nullopt, true, 5},      // a harbour chart's objects within the approach range
        {Danger, 120000, std::nullopt, false, 5},  // and beyond it
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::uint32_t id = c.object == Buoy ? 5 : 6;
        auto draw = [&](bool withObject) {
            auto ds = std::make_shared<Dataset>(*MakeDataset("ZZ4SCAM" + std::to_string(n++), 0.0, 0.1, c.band));
            auto& objects = ds->objects;
            for (auto it = objects.begin(); it != objects.end(); ++it) {
                if (it->id != id) continue;
                if (!withObject)
                    objects.erase(it);
                else if (c.scamin)
                    it->attributes.push_back({133, *c.scamin});
                break;
            }
            Fixture f = MakeFixture(0.0, {ds});
            TGeoProjectionInit init = f.view.Projection().Parameters();
            init.scale = c.scale;
            RenderRequest r;
            r.view = ViewTransform(init, 0.0, 400, 400);
            QImage image(400, 400, QImage::Format_RGB32);
            QPainter painter(&image);
            EXPECT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
            painter.end();
            // The land and water around the object are drawn either way.
            EXPECT_EQ(Probe(image, r.view, kLandLon, 50.05), r.colours[LANDA] & 0xFFFFFF) << c.scale;
            return image;
        };
        EXPECT_EQ(draw(true) != draw(false), c.shown)
            << (c.object == Buoy ? "buoy" : "danger") << " at 1:" << c.scale << " SCAMIN " << c.scamin.value_or("none");
    }
}

TEST(RendererTest, LinesOfManyVerticesKeepEveryPixelTheyCross) {
    // At 1:1 000 000 a pixel is about 330 m here; the test chart's deep water is 2 km
    // wide. A coastline packed into less than a pixel is still drawn as its pixel; one
    // of many vertices per pixel across the water is drawn from end to end.
    enum Shape { OnePixel, Across };
    constexpr double kLat = 50.05, kWest = 0.055, kEast = 0.095;
    auto line = [](Shape shape) {
        std::vector<UnitPoint> pts;
        for (int k = 0; k < 600; ++k) {
            const double t = k / 599.0, wiggle = (k % 2) * 0.0002;  // about 15 m
            pts.push_back(shape == OnePixel ? U(0.075 + 0.001 * t, kLat + wiggle)
                                            : U(kWest + (kEast - kWest) * t, kLat + wiggle));
        }
        return pts;
    };
    for (const Shape shape : {OnePixel, Across}) {
        auto ds = std::make_shared<Dataset>(*MakeDataset("ZZ4MANYV" + std::to_string(static_cast<int>(shape))));
        ds->objects.push_back(MakeObject(20, 30, Primitive::Line, line(shape)));
        Fixture f = MakeFixture(0.0, {ds});
        TGeoProjectionInit init = f.view.Projection().Parameters();
        init.scale = 1000000;
        RenderRequest r;
        r.view = ViewTransform(init, 0.0, 400, 400);
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        ASSERT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
        painter.end();
        const QRgb coast = r.colours[CSTLN] & 0xFFFFFF;
        // The coastline's colour on the pixel of `lon` or next to it.
        auto coastNear = [&](double lon) {
            const QPoint at = r.view.PositionToWindow(U(lon, kLat)).toPoint();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if ((image.pixel(at + QPoint(dx, dy)) & 0xFFFFFF) == coast) return true;
            return false;
        };
        if (shape == OnePixel) {
            EXPECT_TRUE(coastNear(0.0755)) << "a coastline within one pixel";
        } else {
            for (double lon = kWest; lon <= kEast + 1e-9; lon += 0.005) EXPECT_TRUE(coastNear(lon)) << "at " << lon;
        }
        // Nothing of it beyond a pixel off the line: the water a few pixels north stays.
        EXPECT_NE(Probe(image, r.view, 0.075, kLat + 0.02), coast);
    }
}

}  // namespace

// The tide stations of a supplementary data set lie over the chart while their data
// set is on, whatever the display category or the priority index says; off, the chart
// under them shows.
TEST(RendererTest, TideStationsAreDrawnOverTheChartWhileTheirDataSetIsOn) {
    constexpr double kStationLon = 0.09, kStationLat = 50.05;  // over deep water
    auto tides = std::make_shared<Dataset>();
    tides->guid = GuidFromName("TIDEINFO");
    tides->header.cellName = "TIDEINFO";
    tides->header.comment = SupplementaryDatasetComment(183, "Tide information");
    tides->supplementarySet = SupplementarySetOf(tides->header);
    tides->scaleBand = 1;
    tides->objects.push_back(
        MakeObject(1, kTideStationClass, Primitive::Point, {U(kStationLon, kStationLat)}, {{116, "Test Harbour"}}));
    tides->objects.push_back(MakeObject(2, 53360, Primitive::Point, {U(0.06, 50.08)}, {{116, "Test Stream"}}));
    for (const ChartObject& o : tides->objects)
        for (const UnitPoint& p : o.vertices) tides->bounds.Include(p);
    ASSERT_EQ(tides->supplementarySet, 183);

    struct Case {
        bool on;
        int category;
        bool withIndex;  // a priority index that names only chart classes
    } cases[] = {{true, 0, false}, {true, 2, false}, {true, 1, true}, {false, 2, false}};
    for (const Case& c : cases) {
        Fixture f = MakeFixture(0.0, {MakeDataset(), tides});
        auto db = std::make_shared<ChartDatabaseView>(*f.db);
        if (!c.on) db->supplementaryOff.push_back(183);
        ChartQuery query(db);
        query.SetCover(f.view.WindowRectToGeoRect(QRectF(0, 0, 400, 400)));
        query.SetScaleRange(83333, 100000);
        query.Execute();
        if (c.withIndex)
            query.SetPriorityIndex(std::make_shared<PriorityIndex>(std::vector<PriorityEntry>{{42, kMaskArea, 1, 0}}));
        QImage image(400, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = f.view;
        r.properties.Set(10, c.category);
        RenderChart(painter, {&query}, r);
        painter.end();
        // Ink on the diamond's left corner (7 px left of the station), water otherwise.
        const QPoint at = f.view.PositionToWindow(U(kStationLon, kStationLat)).toPoint();
        int ink = 0;
        for (int dx = -8; dx <= -6; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if ((image.pixel(at + QPoint(dx, dy)) & 0xFFFFFF) == (r.colours[CHBLK] & 0xFFFFFF)) ++ink;
        const std::string what = "on " + std::to_string(c.on) + " category " + std::to_string(c.category) + " index " +
                                 std::to_string(c.withIndex);
        if (c.on)
            EXPECT_GT(ink, 0) << what;
        else
            EXPECT_EQ(ink, 0) << what;
        // The tide data set claims nothing: the chart is drawn under it.
        EXPECT_NE(Probe(image, f.view, kDeepLon, kTestLat), r.colours[NODTA] & 0xFFFFFF) << what;
    }
}

namespace {

using testsupport::Blot;
using testsupport::FindBlot;

}  // namespace

TEST(RendererTest, PaperChartDrawsItsOwnColoursLeaningBuoysAndMagentaFlaresInEveryPalette) {
    for (int palette : {int{DayBright}, int{Dusk}, int{Night}}) {
        for (PresentationStyle style : {PresentationStyle::S52, PresentationStyle::PaperChart}) {
            const bool paper = style == PresentationStyle::PaperChart;
            const std::string what =
                std::string(paper ? "paper chart" : "S-52") + ", palette " + std::to_string(palette);
            Fixture f = MakeFixture();
            QImage image(400, 400, QImage::Format_RGB32);
            QPainter painter(&image);
            RenderRequest r;
            r.view = f.view;
            r.style = style;
            r.colours = paper ? PaperChartColours(palette) : PaletteColours(palette);
            r.properties.safetyContour = 10.0;
            r.properties.deepContour = 20.0;
            r.properties.Set(66, 1);  // the light without its sectors: its flare
            ASSERT_EQ(RenderChart(painter, {f.query.get()}, r), S_OK);
            painter.end();
            const ColourTable& t = r.colours;
            EXPECT_EQ(Probe(image, f.view, kLandLon, kTestLat), t[LANDA] & 0xFFFFFF) << what;
            EXPECT_EQ(Probe(image, f.view, kDeepLon, kTestLat), t[DEPDW] & 0xFFFFFF) << what;

            // The red can buoy: upright in S-52, leaning right on paper.
            const QPoint buoy = f.view.PositionToWindow(U(kBuoyLon, kBuoyLat)).toPoint();
            const Blot can = FindBlot(image, buoy, 20, t[CHRED]);
            ASSERT_GT(can.count, 20) << what;
            if (paper)
                EXPECT_GT(can.topX - can.bottomX, 1.5) << what;
            else
                EXPECT_LT(std::fabs(can.topX - can.bottomX), 1.0) << what;
            // The red light's flare: red in S-52, magenta on paper.
            const QPoint light = f.view.PositionToWindow(U(0.035, 50.09)).toPoint();
            const Blot magenta = FindBlot(image, light, 20, t[CHMGD]);
            const Blot red = FindBlot(image, light, 20, t[LITRD]);
            EXPECT_EQ(magenta.count > 5, paper) << what;
            EXPECT_EQ(red.count > 5, !paper) << what;
        }
        // Land and the water shades are the paper chart's own in this palette.
        for (ColourToken token : {LANDA, DEPDW, DEPVS})
            EXPECT_NE(PaperChartColours(palette)[token], PaletteColours(palette)[token])
                << ColourTokenName(token) << ", palette " << palette;
    }
}
