// The dead-reckoning panel that appears when the position feed is lost takes the palette
// in use: a Night chosen while it is shown turns it dark with words still readable, and
// Day again gives the bright panel back. Measured from the panel's drawn pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QComboBox>
#include <QImage>
#include <QTest>

#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/ReadableColours.h"
#include "sensors/SensorCounters.h"

namespace {

using namespace runningworkstation;

// The panel as drawn: its field (the commonest colour) and the contrast of its words (the
// pixel furthest from the field).
struct PanelLook {
    QColor field;
    double wordContrast = 0.0;
};

PanelLook Look(QWidget* panel) {
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFFu];
    PanelLook look;
    look.field = QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first);
    for (const auto& [pixel, count] : counts)
        look.wordContrast = std::max(look.wordContrast, ContrastRatio(QColor(pixel), look.field, kAlarmTextFlare));
    return look;
}

class DrPanelAtNightTest : public RunningWorkstationFixture {
protected:
    // The receiver falls silent: the supervision's seconds run until position 1 is lost.
    ::testing::AssertionResult FeedTimesOut() {
        for (int s = 0; s < 120 && SensorTimeouts[kCounterPosition1] >= 0; ++s) form->iTimers1Timer3();
        if (SensorTimeouts[kCounterPosition1] >= 0)
            return ::testing::AssertionFailure() << "position 1 never timed out";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(DrPanelAtNightTest, ThePanelShownByDayTakesNightAndDayAtOnce) {
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon));
    ASSERT_TRUE(FeedTimesOut());
    f.iTimers1Timer1();
    ASSERT_TRUE(f.pnDR->isVisible());

    const PanelLook day = Look(f.pnDR);
    ASSERT_GT(RelativeLuminance(day.field), 0.2) << "the day panel is not its bright orange";
    ASSERT_GE(day.wordContrast, 3.0);

    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(f, 2));
    const PanelLook night = Look(f.pnDR);
    EXPECT_LT(RelativeLuminance(night.field), 0.03) << "the panel glares on the night chart: " << night.field.red()
                                                    << "," << night.field.green() << "," << night.field.blue();
    EXPECT_GE(night.wordContrast, 3.0) << "the panel's words cannot be read at night";

    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 0));
    const PanelLook again = Look(f.pnDR);
    EXPECT_EQ(again.field, day.field) << "Day did not give the bright panel back";
    EXPECT_GE(again.wordContrast, 3.0);
}

}  // namespace
