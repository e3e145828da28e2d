// The route table window of the running main window, found by object name, on a route
// kept in the program's store: typed latitudes and rates of turn, the leg-type toggle,
// Insert and Delete with the store renumbered and the ETA targets kept on their
// waypoints, a required arrival that is never in the past, the on-screen keyboard only
// on tall screens, the rows' icons and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include "AppTestSupport.h"
#include "FakeDisplayViews.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ControlKeyboard.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppPalette.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/core/GlobalTables.h"
#include "mariner/StoredRoutes.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "routes/RouteCalculation.h"
#include "routes/RouteState.h"
#include "routes/TWpDlg.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

// A projection of 500 engine units per pixel around the origin, so that every waypoint
// of the tests lies in view.
class TableTestView : public RecordingView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {400 + p.lon / 500, 300 - p.lat / 500};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {(pixel.x - 400) * 500, (300 - pixel.y) * 500};
        return true;
    }
};

void Settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void SendKey(QWidget* to, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

class RouteTableWindowTest : public RecordingViewsFixtureOf<TableTestView> {
protected:
    void SetUp() override {
        RecordingViewsFixtureOf<TableTestView>::SetUp();
        StopMessageTimers(*form);
        ResetChartToolState();
        PrimaryRoute = R_typ{};  // frees the waypoint texts the test typed
        CurrentRoute = &PrimaryRoute;
        NextStopWaypoint = -1;
        RouteCalculation& calc = RouteTableCalculation();
        calc.requiredArrivalWaypoint = -1;
        calc.clock = [this] { return now; };
        table = WpDlg;
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(ObjectStore().IsOpen());
    }
    void TearDown() override {
        if (table != nullptr) table->hide();
        RouteTableCalculation().requiredArrivalWaypoint = -1;
        PrimaryRoute = R_typ{};  // frees the waypoint texts the test typed
        ResetChartToolState();
        SettingsRecord.wp_t_eta = 0;
        RecordingViewsFixtureOf<TableTestView>::TearDown();
    }

    // A route of waypoints at (latitude, longitude) in degrees, stored in the program's
    // store with a text per point, loaded into the primary route in edit mode.
    void StoreRoute(const std::vector<std::pair<double, double>>& positions, std::uint16_t speed = 100) {
        MarinerObjectStore& store = ObjectStore();
        routeId = store.AllocateObjectId(kObjectRoute);
        ASSERT_NE(routeId, 0u);
        MarinerObjectHeader h{};
        h.type = kObjectRoute;
        h.id = routeId;
        h.startLat = static_cast<std::int32_t>(positions[0].first * 600000);
        h.startLon = static_cast<std::int32_t>(positions[0].second * 600000);
        std::strcpy(h.name, "Table test");
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        R_typ& route = PrimaryRoute;
        route.id = routeId;
        route.mode = kRouteEditing;
        route.defaultSpeed = 100;
        route.defaultLane = 10;
        route.defaultTurnRadius = 20;
        std::strcpy(route.name, "Table test");
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const geodesy::UnitPoint u = geodesy::ToUnits({positions[i].first, positions[i].second});
            WP_typ& wp = route.wp[i];
            wp.lat = u.lat;
            wp.lon = u.lon;
            wp.speed = speed;
            MarinerObjectPoint p{};
            p.id = routeId;
            p.number = static_cast<std::uint16_t>(i + 1);
            p.lat = StoreUnitsFromEngine(u.lat);
            p.lon = StoreUnitsFromEngine(u.lon);
            p.values[kRouteSpeed] = speed;
            ASSERT_TRUE(store.WritePoint(p));
            store.WriteText(routeId, p.number, "WP" + std::to_string(i + 1));
        }
        route.count = static_cast<std::int32_t>(positions.size());
        EditPointCount = route.count;
    }
    MarinerObjectPoint StoredPoint(int number) {
        MarinerObjectPoint p{};
        stored = ObjectStore().ReadPoint(routeId, static_cast<std::uint16_t>(number), p);
        return p;
    }
    void ShowTable(bool editWaypoints = true) {
        table->ckEditWp->setChecked(editWaypoints);
        table->show();
        Settle();
    }
    QTableWidgetItem* Cell(int row, int column) { return table->Grid->item(row - 1, column); }
    // Opens the editor of a cell as a key press on the selected cell does.
    QLineEdit* Edit(int row, int column) {
        table->Grid->setCurrentCell(row - 1, column);
        table->Grid->editItem(Cell(row, column));
        Settle();
        return table->Grid->findChild<QLineEdit*>(QStringLiteral("GridEditor"));
    }
    // Types `text` into a cell and ends the entry with Enter.
    void Enter(int row, int column, const QString& text) {
        QLineEdit* editor = Edit(row, column);
        ASSERT_NE(editor, nullptr);
        editor->clear();
        for (const QChar c : text) SendKey(editor, c.toUpper().unicode(), QString(c));
        SendKey(editor, Qt::Key_Return);
        Settle();
    }
    void ClickCell(int row, int column) {
        const QPoint at = table->Grid->visualItemRect(Cell(row, column)).center();
        QWidget* viewport = table->Grid->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        Settle();
    }

    TWpDlg* table = nullptr;
    std::uint32_t routeId = 0;
    bool stored = false;
    std::time_t now = 1773993600;  // 2026-03-20 08:00:00 UTC
};

