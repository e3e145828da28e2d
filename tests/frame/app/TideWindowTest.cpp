// The tide window from the running workstation: the side panel's tide button opens it
// on the tide station nearest the chart centre with real read-outs, the colour scheme
// reaches it, and the exit switches the tide data set it switched on back off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/MapManager.h"
#include "chartdata/TideStationDatabase.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/OverlayColors.h"
#include "chartview/MapView.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TOffDlg.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/tide/TideDatabase.h"
#include "platform/tide/TideStationExport.h"
#include "platform/win/IniFile.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/VisibleClick.h"

namespace {

// Off Annapolis, inside the bundled cell.
constexpr double kLat = 38.9500;
constexpr double kLon = -76.4000;

class TideWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        const auto tcd = tide::TideDatabase::FindDefaultFile();
        if (tcd.empty()) GTEST_SKIP() << "xtide-data is not installed";
        ResetAppGlobals();
        ResetDisplayGlobals();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        const auto harmonics = tide::TideDatabase::Open(tcd);
        ASSERT_TRUE(harmonics);
        const auto file = folder.Path() / "Charts" / "Professional+.db";
        ASSERT_TRUE(chartdata::BuildTideStationDatabase(*harmonics, file, "Professional+", 1.7e9, &error)) << error;
        {
            // The navigator keeps the tide data set off.
            chartengine::ChartStore store;
            ASSERT_TRUE(store.Open(file, false));
            ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", false}));
        }
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        RestoreAppPalette();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    // The workstation started on both databases of the list: "Professional+" and the
    // bundled cell.
    bool StartOnBothDatabases() {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        SettingsRecord.chartset[0] = 1;
        SettingsRecord.chartset[1] = 1;
        return WriteSettingsRecord(folder.Path() / "dta4.res") && OpenAndStartMainWindow(form);
    }

    bool TideSetOn() {
        std::vector<TMapSupplementaryData> sets;
        g_MapManager->GetSupplementaryData("Professional+", &sets);
        for (const auto& s : sets)
            if (s.number == static_cast<std::uint32_t>(tide::kTideSupplementaryDataSet)) return s.on;
        ADD_FAILURE() << "no tide data set";
        return false;
    }
    std::string IniValue() {
        return platform::IniFile(folder.Path() / "Supplementary.ini").ReadString("Professional+", "183", "missing");
    }

