// The route-draft window, the search-and-rescue window and the lines of position in the
// running main window over the demo chart and our routing engine: opened by their tool
// buttons, fed by chart clicks, and their results in the route buffer, the store, the
// static layer and the dead-reckoning log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUdpSocket>

#include "DemoChartWindowTest.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SarPattern.h"
#include "chartdisplay/StaticLayerSources.h"
#include "frame/app/AppWindows.h"
#include "frame/app/LinesOfPositionWiring.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteDraftWindows.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/R_typ.h"
#include "frame/core/TextFormat.h"
#include "routes/CRoutesManager.h"
#include "routes/CursorReadouts.h"
#include "routes/LopTab.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "tests/support/VisibleClick.h"

namespace {

class RouteDraftWindowsTest : public DemoChartWindowTest {
protected:
    bool Start(const std::function<void(SettingsRecordData&)>& more = {}) {
        const bool written = WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
            s.draught = 3;
            if (more) more(s);
        });
        if (!written || !OpenAndStartMainWindow(form)) return false;
        StopLoopTimers(*form);
        OwnShipState.position1Lat = -40.52;
        OwnShipState.position1Lon = -20.06;
        return WaitFor([] { return RoutesManager != nullptr && RoutesManager->Initialised(); });
    }
    // The navigator brings the roads into view before clicking there.
    bool ShowRoads() { return ShowChartAround({-40.55, -20.12}); }
    // The chart's picture around a place is on the screen.
    bool ShowChartAround(const geodesy::LatLon& centre) {
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        MainPictureReported = false;
        display->BeginUpdate();
        display->CenterOnPosition(geodesy::ToUnits(centre));
        display->EndUpdate(false);
        // The picture of this place: one of an earlier view may be reported after the
        // request was made.
        if (!WaitFor([&] { return MainPictureReported.load() && display->PictureIsCurrent(); })) return false;
        form->iTimers1Timer1();
        return true;
    }
    // Route on the tool bar, then Draft on the route bar, each clicked where it is seen.
    QToolButton* OpenDraft() {
        QToolButton* draft = form->BarButton(QStringLiteral("btnCRoutes"));
        if (draft == nullptr) return nullptr;
        if (!draft->isVisible()) EXPECT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("RouteBtn"))));
        EXPECT_TRUE(testsupport::ClickVisible(draft));
        return draft;
    }
    template <typename W>
    W* InDraft(const char* name) {
        return FindControl<W>(CRoutesDlg, name);
    }
    void AddPort(const char* name) {
        QComboBox* box = InDraft<QComboBox>("ComboBoxToPort");
        box->lineEdit()->clear();
        for (const char c : std::string("VEZ")) {
            QKeyEvent press(QEvent::KeyPress, c, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(box, &press);
        }
        const int index = box->findText(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        box->setCurrentIndex(index);
        CRoutesDlg->ComboBoxToPortSelect();
        InDraft<QPushButton>("ButtonAddWP")->click();
    }
    IntPoint PixelOf(double lat, double lon) {
        IntPoint p;
        form->Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits({lat, lon}), p);
        return p;
    }
    void Click(Qt::MouseButton button, IntPoint p) { form->MapBoxMouseDown(nullptr, button, Qt::NoModifier, p.x, p.y); }
};

