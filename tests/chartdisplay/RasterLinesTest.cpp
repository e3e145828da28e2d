#include "chartdisplay/RasterLines.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <random>
#include <span>
#include <vector>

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

// The pen of a wide line or a brush, placed on every pixel of a plain Bresenham walk:
// what a line must cover, wherever it lies in the image.
QImage ReferenceLines(QSize size, const std::vector<QLine>& lines, int width, const std::vector<QPoint>& brush) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    for (const QLine& l : lines) {
        int x = l.x1(), y = l.y1();
        const int dx = std::abs(l.x2() - x), dy = -std::abs(l.y2() - y);
        const int sx = x < l.x2() ? 1 : -1, sy = y < l.y2() ? 1 : -1;
        std::vector<QPoint> pen = brush;
        if (pen.empty()) {
            const int first = -(width - 1) / 2;
            for (int k = first; k < first + width; ++k) pen.push_back(dx >= -dy ? QPoint(0, k) : QPoint(k, 0));
        }
        for (int err = dx + dy;;) {
            for (const QPoint& d : pen)
                if (out.rect().contains(x + d.x(), y + d.y())) out.setPixelColor(x + d.x(), y + d.y(), Qt::red);
            if (x == l.x2() && y == l.y2()) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
    return out;
}

TEST_F(RasterLinesTest, WideLinesAndBrushesCoverTheirPenOnEveryPixelInsideAndAtTheEdges) {
    // Every direction (shallow, steep, diagonal, both ways, a single point), well inside
    // the image and touching its edges.
    std::vector<QLine> lines;
    const QPoint centre(100, 50);
    for (const QPoint& d :
         {QPoint(37, 0), QPoint(37, 11), QPoint(30, 30), QPoint(11, 37), QPoint(0, 37), QPoint(-11, 37),
          QPoint(-37, 11), QPoint(-37, -11), QPoint(-11, -37), QPoint(11, -37), QPoint(37, -29), QPoint(0, 0)})
        lines.emplace_back(centre, centre + d);
    lines.emplace_back(QPoint(0, 0), QPoint(199, 3));
    lines.emplace_back(QPoint(1, 98), QPoint(60, 99));
    lines.emplace_back(QPoint(199, 0), QPoint(190, 99));
    const std::vector<std::vector<QPoint>> brushes = {{},
                                                      {{0, 0}, {0, 1}, {1, 0}},
                                                      {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}},
                                                      {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}}};
    for (const std::vector<QPoint>& brush : brushes) {
        for (int width = 1; width <= (brush.empty() ? 4 : 1); ++width) {
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                if (brush.empty()) {
                    for (const QLine& l : lines) DrawRasterPolyline(painter, QPolygon({l.p1(), l.p2()}), red, width);
                } else {
                    ASSERT_TRUE(DrawRasterLines(painter, lines.data(), static_cast<qsizetype>(lines.size()), red,
                                                std::span<const QPoint>(brush)));
                }
            }
            const QImage expected = ReferenceLines(image.size(), lines, width, brush);
            int differing = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) differing += image.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << "width " << width << ", brush of " << brush.size();
        }
    }
}

