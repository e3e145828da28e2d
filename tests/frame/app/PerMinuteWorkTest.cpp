// The work of each new minute in the running main window: the clock in the side panel,
// the target overlays drawn again for the trail points the minute added, and the route
// table of the monitored route worked out again from where the ship is.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

#include <string>

#include "BayRouteWindowTest.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "routes/RouteCalculation.h"
#include "routes/TWpDlg.h"
#include "tests/support/VisibleClick.h"

namespace {

class PerMinuteWorkTest : public BayRouteWindowTest {
protected:
    // One supervision second in which the minute has turned.
    void MinuteTurns() {
        TimeMarker = -1;
        form->iTimers1Timer3();
    }
};

QString ClockText(const QDateTime& at) { return at.toString(QStringLiteral("dd.MM.yy  hh:mm")); }

TEST_F(PerMinuteWorkTest, TheSidePanelShowsTheDateAndTimeOfTheMinute) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const QDateTime before = QDateTime::currentDateTime();
    MinuteTurns();
    const QDateTime after = QDateTime::currentDateTime();
    QLabel* clock = form->TimeLabel;
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->text() == ClockText(before) || clock->text() == ClockText(after)) << clock->text().toStdString();
    EXPECT_TRUE(testsupport::SeenAt(clock, clock->rect().center()));
    EXPECT_LE(QFontMetrics(clock->font()).horizontalAdvance(clock->text()), clock->width()) << "the text is cut";
}

TEST_F(PerMinuteWorkTest, TheTargetOverlaysAreDrawnAgainForTheMinutesTrailPoints) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    struct Case {
        const char* name;
        const char* down;  // the target button that is down; null: none
        int marker;        // TimeMarker before the second
        bool redraw;
    } cases[] = {
        {"no target button down", nullptr, -1, false},
        {"AIS", "AisBtn", -1, true},
        {"radar 1", "Arpa1Btn", -1, true},
        {"radar 2", "Arpa2Btn", -1, true},
        {"the minute after a time-zone change", "AisBtn", -999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"AisBtn", "Arpa1Btn", "Arpa2Btn"}) {
            QToolButton* button = form->ToolButton(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            button->setCheckable(true);
            button->setChecked(c.down != nullptr && std::string(c.down) == name);
        }
        // The display tick draws what was pending, so that only this minute can ask again.
        OverlayRedrawPending = true;
        form->iTimers1Timer1();
        ASSERT_FALSE(OverlayRedrawPending);
        TimeMarker = c.marker;
        form->iTimers1Timer3();
        EXPECT_EQ(OverlayRedrawPending, c.redraw);
    }
}

TEST_F(PerMinuteWorkTest, TheMonitoredRoutesTableIsWorkedOutAgainFromTheShipEachMinute) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    // The arrival at the last waypoint, as the table shows it (its third row).
    const auto arrival = [] {
        const QTableWidgetItem* cell = WpDlg->Grid->item(2, kColEta);
        return cell != nullptr ? cell->text() : QString();
    };
    MinuteTurns();
    const QString before = arrival();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NE(before, QStringLiteral("---"));

    // The ship has sailed half the first leg: the table keeps its times until the minute
    // turns, then counts from the ship's place.
    ASSERT_TRUE(TakeFix(38.9375, -76.410, 45.0f, 10.0f));
    Ticks();
    EXPECT_EQ(arrival(), before) << "the table was worked out before the minute turned";
    MinuteTurns();
    const QString after = arrival();
    EXPECT_NE(after, before) << "the minute left the arrival where it was";
    // "dd.  hh:mm": the ship is nearer, so the arrival comes sooner the same day.
    EXPECT_LT(after.right(5), before.right(5)) << before.toStdString() << " -> " << after.toStdString();

    // With an edit of the table still to be taken (its refresh count-down running) the
    // minute leaves the table alone.
    ASSERT_TRUE(TakeFix(38.932, -76.418, 45.0f, 10.0f));
    form->RouteTableRefreshDelay = 5;
    MinuteTurns();
    EXPECT_EQ(arrival(), after);
    form->RouteTableRefreshDelay = 0;
}

}  // namespace
