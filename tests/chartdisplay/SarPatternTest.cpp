#include "chartdisplay/SarPattern.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"

namespace {

// The fake projection turned by a chart rotation: a true bearing equal to the rotation
// points up the screen.
class RotatedView : public FakeChartView {
public:
    double rotationDeg = 0.0;
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        IntPoint flat;
        FakeChartView::PositionToPixel(p, flat);
        const double east = flat.x - centrePixel.x, north = centrePixel.y - flat.y;
        const double r = geodesy::DegreesToRadians(rotationDeg);
        const double right = east * std::cos(r) - north * std::sin(r);
        const double up = east * std::sin(r) + north * std::cos(r);
        pixel.x = centrePixel.x + static_cast<int>(std::lround(right));
        pixel.y = centrePixel.y - static_cast<int>(std::lround(up));
        return true;
    }
};

class SarPatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        OverlayColors[26] = RgbToTColor(0, 0, 255);
        SarQuadrants = {};
        // 50 pixels per mile, with the fake's scale set so that 16 NM north of the
        // origin lies exactly 800 px up.
        const geodesy::LatLon origin{54.0, 10.0};
        const geodesy::LatLon north = geodesy::GreatCircleDirect(origin, 0.0, 16.0);
        view.centre = geodesy::ToUnits(origin);
        view.centrePixel = {700, 900};
        view.unitsPerPixel = (geodesy::ToUnits(north).lat - view.centre.lat) / 800.0;
        in.view = &view;
        in.pixelsPerMile = 50.0f;
        SarQuadrants[1] = SarQuadrant{view.centre, 10, 0.0, true};  // quadrant 2
        image = QImage(1400, 1800, QImage::Format_ARGB32);
        image.fill(Qt::white);
    }

    void Draw(int n) {
        drawn = {};
        QPainter painter(&image);
        DrawSarPattern(painter, in, n, &drawn);
    }

    const SarPatternDrawn::Number& Cell(int k) const { return drawn.numbers.at(static_cast<std::size_t>(k - 1)); }

    RotatedView view;
    SarPatternInputs in;
    SarPatternDrawn drawn;
    QImage image;
};

TEST_F(SarPatternTest, NorthGridLiesNorthWestOfItsOrigin) {
    Draw(2);
    ASSERT_EQ(drawn.longLines.size(), 12u);
    ASSERT_EQ(drawn.crossLines.size(), 17u);
    ASSERT_EQ(drawn.numbers.size(), 176u);
    // Cell size 1 NM at 50 px/NM: 11 x 16 cells of 50 px, 550 x 800 px.
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const auto* lines : {&drawn.longLines, &drawn.crossLines})
        for (const QLine& l : *lines) {
            minX = std::min({minX, l.x1(), l.x2()});
            maxX = std::max({maxX, l.x1(), l.x2()});
            minY = std::min({minY, l.y1(), l.y2()});
            maxY = std::max({maxY, l.y1(), l.y2()});
        }
    EXPECT_EQ(maxX - minX, 550);
    EXPECT_NEAR(maxY - minY, 800, 1);
    // The origin is the south-east corner.
    EXPECT_EQ(maxX, 700);
    EXPECT_EQ(maxY, 900);

    // Cell 1 touches the origin; 11 is the westernmost of the first row; 12 starts row 2.
    EXPECT_EQ(Cell(1).x, 700 - 25 - 10);
    EXPECT_NEAR(Cell(1).y, 900 - 25 - 10, 1);
    EXPECT_EQ(Cell(11).x, 700 - 525 - 10);
    EXPECT_EQ(Cell(11).y, Cell(1).y);
    for (int k = 1; k <= 11; ++k) EXPECT_GE(Cell(k).x, Cell(11).x) << k;
    EXPECT_EQ(Cell(12).x, Cell(1).x);
    EXPECT_NEAR(Cell(12).y, Cell(1).y - 50, 1);
    EXPECT_NEAR(Cell(176).y, 900 - 775 - 10, 1);
    // Lines are drawn in colour 26.
    EXPECT_EQ(image.pixelColor(700, 850), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(400, 900), QColor(0, 0, 255));
}

TEST_F(SarPatternTest, DirectionSetsTheCorner) {
    struct Case {
        const char* name;
        double course;
        int signX, signY;  // where the cells lie from the origin (screen axes)
    } cases[] = {
        {"180 (the default): south-east", 180.0, +1, +1},
        {"0: north-west", 0.0, -1, -1},
        {"90: north-east", 90.0, +1, -1},
    };
    for (const Case& c : cases) {
        SarQuadrants[1].course = c.course;
        Draw(2);
        ASSERT_EQ(drawn.numbers.size(), 176u) << c.name;
        for (const auto& number : drawn.numbers) {
            const int dx = number.x + 10 - 700, dy = number.y + 10 - 900;
            ASSERT_EQ(dx > 0 ? 1 : -1, c.signX) << c.name << " cell " << number.value;
            ASSERT_EQ(dy > 0 ? 1 : -1, c.signY) << c.name << " cell " << number.value;
        }
    }
}

TEST_F(SarPatternTest, GridStaysSquareOnARotatedChart) {
    // Course 90 on a chart turned to 90: the rows run straight up the screen and the
    // cross lines lie level, as for course 0 north up.
    view.rotationDeg = 90.0;
    in.chartRotation = 90.0f;
    SarQuadrants[1].course = 90.0;
    Draw(2);
    ASSERT_EQ(drawn.crossLines.size(), 17u);
    // (The base line is a great circle: it drifts a pixel or two off the screen axis.)
    for (const QLine& l : drawn.longLines) EXPECT_NEAR(l.x1(), l.x2(), 3);
    for (const QLine& l : drawn.crossLines) EXPECT_NEAR(l.y1(), l.y2(), 1);
    EXPECT_NEAR(drawn.crossLines.back().y1(), 900 - 800, 2);
}

TEST_F(SarPatternTest, NothingForAnUnusableGrid) {
    struct Case {
        const char* name;
        int n;
        int cellSize;
        float pixelsPerMile;
    } cases[] = {
        {"grid 0", 0, 10, 50.0f},        {"grid 5", 5, 10, 50.0f},
        {"cell size 0", 2, 0, 50.0f},    {"negative cell size", 2, -10, 50.0f},
        {"no pixel scale", 2, 10, 0.0f},
    };
    for (const Case& c : cases) {
        SarQuadrants[1].cellSize = c.cellSize;
        in.pixelsPerMile = c.pixelsPerMile;
        Draw(c.n);
        EXPECT_TRUE(drawn.longLines.empty() && drawn.crossLines.empty() && drawn.numbers.empty()) << c.name;
    }
    EXPECT_EQ(image.pixelColor(700, 850), QColor(Qt::white));
}

}  // namespace
