// The meteogram in the started workstation: chart mouse moves fill the grid with chart
// values and feed the cursor graph, and the display tick feeds the vessel graph after
// new position data.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>
#include <QToolButton>
#include <cfloat>

#include "FakeDisplayViews.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MeteogramLinks.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"

namespace {

class MeteogramWiringTest : public RecordingViewsFixture {
protected:
    // A temperature forecast around 0 N 0 E (where the fake views place every pixel),
    // the panel shown and its Timeline open.
    void OpenTimeline() {
        ASSERT_NE(g_WeatherManager, nullptr);
        ASSERT_NE(WeatherDlg2, nullptr);
        std::vector<weathertest::GribField> fields;
        for (const long date : {20260101L, 20260102L}) {
            weathertest::GribField t;
            t.date = date;
            t.lat1 = -1.0;
            t.lat2 = 1.0;
            t.values = {280, 281, 282, 283, 284, 285, 286, 287, 288};
            fields.push_back(t);
        }
        ASSERT_TRUE(weathertest::WriteGrib(dir / "f.grib2", fields));
        ASSERT_EQ(g_WeatherManager->LoadGribFile((dir / "f.grib2").string()), S_OK);
        ShownButton("WeatherBtn")->click();
        ASSERT_TRUE(WeatherDlg2->isVisible());
        WeatherDlg2->sbtTimeline->click();
        ASSERT_TRUE(WeatherDlg2->FTimelineShown);
        WeatherDlg2->ToggleGridRow(Row("Temp."));  // the graph draws the temperature
    }
    int Row(const char* caption) const {
        for (int r = 0; r < WeatherDlg2->sgParams->rowCount(); ++r)
            if (WeatherDlg2->sgParams->item(r, 0)->text() == QLatin1String(caption)) return r;
        return -1;
    }
    // Values the vessel graph draws for the temperature.
    int DrawnTemperatures() const {
        int n = 0;
        for (const auto& p : WeatherDlg2->KVWGraph->DrawnSeries(3, 11)) n += p.value < 1e10 ? 1 : 0;
        return n;
    }

    weathertest::TempDir dir;
};

TEST_F(MeteogramWiringTest, ChartMouseMovesFillTheGridWithChartValues) {
    OpenTimeline();
    const int row = Row("Temp.");
    ASSERT_GE(row, 0);
    WeatherDlg2->cmbGraphType->setCurrentIndex(2);
    form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, 300, 200);
    EXPECT_TRUE(WeatherDlg2->FValuesFromChart);
    EXPECT_EQ(WeatherDlg2->sgParams->item(row, 2)->text(), QString::fromUtf8("9.9 \xC2\xB0"
                                                                             "C"))
        << "283 K at 0 N 0 E";
    EXPECT_GT(DrawnTemperatures(), 0) << "the cursor graph follows the pointer";
}

TEST_F(MeteogramWiringTest, DisplayTickFeedsTheVesselGraph) {
    OpenTimeline();
    WeatherDlg2->cmbGraphType->setCurrentIndex(1);
    ASSERT_EQ(WeatherDlg2->FGraphSource, 1);
    EXPECT_EQ(DrawnTemperatures(), 0) << "no vessel yet: the fixed point, outside this forecast";
    OwnShipState.position1Lat = 0.5;
    OwnShipState.position1Lon = 0.5;
    NewPositionData = true;
    form->iTimers1Timer1();
    EXPECT_GT(DrawnTemperatures(), 0) << "the graph moved to the vessel";
}

}  // namespace