TEST_F(RouteTableWindowTest, ShowsTheRouteWithIconsCaptionAndDefaultColours) {
    StoreRoute({{38.84, -76.53}, {38.80, -76.40}, {38.79, -76.21}});
    PrimaryRoute.wp[1].speed = 0;  // the default applies
    PrimaryRoute.wp[0].checkBits = 0x01;
    ShowTable();
    ASSERT_EQ(table->Grid->rowCount(), 3);
    EXPECT_EQ(Cell(1, 0)->text(), QStringLiteral("1"));
    EXPECT_TRUE(Cell(1, 2)->text().startsWith(QStringLiteral(" 38\u00B0 50.")));
    EXPECT_TRUE(Cell(1, 2)->text().endsWith(QStringLiteral("' N")));
    EXPECT_TRUE(Cell(1, 3)->text().startsWith(QStringLiteral("076\u00B0 31.")));
    EXPECT_TRUE(Cell(1, 3)->text().endsWith(QStringLiteral("' W")));
    EXPECT_TRUE(table->windowTitle().startsWith(QStringLiteral("Table test    3 wp")));
    // Danger on a rhumb line (icon 4), plain rhumb line (12), no leg after the last.
    EXPECT_FALSE(Cell(1, 1)->icon().isNull());
    EXPECT_EQ(LegTypeIconIndex(32), 4);
    EXPECT_EQ(LegTypeIconIndex(0), 12);
    EXPECT_EQ(LegTypeIconIndex(16 + 1), 9);
    EXPECT_EQ(LegTypeIconIndex(48 + 2), 2);
    EXPECT_EQ(Cell(3, 1)->text(), QStringLiteral("---"));
    // The speed the default stands in for is in the colour scheme's grey text.
    const QColor dayGrey = table->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(Cell(2, kColSpeed)->foreground().color(), dayGrey);
    EXPECT_NE(Cell(1, kColSpeed)->foreground().color(), dayGrey);

    // The night scheme's colours (this fixture draws no chart picture, which is when the
    // main window applies them): the open table takes the night's grey at once.
    const QPalette dayPalette = QApplication::palette();
    ApplySystemColours(SchemeSystemColours(2, false));
    Settle();
    const QColor nightGrey = table->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_NE(nightGrey, dayGrey);
    EXPECT_EQ(Cell(2, kColSpeed)->foreground().color(), nightGrey);
    EXPECT_NE(Cell(1, kColSpeed)->foreground().color(), nightGrey);
    QApplication::setPalette(dayPalette);
}

