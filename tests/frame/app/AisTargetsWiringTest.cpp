// AIS vessels reach the chart: the main window started on the demo chart takes its own
// ship and the AIS port from network input 1; a vessel's position report goes into the
// target table at its pixel of the main view, and the 1 s supervision gives it its first
// history point and ends the second in which radar targets may be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/TAlarmList.h"
#include "chartdata/windows/TInt1Dic.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/ReadableColours.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/IniFile.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TSetupPort.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/AisSentences.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WholeTexts.h"
#include "tools/nmeasim/AisTraffic.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

class AisTargetsWiringTest : public DemoChartWindowTest {
protected:
    // Each start begins without the ship's speed and course of the test before: a ship left
    // making 10 kn would have the chart follow it in the next test's window.
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        ResetOwnShipState();
    }
    void SendFrom(QUdpSocket& socket, const std::string& text) const {
        socket.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    // Sent again every half second until taken: one sent before the input was bound is lost.
    bool SendUntil(QUdpSocket& socket, const std::string& text, const std::function<bool()>& taken) {
        QElapsedTimer since;
        since.start();
        SendFrom(socket, text);
        return WaitFor([&] {
            form->iTimers1Timer1();
            if (since.elapsed() > 500) {
                SendFrom(socket, text);
                since.restart();
            }
            return taken();
        });
    }

    // The workstation started with its fix and AIS on network input 1 (`adjust` changes
    // the settings further), shown, with its own position taken from the GPS.
    void StartFed(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        port = FreeInputPort();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
            FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
            if (adjust) adjust(s);
        }));
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        StopMessageTimers(*form);
        ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                              [] { return OwnPositionKnown; }));
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    }
    // The shipped language files in the program folder, Norwegian chosen at the start.
    void StartInNorwegian(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* name : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / name, folder.Path() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        StartFed([&](SettingsRecordData& s) {
            s.language = 1;  // the list is sorted: english, norsk
            if (adjust) adjust(s);
        });
        ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk"));
    }
    // The slot of the vessel `mmsi` once its report is taken.
    int Vessel(std::uint32_t mmsi, double lat, double lon) {
        int slot = -1;
        EXPECT_TRUE(
            SendUntil(vessel,
                      testsupport::PositionReportSentences(
                          {.mmsi = mmsi, .lat = lat, .lon = lon, .speedKn = 5.5, .courseDeg = 45.0, .headingDeg = 45}),
                      [&] {
                          slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
                          return slot >= 0;
                      }));
        return slot;
    }
    // Night chosen on the Daylight box with its keys, as the officer does; the ticks take it.
    void ChooseNight() {
        QComboBox* daylight = form->Daylight;
        daylight->setFocus();
        QTest::keyClick(daylight, Qt::Key_End);
        ASSERT_EQ(daylight->currentIndex(), 2);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return DayMode == 2 && !form->PaletteRefreshPending;
        }));
        QCoreApplication::processEvents();
    }
    // INT 1 symbols chosen with their button on the chart page of the tool pages.
    void ChooseInt1Symbols() {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* pages = form->ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageChart).center()));
        ASSERT_EQ(form->ToolDlg->currentIndex(), TForm1::kPageChart);
        ASSERT_TRUE(testsupport::ClickVisible(form->btnInt1));
        ASSERT_EQ(SettingsRecord.Int1Symbols, 1);
    }
    // The AIS targets shown with the AIS button of the tool bar.
    void ShowAisTargets() {
        QToolButton* ais = form->ToolButton(QStringLiteral("AisBtn"));
        ASSERT_NE(ais, nullptr);
        if (!ais->isChecked()) {
            ASSERT_TRUE(testsupport::ClickVisible(ais));
        }
        form->iTimers1Timer1();
    }
    // The target window opened on `slot` by a click on it, the AIS targets shown.
    void ClickTarget(int slot) {
        ASSERT_NO_FATAL_FAILURE(ShowAisTargets());
        const PixelPoint at =
            slot == kOwnAisSlot ? PixelPoint{OwnShipPixel.x, OwnShipPixel.y} : TargetTable[slot].pixel;
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, QPoint(at.x, at.y)));
        ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == slot; }));
    }
    static std::string Norwegian(const char* section, const char* key) {
        return platform::IniFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng")
            .ReadString(section, key, "(none)");
    }

    int port = 0;
    QUdpSocket gps, vessel;
};

