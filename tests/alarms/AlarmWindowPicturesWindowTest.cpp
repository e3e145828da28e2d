// Pictures of the alarm list (three alarms) and of the alerts window (a primary route
// check): danger rows have overlay colour 1 behind them. With ALARM_WINDOWS_PNG_DIR set
// (scripts/check-alarm-windows, under a virtual X display) the shown windows are saved
// there as alarm-list.png and alerts-window.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>

#include "AlarmWindowTestSupport.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmDlg.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"

namespace {

using namespace alarmwindowtest;

double Clock() { return 45000.5; }

// Saves the window's own picture when a folder is given; true when nothing was asked.
bool SaveWhenAsked(QWidget& window, const char* name) {
    const QByteArray folder = qgetenv("ALARM_WINDOWS_PNG_DIR");
    if (folder.isEmpty()) return true;
    QCoreApplication::processEvents();
    return window.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)), "PNG");
}

TEST(AlarmWindowPictures, AlarmListAndRouteCheckListing) {
    InstalledHost installed;
    SetInitialOverlayColours();
    OverlayColors[26] = RgbToTColor(0, 0, 200);
    OverlayColors[30] = RgbToTColor(250, 250, 0);
    AlarmManager manager{Clock};
    TheAlarmManager = &manager;
    manager.RaiseAlarm(alarmkey::Single(alarmcode::kOffTrack), alarmcode::kOffTrack, "");
    manager.RaiseAlarm(alarmkey::Single(alarmcode::kPossibleDanger), alarmcode::kPossibleDanger, "");
    manager.RaiseAlarm(alarmkey::Target(4), alarmcode::kTargetCpa, "");
    manager.AcknowledgeAlarm(alarmkey::Target(4), alarmcode::kTargetCpa);

    TAlarmList list;
    list.show();
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_TRUE(SaveWhenAsked(list, "alarm-list.png"));
    list.hide();

    static const R_typ empty{};
    PrimaryRoute = empty;
    PrimaryRoute.count = 6;
    for (int i = 0; i < 6; ++i) PrimaryRoute.wp[i].lon = PrimaryRoute.wp[i].lat = 1000 * (i + 1);
    CurrentRoute = &PrimaryRoute;
    TDangerObject caution, wreck, rock;
    caution.classCode = 112;  // a restricted area
    caution.legIndex = 1;
    caution.databaseName = "Harbour";
    wreck.classCode = 159;
    wreck.legIndex = 2;
    wreck.danger = true;
    wreck.depthText = "8.5";
    wreck.databaseName = "Harbour";
    rock = wreck;
    rock.classCode = 153;
    rock.onWaypoint = true;
    rock.depthText = "1.2";
    installed.host->routeCautions = {TDangerObject::FailureMarker(45000.0, 0, false, "leg too long"), caution};
    installed.host->routeDangers = {wreck, rock};

    TAlarmDlg alerts;
    alerts.AlertsWindowMode = TAlarmDlg::kPrimaryRouteMode;
    alerts.FormLoad(true);
    alerts.show();
    ASSERT_EQ(alerts.RowCount(), 5);
    // The window shows with row 1 selected; the dangers (rows 3 and 4) keep their colour.
    const QImage picture = alerts.Grid->viewport()->grab().toImage();
    for (int row = 2; row <= 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(CellBackground(alerts.Grid, picture, row, column).rgb(), OverlayColour(1).rgb())
                << "row " << row + 1 << " column " << column;
        }
    }
    EXPECT_TRUE(SaveWhenAsked(alerts, "alerts-window.png"));
    alerts.hide();
    TheAlarmManager = nullptr;
    PrimaryRoute = empty;
}

}  // namespace
