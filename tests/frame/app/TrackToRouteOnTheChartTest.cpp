// A track saved from the past tracks window becomes a route where it is drawn: with
// "Track to route" allowed, Route > Select and a click on the saved track make a stored
// route of its corners, and that route is loaded, drawn and followed as the current route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <QImage>
#include <QTest>
#include <QToolButton>

#include "RunningWorkstation.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "mariner/MarinerRecords.h"
#include "mariner/TQueryDlg.h"
#include "routes/RouteState.h"
#include "tests/support/OffscreenScreen.h"

namespace {

using namespace runningworkstation;

class TrackToRouteOnTheChartTest : public RunningWorkstationFixture {
protected:
    // The bridge screen, where the past tracks window is seen whole.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1280, 1024)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RunningWorkstationFixture::SetUp();
    }
    QToolButton* Button(QWidget* window, const char* name) {
        return window->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // The past tracks window from the tool bar's Track button.
    void OpenTracksWindow() {
        if (!TrackDlg->isVisible())
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("TrackBtn"))));
        ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    }
    QWidget* TrackControl(const char* name) { return TrackDlg->findChild<QWidget*>(QString::fromLatin1(name)); }
    // The share of the points along a..b (in steps of 2 pixels, the ends left out) that
    // have a pixel of `colour` within a pixel of them on the frame as drawn.
    double ShareInColour(IntPoint a, IntPoint b, QRgb colour) {
        const QImage image = form->Frame().FrameBitmap();
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 2;
        int samples = 0, hits = 0;
        for (int s = steps / 5; s <= steps - steps / 5; ++s, ++samples) {
            const int x = a.x + (b.x - a.x) * s / steps, y = a.y + (b.y - a.y) * s / steps;
            hits += DrawnWithinAPixel(image, x, y, colour) ? 1 : 0;
        }
        return samples > 0 ? static_cast<double>(hits) / samples : 0.0;
    }
};

// The ship sails east, then turns north-east; the recent track is saved, and a click on
// its first leg during the route selection makes a route of the three corners.
TEST_F(TrackToRouteOnTheChartTest, AClickOnTheSavedTrackDuringTheRouteSelectionMakesAndFollowsARouteOfItsCorners) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());
    ASSERT_GT(PixelsPerMile, 0.0f);

    // Legs of about 70 pixels: each fix is a point of the ring.
    const double step = 70.0 / PixelsPerMile;
    std::vector<geodesy::LatLon> corners{{kStartLat, kStartLon}};
    geodesy::LatLon at{kStartLat, kStartLon};
    for (int i = 0; i < 8; ++i) {
        const double course = i < 4 ? 90.0 : 45.0;
        at = geodesy::RhumbDirect(at, course, step);
        if (i == 3 || i == 7) corners.push_back(at);
        ASSERT_TRUE(Fix(at.lat, at.lon, course, 8.0)) << "fix " << i;
    }
    ASSERT_TRUE(CurrentPicture());

    // Past tracks: the conversion allowed within 0.05 NM, the recent track saved.
    ASSERT_NO_FATAL_FAILURE(OpenTracksWindow());
    ASSERT_TRUE(testsupport::ClickVisible(TrackControl("ckTrack2Route")));
    ASSERT_EQ(+SettingsRecord.trackToRouteOn, 1);
    QToolButton* up = Button(TrackControl("udTrackConv"), "up");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(testsupport::ClickVisible(up));
    ASSERT_EQ(+SettingsRecord.trackToRouteSetting, 5);
    ASSERT_TRUE(testsupport::ClickVisible(TrackControl("btnSave")));
    // The save is done with the ship's next point; the saved track is then named in the
    // object information window, closed with OK.
    ASSERT_TRUE(Fix(at.lat, at.lon, 45.0, 8.0));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return QueryDlg->isVisible();
    }));
    const MarinerObjectHeader saved = PickedHeader;
    ASSERT_EQ(+saved.type, kObjectTrack) << "the saved track is not what the window names";
    ASSERT_TRUE(testsupport::ClickVisible(QueryDlg->OKBtn));
    ASSERT_TRUE(f.ToolButton(QStringLiteral("TrackBtn"))->isChecked()) << "the stored tracks are shown";

    // Route > Select.
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(WaitFor([&] { return f.RouteBar->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(f.BarButton(QStringLiteral("btnPickRt"))));
    ASSERT_EQ(ObjectSelectMode, kSelectRoute);
    f.iTimers1Timer1();
    ASSERT_TRUE(CurrentPicture());

    const QRgb routeColour = OverlayColour(27).rgb();
    const auto pixelOf = [&f](const geodesy::LatLon& p) {
        IntPoint pixel;
        EXPECT_TRUE(f.Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits(p), pixel));
        return pixel;
    };
    ASSERT_LT(ShareInColour(pixelOf(corners[0]), pixelOf(corners[1]), routeColour), 0.2)
        << "the route's colour lies along the track before any route is made";

    // The middle of the first leg, where the saved track is drawn.
    const geodesy::LatLon middle = geodesy::RhumbDirect(corners[0], 90.0, 2.0 * step);
    const IntPoint pixel = pixelOf(middle);
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(pixel.x, pixel.y)));
    EXPECT_EQ(ObjectSelectMode, kSelectNone) << "the click selected nothing";

    // A new stored route of the track's three corners, loaded as the current route,
    // drawn on the chart in the route's colour and followed on the monitoring panel.
    ASSERT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer1();
            return PrimaryRoute.count > 0 && f.WpPanel->isVisible();
        },
        10000))
        << "the route is not followed (route id " << PrimaryRoute.id << ", " << PrimaryRoute.count << " waypoints)";
    MarinerObjectHeader route{};
    ASSERT_TRUE(MarinerStore().ReadHeader(PrimaryRoute.id, route));
    EXPECT_EQ(+route.type, kObjectRoute);
    EXPECT_NE(route.id, saved.id);
    ASSERT_EQ(PrimaryRoute.count, 3);
    for (int i = 0; i < 3; ++i) {
        const geodesy::LatLon wp =
            geodesy::FromUnits(geodesy::UnitPoint{PrimaryRoute.wp[i].lon, PrimaryRoute.wp[i].lat});
        EXPECT_LT(DistanceNm(wp.lat, wp.lon, corners[i].lat, corners[i].lon), 0.05) << "waypoint " << i + 1;
    }
    ASSERT_TRUE(CurrentPicture());
    EXPECT_GT(ShareInColour(pixelOf(corners[0]), pixelOf(corners[1]), routeColour), 0.8)
        << "the first leg is not drawn";
}

}  // namespace