// Two vessels share the target table as a busy approach has them: vessel A closes (its CPA
// row "Active"), passes and goes out of reach ("Rectified", the row waiting), is lost and
// frees its slot; vessel B comes and takes that slot, and closes; then A comes back in a
// new slot and closes again. Each vessel's condition is one row naming it, both active:
// A's waiting row takes up A's danger again, and B never takes A's row over.
TEST_F(AisTargetsWiringTest, EachVesselsCpaConditionIsOneRowWhateverSlotItHolds) {
    ASSERT_NO_FATAL_FAILURE(StartFed([&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotAis, 0}});
        s.ais_alarm_cpa = 1;
        s.cpa_time = 6;  // 10 min
        s.cpa_dist = 7;  // 1 NM
        s.ais_lost = 0;  // a lost target is dropped at any range
    }));
    // The own ship making 10 kn east.
    const std::string fix = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
                            Sentence("GPRMC,120000,A,4030.000,S,02001.000,W,10.0,090.0,121226,,,A");
    ASSERT_TRUE(SendUntil(gps, fix, [] { return OwnShipState.sog1 > 9.0f; }));
    const double lat = -40.5, ownLon = -(20.0 + 1.0 / 60.0);
    const double nmOfLon = 1.0 / 60.0 / std::cos(40.5 * M_PI / 180.0);
    // A vessel `nm` east of the own ship, coming west at 10 kn (dangerous), or going east
    // faster than the own ship (clear).
    // The receiver goes on sending the fix as the vessels report: the chart frame, where a
    // target's CPA is worked out, is drawn with each new fix.
    const auto reportUntil = [&](const std::string& text, const std::function<bool()>& taken) {
        QElapsedTimer since;
        since.start();
        SendFrom(gps, fix);
        SendFrom(vessel, text);
        return WaitFor([&] {
            form->iTimers1Timer1();
            if (since.elapsed() > 200) {
                SendFrom(gps, fix);
                SendFrom(vessel, text);
                since.restart();
            }
            return taken();
        });
    };
    const auto report = [&](std::uint32_t mmsi, double nm, double course, double speed = 10.0) {
        return testsupport::PositionReportSentences({.mmsi = mmsi,
                                                     .lat = lat,
                                                     .lon = ownLon + nm * nmOfLon,
                                                     .speedKn = speed,
                                                     .courseDeg = course,
                                                     .headingDeg = static_cast<std::uint32_t>(course)});
    };
    struct Shown {
        std::string text, status;
    };
    const auto cpaRows = [] {
        AlarmList->RefreshGrid();
        std::vector<Shown> rows;
        for (int n = 1; n < AlarmList->RowCount(); ++n) {
            const TAlarm* a = AlarmList->AlarmOfRow(n);
            if (a == nullptr || a->code != alarmcode::kTargetCpa) continue;
            rows.push_back({AlarmList->Grid->item(n - 1, 1)->text().toStdString(),
                            AlarmList->Grid->item(n - 1, 2)->text().toStdString()});
        }
        return rows;
    };
    const auto listed = [&] {
        std::string all;
        for (const Shown& r : cpaRows()) all += r.text + " / " + r.status + "; ";
        return all;
    };
    const auto rowsNaming = [&](std::uint32_t mmsi) {
        std::vector<Shown> found;
        for (const Shown& r : cpaRows())
            if (r.text.find(std::to_string(mmsi)) != std::string::npos) found.push_back(r);
        return found;
    };
    if (!AlarmList->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    }
    const std::uint32_t a = 257000101, b = 257000202;
    const auto slotOf = [](std::uint32_t mmsi) {
        return FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
    };

    // A closes: one active row.
    ASSERT_TRUE(reportUntil(report(a, 1.0, 270.0), [&] {
        const auto rows = rowsNaming(a);
        return rows.size() == 1 && rows[0].status == "Active";
    }));
    const int slotA = slotOf(a);
    ASSERT_GE(slotA, 0);
    // A turns away: its row waits "Rectified"; A is lost and its slot freed.
    ASSERT_TRUE(reportUntil(report(a, 1.2, 90.0, 20.0),
                            [&] {
                                const auto rows = rowsNaming(a);
                                return rows.size() == 1 && rows[0].status == "Rectified";
                            }))
        << listed() << " tcpa " << TargetTable[slotA].tcpa << " cpa " << TargetTable[slotA].cpa;
    // A freed slot keeps the vessel's MMSI for its return: free is a slot without a key.
    for (int second = 0; second < 200 && TargetTable[slotA].key != -1; ++second) form->AgeTargets();
    ASSERT_EQ(TargetTable[slotA].key, -1);
    form->iTimers1Timer1();

    // B takes the freed slot and closes: a row of its own beside A's waiting one.
    ASSERT_TRUE(reportUntil(report(b, 1.0, 270.0), [&] {
        const auto rows = rowsNaming(b);
        return rows.size() == 1 && rows[0].status == "Active";
    }));
    ASSERT_EQ(slotOf(b), slotA) << "B did not take A's slot: the fixture shows nothing";
    ASSERT_EQ(rowsNaming(a).size(), 1u);
    EXPECT_EQ(rowsNaming(a)[0].status, "Rectified") << "B's danger took over A's row";

    // A comes back in another slot and closes again: its own row is active again.
    ASSERT_TRUE(reportUntil(report(a, 1.5, 270.0), [&] {
        const auto rows = rowsNaming(a);
        return !rows.empty() && rows.back().status == "Active";
    }));
    EXPECT_NE(slotOf(a), slotA);
    const auto rowsA = rowsNaming(a), rowsB = rowsNaming(b);
    ASSERT_EQ(rowsA.size(), 1u) << "A's condition in two rows";
    ASSERT_EQ(rowsB.size(), 1u) << "B's condition in two rows";
    EXPECT_EQ(rowsA[0].status, "Active");
    EXPECT_EQ(rowsB[0].status, "Active");
    EXPECT_EQ(cpaRows().size(), 2u);
}

// A class A vessel making 5.5 kn, course and heading 45 degrees.
std::string PositionReport(std::uint32_t mmsi, double lat, double lon) {
    return testsupport::PositionReportSentences(
        {.mmsi = mmsi, .lat = lat, .lon = lon, .speedKn = 5.5, .courseDeg = 45.0, .headingDeg = 45});
}

TEST_F(AisTargetsWiringTest, VesselOnNetworkInputOneIsPlacedAndTracked) {
    const int port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    // The test runs the ticks itself.
    StopMessageTimers(f);

    QUdpSocket sender;
    // A datagram is sent again every half second until it is seen: one sent before the
    // input's socket was bound, or dropped on a loaded machine, is not waited for.
    QElapsedTimer sinceSent;
    auto send = [&](const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
        sinceSent.start();
    };
    auto resendWhenDue = [&](const std::string& text) {
        if (sinceSent.elapsed() > 500) send(text);
    };
    const std::string fix = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,");
    send(fix);
    send(fix);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        resendWhenDue(fix);
        return OwnPositionKnown;
    }));
    const std::uint32_t mmsi = 366000042;
    const std::string report = PositionReport(mmsi, -40.49, -20.01);
    send(report);
    int slot = -1;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
        if (slot < 0) resendWhenDue(report);
        return slot >= 0;
    }));
    const Arpa_typ& t = TargetTable[slot];
    EXPECT_EQ(+t.key, static_cast<std::int32_t>(mmsi));
    EXPECT_EQ(t.kind, kTargetAisVessel);
    EXPECT_NEAR(t.distance, 0.673, 0.005);
    int x = 0, y = 0;
    ASSERT_TRUE(f.Chart()->ViewPositionToPixel(ChartViewId::Main, geodesy::UnitPoint{t.pos.lon, t.pos.lat}, x, y));
    EXPECT_EQ(+t.pixel.x, x);
    EXPECT_EQ(+t.pixel.y, y);

    InputRequests.positionReceived = true;
    f.iTimers1Timer3();  // the 1 s supervision
    EXPECT_EQ(+t.trackCount, 1);
    EXPECT_EQ(+t.trackPos[0].lat, +t.pos.lat);
    EXPECT_FALSE(InputRequests.positionReceived);
}

// The own transponder's report of the own ship: the VDO sentences of a report.
std::string AsOwnReport(const std::string& vdm) {
    std::string out;
    for (std::size_t at = 0; at < vdm.size();) {
        const std::size_t star = vdm.find('*', at);
        std::string body = vdm.substr(at + 1, star - at - 1);
        body.replace(body.find("VDM"), 3, "VDO");
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        out += "!" + body + tail;
        at = vdm.find('!', star);
        if (at == std::string::npos) break;
    }
    return out;
}

std::string OwnShipReport(std::uint32_t mmsi, double lat, double lon) {
    return AsOwnReport(PositionReport(mmsi, lat, lon));
}

// The caption a label or button of `window` shows, or why none is seen.
std::string ShownCaption(const QWidget& window, const char* name) {
    const QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name));
    if (control == nullptr || !control->isVisible()) return "(not shown)";
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text().toStdString();
    return "(no caption)";
}

