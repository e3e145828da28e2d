// The weather panel's Timeline page driven by its controls: opening configures the
// meteogram once, the sources and the fallback of a missing route, days and full width,
// the graph's time and units, the point graph, and the JPEG snapshot with Ctrl+S.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <cfloat>

#include "platform/weatherengine/WeatherTypes.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/MeteogramFixture.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;
using weatherengine::OleDateFromCalendar;

namespace {

// Drives the Timeline page with a real forecast file and reads the results from the graph widget
// and the panel's fields. The helpers come in a fixed order: LoadFullForecast writes and loads the
// file and shows the panel, then OpenTimeline opens the page. Settings that are to be in place
// when the graph is first configured belong between the two.
class WeatherPanelGraph : public PanelTest {
protected:
    // A forecast of every parameter the meteogram draws, over three days.
    void LoadFullForecast() {
        weathertest::MeteogramGrid grid;
        grid.days = 3;
        grid.lat1 = 10.0;
        ASSERT_TRUE(weathertest::WriteMeteogramForecast(Path("full.grb"), grid));
        ASSERT_EQ(manager->LoadGribFile(Path("full.grb")), S_OK);
        panel->show();
    }
    // The button is a toggle, so this may be called only while the page is closed; on an open page
    // the click would close it and the ASSERT would fail.
    void OpenTimeline() {
        Find("sbtTimeline")->click();
        ASSERT_TRUE(panel->FTimelineShown);
    }
    // A property holding another type gives 0xFFFFFFFF, a number no test expects, so the
    // comparison fails instead of std::get throwing.
    std::uint32_t GraphNumber(std::int32_t id) const {
        const WeatherGraph::Value v = panel->KVWGraph->GraphProperty(id);
        return std::holds_alternative<std::uint32_t>(v) ? std::get<std::uint32_t>(v) : 0xFFFFFFFFu;
    }
    // sendEvent hands the key to the panel before it returns, so the result can be checked on the
    // next line, and the panel needs no keyboard focus. The text is the control character that
    // belongs to Ctrl+S.
    void PressCtrlS() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
        QApplication::sendEvent(panel.get(), &press);
    }
};

TEST_F(WeatherPanelGraph, NothingHappensWithoutAForecast) {
    panel->show();
    // Called directly, since the request to configure the graph has to be refused even when it
    // does not come from the button.
    panel->SetupGraph();
    EXPECT_FALSE(panel->FGraphReady);
    EXPECT_FALSE(panel->FTimelineShown);
    EXPECT_FALSE(panel->KVWGraph->TimeSeriesEnabled(4, 15));
}

// Checks the settings made by the first opening, then changes one of them and opens the page
// again. The changed value shows whether the configuration ran a second time.
TEST_F(WeatherPanelGraph, SecondOpeningRepeatsNoConfiguration) {
    LoadFullForecast();
    OpenTimeline();
    EXPECT_TRUE(panel->FGraphReady);
    // As wide as the screen, its frame included.
    EXPECT_EQ(panel->size() + QSize(panel->frameGeometry().width() - panel->width(), 0), QSize(1280, 308));
    EXPECT_EQ(GraphNumber(0), 3u);
    EXPECT_EQ(GraphNumber(16), 0xFF808080u);
    EXPECT_EQ(std::get<std::string>(panel->KVWGraph->GraphProperty(21)), "%d.%m");
    const std::pair<int, int> configured[] = {{1, 5}, {4, 14}, {15, 38}, {8, 28}};
    for (const auto& [cls, attribute] : configured)
        EXPECT_TRUE(panel->KVWGraph->TimeSeriesEnabled(cls, attribute)) << cls << "," << attribute;
    ASSERT_TRUE(panel->FPointProvider);
    ASSERT_TRUE(panel->FRouteProvider);
    // The address is kept to tell a kept provider from a new one with the same contents.
    const auto* provider = panel->FPointProvider.get();

    // Something changed on the graph since stays: the second opening configures nothing.
    panel->KVWGraph->set_GraphProperty(16, std::uint32_t{0xFF112233u});
    Find("sbtTimeline")->click();
    EXPECT_FALSE(panel->FTimelineShown);
    EXPECT_EQ(panel->size(), QSize(481, 255));
    OpenTimeline();
    EXPECT_EQ(GraphNumber(16), 0xFF112233u);
    EXPECT_EQ(panel->FPointProvider.get(), provider) << "the providers are kept";
}

