// A first start on a folder seeded as the demo's (Zavivu.ini only, no settings record):
// the settings file switches NAVTEX on, so the station list is read and the 490 and
// 518 kHz stations are there to receive from; NRX sentences that come over the UDP
// network input reach the NAVTEX window's list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUdpSocket>

#include "DemoChartWindowTest.h"
#include "RunningWorkstation.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"
#include "sensors/TNavtexDlg.h"
#include "tests/sensors/NavtexTestSupport.h"
#include "tests/support/VisibleClick.h"

namespace {

class NavtexFirstStartTest : public DemoChartWindowTest {
protected:
    // Zavivu.ini as the demo's seeding writes it for NAVTEX: NAVTEX on, network input 1
    // listening on UDP `port` with the position from its GGA.
    static void SeedSettingsFile(const std::filesystem::path& folder, quint16 port) {
        std::ofstream(folder / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[Setup]\nshow_navtex=1\n"
                                             << "[NmeaPort]\nport_active_13=1\ntcp_adr_1=0.0.0.0\ntcp_port_1=" << port
                                             << "\nsensor_port_1=13\nsensor_id_1=1\n";
    }
    void Send(const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, port);
    }
    // Display ticks (which read and parse the network input) until `done`.
    template <typename F>
    bool TickUntil(F done, int boundMs = kEventBoundMs) {
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                return done();
            },
            boundMs);
    }
    static quint16 FreePort() {
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        return probe.localPort();
    }
    // A first start on `fresh`, seeded as the demo's (with the operator's station list
    // when one is given), its window shown and its timers left to the test.
    void StartFresh(const TempProgramFolder& fresh, const char* stationList) {
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetOwnShipState();
        navtextest::ResetMessages();
        port = FreePort();
        SeedSettingsFile(fresh.Path(), port);
        if (stationList != nullptr)
            std::ofstream(fresh.Path() / "NavtexStations.txt")
                << "No Station      Country           Lat    Long     490 518 Range\n"
                << stationList;
        ASSERT_FALSE(std::filesystem::exists(fresh.Path() / "dta4.res"));
        std::string error;
        ASSERT_TRUE(chartengine::EnsureDemoChart(&error)) << error;
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        StopLoopTimers(*form);
        ASSERT_EQ(SettingsRecord.show_navtex, 1);
    }
    // A GGA at `lat` off Annapolis, sent until the own ship has it: what was sent before
    // it has been parsed too.
    bool Fix(double lat) {
        const std::string gga =
            Sentence("GPGGA,120000," + runningworkstation::NmeaLatLon(lat, -76.40) + ",1,08,0.9,12.0,M,0.0,M,,");
        return TickUntil([&] {
            Send(gga);
            return std::abs(OwnShipState.position1Lat - lat) < 1e-4;
        });
    }
    static navtextest::Nrx Message(const char* code, int frequency) {
        navtextest::Nrx nrx;
        nrx.code = code;
        nrx.frequency = frequency;
        nrx.text = "NAVIGATIONAL WARNING " + std::string(code);
        return nrx;
    }
    // The NAVTEX window opened by its button where it is seen (with "490" checked when
    // asked, as a new installation lists 518 kHz only): the texts of its rows by code.
    std::map<std::string, std::string> ListedMessages(bool with490) {
        std::map<std::string, std::string> listed;
        QToolButton* button = form->ToolButton(QStringLiteral("NavtexBtn"));
        EXPECT_TRUE(testsupport::ClickVisible(button));
        EXPECT_TRUE(WaitFor([] { return NavtexDlg->isVisible(); }));
        if (with490) {
            auto* frequencies = FindControl<QListWidget>(NavtexDlg, "cklSelXm");
            if (frequencies != nullptr) frequencies->item(0)->setCheckState(Qt::Checked);
        }
        auto* grid = FindControl<QTableWidget>(NavtexDlg, "Grid");
        for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
            const QTableWidgetItem* code = grid->item(row, TNavtexDlg::kColCode);
            const QTableWidgetItem* text = grid->item(row, TNavtexDlg::kColMessage);
            if (code != nullptr && text != nullptr) listed[code->text().toStdString()] = text->text().toStdString();
        }
        NavtexDlg->hide();
        return listed;
    }

    // Closes the window before the fresh folder declared ahead of it goes, also when the
    // test stops early: nothing it writes at the end may land outside that folder.
    struct WindowCloser {
        std::unique_ptr<TForm1>& form;
        ~WindowCloser() { form.reset(); }
    };

    QUdpSocket sender;
    quint16 port = 0;
};