// A static data report (type 5) of a 110 m ship with a fixed ETA: its IMO number, call
// sign, name, ship type and destination as given.
std::string StaticDataReport(std::uint32_t mmsi, std::uint32_t imo, const std::string& callSign,
                             const std::string& name, int shipType, const std::string& destination) {
    nmeasim::AisBitWriter w;
    w.Put(5, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 2);
    w.Put(imo, 30);
    w.PutText(callSign, 7);
    w.PutText(name, 20);
    w.Put(static_cast<std::uint32_t>(shipType), 8);
    w.Put(90, 9);
    w.Put(20, 9);
    w.Put(8, 6);
    w.Put(8, 6);
    w.Put(1, 4);
    w.Put(12, 4);
    w.Put(31, 5);
    w.Put(18, 5);
    w.Put(0, 6);
    w.Put(55, 8);
    w.PutText(destination, 20);
    w.Put(0, 2);
    return testsupport::VdmOf(w, 1);
}

// The own transponder's static data (type 5) with the ship's name.
std::string OwnStaticData(std::uint32_t mmsi, const std::string& name) {
    return AsOwnReport(StaticDataReport(mmsi, 9000001u, "LAXX", name, 70, "BALTIMORE"));
}

// A transponder that reaches the workstation over the UDP network input (address
// 0.0.0.0) gets what the officer sends it: its VDO makes input 1 the transponder port,
// and the voyage data set in the own ship's page go back to where the transponder sends
// from, not to the GPS that shares the input.
TEST_F(AisTargetsWiringTest, ATransponderOnTheUdpInputGetsTheVoyageData) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);

    QUdpSocket gps, transponder;
    ASSERT_TRUE(gps.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(transponder.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return OwnPositionKnown; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(
        SendUntil(transponder, OwnShipReport(244000008, -40.5, -20.0166), [] { return AisTransponderPort == 12; }));
    // The GPS speaks last: the answer must still find the transponder.
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120001,4030.600,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return std::fabs(OwnShipState.position1Lat + 40.51) < 1e-6; }));

    // The own ship's page, opened by a click on the own ship with "Ais" down; "Change",
    // the persons typed, "Set".
    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_NE(ais, nullptr);
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));
    TArpaDlg& w = *ArpaDlg;
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    w.edPersons->setFocus();
    w.edPersons->selectAll();
    QTest::keyClicks(w.edPersons, QStringLiteral("12"));
    ASSERT_TRUE(w.btnSet->isEnabled());
    ASSERT_TRUE(testsupport::ClickVisible(w.btnSet));

    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        while (transponder.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(transponder.pendingDatagramSize()), '\0');
            transponder.readDatagram(d.data(), d.size());
            got += d;
        }
        return got.contains("\r\n");
    })) << "the transponder got nothing";
    EXPECT_TRUE(got.startsWith("$AIVSD,")) << got.toStdString();
    EXPECT_TRUE(got.contains(",12,")) << got.toStdString();
    EXPECT_FALSE(gps.hasPendingDatagrams()) << "sent to the GPS";
}

// New static data from the own transponder while the target window shows the own ship:
// the window shows the new name at once.
TEST_F(AisTargetsWiringTest, OwnStaticDataRefreshesTheOpenOwnShipWindow) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
        s.mmsi = 244000008;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    QUdpSocket gps, transponder;
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return OwnPositionKnown; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(SendUntil(transponder, OwnStaticData(244000008, "FIRST NAME"),
                          [] { return std::string(TargetTable[kOwnAisSlot].name).rfind("FIRST NAME", 0) == 0; }));

    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));
    ASSERT_TRUE(ArpaDlg->edArpaId->text().startsWith(QStringLiteral("FIRST NAME")));

    ASSERT_TRUE(SendUntil(transponder, OwnStaticData(244000008, "SECOND NAME"),
                          [] { return std::string(TargetTable[kOwnAisSlot].name).rfind("SECOND NAME", 0) == 0; }));
    EXPECT_TRUE(ArpaDlg->edArpaId->text().startsWith(QStringLiteral("SECOND NAME")))
        << ArpaDlg->edArpaId->text().toStdString();
}

// The target window's "CPA" box: ticked, the CPA points of the target it shows are drawn
// on the chart (colour 25); the danger CPA display is off, so nothing else draws them.
// The chart follows the ship (Auto, 10 kn), so a new picture may come with any tick: the
// CPA point's pixel is worked out for each frame read, with the conversions of the
// picture that frame shows.
TEST_F(AisTargetsWiringTest, TheTargetWindowsCpaBoxDrawsTheCpaPoints) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotAis, 0}});
        s.ais_show_cpa = 0;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    QUdpSocket gps, vessel;
    const std::string fix = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
                            Sentence("GPRMC,120000,A,4030.000,S,02001.000,W,10.0,090.0,121226,,,A");
    ASSERT_TRUE(SendUntil(gps, fix, [] { return OwnPositionKnown; }));
    ASSERT_TRUE(SendUntil(gps, fix, [] { return OwnShipState.sog1 > 9.0f; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    const std::uint32_t mmsi = 366000043;
    int slot = -1;
    ASSERT_TRUE(SendUntil(vessel, PositionReport(mmsi, -40.503, -20.012), [&] {
        slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
        return slot >= 0;
    }));

    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    const PixelPoint at = TargetTable[slot].pixel;
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(at.x, at.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == slot; }));
    const QRgb cpa = OverlayColour(25).rgb() & 0xFFFFFF;
    // After a display tick: the pixels of the CPA colour within the circle's redraw square
    // around the own ship's CPA point, which lies along its course (east) at its speed
    // (10 kn) for the time to CPA, the other way when that time is past.
    const auto cpaPixels = [&] {
        f.iTimers1Timer1();
        const QImage frame = f.Frame().FrameBitmap().convertToFormat(QImage::Format_RGB32);
        const float tcpa = TargetTable[slot].tcpa;
        const geodesy::LatLon ownCpa = geodesy::RhumbDirect({OwnShipState.position1Lat, OwnShipState.position1Lon},
                                                            tcpa >= 0.0f ? 90.0 : 270.0, std::fabs(10.0 * tcpa / 60.0));
        int cx = 0, cy = 0;
        EXPECT_TRUE(f.Chart()->ViewPositionToPixel(ChartViewId::Main, geodesy::ToUnits(ownCpa), cx, cy));
        int n = 0;
        for (int y = cy - 7; y <= cy + 7; ++y)
            for (int x = cx - 7; x <= cx + 7; ++x)
                n += frame.valid(x, y) && (frame.pixel(x, y) & 0xFFFFFF) == cpa ? 1 : 0;
        return n;
    };
    const int before = cpaPixels();
    QCheckBox* box = ArpaDlg->ckCPA;
    ASSERT_FALSE(box->isChecked());
    // Clicked on its tick box at the left, where the navigator sees it.
    const QPoint tick(box->height() / 2, box->height() / 2);
    ASSERT_TRUE(testsupport::ClickVisibleAt(box, tick));
    ASSERT_TRUE(box->isChecked());
    EXPECT_GE(cpaPixels(), before + 10) << "no CPA point drawn";
    ASSERT_TRUE(testsupport::ClickVisibleAt(box, tick));
    EXPECT_LE(cpaPixels(), before);
}

