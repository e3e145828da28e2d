// A chart slaved to the radar, on the workstation as the navigator runs it: with "Radar"
// chosen in the orientation box and Auto down, the radar's system data sentences set the
// chart's scale (its height shows twice the radar's range) and its rotation (north-up,
// course-up or head-up as the radar's picture).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "RunningWorkstation.h"
#include "sensors/SensorConfig.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class RadarSlavedChartTest : public RunningWorkstationFixture {
protected:
    static void WithRadar(SettingsRecordData& s) {
        s.sensor_port[kSlotRadar1Cursor] = 13;  // radar 1's system data on network input 1
        s.sensor_id[kSlotRadar1Cursor] = 1;
    }
    // Opens the box's list where it is seen and clicks the entry.
    static ::testing::AssertionResult Choose(QComboBox* box, int index) {
        ::testing::AssertionResult clicked = testsupport::ClickVisible(box);
        if (!clicked) return clicked;
        QAbstractItemView* list = box->view();
        if (!WaitFor([list] { return list->isVisible(); }, 5000))
            return ::testing::AssertionFailure() << "the list did not open";
        // The list takes no click within a double-click time of opening (that would be the
        // release of the click that opened it); the navigator's click comes later.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QRect item = list->visualRect(list->model()->index(index, 0));
        QTest::mouseMove(list->viewport(), item.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        if (box->currentIndex() != index) return ::testing::AssertionFailure() << "entry " << index << " not chosen";
        return ::testing::AssertionSuccess();
    }
    // Height of the chart window in nautical miles, along its left edge.
    double ChartHeightNm() {
        IChartViewForDisplay* view = form->Chart()->DisplayView(ChartViewId::Main);
        geodesy::UnitPoint top, bottom;
        if (view == nullptr || !view->PixelToPosition({0, 0}, top) ||
            !view->PixelToPosition({0, form->MapBox->height()}, bottom))
            return 0.0;
        return geodesy::RhumbInverse(geodesy::FromUnits(bottom), geodesy::FromUnits(top)).distanceNm;
    }
};

TEST_F(RadarSlavedChartTest, TheChartFollowsTheRadarsRangeAndRotation) {
    TForm1& f = Start(WithRadar);
    constexpr double kCourse = 60.0;
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    // Two fixes on the course: the course used is taken with the position, from the
    // course sentence before it.
    ASSERT_TRUE(Fix(kStartLat, kStartLon, kCourse, 8.0));
    ASSERT_TRUE(Fix(kStartLat, kStartLon, kCourse, 8.0));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());
    ASSERT_TRUE(AutoBtn()->isChecked()) << "the start-up presses Auto";
    ASSERT_TRUE(Choose(f.DispMode, 3));

    struct Case {
        const char* name;
        double rangeNm;
        char rotation;
        float chartRotation;
    } cases[] = {
        {"course-up, 6 NM", 6.0, 'C', static_cast<float>(kCourse)},
        {"north-up, 3 NM", 3.0, 'N', 0.0f},
        {"head-up, 1.5 NM", 1.5, 'H', static_cast<float>(kCourse)},
    };
    double lat = kStartLat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char body[96];
        std::snprintf(body, sizeof body, "RARSD,0,0,0,0,0,0,0,0,0,0,%.1f,N,%c", c.rangeNm, c.rotation);
        Send(Sentence(body));
        // The ship goes on; the chart follows with each fix and picture.
        const bool followed = WaitFor(
            [&] {
                lat += 0.0002;
                if (!Fix(lat, kStartLon, kCourse, 8.0)) return false;
                form->iTimers1Timer1();
                return std::fabs(ChartHeightNm() - 2.0 * c.rangeNm) < 0.1 * c.rangeNm &&
                       std::fabs(f.Frame().chartRotation - c.chartRotation) < 1.0f;
            },
            20000);
        EXPECT_TRUE(followed) << "the chart is " << ChartHeightNm() << " NM high, turned " << f.Frame().chartRotation;
    }
}

}  // namespace
