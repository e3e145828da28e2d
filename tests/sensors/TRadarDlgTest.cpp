// The radar correction window offscreen: the corrections reach the radar manager with
// their labels, the radar number gives the radar's address, the simulator box the own
// address and shows only in service mode, a long address is cut to the setting.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "RadarTestSupport.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/TRadarDlg.h"

using namespace radartest;

namespace {

// Reads the setting as the dialog left it. The field has a fixed width, so the length is bounded
// by its size and doesn't rely on a terminating zero.
std::string Address() {
    return std::string(SettingsRecord.radarAddress,
                       strnlen(SettingsRecord.radarAddress, sizeof SettingsRecord.radarAddress));
}

// The dialog works on globals: the settings record, the service mode and the manager pointer. The
// members are built before SetUp runs, so the dialog exists before the settings are cleared and
// the manager is set; a test that needs stored values loads them explicitly.
class TRadarDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(SettingsRecord.radarAddress, 0, sizeof SettingsRecord.radarAddress);
        SettingsRecord.radar_select = 1;
        SettingsRecord.radar_head = 0;
        SettingsRecord.radar_range = 0;
        ServiceMode = false;
        g_RadarManager = &manager;
    }
    void TearDown() override {
        // Cleared while the manager still exists, as the fixture's members are destroyed after
        // TearDown.
        g_RadarManager = nullptr;
        ServiceMode = false;
    }
    // Must stay the first member: widgets need the application, and members are destroyed in
    // reverse order, so it outlives the dialog.
    WidgetApplication app;
    RadarManager3 manager;
    TRadarDlg dialog;
};

TEST_F(TRadarDlgTest, TheHeadingCorrectionTurnsTheEchoesAndShowsTenthsOfADegree) {
    // The slider counts tenths of a degree, the setting stores that count unchanged, and the
    // manager gets radians: 37 is shown as 3.7 and passed on as 3.7 * pi / 180.
    struct Case {
        int position;
        const char* text;
        double degrees;
    } cases[] = {{-100, " -10.0 °", -10.0}, {37, " 3.7 °", 3.7}, {0, " 0.0 °", 0.0}};
    for (const Case& c : cases) {
        dialog.tbHead->setValue(c.position);
        EXPECT_EQ(dialog.txHead->text().toStdString(), c.text);
        EXPECT_EQ(SettingsRecord.radar_head, c.position);
        EXPECT_NEAR(manager.HeadingCorrection(), c.degrees * std::numbers::pi / 180.0, 1e-12) << c.text;
    }
}

TEST_F(TRadarDlgTest, TheRangeCorrectionMovesTheEchoesInMetres) {
    // Set first so that the check at the end can show that a new range correction leaves the
    // heading correction alone.
    dialog.tbHead->setValue(-50);
    dialog.tbRange->setValue(-200);
    EXPECT_EQ(dialog.txRange->text().toStdString(), " -200 m.");
    EXPECT_EQ(SettingsRecord.radar_range, -200);
    // The slider is in metres and the manager in nautical miles, hence the division by 1852: -200
    // m is about -0.108.
    EXPECT_NEAR(manager.RangeCorrection(), -200.0 / 1852.0, 1e-12);
    EXPECT_NEAR(manager.HeadingCorrection(), -5.0 * std::numbers::pi / 180.0, 1e-12);  // kept
    EXPECT_EQ(dialog.txRange->textFormat(), Qt::PlainText);
}

TEST_F(TRadarDlgTest, TheRadarNumberPutsThatRadarsAddressIntoTheFieldAndTheSetting) {
    dialog.SetRadarNetwork("10.20.30.");
    // The radar's number is appended to the network prefix, so the prefix has to end with its dot.
    dialog.csSelect->setValue(3);
    EXPECT_EQ(dialog.edIP->text().toStdString(), "10.20.30.3");
    EXPECT_EQ(Address(), "10.20.30.3");
    EXPECT_EQ(SettingsRecord.radar_select, 3);
    // A longer text is cut to the setting's width.
    dialog.edIP->setText(QStringLiteral("123.123.123.123.9"));
    EXPECT_EQ(Address(), "123.123.123.123");
}

