/*
 * Checks when the mini map has to be turned or moved so that the course points up and the ship
 * stands below the centre. Tables feed DecideMiniMapCourseUp and compare its flag, the new
 * rotation and the pixel that is to become the centre. That pixel belongs to the view before the
 * turn, so the last test converts it to a position with the old transform and builds the rotated
 * view around it. The ship's geographic position stays fixed meanwhile, which lets the test
 * compare where it lands on screen.
 */
#include "chartdisplay/MiniMapCourseUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"

namespace {

// 165 x 230 pixels: the ship stands 100 pixels (10/23 of 230) below the centre
// (115), so at y 215; the band is x 70..95 around the centre 82; the line it may
// sail up to is y 130.
MiniMapCourseUpInput Settled() {
    // Course, heading and map rotation agree here, so no turn is due, and a test that changes one
    // field sees the effect of that field alone.
    MiniMapCourseUpInput in;
    in.width = 165;
    in.height = 230;
    in.ownPositionKnown = true;
    in.ownShipPixel = {82, 215};
    in.sogKn = 10.0f;
    in.cogDeg = 45.0f;
    in.headingDeg = 45.0f;
    in.rotationDeg = 45.0f;
    return in;
}

TEST(MiniMapCourseUp, WhenToTurnAndWhereToCentre) {
    struct Case {
        const char* name;
        IntPoint ship;
        float sog, cog, heading, rotation;
        bool apply;
        float newRotation;
        IntPoint newCentre;
    };
    // The new centre lies 100 pixels from the ship along the course, measured on the map as it is
    // still rotated. At 1 kn with heading 90 and rotation 45 that is 45 degrees right of up: x =
    // 82 + 70.7 = 153 and y = 215 - 70.7 = 144, rounded.
    const Case cases[] = {
        {"settled ship stays", {82, 215}, 10, 45, 45, 45, false, 0, {}},
        {"on the line it may sail up to", {82, 130}, 10, 45, 45, 45, false, 0, {}},
        {"sailed past the line", {82, 129}, 10, 45, 45, 45, true, 45, {82, 29}},
        {"a slow ship is not moved up", {82, 100}, 0.5f, 200, 45, 45, false, 0, {}},
        {"band's left edge", {70, 215}, 10, 45, 45, 45, false, 0, {}},
        {"left of the band", {69, 215}, 10, 45, 45, 45, true, 45, {69, 115}},
        {"band's right edge", {95, 215}, 10, 45, 45, 45, false, 0, {}},
        {"right of the band", {96, 215}, 10, 45, 45, 45, true, 45, {96, 115}},
        {"below the mini map", {82, 230}, 10, 45, 45, 45, true, 45, {82, 130}},
        {"course 10 degrees off stays", {82, 215}, 10, 55, 55, 45, false, 0, {}},
        // sin 11 = 0.1908, cos 11 = 0.9816
        {"course 11 degrees off turns", {82, 215}, 10, 56, 56, 45, true, 56, {101, 117}},
        {"10 degrees across north stays", {82, 215}, 10, 355, 355, 5, false, 0, {}},
        {"11 degrees across north turns", {82, 215}, 10, 354, 354, 5, true, 354, {63, 117}},
        {"at 1 kn the heading counts", {82, 215}, 1.0f, 200, 90, 45, true, 90, {153, 144}},
        {"north-up map turns to east", {82, 115}, 10, 90, 90, 0, true, 90, {182, 115}},
        {"course 360 is rotation 0", {82, 215}, 10, 360, 360, 45, true, 0, {11, 144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniMapCourseUpInput in = Settled();
        in.ownShipPixel = c.ship;
        in.sogKn = c.sog;
        in.cogDeg = c.cog;
        in.headingDeg = c.heading;
        in.rotationDeg = c.rotation;
        const MiniMapCourseUp d = DecideMiniMapCourseUp(in);
        ASSERT_EQ(d.apply, c.apply);
        // Without a move the table's rotation and centre are mere fillers, so they are not
        // compared.
        if (!c.apply) continue;
        EXPECT_FLOAT_EQ(d.rotationDeg, c.newRotation);
        EXPECT_EQ(d.newCentre.x, c.newCentre.x);
        EXPECT_EQ(d.newCentre.y, c.newCentre.y);
    }
}

TEST(MiniMapCourseUp, NothingWithoutAMapOrAPosition) {
    struct Case {
        const char* name;
        void (*change)(MiniMapCourseUpInput&);
    };
    const Case cases[] = {
        {"10 pixels high", [](MiniMapCourseUpInput& in) { in.height = 10; }},
        {"no width", [](MiniMapCourseUpInput& in) { in.width = 0; }},
        {"no own position", [](MiniMapCourseUpInput& in) { in.ownPositionKnown = false; }},
        {"course not a number", [](MiniMapCourseUpInput& in) { in.cogDeg = std::numeric_limits<float>::quiet_NaN(); }},
        {"rotation not a number",
         [](MiniMapCourseUpInput& in) { in.rotationDeg = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        MiniMapCourseUpInput in = Settled();
        // Pixel (0, 0) is left of the band and above the line at y 130, so a false result must
        // come from the input that the case spoils.
        in.ownShipPixel = {0, 0};  // would move the map
        c.change(in);
        EXPECT_FALSE(DecideMiniMapCourseUp(in).apply) << c.name;
    }
}

// Applies a decision the way the frame does (centre on the pixel, then rotate) to the
// chart engine's own view transform, and checks where the ship and the water ahead end up.
TEST(MiniMapCourseUp, AppliedToAViewTheCourseIsUpAndTheShipBelowTheCentre) {
    const int w = 165, h = 230;
    chartengine::TGeoProjectionInit init;
    init.scale = 200000;
    init.centreLon = geodesy::LonToUnits(10.0);
    init.centreLat = geodesy::LatToUnits(54.5);
    init.densityX = init.densityY = 3780;
    struct Case {
        float rotation, cog;
        QPointF ship;
    };
    // The course is 90, 105, 20 and 80 degrees off the rotation, the third across north. Each is
    // over the 10 degrees that are tolerated, so a decision to move is due whatever the ship's
    // pixel is.
    const Case cases[] = {{0, 90, {82, 115}}, {45, 300, {60, 40}}, {350, 10, {82, 215}}, {120, 200, {150, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " cog " << c.cog);
        const chartengine::ViewTransform before(init, c.rotation, w, h);
        // The position is taken through the old view and kept, because the pixel loses its meaning
        // once the view changes.
        const geodesy::UnitPoint ship = before.WindowToPosition(c.ship);

        MiniMapCourseUpInput in;
        in.width = w;
        in.height = h;
        in.ownPositionKnown = true;
        in.ownShipPixel = {int(c.ship.x()), int(c.ship.y())};
        // At 12 kn the course has to decide; the heading is left at its default, so a decision
        // based on it would not turn the course up.
        in.sogKn = 12.0f;
        in.cogDeg = c.cog;
        in.rotationDeg = c.rotation;
        const MiniMapCourseUp d = DecideMiniMapCourseUp(in);
        ASSERT_TRUE(d.apply);

        // The old view must do this conversion, since the decision names a pixel of the map before
        // it is turned.
        const geodesy::UnitPoint centre = before.WindowToPosition(QPointF(d.newCentre.x, d.newCentre.y));
        chartengine::TGeoProjectionInit moved = init;
        moved.centreLon = centre.lon;
        moved.centreLat = centre.lat;
        const chartengine::ViewTransform after(moved, d.rotationDeg, w, h);

        const QPointF shipAfter = after.PositionToWindow(ship);
        EXPECT_NEAR(shipAfter.x(), w / 2.0, 1.0);
        // For 230 pixels this is 115 + 100 = 215. One pixel of tolerance covers the whole-pixel
        // centre of the decision.
        EXPECT_NEAR(shipAfter.y(), h / 2.0 + h * 10.0 / 23.0, 1.0);

        // A point 0.5 NM ahead along the course lies straight up from the ship.
        const geodesy::LatLon ahead = geodesy::RhumbDirect(geodesy::FromUnits(ship), c.cog, 0.5);
        const QPointF aheadAfter = after.PositionToWindow(geodesy::ToUnits(ahead));
        EXPECT_LT(aheadAfter.y(), shipAfter.y() - 5.0);
        // The sideways error may be 2 percent of the distance upwards, an angle of a little over
        // one degree.
        EXPECT_NEAR(aheadAfter.x(), shipAfter.x(), 0.02 * (shipAfter.y() - aheadAfter.y()));
    }
}

}  // namespace
