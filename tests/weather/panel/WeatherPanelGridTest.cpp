// The weather panel's parameter grid: the rows a forecast gives and the marks a rebuild
// keeps, toggling by mouse and space key, the legends, the values under the graph's
// time cursor and at the chart cursor, and the texts of zone codes and relative
// directions.
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <algorithm>
#include <cfloat>
#include <set>

#include "platform/widgets/WeatherGraph.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;

namespace {

// Loads a small forecast into the weather panel, opens its Timeline page and checks the parameter
// grid there: column 0 holds caption and mark, column 1 the legend, column 2 the value. OpenWith
// has to run first, because it fills the grid pointer that the other helpers read. Tests then
// drive the grid with mouse and key events, or move a cursor on the graph or chart, and read the
// result from cell texts, marks, painted pixels, panel flags and graph properties. Rows are found
// by caption, so a test does not depend on their order unless it compares Captions().
class WeatherPanelGrid : public PanelTest {
protected:
    // The forecast has four times, given as day and hhmm: day 1 at 00:00, 06:00 and 12:00, then
    // day 2. It therefore spans one day, which the cursor tests rely on.
    void OpenWith(const std::vector<std::string>& shortNames) {
        LoadAndShow(shortNames, {{1}, {1, 600}, {1, 1200}, {2}});
        Find("sbtTimeline")->click();
        ASSERT_TRUE(panel->FTimelineShown);
        grid = panel->sgParams;
    }
    QStringList Captions() const {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, 0)->text();
        return out;
    }
    // The first row with this caption wins. An unknown caption records a test failure here and
    // gives -1.
    int RowOf(const char* caption) const {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QLatin1String(caption)) return r;
        ADD_FAILURE() << "no row " << caption;
        return -1;
    }
    bool Checked(const char* caption) const { return TWeatherDlg2::IsCellChecked(grid, 0, RowOf(caption)); }
    // The events go to the viewport, because a table view takes its mouse input there, and the
    // position is in viewport coordinates.
    void Click(int row, int column) {
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        // On release the set of buttons still held is empty, so NoButton stands where the press
        // had LeftButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &release);
    }
    // The key acts on the current cell, so that is set first. Unlike the mouse events, the key
    // goes to the grid itself.
    void Space(int row, int column) {
        grid->setCurrentCell(row, column);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(grid, &key);
    }
    // The first click closes the Timeline and the second opens it again, so this needs the
    // Timeline open when called. The grid pointer stays in use afterwards.
    void Reopen() {
        Find("sbtTimeline")->click();
        Find("sbtTimeline")->click();
        ASSERT_TRUE(panel->FTimelineShown);
    }
    QString Value(const char* caption) const { return grid->item(RowOf(caption), 2)->text(); }
    // Puts the point graph inside the forecast and its time cursor early on the first day.
    void GraphCursorIntoTheData() {
        const geodesy::UnitPoint inside{geodesy::LonToUnits(1.0), geodesy::LatToUnits(11.0)};
        panel->RefreshPointGraph(&inside, true);
        double first = 0.0;
        ASSERT_TRUE(panel->KVWGraph->TimeWindow(&first, nullptr));
        // Times count in days, so 0.2 is 4 hours 48 minutes after the start of the window.
        panel->KVWGraph->SetCursorTime(first + 0.2);
    }

    // Belongs to the panel; null until OpenWith has set it.
    QTableWidget* grid = nullptr;
};

TEST_F(WeatherPanelGrid, WindAndTotalWavesGiveTheirRowsAndTheSwitchRows) {
    OpenWith({"10u", "10v", "swh", "mwd", "mwp"});
    EXPECT_EQ(Captions(), QStringList({"Wind", "Total Waves", "Alarm Zone", "(Rel.Dir)", "(Periods)"}));
    for (const char* marked : {"Wind", "Total Waves", "Alarm Zone"}) EXPECT_TRUE(Checked(marked)) << marked;
    for (const char* clear : {"(Rel.Dir)", "(Periods)"}) EXPECT_FALSE(Checked(clear)) << clear;
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->rowHeight(0), 21);
    // The graph draws what is marked; a wave period only with "(Periods)".
    WeatherGraph::Value shown;
    // The same property is read before and after the click, so the change from false to true comes
    // from the "(Periods)" mark.
    panel->KVWGraph->get_TimeSeriesProperty(10, 28, 0, &shown);
    EXPECT_FALSE(std::get<bool>(shown));
    Click(RowOf("(Periods)"), 0);
    panel->KVWGraph->get_TimeSeriesProperty(10, 28, 0, &shown);
    EXPECT_TRUE(std::get<bool>(shown));
    panel->KVWGraph->get_TimeSeriesProperty(4, 14, 0, &shown);
    EXPECT_TRUE(std::get<bool>(shown)) << "the wind's direction with its speed";
}