// Positions and times show whole in their columns: the widest texts with the grid's
// font and the cell's text margins fit the given widths.
TEST_F(RouteTableWindowTest, PositionsAndTimesFitTheirColumns) {
    StoreRoute({{-78.99, -176.99}, {-78.98, -176.9}});
    ShowTable();
    ASSERT_EQ(table->Grid->rowCount(), 2);
    const QFontMetrics metrics(table->Grid->font());
    const int margins = 2 * (table->Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table->Grid) + 1);
    Cell(1, kColEta)->setText(QStringLiteral("28.  23:58"));  // the widest day and time
    for (int column : {kColLatitude, kColLongitude, kColEta}) {
        for (int row = 1; row <= 2; ++row) {
            const QString text = Cell(row, column)->text();
            EXPECT_LE(metrics.horizontalAdvance(text) + margins, table->Grid->columnWidth(column))
                << "row " << row << " column " << column << ": \"" << text.toStdString() << "\"";
        }
    }
}

// "S" typed at the end of a latitude stores it at once, negated, here typed on the
// on-screen keyboard; the stored point follows.
TEST_F(RouteTableWindowTest, HemisphereLetterEndsTheLatitudeEntry) {
    StoreRoute({{38.84, -76.53}, {38.80, -76.40}});
    form->SetScreenSize(1920, 1200);
    ShowTable();
    QLineEdit* editor = Edit(1, kColLatitude);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral(" 12\u00B0 30.500' "));
    editor->setCursorPosition(13);
    table->btnKbd->click();
    ASSERT_TRUE(table->iKeyBoard1->isVisible());
    auto* keyS = table->iKeyBoard1->findChild<QPushButton*>(QStringLiteral("key_S"));
    ASSERT_NE(keyS, nullptr);
    keyS->click();
    Settle();
    EXPECT_NEAR(geodesy::UnitsToDegrees(PrimaryRoute.wp[0].lat), -(12 + 30.5 / 60), 1e-5);
    const MarinerObjectPoint p = StoredPoint(1);
    ASSERT_TRUE(stored);
    EXPECT_NEAR(p.lat / 600000.0, -(12 + 30.5 / 60), 1e-5);
    EXPECT_EQ(Cell(1, kColLatitude)->text(), QStringLiteral(" 12\u00B0 30.500' S"));
}

