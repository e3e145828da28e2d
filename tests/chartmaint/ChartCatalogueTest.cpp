// The chart-boundary overlay: selection by band, by name and along a route, the
// geometric tests, drawing into a picture, and loads racing the drawing thread.
#include "chartmaint/ChartCatalogue.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

using namespace chartmaint;
using geodesy::UnitPoint;

namespace {

// One degree is 2^31 / 180 units, so the signed 32-bit range covers -180 to 180 degrees. The
// fraction is cut off: 10 degrees becomes 119304647.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(degrees * 11930464.711111111); }

// A database of made-up datasets, keyed by code.
class FakeDirectory : public IDatasetDirectory {
public:
    // Takes degrees in the order west, south, east, north. Longitudes are stored unsigned, so a
    // western one wraps into the upper half of the range, while latitudes stay signed. An existing
    // code is overwritten, and name and code are the same text.
    void Put(const std::string& code, double west, double south, double east, double north, int band = 3,
             int group = 550) {
        DatasetInformation d;
        d.west = static_cast<std::uint32_t>(Units(west));
        d.south = Units(south);
        d.east = static_cast<std::uint32_t>(Units(east));
        d.north = Units(north);
        d.band = band;
        d.group = group;
        d.name = code;
        d.code = code;
        datasets[code] = d;
    }
    // The map yields its datasets sorted by code, which fixes the order the tests expect in their
    // code lists.
    bool ListDatasets(std::vector<DatasetInformation>* out) const override {
        out->clear();
        for (const auto& [code, d] : datasets) out->push_back(d);
        return true;
    }
    std::optional<DatasetInformation> FindDataset(const std::string& code) const override {
        auto it = datasets.find(code);
        if (it == datasets.end()) return std::nullopt;
        return it->second;
    }
    std::string DatabaseName() const override { return "(S57 FAKE)"; }
    // Public so that a test can empty the database behind an overlay that has already loaded from
    // it.
    std::map<std::string, DatasetInformation> datasets;
};

struct Fixture {
    // The object wraps this same directory, so datasets put in later are visible to the next load
    // without building a new object.
    std::shared_ptr<FakeDirectory> directory = std::make_shared<FakeDirectory>();
    chartengine::EngineObjectPtr object = std::make_shared<DatasetDirectoryObject>(directory);
};

// Keeps the order of the entries, so comparing with an expected list checks the order as well as
// the selection.
std::vector<std::string> Codes(const CXChartCatalogue& overlay) {
    std::vector<std::string> out;
    for (const CatalogueDataset& e : overlay.Snapshot()->Entries()) out.push_back(e.code);
    return out;
}

}  // namespace

TEST(ChartCatalogueTest, BandOfIntendedUsage) {
    // The band is not simply the usage number: usages 4, 5 and 6 move up by one, usage 1 shares
    // band 0 with unknown, and the world flag overrides the usage, turning 3 into band 1.
    struct Case {
        const char* name;
        int usage;
        bool world;
        int band;
    } cases[] = {{"overview", 1, false, 0}, {"general", 2, false, 2},   {"coastal", 3, false, 3},
                 {"approach", 4, false, 5}, {"harbour", 5, false, 6},   {"berthing", 6, false, 7},
                 {"unknown", 0, false, 0},  {"world chart", 3, true, 1}};
    for (const Case& c : cases) EXPECT_EQ(CatalogueBandOf(c.usage, c.world), c.band) << c.name;
}

