// A target window on the workstation as the navigator runs it: opened by a click on an AIS
// vessel with "Ais" down, it closes when the vessel's slot is freed because the vessel
// has fallen silent beyond the lost-target distance, or because the officer acknowledges
// the loss of an activated vessel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "sensors/SensorConfig.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/AisSentences.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class FreedTargetWindowTest : public RunningWorkstationFixture {
protected:
    // AIS on network input 1 beside the position; targets silent beyond 1 NM are removed.
    static void WithAis(SettingsRecordData& s) {
        s.sensor_port[kSlotAis] = 13;
        s.sensor_id[kSlotAis] = 0;
        s.ais_lost = 1;
    }

    // A class A vessel under way at 5.5 kn, `north` degrees north of the ship, is fed as
    // AIS sentences until it has a slot; "Ais" is pressed (the 10 s tick enables it while AIS
    // comes in) and the vessel clicked where it is drawn. Returns its slot, -1 on failure.
    int OpenWindowOnVessel(TForm1& f, std::uint32_t mmsi, double north) {
        int slot = -1;
        const bool found = WaitFor([&] {
            Send(testsupport::PositionReportSentences({false, mmsi, kStartLat + north, kStartLon, 5.5, 45.0, 45}));
            f.iTimers1Timer1();
            slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
            return slot >= 0;
        });
        EXPECT_TRUE(found) << "the vessel never got a slot";
        if (!found) return -1;
        f.iTimers1Timer4();
        QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
        EXPECT_TRUE(ais->isEnabled());
        if (!ais->isChecked() && !testsupport::ClickVisible(ais)) return -1;
        EXPECT_TRUE(ais->isChecked());
        if (!CurrentPicture()) return -1;
        const PixelPoint at = TargetTable[slot].pixel;
        if (!testsupport::ClickVisibleAt(f.MapBox, QPoint(at.x, at.y))) return -1;
        const bool shown = WaitFor([&] { return ArpaDlg->isVisible() && ArpaDlg->ShownSlot() == slot; });
        EXPECT_TRUE(shown) << "the click opened no window on the vessel";
        return shown ? slot : -1;
    }
};

TEST_F(FreedTargetWindowTest, AVesselAgedOutClosesItsWindow) {
    TForm1& f = Start(WithAis);
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());

    // A vessel 1.2 NM north.
    const int slot = OpenWindowOnVessel(f, 366000077, 0.02);
    ASSERT_GE(slot, 0);

    // The vessel falls silent: second by second it is lost, and removed.
    for (int second = 0; second < 400 && TargetTable[slot].key != -1; ++second) f.iTimers1Timer3();
    ASSERT_EQ(TargetTable[slot].key, -1) << "the vessel was never removed";
    EXPECT_FALSE(ArpaDlg->isVisible()) << "the window still shows the freed slot";
}

// An activated vessel 0.6 NM north falls silent within the lost-target distance: it is
// kept, marked lost, with its window open, until the officer acknowledges at the banner.
TEST_F(FreedTargetWindowTest, AnActivatedVesselLostIsReleasedByTheAcknowledge) {
    TForm1& f = Start([](SettingsRecordData& s) {
        WithAis(s);
        s.ais_lost = 2;  // 2 NM
    });
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(CurrentPicture());

    const int slot = OpenWindowOnVessel(f, 366000078, 0.01);
    ASSERT_GE(slot, 0);
    auto* activate = ArpaDlg->findChild<QCheckBox*>(QStringLiteral("ckActive"));
    ASSERT_NE(activate, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(activate));
    ASSERT_TRUE(activate->isChecked());

    // Silent for three minutes: lost, kept with its window while it lies near.
    for (int second = 0; second < 200 && TargetTable[slot].key != -1; ++second) f.iTimers1Timer3();
    ASSERT_NE(TargetTable[slot].key, -1) << "the activated vessel near by was removed";
    EXPECT_TRUE(TargetTable[slot].status == 'L' || TargetTable[slot].status == 'X') << "never marked lost";
    EXPECT_TRUE(ArpaDlg->isVisible());

    // The officer acknowledges with the space bar until the loss is taken: the alarms
    // waiting before it (the silent GPS) are acknowledged first, one a press.
    for (int press = 0; press < 10 && ArpaDlg->isVisible(); ++press) {
        QTest::keyClick(&f, Qt::Key_Space);
        f.iTimers1Timer1();
    }
    EXPECT_FALSE(ArpaDlg->isVisible()) << "the window still shows the released vessel";
    EXPECT_EQ(TargetTable[slot].key, -1) << "the lost vessel's slot was not released";
}

}  // namespace