TEST_F(RouteDraftWindowsTest, DraftFromTheToolButtonToTheStoredRoute) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowRoads());
    QToolButton* draft = OpenDraft();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(CRoutesDlg->isVisible());
    EXPECT_TRUE(draft->isChecked());

    AddPort("Vezevo North Roads");
    AddPort("Vezevo South Roads");
    ASSERT_EQ(CRoutesDlg->Stops().size(), 2u);
    ASSERT_EQ(RoutesManager->Legs().size(), 1u);
    EXPECT_TRUE(RoutesManager->Legs()[0].computed) << "our engine finds the way between the roads";
    const std::optional<RouteDraftOverlay> drafts = StaticLayerSources().RouteDrafts();
    ASSERT_TRUE(drafts.has_value());
    EXPECT_TRUE(drafts->windowVisible);
    ASSERT_EQ(drafts->legs.size(), 1u);
    EXPECT_GE(drafts->legs[0].points.size(), 2u);

    // The specified position from a chart click while Set is down.
    InDraft<QToolButton>("SpeedButtonToPosSet")->click();
    Click(Qt::LeftButton, PixelOf(-40.50, -20.10));
    EXPECT_FALSE(InDraft<QToolButton>("SpeedButtonToPosSet")->isChecked());
    EXPECT_NEAR(geodesy::UnitsToDegrees(CRoutesDlg->SpecifiedPosition().lat), -40.50, 0.01);
    EXPECT_EQ(InDraft<QRadioButton>("RadioButtonToSpecified")->text().left(4), QStringLiteral(" 40\u00b0"));

    // Two clicks with Add down draw a restriction; a right click ends the pick.
    InDraft<QToolButton>("SpdBtnNewRestrict")->click();
    EXPECT_EQ(RestrictionPickState, 1);
    Click(Qt::LeftButton, PixelOf(-40.60, -20.20));
    EXPECT_EQ(RestrictionPickState, 2);
    Click(Qt::LeftButton, PixelOf(-40.60, -20.15));
    EXPECT_EQ(RoutesManager->Restrictions().size(), 1u);
    EXPECT_EQ(RestrictionPickState, 1);
    Click(Qt::RightButton, PixelOf(-40.60, -20.15));
    EXPECT_EQ(RestrictionPickState, -1);
    EXPECT_FALSE(InDraft<QToolButton>("SpdBtnNewRestrict")->isChecked());

    // CREATE ROUTE: the draft is the current route, stored and named after its stops.
    ASSERT_TRUE(InDraft<QPushButton>("ButtonGenerate")->isEnabled());
    InDraft<QPushButton>("ButtonGenerate")->click();
    EXPECT_FALSE(CRoutesDlg->isVisible());
    EXPECT_FALSE(draft->isChecked());
    ASSERT_NE(CurrentRoute, nullptr);
    EXPECT_GE(+CurrentRoute->count, 2);
    EXPECT_NE(+CurrentRoute->id, 0u);
    EXPECT_STREQ(CurrentRoute->name, "Vezevo North R-Vezevo South R");
    EXPECT_TRUE(boxes.Saw("The generated route draft should be reviewed before use!"));
    EXPECT_TRUE(RoutesManager->Legs().empty()) << "hiding the window empties the preview";
    EXPECT_FALSE(StaticLayerSources().RouteDrafts().has_value());
}

// The stop list as the draft window shows it, opened by its button: empty, it is a plain
// field with no box of a number cell in it; a stop added shows its number and name; the
// stop deleted again leaves the plain field.
TEST_F(RouteDraftWindowsTest, TheEmptyStopListShowsNoBox) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowRoads());
    QToolButton* draft = OpenDraft();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(CRoutesDlg->isVisible());
    auto* stops = InDraft<QTableWidget>("StringGridStops");
    const auto colours = [&] {
        const QImage shown = stops->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> seen;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) seen.insert(shown.pixel(x, y));
        return seen.size();
    };
    EXPECT_EQ(stops->rowCount(), 0);
    EXPECT_EQ(colours(), 1u) << "the empty list shows more than its field";

    AddPort("Vezevo North Roads");
    ASSERT_EQ(stops->rowCount(), 1);
    EXPECT_EQ(stops->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_GT(colours(), 1u);
    stops->setCurrentCell(0, 1);
    ASSERT_TRUE(InDraft<QPushButton>("ButtonSelDel")->isEnabled());
    InDraft<QPushButton>("ButtonSelDel")->click();
    EXPECT_TRUE(CRoutesDlg->Stops().empty());
    EXPECT_EQ(colours(), 1u) << "the deleted stop left a box behind";
    EXPECT_FALSE(InDraft<QPushButton>("ButtonSelDel")->isEnabled());
    draft->click();
}

// A position set with Set and a chart click, added as a stop: the stop list shows its
// name whole, the longitude's hemisphere letter included, and so with the scroll bar of a
// list longer than the grid.
TEST_F(RouteDraftWindowsTest, APositionStopsNameIsShownWhole) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowRoads());
    QToolButton* draft = OpenDraft();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(CRoutesDlg->isVisible());
    auto* stops = InDraft<QTableWidget>("StringGridStops");
    for (int n = 0; n < 7; ++n) {
        ASSERT_TRUE(testsupport::ClickVisible(InDraft<QToolButton>("SpeedButtonToPosSet")));
        Click(Qt::LeftButton, PixelOf(-40.50 - 0.01 * n, -20.10));
        ASSERT_TRUE(InDraft<QRadioButton>("RadioButtonToSpecified")->isChecked());
        ASSERT_TRUE(testsupport::ClickVisible(InDraft<QPushButton>("ButtonAddWP")));
        ASSERT_EQ(stops->rowCount(), n + 1);
        const QString name = stops->item(n, 1)->text();
        ASSERT_TRUE(name.endsWith(QStringLiteral("W"))) << name.toStdString();
        const int room = stops->viewport()->width() - stops->columnWidth(0) - 4;
        EXPECT_LE(stops->fontMetrics().horizontalAdvance(name), std::min(room, stops->columnWidth(1) - 4))
            << n + 1 << " stops: " << name.toStdString() << " cut";
    }
    draft->click();
}

