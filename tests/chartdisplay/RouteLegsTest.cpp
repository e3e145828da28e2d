/*
 * Tests the drawing of route legs, the polygons queued for the route check, the wheel-over point
 * and great-circle legs. A RouteFixture builds a route and has its turns calculated, the test
 * class supplies a fake view and a scene pointing at its own output fields, and the results are
 * read from a blank image's pixels, from those fields or from the queued polygons. For drawing
 * tests the order matters: centre the view, store the waypoint pixels for that view, then build
 * the scene, which copies the scale. Display globals and settings are shared between tests, so
 * SetUp resets them each time. The last tests swap the painter for one that records its calls, to
 * check which legs are asked for.
 */
#include "chartdisplay/RouteLegs.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"

namespace {

using geodesy::LatLon;
using geodesy::UnitPoint;

// Engine units per nautical mile of latitude.
constexpr double kUnitsPerNm = 1073741824.0 / 90.0 / 60.0;

// Engine units are turned back into degrees first; the result is the rhumb-line distance, the same
// measure the fixture uses for leg lengths.
double DistanceNm(const UnitPoint& a, const UnitPoint& b) {
    return geodesy::RhumbInverse(geodesy::FromUnits(a), geodesy::FromUnits(b)).distanceNm;
}

// A route near the equator (where the fake view's plain projection is true to shape)
// with the leg courses, distances and turn points the route table would give it.
struct RouteFixture {
    // Held on the heap and value-initialised, so whatever the constructor leaves unset starts at
    // its default. Scenes keep a raw pointer to it, so the fixture must outlive them.
    std::unique_ptr<R_typ> route = std::make_unique<R_typ>();

    // Lane and radius are in hundredths of a nautical mile: 20 and 30 mean a lane of 0.20 NM to
    // each side and a turn radius of 0.30 NM. They are set as the route's defaults, not per
    // waypoint.
    RouteFixture(const std::vector<LatLon>& points, int laneHundredths, int radiusHundredths, int mode = kRouteReady) {
        R_typ& r = *route;
        r.count = static_cast<std::int32_t>(points.size());
        r.mode = mode;
        r.defaultLane = static_cast<std::int16_t>(laneHundredths);
        r.defaultTurnRadius = static_cast<std::int16_t>(radiusHundredths);
        r.defaultSpeed = 120;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const UnitPoint u = geodesy::ToUnits(points[i]);
            r.wp[i].lon = u.lon;
            r.wp[i].lat = u.lat;
            // The course and distance of a leg are kept at the waypoint it leaves from, so the
            // last waypoint gets none.
            if (i + 1 < points.size()) {
                const geodesy::Inverse leg = geodesy::RhumbInverse(points[i], points[i + 1]);
                r.wp[i].legCourse = static_cast<float>(leg.courseDeg);
                r.wp[i].legDistance = static_cast<float>(leg.distanceNm);
            }
        }
        // SetUp clears the settings record, so the minimum radius has to be set here, before the
        // turns are calculated.
        SettingsRecord.minimumTurnRadius = 1;
        // CalcWaypointTurn is given a waypoint number but no route, so this route is made the
        // current one for the duration of the loop. The old pointer is put back afterwards;
        // otherwise the global would still point at this route once the fixture is gone. The loop
        // runs after all legs are filled in, since a turn lies between two of them.
        R_typ* kept = CurrentRoute;
        CurrentRoute = &r;
        for (int n = 0; n < r.count; ++n) CalcWaypointTurn(n, UnitPoint{});
        CurrentRoute = kept;
    }
    R_typ& operator*() { return *route; }
    const WP_typ& wp(int i) const { return route->wp[i]; }
    // The pixels of the waypoints as the static layer stores them.
    void StorePixels(const IChartViewForDisplay& view) {
        // The pixels hold for one view only: after CentreOn changes the centre or the scale, this
        // must be called again before a leg is drawn.
        for (int i = 0; i < route->count; ++i) {
            IntPoint p;
            view.PositionToPixel({route->wp[i].lon, route->wp[i].lat}, p);
            route->wp[i].screenX = p.x;
            route->wp[i].screenY = p.y;
        }
    }
};

// North 2 NM, then turning `turnDeg` to starboard for 2 NM more.
std::vector<LatLon> TwoLegs(double turnDeg) {
    // The turn is added to a course of due north, so turnDeg is also the course of the second leg;
    // a negative value turns to port. Waypoint 1 is the turn and waypoint 2 the end of the route.
    const LatLon a{1.0, 3.0};
    const LatLon b = geodesy::RhumbDirect(a, 0.0, 2.0);
    return {a, b, geodesy::RhumbDirect(b, turnDeg, 2.0)};
}

