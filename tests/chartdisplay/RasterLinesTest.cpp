#include "chartdisplay/RasterLines.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "TestApp.h"

namespace {

class RasterLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        image = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }
    void Draw(const QPolygon& line, int width) {
        QPainter painter(&image);
        DrawRasterPolyline(painter, line, red, width);
    }
    int Count(QColor colour) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    QImage image;
    const QColor red{255, 0, 0};
};

TEST_F(RasterLinesTest, TwoPixelLinesAreTwoPixelsAcrossTheirDirection) {
    Draw(QPolygon({QPoint(10, 10), QPoint(50, 10), QPoint(50, 60)}), 2);
    EXPECT_EQ(image.pixelColor(30, 10), red);
    EXPECT_EQ(image.pixelColor(30, 11), red);  // below a horizontal line
    EXPECT_EQ(image.pixelColor(30, 12), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(51, 35), red);  // right of a vertical line
    EXPECT_EQ(image.pixelColor(49, 35), QColor(Qt::white));

    image.fill(Qt::white);
    Draw(QPolygon({QPoint(10, 10), QPoint(50, 10)}), 1);
    EXPECT_EQ(Count(red), 41);
}

TEST_F(RasterLinesTest, LinesReachingFarOutsideAreClipped) {
    // Ends a million pixels away: only the visible part is walked and nothing is written
    // outside the image.
    Draw(QPolygon({QPoint(-1000000, 50), QPoint(1000000, 50)}), 2);
    EXPECT_EQ(Count(red), 2 * 200);
    image.fill(Qt::white);
    Draw(QPolygon({QPoint(-500, -500), QPoint(-10, 700)}), 2);
    EXPECT_EQ(Count(red), 0);
    Draw(QPolygon({QPoint(199, 99), QPoint(250, 99)}), 2);  // the edge pixel only
    EXPECT_EQ(image.pixelColor(199, 99), red);
}

TEST_F(RasterLinesTest, ClippedPaintersGoThroughThePainter) {
    {
        QPainter painter(&image);
        painter.setClipRect(0, 0, 100, 100);
        DrawRasterPolyline(painter, QPolygon({QPoint(10, 50), QPoint(190, 50)}), red, 1);
    }
    EXPECT_EQ(image.pixelColor(50, 50), red);
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::white));  // the clip was honoured
}

}  // namespace