TEST(ChartCatalogueTest, LoadByBandSelectsBandAndGroupAndEmptiesOnNull) {
    Fixture f;
    // Two datasets share band 3 and two share group 550, so neither filter alone gives the result
    // of both together.
    f.directory->Put("AAAAAAAA", 0, 0, 1, 1, 3, 550);
    f.directory->Put("BBBBBBBB", 0, 0, 1, 1, 5, 550);
    f.directory->Put("CCCCCCCC", 0, 0, 1, 1, 3, 540);
    CXChartCatalogue overlay;
    // Bit n of the mask selects band n, so 0x8 selects band 3, and group -1 accepts every group.
    // With both bands and group 550, CCCCCCCC drops out by its group although its band matches.
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::int32_t group;
        std::vector<std::string> codes;
    } cases[] = {{"mask 0 lists nothing", 0, -1, {}},
                 {"coastal, every group", kBandCoastal, -1, {"AAAAAAAA", "CCCCCCCC"}},
                 {"coastal, group 540", kBandCoastal, 540, {"CCCCCCCC"}},
                 {"approach and coastal", kBandCoastal | kBandApproach, 550, {"AAAAAAAA", "BBBBBBBB"}},
                 {"band bit taken modulo 32", 0x8, -1, {"AAAAAAAA", "CCCCCCCC"}}};
    // One overlay serves all cases, so each load must replace the previous selection instead of
    // adding to it.
    for (const Case& c : cases) {
        EXPECT_EQ(overlay.LoadByBand(f.object, c.mask, c.group), S_OK) << c.name;
        EXPECT_EQ(Codes(overlay), c.codes) << c.name;
        std::int32_t mask = -1;
        overlay.GetBandMask(&mask);
        EXPECT_EQ(static_cast<std::uint32_t>(mask), c.mask) << c.name;
    }
    // A null database is a valid request to empty the overlay: it succeeds, clears the entries and
    // gives up the database held. The count starts at 99 to show that the call really writes it.
    EXPECT_EQ(overlay.LoadByBand(nullptr, 0xFF, -1), S_OK);
    std::uint32_t count = 99;
    overlay.GetCount(&count);
    EXPECT_EQ(count, 0u);
    chartengine::EngineObjectPtr held;
    overlay.GetDatabase(&held);
    EXPECT_EQ(held, nullptr);
    // An object that is no database is refused and leaves the overlay empty.
    overlay.LoadByBand(f.object, 0xFF, -1);
    EXPECT_EQ(overlay.LoadByBand(std::make_shared<chartengine::EngineObject>(), 0xFF, -1), E_NOINTERFACE);
    // The overlay was filled just before the refused load, so a count of zero shows that the old
    // entries were dropped too.
    overlay.GetCount(&count);
    EXPECT_EQ(count, 0u);
}

TEST(ChartCatalogueTest, LoadByNameTakesOnlyEightCharacterPiecesEndedBySemicolon) {
    Fixture f;
    f.directory->Put("AAAAAAAA", 0, 0, 1, 1);
    f.directory->Put("BBBBBBBB", 0, 0, 1, 1);
    CXChartCatalogue overlay;
    // A piece is taken when its semicolon is reached, and only if it has eight characters. In
    // "AAAAAAAA;BBBBBBBB" the second piece is never ended, so only the first is loaded.
    struct Case {
        const char* name;
        std::u16string list;
        std::vector<std::string> codes;
    } cases[] = {{"two codes", u"AAAAAAAA;BBBBBBBB;", {"AAAAAAAA", "BBBBBBBB"}},
                 {"no trailing separator", u"AAAAAAAA", {}},
                 {"last piece without separator", u"AAAAAAAA;BBBBBBBB", {"AAAAAAAA"}},
                 {"seven characters ignored", u"AAAAAAA;BBBBBBBB;", {"BBBBBBBB"}},
                 {"unknown code skipped", u"ZZZZZZZZ;AAAAAAAA;", {"AAAAAAAA"}}};
    for (const Case& c : cases) {
        // The load succeeds even when nothing is selected, unlike a load along a route, which
        // fails if it finds no dataset.
        EXPECT_EQ(overlay.LoadByName(f.object, c.list), S_OK) << c.name;
        EXPECT_EQ(Codes(overlay), c.codes) << c.name;
    }
    // A missing list is an error, whereas a list without usable pieces is not.
    EXPECT_EQ(overlay.LoadByName(f.object, std::nullopt), E_FAIL);
}