// Shared set-up and pixel helpers. The helpers take every pixel that is not pure white as painted,
// so tests must draw on an image from Blank.
class RouteLegsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        // Set after the initial colours, which would otherwise overwrite them. None of the four is
        // white, so whatever is drawn in them shows up in the pixel helpers.
        OverlayColors[25] = RgbToTColor(0, 160, 0);
        OverlayColors[26] = RgbToTColor(0, 0, 255);
        OverlayColors[27] = RgbToTColor(255, 0, 0);
        OverlayColors[28] = RgbToTColor(255, 0, 255);
        SettingsRecord = SettingsRecordData{};
    }

    // A view of about 100 pixels per NM centred on `centre`.
    void CentreOn(const LatLon& centre, double pixelsPerNm = 100.0) {
        // A larger pixelsPerNm zooms in. With 100, one pixel spans 198841 / 100, or about 1988
        // engine units, and a leg of 2 NM is 200 pixels long.
        view.centre = geodesy::ToUnits(centre);
        view.unitsPerPixel = kUnitsPerNm / pixelsPerNm;
    }
    // The scene gets addresses of the test's own fields, so what drawing writes there can be read
    // back afterwards. The scale is copied from the view at this moment, so CentreOn must come
    // first; a scene built earlier would keep the old one.
    RouteLegScene Scene(R_typ& route) {
        RouteLegScene s;
        s.route = &route;
        s.view = &view;
        s.pixelsPerMile = static_cast<float>(kUnitsPerNm / view.unitsPerPixel);
        s.clientRect = QRect(0, 0, 800, 600);
        s.lanesShown = true;
        s.wheelOverPoint = &wheelOverPoint;
        s.wheelOverAcross = &wheelOverAcross;
        s.greatCircleNearest = &greatCircleNearest;
        return s;
    }
    static QImage Blank() {
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    }
    // Looks at a square of 2 * around + 1 pixels a side, to allow for rounding of computed
    // positions. Places outside the image are skipped, so a point well off the image reads as not
    // painted.
    static bool Painted(const QImage& image, int x, int y, int around = 0) {
        for (int dx = -around; dx <= around; ++dx)
            for (int dy = -around; dy <= around; ++dy) {
                const QPoint p(x + dx, y + dy);
                if (image.rect().contains(p) && image.pixel(p) != qRgb(255, 255, 255)) return true;
            }
        return false;
    }
    static int PaintedCount(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) ++count;
        return count;
    }
    // Painted pixels farther than `margin` from the segment a-b.
    static int PaintedAwayFrom(const QImage& image, IntPoint a, IntPoint b, double margin) {
        int count = 0;
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
                // t is the foot of the perpendicular along a-b, held within 0 and 1 so that pixels
                // beyond an end are measured to that end. With a at (0,0) and b at (100,0), the
                // pixel (110,0) gives t = 1.1, held at 1, and a distance of 10. A segment without
                // length is measured from a.
                const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
                if (std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)) > margin) ++count;
            }
        return count;
    }
    IntPoint Px(const UnitPoint& p) const {
        IntPoint out;
        view.PositionToPixel(p, out);
        return out;
    }

    FakeChartView view;
    // The value 1 marks the point as not written: tests look for lon still being 1 to show that
    // drawing left it alone.
    UnitPoint wheelOverPoint{1, 1};
    bool wheelOverAcross = false;
    UnitPoint greatCircleNearest{1, 1};
};

// --- drawing ----------------------------------------------------------------------------------

TEST_F(RouteLegsTest, ALegOnOnePixelOrWithoutPixelIsNotDrawn) {
    RouteFixture route(TwoLegs(30.0), 20, 30);
    CentreOn(geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat}));
    struct Case {
        const char* name;
        double pixelsPerNm;
        bool clearNextPixel;
    };
    // At 0.0001 pixels per NM the 2 NM leg is 0.0002 pixels long, so both ends share a pixel. In
    // the second case the scale is normal, and the stored pixel (0,0) stands for a waypoint that
    // has none.
    const Case cases[] = {
        {"both waypoints on one pixel", 0.0001, false},
        {"next waypoint has no pixel yet", 100.0, true},
    };
    for (const Case& c : cases) {
        CentreOn(geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat}), c.pixelsPerNm);
        route.StorePixels(view);
        // Must follow StorePixels, which would fill the pixel in again.
        if (c.clearNextPixel) (*route).wp[1].screenX = (*route).wp[1].screenY = 0;
        QImage image = Blank();
        QPainter p(&image);
        DrawRouteLeg(&p, Scene(*route), 0, true, false);
        p.end();
        EXPECT_EQ(PaintedCount(image), 0) << c.name;
    }
}

