// Loading stored routes into the route buffer: the route-check value, great-circle legs
// divided into pieces, "Retour" of a full route, and joining onto the buffer's route.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <filesystem>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SymbolBitmap.h"
#include "mariner/MarinerRecords.h"
#include "mariner/StoredRoutes.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/chartdisplay/TestApp.h"

namespace {

// The point's id is always 5, even where a test loads the route as number 4: the storeId of a
// loaded waypoint comes from the argument of LoadStoredRoute. Positions are converted to store
// units here, which differ from the engine units in the route buffer.
StoredRoutePoint PointAt(std::uint16_t number, const geodesy::LatLon& at) {
    StoredRoutePoint s;
    s.point.id = 5;
    s.point.number = number;
    s.point.lat = StoreUnitsFromDegrees(at.lat);
    s.point.lon = StoreUnitsFromDegrees(at.lon);
    return s;
}

// `count` points eastwards from 50 N 0 E, `legNm` apart on the rhumb line.
std::vector<StoredRoutePoint> RouteEast(int count, double legNm) {
    // All points are computed from the start and not from their neighbour, so rounding does not
    // add up along the route. Numbers count from 1 while the vector counts from 0.
    std::vector<StoredRoutePoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(
            PointAt(static_cast<std::uint16_t>(i + 1), geodesy::RhumbDirect({50.0, 0.0}, 90.0, legNm * i)));
    return points;
}

// Waypoints in the buffer hold engine units, and the unit point takes longitude first.
geodesy::LatLon Position(const WP_typ& wp) { return geodesy::FromUnits({wp.lon, wp.lat}); }

// googletest builds a new fixture for each test, so route and options start at their defaults.
// Within one test they persist, so tests that loop over cases clear the route themselves.
class StoredRoutesTest : public testing::Test {
protected:
    std::unique_ptr<R_typ> route = std::make_unique<R_typ>();
    RouteLoadOptions options;
};

TEST_F(StoredRoutesTest, AChangedRouteCheckValueSetsTheCheckPending) {
    struct Case {
        const char* name;
        std::uint16_t stored;
        int safetyNow;
        bool worldNow;
        bool pending;
    };
    // The check value is the safety depth, plus 100 when the world check is off. With depth 10 now
    // in force and the world check on, the current value is 10: a stored 10 matches, while 12 and
    // 110 do not. In the last case both sides are 110.
    const Case cases[] = {
        {"same safety depth", 10, 10, true, false},
        {"safety depth changed", 12, 10, true, true},
        {"stored without world check, now with it", 110, 10, true, true},
        {"stored and now without world check", 110, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *route = R_typ{};
        // Set beforehand so that the zero expected below shows the load clearing it.
        route->loadPending = 1;
        std::vector<StoredRoutePoint> points = RouteEast(3, 5.0);
        // The check value belongs to the whole route but is kept among the values of its first
        // point.
        points[0].point.values[kRouteCheckValue] = c.stored;
        options.safetyDepth = c.safetyNow;
        options.worldCheck = c.worldNow;
        const RouteLoadResult r = LoadStoredRoute(*route, 5, points, options);
        // The outcome is reported twice, in the returned result and as a flag in the route itself,
        // and the two must agree.
        EXPECT_EQ(r.checkPending, c.pending);
        EXPECT_EQ(route->checkPending != 0, c.pending);
        EXPECT_EQ(+route->loadPending, 0);
        EXPECT_EQ(+route->count, 3);
    }
    EXPECT_EQ(RouteCheckValue(10, false), 110);
}

TEST_F(StoredRoutesTest, GreatCircleLegsAreDividedIntoPiecesOfAtMost300Nm) {
    struct Case {
        const char* name;
        double legNm;
        bool divide;
        int waypoints;
    };
    // 700 NM in two pieces would give 350 each, over the limit, so three pieces of about 233.3 NM
    // are needed. Three pieces have four end points, hence four waypoints; 250 NM stays one piece
    // with two.
    const Case cases[] = {
        {"700 NM: three pieces", 700.0, true, 4},
        {"250 NM: one piece", 250.0, true, 2},
        {"700 NM loaded without dividing", 700.0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *route = R_typ{};
        const geodesy::LatLon a{50.0, -20.0};
        const geodesy::LatLon b = geodesy::GreatCircleDirect(a, 60.0, c.legNm);
        std::vector<StoredRoutePoint> points{PointAt(1, a), PointAt(2, b)};
        // A leg's type and speed are stored at the point where the leg begins, so setting them on
        // the first point describes the whole leg from a to b.
        points[0].point.values[kRouteLegType] = kLegGreatCircle;
        points[0].point.values[kRouteSpeed] = 123;
        options.divideGreatCircles = c.divide;
        LoadStoredRoute(*route, 5, points, options);
        // An assertion that ends the test, because the code below indexes the waypoints by this
        // count.
        ASSERT_EQ(+route->count, c.waypoints);
        // The pieces lie on the great circle, equally spaced, with the leg's speed.
        const int pieces = c.waypoints - 1;
        // Visits the inserted points and leaves out both ends, so for a single piece the body does
        // not run. For 700 NM, point 1 must lie 233.3 NM from a and 466.7 NM from b. The two
        // distances add up to the leg's length, which places the point on the great circle and not
        // beside it.
        for (int i = 1; i < pieces; ++i) {
            const WP_typ& wp = route->wp[i];
            EXPECT_EQ(+wp.legType, kLegGreatCirclePiece);
            EXPECT_EQ(+wp.speed, 123);
            const geodesy::Inverse fromStart = geodesy::GreatCircleInverse(a, Position(wp));
            EXPECT_NEAR(fromStart.distanceNm, c.legNm * i / pieces, 0.01);
            EXPECT_NEAR(geodesy::GreatCircleInverse(Position(wp), b).distanceNm, c.legNm * (pieces - i) / pieces, 0.01);
        }
        // Division must leave the end of the leg where it was: the last waypoint is still b.
        EXPECT_NEAR(geodesy::GreatCircleInverse(Position(route->wp[c.waypoints - 1]), b).distanceNm, 0.0, 0.001);
    }
}

TEST_F(StoredRoutesTest, RetourOfAFullRouteKeepsEveryWaypointAndMovesTheLegValues) {
    // The buffer is filled to its limit, so the reversal has to work without a spare slot and must
    // not cut a waypoint.
    std::vector<StoredRoutePoint> points = RouteEast(MaxWaypoints, 2.0);
    for (int i = 0; i < MaxWaypoints; ++i) {
        // Values unique to each point show where they end up. Point i carries those of the leg
        // from i to i + 1; the last point starts no leg, so its values must not turn up on a
        // reversed one.
        points[i].point.values[kRouteSpeed] = static_cast<std::uint16_t>(1000 + i);
        points[i].point.values[kRouteLane] = static_cast<std::uint16_t>(2000 + i);
    }
    points.back().text = "last";
    options.forward = false;
    const RouteLoadResult r = LoadStoredRoute(*route, 5, points, options);
    EXPECT_FALSE(r.cut);
    ASSERT_EQ(+route->count, MaxWaypoints);
    for (int j = 0; j < MaxWaypoints; ++j) {
        // Positions are mirrored end to end: new waypoint j is stored point n - 1 - j.
        const StoredRoutePoint& stored = points[MaxWaypoints - 1 - j];
        EXPECT_EQ(+route->wp[j].lat, EngineUnitsFromStore(stored.point.lat)) << j;
        EXPECT_EQ(+route->wp[j].lon, EngineUnitsFromStore(stored.point.lon)) << j;
    }
    // The leg from new waypoint k to k + 1 is stored leg n - 2 - k: its speed and lane.
    for (int k = 0; k + 1 < MaxWaypoints; ++k) {
        // Leg values shift by one against the positions. The first new leg joins stored points n -
        // 1 and n - 2, and that leg's values sit at n - 2, so the speed is 1000 + n - 2. Mirroring
        // them like the positions would put a speed on the wrong leg.
        EXPECT_EQ(+route->wp[k].speed, 1000 + MaxWaypoints - 2 - k) << k;
        EXPECT_EQ(+route->wp[k].lane, 2000 + MaxWaypoints - 2 - k) << k;
    }
    // Text belongs to the waypoint and not to a leg, so it moves with the position, from the last
    // point to the first.
    EXPECT_EQ(route->wp[0].text.Str(), "last");
    // Legs run westwards now.
    EXPECT_NEAR(route->wp[0].legCourse, 270.0, 0.01);
    EXPECT_NEAR(route->wp[0].legDistance, 2.0, 0.001);
}

TEST_F(StoredRoutesTest, JoiningAtTheThirdWaypointReplacesTheRouteFromThere) {
    // Five waypoints northwards in the buffer.
    const std::vector<StoredRoutePoint> old = [] {
        std::vector<StoredRoutePoint> p;
        for (int i = 0; i < 5; ++i)
            p.push_back(PointAt(static_cast<std::uint16_t>(i + 1), geodesy::RhumbDirect({50.0, 0.0}, 0.0, 10.0 * i)));
        return p;
    }();
    LoadStoredRoute(*route, 4, old, options);
    ASSERT_EQ(+route->count, 5);

    // The stored route starts 0.1 NM from waypoint 3 and runs east.
    const geodesy::LatLon w3 = Position(route->wp[2]);
    // The old waypoints lie 10 NM apart, so waypoint 3 is 20 NM from the start and the new route
    // begins 0.1 NM south of it, at 19.9. Waypoint 2 is at 10, which leaves the 9.9 NM expected
    // for the connecting leg at the end.
    std::vector<StoredRoutePoint> east;
    for (int i = 0; i < 4; ++i)
        east.push_back(PointAt(static_cast<std::uint16_t>(i + 1),
                               geodesy::RhumbDirect(geodesy::RhumbDirect(w3, 180.0, 0.1), 90.0, 10.0 * i)));
    options.joined = true;
    LoadStoredRoute(*route, 5, east, options);
    // Two waypoints are kept in front of the joint and all four of the joined route follow: old
    // waypoint 3 is replaced by the new start, and old 4 and 5 disappear.
    ASSERT_EQ(+route->count, 2 + 4);
    // Kept waypoints still name route 4, so the buffer can hold waypoints from two stored routes
    // at once.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(+route->wp[i].storeId, 4u) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(+route->wp[2 + i].storeId, 5u) << i;
        EXPECT_EQ(+route->wp[2 + i].lat, EngineUnitsFromStore(east[i].point.lat)) << i;
    }
    // The leg from the kept part into the joined route is measured again.
    EXPECT_NEAR(route->wp[1].legDistance, 9.9, 0.01);
}

TEST_F(StoredRoutesTest, FindNearWaypointReachesTwoTenthsOfAMile) {
    LoadStoredRoute(*route, 4, RouteEast(3, 5.0), options);
    const geodesy::LatLon second = Position(route->wp[1]);
    // 0.19 and 0.21 NM enclose the limit of 0.2. The result is an index from 0, with -1 for no
    // hit; the neighbours are 5 NM away and cannot answer instead.
    EXPECT_EQ(FindNearWaypoint(*route, 3, geodesy::ToUnits(geodesy::RhumbDirect(second, 0.0, 0.19))), 1);
    EXPECT_EQ(FindNearWaypoint(*route, 3, geodesy::ToUnits(geodesy::RhumbDirect(second, 0.0, 0.21))), -1);
    // The second argument limits how many waypoints are searched. With 1, only index 0 is
    // considered, so even a position exactly on the second waypoint finds nothing.
    EXPECT_EQ(FindNearWaypoint(*route, 1, geodesy::ToUnits(second)), -1);
}

}  // namespace

namespace {

// Engine units as pixels: one pixel per 10000 units from the origin.
class PixelView : public ProjectionOnlyView {
public:
    // Pixel y grows with latitude, so north is downwards in these images. Test positions are pixel
    // numbers times 10000, which divide back without a remainder, and a point is never reported as
    // out of view.
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = p.lon / 10000;
        pixel.y = p.lat / 10000;
        return true;
    }
};

// The monitored primary route as drawn: "W n" labels, the next stop's "ETA" box, green
// corner marks (symbol 10) at waypoints behind the ship, red ahead, and the critical
// points' symbol 25 with their marks; the point the monitor blinks shows no green marks.
TEST(CurrentRouteDrawing, LabelsEtaBoxAndWarningMarks) {
    EnsureTestApplication();
    SetInitialOverlayColours();
    SymbolBitmap symbols;
    ASSERT_TRUE(symbols.Load(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / kSymbolBitmapFileName));
    const QColor red(255, 0, 0), green(0, 200, 0);
    // The palette entries get exactly the red and green that are counted later, since count()
    // compares whole colour values.
    symbols.SetPaletteEntry(kSymbolEntryCode1, RgbToTColor(255, 0, 0));
    symbols.SetPaletteEntry(kSymbolEntryCode3, RgbToTColor(0, 200, 0));

    auto route = std::make_unique<R_typ>();
    const QPoint at[] = {{100, 100}, {250, 100}, {400, 100}, {550, 100}};
    route->count = 4;
    route->mode = kRouteReady;
    for (int i = 0; i < 4; ++i) {
        route->wp[i].lon = at[i].x() * 10000;
        route->wp[i].lat = at[i].y() * 10000;
    }
    route->wp[0].cpUnit = 2;  // behind the ship: warned
    route->wp[1].cpUnit = 2;  // behind the ship too, and the one the monitor blinks
    route->wp[3].cpUnit = 2;  // ahead
    // The critical point lies in its own slots from FirstCriticalPointSlot on and has its own
    // counter, so count stays at the four real waypoints.
    route->extraCount = 1;
    WP_typ& passed = route->wp[FirstCriticalPointSlot];  // after waypoint 0: passed
    passed.cpUnit = 2;
    passed.pointNumber = 0;
    // Drawn at pixel (175, 250), well off the route line at y = 100, so the pixels counted there
    // come from the critical point alone.
    passed.lon = 175 * 10000;
    passed.lat = 250 * 10000;

    PixelView view;
    CurrentRouteScene scene;
    scene.view = &view;
    scene.symbols = &symbols;
    scene.clientRect = QRect(0, 0, 700, 400);
    scene.scaleStep = 10;
    scene.primary = true;
    // Waypoints 0 and 1 are thereby behind the ship and 3 ahead. Waypoint 2 has no cpUnit and must
    // stay without marks.
    scene.activeWaypoint = 2;
    scene.nextStopWaypoint = 3;
    scene.monitorGreenMarkWaypoint = 1;
    QImage image(700, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter's scope ends before the image is read, so all drawing is finished by then.
        QPainter painter(&image);
        DrawCurrentRoute(&painter, *route, scene);
    }
    // Counts exact matches in a square around the centre: half 3 covers 7 by 7 pixels.
    const auto count = [&image](QPoint centre, int half, const QColor& colour) {
        int n = 0;
        for (int y = centre.y() - half; y <= centre.y() + half; ++y)
            for (int x = centre.x() - half; x <= centre.x() + half; ++x)
                n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        return n;
    };
    const QPoint corners[] = {{-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
    for (const QPoint& d : corners) {
        EXPECT_GT(count(at[0] + d, 3, green), 0) << "warned waypoint, corner " << d.x() << "," << d.y();
        EXPECT_GT(count(at[3] + d, 3, red), 0) << "waypoint ahead, corner " << d.x() << "," << d.y();
        EXPECT_EQ(count(at[2] + d, 3, green) + count(at[2] + d, 3, red), 0) << "no warning at waypoint 3";
        EXPECT_EQ(count(at[1] + d, 3, green), 0) << "the blinking waypoint shows no green marks";
        EXPECT_GT(count(QPoint(175, 250) + d, 3, green), 0) << "passed critical point";
    }
    // Drawing also writes to the route: a warned point behind the ship gets its cpAcknowledged
    // flag set, while the one ahead keeps 0.
    EXPECT_EQ(+route->wp[0].cpAcknowledged, 1) << "waypoints behind the ship are warned";
    EXPECT_EQ(+route->wp[3].cpAcknowledged, 0);
    EXPECT_EQ(+passed.cpAcknowledged, 1);
    // This square reaches 6 pixels from the centre and the corner squares begin at 7, so the
    // corner marks cannot be mistaken for the symbol.
    EXPECT_GT(count(QPoint(175, 250), 6, green), 0) << "symbol 25 at the passed critical point";

    // Labels: "W n" above right of a waypoint; the next stop has the "ETA" box to the left
    // instead. Texts are smoothed: any pixel not white counts.
    const auto inRect = [&](QPoint p, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(p.x() + x, p.y() + y).rgb() != qRgb(255, 255, 255) ? 1 : 0;
        return n;
    };
    // Rectangles are offsets from the waypoint. The label's covers y from -28 to -15, above the
    // corner marks tested at -13 to -7, so the marks of waypoint 3 cannot fake a "W" label there.
    const QRect wText(5, -28, 26, 14), etaText(-18, -12, 9, 20);
    EXPECT_GT(inRect(at[0], wText), 0) << "W 1";
    EXPECT_EQ(inRect(at[3], wText), 0) << "no W label at the next stop";
    EXPECT_GT(inRect(at[3], etaText), 0) << "the ETA box";
}

// The "ETA" box takes the window colour of the scheme in use: at night it never glares white.
TEST(CurrentRouteDrawing, TheEtaBoxTakesTheSchemesWindowColour) {
    EnsureTestApplication();
    SetInitialOverlayColours();
    const QPalette before = QGuiApplication::palette();
    QPalette night = before;
    // Differs from both the black background and white, so an exact match can be counted as the
    // box.
    const QColor dark(30, 28, 26);
    night.setColor(QPalette::Base, dark);
    QGuiApplication::setPalette(night);

    auto route = std::make_unique<R_typ>();
    route->count = 2;
    route->mode = kRouteReady;
    const QPoint at[] = {{100, 100}, {300, 100}};
    for (int i = 0; i < 2; ++i) {
        route->wp[i].lon = at[i].x() * 10000;
        route->wp[i].lat = at[i].y() * 10000;
    }
    PixelView view;
    CurrentRouteScene scene;
    scene.view = &view;
    scene.clientRect = QRect(0, 0, 400, 200);
    scene.scaleStep = 10;
    scene.activeWaypoint = 1;
    scene.nextStopWaypoint = 1;
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    // A black ground is needed here because the test expects no white pixel at all around the
    // stop.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        DrawCurrentRoute(&painter, *route, scene);
    }
    // The palette belongs to the whole application, so it is put back right after drawing and
    // before the checks; later tests then see the old one.
    QGuiApplication::setPalette(before);
    int boxPixels = 0, whitePixels = 0;
    for (int y = at[1].y() - 16; y <= at[1].y() + 24; ++y) {
        for (int x = at[1].x() - 16; x <= at[1].x() + 30; ++x) {
            const QRgb p = image.pixel(x, y);
            boxPixels += p == dark.rgb() ? 1 : 0;
            whitePixels += p == qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    // A lower bound and not an exact size, because the text covers part of the box.
    EXPECT_GT(boxPixels, 20) << "the box in the scheme's window colour";
    EXPECT_EQ(whitePixels, 0);
}

}  // namespace
