// Picking, tide picks, lights in view and the legend information on the demo chart
// (with a few objects added: tide objects and a quality area of zone B).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <optional>

#include "MapViewTestSupport.h"
#include "chartdata/GeoObjectLookup.h"
#include "chartview/MapViewPropertyCodes.h"
#include "chartview/MapViewSearches.h"
#include "chartview/TMapLegendData.h"
#include "chartview/TMapLightDisplay.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace viewtest;
using namespace chartengine;

namespace {

// Deg takes the longitude first, then the latitude, so the fixture's view is centred on 20 degrees
// west, 40.5 degrees south.
const geodesy::UnitPoint kCentre = Deg(-20.0, -40.5);
const geodesy::UnitPoint kTideStation = Deg(-20.06, -40.52);
const geodesy::UnitPoint kStreamStation = Deg(-20.061, -40.52);  // a few pixels east

// The entry that FindClass returns is dereferenced at once, so pass only acronyms that the S-57
// dictionary holds.
std::uint16_t ClassCode(const char* acronym) { return S57Dictionary::Instance().FindClass(acronym)->code; }

// The demo chart, edition 2 update 3, its quality area of zone B (CATZOC 3), with a
// tide station and a stream station next to each other.
bool WriteFixture(const std::filesystem::path& file) {
    Dataset ds = MakeDemoDataset();
    // The legend test reads these three header values back as edition 2, update 3 and day number
    // 45366; change them together with it.
    ds.header.edition = 2;
    ds.header.update = 3;
    ds.header.updateDate = "20240315";
    // Only an attribute 72 that the demo object already carries is overwritten; none is added. The
    // legend test expects the value 3 to come out as zone of confidence B.
    for (ChartObject& o : ds.objects)
        if (o.classCode == ClassCode("M_QUAL"))
            for (Attribute& a : o.attributes)
                if (a.code == 72) a.value = "3";
    // Numbering goes on from the last object, so the new ids are free only as long as the demo
    // chart's last object has the highest id.
    std::uint32_t next = ds.objects.back().id + 1;
    // The order counts: the tide station (53362) is appended last, and several tests take
    // objects.back() to be that station.
    for (const auto& [code, at] :
         {std::pair{std::uint16_t{53360}, kStreamStation}, std::pair{std::uint16_t{53362}, kTideStation}}) {
        ChartObject o;
        // The three ids share one number. Picks answer with recordId, so a test can match a pick
        // to its object by it.
        o.id = o.recordId = o.featureId = next++;
        o.classCode = code;
        o.primitive = Primitive::Point;
        o.subdivision = 1;
        o.attributes.push_back({116, "Station " + std::to_string(code)});
        // A point is stored as one part that starts at vertex 0. The bounds are not derived from
        // the vertices here, so they have to be extended by hand to take in the position.
        o.vertices.push_back(at);
        o.partStarts.push_back(0);
        o.bounds.Include(at);
        ds.objects.push_back(o);
    }
    // The store is local, so it is gone before SetUp opens the same file through the engine.
    ChartStore store;
    if (!store.Open(file, true)) return false;
    const S57Dictionary& dict = S57Dictionary::Instance();
    // The callback tells the store the value type of a code. It captures a reference to the
    // dictionary's single instance, which outlives the call.
    return store.WriteDataset(ds, {}, nullptr, [&dict](std::uint16_t c) { return dict.ValueType(c); });
}

// Gives each test its own chart file, engine, manager and view. Tests call the view and check the
// answer straight away, without waiting for a drawing report as the background tests do.
class MapViewChartObjectsTest : public ::testing::Test {
protected:
    // The steps build on each other: the cache is emptied before the chart is written, the chart
    // is written before the engine opens it, and the manager is initialised before Configure ties
    // it to the view. If an ASSERT fails here, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ChartStore::PurgeCache();
        ASSERT_TRUE(WriteFixture(folder.Path() / "Charts" / "Demo.db"));
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        ASSERT_TRUE(manager.Init("Demo"));  // the legend object
        Configure(view, window, engine, manager, false, 27);
        view.SetParameter(viewparam::kWorldClamp, 0);
        view.SetSymbolProperty(10, 2);  // display category Other, as the full display sets it
        view.SetView(20000.0, kCentre.lon, kCentre.lat, 0.0, 0);
        Draw();
    }
    // The view is shut down before the manager it was configured with. The cache is static and
    // outlives the fixture, so it is emptied again for the next test.
    void TearDown() override {
        view.UnInit();
        manager.UnInit();
        ChartStore::PurgeCache();
    }
    // The picture itself is thrown away; the call is there so that the view has been through a
    // paint at the position just set. The image has the size of the window, 800 by 600.
    void Draw() {
        QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        view.Paint(&painter);
    }
    // The fixture writes a single dataset, so the first one is the demo chart. Tests keep plain
    // pointers and references into its objects after this returned pointer is gone, and so rely on
    // the engine's database keeping the dataset loaded.
    DatasetPtr Demo() const { return engine.database->View()->datasets.front(); }