TEST_F(RouteTableWindowTest, TypedValuesGoIntoTheRouteAndTheStore) {
    StoreRoute({{38.84, -76.53}, {38.80, -76.40}, {38.79, -76.21}}, 120);
    ShowTable();
    // 30 degrees per minute at 12 kn: a radius of 0.38 NM.
    Enter(2, kColRateOfTurn, QStringLiteral("30"));
    EXPECT_EQ(+PrimaryRoute.wp[1].turnRadius, 38);
    EXPECT_EQ(StoredPoint(2).values[kRouteTurnRadius], 38);
    struct Case {
        const char* what;
        int column;
        const char* typed;
        int value;  // the route field after the entry
    };
    const Case cases[] = {
        {"speed", kColSpeed, "12.5", 125},
        {"lane", kColLane, "0.25", 25},
        {"turn radius", kColTurnRadius, "0.5", 50},
        {"stop", kColStop, "30", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(2, c.column, QString::fromLatin1(c.typed));
        const WP_typ& wp = PrimaryRoute.wp[1];
        const int got = c.column == kColSpeed  ? wp.speed
                        : c.column == kColLane ? wp.lane
                        : c.column == kColStop ? wp.stopTime
                                               : wp.turnRadius;
        EXPECT_EQ(got, c.value);
    }
    const MarinerObjectPoint p = StoredPoint(2);
    EXPECT_EQ(+p.values[kRouteSpeed], 125);
    EXPECT_EQ(+p.values[kRouteLane], 25);
    EXPECT_EQ(+p.values[kRouteStopTime], 30);
    Enter(3, kColText, QStringLiteral("<b>Anchor</b>"));
    EXPECT_EQ(ObjectStore().ReadText(routeId, 3), "<b>Anchor</b>");
    EXPECT_EQ(Cell(3, kColText)->text(), QStringLiteral("<b>Anchor</b>"));
}

// A cell that cannot be taken is said so, by its column, and the point keeps its value.
TEST_F(RouteTableWindowTest, CellsThatDoNotParseAreRefusedAloud) {
    StoreRoute({{38.84, -76.53}, {38.80, -76.40}, {38.79, -76.21}}, 120);
    ShowTable();
    const struct Case {
        int column;
        const char* typed;
        const char* named;
    } cases[] = {
        {kColSpeed, "abc", "Speed: \"abc\" is not taken."},
        {kColSpeed, "7000", "Speed: \"7000\""},
        {kColLane, "X", "Lane: \"X\""},
        {kColStop, "abc", "Stop: \"abc\""},
        // Quoted as the masked cell shows what was typed.
        {kColEta, "32 25:00", "ETA: \"32.  25:00\""},
        {kColEta, "5", "ETA: \"5"},
        // Ended before the cell's mask is filled.
        {kColLatitude, "95", "Latitude: \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const WP_typ before = PrimaryRoute.wp[1];
        const int requiredArrival = RouteTableCalculation().requiredArrivalWaypoint;
        boxes.boxes.clear();
        Enter(2, c.column, QString::fromLatin1(c.typed));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Value not taken");
        EXPECT_NE(boxes.boxes[0].text.find(c.named), std::string::npos) << boxes.boxes[0].text;
        const WP_typ& after = PrimaryRoute.wp[1];
        EXPECT_EQ(+after.speed, +before.speed);
        EXPECT_EQ(+after.lane, +before.lane);
        EXPECT_EQ(+after.stopTime, +before.stopTime);
        EXPECT_EQ(+after.lat, +before.lat);
        EXPECT_EQ(RouteTableCalculation().requiredArrivalWaypoint, requiredArrival);
    }
    EXPECT_EQ(StoredPoint(2).values[kRouteSpeed], 120);
    EXPECT_GE(traces.IndexOf("<MessageBox> Value not taken: Speed:"), 0);
}

TEST_F(RouteTableWindowTest, LegTypeToggleByLength) {
    struct Case {
        const char* what;
        double lonTo;  // degrees of the first leg, eastwards along the equator
        int legType;
    };
    // 250 NM and 400 NM along the equator.
    const Case cases[] = {{"250 NM stays a rhumb line", 250.0 / 60, 0},
                          {"400 NM becomes a great circle", 400.0 / 60, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's route starts elsewhere: the store keeps one route per start position.
        StoreRoute({{0.0, c.lonTo}, {0.0, 2 * c.lonTo}, {0.5, 2 * c.lonTo}});
        ShowTable();
        ClickCell(1, 1);
        EXPECT_EQ(PrimaryRoute.wp[0].legType, c.legType);
        EXPECT_EQ(StoredPoint(1).values[kRouteLegType], c.legType);
        // A second click makes every leg a rhumb line again.
        ClickCell(1, 1);
        EXPECT_EQ(PrimaryRoute.wp[0].legType, 0);
        table->hide();
    }
}

TEST_F(RouteTableWindowTest, InsertStoresTheMidLegPointAndRenumbersTheStore) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}, {38.2, -76.2}, {38.3, -76.3}, {38.4, -76.4}});
    const MarinerObjectPoint oldFour = StoredPoint(4);
    const MarinerObjectPoint oldFive = StoredPoint(5);
    ShowTable();
    table->Grid->setCurrentCell(3, kColLatitude);
    SendKey(table->Grid, Qt::Key_Insert);
    Settle();
    EXPECT_EQ(+PrimaryRoute.count, 6);
    const MarinerObjectPoint mid = StoredPoint(4);
    ASSERT_TRUE(stored);
    EXPECT_NEAR(mid.lat / 600000.0, 38.25, 1e-5);
    EXPECT_NEAR(mid.lon / 600000.0, -76.25, 1e-5);
    EXPECT_EQ(+StoredPoint(5).lat, +oldFour.lat);
    EXPECT_EQ(+StoredPoint(6).lat, +oldFive.lat);
    EXPECT_EQ(ObjectStore().ReadText(routeId, 5), "WP4");
    EXPECT_EQ(ObjectStore().ReadText(routeId, 6), "WP5");
    EXPECT_NEAR(geodesy::UnitsToDegrees(PrimaryRoute.wp[3].lat), 38.25, 1e-5);
    EXPECT_EQ(table->Grid->rowCount(), 6);
}

