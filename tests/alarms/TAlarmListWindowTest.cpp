// The alarm list window: rows and height by the number of alarms, status texts, the
// colours of the five kinds of row, the selection after a refresh and what a click on
// each kind of alarm opens.
#include "alarms/TAlarmList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QHeaderView>

#include "AlarmWindowTestSupport.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmDlg.h"
#include "alarms/TDangerObject.h"
#include "chartdisplay/OverlayColors.h"

namespace {

using namespace alarmwindowtest;

double now = 45000.5;
double Clock() { return now; }

class TAlarmListTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        now = 45000.5;
        TheAlarmManager = &manager;
        // Distinct colours for the codes the list paints with.
        OverlayColors[1] = RgbToTColor(200, 0, 0);
        OverlayColors[26] = RgbToTColor(0, 0, 200);
        OverlayColors[30] = RgbToTColor(250, 250, 0);
    }
    void TearDown() override { TheAlarmManager = nullptr; }

    void Raise(std::int32_t key, AlarmCode code, const ObjectKey* object = nullptr,
               const std::string* extra = nullptr) {
        now += 1.0 / 86400.0;
        manager.RaiseAlarm(key, code, "", std::nullopt, nullptr, object, extra);
    }
    // Table row of the alarm with this key.
    int RowOf(std::int32_t key) const {
        for (int r = 1; r < list.RowCount(); ++r)
            if (const TAlarm* a = list.AlarmOfRow(r); a != nullptr && a->key == key) return r - 1;
        return -1;
    }

    InstalledHost installed;
    AlarmManager manager{Clock};
    TAlarmList list;
};

// The designed heights hold for rows of 24 pixels, which the designed face fills. A face
// that needs taller rows (the fallback where that face is not installed) makes the window
// as tall as its rows need to be seen whole, and no taller. The height is the one of the
// rows listed when the list opens.
TEST_F(TAlarmListTest, RowsAndHeightFollowTheNumberOfAlarms) {
    struct Case {
        int alarms;
        int rows;
        int height;  // with rows of 24 pixels
    };
    for (const Case c : {Case{0, 2, 212}, Case{3, 4, 212}, Case{6, 7, 212}, Case{7, 8, 237}, Case{9, 10, 287}}) {
        SCOPED_TRACE(c.alarms);
        manager.Reset();
        for (int i = 0; i < c.alarms; ++i) Raise(100 + i, alarmcode::kOffTrack);
        list.show();
        EXPECT_EQ(list.RowCount(), c.rows);
        const int last = list.Grid->rowCount() - 1;
        const int cellsBottom = list.Grid->rowViewportPosition(last) + list.Grid->rowHeight(last);
        const int spare = list.Grid->viewport()->height() - cellsBottom;
        EXPECT_GE(spare, 0) << "the last row is cut";
        EXPECT_EQ(list.height(), std::max(c.height, list.height() - spare))
            << "rows of " << list.Grid->rowHeight(last) << " pixels";
        list.hide();
    }
}

// On a 1024-pixel screen the list stands on the screen's foot. Rows that arrive while it
// shows (alarms, wrapped notices) scroll within it, newest on top: its top edge stays
// where the chart above it was seen. Opened with many rows it is a quarter of the screen
// high at the most; opened again with few, it is short again.
TEST_F(TAlarmListTest, ArrivingRowsScrollWithinAListWhoseTopEdgeStays) {
    installed.host->mainWindowHeight = 1024;
    installed.host->chartPanelWidth = 1000;
    for (int i = 0; i < 6; ++i) Raise(100 + i, alarmcode::kOffTrack);
    list.show();
    const QRect opened = list.geometry();
    const int rows = list.height();  // 212 with rows of 24 pixels
    for (int i = 0; i < 20; ++i) {
        // Every other notice long enough to wrap.
        const std::string notice = i % 2 == 0 ? std::string(40, 'x').append(" ").append(std::string(60, 'y'))
                                              : std::string("Notice ") + std::to_string(i);
        manager.RaiseAlarm(alarmkey::kNoticeFirst + i, alarmcode::kStartUpNotice, notice);
        list.RefreshGrid();
        ASSERT_EQ(list.geometry().top(), opened.top()) << "after row " << i;
        ASSERT_EQ(list.geometry().bottom(), opened.bottom());
        ASSERT_EQ(list.geometry().right(), opened.right());
    }
    EXPECT_EQ(list.AlarmOfRow(1)->key, alarmkey::kNoticeFirst + 19) << "the newest row is on top";
    EXPECT_EQ(list.Grid->rowAt(2), 0) << "the top row is in sight";
    list.hide();

    list.show();
    EXPECT_LE(list.height(), 1024 / 4) << "opened with " << list.RowCount() << " rows";
    EXPECT_GT(list.height(), rows);
    EXPECT_EQ(list.geometry().bottom(), opened.bottom());
    list.hide();
    manager.Reset();
    Raise(1, alarmcode::kOffTrack);
    list.show();
    EXPECT_LE(list.height(), rows);
    list.hide();
}

