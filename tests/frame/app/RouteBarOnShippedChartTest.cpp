// The route bar as the navigator uses it on the chart the workstation ships: routes drawn
// by clicks where the controls and the chart are seen, monitored, checked against the
// chart by the real check thread, edited in the real route table and exported.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUdpSocket>

#include "BayRouteWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmManager.h"
#include "alarms/LocalDateTime.h"
#include "alarms/TAlarmDlg.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "chartdisplay/RouteLegs.h"
#include "chartmaint/MUFormMU.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "mariner/TDbObj.h"
#include "platform/libs/MessageBox.h"
#include "platform/widgets/WeatherGraph.h"
#include "routes/RouteCalculation.h"
#include "routes/RouteState.h"
#include "routes/TWpDlg.h"
#include "sensors/ComOutThread.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/StationLink.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/ModalScript.h"
#include "tests/support/VisibleClick.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

using testsupport::ClickVisible;
using testsupport::ClickVisibleAt;
using testsupport::SeenAt;

// A second route, further out.
const std::vector<geodesy::LatLon> kOtherRoute = {{38.910, -76.400}, {38.915, -76.380}, {38.925, -76.365}};

int CountColourNear(const QImage& image, QPoint at, int radius, const QColor& colour) {
    int n = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    return n;
}

// "$GPWPL" of a position with the given waypoint id.
std::string Wpl(const geodesy::LatLon& at, const std::string& id) {
    char body[96];
    const double lat = std::fabs(at.lat), lon = std::fabs(at.lon);
    std::snprintf(body, sizeof body, "GPWPL,%02d%06.3f,%c,%03d%06.3f,%c,%s", int(lat), (lat - int(lat)) * 60.0,
                  at.lat < 0 ? 'S' : 'N', int(lon), (lon - int(lon)) * 60.0, at.lon < 0 ? 'W' : 'E', id.c_str());
    return Sentence(body);
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The real chart core, keeping the display settings the main window gave the main view.
class SettingsKeepingCore : public ChartCoreAdapter {
public:
    void SetDisplaySettings(ChartViewId id, const TMapViewDisplaySettings& settings) override {
        if (id == ChartViewId::Main) mainSettings = settings;
        ChartCoreAdapter::SetDisplaySettings(id, settings);
    }
    static inline TMapViewDisplaySettings mainSettings{};
};

// A wind forecast over the bay (38-40 N, 77-75 W, three rows of `columns` points) from
// this hour on, `steps` steps twelve hours apart: the wind blows east at `east(column)`
// metres a second.
std::vector<weathertest::GribField> BayWind(int steps, int columns, const std::function<double(int)>& east) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime hour = now.addSecs(-now.time().minute() * 60 - now.time().second());
    std::vector<weathertest::GribField> fields;
    for (int step = 0; step < steps; ++step) {
        const QDateTime at = hour.addSecs(step * 12 * 3600);
        for (const char* name : {"10u", "10v"}) {
            weathertest::GribField f;
            f.shortName = name;
            f.date = at.date().year() * 10000L + at.date().month() * 100L + at.date().day();
            f.time = at.time().hour() * 100L;
            f.ni = columns;
            f.lat1 = 38.0;
            f.lat2 = 40.0;
            f.lon1 = 283.0;
            f.lon2 = 285.0;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < columns; ++column)
                    f.values.push_back(std::string(name) == "10u" ? east(column) : 0.0);
            fields.push_back(f);
        }
    }
    return fields;
}

class RouteBarOnShippedChartTest : public BayRouteWindowTest {
protected:
    // The WPL and RTE sentences of route `name` over kBayRoute with waypoint ids `ids`.
    static std::string RouteSentences(const char* name, const std::vector<std::string>& ids) {
        std::string text;
        for (std::size_t i = 0; i < kBayRoute.size(); ++i) text += Wpl(kBayRoute[i], ids[i]);
        std::string rte = std::string("GPRTE,1,1,c,") + name;
        for (const std::string& id : ids) rte += "," + id;
        return text + Sentence(rte);
    }
    // Sends `text` to the route input as a device sends a route, again each second, with
    // display ticks between, until `arrived`.
    bool SendRoute(int port, const std::string& text, const std::function<bool()>& arrived) {
        QUdpSocket sender;
        const auto send = [&] {
            sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
        };
        send();
        QElapsedTimer sinceSent;
        sinceSent.start();
        return WaitFor([&] {
            if (sinceSent.elapsed() > 1000) {
                send();
                sinceSent.restart();
            }
            form->iTimers1Timer1();
            return arrived();
        });
    }
    // The text of the listed refusal of route `name`; empty while there is none.
    static std::string RefusalOf(const char* name) {
        for (const TAlarm& a : TheAlarmManager->List())
            if (a.code == sensoralarm::kReceivedRouteRefused && a.text.find(name) != std::string::npos) return a.text;
        return {};
    }
};

}  // namespace

// "Checking route 1" stands on the chart while the drawn route is checked, and goes with a
// route dropped at OK for having a single waypoint: the chart shows no notice of a route
// that is not there, neither at once nor after the 1 s ticks.
TEST_F(RouteBarOnShippedChartTest, TheCheckNoticeGoesWithARouteDroppedAtOk) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    struct Case {
        const char* name;
        std::vector<geodesy::LatLon> clicks;
        bool kept;
    } const cases[] = {
        {"one waypoint: dropped", {kBayRoute[1]}, false},
        {"two waypoints: checked", {kBayRoute[0], kBayRoute[1]}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
        ASSERT_NO_FATAL_FAILURE(DrawByClicks(c.clicks));
        const auto noticeShown = [&] { return form->CheckPanel != nullptr && form->CheckPanel->isVisible(); };
        EXPECT_EQ(PrimaryRoute.id != 0, c.kept);
        EXPECT_EQ(noticeShown(), c.kept);
        if (c.kept) {
            EXPECT_EQ(form->CheckPanel->text(), QStringLiteral("Checking route 1"));
        }
        // The route bar closed with its OK: a dropped route leaves no notice behind.
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnRtOk")));
        for (int second = 0; second < 3; ++second) {
            form->iTimers1Timer3();
            if (!c.kept) {
                EXPECT_FALSE(noticeShown()) << "second " << second;
            }
        }
        // The kept route's check ends with its results.
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer3();
            return !noticeShown();
        }));
    }
}