TEST_F(TRadarDlgTest, TheSimulatorBoxTakesTheOwnAddressAndShowsOnlyInServiceMode) {
    dialog.SetRadarNetwork("172.31.254.");
    dialog.csSelect->setValue(2);
    // The own address is used when it lies in the radar network; an address from another network,
    // or none at all, gives the loopback address.
    struct Case {
        const char* own;
        const char* expected;
    } cases[] = {{"172.31.254.40", "172.31.254.40"}, {"192.168.1.5", "127.0.0.1"}, {"", "127.0.0.1"}};
    for (const Case& c : cases) {
        dialog.SetOwnAddress(c.own);
        dialog.ckSim->setChecked(true);
        // setChecked doesn't emit clicked, so the handler is called by hand.
        dialog.ckSimClick();
        EXPECT_EQ(dialog.edIP->text().toStdString(), c.expected) << c.own;
        EXPECT_EQ(Address(), c.expected);
        EXPECT_TRUE(manager.SimulatorMode());
        dialog.ckSim->setChecked(false);
        dialog.ckSimClick();
        EXPECT_EQ(Address(), "172.31.254.2");  // the radar's address back
        EXPECT_FALSE(manager.SimulatorMode());
    }
    // A child counts as visible only when its window is shown, so the dialog must be up before
    // these checks.
    dialog.show();
    EXPECT_FALSE(dialog.ckSim->isVisible());
    EXPECT_FALSE(dialog.edIP->isVisible());
    EXPECT_FALSE(dialog.csSelect->isEnabled());
    EXPECT_TRUE(dialog.txTime->isVisible());
    dialog.hide();
    // The mode is changed while the dialog is hidden, and the next show applies it to the
    // controls.
    ServiceMode = true;
    dialog.SetOverlayOnQuery([] { return true; });
    dialog.show();
    EXPECT_TRUE(dialog.ckSim->isVisible());
    EXPECT_TRUE(dialog.edIP->isVisible());
    EXPECT_TRUE(dialog.csSelect->isEnabled());
    EXPECT_FALSE(dialog.ckSim->isEnabled());  // not while the overlay runs
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Radar overlay correction");
}

TEST_F(TRadarDlgTest, TheStoredValuesAreLoadedAndPassedOn) {
    SettingsRecord.radar_select = 4;
    // Not the address that number 4 would give, so the check below shows that a stored address
    // wins over the one made from the number.
    std::strcpy(SettingsRecord.radarAddress, "10.0.0.77");
    SettingsRecord.radar_head = 25;
    SettingsRecord.radar_range = 120;
    dialog.LoadFromSettings();
    EXPECT_EQ(dialog.csSelect->value(), 4);
    EXPECT_EQ(dialog.edIP->text().toStdString(), "10.0.0.77");
    EXPECT_EQ(dialog.txHead->text().toStdString(), " 2.5 °");
    EXPECT_NEAR(manager.RangeCorrection(), 120.0 / 1852.0, 1e-12);
    EXPECT_NEAR(manager.HeadingCorrection(), 2.5 * std::numbers::pi / 180.0, 1e-12);
    dialog.ShowStatistics(12, 3);
    EXPECT_EQ(dialog.txTime->text().toStdString(), "12 ms.");
    EXPECT_EQ(dialog.txSkip->text().toStdString(), "skip: 3");
}

// A first start has no stored address: the selected radar's own address is used, not an
// empty one that reaches no radar.
TEST_F(TRadarDlgTest, NoStoredAddressKeepsTheSelectedRadarsAddress) {
    dialog.SetRadarNetwork("127.0.0.");
    SettingsRecord.radar_select = 1;
    // An all-zero field reads as an empty address. Loading then fills in prefix plus number and
    // also writes it back to the setting, which the last check reads directly.
    std::memset(SettingsRecord.radarAddress, 0, sizeof SettingsRecord.radarAddress);
    dialog.LoadFromSettings();
    EXPECT_EQ(dialog.edIP->text().toStdString(), "127.0.0.1");
    EXPECT_STREQ(SettingsRecord.radarAddress, "127.0.0.1");
}

}  // namespace
