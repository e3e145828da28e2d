// The view's own overlays: north arrow geometry and pixels, coverage boundary and
// scale-band borders from drawn regions.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "MapViewTestSupport.h"
#include "chartview/MapViewOverlays.h"

using namespace viewtest;

namespace {

TEST(MapViewOverlaysTest, NorthArrowAtRotationZero) {
    const mapview::NorthArrowGeometry g = mapview::ComputeNorthArrow(0.0);
    EXPECT_EQ(g.tail, QPoint(50, 81));
    EXPECT_EQ(g.tip, QPoint(50, 19));
    // Head base 42 pixels above the tail, symmetric about the shaft.
    EXPECT_EQ(g.head1.y(), 39);
    EXPECT_EQ(g.head2.y(), 39);
    EXPECT_EQ(g.head1.x(), 44);  // 50 - 5.09 truncated
    EXPECT_EQ(g.head2.x(), 55);
    // The N between 21 and 35 pixels above the tail, 14 pixels wide.
    const std::array<QPoint, 4> letter = {QPoint(43, 60), QPoint(43, 46), QPoint(57, 60), QPoint(57, 46)};
    EXPECT_EQ(g.letter, letter);
}

TEST(MapViewOverlaysTest, NorthArrowFollowsRotation) {
    // Rotated by 90 degrees the arrow lies across, tail to the right... of the centre.
    const mapview::NorthArrowGeometry g = mapview::ComputeNorthArrow(std::acos(-1.0) / 2);
    EXPECT_EQ(g.tail, QPoint(81, 50));
    EXPECT_EQ(g.tip.x(), 19);
}

TEST(MapViewOverlaysTest, NorthArrowPixelsInAPass) {
    DemoFolder folder;
    ASSERT_TRUE(folder.Ok());
    Engine engine;
    ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
    MapManager manager;
    MapWindow window{400, 300};
    MapView view;
    Configure(view, window, engine, manager, false);
    view.SetView(20000.0, Deg(-20.0, -40.5).lon, Deg(-20.0, -40.5).lat, 0.0, 0);
    auto paint = [&](int arrow) {
        view.SetParameter(viewparam::kNorthArrow, arrow);
        QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&target);
        view.Paint(&painter);
        return target;
    };
    const QImage without = paint(0);
    const QImage with = paint(1);
    const QRgb arrow = view.ColourTable()[13];
    for (const QPoint p : {QPoint(50, 70), QPoint(50, 30), QPoint(50, 38), QPoint(43, 53)})
        EXPECT_EQ(with.pixel(p) & 0xFFFFFF, arrow & 0xFFFFFF) << p.x() << "," << p.y();
    // Away from the arrow nothing changes.
    EXPECT_EQ(with.pixel(200, 150), without.pixel(200, 150));
    view.UnInit();
}

TEST(MapViewOverlaysTest, CoverageBoundaryOfAFullyCoveredViewStaysOutsideTheWindow) {
    const auto segments = mapview::CoverageBoundarySegments({QRegion(0, 0, 400, 300)}, 400, 300);
    for (const DrawScaleBoundsRegionPoly& s : segments) {
        // On the frame of the client area or beyond it, never across the picture.
        const bool outside = (s.x1 <= 0 && s.x2 <= 0) || (s.x1 >= 400 && s.x2 >= 400) || (s.y1 <= 0 && s.y2 <= 0) ||
                             (s.y1 >= 300 && s.y2 >= 300);
        EXPECT_TRUE(outside) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    }
    // Half covered: the boundary runs down the middle of the window.
    bool middle = false;
    for (const DrawScaleBoundsRegionPoly& s : mapview::CoverageBoundarySegments({QRegion(0, 0, 200, 300)}, 400, 300))
        middle = middle || (s.x1 == 200 && s.x2 == 200);
    EXPECT_TRUE(middle);
}

TEST(MapViewOverlaysTest, ScaleBandBorders) {
    // Same key, overlapping: no border.
    EXPECT_TRUE(
        mapview::ScaleBandBorderSegments({{5, QRegion(0, 0, 250, 300)}, {5, QRegion(150, 0, 250, 300)}}, 400, 300)
            .empty());
    // Two keys sharing the edge x = 200: the border is drawn once, and no segment runs
    // along the window frame.
    const auto segments =
        mapview::ScaleBandBorderSegments({{5, QRegion(0, 0, 200, 300)}, {3, QRegion(200, 0, 200, 300)}}, 400, 300);
    int atEdge = 0;
    for (const DrawScaleBoundsRegionPoly& s : segments) {
        EXPECT_TRUE(s.x1 == 200 && s.x2 == 200) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
        ++atEdge;
    }
    EXPECT_EQ(atEdge, 1);
    EXPECT_TRUE(mapview::ScaleBandBorderSegments({}, 400, 300).empty());
}

}  // namespace