    // Members are destroyed in reverse order: the view goes first, then the window, the manager
    // and the engine, and the folder that holds the chart file last.
    DemoFolder folder;
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    MapView view;
};

TEST_F(MapViewChartObjectsTest, PickNearABuoyReturnsItsRecordIdAndDataset) {
    const ChartObject* buoy = nullptr;
    // The check on buoy keeps the first lateral buoy; without it the last one would win.
    for (const ChartObject& o : Demo()->objects)
        if (o.classCode == ClassCode("BOYLAT") && !buoy) buoy = &o;
    ASSERT_NE(buoy, nullptr);
    QPoint pixel;
    ASSERT_TRUE(view.PositionToPixel(buoy->vertices.front(), &pixel));
    geodesy::UnitPoint click;
    // Six pixels right and six up is a distance of sqrt(72), about 8.5 pixels, which is inside the
    // radius of 10 but clearly off the buoy's own position.
    ASSERT_TRUE(view.PixelToPosition(pixel.x() + 6, pixel.y() - 6, &click));  // within 10 px

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(view.PickObjects(click, 10, &bytes));
    // The pick comes back as raw bytes that hold goGUID records back to back. The size must be a
    // whole number of records, or the copy below would overrun the vector, whose length is rounded
    // down.
    ASSERT_EQ(bytes.size() % sizeof(goGUID), 0u);
    std::vector<goGUID> records(bytes.size() / sizeof(goGUID));
    std::memcpy(records.data(), bytes.data(), bytes.size());
    bool found = false;
    // Both parts must match: the record id names the object within its dataset, and the guid names
    // the dataset.
    for (const goGUID& g : records) found = found || (g.objectId == buoy->recordId && g.dataset == Demo()->guid);
    EXPECT_TRUE(found);
    // The first record is a point symbol: points come before lines and areas.
    EXPECT_EQ(Demo()->FindObject(records.front().objectId)->primitive, Primitive::Point);

    // A radius of 0 and a missing output are both refused with false, although the same click has
    // just found objects.
    EXPECT_FALSE(view.PickObjects(click, 0, &bytes));
    EXPECT_FALSE(view.PickObjects(click, 10, nullptr));
}

// The pick may settle on either of the two neighbouring stations, so the test looks up the object
// that was reported and checks the kind against that object's class.
TEST_F(MapViewChartObjectsTest, TidePickReportsTheFirstTideObjectAndItsKind) {
    TMapTidePick pick;
    EXPECT_FALSE(view.PickTideObject(kTideStation, 0, &pick));
    ASSERT_TRUE(view.PickTideObject(kTideStation, 10, &pick));
    // Both stations lie under the pick: only one is reported, with its own kind.
    const TMapGeoObject object = chartdata::FindGeoObject(engine.database->View(), pick.objectReference);
    ASSERT_TRUE(object);
    // Class 53362 must give stream 0 and the other station's class, 53360, stream 1. A kind taken
    // from the neighbour that was not reported would fail here.
    EXPECT_EQ(pick.stream, object.object->classCode == 53362 ? 0 : 1);
    EXPECT_TRUE(IsTideObjectClass(object.object->classCode));

    TMapTidePick none;
    geodesy::UnitPoint far;
    // Pixel (700, 500) is 300 right of and 200 below the window's centre, while both stations lie
    // left of the centre.
    ASSERT_TRUE(view.PixelToPosition(700, 500, &far));
    EXPECT_FALSE(view.PickTideObject(far, 10, &none));
}