TEST_F(WeatherPanelGrid, OnlyPressureAndTemperatureGiveNoSwitchRows) {
    OpenWith({"prmsl", "2t"});
    EXPECT_EQ(Captions(), QStringList({"Pressure", "Temp.", "Alarm Zone"}));
    // Pressure starts clear, unlike Wind and Total Waves, which come up marked.
    EXPECT_FALSE(Checked("Pressure"));
    Click(RowOf("Temp."), 0);
    EXPECT_TRUE(Checked("Temp."));
    Click(RowOf("Alarm Zone"), 0);  // the last row toggles too
    EXPECT_FALSE(Checked("Alarm Zone"));
    // Legends: every row's column 1 holds more than its background.
    QImage picture(grid->viewport()->size(), QImage::Format_ARGB32);
    grid->viewport()->render(&picture);
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QRect cell = grid->visualRect(grid->model()->index(r, 1));
        // A blank cell gives exactly one colour, so a second one proves that something was drawn.
        std::set<QRgb> colours;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << "row " << r;
    }
}

// The "Alarm Zone" row lies on the system window colour (the palette's base, the colour of
// the grid's other rows) less 25 in each channel, not on the button face.
TEST_F(WeatherPanelGrid, AlarmZoneRowLiesOnTheWindowColourLessTwentyFive) {
    OpenWith({"prmsl", "2t"});
    QImage picture(grid->viewport()->size(), QImage::Format_ARGB32);
    grid->viewport()->render(&picture);
    const QColor window = panel->palette().color(QPalette::Base);
    ASSERT_NE(window, panel->palette().color(QPalette::Button)) << "the two roles must differ to tell them apart";
    // Clamped at 0 for dark palettes: a channel of 255 gives 230, but one of 10 gives 0 and not
    // -15.
    const QColor expected(std::max(0, window.red() - 25), std::max(0, window.green() - 25),
                          std::max(0, window.blue() - 25));
    // Column 2's cells carry no text yet: its middle shows the background alone.
    const QRect alarm = grid->visualRect(grid->model()->index(RowOf("Alarm Zone"), 2));
    EXPECT_EQ(QColor(picture.pixel(alarm.center())), expected);
    const QRect other = grid->visualRect(grid->model()->index(RowOf("Pressure"), 2));
    EXPECT_EQ(QColor(picture.pixel(other.center())), window);
}

TEST_F(WeatherPanelGrid, RebuildRemarksWindAndKeepsAMarkedDewPoint) {
    OpenWith({"10u", "10v", "2d", "2t"});
    EXPECT_EQ(Captions(), QStringList({"Temp.", "Wind", "Dew Point", "Alarm Zone", "(Rel.Dir)"}));
    // Both rows are moved away from the state they came up in: Wind from marked to clear, Dew
    // Point from clear to marked. The rebuild then treats them differently.
    Click(RowOf("Wind"), 0);
    Click(RowOf("Dew Point"), 0);
    EXPECT_FALSE(Checked("Wind"));
    EXPECT_TRUE(Checked("Dew Point"));
    Reopen();
    EXPECT_TRUE(Checked("Wind")) << "wind comes back marked";
    EXPECT_TRUE(Checked("Dew Point")) << "a marked row stays marked";
    EXPECT_FALSE(Checked("Temp."));
}

// The mark and FRelativeDirections must agree: a click changes the flag, and the row made by the
// rebuild takes its mark from it.
TEST_F(WeatherPanelGrid, RelativeDirectionsRowFollowsTheSwitchAcrossARebuild) {
    OpenWith({"10u", "10v"});
    Click(RowOf("(Rel.Dir)"), 0);
    EXPECT_TRUE(panel->FRelativeDirections);
    Reopen();
    EXPECT_TRUE(Checked("(Rel.Dir)")) << "the rebuilt row shows relative directions as they stand";
    Click(RowOf("(Rel.Dir)"), 0);
    EXPECT_FALSE(panel->FRelativeDirections);
}

TEST_F(WeatherPanelGrid, OnlyColumnZeroToggles) {
    OpenWith({"prmsl", "2t"});
    const int row = RowOf("Pressure");
    for (const int column : {1, 2}) {
        Click(row, column);
        Space(row, column);
        EXPECT_FALSE(Checked("Pressure")) << "column " << column;
    }
    // Space in column 0 toggles both ways, so two presses bring back the first state.
    Space(row, 0);
    EXPECT_TRUE(Checked("Pressure"));
    Space(row, 0);
    EXPECT_FALSE(Checked("Pressure"));
}