// At night a target under the pointer is labelled on a box of the window colour, as every
// label of the chart: no bright patch where the officer points.
TEST_F(AisTargetsWiringTest, AHoveredTargetsLabelStaysDarkAtNight) {
    ASSERT_NO_FATAL_FAILURE(StartFed());
    const std::uint32_t mmsi = 366000044;
    const int slot = Vessel(mmsi, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ShowAisTargets());
    ASSERT_NO_FATAL_FAILURE(ChooseNight());
    TForm1& f = *form;
    // The field of the label box beside the target, as the frame shows it: its commonest
    // colour (the key's thin digits lie on it).
    const QString text = QString::asprintf("%09u", mmsi);
    const auto labelField = [&] {
        const PixelPoint at = TargetTable[slot].pixel;
        const QRect box = OverlayPainter::LabelRect(at.x + 6, text, at.y + 6).adjusted(12, 4, -2, -4);
        const QImage frame = f.Frame().FrameBitmap().convertToFormat(QImage::Format_RGB32);
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (frame.valid(x, y)) ++counts[frame.pixel(x, y) & 0xFFFFFFu];
        QRgb field = 0;
        int most = 0;
        for (const auto& [pixel, n] : counts) {
            if (n <= most) continue;
            field = pixel;
            most = n;
        }
        return QColor(field);
    };
    const QColor boxColour = OverlayPainter::LabelBoxColour();
    EXPECT_LE(RelativeLuminance(boxColour), 0.10) << boxColour.name().toStdString();
    // The pointer rests on the target while the fixes come in, once a second as at sea:
    // the frame of the next fix draws the label.
    QColor field;
    QElapsedTimer sinceFix;
    sinceFix.start();
    const bool labelled = WaitFor(
        [&] {
            const PixelPoint at = TargetTable[slot].pixel;
            QTest::mouseMove(f.MapBox, QPoint(at.x + 2, at.y + 2));
            if (sinceFix.elapsed() > 500) {
                SendFrom(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"));
                sinceFix.restart();
            }
            f.iTimers1Timer1();
            field = labelField();
            return field.rgb() == boxColour.rgb();
        },
        10000);
    EXPECT_TRUE(labelled) << "the label's box is " << field.name().toStdString() << ", the window colour "
                          << boxColour.name().toStdString();
    EXPECT_LE(RelativeLuminance(field), 0.10) << field.name().toStdString();
}

// The label of a target under the pointer grows and shrinks with the Chart page's symbol
// size, as the overlay's labels follow it: x1.5 draws it larger, x0.5 smaller.
TEST_F(AisTargetsWiringTest, AHoveredTargetsLabelFollowsTheSymbolSize) {
    ASSERT_NO_FATAL_FAILURE(StartFed());
    const std::uint32_t mmsi = 366000045;
    const int slot = Vessel(mmsi, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ShowAisTargets());
    TForm1& f = *form;
    // The label as the frame shows it: what the frame adds to the chart's picture below
    // and right of the target, past the target's own symbol.
    const auto labelBounds = [&] {
        const PixelPoint at = TargetTable[slot].pixel;
        const QImage frame = f.Frame().FrameBitmap().convertToFormat(QImage::Format_RGB32);
        const QImage chart = f.Frame().ChartBitmap().convertToFormat(QImage::Format_RGB32);
        QRect bounds;
        for (int y = at.y + 4; y <= at.y + 80; ++y)
            for (int x = at.x + 20; x <= at.x + 320; ++x)
                if (frame.valid(x, y) && chart.valid(x, y) && frame.pixel(x, y) != chart.pixel(x, y))
                    bounds = bounds.united(QRect(x, y, 1, 1));
        return bounds;
    };
    // The pointer rests on the target while fixes come in; the frame of a fix draws the
    // label. Its bounds once two frames in a row agree.
    const auto hoveredLabel = [&] {
        QRect last, now;
        QElapsedTimer sinceFix;
        sinceFix.start();
        const bool drawn = WaitFor(
            [&] {
                const PixelPoint at = TargetTable[slot].pixel;
                EXPECT_TRUE(testsupport::SeenAt(f.MapBox, QPoint(at.x + 2, at.y + 2)));
                QTest::mouseMove(f.MapBox, QPoint(at.x + 2, at.y + 2));
                if (sinceFix.elapsed() > 500) {
                    SendFrom(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"));
                    sinceFix.restart();
                }
                f.iTimers1Timer1();
                last = now;
                now = labelBounds();
                return now.height() > 4 && now == last;
            },
            10000);
        EXPECT_TRUE(drawn) << "no label beside the target";
        return now;
    };
    const QRect normal = hoveredLabel();
    ASSERT_GT(normal.height(), 8);

    // The symbol size arrows of the Chart page, pressed where they are seen; the
    // supervision's seconds apply the size, and the tools are closed again.
    const auto pressSize = [&](const char* arrow, int times) {
        if (!f.ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* pages = f.ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageChart).center()));
        auto* button = f.udXfact->findChild<QToolButton*>(QString::fromLatin1(arrow));
        ASSERT_NE(button, nullptr);
        for (int i = 0; i < times; ++i) ASSERT_TRUE(testsupport::ClickVisible(button));
        for (int s = 0; s < 3; ++s) f.iTimers1Timer3();
        ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
        ASSERT_FALSE(f.ToolDlg->isVisible());
    };
    struct Case {
        const char* arrow;
        int presses;
        const char* shown;
        bool larger;
    };
    for (const Case& c : {Case{"up", 5, "x1.5", true}, Case{"down", 10, "x0.5", false}}) {
        SCOPED_TRACE(c.shown);
        ASSERT_NO_FATAL_FAILURE(pressSize(c.arrow, c.presses));
        ASSERT_EQ(f.edXfact->text(), QString::fromLatin1(c.shown));
        const QRect now = hoveredLabel();
        const double ratio = double(now.height()) / normal.height();
        if (c.larger) {
            EXPECT_GT(ratio, 1.12) << "label " << normal.height() << " px high, now " << now.height();
        } else {
            EXPECT_LT(ratio, 0.88) << "label " << normal.height() << " px high, now " << now.height();
        }
    }
}

