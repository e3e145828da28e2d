// A new installation's first start (no dta4.res yet): the pages show safe first
// settings, the missing draught is listed until the navigator types one, and the exit
// saves what was shown.
#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

#include "../../support/NewInstallationValues.h"
#include "../../support/TypedKeys.h"
#include "AppTestSupport.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "frame/app/StartUpValues.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "platform/win/IniFile.h"

namespace {

class FirstSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }
    bool DraughtNotSetListed() const {
        for (const TAlarm& a : TheAlarmManager->List()) {
            if (a.code == alarmcode::kDraughtNotSet) return true;
        }
        return false;
    }

    TempProgramFolder folder;
    BoxRecorder boxes;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(FirstSettingsTest, ANewInstallationStartsSafeAndListsTheMissingDraught) {
    // Only the installation's settings file (settings are saved once ship data exist).
    std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nmmsi=0\n[MenuSetup]\nchartset_1=1\n";
    TForm1& f = OpenMainWindow(form);
    ASSERT_TRUE(RunStartup(f));

    // What the Ais and Safe pages show.
    EXPECT_EQ(f.cbCpaDist->currentText().trimmed(), QStringLiteral("1.0 NM"));
    EXPECT_EQ(f.cbCpaTime->currentText().trimmed(), QStringLiteral("10 min."));
    EXPECT_TRUE(f.ckCpaAlarm->isChecked());
    EXPECT_EQ(f.cmbAisRange->currentText().trimmed(), QStringLiteral("20 NM"));
    // The danger search is on and heard from the first start.
    EXPECT_TRUE(f.ckAGAlarm->isChecked());
    EXPECT_TRUE(f.ckPossibleAlarm->isChecked());
    EXPECT_TRUE(TheAlarmManager->AntigroundingEnabled());
    EXPECT_TRUE(TheAlarmManager->AntigroundingAudible());
    EXPECT_TRUE(TheAlarmManager->PossibleDangerAudible());
    EXPECT_EQ(LookAheadSecondsFor(SettingsRecord.safe_fwd), 360);
    EXPECT_EQ(LookAheadHalfAngleFor(SettingsRecord.safe_sector), 5);
    // The alarm volume at the top of the slider.
    EXPECT_EQ(f.tbAlarmVolume->value(), f.tbAlarmVolume->maximum());
    EXPECT_EQ(+SettingsRecord.AlarmVolume, +SettingsRecord.MaxValue);

    // No draught is made up: it is listed as not set until one is typed.
    EXPECT_EQ(f.edDraught->text(), QStringLiteral("not set"));
    EXPECT_TRUE(DraughtNotSetListed());
    ASSERT_TRUE(testsupport::ShowActive(&f));
    f.ToolDlg->setCurrentIndex(TForm1::kPageSetup);
    f.edDraught->setFocus();
    f.edDraught->selectAll();
    testsupport::TypeKeys(f.edDraught, QStringLiteral("3.5"));
    testsupport::EndEntry(f.edDraught, Qt::Key_Return);
    EXPECT_EQ(f.edDraught->text(), QStringLiteral("3.5 m"));
    EXPECT_FALSE(DraughtNotSetListed());

    f.ExitExecute(nullptr);
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "cpa_dist", -1), kNewInstallationCpaDistance);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "cpa_time", -1), kNewInstallationCpaTime);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "ais_alarm_cpa", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "safe_fwd", -1), kNewInstallationLookAhead);
    EXPECT_EQ(ini.ReadInteger("MenuSetup", "safe_sector", -1), kNewInstallationSector);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_dm", -1), 35);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught", -1), 4);  // whole metres, rounded up
}

// Saved at its first exit, the workstation's new installation is the setup program's
// (the setup program is checked against the same table).
TEST_F(FirstSettingsTest, TheFirstExitSavesTheNewInstallationsValues) {
    std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nmmsi=0\n[MenuSetup]\nchartset_1=1\n";
    TForm1& f = OpenMainWindow(form);
    ASSERT_TRUE(RunStartup(f));
    EXPECT_TRUE(f.rbFull1->isChecked()) << "layer set 1";
    // The Safe page shows the contours in order.
    EXPECT_EQ(f.cbShallowCont->currentText().trimmed(), QStringLiteral("2 m"));
    EXPECT_EQ(f.cbSafety->currentText().trimmed(), QStringLiteral("5 m"));
    EXPECT_EQ(f.cbDeepCont->currentText().trimmed(), QStringLiteral("10 m"));
    f.ExitExecute(nullptr);
    testsupport::ExpectNewInstallation(testsupport::SavedInstallation(folder.Path()), "workstation");
}

}  // namespace