TEST_F(MapViewChartObjectsTest, ActiveDatasetAndObjectPosition) {
    // Setting up the view may already have sent reports; they are cleared so that the count below
    // covers only the call under test.
    Recorder::Instance().Clear();
    EXPECT_TRUE(view.SetActiveDatabase(std::string(), false));  // none active: nothing sent
    EXPECT_EQ(Recorder::Instance().Count(2), 0);
    EXPECT_FALSE(view.SetActiveDatabase(std::string("no guid"), false));
    EXPECT_TRUE(view.SetActiveDatabase(GuidToString(Demo()->guid), false));
    EXPECT_EQ(view.ActiveDataset(), Demo()->guid);

    geodesy::UnitPoint at;
    int kind = -1;
    // The reference combines the dataset with one of its objects; here it is the tide station,
    // which WriteFixture appended last.
    const std::string tideRef = GuidToString(chartdata::ObjectReference(*Demo(), Demo()->objects.back()));
    ASSERT_TRUE(view.GetObjectPosition(tideRef, &at, &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(at.lon, kTideStation.lon);
    EXPECT_EQ(at.lat, kTideStation.lat);
    // Text that is no guid and a missing kind output are both refused; the position output alone
    // is not enough.
    EXPECT_FALSE(view.GetObjectPosition("{}", &at, &kind));
    EXPECT_FALSE(view.GetObjectPosition(tideRef, &at, nullptr));
}

// The chart object chosen in the object inspector or the alerts window is marked on the
// chart: a point ringed (radius 15) in the palette's red; the alerts window's choice also
// brings an object that lies outside the window into view.
TEST_F(MapViewChartObjectsTest, SelectedChartObjectIsMarkedAndBroughtIntoView) {
    const ChartObject& station = Demo()->objects.back();
    ASSERT_EQ(station.classCode, 53362);
    const Guid reference = chartdata::ObjectReference(*Demo(), station);
    // The mark's colour is read from the view's current palette, so the test does not depend on
    // fixed colour values.
    const QRgb red = view.ColourTable()[CHRED];
    // Pixels of the 4-pixel ring around the station that show the red.
    const auto ringPixels = [&] {
        // A black ground makes sure that a pixel the view leaves unpainted is not counted as red.
        QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        {
            QPainter painter(&picture);
            view.Paint(&painter);
        }
        QPoint at;
        // Returns -1 when the station has no pixel, to tell that case from a picture without red
        // on the ring, which gives 0.
        if (!view.PositionToPixel(station.vertices.front(), &at)) return -1;
        int count = 0;
        // Steps of 10 degrees give 36 samples, so the 30 asked for below leave room for six that
        // miss.
        for (int degrees = 0; degrees < 360; degrees += 10) {
            const double a = degrees * M_PI / 180.0;
            // Rounds a point on the circle of radius 15 to a pixel. At 40 degrees the offsets
            // 11.49 and 9.64 become (11, 10), which is 14.9 from the centre and so still within
            // the ring's width.
            const QPoint p(at.x() + static_cast<int>(std::lround(15 * std::cos(a))),
                           at.y() + static_cast<int>(std::lround(15 * std::sin(a))));
            // The mask drops the alpha byte, so only red, green and blue are compared. Samples
            // beyond the picture are left out, since they have no pixel to read.
            if (picture.rect().contains(p) && (picture.pixel(p) & 0xFFFFFF) == (red & 0xFFFFFF)) ++count;
        }
        return count;
    };
    // The station a little off the window's centre.
    const geodesy::UnitPoint near = Deg(-20.058, -40.519);
    // The offset from the centre matters: if the choice below moved the view to the station, the
    // centre would change and the comparison would show it.
    view.SetView(20000.0, near.lon, near.lat, 0.0, 0);
    ASSERT_TRUE(view.IsPositionVisible(station.vertices.front()));
    // The station's own symbol or its surroundings may already show red on the ring, so this
    // count, not zero, is what must return once the selection is cleared.
    const int before = ringPixels();
    ASSERT_GE(before, 0);

    // The inspector's choice: marked, the view stays where it is.
    const auto centre = [this] {
        std::int32_t lon = 0, lat = 0;
        view.GetView(nullptr, &lon, &lat, nullptr, nullptr);
        return std::pair{lon, lat};
    };
    const auto beforeCentre = centre();
    ASSERT_TRUE(view.SetActiveDatabase(GuidToString(reference), false));
    EXPECT_GE(ringPixels(), 30) << "the station is ringed";
    EXPECT_EQ(centre(), beforeCentre);
    ASSERT_TRUE(view.SetActiveDatabase(std::string(), false));
    EXPECT_EQ(ringPixels(), before) << "the mark goes with the selection";

    // The alerts window's choice of an object outside the window: the view moves to it.
    const geodesy::UnitPoint away = Deg(-19.5, -40.0);
    view.SetView(20000.0, away.lon, away.lat, 0.0, 0);
    ASSERT_FALSE(view.IsPositionVisible(station.vertices.front()));
    // Passing true is what lets the view move; the inspector's choice above passed false and left
    // the centre alone.
    ASSERT_TRUE(view.SetActiveDatabaseGuid(reference, true));
    EXPECT_TRUE(view.IsPositionVisible(station.vertices.front()));
    EXPECT_EQ(view.GetScale(), 20000.0) << "the scale stays";
    EXPECT_GE(ringPixels(), 30);
}

// A caution area chosen in the alerts window is hatched in the palette's red where its
// cell shows and nowhere beyond: the part of it that reaches past the cell's coverage,
// where no chart of it is drawn, stays clear.
TEST(MapViewCautionAreaTest, AChosenAreaIsHatchedOnlyWhereItsCellIsDrawn) {
    // Needs a chart with an object of its own, so it builds its surroundings instead of using the
    // fixture. The locals stand in the same order as the fixture's members, so they are destroyed
    // in the same sequence.
    DemoFolder folder;
    ASSERT_TRUE(folder.Ok());
    ChartStore::PurgeCache();
    // The demo chart's coverage ends at 40.44 S; the caution area runs on past it.
    constexpr double kCoverageNorth = -40.44;
    Dataset ds = MakeDemoDataset();
    ChartObject area;
    area.id = area.recordId = area.featureId = ds.objects.back().id + 1;
    area.classCode = ClassCode("CTNARE");
    area.primitive = Primitive::Area;
    area.subdivision = 1;
    area.partStarts.push_back(0);
    // A closed ring: the fifth vertex repeats the first. It runs from 40.47 S to 40.41 S, so 0.03
    // degrees lie on either side of the coverage's edge at 40.44 S.
    for (const auto& [lon, lat] :
         {std::pair{-20.02, -40.47}, {-19.99, -40.47}, {-19.99, -40.41}, {-20.02, -40.41}, {-20.02, -40.47}}) {
        area.vertices.push_back(Deg(lon, lat));
        area.bounds.Include(Deg(lon, lat));
    }
    ds.objects.push_back(area);
    {
        // The inner block ends the store's life before the engine opens the same file.
        ChartStore store;
        ASSERT_TRUE(store.Open(folder.Path() / "Charts" / "Demo.db", true));
        const S57Dictionary& dict = S57Dictionary::Instance();
        ASSERT_TRUE(store.WriteDataset(ds, {}, nullptr, [&dict](std::uint16_t c) { return dict.ValueType(c); }));
    }
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    MapView view;
    ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
    ASSERT_TRUE(manager.Init("Demo"));
    Configure(view, window, engine, manager, false, 27);
    view.SetParameter(viewparam::kWorldClamp, 0);
    view.SetSymbolProperty(10, 2);
    // The middle of the area's width on the coverage's edge, 20.005 W being halfway between 20.02
    // W and 19.99 W. Centring the view there shows the covered and the uncovered part together.
    const geodesy::UnitPoint edge = Deg(-20.005, kCoverageNorth);
    view.SetView(20000.0, edge.lon, edge.lat, 0.0, 0);

    const DatasetPtr demo = engine.database->View()->datasets.front();
    const Guid reference = chartdata::ObjectReference(*demo, demo->objects.back());
    const QRgb red = view.ColourTable()[CHRED] & 0xFFFFFF;
    const auto picture = [&] {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.Paint(&painter);
        return image;
    };
    QPoint coverageEdge, west, east;
    ASSERT_TRUE(view.PositionToPixel(edge, &coverageEdge));
    ASSERT_TRUE(view.PositionToPixel(Deg(-20.02, kCoverageNorth), &west));
    ASSERT_TRUE(view.PositionToPixel(Deg(-19.99, kCoverageNorth), &east));
    // Red pixels that the choice adds inside the area's width, above (outside the cell)
    // and below (inside it) the coverage's edge.
    const QImage plain = picture();
    // The first picture was taken before this choice, so the two differ by what the choice draws.
    ASSERT_TRUE(view.SetActiveDatabase(GuidToString(reference), false));
    const QImage chosen = picture();
    int outside = 0, inside = 0;
    for (int y = 0; y < chosen.height(); ++y)
        for (int x = west.x() + 3; x <= east.x() - 3; ++x) {
            // Counts a pixel only if it is red now and was not before, so that red symbols of the
            // chart itself are not taken for hatching.
            const bool added = (chosen.pixel(x, y) & 0xFFFFFF) == red && (plain.pixel(x, y) & 0xFFFFFF) != red;
            if (!added) continue;
            // The view is not turned, so a smaller y lies further north, beyond the coverage. The
            // three pixels left out on either side of the edge, like those at the area's sides,
            // keep border lines and rounding out of both counts.
            if (y < coverageEdge.y() - 3) ++outside;
            if (y > coverageEdge.y() + 3) ++inside;
        }
    // Both counts are needed: without a minimum inside, a view that drew no hatch at all would
    // pass the check for the outside.
    EXPECT_GT(inside, 100) << "the area is not hatched in its cell";
    EXPECT_EQ(outside, 0) << "the hatch reaches past the cell";
    // Repeats the fixture's TearDown, with the view again shut down before the manager.
    view.UnInit();
    manager.UnInit();
    ChartStore::PurgeCache();
}

TEST_F(MapViewChartObjectsTest, LegendGivesZoneOfConfidenceAndEditions) {
    std::vector<TMapLegendData> list;
    // Without a ship's position the legend describes the centre of the map; with one, as further
    // down, it describes the vessel's position, and the wording of the quality changes
    // accordingly.
    ASSERT_EQ(view.GetLegendData(&list, nullptr), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].quality, "Map centered in zone of confidence B");
    EXPECT_EQ(list[0].datasetName, "ZZ5DEMO1.000");
    EXPECT_EQ(list[0].editionNumber, 2);
    EXPECT_EQ(list[0].updateNumber, 3);
    // Days counted from 30 December 1899: 1 January 2024 is 45292, and 15 March comes 74 days
    // later in that leap year.
    EXPECT_EQ(list[0].updateDate, 45366.0);  // 2024-03-15
    EXPECT_EQ(list[0].compilationScale, 12000);
    EXPECT_TRUE(list[0].atPosition);
    EXPECT_NE(list[0].coverageReference, Guid{});

    const geodesy::UnitPoint ship = Deg(-20.01, -40.51);
    ASSERT_EQ(view.GetLegendData(&list, &ship), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].quality, "Vessel in zone of confidence B");

    view.SetProperty(34, std::int32_t{2});
    ASSERT_EQ(view.GetLegendData(&list, &ship), 1);
    EXPECT_EQ(list[0].depthUnits, "Fathoms");

    // A missing list gives 0, where the calls above gave 1.
    EXPECT_EQ(view.GetLegendData(nullptr, nullptr), 0);
    EXPECT_EQ(view.ShowDataset("Demo", "{}"), E_INVALIDARG);
    EXPECT_EQ(view.ShowDataset("Demo", ""), E_INVALIDARG);
}