TEST_F(RouteBarOnShippedChartTest, TheMonitoredRoutesReadoutsKeepTheirMeaningWhileRoute2IsWorkedOn) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    Ticks();
    ASSERT_NE(Text("btnWpEta"), QStringLiteral("wp 0"));

    ASSERT_TRUE(ClickVisible(Bar("btnR2")));
    ASSERT_EQ(CurrentRoute, &SecondaryRoute);
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Draw", [&] { DrawByClicks(kOtherRoute); }},
        {"Edit",
         [&] {
             ASSERT_TRUE(ClickVisible(Bar("btnChangeRt")));
             form->iTimers1Timer1();
             ASSERT_TRUE(ClickVisible(Bar("btnRtOk")));
         }},
        {"Select",
         [&] {
             ASSERT_TRUE(ClickVisible(Bar("btnPickRt")));
             form->iTimers1Timer1();
             ASSERT_TRUE(ClickVisible(Bar("btnRtOk")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticks();
        const QString end = Text("txDTGend"), eta = Text("txETA"), target = Text("btnWpEta");
        c.act();
        Ticks();
        EXPECT_TRUE(form->WpPanel->isVisible());
        EXPECT_EQ(Text("txDTGend"), end);
        EXPECT_EQ(Text("txETA"), eta);
        EXPECT_EQ(Text("btnWpEta"), target);
        EXPECT_EQ(CurrentRoute, &SecondaryRoute);
    }

    // Select on R1, Yes to dropping the monitored route: the panel goes, and nothing is
    // published for the conning feed and the autopilot any more.
    ASSERT_TRUE(ClickVisible(Bar("btnR1")));
    const std::size_t asked = boxes.boxes.size();
    ASSERT_TRUE(ClickVisible(Bar("btnPickRt")));
    ASSERT_GT(boxes.boxes.size(), asked) << "the question was not asked";
    EXPECT_EQ(boxes.boxes.back().buttons, BoxButtons::YesNo);
    Ticks();
    EXPECT_FALSE(form->WpPanel->isVisible());
    const RouteOutputSnapshot out = ReadRouteOutput();
    EXPECT_FALSE(out.waypointPanelShown);
    EXPECT_EQ(out.primary.id, 0u);
}

TEST_F(RouteBarOnShippedChartTest, ARouteAcrossTheNeckShowsOnTheDangerButtonAndCheckListsTheLand) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.960, -76.465, 40000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    // From the bay off Tolly Point across Annapolis Neck into Spa Creek.
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({{38.950, -76.440}, {38.972, -76.484}}));
    ASSERT_NE(form->CheckPanel, nullptr) << "no route check was started";
    ASSERT_TRUE(form->CheckPanel->isVisible());
    EXPECT_EQ(form->CheckPanel->text(), QStringLiteral("Checking route 1"));

    // The real check thread reports; the next 1 s tick takes the results.
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !form->CheckPanel->isVisible();
    })) << "the check panel stays";
    EXPECT_GT(+PrimaryRoute.checkTimer, -1);
    EXPECT_LT(+PrimaryRoute.checkTimer, 59) << "hidden by the results, not the time-out";
    QToolButton* danger = Bar("btnRtDng");
    // Where the route was drawn and what the check traced, should it list nothing.
    const auto drawn = [&] {
        std::ostringstream s;
        s << "route:";
        for (int i = 0; i < PrimaryRoute.count; ++i)
            s << " (" << geodesy::UnitsToDegrees(PrimaryRoute.wp[i].lat) << ", "
              << geodesy::UnitsToDegrees(PrimaryRoute.wp[i].lon) << ")";
        for (const std::string& line : traces.Lines())
            if (line.find("RouteCheck") != std::string::npos || line.find("danger") != std::string::npos)
                s << "\n" << line;
        return s.str();
    };
    EXPECT_EQ(form->RouteDangerImage, 4) << drawn();
    EXPECT_FALSE(danger->icon().isNull());
    EXPECT_TRUE(danger->toolTip().contains(QStringLiteral("dangers found"))) << danger->toolTip().toStdString();
    EXPECT_NE(PrimaryRoute.wp[0].checkBits & kCheckDanger, 0) << "the leg's corridor in the danger colour";

    ASSERT_TRUE(ClickVisible(danger));
    ASSERT_TRUE(AlarmDlg->isVisible());
    bool land = false;
    for (int r = 0; r < AlarmDlg->Grid->rowCount(); ++r) {
        if (QTableWidgetItem* item = AlarmDlg->Grid->item(r, 0); item != nullptr && item->text().contains("Land area"))
            land = true;
    }
    EXPECT_TRUE(land) << "no \"Land area\" row";
}

// The danger button's picture and the route table's leg pictures are the scheme's own
// colours, as the bars' pictures are; the button's hint is in the officer's language.
TEST_F(RouteBarOnShippedChartTest, TheDangerButtonAndTheTablesLegsFollowTheLanguageAndTheNight) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* file : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / file, folder.Path() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay([](SettingsRecordData& s) { s.language = 1; }));
    ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk"));
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    // The ship at the route's start: the route is monitored without the off-track question,
    // which would take the table away while the scheme changes.
    ASSERT_TRUE(TakeFix(38.950, -76.440, 300.0f, 10.0f));
    ASSERT_TRUE(ShowChartAt(38.960, -76.465, 40000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({{38.950, -76.440}, {38.972, -76.484}}));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !form->CheckPanel->isVisible();
    })) << "the check panel stays";
    ASSERT_EQ(form->RouteDangerImage, 4);
    QToolButton* danger = Bar("btnRtDng");
    EXPECT_EQ(danger->toolTip(), QStringLiteral("Rutekontroll: farer funnet på ruten. Klikk for å liste dem"));
    ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());

    // The colours of a picture, its clear ground left out.
    const auto colours = [](const QImage& picture) {
        std::set<QRgb> seen;
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) seen.insert(image.pixel(x, y) & 0xFFFFFFu);
        return seen;
    };
    const auto dangerColours = [&] { return colours(danger->icon().pixmap(20, 20).toImage()); };
    // Each leg's picture is drawn in one colour, its group's; the leg across the land in
    // the danger group's.
    const auto legColours = [&] {
        std::set<QRgb> all;
        for (int r = 0; r < WpDlg->Grid->rowCount(); ++r) {
            QTableWidgetItem* item = WpDlg->Grid->item(r, 1);
            if (item == nullptr || item->icon().isNull()) continue;
            const std::set<QRgb> one = colours(item->icon().pixmap(20, 20).toImage());
            EXPECT_EQ(one.size(), 1u) << "row " << r;
            all.insert(one.begin(), one.end());
        }
        return all;
    };
    for (const int scheme : {2}) {
        SCOPED_TRACE("night");
        QComboBox* daylight = form->Daylight;
        daylight->setFocus();
        QTest::keyClick(daylight, Qt::Key_End);
        ASSERT_EQ(daylight->currentIndex(), scheme);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return DayMode == scheme && !form->PaletteRefreshPending;
        }));
        Ticks();
        const std::set<QRgb> shown = dangerColours();
        EXPECT_TRUE(shown.count(OverlayColour(1).rgb() & 0xFFFFFFu)) << "no triangle in the scheme's red";
        if (scheme == 2) {
            for (const QRgb bright : {0xFFFFFFu, 0xFF0000u, 0xDC0000u})
                EXPECT_FALSE(shown.count(bright)) << std::hex << bright << " glares at night";
        }
        const std::set<QRgb> legs = legColours();
        EXPECT_TRUE(legs.count(OverlayColour(1).rgb() & 0xFFFFFFu)) << "no leg in the scheme's red";
        std::set<QRgb> groups;
        for (const int code : {6, 1, 4, 3}) groups.insert(OverlayColour(code).rgb() & 0xFFFFFFu);
        for (const QRgb c : legs) EXPECT_TRUE(groups.count(c)) << std::hex << c << " is no group colour";
    }
}

// With the side panel hidden the compact cursor panel stands where the side panel stood,
// at the right edge under the tool bar: the route bar at the left edge keeps every button
// in sight, also after the pointer brought the side panel back and took it away again.
TEST_F(RouteBarOnShippedChartTest, TheCompactCursorPanelStandsAtTheSideClearOfTheRouteBar) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_TRUE(ClickVisible(form->ckHide2));
    ASSERT_TRUE(form->ckHide2->isChecked());
    // The pointer on the chart takes the side panel away, at the right edge it comes back.
    const auto pointTo = [&](int x) {
        QTest::mouseMove(form->MapBox, QPoint(x, form->MapBox->height() / 2));
        Ticks(1);
    };
    pointTo(400);
    ASSERT_TRUE(form->SlavePanel->isVisible());
    ASSERT_FALSE(form->MainPanel->isVisible());
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    pointTo(form->MapBox->width() - 5);
    ASSERT_TRUE(form->MainPanel->isVisible());
    pointTo(400);
    ASSERT_TRUE(form->SlavePanel->isVisible());
    ASSERT_FALSE(form->MainPanel->isVisible());

    for (QToolButton* b : form->RouteBar->findChildren<QToolButton*>())
        if (b->isVisible()) EXPECT_TRUE(SeenAt(b, b->rect().center()));
    EXPECT_EQ(form->SlavePanel->geometry().right(), form->MainPanel->geometry().right());
    EXPECT_EQ(form->SlavePanel->y(), form->ToolBar1->height());
    EXPECT_TRUE(SeenAt(form->btnPosition2, form->btnPosition2->rect().center()));
}

