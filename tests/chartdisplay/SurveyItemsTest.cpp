// The survey system's lines (distance and bearing from its reference) and polygons
// (longitude and latitude) on the chart frame.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "TestApp.h"
#include "chartdisplay/SurveyItems.h"
#include "platform/geodesy/Geodesy.h"

namespace {

// 1 pixel per engine unit step of 1/10000 degree, centred at 0 N 0 E in a 400 x 400 image.
class TenThousandthView : public ProjectionOnlyView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        const geodesy::LatLon d = geodesy::FromUnits(p);
        pixel = {200 + static_cast<int>(std::lround(d.lon * 10000.0)),
                 200 - static_cast<int>(std::lround(d.lat * 10000.0))};
        return true;
    }
};

class SurveyItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        std::fill(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize, 0.0);
        SurveyReference = {};
        image.fill(Qt::white);
    }
    void TearDown() override { std::fill(&LineSetTables[0][0], &LineSetTables[0][0] + 2 * LineSetTableSize, 0.0); }
    bool Red(int x, int y) const { return image.pixelColor(x, y) == QColor(Qt::red); }

    QImage image{400, 400, QImage::Format_RGB32};
    TenThousandthView view;
};

TEST_F(SurveyItemsTest, LinePointsLieAtTheirDistanceAndBearingAndJoinWithinTheirLineOnly) {
    // Line 0: 0.3 and 0.6 NM east (0.005 and 0.01 degrees: 50 and 100 px). Line 1 has no
    // point 0: its point 1, 0.3 NM north, starts it and is not joined to line 0's end.
    LineSetTables[0][0] = 0.3;
    LineSetTables[1][0] = 90.0;
    LineSetTables[0][1] = 0.6;
    LineSetTables[1][1] = 90.0;
    LineSetTables[0][10] = 0.3;
    LineSetTables[1][10] = 0.0;
    {
        QPainter painter(&image);
        DrawSurveyLines(painter, view, Qt::red, false);
    }
    EXPECT_TRUE(Red(275, 200)) << "the segment between line 0's points";
    EXPECT_FALSE(Red(200 + 75, 200 - 12)) << "nothing off the line";
    // The diagonal from line 0's end (300, 200) to line 1's point (200, 150) is not drawn.
    EXPECT_FALSE(Red(250, 175));
    EXPECT_TRUE(Red(200 + 3, 150)) << "line 1's point has its circle";
}

TEST_F(SurveyItemsTest, PolygonsNeedTheirFirstPositionAndCarryTheirNumber) {
    const double square[5][2] = {{0.001, 0.001}, {0.01, 0.001}, {0.01, 0.01}, {0.001, 0.01}, {0.001, 0.001}};
    for (int p = 0; p < 5; ++p) {
        LineSetTables[0][5 + p] = square[p][0];           // polygon 1: longitudes
        LineSetTables[1][5 + p] = square[p][1];           //            latitudes
        LineSetTables[0][10 + p] = square[p][0] + 0.005;  // polygon 2: no first latitude
        LineSetTables[1][10 + p] = p == 0 ? 0.0 : square[p][1];
    }
    {
        QPainter painter(&image);
        DrawSurveyPolygons(painter, view, Qt::red, false);
    }
    EXPECT_TRUE(Red(250, 190)) << "polygon 1's bottom edge";
    EXPECT_FALSE(Red(300 + 50, 190 - 50 + 40)) << "polygon 2 is not drawn";
    bool label = false;
    for (int y = 193; y < 215 && !label; ++y)
        for (int x = 213; x < 230 && !label; ++x) label = Red(x, y);
    EXPECT_TRUE(label) << "the number 2 beside the last point";
}

}  // namespace
