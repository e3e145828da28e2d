/*
 * Checks the hatched weather areas in two stages: as rectangles computed from two corner pixels,
 * then as pixels painted into an image. The geometry tests need no application object and probe
 * chosen points through Filled. The drawing tests share a fixture that sets up the colour table
 * and a white image before each test, draws through a fake chart view and then reads colours back.
 * Each painter lives in its own block, so painting has ended before the image is read.
 */
#include "chartdisplay/WeatherAreas.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"

namespace {

const QRect kClient(0, 0, 800, 600);

// Whether a pixel lies in one of the filled rectangles.
bool Filled(const HatchedArea& area, QPoint pixel) {
    for (const QRect& r : area.fills)
        if (r.contains(pixel)) return true;
    return false;
}

// The first corner carries the east limit and the second the west limit, so an east pixel left of
// the west pixel means a crossing. With east 200 and west 600 the strip between them is outside,
// while x 100 and x 700 are inside.
TEST(WeatherAreasTest, ModelAreaHatchesEverythingOutside) {
    struct Case {
        std::string name;
        QPoint p, q;  // pixels of the north-east and south-west corners
        std::vector<QPoint> outside, inside;
    };
    const std::vector<Case> cases = {
        {"area inside the view", {600, 100}, {200, 400}, {{10, 10}, {100, 250}, {700, 250}, {400, 500}}, {{400, 250}}},
        // East limit left of the west limit: the area crosses the 180th meridian, the
        // strip between the two limits is outside as well.
        {"across the 180th meridian",
         {200, 100},
         {600, 400},
         {{10, 10}, {400, 250}, {400, 500}},
         {{100, 250}, {700, 250}}},
        // Both limits on one column: the whole width between the parallels is inside.
        {"limits on one column", {300, 100}, {300, 400}, {{10, 10}, {400, 500}}, {{100, 250}, {700, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HatchedArea area = ModelAreaOutside(c.p, c.q, kClient);
        for (QPoint pixel : c.outside) EXPECT_TRUE(Filled(area, pixel)) << pixel.x() << "," << pixel.y();
        for (QPoint pixel : c.inside) EXPECT_FALSE(Filled(area, pixel)) << pixel.x() << "," << pixel.y();
    }
    // Two corners on the same pixel give no fills, instead of hatching the whole view as outside.
    EXPECT_TRUE(ModelAreaOutside({300, 200}, {300, 200}, kClient).fills.empty());
}

TEST(WeatherAreasTest, DownloadAreaHatchesItselfInTwoPiecesAcrossTheMeridian) {
    const HatchedArea plain = DownloadAreaInside({600, 100}, {200, 400}, kClient);
    EXPECT_TRUE(Filled(plain, {400, 250}));
    EXPECT_FALSE(Filled(plain, {100, 250}));

    const HatchedArea across = DownloadAreaInside({200, 100}, {600, 400}, kClient);
    // One piece reaches from the left edge to the east limit at 200, the other from the west limit
    // at 600 to the right edge.
    ASSERT_EQ(across.fills.size(), 2u);
    EXPECT_TRUE(Filled(across, {100, 250}));
    EXPECT_TRUE(Filled(across, {700, 250}));
    EXPECT_FALSE(Filled(across, {400, 250}));

    const HatchedArea band = DownloadAreaInside({300, 100}, {300, 400}, kClient);
    EXPECT_TRUE(Filled(band, {10, 250}));
    EXPECT_EQ(band.lines.size(), 2u);
}

class WeatherDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        // Set after the initial colours so these entries stay in force. They differ from each
        // other and from white, so a pixel's colour tells which entry was used.
        OverlayColors[1] = RgbToTColor(255, 0, 0);
        OverlayColors[3] = RgbToTColor(0, 160, 0);
        OverlayColors[5] = RgbToTColor(200, 0, 200);
        OverlayColors[6] = RgbToTColor(0, 0, 255);
        image = QImage(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
    }
    // Turns a pixel into an engine position at 1000 units per pixel around the centre (400, 300),
    // with y growing upwards: pixel (100, 100) becomes (-300000, 200000).
    static EnginePosition At(int x, int y) { return EnginePosition{(x - 400) * 1000, (300 - y) * 1000}; }
    // Looks for an exact match, so a blended pixel does not count.
    bool AnyOf(const QRect& r, QColor colour) const {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    }

    FakeChartView view;
    QImage image;
};

TEST_F(WeatherDrawingTest, RatingSegmentsTakeTheirFirstPointsColour) {
    const std::vector<RatedRoutePoint> points = {
        {At(100, 100), 1}, {At(300, 100), 2}, {At(500, 100), 0}, {At(700, 100), 3}, {At(700, 100), 3},
    };
    {
        QPainter painter(&image);
        DrawWeatherRating(painter, view, points);
    }
    EXPECT_EQ(image.pixelColor(200, 100), QColor(0, 160, 0));          // rating 1
    EXPECT_EQ(image.pixelColor(400, 100), QColor(255, 0, 0));          // rating 2
    EXPECT_EQ(image.pixelColor(600, 100), QColor(Qt::white));          // unrated point
    EXPECT_FALSE(AnyOf(QRect(690, 90, 21, 21), QColor(200, 0, 200)));  // one pixel, no segment
}

TEST_F(WeatherDrawingTest, AreasOnlyAtSmallScales) {
    WeatherAreaOverlay areas;
    areas.modelAreaShown = true;
    areas.modelMin = At(200, 400);
    areas.modelMax = At(600, 100);
    {
        QPainter painter(&image);
        // The limit is inclusive: 499999 draws nothing, 500000 draws the area.
        DrawWeatherAreas(painter, view, areas, kClient, 499999.0f);
    }
    EXPECT_FALSE(AnyOf(QRect(0, 0, 800, 90), QColor(0, 0, 255)));
    {
        QPainter painter(&image);
        DrawWeatherAreas(painter, view, areas, kClient, 500000.0f);
    }
    // Rows 0 to 89 lie above the area's north limit at row 100, so hatching must show there.
    EXPECT_TRUE(AnyOf(QRect(0, 0, 800, 90), QColor(0, 0, 255)));
    EXPECT_FALSE(AnyOf(QRect(300, 200, 200, 100), QColor(0, 0, 255)));  // inside the model's area
}

}  // namespace