TEST_F(RouteLegsTest, TheFirstLegHasNoTurnArcCornerOrWheelOver) {
    // A right-angle turn of radius 1 NM at waypoint 1: its arc bulges well off both legs.
    RouteFixture route(TwoLegs(90.0), 20, 100);
    // At 100 pixels per NM the arc has a radius of 100 pixels, and its middle lies 100 * (1 - cos
    // 45), about 29 pixels, from both legs. The lane edges are only 20 pixels out, so a painted
    // pixel there comes from the arc and not from an edge.
    CentreOn(geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat}));
    route.StorePixels(view);
    RouteLegScene scene = Scene(*route);
    scene.activeWaypoint = 0;
    scene.waypointPanelVisible = true;

    const IntPoint c = Px({route.wp(1).arcCentreLon, route.wp(1).arcCentreLat});
    const IntPoint s = Px({route.wp(1).turnStartLon, route.wp(1).turnStartLat});
    const IntPoint a = Px({route.wp(1).turnEndLon, route.wp(1).turnEndLat});
    // The middle of the turn arc: from the centre towards the middle of S and A.
    const double mx = (s.x + a.x) / 2.0 - c.x, my = (s.y + a.y) / 2.0 - c.y;
    // k stretches the vector from the centre to the middle of the chord until it reaches the arc.
    // For a right angle the chord's middle is about 70.7 pixels out, so k is about 1.41.
    const double radius = std::hypot(s.x - c.x, s.y - c.y), k = radius / std::hypot(mx, my);
    const int arcX = static_cast<int>(std::lround(c.x + mx * k)), arcY = static_cast<int>(std::lround(c.y + my * k));

    QImage first = Blank();
    {
        QPainter p(&first);
        DrawRouteLeg(&p, scene, 0, true, false);
    }
    EXPECT_FALSE(Painted(first, arcX, arcY, 3));
    EXPECT_EQ(wheelOverPoint.lon, 1) << "no wheel-over point for the first leg";
    EXPECT_FALSE(BuildRouteCheckPolygons(*route, 0).corner.has_value());

    // A fresh image, so that only the second leg's own marks are found at the place that was empty
    // for the first.
    QImage second = Blank();
    {
        QPainter p(&second);
        DrawRouteLeg(&p, scene, 1, true, false);
    }
    EXPECT_TRUE(Painted(second, arcX, arcY, 3)) << "the second leg draws the turn arc";
    EXPECT_TRUE(BuildRouteCheckPolygons(*route, 1).corner.has_value());
}

TEST_F(RouteLegsTest, WeatherWindowAtCoarseStepsDropsArrowsAndLabels) {
    // A long straight leg, so that the course/speed label fits along it.
    const LatLon start{1.0, 3.0};
    RouteFixture route({start, geodesy::RhumbDirect(start, 90.0, 5.0)}, 20, 30);
    // Centred on the middle of the leg, whose 5 NM take 500 of the image's 800 pixels, so both
    // ends are visible.
    CentreOn(geodesy::RhumbDirect(start, 90.0, 2.5));
    route.StorePixels(view);
    const IntPoint a = Px({route.wp(0).lon, route.wp(0).lat}), b = Px({route.wp(1).lon, route.wp(1).lat});
    struct Case {
        const char* name;
        bool weather;
        int step;
        bool decorated;
    };
    // Both conditions are needed to drop the decoration: the weather window must be shown and the
    // step be 15 or more. Steps 14 and 15 pin the limit from both sides.
    const Case cases[] = {
        {"weather window, step 15", true, 15, false},
        {"weather window, step 18", true, 18, false},
        {"weather window, step 14", true, 14, true},
        {"no weather window, step 15", false, 15, true},
    };
    for (const Case& c : cases) {
        RouteLegScene scene = Scene(*route);
        scene.infoLane = true;
        // With lanes shown, their edges would run 20 pixels from the leg and be counted as
        // decoration.
        scene.lanesShown = false;
        scene.weatherWindowVisible = c.weather;
        scene.scaleStep = c.step;
        QImage image = Blank();
        {
            QPainter p(&image);
            DrawRouteLeg(&p, scene, 0, true, false);
        }
        // Without this an image left wholly empty would pass as an undecorated leg.
        ASSERT_GT(PaintedCount(image), 0) << c.name;
        // Only the leg line (three 1-px lines within a pixel of each other) without them.
        EXPECT_EQ(PaintedAwayFrom(image, a, b, 2.5) > 0, c.decorated) << c.name;
    }
}