TEST_F(MapViewChartObjectsTest, LightsOfTheDemoBeaconAreCoded) {
    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> positions;
    int count = -1, nameCount = -1;
    ASSERT_TRUE(view.GetLights(&lights, &count, &names, &positions, &nameCount, 2.0f));
    ASSERT_EQ(count, 3);
    // Fl(1) 4s, sectors 255-268 red, 268-272 white, 272-285 green, 8 NM, 12 m.
    const struct {
        std::int32_t start, end;
        // Sector limits are tenths of a degree, turned by 180 degrees because S-57 gives them as
        // seen from seaward: 255 + 180 = 435, less 360 is 75, so 750. The colours are display
        // codes, not S-57 numbers: red is 1 here, while S-57 uses 3.
        std::uint8_t colour;
    } expected[] = {{750, 880, 1}, {880, 920, 4}, {920, 1050, 3}};
    for (int i = 0; i < 3; ++i) {
        const TMapLightDisplay& l = lights[static_cast<std::size_t>(i)];
        EXPECT_EQ(l.sectorStart, expected[i].start) << i;
        EXPECT_EQ(l.sectorEnd, expected[i].end) << i;
        EXPECT_EQ(l.colour, expected[i].colour) << i;
        EXPECT_EQ(l.rhythmClass, 2) << i;
        EXPECT_EQ(l.flashMask, 16) << i;
        EXPECT_EQ(l.period, 4) << i;
        // Range and height are held in tenths: 8 NM become 80 and 12 m become 120.
        EXPECT_EQ(l.range, 80) << i;
        EXPECT_EQ(l.height, 120) << i;
    }
    // The three lights share one point: the master beacon's name comes once.
    EXPECT_EQ(names, std::vector<std::string>{"Vezevo Head"});
    EXPECT_EQ(nameCount, 1);

    EXPECT_FALSE(view.GetLights(nullptr, &count, &names, &positions, &nameCount, 2.0f));
}