TEST_F(NavtexFirstStartTest, TheSettingsFilesNavtexReadsTheStationListOnTheFirstStart) {
    std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "NavtexStations.txt",
                               folder.Path() / "NavtexStations.txt");
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[Setup]\nshow_navtex=1\n";
    ASSERT_FALSE(std::filesystem::exists(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    EXPECT_EQ(SettingsRecord.show_navtex, 1);
    EXPECT_FALSE(boxes.Saw("Missing Navtext station data"));
    bool portsmouth = false;
    for (const NavtexStation& s : NavtexStations) {
        if (std::strncmp(s.name, "Portsmouth", 10) == 0 && s.idLetter2 == 'N') portsmouth = true;
    }
    EXPECT_TRUE(portsmouth) << "the 518 kHz station N of the list";
    QToolButton* navtex = form->ToolButton(QStringLiteral("NavtexBtn"));
    ASSERT_NE(navtex, nullptr);
    EXPECT_TRUE(form->ToolBarItemShown(navtex));
}

// NAVTEX switched on with a station list that cannot be opened (the start seeds a list
// that is absent, so a folder stands under its name): the start says so in the error box
// and goes on with NAVTEX off, its button off the bar.
TEST_F(NavtexFirstStartTest, AMissingStationListIsAnErrorAndSwitchesNavtexOff) {
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[Setup]\nshow_navtex=1\n";
    ASSERT_TRUE(std::filesystem::create_directory(folder.Path() / "NavtexStations.txt"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    ASSERT_TRUE(boxes.Saw("Missing Navtext station data"));
    for (const auto& box : boxes.boxes) {
        if (box.text == "Missing Navtext station data") {
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.icon, BoxIcon::Warning);
        }
    }
    EXPECT_EQ(SettingsRecord.show_navtex, 0);
    QToolButton* navtex = form->ToolButton(QStringLiteral("NavtexBtn"));
    ASSERT_NE(navtex, nullptr);
    EXPECT_FALSE(form->ToolBarItemShown(navtex));
}

// The shipped station list, seeded by the program's own start-up, and a list of the
// operator's with a 490 kHz station: the NRX of the stations nearest the ship, sent
// over UDP, are listed in the NAVTEX window opened by its button; a station of neither
// list is not.
TEST_F(NavtexFirstStartTest, NrxOverUdpReachesTheNavtexWindowOnTheFirstStart) {
    struct Case {
        const char* stationList;  // nullptr: the shipped one
        int frequency;
        const char* code;
        bool listed;
    };
    const Case cases[] = {
        {nullptr, 2, "NA01", true},   // 518 kHz, Portsmouth
        {nullptr, 1, "NA02", false},  // 490 kHz: the shipped list has no 490 kHz station
        {nullptr, 2, "QA03", false},  // a letter of no station
        {" 1 Annapolis    USA               38 58 N  076 29 W  M  N  200\n", 1, "MA04", true},
        {" 1 Annapolis    USA               38 58 N  076 29 W  M  N  200\n", 2, "NA05", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.stationList ? " on the operator's list" : " on the shipped list"));
        // A fresh folder for each start, as on a new installation, with the demo chart.
        TempProgramFolder fresh;
        WindowCloser closer{form};
        StartFresh(fresh, c.stationList);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Fix(38.95));
        const navtextest::Nrx nrx = Message(c.code, c.frequency);
        Send(navtextest::Sentence(nrx));
        ASSERT_TRUE(Fix(38.96));
        const auto listed = ListedMessages(c.frequency == 1);
        EXPECT_EQ(listed.count(c.code), c.listed ? 1u : 0u);
        if (c.listed && listed.count(c.code) != 0) EXPECT_EQ(listed.at(c.code), nrx.text);
    }
}

// A receiver heard before the first fix: the station nearest to no position is not
// taken for the nearest one, and the messages of the station nearest to the fix that
// follows are received.
TEST_F(NavtexFirstStartTest, AMessageBeforeTheFirstFixLeavesTheStationsToTheFix) {
    TempProgramFolder fresh;
    WindowCloser closer{form};
    StartFresh(fresh, nullptr);
    if (HasFatalFailure()) return;
    Send(navtextest::Sentence(Message("AA01", 2)));  // Miami, before any fix
    ASSERT_TRUE(Fix(38.95));
    Send(navtextest::Sentence(Message("NA02", 2)));  // Portsmouth, the nearest
    ASSERT_TRUE(Fix(38.96));
    const auto listed = ListedMessages(false);
    EXPECT_EQ(listed.count("NA02"), 1u);
    EXPECT_EQ(listed.count("AA01"), 0u);
    for (const NavtexStation& s : NavtexStations)
        if (std::strncmp(s.name, "Miami", 5) == 0) EXPECT_EQ(s.selected, 0) << "Miami marked";
}

}  // namespace