// The sources are 0 map centre, 1 vessel, 2 cursor, 3 route 1 and 4 route 2. A missing route
// returns to the source before it if that was a point. Coming from route 1 there is no such point,
// so the choice ends at the map centre.
TEST_F(WeatherPanelGraph, MissingRouteFallsBackToThePreviousPointSource) {
    LoadFullForecast();
    OpenTimeline();
    auto* source = Find<QComboBox>("cmbGraphType");
    ASSERT_EQ(source->count(), 5);
    EXPECT_EQ(source->itemText(4), "Route 2");
    struct Case {
        const char* name;
        int before, chosen, after;
    };
    routeTable.present[0] = true;  // route 1 only
    // The checks after the loop need route 1 as the chosen source, so the case that ends there has
    // to stay last.
    const Case cases[] = {
        {"vessel, then route 2", 1, 4, 1},
        {"cursor, then route 2", 2, 4, 2},
        {"route 1, then route 2", 3, 4, 0},
        {"map centre, then route 1", 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->setCurrentIndex(c.before);
        ASSERT_EQ(panel->FGraphSource, c.before);
        source->setCurrentIndex(c.chosen);
        EXPECT_EQ(panel->FGraphSource, c.after);
        // The box has to go back as well, or it would name a route that the graph does not show.
        EXPECT_EQ(source->currentIndex(), c.after);
    }
    EXPECT_TRUE(panel->FRoute2Points.empty());
    ASSERT_FALSE(panel->FRoute1Points.empty());
    // The route graph takes its series from the route provider.
    EXPECT_GT(panel->FRouteProvider->Count(), 10u);
    // One value for each route point, so the series and the points must have the same length.
    EXPECT_EQ(panel->FRouteProvider->Series(weatherengine::TimeSeriesId(15, 38)).size(), panel->FRoute1Points.size());
}

// Compares the step for several day counts in the normal and the full width. More room allows a
// finer step: 7 days go from 6 down to 3, while 3 days keep 2 in both.
TEST_F(WeatherPanelGraph, DaysAndFullWidth) {
    LoadFullForecast();
    OpenTimeline();
    auto* days = Find<QSpinBox>("WGudDays");
    auto* full = Find<QToolButton>("sbtFullGraph");
    struct Case {
        int days;
        bool full;
        std::uint32_t step;
    };
    const Case cases[] = {{7, false, 6},  {7, true, 3},  {3, false, 2}, {3, true, 2},
                          {10, false, 6}, {10, true, 4}, {1, true, 1},  {6, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.days) + (c.full ? " full" : " normal"));
        // Clicked just when the state differs, as the button is a toggle. In pairs such as 7
        // normal and 7 full the spin box keeps its value and emits no signal, so the click alone
        // has to bring the new step.
        if (full->isChecked() != c.full) full->click();
        days->setValue(c.days);
        EXPECT_EQ(Find<QLineEdit>("WGedtDays")->text(), QString::number(c.days));
        EXPECT_EQ(GraphNumber(0), static_cast<std::uint32_t>(c.days));
        EXPECT_EQ(GraphNumber(10), c.step);
        EXPECT_EQ(panel->PageControlLeft->isHidden(), c.full) << "the left pages give way to the graph";
    }
    // Calls the setter past the spin box to check its own limits: 0 is raised to 1 and 25 is
    // lowered to 10.
    panel->SetGraphDays(0);
    EXPECT_EQ(GraphNumber(0), 1u) << "0 days count as 1";
    panel->SetGraphDays(25);
    EXPECT_EQ(GraphNumber(0), 10u);
    // The last case left the normal width, so this click hides the left pages again before the
    // Timeline is closed.
    full->click();
    Find("sbtTimeline")->click();
    EXPECT_FALSE(panel->PageControlLeft->isHidden()) << "the compact panel shows its main page again";
}

TEST_F(WeatherPanelGraph, GraphTimeAndUnitsFollowThePanel) {
    LoadFullForecast();
    // The units are changed before the page is opened, so the graph has to take them over while it
    // is being configured.
    ASSERT_EQ(manager->SetUnit(4, 256), S_OK);  // wind in Beaufort
    ASSERT_EQ(manager->SetUnit(5, 32), S_OK);   // current in knots
    ASSERT_EQ(manager->SetUnit(1, 2), S_OK);    // pressure in mmHg
    OpenTimeline();
    const WeatherUnitConvertor units = panel->KVWGraph->get_UnitConvertor();
    EXPECT_EQ(units.Unit(4, 15), "beaufort");
    // Wind and current share attribute 15 here and differ in the class number alone, so a unit
    // kept by attribute would give beaufort for both.
    EXPECT_EQ(units.Unit(5, 15), "kt") << "a current keeps its own unit beside the wind";
    EXPECT_EQ(units.Unit(1, 5), "mmHg");
    EXPECT_EQ(units.Unit(3, 11), "celsius");
    EXPECT_EQ(panel->KVWGraph->CurrentTime(), manager->GetCurrentOleDate());
    Find("WbtnTimeStepNext")->click();
    EXPECT_EQ(panel->KVWGraph->CurrentTime(), manager->GetCurrentOleDate()) << "the marker follows the time";
}