// The copy question comes up as the real box over the route bar. By day its question mark
// keeps the style's light picture; at night no picture of the box (the question mark, the
// marks on Yes and No) is lighter than the box's own text, so that the box does not glare
// on the dark bridge.
TEST_F(RouteBarOnShippedChartTest, TheRouteQuestionsPicturesAreNoLighterThanTheirTextAtNight) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_NO_FATAL_FAILURE(DrawByClicks(kBayRoute));
    ASSERT_EQ(+PrimaryRoute.count, 3);

    // The grey level of the lightest pixel of a picture that is not clear; -1 for none.
    const auto brightest = [](const QPixmap& picture) {
        int most = -1;
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    struct Seen {
        int text = -1, icon = -1, buttons = -1;
        QString question;
    };
    const auto askCopy = [&] {
        Seen seen;
        // The box itself, not the test's recorder, answers this time.
        const MessageBoxHandler recorder = SetMessageBoxHandler({});
        testsupport::ModalScript script;
        script.Then([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << "no message box";
            seen.question = box->text();
            seen.text = qGray(box->palette().color(QPalette::WindowText).rgb());
            seen.icon = brightest(box->iconPixmap());
            for (QAbstractButton* b : box->buttons())
                if (!b->icon().isNull())
                    seen.buttons = std::max(seen.buttons, brightest(b->icon().pixmap(b->iconSize())));
            QAbstractButton* no = box->button(QMessageBox::No);
            ASSERT_NE(no, nullptr);
            EXPECT_TRUE(ClickVisible(no));
        });
        EXPECT_TRUE(ClickVisible(Bar("btnCopyRt")));
        SetMessageBoxHandler(recorder);
        EXPECT_TRUE(script.Done()) << "the copy question was not shown";
        EXPECT_FALSE(Bar("btnCopyRt")->isChecked());
        return seen;
    };

    const Seen day = askCopy();
    EXPECT_EQ(day.question, QStringLiteral("Copy the route into the store?"));
    EXPECT_GT(day.icon, day.text) << "the day's question mark was darkened";

    QComboBox* daylight = form->Daylight;
    daylight->setFocus();
    QTest::keyClick(daylight, Qt::Key_End);
    ASSERT_EQ(daylight->currentIndex(), 2);
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return DayMode == 2 && !form->PaletteRefreshPending;
    }));
    const Seen night = askCopy();
    ASSERT_GT(night.icon, 0) << "no question mark at night";
    EXPECT_LE(night.icon, night.text) << "the question mark is lighter than the text";
    EXPECT_LE(night.buttons, night.text) << "a button's mark is lighter than the text";
    EXPECT_EQ(+PrimaryRoute.count, 3) << "No copied nothing and kept the route";
}

// The alerts window opened with "Check", then the alarm list with the alarm button: the
// list keeps the chart's bottom right corner and the alerts window stands on it, so that
// the header and the first row of each show in every column.
TEST_F(RouteBarOnShippedChartTest, TheAlarmListOpenedAfterCheckLeavesTheAlertsInSight) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.960, -76.465, 40000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({{38.950, -76.440}, {38.972, -76.484}}));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return !form->CheckPanel->isVisible();
    })) << "the check panel stays";
    ASSERT_TRUE(ClickVisible(Bar("btnRtDng")));
    ASSERT_TRUE(WaitFor([] { return AlarmDlg->isVisible(); }));

    ASSERT_NE(TheAlarmManager, nullptr);
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    ASSERT_TRUE(ClickVisible(form->btnAlert));
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    QApplication::processEvents();

    const QRect list = AlarmList->frameGeometry();
    const QRect alerts = AlarmDlg->frameGeometry();
    EXPECT_FALSE(list.intersects(alerts))
        << "alerts " << alerts.x() << "," << alerts.y() << " " << alerts.width() << "x" << alerts.height() << " list "
        << list.x() << "," << list.y() << " " << list.width() << "x" << list.height();
    // The chart's right edge: the side panel's left edge where it stands over the chart.
    int chartRight = form->MapPanel->mapToGlobal(QPoint(form->MapPanel->width() - 1, 0)).x();
    if (form->MainPanel->isVisible())
        chartRight = std::min(chartRight, form->MainPanel->mapToGlobal(QPoint(0, 0)).x() - 1);
    EXPECT_EQ(list.right(), chartRight) << "the list left the chart's bottom right corner";
    for (QTableWidget* grid : {AlarmList->Grid, AlarmDlg->Grid}) {
        SCOPED_TRACE(grid->window()->objectName().toStdString());
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QRect cell = grid->visualRect(grid->model()->index(0, c));
            EXPECT_TRUE(SeenAt(grid->viewport(), cell.center())) << "column " << c;
            const int x = grid->horizontalHeader()->sectionViewportPosition(c) + grid->columnWidth(c) / 2;
            EXPECT_TRUE(SeenAt(grid->horizontalHeader()->viewport(), QPoint(x, grid->horizontalHeader()->height() / 2)))
                << "header " << c;
        }
    }
}

// What the officer reads of a route just drawn: the table opened while drawing shows the
// last waypoint's leg to the chart cursor (the last point clicked), not one to 0 N 0 E; the
// Select list gives the stored route the length of its legs; and a speed the table cannot
// take is refused naming what it takes.
TEST_F(RouteBarOnShippedChartTest, ARouteJustDrawnReadsRightInTheTableAndTheSelectList) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR2")));
    ASSERT_TRUE(ClickVisible(Bar("btnDrawRt")));
    for (const geodesy::LatLon& p : kOtherRoute) {
        ASSERT_TRUE(ClickVisibleAt(form->MapBox, PixelOf(p)));
        form->iTimers1Timer1();
    }
    ASSERT_EQ(+SecondaryRoute.count, 3);
    ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());
    const auto cell = [](int row, int column) {
        const QTableWidgetItem* item = WpDlg->Grid->item(row, column);
        return item != nullptr ? item->text() : QString();
    };
    // A row per waypoint, the last one's leg running to the cursor, and the drawing row.
    const int last = SecondaryRoute.count - 1;
    EXPECT_EQ(WpDlg->Grid->rowCount(), SecondaryRoute.count + 1);
    EXPECT_EQ(cell(last, kColDistance), QStringLiteral("0.0 NM"));
    EXPECT_EQ(cell(last, kColCourse), QStringLiteral("000.0\u00B0"));
    for (int row = 0; row < last; ++row)
        EXPECT_NE(cell(row, kColDistance), QStringLiteral("0.0 NM")) << "the legs between the waypoints are measured";

    // A speed beyond the field is refused with the range it takes.
    const QRect speed = WpDlg->Grid->visualRect(WpDlg->Grid->model()->index(1, kColSpeed));
    ASSERT_TRUE(ClickVisibleAt(WpDlg->Grid->viewport(), speed.center()));
    // Typed as on the keyboard: the first key opens the cell's editor, which takes the rest.
    for (const QChar c : QStringLiteral("7000")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // The entry is stored once the table has let its editor go.
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); })) << "the entry is not refused";
    EXPECT_NE(boxes.boxes.back().text.find("Type knots from 0.1 to 6553.5 (0 for the route's speed)."),
              std::string::npos)
        << boxes.boxes.back().text;
    EXPECT_NE(+SecondaryRoute.wp[0].speed, 65535) << "nothing of the refused entry is kept";

    ASSERT_TRUE(ClickVisible(Bar("btnRtOk")));
    form->iTimers1Timer1();
    const std::uint32_t id = SecondaryRoute.id;
    ASSERT_NE(id, 0u);
    double legs = 0.0;
    for (std::size_t i = 1; i < kOtherRoute.size(); ++i)
        legs += geodesy::RhumbInverse(kOtherRoute[i - 1], kOtherRoute[i]).distanceNm;

    ASSERT_TRUE(ClickVisible(Bar("btnPickRt")));
    form->iTimers1Timer1();
    ASSERT_TRUE(DbObj->isVisible());
    QString line;
    for (int i = 0; i < DbObj->lbListObj->count(); ++i)
        if (DbObj->lbListObj->itemText(i).contains(QStringLiteral(" %1 ").arg(id)) ||
            DbObj->lbListObj->itemText(i).endsWith(QStringLiteral("#%1").arg(id, 7)))
            line = DbObj->lbListObj->itemText(i);
    ASSERT_FALSE(line.isEmpty()) << "route " << id << " is not listed";
    const QRegularExpressionMatch nm = QRegularExpression(QStringLiteral("(\\d+\\.\\d) NM")).match(line);
    ASSERT_TRUE(nm.hasMatch()) << line.toStdString();
    EXPECT_NEAR(nm.captured(1).toDouble(), legs, 0.11) << line.toStdString();
    ASSERT_TRUE(ClickVisible(Bar("btnRtOk")));
}

