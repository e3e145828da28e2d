// The drawing properties that the chart layer list sends: each changes the picture where
// the objects it names are, and no combination hides land, the coastline, the safety
// contour or a danger shallower than it.
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/Renderer.h"
#include "tests/platform/chartengine/DrawTestSupport.h"
#include "tests/support/GuiApplication.h"

using namespace chartengine;
using namespace drawtest;

namespace {

// Places of the objects added to the test chart (degrees). Land lies west of 0.03 E,
// shallow water (0..5 m) to 0.05 E, deep water (20..50 m) beyond.
constexpr double kSafetyContourLon = 0.05;
constexpr double kOtherContourLon = 0.045;
constexpr double kHarmlessWreckLon = 0.08, kHarmlessWreckLat = 50.02;
constexpr double kDangerousWreckLon = 0.08, kDangerousWreckLat = 50.065;
constexpr double kShallowRockLon = 0.04, kShallowRockLat = 50.065;
constexpr double kLandmarkLon = 0.01, kLandmarkLat = 50.05;
constexpr double kSeabedLon = 0.06, kSeabedLat = 50.085;
constexpr double kVariationLon = 0.09, kVariationLat = 50.035;
// The middle of the box that LayeredDataset() adds: (0.06 + 0.065) / 2 = 0.0625 and (50.04 +
// 50.045) / 2 = 50.0425. The outline itself is looked for on the west edge, at 0.06.
constexpr double kObstructionLon = 0.0625, kObstructionLat = 50.0425;

DatasetPtr LayeredDataset() {
    // Works on a copy, so the dataset that MakeDataset() returned is left as it was.
    auto d = std::make_shared<Dataset>(*MakeDataset());
    // The id is the current object count plus one: after n objects the next gets n + 1. That stays
    // unique as long as the base objects are numbered from 1 without gaps.
    auto add = [&d](std::uint16_t cls, Primitive prim, std::vector<UnitPoint> pts, std::vector<Attribute> attrs) {
        d->objects.push_back(
            MakeObject(static_cast<std::uint32_t>(d->objects.size() + 1), cls, prim, std::move(pts), std::move(attrs)));
    };
    // Render() asks for a safety contour of 10. Of the two lines added here, 20 is the one not
    // shallower than that and so takes the role, while 5 remains an ordinary contour that property
    // 19 may hide.
    add(43, Primitive::Line, {U(kSafetyContourLon, 50.0), U(kSafetyContourLon, 50.1)}, {{174, "20"}});
    add(43, Primitive::Line, {U(kOtherContourLon, 50.0), U(kOtherContourLon, 50.1)}, {{174, "5"}});
    // Depth 30 against a safety contour of 10 makes this wreck harmless, so property 17 may hide
    // it. The next one, at depth 3, has to stay whatever is switched.
    add(159, Primitive::Point, {U(kHarmlessWreckLon, kHarmlessWreckLat)}, {{179, "30"}, {71, "1"}});
    add(159, Primitive::Point, {U(kDangerousWreckLon, kDangerousWreckLat)}, {{179, "3"}, {71, "2"}});
    add(153, Primitive::Point, {U(kShallowRockLon, kShallowRockLat)}, {{179, "1"}, {187, "3"}});
    add(74, Primitive::Point, {U(kLandmarkLon, kLandmarkLat)}, {});
    add(121, Primitive::Point, {U(kSeabedLon, kSeabedLat)}, {{113, "4"}, {114, "1"}});
    add(81, Primitive::Point, {U(kVariationLon, kVariationLat)}, {{176, "10.5"}});
    add(86, Primitive::Area, Box(0.06, 50.04, 0.065, 50.045), {{179, "25"}});
    // The copied bounds do not yet account for the objects added above, so they are extended over
    // the vertices.
    for (const ChartObject& o : d->objects)
        for (const UnitPoint& p : o.vertices) d->bounds.Include(p);
    return d;
}

// Everything the layer list can switch on.
const std::vector<std::pair<int, double>> kAllOn = {{6, 1},  {9, 1},  {11, 1}, {14, 1}, {17, 0}, {19, 0}, {21, 0},
                                                    {22, 0}, {39, 1}, {43, 1}, {60, 1}, {62, 0}, {74, 0}, {75, 1}};

class LayerPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureGuiApplication();
        db_ = MakeDatabase({LayeredDataset()});
        TGeoProjectionInit init;
        const UnitPoint c = U(0.05, 50.05);
        init.scale = 60000;
        init.centreLon = c.lon;
        init.centreLat = c.lat;
        init.densityX = init.densityY = 3780;
        view_ = ViewTransform(init, 0.0, 600, 600);
        query_ = std::make_shared<ChartQuery>(db_);
        query_->SetCover(view_.WindowRectToGeoRect(QRectF(0, 0, 600, 600)));
        query_->SetScaleRange(50000, 60000);
        // The query runs once and each Render() reuses its result, so two pictures of one test can
        // differ through their properties alone.
        ASSERT_EQ(query_->Execute(), S_OK);
    }

    QImage Render(const std::vector<std::pair<int, double>>& properties) const {
        QImage image(600, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = view_;
        r.properties.Set(10, 2);
        r.properties.safetyContour = 10.0;
        r.properties.safetyDepth = 10.0;
        r.properties.shallowContour = 2.0;
        r.properties.deepContour = 20.0;
        // The caller's values are set after the defaults and in list order, so a later pair with
        // the same number replaces an earlier one. The tests rely on this when they append an
        // override.
        for (const auto& [number, value] : properties) r.properties.Set(number, value);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(RenderChart(painter, {query_.get()}, r), S_OK);
        return image;
    }

    QPoint Pixel(double lon, double lat) const { return view_.PositionToWindow(U(lon, lat)).toPoint(); }

    // Pixels that differ between the two pictures within `radius` of `centre`.
    static int Differences(const QImage& a, const QImage& b, QPoint centre, int radius) {
        // The square has sides of 2 * radius + 1 pixels: radius 2 compares 25 pixels, radius 12
        // compares 625. Pixels outside the picture are skipped, so a centre far outside gives 0,
        // and a check for "no change" means something only where the place is in view.
        int n = 0;
        for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
            for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
                if (a.rect().contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
        return n;
    }

    // What no layer choice may take away: land, the coastline, the safety contour and
    // the dangers shallower than it (a 5-pixel square around each).
    std::vector<std::pair<const char*, QPoint>> Protected() const {
        // These points keep clear of the objects being switched. The land point at latitude 50.03,
        // for example, is 0.02 degrees south of the landmark at 50.05, whose symbol goes away with
        // property 6.
        return {{"land", Pixel(0.015, 50.03)},
                {"coastline", Pixel(0.03, 50.075)},
                {"safety contour", Pixel(kSafetyContourLon, 50.075)},
                {"dangerous wreck", Pixel(kDangerousWreckLon, kDangerousWreckLat)},
                {"danger in shallow water", Pixel(kShallowRockLon, kShallowRockLat)},
                {"isolated danger", Pixel(0.09, 50.08)}};
    }

    ChartDatabasePtr db_;
    std::shared_ptr<ChartQuery> query_;
    ViewTransform view_;
};

// Compares one picture with everything shown against one picture per case with a single property
// turned off. Each case must change something near its own object and nothing at the protected
// places.
TEST_F(LayerPropertiesTest, EachPropertyChangesThePictureWhereItsObjectsAre) {
    const QImage on = Render(kAllOn);
    struct Case {
        const char* what;
        int property;
        // The value that hides the layer. Properties 17, 19, 21, 22, 62 and 74 suppress something,
        // so they hide it with 1; the others show something and hide it with 0.
        double off;
        // Where the change is expected. The cases for text look 0.004 degrees east of the buoy or
        // light, because the writing stands beside the symbol.
        double lon, lat;
    } cases[] = {
        {"soundings", 9, 0, 0.06, 50.02},
        {"buoys and beacons", 14, 0, kBuoyLon, kBuoyLat},
        {"harmless wrecks", 17, 1, kHarmlessWreckLon, kHarmlessWreckLat},
        {"other depth contours", 19, 1, kOtherContourLon, 50.02},
        {"magnetic variation", 21, 1, kVariationLon, kVariationLat},
        {"names", 22, 1, kBuoyLon + 0.004, kBuoyLat},
        {"light descriptions", 11, 0, 0.035 + 0.004, 50.09},
        {"contour labels", 43, 0, kOtherContourLon, 50.05},
        {"data boundaries", 39, 0, 0.1, 50.03},
        {"seabed qualities", 60, 0, kSeabedLon, kSeabedLat},
        {"obstruction outlines", 62, 1, 0.06, kObstructionLat},
        {"seabed", 74, 1, kSeabedLon, kSeabedLat},
        {"isolated dangers in shallow water", 75, 0, kShallowRockLon, kShallowRockLat},
        {"landmarks", 6, 0, kLandmarkLon, kLandmarkLat},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, double>> props = kAllOn;
        // Appended and not replaced in place: for soundings the list then holds {9, 1} and later
        // {9, 0}, and the later pair wins in Render().
        props.emplace_back(c.property, c.off);
        const QImage off = Render(props);
        EXPECT_GT(Differences(on, off, Pixel(c.lon, c.lat), 12), 0) << c.what << " (property " << c.property << ")";
        for (const auto& [name, at] : Protected()) {
            // Property 75 chooses the symbol of that danger: it is drawn either way (below).
            if (c.property == 75 && std::string(name) == "danger in shallow water") continue;
            EXPECT_EQ(Differences(on, off, at, 2), 0) << c.what << " changed the " << name;
        }
    }
}

// Turns the layers off together, since a combination could hide something that no single property
// does.
TEST_F(LayerPropertiesTest, EverythingOffKeepsLandCoastSafetyContourAndDangers) {
    const QImage on = Render(kAllOn);
    const QImage off = Render({{6, 0},
                               {9, 0},
                               {11, 0},
                               {14, 0},
                               {17, 1},
                               {19, 1},
                               {21, 1},
                               {22, 1},
                               {39, 0},
                               {43, 0},
                               {60, 0},
                               {62, 1},
                               {74, 1},
                               {75, 0}});
    for (const auto& [name, at] : Protected()) {
        if (std::string(name) == "danger in shallow water") continue;  // its symbol changes, it stays
        EXPECT_EQ(Differences(on, off, at, 2), 0) << name;
    }
    // The rock in shallow water is drawn in both, only its symbol differs.
    const QRgb water = off.pixel(Pixel(0.04, 50.02));
    const QPoint rock = Pixel(kShallowRockLon, kShallowRockLat);
    // Counts the pixels of an 11 by 11 square around the rock that differ from the plain water
    // colour, sampled on the same meridian in the same picture. Comparing with the other picture
    // would not prove the rock is there, as a vanished symbol also counts as a difference.
    int drawn = 0;
    for (int y = rock.y() - 5; y <= rock.y() + 5; ++y)
        for (int x = rock.x() - 5; x <= rock.x() + 5; ++x) drawn += off.pixel(x, y) != water ? 1 : 0;
    EXPECT_GT(drawn, 0) << "the rock shallower than the safety contour is drawn";
}

// Expects characteristic, group, colour and period in that order. A group of (1) is left out, so
// "(1)" with period 2.5 reads "Fl R 2.5s", and a missing period just ends the text early. With a
// missing or unknown characteristic the result is empty, even if a colour is given.
TEST(LightDescriptionTest, AsTheNavigatorReadsIt) {
    struct Case {
        std::vector<Attribute> attrs;
        const char* expected;
    } cases[] = {
        {{{107, "2"}, {75, "4"}, {142, "4"}}, "Fl G 4s"},
        {{{107, "2"}, {141, "(3)"}, {75, "3"}, {142, "10"}}, "Fl(3) R 10s"},
        {{{107, "1"}, {75, "3"}}, "F R"},
        {{{107, "12"}, {141, "(A)"}, {75, "1"}, {142, "8"}}, "Mo(A) W 8s"},
        {{{107, "2"}, {141, "(1)"}, {75, "3"}, {142, "2.5"}}, "Fl R 2.5s"},
        {{{107, "7"}, {75, "1,3"}, {142, "6"}}, "Iso WR 6s"},
        {{{75, "3"}}, ""},
        {{{107, "99"}, {75, "3"}}, ""},
    };
    for (const Case& c : cases) {
        // This 75 is an object class, while the 75 in the attribute lists is the colour attribute;
        // the two are numbered separately.
        const ChartObject o = MakeObject(1, 75, Primitive::Point, {U(0, 50)}, c.attrs);
        EXPECT_EQ(LightDescription(o), c.expected);
    }
}

TEST(ZoomedOutChartTest, TheMostDetailedChartStaysWhereNoCoarserOneCoversIt) {
    // A band 4 (approach) cell, whose own limit is 1:700 000, seen at smaller scales.
    struct Case {
        const char* name;
        std::uint32_t scale;
        bool coarserCover;  // a band 2 (general) cell covers it
        bool kept;
    } cases[] = {
        {"1:1 000 000, nothing coarser", 1000000, false, true},
        {"1:2 500 000, nothing coarser", 2500000, false, true},
        {"1:1 000 000, a general chart covers it", 1000000, true, false},
        {"1:10 000 000: far beyond its scale", 10000000, false, false},
    };
    for (const Case& c : cases) {
        std::vector<DatasetPtr> sets = {MakeDataset("ZZ4TEST1", 0.0, 0.1, 4, 80000)};
        // This cell spans -1 to 1 degrees and so encloses the detailed one at 0 to 0.1, which
        // leaves no part of it without coarser cover.
        if (c.coarserCover) sets.push_back(MakeDataset("ZZ2TEST1", -1.0, 1.0, 2, 1200000));
        ChartQuery query(MakeDatabase(sets));
        query.SetCover({geodesy::LatToUnits(49.0), geodesy::LonToUnits(-2.0), geodesy::LatToUnits(51.0),
                        geodesy::LonToUnits(2.0)});
        // The lower end is five sixths of the scale in integer arithmetic: 1000000 * 5 / 6 =
        // 833333. The fixture above uses the same ratio, 50000 to 60000.
        query.SetScaleRange(c.scale * 5 / 6, c.scale);
        query.Execute();
        bool detailed = false;
        // The result may hold the general cell as well, so the detailed one is looked up by name
        // and not by the number of datasets.
        for (const DatasetPtr& d : query.Datasets()) detailed = detailed || d->header.cellName == "ZZ4TEST1";
        EXPECT_EQ(detailed, c.kept) << c.name;
    }
}

}  // namespace
