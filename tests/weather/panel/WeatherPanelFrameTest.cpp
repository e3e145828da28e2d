// The weather panel's frame: page sizes and placement, the option buttons, the status
// texts on show, showing and hiding.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <fstream>

#include "tests/weather/panel/FakeDownloads.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;

namespace {

// Adds nothing to the shared fixture but a suite name of its own. No download manager is connected
// here, so a test that needs the Data page sets one up itself.
class WeatherPanelFrame : public PanelTest {};

// Opens and closes one page per case and checks size and place both times. A page has a preferred
// or greatest width, and the room up to the side panel or the screen's edge cuts it: the legend
// wants 954 but gets 900 when the side panel begins there. Legend, units and alarms are 255 high,
// timeline and data 308.
TEST_F(WeatherPanelFrame, EachPageOpensAtItsSizeAtTheBottomLeft) {
    struct Case {
        const char* name;
        const char* button;
        QSize screen;
        // -1 means that there is no side panel, so the screen's right edge is the limit.
        int sidePanelLeft;
        QSize expected;
        bool fillsRoom;  // the width is the room up to the side panel or the screen's edge, frame included
    };
    const Case cases[] = {
        {"legend", "sbtLegend", {1920, 1080}, -1, {954, 255}, false},
        {"units", "sbtUnits", {1920, 1080}, -1, {847, 255}, false},
        {"alarms reach the side panel", "sbtAlarms", {1920, 1080}, 1000, {1000, 255}, true},
        {"alarms at most 1127 wide", "sbtAlarms", {1920, 1080}, -1, {1127, 255}, false},
        {"alarms on a narrow screen", "sbtAlarms", {1024, 768}, -1, {1024, 255}, true},
        {"timeline reaches the side panel", "sbtTimeline", {1920, 1080}, 1500, {1500, 308}, true},
        {"timeline has no upper limit", "sbtTimeline", {1920, 1080}, -1, {1920, 308}, true},
        {"data", "sbtData", {1920, 1080}, -1, {1080, 308}, false},
        {"data ends at the side panel", "sbtData", {1280, 1024}, 1000, {1000, 308}, true},
        {"legend ends at the side panel", "sbtLegend", {1280, 1024}, 900, {900, 255}, true},
        {"units end at the side panel", "sbtUnits", {1024, 768}, 758, {758, 255}, true},
    };
    host.downloadReady = true;
    FakeDownloads downloads;  // the Data page opens with a download manager only
    panel->SetDownloads(&downloads);
    LoadAndShow({"2t"}, {{1}, {2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.screen = c.screen;
        host.sidePanelLeft = c.sidePanelLeft;
        // Opened again on the case's screen: once open, the panel keeps its place.
        panel->hide();
        panel->show();
        ASSERT_EQ(panel->size(), QSize(481, 255)) << "compact when opened";
        Find(c.button)->click();
        // Where the page fills the room, the expected width includes the window frame, so the
        // frame is added to the inner width. With a frame of 8 pixels in total, an inner width of
        // 992 would match 1000. The other cases compare the inner size directly.
        const int frame = c.fillsRoom ? panel->frameGeometry().width() - panel->width() : 0;
        EXPECT_EQ(panel->size() + QSize(frame, 0), c.expected);
        // At the screen's bottom left, its frame whole on the screen.
        EXPECT_EQ(panel->frameGeometry().bottomLeft(), QPoint(0, c.screen.height() - 1));
        // The button is a toggle: the second click closes the page and must bring back the compact
        // size at the same corner.
        Find(c.button)->click();
        EXPECT_EQ(panel->size(), QSize(481, 255)) << "closing the page";
        EXPECT_EQ(panel->frameGeometry().bottomLeft(), QPoint(0, c.screen.height() - 1));
    }
}

// Changes from one page straight to another. The second button has to release the first and resize
// the panel for its own page, without closing it in between; a second click on the same button
// then closes it.
TEST_F(WeatherPanelFrame, AnotherPageButtonRaisesTheFirstWithoutItsCloser) {
    LoadAndShow({"2t"}, {{1}, {2}});
    auto* legend = Find<QToolButton>("sbtLegend");
    auto* units = Find<QToolButton>("sbtUnits");
    legend->click();
    ASSERT_EQ(panel->PageControlClient->currentWidget(), panel->TabSheetLegend);
    units->click();
    EXPECT_FALSE(legend->isChecked());
    EXPECT_TRUE(units->isChecked());
    EXPECT_EQ(panel->PageControlClient->currentWidget(), panel->TabSheetUnits);
    EXPECT_EQ(panel->size(), QSize(847, 255));
    units->click();
    EXPECT_FALSE(panel->AnyPageButtonDown());
    EXPECT_EQ(panel->size(), QSize(481, 255));
}

TEST_F(WeatherPanelFrame, StatusWithoutWeatherComponents) {
    // Cleared before the panel is shown, because the message is chosen during show.
    g_WeatherManager = nullptr;
    panel->show();
    EXPECT_TRUE(OnMessagePage());
    EXPECT_EQ(Message(), "ERROR\n\nWeather components are not initalized");
    EXPECT_FALSE(panel->btnMessageOk->isVisibleTo(panel.get())) << "no way out of this message";
}

TEST_F(WeatherPanelFrame, StatusReportsNoCyclonesOnceAndLoadErrorsOnEveryShow) {
    WriteForecast(Path("f.grb"), {"2t"}, {{1}, {2}});
    ASSERT_EQ(manager->LoadGribFile(Path("f.grb")), S_OK);
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before the manager loads it.
    std::ofstream(Path("none.xml")) << "<cyclones/>";
    // A file with no cyclones in it gives a note and not an error, and the forecast loaded above
    // stays usable.
    manager->LoadCycloneFile(Path("none.xml"));
    panel->show();
    EXPECT_TRUE(OnMessagePage());
    EXPECT_EQ(Message(), "No cyclones in effect at last download.\n");
    EXPECT_TRUE(panel->btnMessageOk->isVisibleTo(panel.get()));
    EXPECT_TRUE(manager->IsOverlayShown()) << "showing the panel with data shows the overlay";
    Find("btnMessageOk")->click();
    EXPECT_FALSE(OnMessagePage());
    panel->hide();
    EXPECT_FALSE(manager->IsOverlayShown());
    panel->show();
    EXPECT_FALSE(OnMessagePage()) << "the no-cyclones note was shown once";
    panel->hide();

    // A failed load: the texts come again on every show, "error" in lower case.
    manager->LoadGribFile(Path("missing.grb"));
    ASSERT_FALSE(manager->HasData());
    // Two rounds, because without data the error text is kept after being shown, while the
    // no-cyclones note above appeared once.
    for (int show = 0; show < 2; ++show) {
        panel->show();
        EXPECT_EQ(Message(), "No weather data has been loaded.\n\nWeather Data error: File is not found.\n");
        EXPECT_FALSE(Find("btnViewMode")->isEnabled());
        EXPECT_FALSE(Find("sbtTimeline")->isEnabled());
        EXPECT_FALSE(Find("sbtEasyPres")->isEnabled());
        panel->hide();
    }
}

// Latitude 99 lies outside the range of -90 to 90, so the cyclone file is refused while the
// forecast loads. With data present the message leaves the controls enabled, and the error is
// cleared after the first show.
TEST_F(WeatherPanelFrame, StatusWithDataAndACycloneError) {
    std::ofstream(Path("bad.xml")) << "<cyclones><cyclone name=\"X\"><point time=\"2026-01-01T00:00:00Z\" lat=\"99\" "
                                      "lon=\"1\"/></cyclone></cyclones>";
    WriteForecast(Path("f.grb"), {"2t"}, {{1}, {2}});
    ASSERT_EQ(manager->LoadGribFile(Path("f.grb")), S_OK);
    manager->LoadCycloneFile(Path("bad.xml"));
    panel->show();
    EXPECT_EQ(Message(), "Cyclone Data Error: Wrong point values in cyclones.\n");
    EXPECT_TRUE(Find("sbtTimeline")->isEnabled()) << "the panel works behind the message";
    EXPECT_EQ(manager->GetCycloneError(), "") << "errors are cleared once shown with data";
}

// The first show disables the button for want of a manager. A manager that becomes ready later
// does not undo this, so the test on the Data page that expects the button to work enables it by
// hand.
TEST_F(WeatherPanelFrame, DataStaysDisabledWithoutADownloadManager) {
    LoadAndShow({"2t"}, {{1}, {2}});
    EXPECT_FALSE(Find("sbtData")->isEnabled());
    panel->hide();
    host.downloadReady = true;
    panel->show();
    EXPECT_FALSE(Find("sbtData")->isEnabled()) << "nothing enables it again";
}

// Hiding with the Timeline open has to undo what the page had set up: its flag, the overlay and
// the route markers. The next show then starts from the compact panel.
TEST_F(WeatherPanelFrame, HidingLeavesTheTimelineAndShowingComesBackCompact) {
    LoadAndShow({"2t"}, {{1}, {2}});
    Find("sbtTimeline")->click();
    ASSERT_TRUE(panel->FTimelineShown);
    // Emptied just before hiding, so the entries found afterwards come from the hide itself.
    routeTable.progress.clear();
    panel->hide();
    EXPECT_FALSE(panel->FTimelineShown);
    EXPECT_FALSE(manager->IsOverlayShown());
    EXPECT_GE(host.weatherButtonRaised, 1) << "the close box raises the main window's button";
    ASSERT_FALSE(routeTable.progress.empty());
    // The last entry counts, since earlier ones may still belong to the closing of the page.
    EXPECT_EQ(routeTable.progress.back().first, 0) << "route-time markers removed";
    panel->show();
    EXPECT_EQ(panel->size(), QSize(481, 255));
    EXPECT_FALSE(panel->AnyPageButtonDown());
    EXPECT_FALSE(OnMessagePage());
}

}  // namespace