TEST_F(RouteBarOnShippedChartTest, ASpeedTypedIntoTheTableIsExportedAndSentAMinuteLater) {
    // The other station is this one, on ports of its own.
    std::ofstream(folder.Path() / "StationLink.ini")
        << "[StationLink]\nftp_port=" << FreeTcpPort() << "\nquery_port=" << FreeTcpPort() << "\n";
    std::ofstream(folder.Path() / "Zavivu.ini") << "[StationLink]\nother_station=127.0.0.1\n";
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());
    QTableWidget* grid = WpDlg->Grid;
    const QRect cell = grid->visualRect(grid->model()->index(1, kColSpeed));
    ASSERT_TRUE(ClickVisibleAt(grid->viewport(), cell.center()));
    QTest::keyClicks(grid->viewport(), QStringLiteral("7"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(+PrimaryRoute.wp[1].speed, 70);

    const std::filesystem::path list = folder.Path() / "Data" / "PrimaryRoute.lst";
    // The activation's own export and transfer are over first.
    ASSERT_TRUE(WaitFor([&] { return link->uploadWatchdog == 0; })) << "the activation's transfer did not end";
    // Its last reply ends the watchdog a moment before its worker has closed the
    // connection, and the link refuses a new upload until then: the ticks below would
    // start the route's upload within that moment (the program's own ticks come 10 s apart).
    ASSERT_TRUE(WaitFor([&] { return !link->UploadWorkerRunning(); })) << "the activation's upload did not close";
    std::filesystem::remove(list);
    const std::size_t tracedBefore = traces.Lines().size();
    for (int tick = 1; tick <= 6; ++tick) {
        EXPECT_FALSE(std::filesystem::exists(list)) << "written after " << tick - 1 << " ticks";
        form->iTimers1Timer4();
    }
    const std::string text = ReadAll(list);
    std::istringstream lines(text);
    std::string line;
    // Each waypoint's line ("$PZNQP,9,lat,N,lon,W,lane,radius,speed,..."); the first
    // waypoint's defaults line before it is of kind 8.
    std::vector<std::vector<std::string>> waypoints;
    while (std::getline(lines, line)) {
        if (line.rfind("$PZNQP,9,", 0) != 0) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        waypoints.push_back(fields);
    }
    ASSERT_EQ(waypoints.size(), kBayRoute.size()) << text;
    ASSERT_GT(waypoints[1].size(), 8u) << text;
    EXPECT_EQ(waypoints[1][8], "70") << "the second waypoint's speed in 0.1 kn\n" << text;
    // The transfer started: still running, or already delivered or refused by the other
    // station (the link serves it on a thread of its own, so it may be over already).
    const auto traced = [&](const std::string& text) {
        const std::vector<std::string> lines = traces.Lines();
        return std::any_of(lines.begin() + std::ptrdiff_t(std::min(tracedBefore, lines.size())), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(link->uploadWatchdog > 0 || traced("Transfer archive delivered") || traced("Upload failed"))
        << "the station transfer has not started";
}

TEST_F(RouteBarOnShippedChartTest, ReceivedRoutesAreDrawnOrRefusedWithAWord) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(StartShown([&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotRoute, 0}});
    }));
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 60000));
    struct Case {
        const char* route;
        std::vector<std::string> ids;
        bool taken;
    } cases[] = {
        // Named waypoints first: a route taken would keep later ones out.
        {"NAMES", {"WP1", "WP2", "WP3"}, false},
        {"NUMBERS", {"001", "002", "003"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const auto told = [&] { return !RefusalOf(c.route).empty(); };
        // Sent as a device sends a route, then quiet: received (or refused at once), then
        // built five seconds after its last RTE and monitored.
        ASSERT_TRUE(SendRoute(port, RouteSentences(c.route, c.ids), [&] { return BuildRouteCountdown > 0 || told(); }))
            << "the route sentences were not received";
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            form->iTimers1Timer3();
            return c.taken ? PrimaryRoute.id == TemporaryRouteId && form->WpPanel->isVisible() : told();
        })) << "neither taken nor told";
        if (!c.taken) {
            EXPECT_EQ(+PrimaryRoute.id, 0u);
            for (const MessageBoxRequest& box : boxes.boxes)
                EXPECT_EQ(box.text.find(c.route), std::string::npos) << "told by a message box: " << box.text;
            continue;
        }
        // The received route is drawn in the route colour along each leg.
        const QColor colour = OverlayColour(27);
        for (std::size_t leg = 0; leg + 1 < kBayRoute.size(); ++leg) {
            const geodesy::LatLon& a = kBayRoute[leg];
            const geodesy::LatLon& b = kBayRoute[leg + 1];
            const QPoint middle = PixelOf({(a.lat + b.lat) / 2, (a.lon + b.lon) / 2});
            EXPECT_TRUE(WaitFor([&] {
                OverlayRedrawPending = true;
                form->iTimers1Timer1();
                return CountColourNear(form->Frame().ChartBitmap(), middle, 4, colour) > 0;
            })) << "leg "
                << leg << " is not drawn";
        }
    }
}

// On a Norwegian workstation a refused route is told wholly in Norwegian, its reason too,
// and worded wholly in English again when the officer switches to English.
TEST_F(RouteBarOnShippedChartTest, ARefusedRouteIsToldWithItsReasonInTheChosenLanguage) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* file : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / file, folder.Path() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(StartShown([&](SettingsRecordData& s) {
        s.language = 1;  // the list is sorted: english, norsk
        FeedFromNetworkInput1(s, port, {{kSlotRoute, 0}});
    }));
    ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk"));
    ASSERT_TRUE(SendRoute(port, RouteSentences("NAVN", {"WP1", "WP2", "WP3"}), [] {
        return !RefusalOf("NAVN").empty();
    })) << "the route was neither received nor refused";
    EXPECT_EQ(RefusalOf("NAVN"), "Mottatt rute \"NAVN\" avvist: veipunkt-id \"WP1\" er ikke et tall fra 1 til 499");

    form->cmbLanguage->setCurrentIndex(0);
    form->cmbLanguageChange(nullptr);
    EXPECT_EQ(RefusalOf("NAVN"), "Received route \"NAVN\" refused: waypoint id \"WP1\" is not a number from 1 to 499");
}