    // The main chart at 1:40 000 centred on a station, its picture taken: the station's
    // pixel, where the navigator sees the chart itself. False when it never came so.
    bool CentreOnStation(geodesy::UnitPoint station, IntPoint& pixel) {
        TForm1& f = *form;
        IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
        if (display == nullptr) return false;
        return WaitFor([&] {
            MainPictureReported = false;
            display->BeginUpdate();
            f.Chart()->CentreOn(ChartViewId::Main, station.lon, station.lat);
            display->SetScale(40000, 0);
            display->EndUpdate(false);
            MapView* view = ChartWindowHost().MainView();
            // A pass that started before the move may report first: wait for the picture of
            // the view as it now stands.
            if (!WaitFor([view] {
                    return MainPictureReported.load() && view && !view->IsBackgroundBusy() &&
                           view->FrontPictureIsCurrent();
                }))
                return false;
            f.iTimers1Timer1();
            return display->PositionToPixel(station, pixel) && f.MapBox->rect().contains(pixel.x, pixel.y) &&
                   QApplication::widgetAt(f.MapBox->mapToGlobal(QPoint(pixel.x, pixel.y))) == f.MapBox;
        });
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(TideWindowTest, TideButtonOpensTheNearestStationAndExitSwitchesTheDataSetBack) {
    ASSERT_TRUE(StartOnBothDatabases());
    TForm1& f = *form;
    ASSERT_NE(g_MapManager, nullptr);
    ASSERT_FALSE(g_MapManager->TidePorts().empty()) << g_MapManager->GetDatabaseList();
    ASSERT_FALSE(TideSetOn());
    // The day scheme's colours reached the window.
    EXPECT_EQ(TideWin->HighlightColour(), OverlayColour(15));

    f.Chart()->CentreOn(ChartViewId::Main, geodesy::LonToUnits(kLon), geodesy::LatToUnits(kLat));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(f.btnTide->isVisible() && f.btnTide->isEnabled());
    // Clicked where the navigator sees it: the window delivers the click to whatever lies
    // there, so a panel over the button would take it.
    const QPoint at = f.btnTide->mapTo(&f, f.btnTide->rect().center());
    ASSERT_EQ(QApplication::widgetAt(f.mapToGlobal(at)), f.btnTide);
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(WaitFor([] { return TideWin->isVisible(); }, 10000));
    EXPECT_TRUE(f.btnTide->isChecked());
    EXPECT_FALSE(TideWin->StationName().empty());
    EXPECT_TRUE(TideWin->windowTitle().contains(QString::fromStdString(TideWin->StationName())));
    EXPECT_TRUE(TideWin->m_pnlCurTide->text().endsWith(QStringLiteral(" m.")))
        << TideWin->m_pnlCurTide->text().toStdString();
    EXPECT_NE(TideWin->m_pnlMaxTide->text(), QStringLiteral("---"));
    EXPECT_TRUE(TideSetOn());
    EXPECT_EQ(IniValue(), "1");

    // The navigator leaves the program with the window open.
    f.ExitExecute(f.ToolButton("OffToolBtn"));
    ASSERT_TRUE(OffDlg->isVisible());
    OffDlg->ExitBtnClick();
    EXPECT_TRUE(Exiting);
    EXPECT_FALSE(TideWin->isVisible());
    EXPECT_FALSE(TideSetOn());
    EXPECT_EQ(IniValue(), "0");
    EXPECT_FALSE(f.btnTide->isChecked());
}

TEST_F(TideWindowTest, EveryButtonOfTheSidePanelIsWhatLiesAtItsCentre) {
    ASSERT_TRUE(StartOnBothDatabases());
    TForm1& f = *form;
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    // Every button shown anywhere in the side panel, however deep it sits in panels.
    int checked = 0;
    for (QAbstractButton* button : f.MainPanel->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const QPoint centre = button->mapToGlobal(button->rect().center());
        QWidget* hit = QApplication::widgetAt(centre);
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
            << button->objectName().toStdString() << " is covered by "
            << (hit != nullptr ? hit->objectName().toStdString() : std::string("nothing"));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// With the tide data set on, the stations lie on the chart in the chart's ink, and a
// click on one opens its tide window.
TEST_F(TideWindowTest, WithTheDataSetOnTheStationsAreDrawnAndAClickOnOneOpensIt) {
    {
        // This navigator keeps the tide data set on.
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(folder.Path() / "Charts" / "Professional+.db", false));
        ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", true}));
    }
    ASSERT_TRUE(StartOnBothDatabases());
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(TideSetOn());

    // The station nearest the place, in the middle of the chart the navigator sees.
    const geodesy::UnitPoint place = geodesy::ToUnits({kLat, kLon});
    const TMapTidePort* nearest = nullptr;
    double best = 0;
    for (const TMapTidePort& port : g_MapManager->TidePorts()) {
        const double d = std::hypot(double(port.position.lon) - place.lon, double(port.position.lat) - place.lat);
        if (nearest == nullptr || d < best) nearest = &port, best = d;
    }
    ASSERT_NE(nearest, nullptr);
    const geodesy::UnitPoint station = nearest->position;
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(display, nullptr);
    IntPoint pixel;
    ASSERT_TRUE(CentreOnStation(station, pixel));

    // The diamond's left corner, 7 pixels left of the station, in the chart's ink.
    const auto table = display->GetColourTable(0);
    const PaletteRgb& inkRgb = table.at(chartengine::CHBLK);
    const QRgb ink = qRgb(inkRgb.r, inkRgb.g, inkRgb.b) & 0xFFFFFF;
    const QImage picture = f.Frame().ChartBitmap().copy();
    int inked = 0;
    for (int dx = -8; dx <= -6; ++dx)
        for (int dy = -1; dy <= 1; ++dy) inked += (picture.pixel(pixel.x + dx, pixel.y + dy) & 0xFFFFFF) == ink ? 1 : 0;
    EXPECT_GT(inked, 0) << "no station symbol at " << pixel.x << "," << pixel.y;

    // A click on it, where the navigator sees it.
    ASSERT_FALSE(TideWin->isVisible());
    QTest::mouseMove(f.MapBox, QPoint(pixel.x, pixel.y));
    f.UpdateChartCursor();
    QTest::mouseClick(f.MapBox, Qt::LeftButton, {}, QPoint(pixel.x, pixel.y));
    ASSERT_TRUE(WaitFor([] { return TideWin->isVisible(); }, 10000));
    EXPECT_FALSE(TideWin->StationName().empty());
}

// A query click on a tide station and on a tidal stream station: the object inspector
// names the station's class and its time offset as it names every other class and
// attribute, never by bare numbers.
struct InspectedStationCase {
    std::uint16_t classCode;
    const char* className;
    const char* testName;
};

class TideStationInspectorTest : public TideWindowTest, public ::testing::WithParamInterface<InspectedStationCase> {};

TEST_P(TideStationInspectorTest, TheInspectorNamesTheStationAndItsTimeOffset) {
    {
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(folder.Path() / "Charts" / "Professional+.db", false));
        ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", true}));
    }
    const auto harmonics = tide::TideDatabase::Open(tide::TideDatabase::FindDefaultFile());
    ASSERT_TRUE(harmonics);
    const std::vector<tide::TideStationObject> stations = tide::ExportTideStations(*harmonics, 1.7e9);
    ASSERT_TRUE(StartOnBothDatabases());
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_TRUE(WaitUntilMainWindowShown(f));

    const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
    const InspectedStationCase& c = GetParam();
    // The station of that class nearest the place with no other station within 2 km
    // (the chart draws one symbol for stations at one place), in the middle of the
    // chart.
    const auto apart = [](const tide::TideStationObject& a, const tide::TideStationObject& b) {
        return std::hypot(double(a.position.lon) - b.position.lon, double(a.position.lat) - b.position.lat);
    };
    const double twoKilometres = geodesy::LatToUnits(0.018);
    const geodesy::UnitPoint place = geodesy::ToUnits({kLat, kLon});
    std::vector<const tide::TideStationObject*> ofClass;
    for (const tide::TideStationObject& s : stations)
        if (s.classCode == c.classCode) ofClass.push_back(&s);
    const auto fromPlace = [&place](const tide::TideStationObject* s) {
        return std::hypot(double(s->position.lon) - place.lon, double(s->position.lat) - place.lat);
    };
    std::sort(ofClass.begin(), ofClass.end(), [&](auto* a, auto* b) { return fromPlace(a) < fromPlace(b); });
    const tide::TideStationObject* nearest = nullptr;
    for (const tide::TideStationObject* s : ofClass) {
        bool alone = true;
        for (const tide::TideStationObject& other : stations)
            alone = alone && (&other == s || apart(*s, other) > twoKilometres);
        if (alone) {
            nearest = s;
            break;
        }
    }
    ASSERT_NE(nearest, nullptr);
    IntPoint pixel;
    ASSERT_TRUE(CentreOnStation(nearest->position, pixel));

    // Query, then a click on the station where the navigator sees it.
    QToolButton* query = f.ToolButton(QStringLiteral("QueryBtn"));
    if (!query->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(query));
    ASSERT_TRUE(query->isChecked());
    QTest::mouseMove(f.MapBox, QPoint(pixel.x, pixel.y));
    f.UpdateChartCursor();
    QTest::mouseClick(f.MapBox, Qt::LeftButton, {}, QPoint(pixel.x, pixel.y));
    ASSERT_TRUE(WaitFor([] { return KV93Inspector->isVisible(); }, 10000));

    // Every object listed by its class name; the station among them.
    QListWidget* list = KV93Inspector->XObjectInspector1->ObjectList();
    QListWidgetItem* station = nullptr;
    for (int row = 0; row < list->count(); ++row) {
        const QString shown = list->item(row)->text();
        EXPECT_FALSE(number.match(shown).hasMatch()) << "object listed as " << shown.toStdString();
        if (shown == QString::fromUtf8(c.className)) station = list->item(row);
    }
    QStringList listed;
    for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
    ASSERT_NE(station, nullptr) << "the station is not listed by its class name: "
                                << listed.join(QStringLiteral(", ")).toStdString();

    // Its attributes by name: the station's name and its time offset.
    list->scrollToItem(station);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(station).center());
    QTableWidget* table = KV93Inspector->XObjectInspector1->AttributeTable();
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString name = table->item(row, 0) != nullptr ? table->item(row, 0)->text() : QString();
        EXPECT_FALSE(name.isEmpty() || number.match(name).hasMatch())
            << "attribute shown as \"" << name.toStdString() << "\"";
        names << name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Station time offset"))) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Object name"))) << names.join(", ").toStdString();

    // The right button ends the query and puts the inspector away.
    QTest::mouseClick(f.MapBox, Qt::RightButton, {}, QPoint(pixel.x, pixel.y));
    ASSERT_FALSE(KV93Inspector->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Stations, TideStationInspectorTest,
    ::testing::Values(InspectedStationCase{tide::kTideStationClass, "Tide station", "TideStation"},
                      InspectedStationCase{tide::kTidalStreamStationClass, "Tidal stream station", "StreamStation"}),
    [](const ::testing::TestParamInfo<InspectedStationCase>& info) { return std::string(info.param.testName); });