// Lanes are in hundredths of a mile, the radius in miles. With equal lanes the turn that still
// gets a Bezier corner shrinks as the radius grows: 80 degrees passes at 0.1 NM, while 45 fails at
// 0.3 and 30 fails at 0.6. Unequal lanes allow far sharper turns at the same 0.3 NM, with 100
// degrees passing and 115 failing.
TEST_F(RouteLegsTest, CornerStyleFollowsTurnRadiusAndLanes) {
    struct Case {
        const char* name;
        int previousLane, lane;
        double radiusNm, turnDeg;
        bool bezier;
    };
    const Case cases[] = {
        {"20 deg, R 0.3, equal lanes", 20, 20, 0.3, 20.0, true},
        {"45 deg, R 0.3, equal lanes", 20, 20, 0.3, 45.0, false},
        {"80 deg, R 0.1, equal lanes", 20, 20, 0.1, 80.0, true},
        {"30 deg, R 0.6, equal lanes", 20, 20, 0.6, 30.0, false},
        {"20 deg, R 0.3, unequal lanes", 20, 30, 0.3, 20.0, true},
        {"100 deg, R 0.3, unequal lanes", 20, 30, 0.3, 100.0, true},
        {"115 deg, R 0.3, unequal lanes", 20, 30, 0.3, 115.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BezierCorners(static_cast<std::uint16_t>(c.previousLane), static_cast<std::uint16_t>(c.lane),
                                c.radiusNm, c.turnDeg),
                  c.bezier)
            << c.name;
    }
}

TEST_F(RouteLegsTest, OuterArcCornersLieRPlusLFromTheTurnCentreOnEitherSide) {
    // Turns of 100 degrees (arc corners) with R 0.1 NM and lane 0.2 NM: the inner edges
    // cross, and the outer corner arc runs 0.3 NM from the turn centre, whichever side of
    // the ship it is on.
    for (const double turn : {100.0, -100.0}) {
        RouteFixture route(TwoLegs(turn), 20, 10);
        CentreOn(geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat}));
        route.StorePixels(view);
        QImage image = Blank();
        {
            QPainter p(&image);
            DrawRouteLeg(&p, Scene(*route), 1, true, false);
        }
        const IntPoint c = Px({route.wp(1).arcCentreLon, route.wp(1).arcCentreLat});
        const IntPoint s = Px({route.wp(1).turnStartLon, route.wp(1).turnStartLat});
        const IntPoint a = Px({route.wp(1).turnEndLon, route.wp(1).turnEndLat});
        // The unit vector points from the turn centre through the middle of the chord, which is
        // the direction of the waypoint. Whole-pixel inputs can tilt it by a few degrees, but that
        // only shifts the tested spots along arcs centred on the same point, so a search of 2
        // pixels is enough.
        const double ux = (s.x + a.x) / 2.0 - c.x, uy = (s.y + a.y) / 2.0 - c.y, len = std::hypot(ux, uy);
        const double ppm = kUnitsPerNm / view.unitsPerPixel;
        const auto at = [&](double nm) {
            return IntPoint{static_cast<int>(std::lround(c.x + ux / len * nm * ppm)),
                            static_cast<int>(std::lround(c.y + uy / len * nm * ppm))};
        };
        // At 100 pixels per NM these spots lie 30 and 10 pixels from the centre, for the outer
        // corner and the ship's own turn.
        const IntPoint outer = at(0.3), turnArc = at(0.1);
        EXPECT_TRUE(Painted(image, outer.x, outer.y, 2)) << "turn " << turn;
        EXPECT_TRUE(Painted(image, turnArc.x, turnArc.y, 2)) << "turn " << turn;
    }
}

// --- the route-check polygons ----------------------------------------------------------------

TEST_F(RouteLegsTest, CorridorLiesOneLaneEitherSideOfTheLeg) {
    // The corridor does not run from waypoint to waypoint but from the end of the turn at waypoint
    // 1 to the start of the turn at waypoint 2, leaving the turn itself to the corner polygon. Its
    // four points are not closed, unlike the corner's.
    RouteFixture route(TwoLegs(40.0), 25, 30);
    const LegCheckPolygons legs = BuildRouteCheckPolygons(*route, 1);
    ASSERT_TRUE(legs.corridor.has_value());
    const std::vector<UnitPoint>& q = legs.corridor->points;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FALSE(legs.corridor->corner);
    EXPECT_EQ(legs.corridor->leg, 1);
    const UnitPoint a{route.wp(1).turnEndLon, route.wp(1).turnEndLat};
    const UnitPoint b{route.wp(2).turnStartLon, route.wp(2).turnStartLat};
    // Starboard then port corners, 0.25 NM from the leg's ends, across the leg.
    for (const auto& [corner, end] : {std::pair{q[0], a}, std::pair{q[1], b}, std::pair{q[2], b}, std::pair{q[3], a}})
        EXPECT_NEAR(DistanceNm(corner, end), 0.25, 0.001);
    // The second leg runs at 40 degrees, so the starboard corner must bear 130 and the port corner
    // 310 from the leg's start. The fmod keeps a sum beyond 360 in the compass range.
    const double course = route.wp(1).legCourse;
    EXPECT_NEAR(geodesy::RhumbInverse(geodesy::FromUnits(a), geodesy::FromUnits(q[0])).courseDeg,
                std::fmod(course + 90.0, 360.0), 0.1);
    EXPECT_NEAR(geodesy::RhumbInverse(geodesy::FromUnits(a), geodesy::FromUnits(q[3])).courseDeg,
                std::fmod(course + 270.0, 360.0), 0.1);
}

