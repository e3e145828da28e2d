// The walk over every window of the workstation at both screen sizes the bridge consoles
// have: each window shown in turn over the shipped chart, its captions, hints and titles
// words rather than internal names, and every text whole in its rectangle. The weather
// panel's Timeline with both routes' departures and its forecast list are opened by their
// buttons as the officer opens them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WholeTexts.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace {

// Starts the workstation at a given screen size, shows its windows one after another and collects
// the texts that testsupport::TextFindings reports, so one run lists the faults of every window it
// reached. The size comes in as the test parameter and goes to the main form before anything is
// measured. A second fixture builds on the first for the weather panel, whose test writes a
// forecast to disk, starts the program, loads the file, places two routes and then works the panel
// by clicks.
class WholeTextsWalkTest : public BundledChartWindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    // The ASSERT macros return only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. showNormal comes before setGeometry
    // because a maximized window would not keep the size given to it.
    void ShowAtScreenSize(TForm1& f) {
        const QSize screen = GetParam();
        f.SetScreenSize(screen.width(), screen.height());
        f.FitToolBarToScreen();
        ASSERT_TRUE(WaitUntilMainWindowShown(f));
        f.showNormal();
        f.setGeometry(0, 0, screen.width(), screen.height());
        ASSERT_TRUE(WaitFor([&] { return f.width() == screen.width() && f.MainPanel->isVisible(); }));
    }
};

// The walk's clicks need a test screen of the console's size.
class WeatherPanelWholeTextsTest : public WholeTextsWalkTest {
protected:
    // GTEST_SKIP returns at once, so with no screen of the wanted size neither the inherited SetUp
    // nor the test body runs.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(GetParam()))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        WholeTextsWalkTest::SetUp();
    }
};

// A route of two waypoints in the bay, complete.
void PlaceRoute(R_typ& route, std::uint32_t id) {
    // The caller gives each route its own id; the waypoints are the same for both.
    route.id = id;
    route.count = 2;
    route.mode = 1;
    // The waypoints are given in degrees and stored in chart units. The second lies 0.05 degrees,
    // or 3 nautical miles, south of the first.
    route.wp[0].lat = geodesy::LatToUnits(38.95);
    route.wp[0].lon = geodesy::LonToUnits(-76.40);
    route.wp[1].lat = geodesy::LatToUnits(38.90);
    route.wp[1].lon = geodesy::LonToUnits(-76.35);
}

}  // namespace

TEST_P(WholeTextsWalkTest, EveryWindowShowsWordsAndWholeTexts) {
    const QSize screen = GetParam();
    TForm1& f = Start();
    ASSERT_NO_FATAL_FAILURE(ShowAtScreenSize(f));

    std::vector<std::string> findings = testsupport::TextFindings(&f);
    // The windows are gathered before the first is shown, so one created during the walk is not
    // visited.
    std::vector<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &f || qobject_cast<QMenu*>(top) != nullptr || top->objectName().isEmpty()) continue;
        if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) continue;
        windows.push_back(top);
    }
    // Guards against a walk that passes because it found almost nothing: ten windows fail, eleven
    // are enough.
    ASSERT_GT(windows.size(), 10u) << "the workstation's windows are made at start";
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        // Remembered so that each window is left as it was found, and one already open stays open.
        const bool wasShown = window->isVisible();
        if (!wasShown) window->show();
        if (!WaitFor([&] { return window->isVisible(); })) continue;  // a window that refuses to open now
        // Lets the layout and paint events caused by show() run, since text is measured against
        // the final rectangles.
        QApplication::processEvents();
        for (const std::string& line : testsupport::TextFindings(window)) findings.push_back(line);
        if (!wasShown) window->hide();
    }
    EXPECT_TRUE(findings.empty()) << screen.width() << "x" << screen.height() << testsupport::Joined(findings);
}