// A list opened wide for a long notice keeps its place when the notice goes and only
// short rows are left: its left edge does not move under the hand. Opened again, it fits
// its rows.
TEST_F(TAlarmListTest, TheListKeepsItsLeftEdgeWhileALongRowGoes) {
    installed.host->mainWindowHeight = 1024;
    installed.host->chartPanelWidth = 1000;
    Raise(1, alarmcode::kOffTrack);
    manager.RaiseAlarm(alarmkey::kNoticeFirst, alarmcode::kStartUpNotice,
                       "The chart database cannot be opened for writing: it is read as it stands");
    list.show();
    const QRect opened = list.geometry();
    manager.AcknowledgeAlarm(alarmkey::kNoticeFirst, alarmcode::kStartUpNotice);
    list.RefreshGrid();
    ASSERT_EQ(RowOf(alarmkey::kNoticeFirst), -1) << "the notice is still listed";
    EXPECT_EQ(list.geometry(), opened);
    const int columns = list.Grid->columnWidth(0) + list.Grid->columnWidth(1) + list.Grid->columnWidth(2);
    EXPECT_GE(columns, list.Grid->viewport()->width()) << "the columns leave the list's right part empty";
    list.hide();
    list.show();
    EXPECT_LT(list.width(), opened.width());
    EXPECT_EQ(list.geometry().right(), opened.right());
    list.hide();
}

TEST_F(TAlarmListTest, NewestFirstWithTimeTextAndStatus) {
    Raise(1, alarmcode::kOffTrack);                  // condition, stays active
    Raise(2, static_cast<AlarmCode>(0x200 | 0x77));  // a code without a kind: an event
    Raise(3, alarmcode::kOffTrack);                  // cleared before it was acknowledged
    manager.ClearAlarm(3, alarmcode::kOffTrack);
    list.show();
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.Grid->horizontalHeaderItem(0)->text(), "Time");
    EXPECT_EQ(list.Grid->horizontalHeaderItem(1)->text(), "Alarm type");
    EXPECT_EQ(list.Grid->horizontalHeaderItem(2)->text(), "Status");
    EXPECT_EQ(list.AlarmOfRow(1)->key, 3);
    EXPECT_EQ(list.AlarmOfRow(3)->key, 1);
    EXPECT_EQ(list.Grid->item(RowOf(1), 2)->text(), "Active");
    EXPECT_EQ(list.Grid->item(RowOf(2), 2)->text(), "New");
    EXPECT_EQ(list.Grid->item(RowOf(3), 2)->text(), "Rectified") << "a condition over but not acknowledged";
    EXPECT_FALSE(list.Grid->item(0, 0)->text().isEmpty());
    EXPECT_EQ(installed.host->inspectorHeight, 212);
    list.hide();
}

// A restricted area ahead, then no longer ahead while the caution area still is: the
// area's alarm stays listed until acknowledged and says that its condition is over.
TEST_F(TAlarmListTest, ARestrictedAreaLeftBehindShowsItsConditionIsOver) {
    const auto found = [](std::int32_t classCode, std::uint8_t id) {
        TDangerObject object;
        object.classCode = classCode;
        object.key[0] = id;
        object.databaseName = "US4MD81M";
        return object;
    };
    constexpr std::int32_t kRestrictedArea = 112, kCautionArea = 27;
    const DangerList none;
    const DangerList both{found(kRestrictedArea, 1), found(kCautionArea, 2)};
    manager.EvaluateChartDangers(&none, &both, false);
    list.show();
    ASSERT_EQ(list.RowCount(), 3);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(list.Grid->item(r, 2)->text(), "Active") << list.Grid->item(r, 1)->text().toStdString();

    const DangerList cautionOnly{found(kCautionArea, 2)};
    manager.EvaluateChartDangers(&none, &cautionOnly, false);
    list.RefreshGrid();
    ASSERT_EQ(list.RowCount(), 3);
    for (int r = 0; r < 2; ++r) {
        const QString type = list.Grid->item(r, 1)->text();
        EXPECT_EQ(list.Grid->item(r, 2)->text(), type == "Restricted area" ? "Rectified" : "Active")
            << type.toStdString();
    }
    list.hide();
}