TEST_F(RouteLegsTest, TurnCornerPolygonsFollowTheCornerStyle) {
    // Lane 0.2 NM. With R above L the inner edges meet the turn too and the polygon keeps
    // their two ends; with R below L they cross and the crossing stands for both.
    struct Case {
        const char* name;
        double turnDeg;
        int radius;  // 0.01 NM
        bool arc;
        bool innerCrossing;
    };
    const Case cases[] = {
        {"20 deg, R 0.3: Bezier control points", 20.0, 30, false, false},
        {"70 deg, R 0.3: arc points at R + L", 70.0, 30, true, false},
        {"70 deg to port, R 0.3: arc points at R + L", -70.0, 30, true, false},
        {"20 deg, R 0.1: Bezier, inner edges cross", 20.0, 10, false, true},
        {"100 deg to port, R 0.1: arc, inner edges cross", -100.0, 10, true, true},
    };
    for (const Case& c : cases) {
        RouteFixture route(TwoLegs(c.turnDeg), 20, c.radius);
        const LegCheckPolygons legs = BuildRouteCheckPolygons(*route, 1);
        ASSERT_TRUE(legs.corner.has_value()) << c.name;
        const std::vector<UnitPoint>& q = legs.corner->points;
        EXPECT_TRUE(legs.corner->corner) << c.name;
        EXPECT_EQ(legs.corner->leg, 1) << c.name;
        // Outer previous end, two curve points, outer current start, the inner side's
        // points, closed at the first point.
        ASSERT_EQ(q.size(), c.innerCrossing ? 6u : 7u) << c.name;
        EXPECT_TRUE(q.front().lon == q.back().lon && q.front().lat == q.back().lat) << c.name;
        const UnitPoint centre{route.wp(1).arcCentreLon, route.wp(1).arcCentreLat};
        const double r = c.radius * 0.01, rPlusL = r + 0.2;
        // The outer ends of both lanes are square to the legs at the turn's start and end, which
        // puts them R + L from its centre: 0.5 NM for R 0.3 and 0.3 NM for R 0.1.
        EXPECT_NEAR(DistanceNm(q[0], centre), rPlusL, 0.002) << c.name;
        EXPECT_NEAR(DistanceNm(q[3], centre), rPlusL, 0.002) << c.name;
        // The two middle points tell the styles apart. Arc points lie on the circle of radius R +
        // L itself, whereas Bezier control points must lie measurably outside it, by more than
        // 0.0005 NM.
        for (int i : {1, 2}) {
            const double d = DistanceNm(q[static_cast<std::size_t>(i)], centre);
            if (c.arc)
                EXPECT_NEAR(d, rPlusL, 0.002) << c.name << " point " << i;
            else
                EXPECT_GT(d, rPlusL + 0.0005) << c.name << " control point " << i << " lies outside the arc";
        }
        // The edges cross (L - R) / cos(turn / 2) from the centre. With R 0.1 and L 0.2 that is
        // about 0.102 NM for 20 degrees and 0.156 NM for 100, both above the limit of 0.098. The
        // second check only keeps the crossing from running far away from the waypoint.
        if (c.innerCrossing) {
            // The crossing lies L from both legs' lines, on the far side of the centre.
            EXPECT_GT(DistanceNm(q[4], centre), 0.2 - r - 0.002) << c.name;
            EXPECT_LT(DistanceNm(q[4], {route.wp(1).lon, route.wp(1).lat}), rPlusL * 4) << c.name;
        } else {
            // Both expressions are the absolute difference of R and L, the distance of the inner
            // lane edge from the centre: 0.1 NM for R 0.3.
            EXPECT_NEAR(DistanceNm(q[4], centre), 0.2 - r < 0 ? r - 0.2 : 0.2 - r, 0.002) << c.name;
            EXPECT_NEAR(DistanceNm(q[5], centre), std::fabs(r - 0.2), 0.002) << c.name;
        }
    }
}