// Images of other widths have rows of other lengths, and a caller may fill one brush
// buffer with another pen between calls: the lines drawn alternately into two images
// with the same pens, and with one buffer changed in place, must each stay their own.
TEST_F(RasterLinesTest, PensKeepTheirPixelsAcrossImagesOfOtherWidthsAndChangedBrushes) {
    QImage wide(333, 120, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::white);
    const std::vector<QLine> lines = {QLine(20, 20, 80, 70), QLine(80, 70, 20, 20), QLine(90, 10, 60, 90),
                                      QLine(10, 60, 95, 55)};
    std::vector<QPoint> brush = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const std::vector<QPoint> cross = brush;
    for (QImage* target : {&image, &wide, &image, &wide}) {
        QPainter painter(target);
        ASSERT_TRUE(DrawRasterLines(painter, lines.data(), static_cast<qsizetype>(lines.size()), red,
                                    std::span<const QPoint>(brush)));
        for (const QLine& l : lines) DrawRasterPolyline(painter, QPolygon({l.p1(), l.p2()}), red, 3);
    }
    std::vector<QLine> shifted;
    for (const QLine& l : lines) shifted.push_back(l.translated(200, 0));
    brush = {{0, 0}, {1, 1}, {-1, -1}};  // the same buffer, another pen
    {
        QPainter painter(&wide);
        ASSERT_TRUE(DrawRasterLines(painter, shifted.data(), static_cast<qsizetype>(shifted.size()), red,
                                    std::span<const QPoint>(brush)));
    }
    QImage expected = ReferenceLines(wide.size(), lines, 1, cross);
    const QImage thick = ReferenceLines(wide.size(), lines, 3, {});
    const QImage diagonal = ReferenceLines(wide.size(), shifted, 1, brush);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (thick.pixel(x, y) != expected.pixel(x, y) || diagonal.pixel(x, y) != expected.pixel(x, y))
                expected.setPixelColor(x, y, Qt::red);
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    EXPECT_EQ(differing(wide, expected), 0);
    EXPECT_EQ(differing(image, expected.copy(image.rect())), 0);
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

// Wide segments filled straight into the image cover the pixels the painter's own fill
// of the same segments covers, but for pixel centres on or within a rounding step of an
// edge (the painter rounds the ends to 1/64 pixel): about one pixel in a hundred.
TEST_F(RasterLinesTest, WideSegmentsCoverWhatThePainterCovers) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(5.0, 195.0), step(-14.0, 14.0);
    for (const double width : {2.0, 3.0}) {
        SCOPED_TRACE(width);
        long differing = 0, covered = 0;
        for (int k = 0; k < 300; ++k) {
            const double x = at(random), y = at(random) / 2;
            const QLineF segment(x, y, x + step(random), y + step(random));
            QImage reference(image.size(), image.format());
            reference.fill(Qt::white);
            {
                QPainter painter(&reference);
                QPen pen(red, width);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(segment);
            }
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                ASSERT_TRUE(DrawRasterWideSegments(painter, &segment, 1, red, width));
            }
            for (int py = 0; py < image.height(); ++py) {
                const auto* a = reinterpret_cast<const QRgb*>(reference.constScanLine(py));
                const auto* b = reinterpret_cast<const QRgb*>(image.constScanLine(py));
                for (int px = 0; px < image.width(); ++px) {
                    covered += a[px] != 0xFFFFFFFFu ? 1 : 0;
                    differing += a[px] != b[px] ? 1 : 0;
                }
            }
        }
        EXPECT_GT(covered, 3000);
        EXPECT_LT(differing * 50, covered) << differing << " of " << covered << " pixels differ";
    }
}

TEST_F(RasterLinesTest, WideSegmentsStayInsideTheImage) {
    {
        QPainter painter(&image);
        const QLineF segments[] = {{-1.0e6, 50.0, 1.0e6, 50.5},       // across the whole image
                                   {-300.0, -300.0, -10.0, -20.0},    // wholly outside
                                   {195.0, 95.0, 260.0, 140.0},       // out over the corner
                                   {10.0, 10.0, 10.0, 10.0},          // no length
                                   {std::nan(""), 1.0, 20.0, 20.0}};  // no number
        ASSERT_TRUE(DrawRasterWideSegments(painter, segments, std::size(segments), red, 2.0));
    }
    EXPECT_EQ(image.pixelColor(0, 50), red);
    EXPECT_EQ(image.pixelColor(199, 50), red);
    EXPECT_EQ(image.pixelColor(198, 97), red);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));

    // A clipped painter, or a translucent colour, is left to the caller.
    QPainter painter(&image);
    const QLineF segment(10.0, 20.0, 100.0, 20.0);
    EXPECT_FALSE(DrawRasterWideSegments(painter, &segment, 1, QColor(255, 0, 0, 128), 2.0));
    painter.setClipRect(0, 0, 50, 50);
    EXPECT_FALSE(DrawRasterWideSegments(painter, &segment, 1, red, 2.0));
}

}  // namespace