TEST_F(RouteBarOnShippedChartTest, TheTimeMarkAndTheChartsDateWindowComeFromTheRouteCalculation) {
    SetChartCoreFactory([] { return std::make_unique<SettingsKeepingCore>(); });
    constexpr double kLegSpeedKn = 5.0;  // the slowest default leg speed
    ASSERT_NO_FATAL_FAILURE(StartShown([](SettingsRecordData& s) {
        s.defaultLegSpeed = static_cast<std::uint8_t>(kLegSpeedKn);
        s.time_zone = 0;
    }));
    // A leg of about 21 NM: three hours of the panel's step stay on it.
    ASSERT_TRUE(ShowChartAt(38.900, -76.325, 400000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR2")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({{38.900, -76.550}, {38.900, -76.100}}));
    ASSERT_EQ(+SecondaryRoute.count, 2);
    // The waypoints where the clicks put them.
    const geodesy::LatLon from = geodesy::FromUnits({SecondaryRoute.wp[0].lon, SecondaryRoute.wp[0].lat});
    const geodesy::LatLon to = geodesy::FromUnits({SecondaryRoute.wp[1].lon, SecondaryRoute.wp[1].lat});

    // A forecast over the bay from this hour on, two steps twelve hours apart.
    weathertest::TempDir dir;
    const std::vector<weathertest::GribField> fields = BayWind(2, 3, [](int) { return 5.0; });
    ASSERT_TRUE(weathertest::WriteGrib(dir / "wind.grib2", fields));
    ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "wind.grib2").string()), S_OK);

    // Weather panel, Now, three hours on: route 2's mark is where its ship is then.
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WeatherDlg2->isVisible());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WbtnTimeNow));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WbtnTimeStepNext));
    double shown = 0.0;
    ASSERT_EQ(g_WeatherManager->GetCurrentTime(&shown), S_OK);
    const double sailed = (shown - LocalDateTimeNow()) * 24.0 * kLegSpeedKn;  // NM
    ASSERT_GT(sailed, 2.5 * kLegSpeedKn);
    ASSERT_LT(sailed, geodesy::RhumbInverse(from, to).distanceNm);
    ASSERT_TRUE(RouteProgressValid[1]) << "no time mark for route 2";
    const geodesy::LatLon expected = geodesy::RhumbDirect(from, geodesy::RhumbInverse(from, to).courseDeg, sailed);
    const geodesy::Inverse off = geodesy::RhumbInverse(geodesy::FromUnits(RouteProgressPosition[1]), expected);
    EXPECT_LT(off.distanceNm, 0.01) << "the mark is " << off.distanceNm << " NM off the dead-reckoned place";

    // With departure times set (the Timeline's), the chart's date window is the routes'
    // time span as the route calculation gives it.
    RouteCalculation& calc = RouteTableCalculation();
    // The route calculation outlives the test: the departures go back as they were, or the
    // next test's Timeline would start from them.
    struct KeptDepartures {
        RouteCalculation& calc;
        const bool used = calc.departureTimesUsed;
        const std::array<double, 2> times = calc.departureTime;
        ~KeptDepartures() {
            calc.departureTimesUsed = used;
            calc.departureTime = times;
        }
    } kept{calc};
    calc.departureTimesUsed = true;
    calc.departureTime = {shown, shown + 1.0};
    // The chart's date window is the routes' time span, departures and all.
    double first = 0.0, last = 0.0;
    ASSERT_TRUE(calc.GetRouteTimeSpans(first, last));
    form->ApplyChartDisplaySettings();
    const auto windowStart = DisplayProperty(SettingsKeepingCore::mainSettings, 51);
    const auto windowEnd = DisplayProperty(SettingsKeepingCore::mainSettings, 52);
    ASSERT_TRUE(windowStart && windowEnd);
    EXPECT_NEAR(*windowStart, first, 1.0 / 86400.0);
    EXPECT_NEAR(*windowEnd, last, 1.0 / 86400.0);
}

TEST_F(RouteBarOnShippedChartTest, EachMonitoringReadoutIsNamedWithItsUnitAndFits) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    Start([&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}});
    });
    // The own ship on the first leg of the bay route, heading along it at 10 kn, as a
    // receiver sends it; the first fix sets the quality, the next ones the position.
    QUdpSocket sender;
    const std::string fix = Sentence("GPGGA,120000,3855.920,N,07625.080,W,1,08,0.9,12.0,M,0.0,M,,") +
                            Sentence("GPRMC,120000,A,3855.920,N,07625.080,W,10.0,045.0,141226,,,A");
    ASSERT_TRUE(WaitFor([&] {
        sender.writeDatagram(QByteArray::fromStdString(fix), QHostAddress::LocalHost, static_cast<quint16>(port));
        form->iTimers1Timer1();
        return OwnPositionKnown && std::fabs(OwnShipState.position1Lat - 38.932) < 0.001;
    })) << "the fix was not taken";
    ASSERT_TRUE(WaitUntilMainWindowShown(*form)) << "the main window never showed";
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 60000));
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR1")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks(kBayRoute));
    ASSERT_TRUE(WaitFor([&] {
        sender.writeDatagram(QByteArray::fromStdString(fix), QHostAddress::LocalHost, static_cast<quint16>(port));
        form->iTimers1Timer1();
        return form->WpPanel->isVisible() && !Text("txDTGend").isEmpty() && !Text("txTTG").contains('.');
    })) << "R1 is not monitored at the ship's speed";

    const struct {
        const char* readout;
        const char* name;
        const char* text;
    } cases[] = {
        {"txCTS", "lbCTS", "CTS"},        {"txCTS2", "lbCTS2", "Next"},
        {"txDTGwp", "lbDTGwp", "DTG NM"}, {"txDTGend", "lbDTGend", "To end NM"},
        {"txTTG", "lbTTG", "TTG"},        {"txETA", "lbETA", "ETA"},
        {"txXTE", "lbXTE", "XTE NM"},     {"txDev", "lbDev", "Deviation"},
    };
    const QRect panel(form->WpPanel->mapToGlobal(QPoint(0, 0)), form->WpPanel->size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readout);
        auto* readout = form->WpPanel->findChild<QLabel*>(QString::fromLatin1(c.readout));
        ASSERT_NE(readout, nullptr);
        auto* name = readout->findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(readout->isVisible());
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(name->text(), QString::fromLatin1(c.text));
        EXPECT_FALSE(readout->text().isEmpty());
        // The name whole, the value whole beside it, the readout whole inside the panel.
        EXPECT_GE(name->width(), QFontMetrics(name->font()).horizontalAdvance(name->text()));
        EXPECT_LE(name->width() + QFontMetrics(readout->font()).horizontalAdvance(readout->text()), readout->width())
            << readout->text().toStdString();
        EXPECT_TRUE(panel.contains(QRect(readout->mapToGlobal(QPoint(0, 0)), readout->size())));
        // Nothing of the panel covers it: the officer sees the readout where it is.
        const QPoint centre = readout->mapToGlobal(readout->rect().center());
        QWidget* seen = form->childAt(form->mapFromGlobal(centre));
        EXPECT_TRUE(seen == readout || seen == name) << (seen ? seen->objectName().toStdString() : "nothing");
    }
    auto* metres = form->WpPanel->findChild<QLabel*>(QStringLiteral("lbXTEm"));
    ASSERT_NE(metres, nullptr);
    EXPECT_FALSE(metres->isVisible()) << "the cross track is in NM";
}