TEST_F(RouteLegsTest, CheckPolygonsDoNotDependOnTheView) {
    RouteFixture route(TwoLegs(35.0), 20, 40);
    const LatLon wp1 = geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat});
    struct Case {
        const char* name;
        LatLon centre;
        double pixelsPerNm;
    };
    // The 2 NM legs are 6000 pixels long in the first view, far more than the image holds, and
    // about one pixel in the second. The first result serves as the reference for the others.
    const Case cases[] = {
        {"harbour scale", wp1, 3000.0},
        {"ocean scale", wp1, 0.5},
        {"waypoint 0 off the screen", geodesy::RhumbDirect(wp1, 45.0, 3.0), 400.0},
    };
    std::vector<std::vector<RouteCheckPolygon>> results;
    for (const Case& c : cases) {
        CentreOn(c.centre, c.pixelsPerNm);
        route.StorePixels(view);
        std::vector<RouteCheckPolygon> queued;
        RouteLegScene scene = Scene(*route);
        // The lambda keeps a reference to this round's list, so the scene must not be used after
        // the round ends. Returning true tells the drawing code that the polygon was accepted.
        scene.queue = [&queued](const RouteCheckPolygon& p) {
            queued.push_back(p);
            return true;
        };
        QImage image = Blank();
        QPainter p(&image);
        // The first leg has no corner, so the two legs queue three polygons.
        for (int n = 0; n + 1 < route.route->count; ++n) DrawRouteLeg(&p, scene, n, true, true);
        results.push_back(queued);
    }
    ASSERT_EQ(results[0].size(), 3u) << "corridor 0, corner 1, corridor 1";
    for (std::size_t i = 1; i < results.size(); ++i) {
        ASSERT_EQ(results[i].size(), results[0].size()) << cases[i].name;
        for (std::size_t k = 0; k < results[0].size(); ++k) {
            const RouteCheckPolygon &x = results[0][k], &y = results[i][k];
            EXPECT_EQ(x.leg, y.leg);
            EXPECT_EQ(x.corner, y.corner);
            ASSERT_EQ(x.points.size(), y.points.size()) << cases[i].name;
            for (std::size_t j = 0; j < x.points.size(); ++j) {
                // Positions are compared exactly, without tolerance, so any detour through rounded
                // screen pixels would show as a difference between the views.
                EXPECT_EQ(x.points[j].lon, y.points[j].lon) << cases[i].name;
                EXPECT_EQ(x.points[j].lat, y.points[j].lat) << cases[i].name;
            }
        }
    }
}

TEST_F(RouteLegsTest, LegsThatCannotBeQueuedAreMarkedNotChecked) {
    struct Case {
        const char* name;
        bool withQueue;
        bool acceptCorridor, acceptCorner;
        std::uint8_t before, after;  // check bits of waypoint 1
    };
    // The corridor and the corner each have their own mark, and refusing one does not set the
    // other's. Only these two marks are set or cleared by queueing: danger and caution found
    // earlier stay, as the last two cases show.
    const Case cases[] = {
        {"no view to queue on", false, false, false, 0x00, kCheckNotChecked | kCheckCornerNotChecked},
        {"worker refuses the corridor", true, false, true, 0x00, kCheckNotChecked},
        {"worker refuses the corner", true, true, false, kCheckDanger, kCheckDanger | kCheckCornerNotChecked},
        {"queued again: old marks cleared", true, true, true, kCheckNotChecked | kCheckCornerNotChecked | kCheckCaution,
         kCheckCaution},
    };
    for (const Case& c : cases) {
        RouteFixture route(TwoLegs(30.0), 20, 30);
        (*route).wp[1].checkBits = c.before;
        RouteLegScene scene = Scene(*route);
        scene.view = nullptr;  // queueing needs no view
        if (c.withQueue) {
            scene.queue = [&c](const RouteCheckPolygon& p) { return p.corner ? c.acceptCorner : c.acceptCorridor; };
        }
        // Neither painter nor view is given, so this also covers queueing a leg without drawing
        // it.
        DrawRouteLeg(nullptr, scene, 1, true, true);
        EXPECT_EQ(route.wp(1).checkBits, c.after) << c.name;
    }
}

// --- wheel-over --------------------------------------------------------------------------------