TEST_F(RouteTableWindowTest, DeleteBeforeTheEtaTargetKeepsTheTarget) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}, {38.2, -76.2}, {38.3, -76.3}, {38.4, -76.4}});
    ShowTable();
    NextStopWaypoint = 3;
    SelectedWaypoint = 3;
    Enter(4, kColEta, QStringLiteral("211400"));
    ASSERT_EQ(RouteTableCalculation().requiredArrivalWaypoint, 4);
    const std::int32_t targetLat = PrimaryRoute.wp[3].lat;
    table->Grid->setCurrentCell(1, kColLatitude);
    SendKey(table->Grid, Qt::Key_Delete);
    Settle();
    EXPECT_EQ(+PrimaryRoute.count, 4);
    EXPECT_FALSE([&] {
        MarinerObjectPoint p{};
        return ObjectStore().ReadPoint(routeId, 5, p);
    }());
    EXPECT_EQ(NextStopWaypoint, 2);
    EXPECT_EQ(SelectedWaypoint, 2);
    EXPECT_EQ(+PrimaryRoute.wp[NextStopWaypoint].lat, targetLat);
    EXPECT_EQ(RouteTableCalculation().requiredArrivalWaypoint, 3);
    EXPECT_EQ(Cell(3, kColEta)->text(), QStringLiteral("21.  14:00"));
}