// A new picture is drawn and reported while the navigator still sees the last one (the
// display tick is held): a click before the tick that shows the new picture is taken on
// the picture on the screen.
TEST_F(RouteDraftWindowsTest, AClickBeforeTheTickShowingANewPictureIsTakenOnThePictureSeen) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowRoads());
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    form->BarButton(QStringLiteral("btnCRoutes"))->click();
    ASSERT_TRUE(CRoutesDlg->isVisible());
    const geodesy::LatLon seen{-40.53, -20.09};
    const IntPoint at = PixelOf(seen.lat, seen.lon);

    IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
    MainPictureReported = false;
    display->BeginUpdate();
    display->CenterOnPosition(geodesy::ToUnits({-40.57, -20.15}));
    display->EndUpdate(false);
    ASSERT_TRUE(WaitFor([&] { return MainPictureReported.load() && display->PictureIsCurrent(); }));

    InDraft<QToolButton>("SpeedButtonToPosSet")->click();
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, QPoint(at.x, at.y)));
    const geodesy::UnitPoint taken = CRoutesDlg->SpecifiedPosition();
    EXPECT_NEAR(geodesy::UnitsToDegrees(taken.lat), seen.lat, 0.002);
    EXPECT_NEAR(geodesy::UnitsToDegrees(taken.lon), seen.lon, 0.002);

    // Shown by the tick, the new picture has the place elsewhere.
    form->iTimers1Timer1();
    const IntPoint moved = PixelOf(seen.lat, seen.lon);
    EXPECT_GT(std::abs(moved.x - at.x) + std::abs(moved.y - at.y), 50);
}

TEST_F(RouteDraftWindowsTest, SearchPatternFromTheSarButton) {
    ASSERT_TRUE(Start());
    QToolButton* sar = form->BarButton(QStringLiteral("btnSar"));
    ASSERT_NE(sar, nullptr);
    sar->click();
    ASSERT_TRUE(SarDlg->isVisible());
    FindControl<QRadioButton>(SarDlg, "rgType1")->click();  // expanding square, 2 iterations
    FindControl<QPushButton>(SarDlg, "btnRoute")->click();
    EXPECT_FALSE(SarDlg->isVisible());
    ASSERT_NE(CurrentRoute, nullptr);
    EXPECT_EQ(+CurrentRoute->count, 9);
    EXPECT_NE(+CurrentRoute->id, 0u);

    // QRS: quadrant 1 at the chart centre, drawn while ticked.
    sar->click();
    FindControl<QRadioButton>(SarDlg, "rgType3")->click();
    EXPECT_TRUE(SarQuadrants[0].shown);
    EXPECT_NE(SarQuadrants[0].origin.lat, 0);
    FindControl<QPushButton>(SarDlg, "btnCancel")->click();
    EXPECT_TRUE(SarQuadrants[0].shown);
    FindControl<QCheckBox>(SarDlg, "ckQrs1")->click();
    EXPECT_FALSE(SarQuadrants[0].shown);
}