// The target window as the officer meets it on a Norwegian workstation with INT 1
// symbols: opened by a click on a vessel it takes the pointer and is titled in Norwegian;
// its track colours are those the tracks are drawn in, at Night too; closed, it puts the
// pointer back on the vessel. On the own ship's data its title is the own ship's, and
// "Change" gives the control keyboard's keys to the voyage fields until it closes.
TEST_F(AisTargetsWiringTest, TheTargetWindowTakesThePointerItsTitleAndTheTrackColours) {
    ASSERT_NO_FATAL_FAILURE(StartInNorwegian());
    TForm1& f = *form;
    // The workstation starts with S-52 symbols: INT 1 is chosen on the chart page.
    ASSERT_NO_FATAL_FAILURE(ChooseInt1Symbols());
    const int slot = Vessel(366000045, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    TArpaDlg& w = *ArpaDlg;
    EXPECT_EQ(w.windowTitle().toStdString(), Norwegian("ArpaDlg", "1c"));
    EXPECT_TRUE(w.frameGeometry().contains(QCursor::pos()))
        << "the pointer stayed at " << QCursor::pos().x() << ", " << QCursor::pos().y();

    QPushButton* const colours[] = {w.pnRed, w.pnBlue, w.pnGreen, w.pnYellow, w.pnMagenta, w.pnBlack};
    const auto shown = [](QPushButton* b) { return QColor(b->grab().toImage().pixel(b->rect().center())); };
    for (int code = 1; code <= 6; ++code) {
        ASSERT_TRUE(testsupport::SeenAt(colours[code - 1], colours[code - 1]->rect().center())) << code;
        EXPECT_EQ(shown(colours[code - 1]), OverlayColour(code)) << "by day, colour " << code;
    }
    const QColor dayRed = OverlayColour(1);
    ASSERT_NO_FATAL_FAILURE(ChooseNight());
    // The chart palette's colours come with the next picture: the ticks run until then.
    const auto asDrawn = [&] {
        for (int code = 1; code <= 6; ++code)
            if (shown(colours[code - 1]) != OverlayColour(code)) return false;
        return true;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            f.iTimers1Timer1();
            return asDrawn();
        },
        10000));
    for (int code = 1; code <= 6; ++code)
        EXPECT_EQ(shown(colours[code - 1]), OverlayColour(code)) << "at night, colour " << code;
    EXPECT_NE(shown(w.pnRed), dayRed) << "the red track button keeps its day colour";

    ASSERT_TRUE(testsupport::ClickVisible(w.btnOK));
    ASSERT_FALSE(w.isVisible());
    const PixelPoint at = TargetTable[slot].pixel;
    const QPoint onTarget = f.MapBox->mapToGlobal(QPoint(at.x, at.y));
    EXPECT_LE((QCursor::pos() - onTarget).manhattanLength(), 2)
        << "the pointer is at " << QCursor::pos().x() << ", " << QCursor::pos().y() << ", the vessel at "
        << onTarget.x() << ", " << onTarget.y();

    ASSERT_NO_FATAL_FAILURE(ClickTarget(kOwnAisSlot));
    EXPECT_EQ(w.windowTitle().toStdString(), Norwegian("ArpaDlg", "1a"));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    EXPECT_EQ(f.Keypad.KeypadMode, 2) << "the control keyboard does not type into the voyage fields";
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOK));
    EXPECT_EQ(f.Keypad.KeypadMode, 0) << "the control keyboard still types after the window closed";
}

// In Norwegian the own ship's page is titled in Norwegian and its voyage data page, from
// "Change", names its fields and buttons in Norwegian; English chosen while that page is
// open words them and the title in English at once.
TEST_F(AisTargetsWiringTest, TheOwnShipsPagesSpeakTheLanguageChosen) {
    ASSERT_NO_FATAL_FAILURE(StartInNorwegian());
    ASSERT_NO_FATAL_FAILURE(ClickTarget(kOwnAisSlot));
    TArpaDlg& w = *ArpaDlg;
    ASSERT_TRUE(w.txOwnAis->isVisible());
    EXPECT_EQ(w.txOwnAis->text().toStdString(), Norwegian("ArpaDlg", "1a"));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    const struct {
        const char* control;
        const char* norwegian;
        const char* english;
    } texts[] = {
        {"lbOwnType", "Type:", "Type:"},
        {"lbOwnDest", "Destinasjon:", "Destination:"},
        {"lbOwnCargo", "Farlig last:", "Hzd.cargo:"},
        {"lbOwnDraught", "Dypgang:", "Draught:"},
        {"lbOwnPersons", "Personer:", "Persons:"},
        {"lbDraughtNote", "m (25.5: 25,5 m eller mer)", "m (25.5: 25.5 m or more)"},
        {"btnCancel", "Avbryt", "Cancel"},
        {"btnSet", "Bruk", "Set"},
    };
    const auto shown = [&](const char* name) { return ShownCaption(w, name); };
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.norwegian) << t.control;

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(w.isVisible());
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.english) << t.control;
    EXPECT_EQ(w.txOwnAis->text(), QStringLiteral("Own ship AIS data"));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnCancel));
}

// A transponder's report of another MMSI than the own one (none is set up) is not the own
// ship's: its page shows no heading, rate of turn or status the program never had.
TEST_F(AisTargetsWiringTest, AnotherTranspondersReportFillsNoOwnShipPage) {
    ASSERT_NO_FATAL_FAILURE(StartFed());
    QUdpSocket transponder;
    ASSERT_TRUE(
        SendUntil(transponder, OwnShipReport(244000008, -40.5, -20.0166), [] { return AisTransponderPort == 12; }));
    // Once more, now that the transponder is known: its report is decoded and refused.
    SendFrom(transponder, OwnShipReport(244000008, -40.5, -20.0166));
    for (int n = 0; n < 5; ++n) {
        form->iTimers1Timer1();
        QTest::qWait(20);
    }
    ASSERT_NO_FATAL_FAILURE(ClickTarget(kOwnAisSlot));
    TArpaDlg& w = *ArpaDlg;
    if (!w.btnAis->isChecked()) {
        ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    }
    for (QLabel* field : {w.txHdg, w.txRot, w.txStatus})
        EXPECT_EQ(field->text(), QStringLiteral("---")) << field->objectName().toStdString();
}

}  // namespace

