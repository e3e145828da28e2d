// Stored objects on the running main window over the demo chart: a track recorded with
// the track button is drawn from the store again after a restart, and a stored route
// chosen as the current route is loaded into the route buffer by the static layer.
#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>

#include <cmath>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/StoredRoutes.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

namespace {

// Drives the main window by hand: the loop timers are stopped, and each poll sets
// OverlayRedrawPending and calls iTimers1Timer1 itself. Both tests put objects into the mariner
// store and then look for their effect, one as coloured pixels in the chart bitmap, the other in
// PrimaryRoute. The fixture clears RecordingTrackId before and after each test, because that
// global setting tells whether a track is being recorded. The window must be started before
// CentreOn, which works on its main chart view.
class StoredObjectsDrawingTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        ResetOwnShipState();
        SettingsRecord.RecordingTrackId = 0;
    }
    void TearDown() override {
        SettingsRecord.RecordingTrackId = 0;
        DemoChartWindowTest::TearDown();
    }

    // Centres the main view on a position and waits for its picture.
    static void CentreOn(TForm1& f, const geodesy::LatLon& at) {
        // A failed ASSERT here leaves only this helper; the calling test runs on with the view
        // where it was.
        IChartViewForDisplay* main = f.Chart()->DisplayView(ChartViewId::Main);
        ASSERT_NE(main, nullptr);
        IntPoint pixel;
        ASSERT_TRUE(main->PositionToPixel(geodesy::ToUnits(at), pixel));
        main->BeginUpdate();
        main->CenterOnPixel(pixel);
        main->EndUpdate(false);
    }
};

// Looks at a square of 2 * radius + 1 pixels a side, so radius 2 covers 25 pixels. Positions
// outside the image are skipped, and only an exact RGB match counts, so a blended edge pixel does
// not.
int CountColourNear(const QImage& image, int cx, int cy, int radius, const QColor& colour) {
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    return n;
}

TEST_F(StoredObjectsDrawingTest, ARecordedTrackIsDrawnAgainAfterARestart) {
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    StopLoopTimers(*form);
    form->AutoPressPending = false;

    // Record a track north-east across the demo harbour's approach.
    const geodesy::LatLon start{-40.530, -20.080};
    OwnShipState.position1Lat = start.lat;
    OwnShipState.position1Lon = start.lon;
    OwnPositionKnown = true;
    ClickControl(form.get(), "btnTrack");
    // Read while recording is on: the second click on the button sets this field back to 0, and
    // the id is needed to write the points and to read the header.
    const std::uint32_t id = SettingsRecord.RecordingTrackId;
    ASSERT_NE(id, 0u);
    for (std::uint16_t n = 0; n < 10; ++n) {
        // Points 0 to 9 lie 0.05 NM apart, so the last is 0.45 NM from the start, where the own
        // ship is put before recording ends.
        const geodesy::LatLon at = geodesy::RhumbDirect(start, 45.0, 0.05 * n);
        MarinerObjectPoint p{};
        p.id = id;
        p.number = n;
        p.lat = StoreUnitsFromDegrees(at.lat);
        p.lon = StoreUnitsFromDegrees(at.lon);
        ASSERT_TRUE(MarinerStore().WritePoint(p));
        // The points go straight into the store, so the recording's own count is kept in step by
        // hand.
        ++SettingsRecord.RecordingTrackPoints;
    }
    const geodesy::LatLon end = geodesy::RhumbDirect(start, 45.0, 0.45);
    OwnShipState.position1Lat = end.lat;
    OwnShipState.position1Lon = end.lon;
    ClickControl(form.get(), "btnTrack");
    ASSERT_EQ(+SettingsRecord.RecordingTrackId, 0u);
    MarinerObjectHeader h{};
    ASSERT_TRUE(MarinerStore().ReadHeader(id, h));
    // Colour 3 in the header is looked up as overlay colour 25; other values are used as they are.
    const QColor trackColour = OverlayColour(h.colour == 3 ? 25 : h.colour);

    // The old window is destroyed before the globals are reset, and the new one has only the
    // stored track to draw from.
    form.reset();
    ResetAppGlobals();
    ResetDisplayGlobals();
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    f.AutoPressPending = false;
    CentreOn(f, geodesy::RhumbDirect(start, 45.0, 0.2));
    QToolButton* trackBtn = f.ToolButton(QStringLiteral("TrackBtn"));
    ASSERT_NE(trackBtn, nullptr);
    trackBtn->setCheckable(true);
    trackBtn->setChecked(true);

    IChartViewForDisplay* main = f.Chart()->DisplayView(ChartViewId::Main);
    // 0.175 NM falls between point 3 at 0.15 and point 4 at 0.20, so the line joining them is
    // tested and not a point.
    const geodesy::LatLon middle = geodesy::RhumbDirect(start, 45.0, 0.175);
    IntPoint pixel;
    EXPECT_TRUE(WaitFor([&] {
        OverlayRedrawPending = true;
        f.iTimers1Timer1();
        // Worked out anew on each pass; the last value also serves the failure message and the
        // check with the button up.
        if (!main->PositionToPixel(geodesy::ToUnits(middle), pixel)) return false;
        return CountColourNear(f.Frame().ChartBitmap(), pixel.x, pixel.y, 2, trackColour) > 0;
    })) << "the stored track is not drawn at ("
        << pixel.x << "," << pixel.y << ")";

    // With the track button up the stored track is not drawn.
    trackBtn->setChecked(false);
    OverlayRedrawPending = true;
    f.iTimers1Timer1();
    EXPECT_TRUE(WaitFor([&] {
        OverlayRedrawPending = true;
        f.iTimers1Timer1();
        return CountColourNear(f.Frame().ChartBitmap(), pixel.x, pixel.y, 2, trackColour) == 0;
    })) << "the stored track is drawn with the track button up";
}

