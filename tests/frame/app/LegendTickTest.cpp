// The chart legend in the running main window: the display tick refills the legend
// window's list from each new picture of the main view, and the Chart page's legend
// button shows the window with its tabs and hides it again.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdata/windows/TLegend.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"

namespace {

class LegendTickTest : public DemoChartWindowTest {};

TEST_F(LegendTickTest, DisplayTickFillsTheLegendAndTheButtonShowsIt) {
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 0;
    SettingsRecord.chartset[0] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    ASSERT_NE(Legend, nullptr);
    auto* core = dynamic_cast<ChartCoreAdapter*>(f.Chart());
    ASSERT_NE(core, nullptr);
    MapView* view = core->View(ChartViewId::Main);
    ASSERT_NE(view, nullptr);

    // A list left from an earlier picture: the tick that takes the next picture replaces
    // it with the datasets of that picture.
    TMapLegendData stale;
    stale.datasetName = "STALE001.000";
    Legend->LegendData() = {stale};
    auto staleGone = [&] {
        for (const TMapLegendData& e : Legend->LegendData())
            if (e.datasetName == stale.datasetName) return false;
        return true;
    };
    view->SetView(25000.0, geodesy::LonToUnits(-19.975), geodesy::LatToUnits(-40.49), 0.0, 0);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return staleGone();
    })) << "the display tick never refilled the legend list";
    EXPECT_FALSE(Legend->isVisible());
    EXPECT_EQ(Legend->TabCount(), 0) << "no tabs while the window is hidden";

    // The Chart page's button shows the window with a tab per dataset of the list.
    ClickControl(&f, "btnLegend");
    ASSERT_TRUE(Legend->isVisible());
    // Placed by the chart the navigator sees, which ends at the side panel.
    EXPECT_EQ(ChartWindowHost().ChartPanelWidth(), f.MainPanel->x());
    EXPECT_TRUE(FindControl<QToolButton>(&f, "btnLegend")->isChecked());
    EXPECT_EQ(Legend->tcDataSet->count(), static_cast<int>(Legend->LegendData().size()));
    for (int i = 0; i < Legend->tcDataSet->count(); ++i)
        EXPECT_EQ(Legend->tcDataSet->tabText(i),
                  TLegend::TabText(Legend->LegendData()[static_cast<std::size_t>(i)].datasetName));

    // While it is visible the tick that takes a new picture fills its tabs again.
    Legend->tcDataSet->addTab("STALE001");
    auto staleTabGone = [&] {
        for (int i = 0; i < Legend->tcDataSet->count(); ++i)
            if (Legend->tcDataSet->tabText(i) == "STALE001") return false;
        return true;
    };
    view->SetView(25000.0, geodesy::LonToUnits(-19.976), geodesy::LatToUnits(-40.49), 0.0, 0);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return staleTabGone();
    })) << "the display tick never refilled the visible legend's tabs";
    EXPECT_EQ(Legend->tcDataSet->count(), static_cast<int>(Legend->LegendData().size()));

    ClickControl(&f, "btnLegend");
    EXPECT_FALSE(Legend->isVisible());
    EXPECT_FALSE(FindControl<QToolButton>(&f, "btnLegend")->isChecked());
}

}  // namespace
