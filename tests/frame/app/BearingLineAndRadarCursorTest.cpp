// A direction finder's bearing and a radar's cursor reach the chart: sent to network
// input 1 as the devices send them, they appear in the frame over the chart, the
// bearing as a long line from the own ship, the cursor as a cross where it points.
#include <gtest/gtest.h>

#include <cmath>

#include "AppTestSupport.h"
#include "CrossPixels.h"
#include "RunningWorkstation.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/TForm1.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

namespace {

using namespace runningworkstation;

class BearingLineAndRadarCursorTest : public RunningWorkstationFixture {
protected:
    // Pixels of `colour` within a pixel of the ray from `origin` along `degrees`
    // (clockwise from the top of the screen), between `from` and `to` pixels out.
    static int OnRay(const QImage& image, IntPoint origin, double degrees, int from, int to, QRgb colour) {
        int hits = 0;
        const double a = degrees * M_PI / 180.0;
        for (int r = from; r <= to; ++r) {
            const int x = origin.x + static_cast<int>(std::lround(r * std::sin(a)));
            const int y = origin.y - static_cast<int>(std::lround(r * std::cos(a)));
            hits += DrawnWithinAPixel(image, x, y, colour) ? 1 : 0;
        }
        return hits;
    }
    // Display ticks until `seen` holds on the frame.
    bool FrameShows(const std::function<bool(const QImage&)>& seen) {
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                return seen(form->Frame().FrameBitmap());
            },
            10000);
    }
};

TEST_F(BearingLineAndRadarCursorTest, TheDirectionFindersBearingIsALineFromTheShip) {
    TForm1& f = Start(WithHeadingSensor);
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(Fix(kStartLat, kStartLon, 90.0, 8.0, 30.0));
    ASSERT_TRUE(NextPicture());
    const QRgb line = OverlayColour(1).rgb();
    // Relative bearing 123 on heading 30: the line points 153 on the north-up chart.
    const double along = 30.0 + 123.0 - f.Frame().chartRotation;
    const int before = OnRay(f.Frame().FrameBitmap(), OwnShipPixel, along, 40, 240, line);

    Send(Sentence("GPBRG,1,2,3,123,X"));
    ASSERT_TRUE(FrameShows([&](const QImage& frame) { return OnRay(frame, OwnShipPixel, along, 40, 240, line) > 80; }))
        << "no bearing line (" << before << " pixels of its colour there before)";
    // It is a line along the bearing, not the colour all around the ship.
    EXPECT_LT(OnRay(f.Frame().FrameBitmap(), OwnShipPixel, along + 90.0, 40, 240, line), 40);
    EXPECT_LT(OnRay(f.Frame().FrameBitmap(), OwnShipPixel, along + 180.0, 40, 240, line), 40);

    // The bearing ages out with the device's silence, and the line goes.
    EXPECT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer3();
            f.iTimers1Timer1();
            return OnRay(f.Frame().FrameBitmap(), OwnShipPixel, along, 40, 240, line) < 40;
        },
        20000));
}

TEST_F(BearingLineAndRadarCursorTest, TheRadarCursorIsACrossWhereItPoints) {
    TForm1& f = Start([](SettingsRecordData& s) {
        s.sensor_port[9] = 13;  // radar 1's cursor on network input 1
        s.sensor_id[9] = 1;
    });
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    ASSERT_TRUE(NextPicture());
    ASSERT_GT(PixelsPerMile, 0.0f);
    // About 120 pixels north-east of the ship.
    const double rangeNm = std::round(120.0 / PixelsPerMile * 100.0) / 100.0;
    char body[96];
    std::snprintf(body, sizeof body, "RARSD,0,0,0,0,0,0,0,0,%.2f,45.0,3,N,N", rangeNm);
    Send(Sentence(body));
    ASSERT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer1();
            return f.Frame().ownShip.radarCursorRange100 > 0;
        },
        10000))
        << "the cursor never reached the frame's copy of the own ship";

    const geodesy::LatLon antenna{geodesy::UnitsToDegrees(f.Frame().ownShip.radarAntenna.lat),
                                  geodesy::UnitsToDegrees(f.Frame().ownShip.radarAntenna.lon)};
    const geodesy::LatLon at = geodesy::RhumbDirect(antenna, 45.0, rangeNm);
    IntPoint centre;
    ASSERT_TRUE(f.Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits(at), centre));
    EXPECT_GT(centre.x, OwnShipPixel.x + 50);
    EXPECT_LT(centre.y, OwnShipPixel.y - 50);
    const QRgb cross = OverlayColour(25).rgb();
    EXPECT_TRUE(FrameShows([&](const QImage& frame) { return OnCross(frame, centre, cross) >= 50; }))
        << "no cross at the cursor";
    // Nothing like it anywhere else around the ship.
    EXPECT_LT(OnCross(f.Frame().FrameBitmap(), IntPoint{2 * OwnShipPixel.x - centre.x, centre.y}, cross), 20);
}

}  // namespace
