// Stored tracks on the running main window over the shipped chart: the object information
// window on a clicked track point labels that point with its time on the chart while the
// track window's "Flags" option is on, and the store draws the tracks that start within
// the widened bounds of the chart window, and no others.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "BayRouteWindowTest.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/core/DisplayStateRecord.h"
#include "mariner/MarinerRecords.h"
#include "mariner/TQueryDlg.h"
#include "mariner/TTrackDlg.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

class StoredTracksOnChartTest : public BayRouteWindowTest {
protected:
    // The workstation's screen, where the track window leaves the chart room beside it.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BayRouteWindowTest::SetUp();
    }
    // A track of `points` stored as the recording leaves one: eastward along `latitude`
    // from `west` in steps of `step` degrees, a minute apart from `start`, course 090.0.
    std::uint32_t StoreTrack(double latitude, double west, double step, int points, std::time_t start,
                             std::uint8_t colour) {
        IMarinerStore& store = MarinerStore();
        MarinerObjectHeader h{};
        h.type = kObjectTrack;
        h.id = store.AllocateObjectId(kObjectTrack);
        h.colour = colour;
        h.time = static_cast<std::uint32_t>(start);
        h.startLat = StoreUnitsFromDegrees(latitude);
        h.startLon = StoreUnitsFromDegrees(west);
        h.count = static_cast<std::uint16_t>(points);
        const geodesy::Inverse leg = geodesy::RhumbInverse({latitude, west}, {latitude, west + step * (points - 1)});
        h.length = static_cast<std::uint16_t>(leg.distanceNm * 10.0);
        EXPECT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        for (int n = 0; n < points; ++n) {
            MarinerObjectPoint p{};
            p.id = h.id;
            p.number = static_cast<std::uint16_t>(n + 1);
            p.lat = StoreUnitsFromDegrees(latitude);
            p.lon = StoreUnitsFromDegrees(west + step * n);
            p.time = static_cast<std::uint32_t>(start + 60 * n);
            p.values[kTrackCourse] = 900;
            EXPECT_TRUE(store.WritePoint(p));
        }
        return h.id;
    }
    // The static layer drawn again, as the display ticks draw it.
    const QImage& RedrawnChart() {
        OverlayRedrawPending = true;
        form->iTimers1Timer1();
        form->iTimers1Timer1();
        return form->Frame().ChartBitmap();
    }
    // Pixels of about that colour (text is smoothed into the chart around it).
    static int CountColour(const QImage& image, const QRect& box, const QColor& colour) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!image.valid(x, y)) continue;
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                 std::abs(c.blue() - colour.blue()) <
                             60
                         ? 1
                         : 0;
            }
        return n;
    }
    // Today at hh:mm local time.
    static std::time_t Today(int hour, int minute) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = 0;
        return std::mktime(&tm);
    }
};

TEST_F(StoredTracksOnChartTest, TheQueriedTrackPointIsLabelledWithItsTimeWhileFlagsAreOn) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 60000));
    // Ten points 0.01 degree apart (about 50 pixels): a click picks one of them alone.
    StoreTrack(38.935, -76.445, 0.01, 10, Today(10, 17), 2);

    QToolButton* trackBtn = form->ToolButton(QStringLiteral("TrackBtn"));
    QCheckBox* flags = TrackDlg->findChild<QCheckBox*>(QStringLiteral("ckShowMark"));
    ASSERT_NE(flags, nullptr);

    const QColor label = OverlayColour(23);
    const QPoint point = PixelOf({38.935, -76.395});  // point 6, at 10:22
    // The label's text right of and below the point, the tick across the track above it.
    const QRect textBox(point.x() + 4, point.y() + 2, 40, 18);
    const QRect tickBox(point.x() - 1, point.y() - 7, 3, 5);

    struct Case {
        const char* name;
        bool flags;
    } cases[] = {{"Flags on", true}, {"Flags off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The track window's Flags chosen, then "Show": the tracks on the chart.
        if (!TrackDlg->isVisible()) ASSERT_TRUE(testsupport::ClickVisible(trackBtn));
        ASSERT_TRUE(TrackDlg->isVisible());
        if (flags->isChecked() != c.flags) ASSERT_TRUE(testsupport::ClickVisible(flags));
        ASSERT_EQ(DisplayStateRecord.trackDialogSwitches[0] != 0, c.flags);
        ASSERT_TRUE(testsupport::ClickVisible(TrackDlg->findChild<QPushButton*>(QStringLiteral("btnShow"))));
        ASSERT_TRUE(trackBtn->isChecked());
        const QImage before = RedrawnChart().copy();
        ASSERT_LT(CountColour(before, textBox, label), 3) << "the chart has the label colour there already";

        QToolButton* query = form->ToolButton(QStringLiteral("QueryBtn"));
        if (!query->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(query));
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, point));
        ASSERT_TRUE(QueryDlg->isVisible());
        EXPECT_NE(QueryDlg->ObjData->toPlainText().indexOf(QStringLiteral("Time: 10:22")), -1)
            << QueryDlg->ObjData->toPlainText().toStdString();

        const QImage shown = RedrawnChart().copy();
        if (c.flags) {
            EXPECT_GE(CountColour(shown, textBox, label), 15) << "no time beside the point";
            EXPECT_GE(CountColour(shown, tickBox, label), 3) << "no tick across the track";
        } else {
            EXPECT_LT(CountColour(shown, textBox, label), 3) << "a time label without Flags";
        }

        // The label goes with the window.
        ASSERT_TRUE(testsupport::ClickVisible(QueryDlg->OKBtn));
        ASSERT_FALSE(QueryDlg->isVisible());
        EXPECT_LT(CountColour(RedrawnChart(), textBox, label), 3) << "the label stays after the window";
    }
}

TEST_F(StoredTracksOnChartTest, TracksStartingWithinTheWidenedChartBoundsAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 60000));
    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("TrackBtn"))));
    TrackDlg->hide();

    // Tracks ending in the view, sailed eastward from far west of it in 0.05 degree legs.
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* name;
        double latitude;
        double west;  // where the track starts
        bool drawn;
    } cases[] = {
        {"starting 10 degrees west of the view", 38.930, -86.40, true},
        {"starting 15.5 degrees west of the view", 38.935, -91.90, true},
        {"starting 17 degrees west of the view", 38.940, -93.40, false},
    };
    const QColor ink = OverlayColour(2);
    for (const Case& c : cases) {
        const int points = static_cast<int>((-76.38 - c.west) / 0.05) + 1;
        StoreTrack(c.latitude, c.west, 0.05, points, now, 2);
    }
    const QImage& chart = RedrawnChart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the track crosses the middle of the view.
        const QPoint at = PixelOf({c.latitude, -76.40});
        ASSERT_TRUE(chart.valid(at));
        const int inked = CountColour(chart, QRect(at.x() - 20, at.y() - 2, 41, 5), ink);
        if (c.drawn)
            EXPECT_GE(inked, 30) << "the track is not drawn across the view";
        else
            EXPECT_EQ(inked, 0) << "a track from beyond the widened bounds is drawn";
    }
}

}  // namespace