TEST_F(StoredObjectsDrawingTest, TheStaticLayerLoadsTheChosenStoredRoute) {
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    f.AutoPressPending = false;

    // A route of three waypoints in the store, as the route bar's drawing leaves it.
    const geodesy::LatLon start{-40.530, -20.080};
    MarinerObjectHeader h{};
    h.type = kObjectRoute;
    h.id = MarinerStore().AllocateObjectId(kObjectRoute);
    h.colour = kRouteColourOrdinary;
    h.startLat = StoreUnitsFromDegrees(start.lat);
    h.startLon = StoreUnitsFromDegrees(start.lon);
    ASSERT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);
    for (std::uint16_t n = 1; n <= 3; ++n) {
        // Waypoints 1 to 3 lie 0, 0.3 and 0.6 NM east of the start.
        const geodesy::LatLon at = geodesy::RhumbDirect(start, 90.0, 0.3 * (n - 1));
        MarinerObjectPoint p{};
        p.id = h.id;
        p.number = n;
        p.lat = StoreUnitsFromDegrees(at.lat);
        p.lon = StoreUnitsFromDegrees(at.lon);
        p.values[kRouteSpeed] = 80;
        // Only the first waypoint carries the check value, computed from the current safety
        // settings.
        if (n == 1) p.values[kRouteCheckValue] = RouteCheckValue(SettingsRecord.safety, SettingsRecord.ag_world != 0);
        ASSERT_TRUE(MarinerStore().WritePoint(p));
    }
    CentreOn(f, start);

    R_typ& route = PrimaryRoute;
    route.id = h.id;
    // Starting from an empty buffer, a count of 3 can only come from the load that loadPending
    // asks for.
    route.count = 0;
    route.mode = kRouteReady;
    route.loadPending = 1;
    EXPECT_TRUE(WaitFor([&] {
        OverlayRedrawPending = true;
        f.iTimers1Timer1();
        return route.loadPending == 0;
    })) << "the static layer did not load the route";
    ASSERT_EQ(+route.count, 3);
    EXPECT_EQ(+route.wp[2].speed, 80);
    // Two legs of 0.3 NM add up to 0.6; wp counts from 0, while the stored points count from 1.
    EXPECT_NEAR(route.wp[0].legDistance + route.wp[1].legDistance, 0.6, 0.01);
}

}  // namespace