TEST_F(RouteLegsTest, WheelOverPointAndDirection) {
    struct Case {
        const char* name;
        double turnDeg;
        int active;  // waypoint steered to
        int leg;
        int setting;  // 0.01 NM
        bool across;
        bool pointSet;
        const char* from;  // "turn start" of waypoint 1 or "final" waypoint
    };
    // The across flag and the point are separate results. A turn of 60 degrees with a setting only
    // clears the flag, while the across cases also place the point, measured from the turn's start
    // or, at the end of the route, from the last waypoint. The setting of -1 stands for none and
    // gives a distance of 0.
    const Case cases[] = {
        {"small turn: across the leg", 10.0, 1, 1, 30, true, true, "turn start"},
        {"large turn: along the new leg", 60.0, 1, 1, 30, false, false, ""},
        {"large turn, no setting: across", 60.0, 1, 1, -1, true, true, "turn start"},
        {"final waypoint: across the last leg", 60.0, 2, 1, 30, true, true, "final"},
        {"not the active waypoint: nothing", 10.0, 2, 0, 30, false, false, ""},
    };
    for (const Case& c : cases) {
        RouteFixture route(TwoLegs(c.turnDeg), 20, 30);
        CentreOn(geodesy::FromUnits({route.wp(1).lon, route.wp(1).lat}));
        route.StorePixels(view);
        RouteLegScene scene = Scene(*route);
        scene.primary = true;
        scene.activeWaypoint = c.active;
        scene.wheelOverSetting = c.setting;
        wheelOverPoint = {1, 1};
        // Starts as the opposite of the expected value, so the check passes only if drawing really
        // wrote the flag.
        wheelOverAcross = !c.across;
        QImage image = Blank();
        QPainter p(&image);
        DrawRouteLeg(&p, scene, c.leg, true, false);
        p.end();
        // The word "nothing" in the case's name decides which checks run, so renaming a case can
        // change what is tested.
        if (std::string(c.name).find("nothing") != std::string::npos) {
            EXPECT_EQ(wheelOverPoint.lon, 1) << c.name;
            continue;
        }
        EXPECT_EQ(wheelOverAcross, c.across) << c.name;
        if (!c.pointSet) {
            EXPECT_EQ(wheelOverPoint.lon, 1) << c.name << ": the point keeps its value";
            continue;
        }
        const UnitPoint from = std::string(c.from) == "final"
                                   ? UnitPoint{route.wp(2).lon, route.wp(2).lat}
                                   : UnitPoint{route.wp(1).turnStartLon, route.wp(1).turnStartLat};
        // A setting of 30 means 0.30 NM from the reference point; -1 is raised to 0, so the point
        // must then be the turn start itself.
        EXPECT_NEAR(DistanceNm(wheelOverPoint, from), std::max(c.setting, 0) * 0.01, 0.001) << c.name;
    }
}

// --- great circle ------------------------------------------------------------------------------

TEST_F(RouteLegsTest, GreatCircleLegsAreCutIntoPiecesOfAtMost300Nm) {
    const LatLon from{40.0, -10.0};
    struct Case {
        const char* name;
        double distanceNm;
        std::size_t points;
    };
    // The counts fit one piece more than the whole 300s in the distance: 700 gives 2 + 1 = 3
    // pieces and 3000 gives 10 + 1 = 11. There is one point more than there are pieces.
    const Case cases[] = {
        {"250 NM: one piece", 250.0, 2},
        {"700 NM: three pieces", 700.0, 4},
        {"3000 NM: eleven pieces", 3000.0, 12},
    };
    for (const Case& c : cases) {
        const LatLon to = geodesy::GreatCircleDirect(from, 60.0, c.distanceNm);
        const std::vector<LatLon> points = GreatCirclePoints(from, to);
        ASSERT_EQ(points.size(), c.points) << c.name;
        // The pieces add up to the direct distance only if no point strays from the great circle,
        // as any detour would make the sum longer.
        double sum = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            sum += geodesy::GreatCircleInverse(points[i - 1], points[i]).distanceNm;
        EXPECT_NEAR(sum, c.distanceNm, 0.01) << c.name << ": the points lie on the great circle";
        EXPECT_NEAR(points.back().lat, to.lat, 1e-9);
    }
}

TEST_F(RouteLegsTest, GreatCircleLegDrawsOrHandsBackToTheStraightPainter) {
    const LatLon from{40.0, -10.0};
    RouteFixture shortLeg({from, geodesy::GreatCircleDirect(from, 60.0, 250.0)}, 20, 30);
    RouteFixture longLeg({from, geodesy::GreatCircleDirect(from, 60.0, 700.0)}, 20, 30);
    CentreOn(geodesy::GreatCircleDirect(from, 60.0, 350.0), 0.5);

    QImage image = Blank();
    QPainter p(&image);
    // A leg of 250 NM is a single piece, so the call returns false and must leave the image
    // untouched; the caller then draws the leg as a straight one.
    EXPECT_FALSE(DrawGreatCircleLeg(&p, Scene(*shortLeg), 0, 2));
    p.end();
    EXPECT_EQ(PaintedCount(image), 0);

    // The own ship by the second great-circle point: that point is the nearest.
    const LatLon second = GreatCirclePoints(from, geodesy::GreatCircleDirect(from, 60.0, 700.0))[1];
    RouteLegScene scene = Scene(*longLeg);
    // Only 5 NM off the second point. Three pieces of at most 300 NM make up the 700, so each is
    // at least 100 NM long and no other point can be nearer.
    scene.ownShip = geodesy::ToUnits(geodesy::RhumbDirect(second, 150.0, 5.0));
    QImage drawn = Blank();
    QPainter q(&drawn);
    EXPECT_TRUE(DrawGreatCircleLeg(&q, scene, 0, 2));
    q.end();
    EXPECT_GT(PaintedCount(drawn), 0);
    const UnitPoint expected = geodesy::ToUnits(second);
    EXPECT_EQ(greatCircleNearest.lon, expected.lon);
    EXPECT_EQ(greatCircleNearest.lat, expected.lat);
}