namespace {

// A text of a window shown to the officer: a label's or button's caption, a table's column
// header or the window's title.
struct ShownText {
    const char* window;   // "ArpaDlg", "SetupPort", "Int1Dic" or "WeatherDlg2"
    const char* control;  // object name; nullptr: the window's title
    int column;           // -1: the label's caption
    const char* norwegian;
};

QString TextShown(QWidget* window, const ShownText& t) {
    if (t.control == nullptr) return window->isVisible() ? window->windowTitle() : QStringLiteral("(not shown)");
    if (t.column >= 0) {
        auto* table = window->findChild<QTableWidget*>(QString::fromLatin1(t.control));
        if (table == nullptr || !table->isVisible()) return QStringLiteral("(no table shown)");
        const QTableWidgetItem* header = table->horizontalHeaderItem(t.column);
        return header != nullptr ? header->text() : QStringLiteral("(no header)");
    }
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(t.control));
    if (control == nullptr || !control->isVisible()) return QStringLiteral("(not shown)");
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    return QStringLiteral("(no caption)");
}

}  // namespace

// Norwegian chosen with the Setup page's language box: the target window's AIS page,
// opened by a click on a vessel and its "A I S" button, the sensor status window, opened
// by its button, the INT 1 dictionary, opened from the Setup page's list, and the weather
// panel's alarm conditions and units, opened by the Weather button and the panel's Alarms
// and Units buttons, show their words in Norwegian.
TEST_F(AisTargetsWiringTest, TheWindowsSpeakTheLanguageChosen) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartFed());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    const ShownText texts[] = {
        {"ArpaDlg", "lbHdg", -1, "KURS:"},
        {"ArpaDlg", "lbCall", -1, "KALLESIGNAL:"},
        {"ArpaDlg", "lbSec", -1, "Sek./ Kan."},
        {"ArpaDlg", "lbDest", -1, "Destinasjon:"},
        {"ArpaDlg", "lbCargo", -1, "Farlig last:"},
        {"ArpaDlg", "lbSize", -1, "Skipsstørrelse:"},
        {"SetupPort", "SensorGrid", 3, "beskrivelse"},
        {"Int1Dic", nullptr, -1, "INT-1-ordbok"},
        {"WeatherDlg2", "LabelAlarmsTitle", -1, "Alarmbetingelser"},
        {"WeatherDlg2", "WAsbtAddSet", -1, "Legg til"},
        {"WeatherDlg2", "WAsbtEditSet", -1, "Endre"},
        {"WeatherDlg2", "WAbtnDeleteSet", -1, "Slett"},
        {"WeatherDlg2", "lblWUcmbTemp", -1, "Temperatur"},
        {"WeatherDlg2", "lblWUcmbSpeedWind", -1, "Vindfart"},
        {"WeatherDlg2", "lblWUcmbHeights", -1, "Høyder"},
        {"WeatherDlg2", "WUchbWindKnots", -1, "Detaljerte vindpiler (knop)"},
    };

    const int slot = Vessel(366000045, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    if (!ArpaDlg->btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ArpaDlg->btnAis));
    for (const ShownText& t : texts)
        if (std::string(t.window) == "ArpaDlg")
            EXPECT_EQ(TextShown(ArpaDlg, t).toStdString(), t.norwegian) << t.control;
    ASSERT_TRUE(testsupport::ClickVisible(ArpaDlg->btnOK));

    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageSetup));
    ASSERT_TRUE(testsupport::ClickVisible(form->btnNmeaData));
    ASSERT_TRUE(WaitFor([] { return SetupPort->isVisible(); }));
    for (const ShownText& t : texts)
        if (std::string(t.window) == "SetupPort")
            EXPECT_EQ(TextShown(SetupPort, t).toStdString(), t.norwegian) << t.control << " column " << t.column;
    SetupPort->hide();

    // The list goes back to its heading once the window is opened.
    (void)testsupport::ChooseByKeys(form->cmbSetup, QStringLiteral("INT 1-symboler"));
    ASSERT_TRUE(WaitFor([] { return Int1Dic->isVisible(); }));
    for (const ShownText& t : texts)
        if (std::string(t.window) == "Int1Dic") EXPECT_EQ(TextShown(Int1Dic, t).toStdString(), t.norwegian);
    Int1Dic->hide();

    // The weather panel by its button, its alarm conditions by the panel's "Alarms".
    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    // Without a forecast the panel says so first; its OK leads to the panel's buttons.
    if (WeatherDlg2->btnMessageOk->isVisible()) ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->btnMessageOk));
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtAlarms));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->LabelAlarmsTitle->isVisible(); }));
    for (const ShownText& t : texts)
        if (std::string(t.window) == "WeatherDlg2" && std::string(t.control).rfind("WA", 0) == 0)
            EXPECT_EQ(TextShown(WeatherDlg2, t).toStdString(), t.norwegian) << t.control;
    // Its units by the panel's "Units".
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtUnits));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WUchbWindKnots->isVisible(); }));
    for (const ShownText& t : texts)
        if (std::string(t.window) == "WeatherDlg2" && std::string(t.control).rfind("WA", 0) != 0 &&
            std::string(t.control) != "LabelAlarmsTitle")
            EXPECT_EQ(TextShown(WeatherDlg2, t).toStdString(), t.norwegian) << t.control;
}

namespace {

// An aid to navigation's report (message 21): a real port hand beacon, off its position,
// 5 m to the bow and stern and 2 m to either side.
std::string AidToNavigationReport(std::uint32_t mmsi, double lat, double lon) {
    nmeasim::AisBitWriter w;
    w.Put(21, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(13, 5);  // "Beacon, Port hand"
    w.PutText("TEST BEACON", 20);
    w.Put(1, 1);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lon * 600000.0)), 28);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lat * 600000.0)), 27);
    w.Put(5, 9);
    w.Put(5, 9);
    w.Put(2, 6);
    w.Put(2, 6);
    w.Put(1, 4);
    w.Put(0, 6);
    w.Put(1, 1);  // off position
    w.Put(0, 8);
    w.Put(0, 1);
    w.Put(0, 1);  // real
    w.Put(0, 1);
    w.Put(0, 1);
    return testsupport::VdmOf(w);
}

}  // namespace