// Runs each search twice, once through the view and once through the free function over a state
// taken from it, and expects equal answers. Nothing changes the view after TakeState, so a
// difference can only come from the two search paths.
TEST_F(MapViewChartObjectsTest, SearchesOverAStateAnswerAsTheViewDoes) {
    const ChartObject* buoy = nullptr;
    for (const ChartObject& o : Demo()->objects)
        if (o.classCode == ClassCode("BOYLAT") && !buoy) buoy = &o;
    ASSERT_NE(buoy, nullptr);
    const MapViewState state = view.TakeState();

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(view.PickObjects(buoy->vertices.front(), 10, &bytes));
    const std::optional<PickedObjects> picked = PickObjectsIn(state, buoy->vertices.front(), 10);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->searched);
    // The sizes must be equal before memcmp reads that many bytes from both. Comparing the bytes
    // in sequence also checks the order of the records.
    ASSERT_EQ(picked->objects.size() * sizeof(goGUID), bytes.size());
    EXPECT_EQ(std::memcmp(picked->objects.data(), bytes.data(), bytes.size()), 0);

    TMapTidePick tide;
    ASSERT_TRUE(view.PickTideObject(kTideStation, 10, &tide));
    const std::optional<TMapTidePick> tideIn = PickTideObjectIn(state, kTideStation, 10);
    ASSERT_TRUE(tideIn);
    EXPECT_EQ(tideIn->objectReference, tide.objectReference);
    EXPECT_EQ(tideIn->stream, tide.stream);

    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> positions;
    int count = 0, nameCount = 0;
    ASSERT_TRUE(view.GetLights(&lights, &count, &names, &positions, &nameCount, 2.0f));
    const std::optional<FoundLights> lightsIn = FindLightsIn(state, 2.0f);
    ASSERT_TRUE(lightsIn);
    ASSERT_EQ(lightsIn->lights.size(), lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        EXPECT_EQ(lightsIn->lights[i].sectorStart, lights[i].sectorStart) << i;
        EXPECT_EQ(lightsIn->lights[i].pixelX, lights[i].pixelX) << i;
        EXPECT_EQ(lightsIn->lights[i].pixelY, lights[i].pixelY) << i;
    }
    EXPECT_EQ(lightsIn->names, names);
    EXPECT_EQ(lightsIn->namePositions.size(), positions.size());

    std::list<TMap3DPoint> points;
    ASSERT_EQ(view.Get3DPoints(2.0f, 1.0f, &points, false), 1);
    const std::optional<std::list<TMap3DPoint>> pointsIn = Find3DPointsIn(state, 2.0f, 1.0f, false);
    ASSERT_TRUE(pointsIn);
    // The loop below tests only the end of points; equal sizes keep the other iterator from
    // running past its own end.
    ASSERT_EQ(pointsIn->size(), points.size());
    // With no points the loop would compare nothing and still pass.
    EXPECT_FALSE(points.empty());
    for (auto a = pointsIn->cbegin(), b = points.cbegin(); b != points.cend(); ++a, ++b) {
        EXPECT_EQ(a->x, b->x);
        EXPECT_EQ(a->y, b->y);
        EXPECT_EQ(a->z, b->z);
        EXPECT_EQ(a->pixelX, b->pixelX);
        EXPECT_EQ(a->pixelY, b->pixelY);
    }

    // A view without a window or projection cannot be searched.
    MapViewState bare;
    EXPECT_FALSE(PickObjectsIn(bare, buoy->vertices.front(), 10));
    EXPECT_FALSE(FindLightsIn(bare, 2.0f));
    EXPECT_FALSE(Find3DPointsIn(bare, 2.0f, 1.0f, false));
    EXPECT_FALSE(LegendDataIn(bare, *manager.Legend(), nullptr));
}