// The supplementary data window open while the tide window switches the tide data set
// on for its station and off again at its close: the window's box follows each switch,
// as the chart's stations do.
TEST_F(TideWindowTest, TheOpenSupplementaryWindowFollowsTheTideWindowsSwitching) {
    ASSERT_TRUE(StartOnBothDatabases());
    TForm1& f = *form;
    ASSERT_FALSE(TideSetOn());
    f.Chart()->CentreOn(ChartViewId::Main, geodesy::LonToUnits(kLon), geodesy::LatToUnits(kLat));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));

    // The Chart page's "Layers" button, clicked where it is seen.
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPageChart));
    QToolButton* layers = f.findChild<QToolButton*>(QStringLiteral("btnSupData"));
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(layers));
    ASSERT_TRUE(WaitFor([] { return SupplementaryDlg->isVisible(); }));
    const auto tideBox = [] {
        const auto found =
            SupplementaryDlg->cklSuppData->findItems(QStringLiteral("Tide information"), Qt::MatchExactly);
        return found.isEmpty() ? -1 : static_cast<int>(found.front()->checkState());
    };
    ASSERT_EQ(tideBox(), Qt::Unchecked);
    // The pages put away again with the Tools button: the tide button is seen.
    if (f.ToolDlg->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
        ASSERT_FALSE(f.ToolDlg->isVisible());
    }

    ASSERT_TRUE(testsupport::ClickVisible(f.btnTide));
    ASSERT_TRUE(WaitFor([] { return TideWin->isVisible(); }, 10000));
    ASSERT_TRUE(TideSetOn());
    EXPECT_EQ(tideBox(), Qt::Checked) << "the window shows the set off while its stations are on the chart";

    TideWin->m_btnClose->click();
    ASSERT_FALSE(TideWin->isVisible());
    ASSERT_FALSE(TideSetOn());
    EXPECT_EQ(tideBox(), Qt::Unchecked) << "the window shows the set on while its stations are gone";
    EXPECT_TRUE(SupplementaryDlg->isVisible());
}

}  // namespace
