// The serial ports as the start-up opens them: each COM number on the device that the
// installer wrote into [SerialPorts] of Zavivu.ini (a USB adapter, here a pseudo-terminal
// the test feeds), and a port that cannot be opened listed in the alarm list while the
// start goes on to the chart.
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "DemoChartWindowTest.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "platform/serial/SerialPortMap.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorCounters.h"
#include "sensors/SerialInput.h"
#include "tests/support/KeyboardChoice.h"

namespace {

// A pseudo-terminal standing in for a USB serial adapter: the workstation opens it by its
// name, the test plays the sensor on the other side.
class AdapterPty {
public:
    AdapterPty() {
        char name[256] = {};
        if (openpty(&sensor_, &device_, name, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(device_, &raw);
        cfmakeraw(&raw);
        tcsetattr(device_, TCSANOW, &raw);
        name_ = name;
    }
    ~AdapterPty() {
        if (sensor_ >= 0) close(sensor_);
        if (device_ >= 0) close(device_);
    }
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    bool Send(const std::string& text) const {
        return ::write(sensor_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

private:
    int sensor_ = -1, device_ = -1;  // the device end stays open here too: no hang-up
    std::string name_;
};

class SerialPortsStartUpTest : public DemoChartWindowTest {
protected:
    void TearDown() override {
        CloseComPorts();
        DemoChartWindowTest::TearDown();
        platform::ResetSerialPortMap();
    }
    // The language files the project ships, in the program folder.
    void ShippedLanguageFiles() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The start with the settings record `adjust` gives and Zavivu.ini as `ini`; the test
    // runs the ticks.
    void Start(const std::string& ini, const std::function<void(SettingsRecordData&)>& adjust) {
        std::ofstream(folder.Path() / "Zavivu.ini") << ini;
        ASSERT_TRUE(WriteStartSettings(folder.Path(), adjust));
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        StopMessageTimers(*form);
    }
};

// Position 2 on COM1 GGA, COM1 a USB adapter: its fixes arrive, and COM12, switched on
// with no such device, is listed instead of holding the start behind a box.
TEST_F(SerialPortsStartUpTest, MappedAdapterFeedsItsSensorAndAMissingDeviceIsListed) {
    AdapterPty adapter;
    ASSERT_TRUE(adapter.ok()) << "openpty failed";
    const std::string missing = "/dev/zavivu-test-no-such-adapter";
    ASSERT_NO_FATAL_FAILURE(
        Start("[SerialPorts]\nCOM1=" + adapter.name() + "\nCOM12=" + missing + "\n", [](SettingsRecordData& s) {
            s.port_active[0] = 1;
            s.port_baud[0] = 1;
            s.sensor_port[kSlotPosition2] = 1;
            s.sensor_id[kSlotPosition2] = kCodeGGA;
            s.port_active[11] = 1;
            // The alarm relay is on no port: on COM1 (the zero record's 0) its input would
            // be the remote button, not sentences.
            s.port_alarm = 255;
        }));
    TForm1& f = *form;
    EXPECT_TRUE(StartupComplete);
    EXPECT_TRUE(boxes.boxes.empty()) << "no box holds the start: " << boxes.boxes.front().text;
    ASSERT_NE(OpenedComPort(0), nullptr) << "COM1 opens on the adapter";
    EXPECT_EQ(OpenedComPort(11), nullptr);

    // Position 2 reports (the input status's alive counter); with no Position 1 its fixes
    // place the own ship.
    ASSERT_TRUE(WaitFor([&] {
        if (!adapter.Send(Sentence("GPGGA,120000,5930.000,N,01030.000,E,1,08,0.9,12.0,M,0.0,M,,"))) return false;
        f.iTimers1Timer1();
        return SensorTimeouts[kCounterPosition2] > 0 && OwnShipState.position1Lat == 59.5;
    })) << "nothing read from COM1";
    EXPECT_DOUBLE_EQ(OwnShipState.position1Lon, 10.5);

    ASSERT_NE(TheAlarmManager, nullptr);
    const auto& list = TheAlarmManager->List();
    const auto notice = std::find_if(list.begin(), list.end(), [](const TAlarm& a) {
        return a.code == alarmcode::kStartUpNotice && a.text.find("Port COM12 (") != std::string::npos;
    });
    ASSERT_NE(notice, list.end()) << "COM12 is not listed";
    EXPECT_NE(notice->text.find(missing), std::string::npos) << notice->text;
}

}  // namespace

namespace {

// A port that cannot be opened is told in a sentence that names the inputs the settings
// give it, in the language the installation chose: the notice is listed before the start
// applies the language, and the switch words it anew.
struct PortNoticeCase {
    const char* name;
    int language;        // entry of the language list: english, norsk
    const char* notice;  // after "Port COM12 (<device>) "
};

class UnopenablePortTest : public SerialPortsStartUpTest, public ::testing::WithParamInterface<PortNoticeCase> {};

TEST_P(UnopenablePortTest, NamesItsInputsInTheChosenLanguage) {
    const PortNoticeCase& c = GetParam();
    const std::string missing = "/dev/zavivu-test-no-such-adapter";
    ShippedLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(Start("[SerialPorts]\nCOM12=" + missing + "\n", [&](SettingsRecordData& s) {
        s.port_active[11] = 1;
        s.sensor_port[kSlotPosition1] = 12;
        s.sensor_id[kSlotPosition1] = kCodeGGA;
        s.sensor_port[kSlotHeading1] = 12;
        s.sensor_id[kSlotHeading1] = kCodeHeadingHDT;
        s.sensor_port[kSlotDepth] = 12;
        s.sensor_id[kSlotDepth] = kCodeDepthDPT;
        s.port_alarm = 255;
        s.language = c.language;
    }));
    ASSERT_EQ(form->cmbLanguage->currentIndex(), c.language);
    ASSERT_NE(TheAlarmManager, nullptr);
    std::vector<std::string> notices;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice) notices.push_back(a.text);
    const std::string expected = "Port COM12 (" + missing + ") " + c.notice;
    EXPECT_NE(std::find(notices.begin(), notices.end(), expected), notices.end())
        << "listed: " << (notices.empty() ? std::string("nothing") : notices.front());
}

// Started in English, the notice is worded in Norwegian when the officer chooses it,
// also when the English file has since been replaced on the disk by one that words it
// otherwise: the notice stands in the words it was listed in.
TEST_F(SerialPortsStartUpTest, ANoticeListedInEnglishIsWordedInNorwegianAfterTheEnglishFileChanged) {
    const std::string missing = "/dev/zavivu-test-no-such-adapter";
    ShippedLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(Start("[SerialPorts]\nCOM12=" + missing + "\n", [&](SettingsRecordData& s) {
        s.port_active[11] = 1;
        s.sensor_port[kSlotDepth] = 12;
        s.sensor_id[kSlotDepth] = kCodeDepthDPT;
        s.port_alarm = 255;
        s.language = 0;
    }));
    ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("english"));
    std::ofstream(folder.Path() / "english.lng", std::ios::trunc)
        << "[AlarmText]\n46=COM port %1 (%2) failed, %3 lost\n[SensorName]\n13=sounder\n";
    ASSERT_TRUE(testsupport::ChooseByKeys(form->cmbLanguage, QStringLiteral("norsk")));
    const std::string expected = "Port COM12 (" + missing + ") kan ikke åpnes: ingen data for dybde.";
    std::vector<std::string> notices;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice) notices.push_back(a.text);
    EXPECT_NE(std::find(notices.begin(), notices.end(), expected), notices.end())
        << "listed: " << (notices.empty() ? std::string("nothing") : notices.front());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, UnopenablePortTest,
    ::testing::Values(PortNoticeCase{"English", 0, "cannot be opened: no data for position 1, heading 1 and depth."},
                      PortNoticeCase{"Norwegian", 1, "kan ikke åpnes: ingen data for posisjon 1, kurs 1 og dybde."}),
    [](const ::testing::TestParamInfo<PortNoticeCase>& info) { return std::string(info.param.name); });

}  // namespace