TEST_P(WeatherPanelWholeTextsTest, TheTimelineAndTheForecastListShowWholeTexts) {
    // A forecast downloaded before, as the download manager lists it at start.
    const std::filesystem::path weather = folder.Path() / "Weather";
    std::filesystem::create_directories(weather / "winfo");
    // The forecast and its description share this stem and differ only in folder and ending.
    const std::string stem = "2026-12-14_06-00-00_GFS";
    weathertest::GribField t;
    t.date = 20261214;
    t.lat1 = 38.0;
    t.lat2 = 40.0;
    t.lon1 = -77.0;
    t.lon2 = -75.0;
    // Nine values match three latitudes by three longitudes, one degree apart.
    t.values.assign(9, 285.0);
    weathertest::GribField later = t;
    // Two days after the first field, which agrees with the Period of 2 below.
    later.date = 20261216;
    const std::filesystem::path grib = weather / (stem + ".prognosis.grb");
    ASSERT_TRUE(weathertest::WriteGrib(grib, {t, later}));
    WeatherFileInfo info;
    info.FileName = grib.string();
    // Days are counted with the time as a fraction: .25 of a day is six hours, the 06-00-00 of the
    // file stem.
    info.SendTime = 46370.25;  // 14 December 2026, 06:00
    info.StartDate = 46370.25;
    info.Name = "GFS";
    info.Description = "Global forecast";
    info.Period = 2;
    info.TimeStep = 3;
    info.North = 40.0;
    info.South = 38.0;
    info.West = -77.0;
    info.East = -75.0;
    info.Objects.push_back(WeatherSub_Object{"Temp", "Air temperature", 1.0, 1.0, 11});
    // Both files must be on disk before Start(), or the list would have no row to check.
    ASSERT_TRUE(SaveWeatherFileInfo(info, weather / "winfo" / (stem + ".winfo")));

    TForm1& f = Start();
    ASSERT_NO_FATAL_FAILURE(ShowAtScreenSize(f));
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_EQ(g_WeatherManager->LoadGribFile(grib.string()), S_OK);
    PlaceRoute(PrimaryRoute, 41);
    PlaceRoute(SecondaryRoute, 42);

    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtTimeline));
    // Confirms that the click really opened the Timeline, so the text check does not measure the
    // closed panel.
    ASSERT_TRUE(WeatherDlg2->FTimelineShown);
    QApplication::processEvents();
    QWidget* const departures[] = {WeatherDlg2->lblRoute1Time, WeatherDlg2->dtpRoute1Date, WeatherDlg2->dtpRoute1Time,
                                   WeatherDlg2->lblRoute2Time, WeatherDlg2->dtpRoute2Date, WeatherDlg2->dtpRoute2Time};
    // EXPECT rather than ASSERT, so one hidden control does not keep the others from being
    // checked.
    for (QWidget* w : departures) EXPECT_TRUE(testsupport::SeenAt(w, w->rect().center()));
    std::vector<std::string> findings = testsupport::TextFindings(WeatherDlg2);
    EXPECT_TRUE(findings.empty()) << "Timeline" << testsupport::Joined(findings);

    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtTimeline));
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtData));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLsgrFiles->isVisible(); }));
    // The one row is the description saved above; an empty list would have no texts to fail on.
    ASSERT_EQ(WeatherDlg2->WDLsgrFiles->rowCount(), 1);
    QApplication::processEvents();
    // Assigned anew, so Timeline findings are not reported again under the forecast list.
    findings = testsupport::TextFindings(WeatherDlg2);
    EXPECT_TRUE(findings.empty()) << "forecast list" << testsupport::Joined(findings);
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtData));
}

INSTANTIATE_TEST_SUITE_P(BridgeScreens, WeatherPanelWholeTextsTest,
                         ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Names each case by its size, such as 1920x1080, where the default
                             // would be a bare index.
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

INSTANTIATE_TEST_SUITE_P(BridgeScreens, WholeTextsWalkTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