// A state carries its own canvas, which must convert pixels as the view does with the chart turned
// and with part of the window covered.
TEST_F(MapViewChartObjectsTest, TheStateConvertsPixelsAsTheView) {
    struct Case {
        const char* name;
        double rotation;
        QMargins covered;
    } cases[] = {
        {"north up, nothing covered", 0.0, {}},
        {"turned 30 degrees", 30.0, {}},
        {"turned 270 degrees, left and bottom covered", 270.0, QMargins(120, 0, 0, 80)},
    };
    const geodesy::UnitPoint probes[] = {kCentre, kTideStation, Deg(-20.1, -40.45), Deg(-19.93, -40.56)};
    for (const Case& k : cases) {
        ASSERT_TRUE(view.SetRotation(k.rotation)) << k.name;
        window.SetCoverMargins(k.covered);
        // Taken anew for each case, after the rotation and the margins are set, because a state
        // does not follow later changes of the view. Each case sets both values, so nothing
        // carries over from the case before.
        const MapViewState state = view.TakeState();
        for (const geodesy::UnitPoint& p : probes) {
            QPoint expected, actual;
            ASSERT_TRUE(view.PositionToPixel(p, &expected)) << k.name;
            ASSERT_TRUE(state.canvas.PositionToPixel(p, &actual)) << k.name;
            EXPECT_EQ(actual, expected) << k.name;
        }
        geodesy::GeoRect expected, actual;
        ASSERT_TRUE(view.VisibleGeoRect(&expected)) << k.name;
        ASSERT_TRUE(state.canvas.VisibleGeoRect(&actual)) << k.name;
        EXPECT_EQ(actual.west, expected.west) << k.name;
        EXPECT_EQ(actual.east, expected.east) << k.name;
        EXPECT_EQ(actual.south, expected.south) << k.name;
        EXPECT_EQ(actual.north, expected.north) << k.name;
    }
}