// A required arrival on a day before today's day of the month is next month's; the
// table shows what was typed, also with a zone value.
TEST_F(RouteTableWindowTest, RequiredArrivalIsNeverInThePast) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}});
    ShowTable();
    struct Case {
        const char* what;
        int zone;
        const char* typed;
        const char* shown;
        std::time_t utc;  // the required arrival
    };
    const Case cases[] = {
        {"later this month", 0, "251200", "25.  12:00", 1774440001},         // 2026-03-25 12:00:01
        {"today", 0, "200930", "20.  09:30", 1773999001},                    // 2026-03-20 09:30:01
        {"earlier day: next month", 0, "051200", "05.  12:00", 1775390401},  // 2026-04-05 12:00:01
        {"zone +2", 2, "251200", "25.  12:00", 1774440001 + 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord.wp_t_eta = static_cast<std::int16_t>(c.zone);
        Enter(2, kColEta, QString::fromLatin1(c.typed));
        EXPECT_EQ(RouteTableCalculation().requiredArrivalWaypoint, 2);
        EXPECT_EQ(RouteTableCalculation().requiredArrivalTime, c.utc);
        EXPECT_EQ(Cell(2, kColEta)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Cell(2, kColEta)->foreground().color(), OverlayColour(1));
    }
    Enter(2, kColEta, QStringLiteral("000000"));
    EXPECT_EQ(RouteTableCalculation().requiredArrivalWaypoint, -1);
    // An emptied cell clears it too, without a word.
    Enter(2, kColEta, QStringLiteral("251200"));
    ASSERT_EQ(RouteTableCalculation().requiredArrivalWaypoint, 2);
    boxes.boxes.clear();
    QLineEdit* editor = Edit(2, kColEta);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    SendKey(editor, Qt::Key_Backspace, QStringLiteral("\b"));
    SendKey(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(RouteTableCalculation().requiredArrivalWaypoint, -1);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The bridge console's keypad types a whole position into the table: digits, then the
// hemisphere letter from its key pressed a second time (6 N, 7 S, 3 E, 9 W) a moment
// later, which ends the latitude and moves on to the longitude.
TEST_F(RouteTableWindowTest, TheConsoleKeypadTypesAPositionWithItsHemisphere) {
    auto simulated = std::make_unique<SimulatedControlKeyboard>();
    SimulatedControlKeyboard* keypad = simulated.get();
    form->SetControlKeyboard(std::move(simulated));
    // Keys 0..9 and the pause before a key's second press.
    const auto press = [&](int code) {
        keypad->Press(code);
        ASSERT_TRUE(form->PollControlKeyboard());
        Settle();
    };
    const auto typeDigits = [&](const char* digits) {
        for (const char* d = digits; *d != 0; ++d) press(*d == '0' ? keycmd::kKey0 : keycmd::kKey1 + (*d - '1'));
    };
    const auto pressTwice = [&](int code) {
        press(code);
        form->Keypad.Elapse(500);
        press(code);
    };
    struct Case {
        int latKey, lonKey;  // pressed twice after the digits
        double lat, lon;
        const char *latShown, *lonShown;
    };
    const Case cases[] = {
        {23, 26, 59 + 12.345 / 60, -(12 + 34.567 / 60), " 59\u00B0 12.345' N", "012\u00B0 34.567' W"},
        {24, 20, -(59 + 12.345 / 60), 12 + 34.567 / 60, " 59\u00B0 12.345' S", "012\u00B0 34.567' E"},
    };
    // The chart window has the keys before the table opens.
    form->show();
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    form->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
    double start = 38.84;  // each case's route at its own start: the store keys routes by it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latShown);
        StoreRoute({{start, -76.53}, {38.80, -76.40}});
        start += 0.01;
        // The table takes the keys as it opens, its first latitude selected, with no click.
        ShowTable();
        ASSERT_TRUE(WaitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && (focus == table->Grid || table->Grid->isAncestorOf(focus));
        })) << "the keys go to "
            << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                       : std::string("nothing"));
        EXPECT_EQ(table->SelectedColumn, kColLatitude);

        ASSERT_NO_FATAL_FAILURE(typeDigits("5912345"));
        ASSERT_NO_FATAL_FAILURE(pressTwice(c.latKey));
        EXPECT_EQ(Cell(1, kColLatitude)->text(), QString::fromUtf8(c.latShown));
        EXPECT_EQ(table->SelectedColumn, kColLongitude) << "the letter ends the latitude";
        ASSERT_NO_FATAL_FAILURE(typeDigits("01234567"));
        ASSERT_NO_FATAL_FAILURE(pressTwice(c.lonKey));
        EXPECT_EQ(Cell(1, kColLongitude)->text(), QString::fromUtf8(c.lonShown));

        EXPECT_NEAR(geodesy::UnitsToDegrees(PrimaryRoute.wp[0].lat), c.lat, 1e-5);
        EXPECT_NEAR(geodesy::UnitsToDegrees(PrimaryRoute.wp[0].lon), c.lon, 1e-5);
        const MarinerObjectPoint p = StoredPoint(1);
        ASSERT_TRUE(stored);
        EXPECT_NEAR(p.lat / 600000.0, c.lat, 1e-5);
        EXPECT_NEAR(p.lon / 600000.0, c.lon, 1e-5);
        table->hide();
        EXPECT_EQ(form->Keypad.KeypadMode, 0) << "closed, the keypad is the chart's again";
    }
}