TEST_F(RouteDraftWindowsTest, LineOfPositionFromChartClicksAndMarkEp) {
    ASSERT_TRUE(Start());
    // The lines are taken where the navigator sees the chart.
    ASSERT_TRUE(ShowChartAround({-40.52, -20.06}));
    MarCalc->show();
    LinesOfPosition& lines = MarCalc->Lop()->Lines();
    ASSERT_EQ(form->Frame().items.linesOfPosition, &lines);
    QToolButton* bearing = form->ToolButton(QStringLiteral("BearingBtn"));
    ASSERT_NE(bearing, nullptr);
    const auto near = [](const geodesy::UnitPoint& p, double lat, double lon) {
        return std::abs(geodesy::UnitsToDegrees(p.lat) - lat) < 0.002 &&
               std::abs(geodesy::UnitsToDegrees(p.lon) - lon) < 0.002;
    };
    // Two bearing lines crossing near 40.510 S 20.061 W, each taken by two clicks.
    struct Line {
        const char* button;
        double lat1, lon1, lat2, lon2;
    };
    const Line taken[] = {{"btnLop1", -40.50, -20.10, -40.52, -20.02}, {"btnLop2", -40.56, -20.08, -40.48, -20.05}};
    // Of 17 points along a line, those with the tool colour within a pixel.
    const QColor ink = OverlayColour(26);
    const auto InkedAlong = [&](const QImage& frame, const Line& l) {
        const IntPoint a = PixelOf(l.lat1, l.lon1), b = PixelOf(l.lat2, l.lon2);
        int inked = 0;
        for (int k = 2; k <= 18; ++k) {
            const int x = a.x + (b.x - a.x) * k / 20, y = a.y + (b.y - a.y) * k / 20;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    if (!frame.valid(x + dx, y + dy)) continue;
                    const QColor c = frame.pixelColor(x + dx, y + dy);
                    found = std::abs(c.red() - ink.red()) < 40 && std::abs(c.green() - ink.green()) < 40 &&
                            std::abs(c.blue() - ink.blue()) < 40;
                }
            inked += found ? 1 : 0;
        }
        return inked;
    };
    form->iTimers1Timer1();
    const QImage before = form->Frame().FrameBitmap().copy();
    for (std::size_t i = 0; i < 2; ++i) {
        const Line& l = taken[i];
        SCOPED_TRACE(l.button);
        FindControl<QToolButton>(MarCalc, l.button)->click();
        EXPECT_EQ(LopPickSlot, static_cast<int>(i) + 1);
        Click(Qt::LeftButton, PixelOf(l.lat1, l.lon1));
        EXPECT_EQ(LopPickSlot, static_cast<int>(i) + 7);
        EXPECT_TRUE(bearing->isChecked());
        EXPECT_FALSE(bearing->isEnabled());
        EXPECT_TRUE(form->CrossPanel->isVisible());
        Click(Qt::LeftButton, PixelOf(l.lat2, l.lon2));
        EXPECT_EQ(LopPickSlot, 0);
        EXPECT_TRUE(FindControl<QCheckBox>(MarCalc, i == 0 ? "ckLop1" : "ckLop2")->isChecked());
        EXPECT_TRUE(near(lines.start[i], l.lat1, l.lon1));
        EXPECT_TRUE(near(lines.end[i], l.lat2, l.lon2)) << "the second click is the line's end";
        EXPECT_FALSE(FindControl<QLabel>(MarCalc, i == 0 ? "pnVal1" : "pnVal2")->text().trimmed().isEmpty())
            << "the bearing taken is shown";
        EXPECT_FALSE(bearing->isChecked());
        EXPECT_TRUE(bearing->isEnabled());
        EXPECT_FALSE(form->CrossPanel->isVisible());
    }

    // The lines are drawn on the chart in the tool colour between their two points, where
    // the chart showed no such colour before.
    form->iTimers1Timer1();
    const QImage after = form->Frame().FrameBitmap().copy();
    for (const Line& l : taken) {
        EXPECT_LT(InkedAlong(before, l), 5) << l.button << ": the chart had the colour already";
        EXPECT_GE(InkedAlong(after, l), 13) << l.button << ": the line is not on the chart";
    }

    // A pick given up after its first point leaves the tool and the chart as they were.
    FindControl<QToolButton>(MarCalc, "btnLop3")->click();
    Click(Qt::LeftButton, PixelOf(-40.54, -20.12));
    ASSERT_EQ(LopPickSlot, 9);
    FindControl<QToolButton>(MarCalc, "btnLop3")->click();
    EXPECT_EQ(LopPickSlot, 0);
    EXPECT_FALSE(bearing->isChecked());
    EXPECT_TRUE(bearing->isEnabled());
    EXPECT_FALSE(form->CrossPanel->isVisible());
    EXPECT_EQ(lines.start[8].lat, 0);

    // Auto DR: the EP where the lines cross, dead reckoning from it, and one log entry
    // naming both lines.
    LinesOfPositionSecond();
    QPushButton* autoDr = FindControl<QPushButton>(MarCalc, "btnAutoDR");
    ASSERT_TRUE(autoDr->isEnabled()) << "two lines ticked";
    autoDr->click();
    EXPECT_NEAR(OwnShipState.position1Lat, -40.5097, 0.003);
    EXPECT_NEAR(OwnShipState.position1Lon, -20.0611, 0.003);
    EXPECT_TRUE(form->pnDR->isVisible());

    // Mark EP: the next click stores the EP symbol and writes one log entry.
    FindControl<QToolButton>(MarCalc, "btnMarkEP")->click();
    EXPECT_TRUE(SymbolDrawMode);
    Click(Qt::LeftButton, PixelOf(-40.51, -20.05));
    EXPECT_FALSE(FindControl<QToolButton>(MarCalc, "btnMarkEP")->isChecked());
    EXPECT_FALSE(SymbolDrawMode);
    std::map<std::string, int> entries;
    for (const auto& f : std::filesystem::directory_iterator(folder.Path() / "Log")) {
        if (f.path().filename().string().rfind("DR", 0) != 0) continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);)
            for (const char* event : {"Manual positioned EP symbol", "Auto DR start from LOP's", "EBL 1", "EBL 2"})
                if (line.rfind(event, 0) == 0) ++entries[event];
    }
    EXPECT_EQ(entries["Auto DR start from LOP's"], 1);
    EXPECT_EQ(entries["Manual positioned EP symbol"], 1);
    EXPECT_EQ(entries["EBL 1"], 2) << "each EP entry lists the ticked lines";
    EXPECT_EQ(entries["EBL 2"], 2);
    MarCalc->hide();
}

