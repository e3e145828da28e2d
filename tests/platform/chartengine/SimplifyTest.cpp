#include <cmath>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/chartengine/Simplify.h"

using namespace chartengine;

namespace {

// A north-up view where one Mercator metre is `pixelsPerMetre` pixels: at the
// equator the projection's scale is exact enough to reason in metres.
ViewTransform View(double metresPerPixel) {
    TGeoProjectionInit init;
    init.densityX = init.densityY = 1000;
    init.scale = static_cast<std::uint32_t>(std::lround(metresPerPixel * 1000.0));
    return ViewTransform(init, 0.0, 200, 200);
}

TEST(SimplifyTest, SnapKeepsShapeAndDropsSubPixelDetail) {
    const ViewTransform view = View(10.0);
    // A zigzag of 1 m steps along 400 m: at 10 m per pixel it is a straight run.
    std::vector<QPointF> line;
    for (int k = 0; k <= 400; ++k) line.emplace_back(k, (k % 2) * 1.0);
    std::vector<QPointF> out;
    const QRectF bounds = SnapToPixels(view, line.data(), line.size(), 0.0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.front(), view.MercatorToWindow(0, 0));
    EXPECT_NEAR(out.back().x() - out.front().x(), 40.0, 0.5);
    EXPECT_EQ(bounds, QRectF(out.front(), out.back()).normalized());
    for (const QPointF& p : out) EXPECT_EQ(p, QPointF(std::round(p.x()), std::round(p.y())));

    // A closed ring stays closed; a ring within one pixel leaves one point.
    const std::vector<QPointF> ring = {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}};
    SnapToPixels(view, ring.data(), ring.size(), 0.0, out);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(out.front(), out.back());
    const std::vector<QPointF> speck = {{0, 0}, {2, 0}, {2, 2}, {0, 0}};
    SnapToPixels(view, speck.data(), speck.size(), 0.0, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(SimplifyTest, SnapNearAndFarFromTheWindow) {
    // At 1 m per pixel: a straight run near the window keeps its ends only; the same
    // run tens of millions of pixels away (a huge area seen closely) keeps its
    // points, and a point beyond any sensible range is held to one, not overflowing.
    const ViewTransform view = View(1.0);
    const QPointF origin = view.MercatorToWindow(0, 0);
    struct Case {
        double offset;  // metres east of the centre
        std::size_t kept;
    };
    for (const Case c : {Case{0.0, 2}, Case{16777200.0, 3}, Case{3e7, 3}}) {
        const std::vector<QPointF> run = {{c.offset, 0}, {c.offset + 10, 0}, {c.offset + 20, 0}};
        std::vector<QPointF> out;
        const QRectF bounds = SnapToPixels(view, run.data(), run.size(), 0.0, out);
        ASSERT_EQ(out.size(), c.kept) << c.offset;
        EXPECT_EQ(out.front().x(), std::round(origin.x() + c.offset)) << c.offset;
        EXPECT_EQ(out.back().x(), std::round(origin.x() + c.offset + 20)) << c.offset;
        EXPECT_EQ(bounds.width(), 20.0) << c.offset;
    }
    std::vector<QPointF> out;
    const std::vector<QPointF> absurd = {{0, 0}, {1e300, 0}};
    SnapToPixels(view, absurd.data(), absurd.size(), 0.0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.back().x(), 1e15);
}

TEST(SimplifyTest, NeighbouringAreasLeaveNoGap) {
    // Two areas share a wiggly boundary with detail far below a pixel, one running
    // it north to south and the other south to north. Filled without smoothing on a
    // white picture, no white pixel may show between them.
    const ViewTransform view = View(7.3);
    std::vector<QPointF> boundary;  // south to north, x wiggling around 0
    for (int k = 0; k <= 600; ++k)
        boundary.emplace_back(std::sin(k * 0.7) * 9.0 + std::sin(k * 0.05) * 40.0, -300.0 + k);
    std::vector<QPointF> west = {{-500, 300}, {-500, -300}}, east = {{500, -300}, {500, 300}};
    west.insert(west.end(), boundary.begin(), boundary.end());
    west.push_back(west.front());
    east.insert(east.end(), boundary.rbegin(), boundary.rend());
    east.push_back(east.front());

    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    std::vector<QPointF> out;
    for (const auto* area : {&west, &east}) {
        painter.setBrush(area == &west ? Qt::red : Qt::blue);
        SnapToPixels(view, area->data(), area->size(), 0.0, out);
        painter.drawPolygon(out.data(), static_cast<int>(out.size()), Qt::OddEvenFill);
    }
    painter.end();
    const QPointF nw = view.MercatorToWindow(-450, 250), se = view.MercatorToWindow(450, -250);
    int white = 0;
    for (int y = static_cast<int>(nw.y()); y <= static_cast<int>(se.y()); ++y)
        for (int x = static_cast<int>(nw.x()); x <= static_cast<int>(se.x()); ++x)
            white += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(white, 0);
}

TEST(SimplifyTest, ThinPolylineStaysWithinTolerance) {
    struct Case {
        const char* name;
        std::vector<QPointF> in;
        std::size_t expected;
    };
    const Case cases[] = {
        {"staircase becomes one segment", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}, 2},
        {"corner kept", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}, 3},
        {"two points untouched", {{0, 0}, {7, 3}}, 2},
        {"spike kept", {{0, 0}, {5, 0}, {5, 8}, {5, 0}, {10, 0}}, 5},
    };
    for (const Case& c : cases) {
        std::vector<QPointF> pts = c.in;
        ThinPolyline(pts, 0.75);
        EXPECT_EQ(pts.size(), c.expected) << c.name;
        EXPECT_EQ(pts.front(), c.in.front()) << c.name;
        EXPECT_EQ(pts.back(), c.in.back()) << c.name;
    }
}

}  // namespace
