/*
 * Draws the mini map into an image over a plain grey chart picture and probes single pixels to see
 * which parts were painted. The fixture gives each overlay colour in question its own pure value,
 * so a pixel's colour tells which part it belongs to. Positions are derived from pixels through
 * the fake view, and the tests then change one or two inputs before calling DrawMiniMap.
 */
#include "chartdisplay/MiniMap.h"

#include <gtest/gtest.h>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"

namespace {

const QColor kRing(255, 0, 255);     // colour 1
const QColor kInner(0, 0, 255);      // colour 6
const QColor kVector(0, 255, 0);     // colour 25
const QColor kChart(200, 200, 200);  // the mini chart picture

class MiniMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        // These have to follow SetInitialOverlayColours, which would otherwise replace them with
        // its own values.
        OverlayColors[1] = RgbToTColor(255, 0, 255);
        OverlayColors[6] = RgbToTColor(0, 0, 255);
        OverlayColors[25] = RgbToTColor(0, 255, 0);
        // The view is set before Position() is used below, because that helper converts pixels
        // with these values.
        view.centre = {100000000, 500000000};
        view.centrePixel = {100, 100};
        view.unitsPerPixel = 1000.0;
        chart = QImage(200, 150, QImage::Format_ARGB32_Premultiplied);
        chart.fill(kChart);
        in.ownPositionKnown = true;
        in.panelHeight = 150;
        in.panelRect = QRect(0, 0, 200, 150);
        in.ownPosition = view.centre;      // pixel (100, 100)
        in.vectorEnd = Position(100, 60);  // 40 px ahead
        in.sogKn = 5.0f;
        // A closed outline: from the ship to the port corner, the point ahead, the starboard
        // corner and back to the ship.
        in.lookAheadArea = {view.centre, Position(60, 20), Position(100, 10), Position(140, 20), view.centre};
    }

    geodesy::UnitPoint Position(int x, int y) const {
        geodesy::UnitPoint p;
        view.PixelToPosition({x, y}, p);
        return p;
    }

    // Whether any pixel on (or a pixel above or below) the piece from a to b has the colour.
    static bool ColourAlong(const QImage& image, QPoint a, QPoint b, const QColor& colour) {
        // Takes 101 samples in whole-number steps. From (60, 20) to (100, 10), sample 50 is (80,
        // 15), and rows 14 to 16 are looked at, which absorbs a rounding difference of one pixel.
        // The colour must match exactly, so a blended edge pixel does not count.
        for (int i = 0; i <= 100; ++i) {
            const int x = a.x() + (b.x() - a.x()) * i / 100;
            const int y = a.y() + (b.y() - a.y()) * i / 100;
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(x, y + dy) == colour) return true;
        }
        return false;
    }

    FakeChartView view;
    QImage chart;
    MiniMapInputs in;
};

TEST_F(MiniMapTest, DrawsNothingUpTo10PixelsOfPanelHeightAndEverythingFrom11) {
    struct Case {
        int height;
        bool drawn;
    } cases[] = {{0, false}, {10, false}, {11, true}};
    for (const Case& c : cases) {
        in.panelHeight = c.height;
        // Cleared for each case, so the value checked below must come from this call and not from
        // an earlier one.
        MiniMapOwnShipPixel = {};
        QImage out;
        EXPECT_EQ(DrawMiniMap(out, chart, view, in), c.drawn) << c.height;
        EXPECT_EQ(out.isNull(), !c.drawn) << c.height;
        if (!c.drawn) continue;
        EXPECT_EQ(MiniMapOwnShipPixel, (IntPoint{100, 100}));
        // The vector runs from (100, 100) up to (100, 60); row 80 is 20 pixels from the ship and
        // so clear of both rings.
        EXPECT_EQ(out.pixelColor(100, 80), kVector) << "vector-end line";
        EXPECT_TRUE(ColourAlong(out, {108, 97}, {109, 103}, kRing)) << "ring of radius 8";
        EXPECT_TRUE(ColourAlong(out, {105, 98}, {107, 102}, kInner)) << "inner ring of radius 6";
        EXPECT_EQ(out.pixelColor(0, 50), kRing) << "left edge line";
        EXPECT_EQ(chart.pixelColor(100, 80), kChart) << "the picture itself stays clean";
    }
}

TEST_F(MiniMapTest, NothingBeforeTheFirstOwnPosition) {
    in.ownPositionKnown = false;
    QImage out;
    EXPECT_FALSE(DrawMiniMap(out, chart, view, in));
}

TEST_F(MiniMapTest, LookAheadAreaFromOneKnotOnAndOnlyOnceReported) {
    struct Case {
        const char* name;
        float sog;
        bool reported;
        bool drawn;
    } cases[] = {
        {"0.9 kn", 0.9f, true, false},
        {"1.0 kn", 1.0f, true, true},
        {"not reported yet", 5.0f, false, false},
    };
    for (const Case& c : cases) {
        in.sogKn = c.sog;
        // The area stays empty in the fixture from here on, so the case that is not reported has
        // to be the last in the table.
        if (!c.reported) in.lookAheadArea = {};
        QImage out;
        ASSERT_TRUE(DrawMiniMap(out, chart, view, in)) << c.name;
        // Port corner to the point dead ahead, well away from the ship's rings.
        EXPECT_EQ(ColourAlong(out, {60, 20}, {100, 10}, kInner), c.drawn) << c.name;
        // The vector does not depend on the look-ahead area: it is expected at 0.9 kn and without
        // a reported area too.
        EXPECT_EQ(out.pixelColor(100, 80), kVector) << c.name;
    }
}

TEST_F(MiniMapTest, StoppedShipDrawsTheVectorEndAsAPoint) {
    // Speed and vector end are changed together, as a ship without speed has its vector end at its
    // own position.
    in.sogKn = 0.0f;
    in.vectorEnd = in.ownPosition;
    QImage out;
    ASSERT_TRUE(DrawMiniMap(out, chart, view, in));
    EXPECT_EQ(out.pixelColor(100, 80), kChart);
}

}  // namespace