TEST_F(TAlarmListTest, RowsArePaintedByClassAndAcknowledgement) {
    Raise(1, alarmcode::kOffTrack);  // alarm, unacknowledged
    Raise(2, alarmcode::kOffTrack);  // alarm, acknowledged, still active
    manager.AcknowledgeAlarm(2, alarmcode::kOffTrack);
    Raise(3, alarmcode::kCaution);           // warning, unacknowledged
    Raise(4, alarmcode::kTimeLimitedShown);  // indication: listed acknowledged
    Raise(5, alarmcode::kCaution);           // warning, acknowledged
    manager.AcknowledgeAlarm(5, alarmcode::kCaution);
    list.resize(452, 300);
    list.Grid->resize(442, 260);
    list.RefreshGrid();
    list.Grid->setCurrentCell(-1, -1);
    const QImage picture = list.Grid->viewport()->grab().toImage();

    const QPalette palette = QApplication::palette();
    struct Case {
        const char* name;
        std::int32_t key;
        QColor background;
        QColor text;
    };
    const Case cases[] = {
        {"unacknowledged alarm", 1, OverlayColour(1), OverlayColour(30)},
        {"acknowledged active alarm", 2, palette.color(QPalette::Base), OverlayColour(1)},
        {"unacknowledged warning", 3, OverlayColour(30), Qt::black},
        {"acknowledged indication", 4, palette.color(QPalette::Base), palette.color(QPalette::Text)},
        {"acknowledged warning", 5, palette.color(QPalette::Base), OverlayColour(26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowOf(c.key);
        ASSERT_GE(row, 0);
        EXPECT_EQ(CellBackground(list.Grid, picture, row, 1).rgb(), c.background.rgb());
        EXPECT_TRUE(CellHasColour(list.Grid, picture, row, 1, c.text));
    }
    EXPECT_EQ(list.Grid->item(RowOf(2), 2)->text(), "Active");
}

TEST_F(TAlarmListTest, SelectionOnARemovedRowMovesToTheLastRow) {
    for (int key = 1; key <= 5; ++key) Raise(key, alarmcode::kOffTrack);
    list.RefreshGrid();
    list.Grid->setCurrentCell(4, 1);
    for (int key = 1; key <= 3; ++key) {
        manager.AcknowledgeAlarm(key, alarmcode::kOffTrack);
        manager.ClearAlarm(key, alarmcode::kOffTrack);
    }
    list.RefreshGrid();
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Grid->currentRow(), 1);

    // A selection that still exists stays where it is.
    list.Grid->setCurrentCell(0, 1);
    list.RefreshGrid();
    EXPECT_EQ(list.Grid->currentRow(), 0);
}

TEST_F(TAlarmListTest, ClicksOpenWhatTheAlarmIsAbout) {
    TAlarmDlg alerts;
    list.AlertsWindow = &alerts;
    const ObjectKey object{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string database = "Harbour";
    Raise(alarmkey::Single(alarmcode::kAntigrounding), alarmcode::kAntigrounding);
    Raise(alarmkey::Target(17), alarmcode::kTargetCpa);
    Raise(alarmkey::Target(23), alarmcode::kAisTargetCpa);
    Raise(alarmkey::kCautionArea, alarmcode::kCaution, &object, &database);
    Raise(alarmkey::Single(alarmcode::kOffTrack), alarmcode::kOffTrack);
    list.resize(452, 300);
    list.Grid->resize(442, 260);
    list.RefreshGrid();
    FakeHost& host = *installed.host;

    PressCell(list.Grid, RowOf(alarmkey::Single(alarmcode::kOffTrack)), 1);
    EXPECT_FALSE(alerts.isVisible());
    EXPECT_TRUE(host.targets.empty());
    EXPECT_TRUE(host.inspected.empty());

    alerts.AlertsWindowMode = TAlarmDlg::kPrimaryRouteMode;
    PressCell(list.Grid, RowOf(alarmkey::Single(alarmcode::kAntigrounding)), 0);
    EXPECT_TRUE(alerts.isVisible());
    EXPECT_EQ(alerts.AlertsWindowMode, TAlarmDlg::kLookAheadMode);
    alerts.hide();

    PressCell(list.Grid, RowOf(alarmkey::Target(17)), 1);
    PressCell(list.Grid, RowOf(alarmkey::Target(23)), 2);
    EXPECT_EQ(host.targets, (std::vector<int>{17, 23}));

    PressCell(list.Grid, RowOf(alarmkey::kCautionArea), 1);
    ASSERT_EQ(host.inspected.size(), 1u);
    EXPECT_EQ(host.inspected[0].databaseName, "Harbour");
    EXPECT_EQ(host.inspected[0].key[15], 16);
    EXPECT_TRUE(host.inspectorVisible);

    // The object is no longer in any chart: nothing is shown.
    host.objectsFound = false;
    PressCell(list.Grid, RowOf(alarmkey::kCautionArea), 1);
    EXPECT_EQ(host.inspected.size(), 1u);

    // Hiding the list hides the inspector and releases the alert button.
    host.alertDown = true;
    list.show();
    list.hide();
    EXPECT_FALSE(host.inspectorVisible);
    EXPECT_FALSE(host.alertDown);
}

TEST_F(TAlarmListTest, ClickOnTheSpareRowOfAnEmptyListDoesNothing) {
    TAlarmDlg alerts;
    list.AlertsWindow = &alerts;
    Raise(alarmkey::Single(alarmcode::kAntigrounding), alarmcode::kAntigrounding);
    list.RefreshGrid();
    manager.Reset();
    list.RefreshGrid();
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Grid->item(0, 1)->text(), "") << "no removed alarm is left in the spare row";
    PressCell(list.Grid, 0, 1);
    EXPECT_FALSE(alerts.isVisible());
}

}  // namespace