// Norwegian chosen with the Setup page's language box: an aid to navigation reported over
// the network input and opened by a click on it shows its page title, its captions, its
// values and its type in Norwegian once "A I S" is down, and a seismic streamer of the
// survey input is titled in Norwegian; English chosen while the window is open words
// them in English at once.
TEST_F(AisTargetsWiringTest, TheStationAndStreamerPagesSpeakTheLanguageChosen) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartFed());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    constexpr std::uint32_t kBeacon = 992570001;
    int slot = -1;
    ASSERT_TRUE(SendUntil(vessel, AidToNavigationReport(kBeacon, -40.503, -20.012), [&] {
        slot = FindTargetSlot(kTargetAisFixedStation, static_cast<std::int32_t>(kBeacon));
        return slot >= 0;
    }));
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    TArpaDlg& w = *ArpaDlg;
    if (!w.btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    ASSERT_TRUE(w.pnAtoN->isVisible());
    const struct {
        const char* control;
        const char* norwegian;
        const char* english;
    } texts[] = {
        {"txOwnAis", "Navigasjonshjelpemiddel", "Aid to Navigation"},
        {"lbAtonTitle", " Navigasjonshjelpemiddel ", " Aid to Navigation "},
        {"lbAtonType", "Type", "Type"},
        {"lbAtonSize", "Størrelse   A", "Size   A"},
        {"txAtonType", "Båke, babord", "Beacon, Port hand"},
        {"txAtonVirtual", "Reell", "Real"},
        {"txAtonPosition", "Ute av posisjon", "Off positipon"},
    };
    const auto shown = [&](const char* name) { return ShownCaption(w, name); };
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.norwegian) << t.control;

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(w.isVisible());
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.english) << t.control;
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOK));

    // A streamer target needs a position of the same second, and its survey works north of
    // the equator: the ship's fix and the streamer come together, north.
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    QUdpSocket survey;
    int streamer = -1;
    ASSERT_TRUE(SendUntil(survey,
                          Sentence("GPGGA,120002,4030.000,N,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
                              Sentence("PRTNS,TGT,1,7,40.503,-20.012,45.0,4.5,TAIL_BUOY"),
                          [&] {
                              streamer = FindTargetSlot(kTargetStreamer, 9007);  // the key of streamer 7
                              return streamer >= 0;
                          }));
    // The chart follows the ship north until the streamer is in sight.
    ASSERT_TRUE(WaitFor(
        [&] {
            SendFrom(survey, Sentence("GPGGA,120003,4030.000,N,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"));
            form->iTimers1Timer1();
            const PixelPoint at = TargetTable[streamer].pixel;
            return form->MapBox->rect().contains(QPoint(at.x, at.y));
        },
        10000));
    ASSERT_NO_FATAL_FAILURE(ClickTarget(streamer));
    EXPECT_EQ(shown("txOwnAis"), "Seismisk streamer");
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    EXPECT_EQ(shown("txOwnAis"), "Seismic streamer");
}

namespace {

// A vessel's static and voyage data (message 5) with its ship type.
std::string VesselStaticData(std::uint32_t mmsi, int shipType) {
    return StaticDataReport(mmsi, 9000002u, "LBXX", "NORDIC TANKER", shipType, "BERGEN");
}

// A met/hydro station's report (message 8, DAC 1, FI 11) of this day and hour (UTC): wind
// 12 kn, gusts 18 kn from 270 and 280 degrees, the pressure decreasing; nothing else.
std::string MetHydroReport(std::uint32_t mmsi, double lat, double lon) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    nmeasim::AisBitWriter w;
    w.Put(8, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 2);
    w.Put(1, 10);
    w.Put(11, 6);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lat * 60000.0)), 24);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lon * 60000.0)), 25);
    w.Put(static_cast<std::uint32_t>(now.date().day()), 5);
    w.Put(static_cast<std::uint32_t>(now.time().hour()), 5);
    w.Put(0, 6);
    w.Put(12, 7);
    w.Put(18, 7);
    w.Put(270, 9);
    w.Put(280, 9);
    w.Put(2047, 11);  // air temperature: none
    w.Put(127, 7);
    w.Put(1023, 10);
    w.Put(511, 9);
    w.Put(1, 2);  // pressure decreasing
    // Visibility, water level and its trend, three currents, waves, swell, sea state,
    // water temperature, precipitation, salinity and ice: none.
    for (const auto& [value, width] : std::initializer_list<std::pair<std::uint32_t, int>>{
             {255, 8}, {511, 9}, {3, 2},     {255, 8}, {511, 9}, {255, 8}, {511, 9}, {31, 5},
             {255, 8}, {511, 9}, {31, 5},    {255, 8}, {63, 6},  {511, 9}, {255, 8}, {63, 6},
             {511, 9}, {15, 4},  {1023, 10}, {7, 3},   {511, 9}, {3, 2}})
        w.Put(value, width);
    return testsupport::VdmOf(w);
}

// Every text of the Norwegian file's section "ArpaDlg" whose key begins with `prefix`.
QStringList NorwegianWords(const char* prefix) {
    const platform::IniFile norsk(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
    QStringList words;
    for (const std::string& key : norsk.Keys("ArpaDlg"))
        if (key.rfind(prefix, 0) == 0) words << QString::fromStdString(norsk.ReadString("ArpaDlg", key, ""));
    return words;
}

}  // namespace

// Norwegian chosen in the Setup page's language box: the target window opened by a click
// on a vessel names its position and closest approach in Norwegian's words; English
// chosen while it is open words them in English at once.
TEST_F(AisTargetsWiringTest, TheTargetWindowsShortLabelsFollowTheLanguage) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartFed());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    const int slot = Vessel(366000045, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    const struct {
        const char* control;
        const char* key;
        const char* english;
    } labels[] = {{"lbPos", "l5", "Pos.:"}, {"lbCpa", "l6", "CPA:"}, {"lbTcpa", "l7", "TCPA:"}};
    const auto shown = [](const char* name) { return ShownCaption(*ArpaDlg, name); };
    for (const auto& l : labels) EXPECT_EQ(shown(l.control), Norwegian("ArpaDlg", l.key)) << l.control;
    EXPECT_EQ(shown("lbPos"), "Posisjon:");
    const std::vector<std::string> cut = testsupport::TextFindings(ArpaDlg);
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(ArpaDlg->isVisible());
    for (const auto& l : labels) EXPECT_EQ(shown(l.control), l.english) << l.control;
}