TEST_F(RouteTableWindowTest, KeyboardOnlyOnScreensAtLeast1200PixelsWide) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}});
    struct Case {
        int width, height;
        bool shown;
    };
    for (const Case c :
         {Case{1024, 768, false}, Case{1199, 1600, false}, Case{1280, 1024, true}, Case{1920, 1080, true}}) {
        SCOPED_TRACE(c.width);
        form->SetScreenSize(c.width, c.height);
        ShowTable();
        table->btnKbd->click();
        EXPECT_EQ(table->iKeyBoard1->isVisible() || table->iKeyBoard2->isVisible(), c.shown);
        EXPECT_EQ(table->btnX->isVisible(), c.shown);
        EXPECT_EQ(table->btnKbd->isVisible(), c.shown);
        table->btnXClick();
        table->hide();
    }
}

// On a screen of the workstation's own size, where the officer sees them: the keys lie
// where they are drawn, and the table's strip stays clear of them.
class RouteTableKeysOnScreenTest : public RouteTableWindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(GetParam()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RouteTableWindowTest::SetUp();
    }
};

TEST_P(RouteTableKeysOnScreenTest, TheKeysAreWhereTheyAreDrawnAndLeaveTheStripClear) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}});
    form->SetScreenSize(GetParam().width(), GetParam().height());
    ShowTable();
    ASSERT_TRUE(testsupport::ClickVisible(table->btnKbd));
    platform::OnScreenKeyboard* keys = table->iKeyBoard1->isVisible() ? table->iKeyBoard1 : table->iKeyBoard2;
    ASSERT_TRUE(keys->isVisible());
    for (QPushButton* key : {keys->Keys().front(), keys->Keys().at(keys->Keys().size() / 2), keys->Keys().back()}) {
        EXPECT_TRUE(WaitFor([&] { return QApplication::widgetAt(key->mapToGlobal(key->rect().center())) == key; }))
            << "another widget lies over the key " << key->text().toStdString() << ", or none";
    }
    for (QWidget* control : {static_cast<QWidget*>(table->btnX), static_cast<QWidget*>(table->ckEditWp)})
        EXPECT_TRUE(testsupport::SeenAt(control, control->rect().center()));
    table->btnXClick();
}

// Keys closed while over the table's rows, or moved by a placement not yet delivered, stand
// where they were until placed again: shown, they are judged at their own place above the
// table, so they open there and the table keeps its height.
TEST_P(RouteTableKeysOnScreenTest, TheKeysOpenAboveTheTableWhereverTheyStoodBefore) {
    StoreRoute({{38.0, -76.0}, {38.1, -76.1}});
    form->SetScreenSize(GetParam().width(), GetParam().height());
    ShowTable();
    const QRect table0 = table->frameGeometry();
    for (platform::OnScreenKeyboard* k : {table->iKeyBoard1, table->iKeyBoard2})
        k->move(table0.topLeft() + QPoint(20, 40));
    ASSERT_TRUE(testsupport::ClickVisible(table->btnKbd));
    Settle();
    platform::OnScreenKeyboard* keys = table->iKeyBoard1->isVisible() ? table->iKeyBoard1 : table->iKeyBoard2;
    ASSERT_TRUE(keys->isVisible());
    EXPECT_FALSE(table->KeysOverRowsShown());
    // The strip's close button may widen the table; it never grows upwards under the keys.
    EXPECT_EQ(table->frameGeometry().top(), table0.top());
    EXPECT_EQ(table->frameGeometry().height(), table0.height());
    EXPECT_FALSE(keys->frameGeometry().intersects(table->frameGeometry()));
    EXPECT_EQ(keys->frameGeometry().bottom() + 1, table0.top());
    table->btnXClick();
}

INSTANTIATE_TEST_SUITE_P(Screens, RouteTableKeysOnScreenTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