// Every header and cell whole in the face the grid has, whatever face that is: the window
// grows to the left for a long alarm text, its right edge where it was.
TEST_F(TAlarmListTest, EveryHeaderAndCellIsWholeAndTheWindowGrowsToTheLeft) {
    list.show();
    for (const int pixels : {20, 28}) {
        SCOPED_TRACE(pixels);
        QFont font = list.font();
        font.setPixelSize(pixels);
        list.setFont(font);
        manager.Reset();
        list.setGeometry(1104, 238, 452, 212);
        const int right = list.x() + list.width();
        Raise(1, alarmcode::kOffTrack);
        manager.RaiseAlarm(2, alarmcode::kOffTrack, "CPA/TCPA   NORTHERN SPIRIT OF THE SEVEN SEAS   0.42 NM   6 min");
        list.RefreshGrid();
        const QFontMetrics cells(list.Grid->font());
        const QFontMetrics header(list.Grid->horizontalHeader()->font());
        for (int c = 0; c < 3; ++c) {
            const QString title = list.Grid->horizontalHeaderItem(c)->text();
            EXPECT_GT(list.Grid->columnWidth(c), header.horizontalAdvance(title)) << title.toStdString();
            for (int r = 0; r < list.Grid->rowCount(); ++r) {
                const QString text = list.Grid->item(r, c)->text();
                EXPECT_GT(list.Grid->columnWidth(c), cells.horizontalAdvance(text)) << text.toStdString();
            }
        }
        // The columns inside the grid's viewport: nothing scrolls out of sight.
        int total = 0;
        for (int c = 0; c < 3; ++c) total += list.Grid->columnWidth(c);
        EXPECT_LE(total, list.Grid->viewport()->width());
        EXPECT_EQ(list.x() + list.width(), right);
    }
    list.hide();
}

TEST_F(TAlarmListTest, ATextWiderThanTheWidestWindowWrapsWholeIntoATallerRow) {
    installed.host->chartPanelWidth = 900;  // the window may grow to 600 px
    list.show();
    list.setGeometry(1104, 238, 452, 212);
    const std::string text =
        "Station link: the FTP server takes the shipped password; set ftp_password in StationLink.ini on both "
        "stations";
    manager.RaiseAlarm(1, alarmcode::kOffTrack, "short");
    manager.RaiseAlarm(2, alarmcode::kOffTrack, text);
    list.RefreshGrid();
    EXPECT_LE(list.width(), 600);
    const int longRow = RowOf(2);
    const int shortRow = RowOf(1);
    ASSERT_GE(longRow, 0);
    ASSERT_GE(shortRow, 0);
    const int column = list.Grid->columnWidth(1);
    const QFontMetrics cells(list.Grid->font());
    ASSERT_GT(cells.horizontalAdvance(QString::fromStdString(text)), column) << "the text must not fit one line";
    // Every word inside the row's cell once wrapped at the column's width.
    const QRect wrapped =
        cells.boundingRect(QRect(0, 0, column - 12, 1 << 16), Qt::TextWordWrap, QString::fromStdString(text));
    EXPECT_LE(wrapped.height(), list.Grid->rowHeight(longRow));
    EXPECT_LE(wrapped.width(), column);
    EXPECT_EQ(list.Grid->rowHeight(shortRow), list.Grid->verticalHeader()->defaultSectionSize());
    // The tall row lies whole inside the window's cells, the last row as well.
    const int lastRow = std::max(longRow, shortRow);
    EXPECT_LE(list.Grid->rowViewportPosition(lastRow) + list.Grid->rowHeight(lastRow), list.Grid->viewport()->height());
    // The short text's row shrinks back when the long one goes.
    manager.Reset();
    manager.RaiseAlarm(1, alarmcode::kOffTrack, "short");
    list.RefreshGrid();
    EXPECT_EQ(list.Grid->rowHeight(RowOf(1)), list.Grid->verticalHeader()->defaultSectionSize());
    list.hide();
}