// --- the legs of the current route -------------------------------------------------------------

class RecordingLegDrawing : public IRouteLegDrawing {
public:
    // Each call is kept as text in the order it came, flags included, so one comparison checks
    // which legs were drawn, how and in what sequence.
    std::vector<std::string> calls;
    // The answer given to the caller: false plays a great-circle leg that was refused, which must
    // bring a straight call for the same leg.
    bool greatCircleDraws = true;
    void DrawRouteLeg(QPainter*, int n, bool withCorridor, bool queueForCheck) override {
        calls.push_back("leg " + std::to_string(n) + (withCorridor ? " corridor" : "") +
                        (queueForCheck ? " queue" : ""));
    }
    bool DrawGreatCircleLeg(QPainter*, int n, int width) override {
        calls.push_back("gc " + std::to_string(n) + " width " + std::to_string(width));
        return greatCircleDraws;
    }
};

TEST_F(RouteLegsTest, CurrentRouteLegsFollowTheRouteMode) {
    struct Case {
        const char* name;
        int mode;
        int entering, moving;
        bool greatCircleDraws;
        std::vector<std::string> calls;
    };
    // Seven waypoints make legs 0 to 5. While drawing with point 5 being entered, only legs below
    // 5 - 2 = 3 appear; while editing with waypoint 5 being moved, only those below 5 - 3 = 2.
    // None of the expected texts ends in "queue", so these calls must never ask for a route check.
    const Case cases[] = {
        {"complete route, leg 1 great circle",
         kRouteReady,
         0,
         -1,
         true,
         {"leg 0 corridor", "gc 1 width 2", "leg 2 corridor", "leg 3 corridor", "leg 4 corridor", "leg 5 corridor"}},
        {"great circle refused: straight",
         kRouteReady,
         0,
         -1,
         false,
         {"leg 0 corridor", "gc 1 width 2", "leg 1 corridor", "leg 2 corridor", "leg 3 corridor", "leg 4 corridor",
          "leg 5 corridor"}},
        {"drawing: legs before the last two points",
         kRouteDrawing,
         5,
         -1,
         true,
         {"leg 0 corridor", "gc 1 width 2", "leg 2 corridor"}},
        {"editing: not the moved waypoint and the three before",
         kRouteEditing,
         0,
         5,
         true,
         {"leg 0 corridor", "gc 1 width 2"}},
    };
    for (const Case& c : cases) {
        R_typ route{};
        route.count = 7;
        route.mode = c.mode;
        // The type is kept at the waypoint the leg leaves from, so only leg 1 is tried as a great
        // circle.
        route.wp[1].legType = 1;
        RecordingLegDrawing drawing;
        drawing.greatCircleDraws = c.greatCircleDraws;
        DrawCurrentRouteLegs(nullptr, route, c.entering, c.moving, drawing);
        EXPECT_EQ(drawing.calls, c.calls) << c.name;
    }
}

TEST_F(RouteLegsTest, InstalledPaintersAreReachedAndNullSafe) {
    RecordingLegDrawing drawing;
    EXPECT_FALSE(RouteLegDrawing().DrawGreatCircleLeg(nullptr, 0, 2));
    RouteLegDrawing().DrawRouteLeg(nullptr, 0, true, false);  // nothing installed: nothing happens
    // Installing returns the painter that was there before. It has to be put back at the end,
    // because the global would otherwise keep pointing at a local object that is gone. The single
    // recorded call shows that the two earlier ones did not reach it.
    IRouteLegDrawing* previous = SetRouteLegDrawing(&drawing);
    RouteLegDrawing().DrawRouteLeg(nullptr, 3, true, false);
    EXPECT_EQ(drawing.calls, std::vector<std::string>{"leg 3 corridor"});
    SetRouteLegDrawing(previous);
}

}  // namespace