TEST_F(RouteBarOnShippedChartTest, TheMonitoredRoutesWeatherFollowsItsTimesAndShowsTheAlarmZone) {
    constexpr double kLegSpeedKn = 5.0;
    ASSERT_NO_FATAL_FAILURE(StartShown([](SettingsRecordData& s) {
        s.defaultLegSpeed = static_cast<std::uint8_t>(kLegSpeedKn);
        s.time_zone = 0;
    }));
    // The ship just past the first waypoint of a route east along 38.9 N, about 21 NM.
    const std::vector<geodesy::LatLon> route = {{38.900, -76.550}, {38.900, -76.325}, {38.900, -76.100}};
    ASSERT_TRUE(TakeFix(38.900, -76.545, 90.0f, static_cast<float>(kLegSpeedKn)));
    ASSERT_TRUE(ShowChartAt(38.900, -76.325, 400000));
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR1")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks(route));
    ASSERT_EQ(+PrimaryRoute.count, 3);
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return form->WpPanel->isVisible() && !Text("txDTGend").isEmpty();
    })) << "R1 is not monitored";

    // Wind from this hour on for a day: 5 m/s west of 76.5 W, 20 m/s from 76.25 W east,
    // so that more than 10 m/s (the alarm) holds east of about 76.42 W.
    weathertest::TempDir dir;
    const std::vector<weathertest::GribField> fields =
        BayWind(3, 9, [](int column) { return column <= 2 ? 5.0 : 20.0; });
    ASSERT_TRUE(weathertest::WriteGrib(dir / "wind.grib2", fields));
    ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "wind.grib2").string()), S_OK);
    TWAlarmCondition& alarms = g_WeatherManager->GetAlarmCondition();
    TWAlarmTerm term;
    term.owner = &alarms;
    term.kind = 4;
    term.quantity = 15;
    term.op = 1;  // above
    term.value = 10.0;
    term.unit = 128;  // m/s
    term.present = true;
    for (const auto& a : alarms.catalogue)
        if (a.kind == term.kind && a.quantity == term.quantity) term.name = a.name;
    TWAlarmSet set;
    set.owner = &alarms;
    set.terms = {term};
    set.enabled = true;
    set.valid = true;
    alarms.sets = {set};
    alarms.ValidateSets();
    g_WeatherManager->UpdateAlarmExpression(false);
    ASSERT_FALSE(g_WeatherManager->GetAlarmExpression().empty());

    // Weather, Timeline, "Route 1", all where the officer sees them.
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtTimeline));
    ASSERT_TRUE(WeatherDlg2->FTimelineShown);
    WeatherDlg2->cmbGraphType->setCurrentIndex(3);
    ASSERT_EQ(WeatherDlg2->FGraphSource, 3) << "the Route 1 source fell back";
    Ticks();

    // The series cover the route from the Timeline's departure (the next full hour, which
    // the pickers show) to its end, the ship setting out from where it is: each point lies
    // where the ship, sailing on from there at the leg speed, is at the point's time.
    const std::vector<TWRoutePoint>& points = WeatherDlg2->FRoute1Points;
    ASSERT_FALSE(points.empty());
    const double departure = RouteTableCalculation().departureTime[0];
    const double now = LocalDateTimeNow();
    ASSERT_GT(departure, now);
    ASSERT_LE(departure, now + 1.0 / 24.0) << "the departure is not the next full hour";
    const geodesy::LatLon ship{OwnShipState.position1Lat, OwnShipState.position1Lon};
    const double total = geodesy::RhumbInverse(route.front(), route.back()).distanceNm;
    const double sailedNow = geodesy::RhumbInverse(route.front(), ship).distanceNm;
    const double arrival = departure + (total - sailedNow) / kLegSpeedKn / 24.0;
    EXPECT_LE(points.front().time, departure + 900.0 / 86400.0) << "the series starts with the departure";
    EXPECT_GT(points.back().time, arrival - 960.0 / 86400.0) << "and ends at the route's end";
    EXPECT_LE(points.back().time, arrival + 60.0 / 86400.0);
    const auto speeds = WeatherDlg2->KVWGraph->DrawnSeries(4, 15);
    const auto zones = WeatherDlg2->KVWGraph->DrawnSeries(15, 38);
    ASSERT_EQ(speeds.size(), points.size());
    ASSERT_EQ(zones.size(), points.size());
    bool red = false, clear = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        const TWRoutePoint& p = points[i];
        const geodesy::LatLon place = geodesy::FromUnits({p.lon, p.lat});
        const double sailed = sailedNow + (p.time - departure) * 24.0 * kLegSpeedKn;
        EXPECT_NEAR(geodesy::RhumbInverse(route.front(), place).distanceNm, sailed, 0.1)
            << "the point is not where the ship is at its time";
        double t = p.time;
        ASSERT_EQ(g_WeatherManager->SetCurrentTime(&t, false), S_OK);
        std::vector<TWValue> values;
        const geodesy::UnitPoint at{p.lon, p.lat};
        ASSERT_EQ(g_WeatherManager->GetValuesAt(&at, &values), S_OK);
        double wind = -1.0;
        for (const TWValue& v : values)
            if (v.kind == 4) wind = v.value;
        EXPECT_NEAR(speeds[i].value, wind, 0.05);
        // The zone is decided at the nearest grid node (a quarter degree apart): 20 m/s
        // east of 76.375 W, 5 m/s west of it.
        if (place.lon > -76.37) {
            EXPECT_EQ(p.result, 2) << "in the zone at " << place.lon;
            red = true;
        } else if (place.lon < -76.38) {
            EXPECT_EQ(p.result, 1) << "clear of the zone at " << place.lon;
            clear = true;
        }
        EXPECT_EQ(zones[i].value, p.result);
    }
    EXPECT_TRUE(red && clear) << "the route crosses the zone";

    // The time cursor at the series' first time shows the wind of its first point.
    WeatherDlg2->KVWGraph->SetCursorTime(points.front().time);
    double underCursor = 0.0;
    ASSERT_EQ(WeatherDlg2->KVWGraph->get_ValueUnderCursor(4, 15, &underCursor), S_OK);
    EXPECT_NEAR(underCursor, speeds.front().value, 0.05);

    // The Timeline closed and the alarm dropped: the next test starts without them.
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtTimeline));
    EXPECT_FALSE(RouteTableCalculation().departureTimesUsed);
    alarms.sets.clear();
    g_WeatherManager->UpdateAlarmExpression(false);
}

TEST_F(RouteBarOnShippedChartTest, TheNmeaServerSendsNoWaypointValuesAfterTheMonitoredRouteIsDropped) {
    struct ServerPortBack {
        int port = NmeaServerPort;
        ~ServerPortBack() { NmeaServerPort = port; }
    } portBack;
    NmeaServerPort = FreeTcpPort();
    {
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[NmeaPort]\nconning_ip=1\nconning_listen=127.0.0.1\n";
    }
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute([](SettingsRecordData& s) { s.conning_ip = 1; }));

    // The 1 s watchdog opens the server; a conning client connects and is greeted.
    form->iTimers1Timer3();
    ASSERT_TRUE(NmeaServerListening());
    TcpClientProbe conning;
    ASSERT_TRUE(conning.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return NmeaServerClientCount() == 1;
    }));
    // Each new fix makes the output thread send the conning feed.
    const auto fix = [&] {
        OwnShipState.position1Lat += 0.00001;
        ++PrimaryPositionWrites;
        NewPositionData = true;
        form->iTimers1Timer1();
    };
    const auto countFrom = [&](std::size_t from, const std::string& tag) {
        int n = 0;
        for (std::size_t at = conning.Received().find(tag, from); at != std::string::npos;
             at = conning.Received().find(tag, at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] {
        fix();
        return conning.ReadUntil("$PZNQW", 50).find("$PZNQW") != std::string::npos;
    })) << "the monitored route's waypoint values are not served";
    // They are the figures the panel shows: course to steer, next course, distance to go
    // and the cross-track distance (its side is the sentence's, the panel shows the size).
    {
        const auto number = [&](const char* label) { return Text(label).split(QLatin1Char(' ')).front().toDouble(); };
        const std::string& received = conning.Received();
        const std::size_t at = received.rfind("$PZNQW,");
        std::vector<double> fields;
        std::stringstream sentence(received.substr(at + 7, received.find('*', at) - at - 7));
        for (std::string field; std::getline(sentence, field, ',');) fields.push_back(std::atof(field.c_str()));
        ASSERT_GE(fields.size(), 8u) << received.substr(at);
        EXPECT_NEAR(fields[0], number("txCTS"), 0.2) << received.substr(at);
        EXPECT_NEAR(fields[1], number("txCTS2"), 0.2) << received.substr(at);
        EXPECT_NEAR(fields[2], number("txDTGwp"), 0.02) << received.substr(at);
        EXPECT_NEAR(std::fabs(fields[4]), number("txXTE"), 0.002) << received.substr(at);
        EXPECT_GT(fields[2], 0.0) << "a route under way is no zeros";
    }

    // Route, R1, Select, Yes: the monitored route is dropped.
    ASSERT_TRUE(ClickVisible(Bar("btnR1")));
    const std::size_t asked = boxes.boxes.size();
    ASSERT_TRUE(ClickVisible(Bar("btnPickRt")));
    ASSERT_GT(boxes.boxes.size(), asked) << "the question was not asked";
    Ticks();
    ASSERT_FALSE(form->WpPanel->isVisible());
    // A pass under way at the drop may still carry the old values: let it end, then read
    // what it sent.
    const std::uint64_t passes = ComOutPasses();
    ASSERT_TRUE(WaitFor([&] { return ComOutPasses() > passes + 1 || (fix(), false); }));
    conning.ReadUntil("\x01", 300);
    const std::size_t mark = conning.Received().size();

    ASSERT_TRUE(WaitFor([&] {
        fix();
        conning.ReadUntil("\x01", 50);
        return countFrom(mark, "$PZNQC") >= 3;
    })) << "the conning feed stopped with the route";
    EXPECT_EQ(countFrom(mark, "$PZNQW"), 0) << conning.Received().substr(mark);
    EXPECT_GE(countFrom(mark, "$EIRMC"), 3);
}

