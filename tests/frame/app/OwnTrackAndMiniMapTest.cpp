// The own past track and the mini map in the running main window: the demo chart under
// the real chart core, the own ship moved tick by tick. What is checked is what the
// navigator sees: the trip readout, the ring over the chart picture while the track
// button is down, and the own ship drawn into the mini map's picture.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdisplay/MiniMap.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

namespace {

class OwnTrackAndMiniMapTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        ResetOwnShipState();
    }
};

bool HasColourNear(const QImage& image, int cx, int cy, int radius, const QColor& colour) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

TEST_F(OwnTrackAndMiniMapTest, SailingLeavesARingTheTripReadoutAndTheShipInTheMiniMap) {
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 0;
    SettingsRecord.chartset[0] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    for (int n = 1; n <= 5; ++n) f.MessageTimer(n)->stop();
    for (int n = 1; n <= 2; ++n) f.ThreadTimer(n)->stop();
    f.AutoPressPending = false;

    // The ship is not followed here: the view is centred on its start, so that the ring
    // lies in the picture however many ticks the start-up took.
    geodesy::LatLon ship{-40.530, -20.080};
    IChartViewForDisplay* main = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(main, nullptr);
    const geodesy::UnitPoint start = geodesy::ToUnits(ship);
    main->BeginUpdate();
    main->CenterOnPosition(start);
    main->EndUpdate(false);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        IntPoint pixel;
        const QPoint middle = f.MapBox->rect().center();
        return main->PictureIsCurrent() && main->PositionToPixel(start, pixel) && std::abs(pixel.x - middle.x()) <= 2 &&
               std::abs(pixel.y - middle.y()) <= 2;
    })) << "the view is not centred on the ship's start";

    // East along the demo harbour's approach at 6 kn until the ring holds three points.
    const int startIndex = SettingsRecord.PastTrackIndex;
    ASSERT_TRUE(WaitFor([&] {
        ship.lon += 0.0005;
        OwnShipState.position1Lat = ship.lat;
        OwnShipState.position1Lon = ship.lon;
        OwnShipState.cog1 = 90.0f;
        OwnShipState.sog1 = 6.0f;
        NewPositionData = true;
        f.iTimers1Timer1();
        return (SettingsRecord.PastTrackIndex - startIndex + 720) % 720 >= 3;
    })) << "no past-track points taken";

    auto* trip = f.findChild<QLabel*>(QStringLiteral("txTrack"));
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->textFormat(), Qt::PlainText);
    EXPECT_FALSE(trip->text().isEmpty());

    // The ring over the chart picture while the track button is down.
    QToolButton* trackBtn = f.ToolButton(QStringLiteral("TrackBtn"));
    ASSERT_NE(trackBtn, nullptr);
    trackBtn->setCheckable(true);
    trackBtn->setChecked(true);
    const int newest = (SettingsRecord.PastTrackIndex + 719) % 720;
    const int before = (newest + 719) % 720;
    IntPoint a, b;
    // A picture the view finished last is taken over by the tick after its notice, with the
    // extent the ring is drawn in.
    EXPECT_TRUE(WaitFor([&] {
        OverlayRedrawPending = true;
        f.iTimers1Timer1();
        main->PositionToPixel({SettingsRecord.PastTrackRing[before].lon, SettingsRecord.PastTrackRing[before].lat}, a);
        main->PositionToPixel({SettingsRecord.PastTrackRing[newest].lon, SettingsRecord.PastTrackRing[newest].lat}, b);
        return HasColourNear(f.Frame().ChartBitmap(), (a.x + b.x) / 2, (a.y + b.y) / 2, 2,
                             OverlayColour(SettingsRecord.TrackColour));
    })) << "ring between ("
        << a.x << "," << a.y << ") and (" << b.x << "," << b.y << ")";

    // The own ship's rings in the mini map's picture.
    auto* mini = qobject_cast<QLabel*>(f.MiniBox);
    ASSERT_NE(mini, nullptr);
    ASSERT_GE(f.MiniPanel->height(), 11);
    // The course-up supervision, whose timer is stopped here, would bring the ship into
    // the mini map: centre it there.
    IChartViewForDisplay* miniView = f.Chart()->DisplayView(ChartViewId::Mini);
    ASSERT_NE(miniView, nullptr);
    IntPoint shipInMini;
    ASSERT_TRUE(miniView->PositionToPixel(geodesy::ToUnits(ship), shipInMini));
    miniView->BeginUpdate();
    miniView->CenterOnPixel(shipInMini);
    miniView->EndUpdate(false);
    EXPECT_TRUE(WaitFor(
        [&] {
            NewPositionData = true;
            f.iTimers1Timer1();
            const QImage picture = mini->pixmap().toImage();
            return HasColourNear(picture, MiniMapOwnShipPixel.x + 8, MiniMapOwnShipPixel.y, 1, OverlayColour(1));
        },
        30000))
        << "no own ship in the mini map at (" << MiniMapOwnShipPixel.x << "," << MiniMapOwnShipPixel.y << "), picture "
        << mini->pixmap().width() << " x " << mini->pixmap().height();
}

}  // namespace