// "Select EP for DR" with a live GPS still sending: the picked EP holds the own ship
// until "DR off"; the fixes move it again from then on.
TEST_F(RouteDraftWindowsTest, DeadReckoningFromAPickedEpHoldsAgainstTheLiveFixUntilDrOff) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Start([&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotWind, 0}});
    }));
    QUdpSocket gps;
    // One fix, then a wind whose readout shows that the fix before it was read.
    int wind = 10;
    const auto fix = [&](const char* where) {
        ++wind;
        const std::string time = "1200" + std::to_string(wind);  // each fix a second later
        const std::string text = Sentence("GPGGA," + time + "," + where + ",1,08,0.9,12.0,M,0.0,M,,") +
                                 Sentence("GPRMC," + time + ",A," + where + ",0.0,090.0,121226,,,A") +
                                 Sentence("WIMWV,045.0,R," + std::to_string(wind) + ".0,M,A");
        gps.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
        const QString shown = QString::number(wind) + QStringLiteral(".0");
        // Also until the chart has followed the ship to it: a re-centre still waiting for
        // a busy view would move the chart away under the clicks that follow.
        return WaitFor([&] {
            form->iTimers1Timer1();
            form->iTimers1Timer3();  // the second's work shows the wind
            return form->txWndSpd->text() == shown && !form->FollowRecentrePending;
        });
    };
    ASSERT_TRUE(fix("4030.000,S,02001.800,W"));
    ASSERT_TRUE(fix("4030.000,S,02001.800,W"));
    ASSERT_NEAR(OwnShipState.position1Lat, -40.50, 0.001) << "the live fix moves the ship";
    ASSERT_TRUE(ShowRoads());
    MarCalc->show();

    // The EP placed on the chart and shown, then picked with "Select EP for DR".
    const IntPoint ep = PixelOf(-40.55, -20.11);
    FindControl<QToolButton>(MarCalc, "btnMarkEP")->click();
    Click(Qt::LeftButton, ep);
    QToolButton* symbols = form->ToolButton(QStringLiteral("SymbolBtn"));
    if (!symbols->isChecked()) symbols->click();
    OverlayRedrawPending = true;
    form->iTimers1Timer1();
    FindControl<QToolButton>(MarCalc, "btnSetDR")->click();
    ASSERT_TRUE(form->ToolButton(QStringLiteral("QueryBtn"))->isChecked());
    form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, ep.x, ep.y);
    Click(Qt::LeftButton, ep);
    ASSERT_NEAR(OwnShipState.position1Lat, -40.55, 0.002) << "dead reckoning starts at the EP";
    ASSERT_NEAR(OwnShipState.position1Lon, -20.11, 0.002);
    EXPECT_TRUE(form->pnDR->isVisible());
    EXPECT_FALSE(form->ToolButton(QStringLiteral("QueryBtn"))->isChecked());

    // The GPS goes on sending: the ship stays at the EP and the panel stays.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fix("4030.000,S,02001.800,W"));
    EXPECT_NEAR(OwnShipState.position1Lat, -40.55, 0.002) << "a fix ended the dead reckoning";
    EXPECT_TRUE(form->pnDR->isVisible());

    // "DR off": the fixes are the ship's position again (the first sets the fix quality).
    LinesOfPositionSecond();
    QPushButton* drOff = FindControl<QPushButton>(MarCalc, "btnDrOff");
    ASSERT_TRUE(drOff->isEnabled()) << "the GPS reports";
    drOff->click();
    EXPECT_FALSE(form->pnDR->isVisible());
    // The log's end of DR holds both: the reckoned position and the GPS's own, 4 NM apart.
    const auto text = [](double latitude, double longitude) {
        return FormatLatLon(PositionTextUnits(geodesy::LatToUnits(latitude)), false) + "   " +
               FormatLatLon(PositionTextUnits(geodesy::LonToUnits(longitude)), true);
    };
    const std::string reckoned = text(OwnShipState.position1Lat, OwnShipState.position1Lon);
    std::string drLine, gpsLine;
    for (const auto& f : std::filesystem::directory_iterator(folder.Path() / "Log")) {
        if (f.path().filename().string().rfind("DR", 0) != 0) continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("DR  ", 0) == 0) drLine = line;
            if (line.rfind("GPS ", 0) == 0) gpsLine = line;
        }
    }
    EXPECT_EQ(drLine.rfind("DR      " + reckoned + "   COG:", 0), 0u) << drLine;
    ASSERT_TRUE(fix("4030.000,S,02001.800,W"));
    ASSERT_TRUE(fix("4030.000,S,02001.800,W"));
    EXPECT_NEAR(OwnShipState.position1Lat, -40.50, 0.001);
    EXPECT_NEAR(OwnShipState.position1Lon, -20.03, 0.001);
    EXPECT_EQ(gpsLine, "GPS     " + text(OwnShipState.position1Lat, OwnShipState.position1Lon))
        << "the GPS line is the fix the GPS sent during DR";
    MarCalc->hide();
}

}  // namespace