// Norwegian chosen in the Setup page's language box: a tanker of hazard category B under
// way, opened by a click and "A I S", shows its type, status and cargo in Norwegian, and
// English chosen while the page is open shows them in English at once. The own ship's
// voyage page, from "Change", lists every type, status and cargo in Norwegian words.
TEST_F(AisTargetsWiringTest, TheShipTypeStatusAndCargoFollowTheLanguage) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartFed());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    constexpr std::uint32_t kTanker = 366000046;
    const int slot = Vessel(kTanker, -40.503, -20.012);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(
        SendUntil(vessel, VesselStaticData(kTanker, 82), [&] { return TargetTable[slot].ais.stat.shipType == 82; }));
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    TArpaDlg& w = *ArpaDlg;
    if (!w.btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    ASSERT_TRUE(w.pnAis->isVisible());
    EXPECT_EQ(w.txType->text().toStdString(), "80  Tankskip");
    EXPECT_EQ(w.txStatus->text().toStdString(), "Under fart med motor");
    EXPECT_EQ(w.txCargo->text().toStdString(), "Fare eller forurensning kat. B");
    const std::vector<std::string> cut = testsupport::TextFindings(ArpaDlg);
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(w.pnAis->isVisible());
    EXPECT_EQ(w.txType->text().toStdString(), "80  Tanker");
    EXPECT_EQ(w.txStatus->text().toStdString(), "Under way using engine");
    EXPECT_EQ(w.txCargo->text().toStdString(), "Hazard or pollutant cat. B");
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOK));

    // The voyage page's lists: each entry of words is one of the Norwegian file's, and
    // each list keeps the entry chosen when the language changes.
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_NO_FATAL_FAILURE(ClickTarget(kOwnAisSlot));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    const struct {
        QComboBox* list;
        const char* prefix;
    } lists[] = {{w.cmbType, "y"}, {w.cmbStatus, "u"}, {w.cmbCargo, "c"}};
    for (const auto& l : lists) {
        ASSERT_TRUE(l.list->isVisible()) << l.prefix;
        const QStringList norwegian = NorwegianWords(l.prefix);
        ASSERT_FALSE(norwegian.isEmpty()) << l.prefix;
        for (int i = 0; i < l.list->count(); ++i)
            if (l.list->itemText(i) != QStringLiteral("---"))
                EXPECT_TRUE(norwegian.contains(l.list->itemText(i)))
                    << l.prefix << i << ": " << l.list->itemText(i).toStdString();
    }
    EXPECT_EQ(w.cmbType->itemText(19).toStdString(), "70  Lasteskip");
    w.cmbStatus->setFocus();
    QTest::keyClick(w.cmbStatus, Qt::Key_Home);
    QTest::keyClick(w.cmbStatus, Qt::Key_Down);
    ASSERT_EQ(w.cmbStatus->currentIndex(), 1);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    EXPECT_EQ(w.cmbStatus->currentIndex(), 1);
    EXPECT_EQ(w.cmbStatus->currentText().toStdString(), "At anchor");
    EXPECT_EQ(w.cmbType->itemText(19).toStdString(), "70  Cargo ship");
    ASSERT_TRUE(testsupport::ClickVisible(w.btnCancel));
}

// Norwegian chosen in the Setup page's language box: a met/hydro station opened by a click
// and "A I S" names its rows and the words of its values in Norwegian, and English chosen
// while the page is open names them in English. A vessel's message page, from "Message"
// and "New", titles the message, its kinds and buttons in Norwegian; sent with no
// transponder, the box that says so and the listed message's kind are Norwegian, and
// English chosen then words the list in English.
TEST_F(AisTargetsWiringTest, TheMessageAndMetPagesFollowTheLanguage) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(StartFed());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    TArpaDlg& w = *ArpaDlg;

    constexpr std::uint32_t kStation = 2570007;
    int station = -1;
    ASSERT_TRUE(SendUntil(vessel, MetHydroReport(kStation, -40.503, -20.012), [&] {
        station = FindTargetSlot(kTargetAisFixedStation, static_cast<std::int32_t>(kStation));
        return station >= 0;
    }));
    ASSERT_NO_FATAL_FAILURE(ClickTarget(station));
    if (!w.btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    ASSERT_TRUE(w.pnMeto->isVisible());
    const auto rows = [&] {
        std::map<std::string, std::string> shown;
        for (int r = 0; r < w.gdAtoN->rowCount(); ++r)
            if (w.gdAtoN->item(r, 0) != nullptr && w.gdAtoN->item(r, 1) != nullptr)
                shown[w.gdAtoN->item(r, 0)->text().toStdString()] = w.gdAtoN->item(r, 1)->text().toStdString();
        return shown;
    };
    const std::map<std::string, std::string> norwegianRows{{"Dato og tid UTC", ""},  {"Middelvind", "12 knop"},
                                                           {"Vindkast", "18 knop"},  {"Vindretning", "270 °"},
                                                           {"Kastretning", "280 °"}, {"Trykktendens", " synkende"}};
    std::map<std::string, std::string> shown = rows();
    ASSERT_EQ(shown.size(), norwegianRows.size()) << ::testing::PrintToString(shown);
    for (const auto& [name, value] : norwegianRows) {
        ASSERT_TRUE(shown.count(name)) << name << " in " << ::testing::PrintToString(shown);
        if (!value.empty()) EXPECT_EQ(shown[name], value) << name;
    }
    std::vector<std::string> cut = testsupport::TextFindings(ArpaDlg);
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(w.pnMeto->isVisible());
    shown = rows();
    EXPECT_EQ(shown["Avg. wind speed"], "12 knots") << ::testing::PrintToString(shown);
    EXPECT_EQ(shown["Pressure trend"], " decreasing") << ::testing::PrintToString(shown);
    EXPECT_TRUE(shown.count("Date and time UTC")) << ::testing::PrintToString(shown);
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOK));

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    const int slot = Vessel(366000047, -40.502, -20.010);
    ASSERT_GE(slot, 0);
    ASSERT_NO_FATAL_FAILURE(ClickTarget(slot));
    if (w.btnAis->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(w.btnAis));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnMess));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnNew));
    EXPECT_EQ(w.cmbMess->currentText().toStdString(), "Melding til 366000047");
    const struct {
        QAbstractButton* control;
        const char* norwegian;
    } captions[] = {{w.rbSafety, "Sikkerhet"}, {w.btnNew, "Ny"}, {w.btnConfirm, "Kvitter"}};
    for (const auto& c : captions) EXPECT_EQ(c.control->text().toStdString(), c.norwegian);
    cut = testsupport::TextFindings(ArpaDlg);
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
    QTest::keyClicks(w.memoTxt, QStringLiteral("KEEP CLEAR"));
    ASSERT_TRUE(testsupport::ClickVisible(w.btnSend));
    auto* box = w.findChild<QMessageBox*>(QStringLiteral("MessageNotSent"));
    ASSERT_NE(box, nullptr) << "a send with no transponder is not said";
    EXPECT_EQ(box->windowTitle().toStdString(), "Send AIS-melding");
    EXPECT_EQ(box->text().toStdString(), "Ikke sendt: ingen AIS-transponder");
    box->close();

    ASSERT_TRUE(testsupport::ClickVisible(w.btnMess));
    ASSERT_GE(w.cmbMess->count(), 1);
    EXPECT_TRUE(w.cmbMess->itemText(0).endsWith(QStringLiteral("  Ikke sendt")))
        << w.cmbMess->itemText(0).toStdString();
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    EXPECT_TRUE(w.cmbMess->itemText(0).endsWith(QStringLiteral("  Not sent"))) << w.cmbMess->itemText(0).toStdString();
    EXPECT_EQ(w.cmbMess->currentText(), w.cmbMess->itemText(0));
}