TEST_F(MapViewChartObjectsTest, ASearchSeesTheViewAsItWasWhenTheStateWasTaken) {
    const ChartObject* buoy = nullptr;
    for (const ChartObject& o : Demo()->objects)
        if (o.classCode == ClassCode("BOYLAT") && !buoy) buoy = &o;
    ASSERT_NE(buoy, nullptr);
    auto finds = [&](const std::vector<goGUID>& objects) {
        return std::any_of(objects.begin(), objects.end(),
                           [&](const goGUID& g) { return g.objectId == buoy->recordId; });
    };
    std::vector<TMapLegendData> before;
    ASSERT_EQ(view.GetLegendData(&before, nullptr), 1);
    ASSERT_EQ(before.size(), 1u);
    // Has to come after the first legend is read and before the changes below, so that the state
    // and that legend describe the same view.
    const MapViewState state = view.TakeState();

    // Fathoms, buoys hidden by the viewing groups, and the centre moved off the chart.
    view.SetProperty(drawprop::kDepthUnits, std::int32_t{2});
    view.SetOwnClassFilter(true);
    // With the view's own class filter on, the flag -1 hides the buoy's class from the live view's
    // searches.
    view.SetViewingGroupFlag(buoy->classCode, -1);
    std::vector<goGUID> now;
    view.SearchObjects(buoy->vertices.front(), 10, &now, nullptr);
    // Shows that the change has reached the live view. Without this, finding the buoy through the
    // state at the end would prove nothing.
    EXPECT_FALSE(finds(now));
    // Ten degrees of longitude west of the fixture's centre, with the latitude kept, so the
    // legend's centre is no longer on the demo chart.
    view.SetView(20000.0, Deg(-30.0, -40.5).lon, kCentre.lat, 0.0, 0);
    std::vector<TMapLegendData> after;
    ASSERT_EQ(view.GetLegendData(&after, nullptr), 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].depthUnits, "Fathoms");
    EXPECT_NE(after[0].quality, before[0].quality);

    const std::optional<std::vector<TMapLegendData>> legend = LegendDataIn(state, *manager.Legend(), nullptr);
    ASSERT_TRUE(legend);
    ASSERT_EQ(legend->size(), 1u);
    // The old units, quality and position flag must come back, although the live view has just
    // reported Fathoms and another quality.
    EXPECT_EQ((*legend)[0].depthUnits, before[0].depthUnits);
    EXPECT_EQ((*legend)[0].quality, before[0].quality);
    EXPECT_EQ((*legend)[0].atPosition, before[0].atPosition);
    const std::optional<PickedObjects> picked = PickObjectsIn(state, buoy->vertices.front(), 10);
    ASSERT_TRUE(picked);
    // The same position and radius that found no buoy in the live view still find it through the
    // earlier state.
    EXPECT_TRUE(finds(picked->objects));
}