// The control keyboard types letters into the planning window while it shows; the draft
// button is usable only while the engine runs over the charts and no route work stands in
// its way; the search-pattern window marks its chart work while it shows.
TEST_F(RouteDraftWindowsTest, KeyboardModeAndTheDraftButton) {
    ASSERT_TRUE(Start());
    TForm1& f = *form;
    QToolButton* draft = f.BarButton(QStringLiteral("btnCRoutes"));
    ASSERT_NE(draft, nullptr);
    draft->click();
    ASSERT_TRUE(CRoutesDlg->isVisible());
    EXPECT_EQ(f.Keypad.KeypadMode, 2);
    InDraft<QPushButton>("ButtonCancel")->click();
    EXPECT_FALSE(CRoutesDlg->isVisible());
    EXPECT_EQ(f.Keypad.KeypadMode, 0);

    if (!f.isVisible()) f.show();
    ASSERT_NE(CurrentRoute, nullptr);
    R_typ& route = *CurrentRoute;
    struct Case {
        const char* name;
        std::function<void()> set, undo;
        bool enabled;
    };
    const Case cases[] = {
        {"idle, engine ready", [] {}, [] {}, true},
        {"route loading", [&] { route.loadPending = 1; }, [&] { route.loadPending = 0; }, false},
        {"a stored route waits to be deleted", [] { ObjectDeleteMode = kDeleteRoutePending; },
         [] { ObjectDeleteMode = kDeleteNone; }, false},
        {"a stored route loaded while a search pattern is under way",
         [&] {
             route.id = 7;
             ChartPickPending = 1;
         },
         [&] {
             route.id = 0;
             ChartPickPending = 0;
         },
         false},
        {"a search pattern under way, no stored route", [] { ChartPickPending = 1; }, [] { ChartPickPending = 0; },
         true},
        {"engine stopped", [] { RoutesManager->UnInit(); }, [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        f.RouteBar->show();
        RouteBarIdleCountdown = 60;  // the idle bar would close itself first
        f.DrawingBarsSupervision();
        EXPECT_EQ(draft->isEnabled(), c.enabled);
        c.undo();
    }

    // btnSar marks the pattern's chart work until its window hides.
    QToolButton* sar = f.BarButton(QStringLiteral("btnSar"));
    ASSERT_NE(sar, nullptr);
    sar->setEnabled(true);
    sar->click();
    ASSERT_TRUE(SarDlg->isVisible());
    EXPECT_EQ(ChartPickPending, 1);
    FindControl<QPushButton>(SarDlg, "btnCancel")->click();
    EXPECT_FALSE(SarDlg->isVisible());
    EXPECT_EQ(ChartPickPending, 0);
}
