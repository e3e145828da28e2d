// The autopilot panel in the running main window: the side panel's "AP" button shows
// only with an autopilot port, shows the shaped panel in the station's colour scheme
// with the start-up's rate-of-turn scale, the control keyboard's knob steps it, and the
// panel's close hides it and releases the button.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "DemoChartWindowTest.h"
#include "frame/app/AppWindows.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/InstrumentKnob.h"
#include "platform/widgets/InstrumentSlider.h"
#include "routes/TAPForm.h"
#include "sensors/AutopilotReports.h"
#include "sensors/SensorConfig.h"

namespace {

class AutopilotWiringTest : public DemoChartWindowTest {
protected:
    bool Start(int autopilotCom) {
        const bool written = WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
            s.sensor_port[kSlotTrackControl] = static_cast<std::uint8_t>(autopilotCom);
            s.maximumRateOfTurn = 5;
        });
        if (!written || !OpenAndStartMainWindow(form)) return false;
        StopLoopTimers(*form);
        return true;
    }
};

TEST_F(AutopilotWiringTest, NoAutopilotPortNoButton) {
    ASSERT_TRUE(Start(0));
    ASSERT_NE(form->btnAutopilot, nullptr);
    EXPECT_FALSE(form->btnAutopilot->isVisibleTo(form->MainPanel));
}

TEST_F(AutopilotWiringTest, ButtonShowsThePanelAndItsCloseReleasesTheButton) {
    ASSERT_TRUE(Start(4));
    QToolButton* b = form->btnAutopilot;
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisibleTo(form->MainPanel));
    EXPECT_EQ(AutopilotSetRot, 5.0f) << "the track-control maximum rate of turn";
    ASSERT_NE(APForm, nullptr);
    EXPECT_EQ(APForm->iSlider1->Maximum(), 50);
    EXPECT_EQ(APForm->iSlider1->MajorTicks(), 6);

    form->Daylight->setCurrentIndex(2);  // night
    b->click();
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(APForm->isVisible());
    // The archive was seeded into the program folder at start-up, after the panel was made.
    EXPECT_FALSE(APForm->mask().isEmpty());
    EXPECT_FALSE(APForm->imgAP->pixmap().isNull());
    EXPECT_EQ(APForm->SkinScheme(), 2);
    EXPECT_EQ(APForm->iSlider1->Position(), 5);

    ASSERT_TRUE(form->AutopilotKnob);
    EXPECT_TRUE(form->AutopilotKnob(1.0));
    EXPECT_EQ(APForm->iKnob->Position(), 1);

    APForm->btnClose->click();
    EXPECT_FALSE(APForm->isVisible());
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(form->AutopilotKnob(1.0)) << "the function keys' own actions run while hidden";

    b->click();
    EXPECT_TRUE(APForm->isVisible());
    b->click();
    EXPECT_FALSE(APForm->isVisible());
}

}  // namespace