// A stored route of six waypoints taken back reversed with Select and Retour while the
// ship is off it: "No" to the off-track question, a click on one of its waypoints, a
// bearing line ended on the chart and "No" to beginning a new route with it; then the
// language switch, Night and Dusk, the weather panel and the Manual Update window's Add.
// The route the table lists is still drawn on the chart at each scale.
TEST_F(RouteBarOnShippedChartTest, ARouteTakenBackReversedStaysDrawnThroughTheWatchsWindows) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    // The ship a mile south of the route: each activation asks the off-track question.
    ASSERT_TRUE(TakeFix(38.915, -76.400, 45.0f, 10.0f));
    ASSERT_TRUE(ShowChartAt(38.935, -76.395, 60000));
    int offTrackAsked = 0;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.boxes.push_back(r);
        if (r.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
        if (r.caption == "Off track") {
            ++offTrackAsked;
            return BoxAnswer::No;
        }
        return r.text == "Discard the current route and begin a new one?" ? BoxAnswer::No : BoxAnswer::Yes;
    });

    // Six waypoints along the bay's legs, drawn and stored.
    const std::vector<geodesy::LatLon> six = {{38.930, -76.420}, {38.935, -76.41333}, {38.940, -76.40667},
                                              {38.945, -76.400}, {38.945, -76.3875},  {38.945, -76.375}};
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR1")));
    ASSERT_NO_FATAL_FAILURE(DrawByClicks(six));
    const std::uint32_t stored = PrimaryRoute.id;
    ASSERT_NE(stored, 0u);
    ASSERT_EQ(+PrimaryRoute.count, 6);
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return offTrackAsked == 1;
    })) << "the drawn route was not activated";

    // Route, Select, the route, Retour.
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnPickRt")));
    form->iTimers1Timer1();
    ASSERT_TRUE(DbObj->isVisible());
    const int row = DbObj->lbListObj->findData(QVariant::fromValue<quint32>(stored), Qt::UserRole);
    ASSERT_GE(row, 0) << "the stored route is not listed";
    DbObj->lbListObj->setCurrentIndex(row);
    ASSERT_TRUE(ClickVisible(DbObj->Retour));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return offTrackAsked == 2;
    })) << "the reversed route was not activated";
    ASSERT_EQ(+PrimaryRoute.id, stored);
    ASSERT_EQ(+PrimaryRoute.count, 6);
    EXPECT_FALSE(form->WpPanel->isVisible()) << "\"No\" leaves the route loaded, not monitored";

    // A click on the chart, on the reversed route's second waypoint (the fourth drawn).
    ASSERT_TRUE(ClickVisibleAt(form->MapBox, PixelOf(six[4])));
    Ticks();
    QCoreApplication::processEvents();
    const int count = PrimaryRoute.count;
    ASSERT_GE(count, 2);
    // A bearing line drawn on the chart and ended with the right button: "No" to making a
    // new route of it keeps the current one.
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("BearingBtn"))));
    ASSERT_TRUE(ClickVisibleAt(form->MapBox, PixelOf({38.938, -76.405})));
    ASSERT_TRUE(form->FBearingOriginSet);
    const QPoint end = PixelOf({38.940, -76.392});
    ASSERT_TRUE(SeenAt(form->MapBox, end));
    const std::size_t asked = boxes.boxes.size();
    QTest::mouseMove(form->MapBox, end);
    QTest::mouseClick(form->MapBox, Qt::RightButton, Qt::NoModifier, end);
    ASSERT_GT(boxes.boxes.size(), asked) << "the bearing line's route was not asked for";
    EXPECT_EQ(boxes.boxes.back().text, "Discard the current route and begin a new one?");
    EXPECT_EQ(+PrimaryRoute.id, stored) << "the current route is kept";
    EXPECT_EQ(+PrimaryRoute.mode, 1) << "the current route is kept";
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("BearingBtn"))));
    Ticks();

    ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());
    // The language switch there and back.
    for (const char* language : {"norsk", "english"}) {
        const int entry = form->cmbLanguage->findText(QString::fromLatin1(language));
        ASSERT_GE(entry, 0) << language;
        form->cmbLanguage->setCurrentIndex(entry);
        emit form->cmbLanguage->activated(entry);
        Ticks();
    }
    // Night, Dusk, then Day, chosen on the Day/Night box by keys.
    for (const int scheme : {2, 1, 0}) {
        QComboBox* daylight = form->Daylight;
        daylight->setFocus();
        if (scheme == 2)
            QTest::keyClick(daylight, Qt::Key_End);
        else
            QTest::keyClick(daylight, '>');
        ASSERT_EQ(daylight->currentIndex(), scheme);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return DayMode == scheme && !form->PaletteRefreshPending;
        }));
    }
    // The weather panel opened and closed.
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WeatherDlg2->isVisible());
    Ticks();
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    Ticks();
    // The Manual Update window's Add, then the window closed.
    form->cmbSetup->setCurrentIndex(2);
    form->cmbSetupChange();
    ASSERT_TRUE(FormMU->isVisible());
    ASSERT_TRUE(ClickVisible(FormMU->BtnMUAddNew));
    Ticks();
    FormMU->close();
    Ticks();

    // The route the table lists is the one on the chart, drawn in the route colour along
    // each of its legs, at each scale.
    ASSERT_EQ(+PrimaryRoute.count, count);
    EXPECT_EQ(+PrimaryRoute.id, stored) << "the route in the buffer lost its stored id";
    EXPECT_EQ(WpDlg->Grid->rowCount(), count);
    const QColor colour = OverlayColour(27);
    for (const std::uint32_t scale : {60000u, 30000u, 120000u}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(ShowChartAt(38.938, -76.398, scale));
        for (int leg = 0; leg + 1 < count; ++leg) {
            const geodesy::LatLon a = geodesy::FromUnits({PrimaryRoute.wp[leg].lon, PrimaryRoute.wp[leg].lat});
            const geodesy::LatLon b = geodesy::FromUnits({PrimaryRoute.wp[leg + 1].lon, PrimaryRoute.wp[leg + 1].lat});
            const QPoint middle = PixelOf({(a.lat + b.lat) / 2, (a.lon + b.lon) / 2});
            EXPECT_TRUE(WaitFor([&] {
                OverlayRedrawPending = true;
                form->iTimers1Timer1();
                return CountColourNear(form->Frame().ChartBitmap(), middle, 4, colour) > 0;
            })) << "leg "
                << leg << " is not drawn";
        }
    }
    WpDlg->hide();
}

namespace {

// The number at the start of a route table cell ("0.4 NM", "246.7°").
double CellNumber(const QTableWidgetItem* item) {
    return item != nullptr ? item->text().section(' ', 0, 0).remove(QChar(0x00B0)).toDouble() : -1.0;
}

}  // namespace

// While the next waypoint is placed, its leg runs to the pointer: the route table's row
// of the last waypoint shows the leg's distance and course as the pointer moves, and the
// turn there is checked against it, "Invalid turn !" standing over the chart for a turn
// back too sharp for the turn radius and going for one that fits.
TEST_F(RouteBarOnShippedChartTest, TheTableAndTheTurnCheckFollowTheWaypointBeingPlaced) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 30000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR2")));
    ASSERT_TRUE(ClickVisible(Bar("btnDrawRt")));
    const geodesy::LatLon w1{38.940, -76.410};
    const geodesy::LatLon w2 = geodesy::RhumbDirect(w1, 90.0, 0.4);
    for (const geodesy::LatLon& p : {w1, w2}) {
        ASSERT_TRUE(ClickVisibleAt(form->MapBox, PixelOf(p)));
        Ticks(1);
    }
    ASSERT_EQ(+SecondaryRoute.count, 2);
    // A turn of 160 degrees at this radius needs more than the 0.4 NM leg, one of 30 far less.
    const double radius = EffectiveTurnRadiusNm(SecondaryRoute, 1);
    ASSERT_TRUE(radius >= 0.08 && radius <= 0.3) << radius;
    ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());
    auto* invalid = form->WpErrPanel->findChild<QLabel*>(QStringLiteral("lbWpErr"));
    ASSERT_NE(invalid, nullptr);

    const struct {
        const char* pointer;
        double course, distance;  // of the pointer from the second waypoint
        bool turnFits;
    } cases[] = {
        {"back west-south-west: a turn of 160 degrees", 250.0, 0.3, false},
        {"on north-east: a turn of 30 degrees", 60.0, 0.3, true},
        {"back again, further", 255.0, 0.5, false},
        {"on east", 95.0, 0.6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        const QPoint at = PixelOf(geodesy::RhumbDirect(w2, c.course, c.distance));
        ASSERT_TRUE(SeenAt(form->MapBox, at));
        QTest::mouseMove(form->MapBox, at);
        Ticks(2);
        // The second waypoint's row: its leg to the pointer.
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(1, kColDistance)), c.distance, 0.06);
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(1, kColCourse)), c.course, 2.0);
        if (c.turnFits) {
            EXPECT_FALSE(form->WpErrPanel->isVisible());
        } else {
            EXPECT_TRUE(SeenAt(invalid, invalid->rect().center()));
            EXPECT_EQ(invalid->text(), QStringLiteral("Invalid turn !"));
        }
    }
}