// Reads the wind at one fixed time for several places, so a difference can come from the position
// alone.
TEST_F(WeatherPanelGraph, PointGraphFollowsThePosition) {
    LoadFullForecast();
    OpenTimeline();
    double first = 0.0;
    ASSERT_TRUE(panel->KVWGraph->TimeWindow(&first, nullptr));
    // Half a day after the start of the graph lies well within the three days of the forecast.
    panel->KVWGraph->SetCursorTime(first + 0.5);
    // Moves the point, then reads the value under the cursor. The lambda returns a number, so it
    // uses EXPECT: a failing ASSERT needs a function that returns void. The read succeeds even
    // where there is no value and then yields DBL_MAX.
    auto windAt = [&](double lat, double lon) {
        const geodesy::UnitPoint p{geodesy::LonToUnits(lon), geodesy::LatToUnits(lat)};
        panel->RefreshPointGraph(&p, true);
        double v = 0.0;
        EXPECT_EQ(panel->KVWGraph->get_ValueUnderCursor(4, 15, &v), S_OK);
        return v;
    };
    const double a = windAt(10.0, 0.0), b = windAt(12.5, 5.0);
    EXPECT_NE(a, b);
    // Going back gives the first value again, so nothing of the place in between is left in the
    // graph.
    EXPECT_EQ(windAt(10.0, 0.0), a);
    EXPECT_EQ(windAt(70.0, 100.0), DBL_MAX) << "outside the forecast: no value";
    panel->RefreshPointGraph(nullptr, true);  // nothing happens

    // "Map Center" puts the point at the chart centre; closing then asks for a redraw.
    Find<QComboBox>("cmbGraphType")->setCurrentIndex(0);
    EXPECT_EQ(panel->FMeteogramPoint.lon, view.Centre().lon);
    // Reset after the source was changed, so the count covers the closing alone.
    host.redraws = 0;
    Find("sbtTimeline")->click();
    EXPECT_EQ(host.redraws, 1) << "the point cross disappears";
    OpenTimeline();
    Find<QComboBox>("cmbGraphType")->setCurrentIndex(1);
    host.redraws = 0;
    Find("sbtTimeline")->click();
    EXPECT_EQ(host.redraws, 0) << "no cross to take away";
}

// Goes through the key with the page closed, with a file name given and with the dialog cancelled.
// The fixed clock makes the proposed name predictable: 15 March 2026, 09:05 becomes 260315-0905.
TEST_F(WeatherPanelGraph, SnapshotWithCtrlS) {
    LoadFullForecast();
    panel->SetClock([] { return OleDateFromCalendar(2026, 3, 15, 9, 5, 0); });
    struct Asked {
        QString title, folder, proposed, filter;
    };
    std::vector<Asked> asked;
    QString answer = QString::fromStdString(Path("shot"));
    // Stands in for the save dialog and notes what it was asked. The answer is captured by
    // reference, so the test can empty it later, which counts as a cancel.
    panel->SetSaveGraphDialog([&](const QString& t, const QString& f, const QString& p, const QString& filter) {
        asked.push_back({t, f, p, filter});
        return answer;
    });
    PressCtrlS();
    EXPECT_TRUE(asked.empty()) << "the Timeline is closed";

    OpenTimeline();
    PressCtrlS();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Save Weather Graph Image");
    EXPECT_EQ(asked[0].proposed, "Weather Graph 260315-0905.jpg");
    EXPECT_TRUE(asked[0].folder.endsWith("/Screens")) << asked[0].folder.toStdString();
    EXPECT_TRUE(asked[0].filter.contains("*.jpg"));
    ASSERT_EQ(panel->LastGraphImage().toStdString(), Path("shot.jpg")) << "the default extension is added";
    QProcess file;
    // The outside program judges the file by its contents and not by its name. The option -b
    // leaves the file name out, so the output begins with the type.
    file.start(QStringLiteral("file"), {QStringLiteral("-b"), panel->LastGraphImage()});
    ASSERT_TRUE(file.waitForFinished(30000)) << "the file program is needed (scripts/install-deps)";
    EXPECT_TRUE(file.readAllStandardOutput().startsWith("JPEG")) << "a JPEG picture";

    // Cancelled: nothing written.
    answer.clear();
    // The first picture is removed, so a file found at the end could only come from the cancelled
    // attempt.
    std::filesystem::remove(Path("shot.jpg"));
    PressCtrlS();
    // The dialog was opened a second time, which shows that the empty answer and not a lost key
    // press kept the file from being written.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Path("shot.jpg")));
}

TEST_F(WeatherPanelGraph, HiddenPanelIgnoresALoadedForecast) {
    LoadFullForecast();
    routeTable.present[0] = true;
    OpenTimeline();
    Find<QComboBox>("cmbGraphType")->setCurrentIndex(3);
    ASSERT_EQ(panel->FGraphSource, 3);
    panel->hide();
    // Hiding clears this flag, so it is set again by hand. That leaves the hidden state as the one
    // reason for the load to be ignored.
    panel->FTimelineShown = true;
    // Emptied so that a refresh would show itself: with route 1 present and chosen, it would fill
    // the points again.
    panel->FRoute1Points.clear();
    panel->OnGribLoaded();
    EXPECT_TRUE(panel->FRoute1Points.empty()) << "a hidden panel changes nothing";
}

}  // namespace