TEST(LightCodingTest, TableOfCharacters) {
    // A group or period of 0 means that the chart gives none: the field is then left unset, which
    // the coding treats differently from a charted value.
    auto light = [](int character, int group, double period) {
        TMapLightSector l;
        l.character = character;
        if (group) l.group = group;
        if (period > 0) l.period = period;
        return l;
    };
    // Each row fixes the class and mask for one light. Flashing lights with no period, a group of
    // 5 or a period of 20 s share the fallback 9 with mask 16, whereas Q(3) and VQ(3) without a
    // period still get classes of their own.
    struct Case {
        const char* name;
        TMapLightSector in;
        int cls, mask;
    } cases[] = {
        {"Fl(3) 10s", light(2, 3, 10), 6, 64},
        {"Q 1s", light(4, 0, 1), 8, 2},
        {"Iso 8s", light(7, 0, 8), 5, 1},
        {"F", light(1, 0, 0), 9, 0},
        {"Fl without period", light(2, 0, 0), 9, 16},
        {"Fl(5) beyond the groups", light(2, 5, 10), 9, 16},
        {"Fl 20s too slow", light(2, 0, 20), 9, 16},
        {"Q(3) without period", light(4, 3, 0), 6, 64},
        {"Q(4) 6s+ becomes 5", light(4, 4, 10), 5, 128},
        {"VQ(3) without period", light(5, 3, 0), 3, 64},
        {"VQ(9)", light(5, 9, 10), 6, 1},
        {"Oc(2) 8s", light(8, 2, 8), 5, 4},
        {"Oc(4)", light(8, 4, 8), 9, 2},
        {"Mo without period", light(12, 0, 0), 8, 32},
        {"VQ+LFl", light(26, 0, 10), 6, 128},
    };
    for (const Case& c : cases) {
        const TMapLightDisplay d = CodeLightDisplay(c.in);
        EXPECT_EQ(d.rhythmClass, c.cls) << c.name;
        EXPECT_EQ(d.flashMask, c.mask) << c.name;
    }
    // A 2.5 s light flashes by its whole seconds and keeps its charted period for the label.
    const TMapLightDisplay halves = CodeLightDisplay(light(2, 0, 2.5));
    // The whole seconds drop the half, 2.5 to 2, while the tenths keep it as 25.
    EXPECT_EQ(halves.period, 2);
    EXPECT_EQ(halves.periodTenths, 25);
    TMapLightSector sectors;
    sectors.sector1 = 270.0;
    sectors.sector2 = 90.0;
    TMapLightDisplay d = CodeLightDisplay(sectors);
    // 270 + 180 = 450, less 360 is 90, so 900; 90 + 180 = 270 stays below a full turn, so 2700.
    EXPECT_EQ(d.sectorStart, 900);
    EXPECT_EQ(d.sectorEnd, 2700);
    // This light has no period, range or height. The missing period is marked by the highest value
    // of one and of two bytes, while range and height fall back to 2 NM and 3 m in tenths.
    EXPECT_EQ(d.period, 255);
    EXPECT_EQ(d.periodTenths, 0xFFFF);
    EXPECT_EQ(d.range, 20);
    EXPECT_EQ(d.height, 30);
    sectors.sector1 = 180.0;
    // 180 + 180 gives exactly 3600, which is kept and not turned into 0; code that compares sector
    // limits has to expect both ends of the circle.
    EXPECT_EQ(CodeLightDisplay(sectors).sectorStart, 3600);  // only values above 3600 are reduced
    // A range beyond one byte saturates instead of wrapping to a short range.
    sectors.range = 28.0;
    // 28 NM are 280 tenths. Cut down to one byte that would be 24, or 2.4 NM, so the value stops
    // at 255.
    EXPECT_EQ(CodeLightDisplay(sectors).range, 255);
    EXPECT_EQ(SignalGroupNumber("(3)"), 3);
    // A composite group such as 2+1 has no single number and gives 0, the same value the helper
    // above uses for no group.
    EXPECT_EQ(SignalGroupNumber("(2+1)"), 0);
    EXPECT_EQ(LightColourCode(11), 7);
    // A colour without a display code gives 0.
    EXPECT_EQ(LightColourCode(12), 0);
}

}  // namespace