// A waypoint held in Edit takes both its legs along: the rows of the waypoint before it
// and of the held one show the legs to and from the pointer, and the turn at the held
// waypoint is checked against them.
TEST_F(RouteBarOnShippedChartTest, TheTableAndTheTurnCheckFollowTheHeldWaypoint) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 30000));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(ClickVisible(Bar("btnR2")));
    // Three waypoints on a line east.
    const geodesy::LatLon w1{38.940, -76.410};
    const geodesy::LatLon w2 = geodesy::RhumbDirect(w1, 90.0, 0.5);
    const geodesy::LatLon w3 = geodesy::RhumbDirect(w1, 90.0, 1.0);
    ASSERT_NO_FATAL_FAILURE(DrawByClicks({w1, w2, w3}));
    ASSERT_EQ(+SecondaryRoute.count, 3);
    ASSERT_TRUE(ClickVisible(Bar("btnChangeRt")));
    ASSERT_EQ(+SecondaryRoute.mode, kRouteEditing);
    if (!WpDlg->isVisible()) ASSERT_TRUE(ClickVisible(Bar("btnCalcRt")));
    ASSERT_TRUE(WpDlg->isVisible());
    ASSERT_TRUE(ClickVisibleAt(form->MapBox, PixelOf(w2))) << "the second waypoint is not picked up";
    Ticks(1);
    auto* invalid = form->WpErrPanel->findChild<QLabel*>(QStringLiteral("lbWpErr"));
    ASSERT_NE(invalid, nullptr);

    const struct {
        const char* pointer;
        geodesy::LatLon at;
        bool turnFits;
    } cases[] = {
        {"north of the line: a turn of 60 degrees", geodesy::RhumbDirect(w1, 59.0, 0.58), true},
        {"beyond the third waypoint: a turn back", geodesy::RhumbDirect(w1, 89.0, 1.3), false},
        {"south of the line", geodesy::RhumbDirect(w1, 120.0, 0.6), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        const QPoint at = PixelOf(c.at);
        ASSERT_TRUE(SeenAt(form->MapBox, at));
        QTest::mouseMove(form->MapBox, at);
        Ticks(2);
        const geodesy::Inverse to = geodesy::RhumbInverse(w1, c.at);
        const geodesy::Inverse from = geodesy::RhumbInverse(c.at, w3);
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(0, kColDistance)), to.distanceNm, 0.06);
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(0, kColCourse)), to.courseDeg, 2.0);
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(1, kColDistance)), from.distanceNm, 0.06);
        EXPECT_NEAR(CellNumber(WpDlg->Grid->item(1, kColCourse)), from.courseDeg, 2.0);
        if (c.turnFits) {
            EXPECT_FALSE(form->WpErrPanel->isVisible());
        } else {
            EXPECT_TRUE(SeenAt(invalid, invalid->rect().center()));
        }
    }
}

namespace {

// The strongest contrast of the pixels drawn in `area` of `panel` (its own coordinates)
// against their commonest colour: the words against their field, with the screen's flare.
double WordContrast(QWidget* panel, const QRect& area, double flare) {
    const QImage image = panel->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFFu];
    if (counts.empty()) return 0.0;
    const QColor field(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first);
    double contrast = 0.0;
    for (const auto& [pixel, count] : counts) contrast = std::max(contrast, ContrastRatio(QColor(pixel), field, flare));
    return contrast;
}

QRect InPanel(QWidget* panel, const QWidget* w) { return {w->mapTo(panel, QPoint(0, 0)), w->size()}; }

}  // namespace

// A click on the course-deviation panel gives its compact form: the route name on top,
// the course box's "To WOP n" on a row of its own above the course to steer and the next
// course, the time to go and the cross track beside them, every text whole, in sight and
// readable, none over another, and the panel no higher than the form and its buttons. A
// click on the compact form gives the full form back. In English and Norwegian, by day
// and at night.
TEST_F(RouteBarOnShippedChartTest, TheCompactCourseDeviationPanelShowsEachTextWhole) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    QWidget* panel = form->WpPanel;
    auto* full = panel->findChild<QWidget*>(QStringLiteral("pnWpCts"));
    auto* compact = panel->findChild<QWidget*>(QStringLiteral("pnWpCtsX"));
    auto* box = panel->findChild<QGroupBox*>(QStringLiteral("boxCTSX"));
    ASSERT_TRUE(full != nullptr && compact != nullptr && box != nullptr);
    const int fullHeight = panel->height();
    const int bottom = panel->mapToGlobal(QPoint(0, panel->height())).y();

    for (const char* language : {"english", "norsk"}) {
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, language));
        for (const int scheme : {0, 2}) {
            SCOPED_TRACE(std::string(language) + (scheme == 0 ? " day" : " night"));
            ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, scheme));
            ASSERT_TRUE(full->isVisible());
            ASSERT_TRUE(ClickVisible(full));
            Ticks();
            ASSERT_TRUE(compact->isVisible());
            EXPECT_FALSE(full->isVisible());

            // The route name, the box's title and the four readouts.
            EXPECT_FALSE(box->title().isEmpty());
            const QRect title(InPanel(panel, box).topLeft(), QSize(box->width(), box->contentsRect().top()));
            std::vector<std::pair<QString, QRect>> texts = {{box->title(), title}};
            for (const char* name : {"pnRouteName", "txCTSX", "txCTS2X", "txTTGX", "txXTEX"}) {
                SCOPED_TRACE(name);
                auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name));
                ASSERT_NE(label, nullptr);
                // A route drawn here has no name: its line stays, empty.
                if (std::string(name) != "pnRouteName") EXPECT_FALSE(label->text().trimmed().isEmpty());
                EXPECT_TRUE(SeenAt(label, label->rect().center()));
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width())
                    << label->text().toStdString() << " is cut";
                if (label->parentWidget() == box)
                    EXPECT_GE(label->y(), box->contentsRect().top())
                        << "under the title " << box->title().toStdString();
                texts.emplace_back(label->text(), InPanel(panel, label));
            }
            EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->title()), box->width() - 16)
                << box->title().toStdString() << " is cut";
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const auto& [text, rect] = texts[i];
                EXPECT_TRUE(panel->rect().contains(rect)) << text.toStdString() << " leaves the panel";
                // Read as on a lit bridge by day, and in the dark at night.
                if (!text.isEmpty())
                    EXPECT_GE(WordContrast(panel, rect, scheme == 0 ? 0.05 : 0.005), scheme == 0 ? 4.5 : 3.0)
                        << text.toStdString() << " cannot be read";
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(rect.intersects(texts[j].second))
                        << text.toStdString() << " and " << texts[j].first.toStdString() << " overlap";
            }
            // No empty room: the panel ends with the ETA buttons below the form, its foot
            // where it was.
            auto* eta = panel->findChild<QToolButton*>(QStringLiteral("btnWpEta"));
            ASSERT_NE(eta, nullptr);
            EXPECT_TRUE(SeenAt(eta, eta->rect().center()));
            EXPECT_LE(eta->y() - (compact->y() + compact->height()), 8);
            EXPECT_LE(panel->height() - (eta->y() + eta->height()), 4);
            EXPECT_EQ(panel->mapToGlobal(QPoint(0, panel->height())).y(), bottom);

            // Clicked again: the full form at its full height.
            ASSERT_TRUE(ClickVisible(compact));
            Ticks();
            EXPECT_TRUE(full->isVisible());
            EXPECT_FALSE(compact->isVisible());
            EXPECT_EQ(panel->height(), fullHeight);
            EXPECT_EQ(panel->mapToGlobal(QPoint(0, panel->height())).y(), bottom);
        }
    }
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
}