TEST(ChartCatalogueTest, RouteBoundingRectWrapsAcross180) {
    // The two points are 2 degrees apart across the 180th meridian and 358 degrees the other way.
    // The rectangle takes the short way, so its west limit is the larger number, and that is how a
    // wrapped rectangle is recognised.
    const geodesy::GeoRect r = RouteBoundingRect({{Units(179), Units(10)}, {Units(-179), Units(11)}});
    EXPECT_EQ(r.west, Units(179));
    EXPECT_EQ(r.east, Units(-179));
    EXPECT_GT(r.west, r.east);
    EXPECT_EQ(r.south, Units(10));
    EXPECT_EQ(r.north, Units(11));
    const geodesy::GeoRect plain =
        RouteBoundingRect({{Units(5), Units(1)}, {Units(7), Units(-2)}, {Units(6), Units(3)}});
    // Each limit is found on its own: west comes from the first point, south and east from the
    // second, north from the third.
    EXPECT_EQ(plain.west, Units(5));
    EXPECT_EQ(plain.east, Units(7));
    EXPECT_EQ(plain.south, Units(-2));
    EXPECT_EQ(plain.north, Units(3));
}

TEST(ChartCatalogueTest, RouteAgainstBox) {
    const std::int32_t W = Units(10), S = Units(10), E = Units(11), N = Units(11);
    auto P = [](double x, double y) { return UnitPoint{Units(x), Units(y)}; };
    // The diagonal from (9, 10) to (10, 9) is the sharp case: its bounding rectangle touches the
    // box at (10, 10), but the line itself passes south-west of it, so comparing rectangles is not
    // enough. The polygon around the box has no edge touching it and counts as a hit only because
    // it is closed; left open, nearly the same points miss.
    struct Case {
        const char* name;
        std::vector<UnitPoint> points;
        bool closed;
        bool hit;
    } cases[] = {
        {"point inside", {P(10.5, 10.5)}, false, true},
        {"segment across", {P(9, 10.5), P(12, 10.5)}, false, true},
        {"segment passing north", {P(9, 12), P(12, 12)}, false, false},
        {"diagonal through corner area", {P(9, 12), P(12, 9)}, false, true},
        {"diagonal missing the box", {P(9, 10), P(10, 9)}, false, false},
        {"closed polygon around the box", {P(9, 9), P(9, 12), P(12, 12), P(12, 9), P(9, 9)}, true, true},
        {"same points open", {P(9, 9), P(9, 12), P(12, 12), P(12, 9), P(9, 9.5)}, false, false},
        {"closed polygon beside the box", {P(13, 9), P(13, 12), P(14, 12), P(14, 9), P(13, 9)}, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RouteCrossesBox(c.points, c.closed, W, S, E, N), c.hit) << c.name;
}

TEST(ChartCatalogueTest, BoxOverlapWithWrapAround) {
    // As an unsigned number -179 degrees reads like 181, so a range from 179 to -179 still ascends
    // across the 180th meridian.
    auto U = [](double d) { return static_cast<std::uint32_t>(Units(d)); };
    // Capitals are the box, small letters the rectangle it is tested against. When the box covers
    // the rectangle, none of the box's corners lies inside the rectangle, so testing those corners
    // alone would miss the overlap.
    struct Case {
        const char* name;
        double W, S, E, N, w, s, e, n;
        bool overlap;
    } cases[] = {
        {"inside", 10, 10, 11, 11, 0, 0, 20, 20, true},
        {"covers the rectangle", 0, 0, 20, 20, 10, 10, 11, 11, true},
        {"east of it", 30, 0, 31, 1, 0, 0, 20, 20, false},
        {"north of it", 10, 30, 11, 31, 0, 0, 20, 20, false},
        {"rectangle across 180", 179.5, 0, 179.8, 1, 179, 0, -179, 1, true},
        {"box across 180", 179, 0, -179, 1, -179.5, 0, -179.2, 1, true},
        {"box across 180, rectangle away", 179, 0, -179, 1, 10, 0, 11, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxOverlaps(U(c.W), Units(c.S), U(c.E), Units(c.N), U(c.w), Units(c.s), U(c.e), Units(c.n)),
                  c.overlap)
            << c.name;
}

TEST(ChartCatalogueTest, LoadAlongRoute) {
    Fixture f;
    f.directory->Put("INSIDE01", 10, 10, 11, 11);
    f.directory->Put("AWAY0001", 40, 40, 41, 41);
    CXChartCatalogue overlay;
    // Builds the flat list the loader takes, longitude before latitude for each point.
    auto R = [](std::vector<double> degrees) {
        std::vector<std::int32_t> v;
        for (double d : degrees) v.push_back(Units(d));
        return v;
    };
    // Three values are one point (pairs rounded down).
    EXPECT_EQ(overlay.LoadAlongRoute(f.object, R({10.5, 10.5, 99}), 0xFF, -1), S_OK);
    EXPECT_EQ(Codes(overlay), std::vector<std::string>{"INSIDE01"});
    // A single value makes no complete point. The load fails and also clears what the previous
    // load had found.
    EXPECT_EQ(overlay.LoadAlongRoute(f.object, R({10.5}), 0xFF, -1), E_FAIL);
    EXPECT_TRUE(Codes(overlay).empty());
    // Positions must be 32-bit integers; a list of doubles is refused, not converted.
    EXPECT_EQ(overlay.LoadAlongRoute(f.object, std::vector<double>{1.0, 2.0}, 0xFF, -1), E_FAIL);
    // Here a null database is an error, while the load by band takes it as a request to empty the
    // overlay.
    EXPECT_EQ(overlay.LoadAlongRoute(nullptr, R({10.5, 10.5}), 0xFF, -1), E_NOINTERFACE);
    // Closed area enclosing the box without touching it, given through a reference.
    auto ref = std::make_shared<RoutePositions>();
    // The last pair repeats the first, which makes the route a closed area. It runs one degree
    // outside the box on every side, so the dataset is found by enclosure and not by a crossing.
    ref->value = R({9, 9, 9, 12, 12, 12, 12, 9, 9, 9});
    EXPECT_EQ(overlay.LoadAlongRoute(f.object, ref, 0xFF, -1), S_OK);
    EXPECT_EQ(Codes(overlay), std::vector<std::string>{"INSIDE01"});
    // The same points left open cross nothing: the load finds nothing and fails.
    EXPECT_EQ(overlay.LoadAlongRoute(f.object, R({9, 9, 9, 12, 12, 12, 12, 9, 9, 9.5}), 0xFF, -1), E_FAIL);
    EXPECT_TRUE(Codes(overlay).empty());
}

// The store's directory as a directory without a spatial index: every dataset listed.
class ListOnly : public IDatasetDirectory {
public:
    // Forwards just the three calls below. Whatever else the inner directory can do is hidden
    // behind the wrapper, so a catalogue given this one has to work from the full list.
    explicit ListOnly(std::shared_ptr<IDatasetDirectory> inner) : inner_(std::move(inner)) {}
    bool ListDatasets(std::vector<DatasetInformation>* out) const override { return inner_->ListDatasets(out); }
    std::optional<DatasetInformation> FindDataset(const std::string& code) const override {
        return inner_->FindDataset(code);
    }
    std::string DatabaseName() const override { return inner_->DatabaseName(); }

private:
    std::shared_ptr<IDatasetDirectory> inner_;
};

TEST(ChartCatalogueTest, AlongARouteTheStoreIndexFindsWhatTheWholeListFinds) {
    // Declared before the store and the directories that share it, so the folder object is
    // destroyed after all of them.
    testsupport::TempProgramFolder home("catalogue");
    auto store = std::make_shared<chartengine::ChartStore>();
    ASSERT_TRUE(store->Open(home.Path() / "Route.db", true));
    // Boxes in degrees (west, south, east, north); one across the 180th meridian, two
    // sharing an edge.
    const struct {
        // The first two boxes meet on meridian 11, the fourth has its west limit numerically above
        // its east limit, and the fifth spans 120 degrees of latitude.
        const char* cell;
        double w, s, e, n;
    } boxes[] = {{"AA000001", 10, 10, 11, 11},
                 {"AA000002", 11, 10, 12, 11},
                 {"AA000003", 40, 40, 41, 41},
                 {"AA000004", 179.5, -10, -179.5, -9},
                 {"AA000005", -30, -60, -20, 60}};
    for (const auto& b : boxes) {
        chartengine::Dataset d;
        d.header.cellName = b.cell;
        // Usage 3 becomes band 3, which the mask 0xFF used below includes.
        d.header.intendedUsage = 3;
        d.guid = chartengine::DatasetGuid(b.cell);
        d.bounds.west = Units(b.w), d.bounds.south = Units(b.s), d.bounds.east = Units(b.e),
        d.bounds.north = Units(b.n);
        ASSERT_TRUE(store->WriteDataset(d)) << b.cell;
    }
    // Both directories read the same store, so a difference in the results can only come from the
    // way the datasets are searched.
    auto indexed = std::make_shared<StoreDatasetDirectory>(store, "Route");
    auto listed = std::make_shared<ListOnly>(indexed);
    auto R = [](std::vector<double> degrees) {
        std::vector<std::int32_t> v;
        for (double d : degrees) v.push_back(Units(d));
        return v;
    };
    // A leg running exactly along meridian 11 reports both neighbours, so a box includes its own
    // edge. The area around AA000003 is closed by repeating its first pair, and the single point
    // is given as the same pair twice.
    const struct {
        const char* name;
        std::vector<std::int32_t> route;
        std::vector<std::string> expected;
    } cases[] = {
        {"a leg inside one box", R({10.2, 10.2, 10.8, 10.8}), {"AA000001"}},
        {"along the shared edge", R({11, 10.2, 11, 10.8}), {"AA000001", "AA000002"}},
        {"a closed area around a box", R({39, 39, 39, 42, 42, 42, 42, 39, 39, 39}), {"AA000003"}},
        {"a point inside the tall box", R({-25, 0, -25, 0}), {"AA000005"}},
        {"open sea", R({100, 70, 101, 71}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New catalogues for each case, so nothing is carried over from the case before.
        cChartCatalogue byIndex, byList;
        byIndex.LoadAlongRoute(indexed, &c.route, 0xFF, -1);
        byList.LoadAlongRoute(listed, &c.route, 0xFF, -1);
        std::vector<std::string> a, b;
        for (const CatalogueDataset& e : byIndex.Entries()) a.push_back(e.code);
        for (const CatalogueDataset& e : byList.Entries()) b.push_back(e.code);
        // The first check ties the index search to fixed codes, the second compares it with the
        // full list, order included.
        EXPECT_EQ(a, c.expected);
        EXPECT_EQ(a, b);
    }
    // Across the 180th meridian the index finds what the whole list finds.
    const std::vector<std::int32_t> across = R({179, -9.5, -179, -9.5});
    cChartCatalogue byIndex, byList;
    byIndex.LoadAlongRoute(indexed, &across, 0xFF, -1);
    byList.LoadAlongRoute(listed, &across, 0xFF, -1);
    EXPECT_EQ(byIndex.Count(), byList.Count());
}

TEST(ChartCatalogueTest, InterfaceSlots) {
    Fixture f;
    f.directory->Put("AAAAAAAA", 10, 10, 11, 11);
    CXChartCatalogue overlay;
    // A recognisable non-null value, so the check below can tell that a refused request leaves the
    // output untouched.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(overlay.QueryInterface(chartengine::Guid{}, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    // The count starts at 0, so the first AddRef gives 1.
    EXPECT_EQ(overlay.AddRef(), 1);
    EXPECT_EQ(overlay.Release(), 0);
    EXPECT_EQ(overlay.Release(), -1);  // never deletes: the view owns it
    ASSERT_EQ(overlay.LoadByBand(f.object, 0xFF, -1), S_OK);
    std::u16string text;
    EXPECT_EQ(overlay.GetDatasetCode(0, &text), S_OK);
    EXPECT_EQ(text, u"AAAAAAAA");
    // Index 1 is just past the only dataset. The call fails and empties the text, so the code read
    // before does not linger.
    EXPECT_EQ(overlay.GetDatasetCode(1, &text), E_FAIL);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(overlay.GetDatasetName(1, &text), E_FAIL);
    std::uint32_t w = 0, e = 0;
    std::int32_t n = 0, s = 0, index = 0;
    // The limits come back as west, north, east, south, a different order from the one Put takes.
    EXPECT_EQ(overlay.GetDatasetBounds(0, &w, &n, &e, &s), S_OK);
    EXPECT_EQ(n, Units(11));
    EXPECT_EQ(overlay.GetDatasetBounds(1, &w, &n, &e, &s), E_FAIL);
    // Looks for the first dataset from the given index onwards that overlaps the rectangle, here
    // sharing the corner from 10.5 to 11 degrees. Starting at 1 skips the only match, which gives
    // S_FALSE and index -1.
    EXPECT_EQ(overlay.FindDataset(0, static_cast<std::uint32_t>(Units(10.5)), Units(12),
                                  static_cast<std::uint32_t>(Units(12)), Units(10.5), &index),
              S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(overlay.FindDataset(1, static_cast<std::uint32_t>(Units(10.5)), Units(12),
                                  static_cast<std::uint32_t>(Units(12)), Units(10.5), &index),
              S_FALSE);
    EXPECT_EQ(index, -1);
    std::optional<DatasetInformation> block;
    EXPECT_EQ(overlay.GetDatasetArray(0, &block), S_OK);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->group, 550);
    f.directory->datasets.clear();  // the database no longer has it
    // The details are fetched from the database at each call. The entry is still listed in the
    // overlay, but its details are gone, so the call gives S_FALSE and clears the block filled
    // earlier.
    EXPECT_EQ(overlay.GetDatasetArray(0, &block), S_FALSE);
    EXPECT_FALSE(block);
}

namespace {

// Takes the centre in degrees and the picture size in pixels. Both axes get the same density, so a
// box is not stretched in one direction.
chartengine::ViewTransform ViewOn(double lon, double lat, std::uint32_t scale, int w = 400, int h = 300) {
    chartengine::TGeoProjectionInit init;
    init.scale = scale;
    init.centreLon = Units(lon);
    init.centreLat = Units(lat);
    init.densityX = init.densityY = 3780;
    return chartengine::ViewTransform(init, 0.0, w, h);
}

// Compares red, green and blue and masks out the alpha byte. Only exact matches count, so pixels
// blended at the edges of lettering are left out.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

// Draws on a new white picture, so the colours counted afterwards come from this one call. The
// name setting stays on the overlay after the call, which is why it is set each time.
QImage DrawOnce(CXChartCatalogue& overlay, const chartengine::ViewTransform& view, bool names) {
    QImage image(view.Width(), view.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    overlay.SetShowNames(names ? 1 : 0);
    QPainter painter(&image);
    // The first colour is the one counted for outlines and the last the one counted for names.
    EXPECT_EQ(overlay.Draw(painter, view, image.rect(), qRgb(200, 0, 200), qRgb(0, 0, 0), qRgb(0, 0, 255)), S_OK);
    return image;
}

}  // namespace

TEST(ChartCatalogueTest, DrawOutlinesAndNamesOnlyOnWideOnePieceOutlines) {
    // Drawing names needs fonts, and Qt needs an application object for those.
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    Fixture f;
    CXChartCatalogue overlay;
    const chartengine::ViewTransform view = ViewOn(10.5, 10.5, 1000000);
    // A name requires an outline that is wide enough and in one piece. The box around the whole
    // view overlaps it but has all its edges outside the picture, so not even a line appears. The
    // box cut by the view edge shows lines but gets no name.
    struct Case {
        const char* name;
        double west, south, east, north;
        bool outline;
        bool label;
    } cases[] = {
        {"box inside the view", 10.3, 10.3, 10.7, 10.7, true, true},
        {"box narrower than 15 px", 10.49, 10.4, 10.495, 10.6, true, false},
        {"box around the whole view", 0, 0, 20, 20, false, false},
        {"box split by the view edge", 10.0, 10.45, 12, 10.55, true, false},
        {"box out of view", 30, 30, 31, 31, false, false},
    };
    for (const Case& c : cases) {
        f.directory->datasets.clear();
        f.directory->Put("DATASET1", c.west, c.south, c.east, c.north);
        // Put changes only the directory; this load brings the new box into the overlay.
        ASSERT_EQ(overlay.LoadByBand(f.object, 0xFF, -1), S_OK);
        const QImage without = DrawOnce(overlay, view, false);
        const QImage with = DrawOnce(overlay, view, true);
        // Outlines are counted in the picture without names and names in the other one, so
        // lettering cannot cover the lines being counted.
        EXPECT_EQ(CountColour(without, qRgb(200, 0, 200)) > 0, c.outline) << c.name;
        EXPECT_EQ(CountColour(with, qRgb(0, 0, 255)) > 0, c.label) << c.name;
    }
}

TEST(ChartCatalogueTest, DemoDatabaseThroughTheChartStore) {
    // The process number keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cc_demo_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "Demo.db";
    std::string error;
    ASSERT_TRUE(chartengine::BuildDemoChart(file, &error)) << error;
    auto database = std::make_shared<chartengine::GeoDatabase>();
    ASSERT_EQ(database->OpenFile(file, &error), S_OK) << error;
    CXChartCatalogue overlay;
    // The real database object goes through the same call as the fake one. The assertions stop the
    // test here if the demo cell is missing, because the block read below depends on entry 0.
    ASSERT_EQ(overlay.LoadByBand(database, 0xFF, -1), S_OK);
    ASSERT_EQ(Codes(overlay), std::vector<std::string>{chartengine::kDemoCellName});
    std::optional<DatasetInformation> block;
    ASSERT_EQ(overlay.GetDatasetArray(0, &block), S_OK);
    EXPECT_EQ(block->name, chartengine::kDemoCellName);
    EXPECT_LT(block->south, block->north);
    EXPECT_EQ(overlay.LoadByName(database, u"ZZ5DEMO1;"), S_OK);
    EXPECT_EQ(Codes(overlay).size(), 1u);
    // Gives up this test's reference; the null load that follows makes the overlay drop its own.
    // Both come before the folder is deleted, so neither holds the database any longer at that
    // point.
    database.reset();
    overlay.LoadByBand(nullptr, 0, -1);
    std::filesystem::remove_all(dir);
}

TEST(ChartCatalogueTest, LoadsWhileDrawing) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    Fixture f;
    // Two hundred datasets on the same box inside the view give each drawing a long list to walk
    // through while the loads replace it. The codes run from DS100000 to DS100199, eight
    // characters each.
    for (int i = 0; i < 200; ++i) f.directory->Put("DS" + std::to_string(100000 + i), 10.3, 10.3, 10.7, 10.7);
    CXChartCatalogue overlay;
    const chartengine::ViewTransform view = ViewOn(10.5, 10.5, 1000000, 200, 150);
    std::atomic<bool> stop{false};
    // The image and its painters belong to this thread alone; the overlay is what it shares with
    // the loading thread. The pixels are not examined: the test is about both threads running to
    // the end.
    std::thread drawer([&] {
        QImage image(200, 150, QImage::Format_RGB32);
        while (!stop) {
            QPainter painter(&image);
            overlay.Draw(painter, view, image.rect(), qRgb(200, 0, 200), 0, qRgb(0, 0, 255));
        }
    });
    for (int i = 0; i < 50; ++i) {
        // Odd rounds load all datasets and even rounds none, and the null load after each empties
        // the overlay again, so the drawing thread meets full and empty lists in turn. This has to
        // stay an EXPECT: an ASSERT would return with the thread still joinable, and its
        // destructor would then terminate the program.
        EXPECT_EQ(overlay.LoadByBand(f.object, (i % 2) ? 0xFF : 0, -1), S_OK);
        overlay.LoadByBand(nullptr, 0, -1);
    }
    // The flag must be set before the join, or the drawing loop would not end. The join must come
    // before the function returns, because the thread uses the overlay, the view and the flag by
    // reference.
    stop = true;
    drawer.join();
}