TEST_F(WeatherPanelGrid, ZoneCodesAndRelativeDirections) {
    struct Zone {
        double code;
        const char* text;
    };
    // The second argument is the text to fall back on: code 4 returns "before" unchanged, while
    // code 1 gives an empty text in its place. Zero and negative codes are both "Unknown", and 2.5
    // shows that a code need not be whole.
    const Zone zones[] = {{2.5, "Alarm"}, {0, "Unknown"}, {-3, "Unknown"}, {1, ""}, {3, "Cyclone!"}, {4, "before"}};
    for (const Zone& z : zones)
        EXPECT_EQ(TWeatherDlg2::AlarmZoneText(z.code, QStringLiteral("before")), QString::fromUtf8(z.text)) << z.code;
    struct Direction {
        double value;
        const char* text;
    };
    // The expected texts agree with turning the value by 180 degrees, wrapping it into 0 to 360
    // and counting anything above 180 back from 360 as P. So 90 becomes 270, which is 90 P; 270
    // becomes 450, then 90 S; 720 becomes 900, then 180 S. Numbers below 100 are padded with a
    // space to three places.
    const Direction directions[] = {{90, " 90° P"}, {270, " 90° S"}, {0, "180° S"}, {-90, " 90° S"}, {720, "180° S"}};
    for (const Direction& d : directions)
        EXPECT_EQ(TWeatherDlg2::RelativeDirectionText(d.value), QString::fromUtf8(d.text)) << d.value;
}

TEST_F(WeatherPanelGrid, ValuesUnderTheGraphCursor) {
    OpenWith({"10u", "10v", "2t", "swh", "mwd"});
    GraphCursorIntoTheData();
    double speed = 0.0;
    // The expected speed comes from the graph itself, so the cell is held to the graph's own value
    // at the cursor, rounded to one decimal.
    ASSERT_EQ(panel->KVWGraph->get_ValueUnderCursor(4, 15, &speed), S_OK);
    EXPECT_EQ(Value("Wind"), QString::number(speed, 'f', 1) + " m/s");
    EXPECT_FALSE(Value("Temp.").isEmpty());
    EXPECT_FALSE(panel->FValuesFromChart);
    // Periods marked but the forecast has none: the height stands alone, not emptied.
    Click(RowOf("(Periods)"), 0);
    // The cursor is placed again after each switch, so the cells read next were written under the
    // new setting.
    GraphCursorIntoTheData();
    EXPECT_TRUE(Value("Total Waves").endsWith(" m")) << Value("Total Waves").toStdString();
    // Relative directions add the bearing from the bow.
    Click(RowOf("(Rel.Dir)"), 0);
    GraphCursorIntoTheData();
    EXPECT_TRUE(Value("Wind").contains("\xC2\xB0")) << Value("Wind").toStdString();
    // Before the forecast: no value, an empty cell.
    double first = 0.0;
    ASSERT_TRUE(panel->KVWGraph->TimeWindow(&first, nullptr));
    // Five days after the window's start lies outside the one-day forecast.
    panel->KVWGraph->SetCursorTime(first + 5);
    EXPECT_EQ(Value("Wind"), "");
    // Fills the cells again, so that their being empty afterwards is the work of the DBL_MAX time.
    GraphCursorIntoTheData();
    panel->KVWGraph->SetCursorTime(DBL_MAX);
    for (int r = 0; r < grid->rowCount(); ++r) EXPECT_EQ(grid->item(r, 2)->text(), "") << "the cursor left";
}

TEST_F(WeatherPanelGrid, ValuesAtTheChartCursor) {
    OpenWith({"10u", "10v", "swh"});
    Click(RowOf("(Periods)"), 0);
    const geodesy::UnitPoint inside{geodesy::LonToUnits(1.0), geodesy::LatToUnits(11.0)};
    panel->ShowCursorValues(inside);
    EXPECT_TRUE(panel->FValuesFromChart);
    // Both wind components are 10, so the speed is the root of 200, 14.14, shown as 14.1.
    EXPECT_EQ(Value("Wind"), "14.1 m/s") << "10 m/s east and north";
    EXPECT_EQ(Value("Total Waves"), "10.0 m") << "the height without a missing period";
    EXPECT_EQ(Value("Alarm Zone"), "") << "data, no alarm";
    // Far from the forecast's area. An empty zone cell means data without an alarm, so a place
    // without data has to read "Unknown" to be told apart.
    const geodesy::UnitPoint outside{geodesy::LonToUnits(50.0), geodesy::LatToUnits(50.0)};
    panel->ShowCursorValues(outside);
    EXPECT_EQ(Value("Wind"), "");
    EXPECT_EQ(Value("Alarm Zone"), "Unknown");
    // This click closes the Timeline. The same point gave 14.1 m/s above, so the empty cell now
    // comes from the closed page.
    Find("sbtTimeline")->click();
    panel->ShowCursorValues(inside);
    EXPECT_EQ(Value("Wind"), "") << "nothing while the Timeline is closed";
}

}  // namespace
