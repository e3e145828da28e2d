// The target window's message and met/hydro pages over a real info file, offscreen:
// received messages stored and shown on the sender's slot (an addressed one for another
// MMSI not at all), composing with the typing filter and the on-screen keyboard, sending
// with the rotating sequential identifier, the transponder alarm and its "Ack.", the met
// grid with its age colour, the "A I S" page filled when pressed, and the failed-delivery
// box. The last tests run in the started workstation, where the sentences reach a
// pseudo-terminal standing for the transponder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/ctree/KeyedFile.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/SerialPortMap.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "sensors/AisDecoder.h"
#include "sensors/AisFiles.h"
#include "sensors/AisMessageStore.h"
#include "sensors/AisMessages.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/platform/serial/SocatPty.h"
#include "tests/support/VisibleClick.h"
#include "tools/nmeasim/AisTraffic.h"

namespace {

constexpr std::int32_t kOwnMmsi = 211000000;
constexpr std::int32_t kVesselMmsi = 244000001;

Arpa_typ& PutTarget(int slot, std::int32_t mmsi, int kind) {
    Arpa_typ& t = TargetTable[slot];
    std::memset(&t, 0, sizeof t);
    t.key = mmsi;
    t.kind = static_cast<std::int8_t>(kind);
    t.status = 'T';
    t.ais.mmsi = mmsi;
    t.ais.heading = 511;
    t.ais.rot = -128;
    NoteTargetSlotTaken(slot);
    return t;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
}

class AisMessagesWindowTest : public ::testing::Test {
protected:
    testsupport::TempProgramFolder folder{"zavivu-aismess"};
    ctree::KeyedFile info;
    std::unique_ptr<TArpaDlg> window;
    std::vector<std::string> sent;
    int aisButtonPresses = 0;
    std::int32_t now = 1'800'000'000;
    std::int32_t savedMmsi = 0;

    void SetUp() override {
        EnsureTestApplication();
        ClearTargetTable();
        ASSERT_EQ(info.Create(InfoFileSet((folder.Path() / "info").string())), ctree::kOk);
        AisFiles.infoFile = &info;
        savedMmsi = SettingsRecord.mmsi;
        SettingsRecord.mmsi = kOwnMmsi;
        PendingTransponderAlarm = -1;
        TargetWindowHooks = {};
        TargetWindowHooks.sendToTransponder = [this](const std::string& s) {
            sent.push_back(s);
            return true;
        };
        TargetWindowHooks.pressAisDisplayButton = [this] { ++aisButtonPresses; };
        TargetWindowHooks.now = [this] { return now; };
        Arpa_typ& own = PutTarget(kOwnAisSlot, kOwnMmsi, kTargetOwnAis);
        own.key = kOwnMmsi;
        window = std::make_unique<TArpaDlg>();
    }
    void TearDown() override {
        window.reset();
        TargetWindowHooks = {};
        AisFiles.infoFile = nullptr;
        SettingsRecord.mmsi = savedMmsi;
        PendingTransponderAlarm = -1;
        ClearTargetTable();
    }
    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < window->cmbMess->count(); ++i) items << window->cmbMess->itemText(i);
        return items;
    }
};

TEST_F(AisMessagesWindowTest, ReceivedMessagesAreStoredAndShownOnTheSendersSlot) {
    PutTarget(5, kVesselMmsi, kTargetAisVessel).ais.extra = 'B';
    struct Case {
        const char* name;
        std::int32_t sender, destination;
        int type;
        bool shown;
        int slot;
    } cases[] = {
        {"addressed to us from a vessel", kVesselMmsi, kOwnMmsi, 12, true, 5},
        {"addressed to another station", kVesselMmsi, 244999999, 12, false, -1},
        {"broadcast from an unknown station", 2470001, 0, 14, true, kOwnAisSlot},
    };
    std::size_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->hide();
        aisButtonPresses = 0;
        SelectedTargetSlot = -1;
        TargetTable[kOwnAisSlot].kind = 0;
        now += 10;
        StoreReceivedAisMessage(window.get(), c.sender, c.destination, c.type, "SECURITE <B> AHEAD");
        stored += c.shown ? 1 : 0;
        EXPECT_EQ(info.Count(), stored);
        EXPECT_EQ(window->isVisible(), c.shown);
        EXPECT_EQ(aisButtonPresses, c.shown ? 1 : 0);
        if (!c.shown) continue;
        EXPECT_EQ(SelectedTargetSlot, c.slot);
        EXPECT_EQ(TargetTable[c.slot].kind, c.slot == kOwnAisSlot ? kTargetOwnAis : kTargetAisVessel);
        EXPECT_TRUE(window->btnMess->isChecked());
        EXPECT_FALSE(window->btnAis->isChecked());
        EXPECT_EQ(window->pages->currentWidget(), window->pnMess);
        EXPECT_TRUE(window->rbSafety->isChecked());
        const std::string header = ReceivedMessageHeader(now, c.sender, c.type);
        ASSERT_GE(window->cmbMess->count(), 1);
        EXPECT_EQ(window->cmbMess->itemText(0).toStdString(), header);
        EXPECT_EQ(window->memoTxt->toPlainText(), QStringLiteral("SECURITE <B> AHEAD"));
        EXPECT_TRUE(window->memoTxt->isReadOnly());
    }
    // The vessel's list holds its own message only; the own ship's holds every one.
    EXPECT_EQ(Items().size(), 2);
    SelectedTargetSlot = 5;
    window->ShowTarget();
    window->btnMess->click();
    EXPECT_EQ(Items().size(), 1);
    EXPECT_TRUE(window->rbChannelB->isChecked());

    // Without an info file nothing is kept, but the message is shown all the same.
    AisFiles.infoFile = nullptr;
    StoreReceivedAisMessage(window.get(), 2470001, 0, 14, "NO STORE");
    EXPECT_EQ(window->memoTxt->toPlainText(), QStringLiteral("NO STORE"));
    EXPECT_EQ(window->cmbMess->currentText().toStdString(), ReceivedMessageHeader(now, 2470001, 14));
    AisFiles.infoFile = &info;
    EXPECT_EQ(info.Count(), stored);
}

TEST_F(AisMessagesWindowTest, ComposeWithTheFilterAndKeyboardThenSendWithRotatingIdentifiers) {
    SelectedTargetSlot = kOwnAisSlot;
    window->ShowTarget();
    window->btnMess->click();
    EXPECT_FALSE(window->btnSend->isEnabled());
    Key(window->memoTxt, Qt::Key_A, QStringLiteral("a"));  // a message read takes no keys
    EXPECT_FALSE(window->btnSend->isEnabled());

    window->btnNew->click();
    EXPECT_FALSE(window->memoTxt->isReadOnly());
    EXPECT_EQ(window->cmbMess->currentText(), QStringLiteral("Broadcast message"));
    EXPECT_GE(window->height(), TArpaDlg::kFullHeight);
    ASSERT_TRUE(window->iKeyBoard1->isVisible());
    EXPECT_EQ(window->iKeyBoard1->Target(), window->memoTxt);

    Key(window->memoTxt, Qt::Key_H, QStringLiteral("h"));
    Key(window->memoTxt, Qt::Key_Return, QStringLiteral("\r"));    // dropped
    Key(window->memoTxt, Qt::Key_BraceLeft, QStringLiteral("{"));  // dropped
    Key(window->memoTxt, Qt::Key_Comma, QStringLiteral(","));      // typed, cleaned when sent
    window->findChild<QPushButton*>(QStringLiteral("key_I"))->click();
    window->findChild<QPushButton*>(QStringLiteral("key_Space"))->click();
    ASSERT_TRUE(WaitFor([&] { return window->memoTxt->toPlainText().size() == 4; }, 30000));
    EXPECT_EQ(window->memoTxt->toPlainText(), QStringLiteral("H,I "));
    EXPECT_TRUE(window->btnSend->isEnabled());

    // At 150 characters only deleting and copying still work.
    window->memoTxt->setPlainText(QString(150, QLatin1Char('X')));
    window->memoTxt->moveCursor(QTextCursor::End);
    Key(window->memoTxt, Qt::Key_Y, QStringLiteral("y"));
    EXPECT_EQ(window->memoTxt->toPlainText().size(), 150);
    Key(window->memoTxt, Qt::Key_Backspace, QString());
    EXPECT_EQ(window->memoTxt->toPlainText().size(), 149);

    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        window->btnMess->setChecked(true);
        window->btnMessClick();
        window->btnNew->click();
        // The last character typed: a key press is what arms "Send".
        window->memoTxt->setPlainText(n == 0 ? QStringLiteral("h,i") : QStringLiteral("TES"));
        window->memoTxt->moveCursor(QTextCursor::End);
        Key(window->memoTxt, n == 0 ? Qt::Key_Space : Qt::Key_T, n == 0 ? QStringLiteral(" ") : QStringLiteral("t"));
        window->rbSafety->setChecked(n % 2 == 0);
        window->rbChannelAB->setChecked(true);
        sent.clear();
        window->btnSend->click();
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<std::string> lines = Lines(sent[0]);
        ASSERT_EQ(lines.size(), 1u);
        const int id = n % 4;
        const std::string head = "!AIBBM,1,1," + std::to_string(id) + ",3," + (n % 2 == 0 ? "14," : "8,");
        EXPECT_EQ(lines[0].substr(0, head.size()), head);
        EXPECT_FALSE(window->btnMess->isChecked());
        EXPECT_FALSE(window->iKeyBoard1->isVisible());
    }
    // The first went out cleaned and upper-cased, and was stored as sent.
    window->btnMess->setChecked(true);
    window->btnMessClick();
    ASSERT_EQ(Items().size(), 5);
    EXPECT_TRUE(Items()[0].endsWith(QStringLiteral("  Broadcast   Tx Safe")));
    std::string header, text;
    const std::vector<StoredMessageHeader> stored = ListTextMessages(&info, now, true, 0);
    ASSERT_TRUE(ReadTextMessage(&info, stored.back().key, header, text));
    EXPECT_EQ(text, "H I ");

    // An addressed normal message names the vessel.
    PutTarget(9, kVesselMmsi, kTargetAisVessel);
    SelectedTargetSlot = 9;
    window->ShowTarget();
    window->btnMess->click();
    window->btnNew->click();
    EXPECT_EQ(window->cmbMess->currentText(), QStringLiteral("Message to 244000001"));
    window->memoTxt->setPlainText(QStringLiteral("HELL"));
    window->memoTxt->moveCursor(QTextCursor::End);
    Key(window->memoTxt, Qt::Key_O, QStringLiteral("o"));
    sent.clear();
    window->btnSend->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 27), "!AIABM,1,1,1,244000001,3,6,");  // A+B still chosen
}

TEST_F(AisMessagesWindowTest, TransponderAlarmIsAcknowledged) {
    PendingTransponderAlarm = 2;  // the ALR handler sets it before the window shows
    window->ShowTransponderAlarm(2, "AIS: Antenna VSWR exceeds limit");
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(SelectedTargetSlot, kOwnAisSlot);
    EXPECT_EQ(window->pages->currentWidget(), window->pnMess);
    EXPECT_GE(window->height(), TArpaDlg::kFullHeight);
    EXPECT_EQ(window->cmbMess->currentText(), QStringLiteral("ALARM -- ALARM -- ALARM -- ALARM"));
    EXPECT_EQ(window->memoTxt->toPlainText(), QStringLiteral("AIS: Antenna VSWR exceeds limit"));
    EXPECT_FALSE(window->btnNew->isEnabled());
    EXPECT_FALSE(window->btnSend->isEnabled());
    EXPECT_FALSE(window->cmbMess->isEnabled());
    EXPECT_TRUE(window->btnConfirm->isEnabled());
    EXPECT_EQ(PendingTransponderAlarm, 2);
    window->btnConfirm->click();
    EXPECT_EQ(sent, (std::vector<std::string>{"$AIACK,2"}));
    EXPECT_EQ(PendingTransponderAlarm, -1);
    EXPECT_FALSE(window->isVisible());

    // Without a pending alarm "Ack." sends nothing.
    window->btnConfirm->click();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AisMessagesWindowTest, MetGridAndItsAgeColour) {
    const TColor savedWarning = OverlayColors[1];
    OverlayColors[1] = RgbToTColor(255, 0, 0);
    Arpa_typ& station = PutTarget(11, 2470002, kTargetAisFixedStation);
    station.ais.navStatus = 11;
    AisMetHydroData report{};
    std::memset(&report, 0xFF, sizeof report);  // nothing available ...
    report.day = 14;
    report.hour = 2;
    report.minute = 30;
    report.airTemperature = 853;  // ... but the air temperature
    report.pressureTendency = 3;
    report.waterLevelTrend = 3;
    ASSERT_EQ(StoreMetHydroReport(&info, 2470002, report), ctree::kOk);

    struct Case {
        const char* name;
        int hour;
        bool warning;
    } cases[] = {{"7 hours", 9, true}, {"6 hours", 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 14;
        t.tm_hour = c.hour;
        now = static_cast<std::int32_t>(timegm(&t));
        SelectedTargetSlot = 11;
        window->btnAis->setChecked(true);
        window->ShowTarget();
        EXPECT_EQ(window->pages->currentWidget(), window->pnMeto);
        ASSERT_EQ(window->gdAtoN->rowCount(), 2);
        EXPECT_EQ(window->gdAtoN->item(0, 0)->text(), QStringLiteral("Date and time UTC"));
        EXPECT_EQ(window->gdAtoN->item(0, 1)->text(), QStringLiteral("14. 02:30"));
        EXPECT_EQ(window->gdAtoN->item(1, 1)->text(), QString::fromUtf8("25.3 °C"));
        EXPECT_EQ(window->gdAtoN->item(0, 1)->foreground().color() == OverlayColour(1), c.warning);
    }

    // An aid to navigation with a report behind "Meto / Hydro".
    Arpa_typ& aton = PutTarget(12, 2470002 + 1, kTargetAisFixedStation);
    aton.ais.navStatus = 10;
    aton.ais.stat.epfd = 98;
    ASSERT_EQ(StoreMetHydroReport(&info, aton.ais.mmsi, report), ctree::kOk);
    SelectedTargetSlot = 12;
    window->btnAis->setChecked(true);
    window->ShowTarget();
    EXPECT_EQ(window->pages->currentWidget(), window->pnAtoN);
    ASSERT_TRUE(window->btnMeto->isVisible());
    window->gdAtoN->setRowCount(0);
    window->btnMeto->click();
    EXPECT_EQ(window->pages->currentWidget(), window->pnMeto);
    EXPECT_EQ(window->gdAtoN->rowCount(), 2);
    OverlayColors[1] = savedWarning;
}

TEST_F(AisMessagesWindowTest, AisButtonFillsThePageWhenPressed) {
    Arpa_typ& t = PutTarget(3, kVesselMmsi, kTargetAisVessel);
    std::strcpy(t.ais.stat.destination, "KIEL");
    SelectedTargetSlot = 3;
    window->ShowTarget();
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("txMmsi"))->text().isEmpty());
    window->btnAis->click();
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("txMmsi"))->text(), QStringLiteral("244000001"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("txDest"))->text(), QStringLiteral("KIEL"));
    EXPECT_EQ(window->pages->currentWidget(), window->pnAis);
    EXPECT_GE(window->height(), TArpaDlg::kMediumHeight);
    // One page at a time: "Message" releases "A I S", and the next report keeps it.
    window->btnMess->click();
    EXPECT_FALSE(window->btnAis->isChecked());
    window->Update();
    EXPECT_EQ(window->pages->currentWidget(), window->pnMess);
}

TEST_F(AisMessagesWindowTest, ASendNoTransponderTookIsListedNotSentAndSaid) {
    TargetWindowHooks.sendToTransponder = [this](const std::string& s) {
        sent.push_back(s);
        return false;  // no transponder port
    };
    PutTarget(9, kVesselMmsi, kTargetAisVessel);
    SelectedTargetSlot = 9;
    window->ShowTarget();
    window->btnMess->click();
    window->btnNew->click();
    window->memoTxt->setPlainText(QStringLiteral("HELL"));
    window->memoTxt->moveCursor(QTextCursor::End);
    Key(window->memoTxt, Qt::Key_O, QStringLiteral("o"));
    window->btnSend->click();
    ASSERT_EQ(sent.size(), 1u);
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("MessageNotSent"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Not sent: no AIS transponder"));
    box->close();
    window->btnMess->setChecked(true);
    window->btnMessClick();
    ASSERT_EQ(Items().size(), 1);
    const std::string header = Items()[0].toStdString();
    EXPECT_TRUE(Items()[0].endsWith(QStringLiteral("  244000001  Not sent"))) << header;
    EXPECT_EQ(HeaderMmsi(header), kVesselMmsi);  // the MMSI stays in its column
}

TEST_F(AisMessagesWindowTest, AReportWhileComposingKeepsTheWindowAndSendInPlace) {
    Arpa_typ& vessel = PutTarget(9, kVesselMmsi, kTargetAisVessel);
    SelectedTargetSlot = 9;
    window->ShowTarget();
    window->btnMess->click();
    window->btnNew->click();
    QTest::keyClicks(window->memoTxt, QStringLiteral("HELLO"));
    ASSERT_EQ(window->memoTxt->toPlainText(), QStringLiteral("HELLO"));
    const int height = window->height();
    const QPoint sendAt = window->btnSend->mapToGlobal(window->btnSend->rect().center());
    // The vessel's next report refreshes the window.
    vessel.sog = 12.5f;
    window->Update();
    EXPECT_EQ(window->height(), height);
    EXPECT_EQ(window->btnSend->mapToGlobal(window->btnSend->rect().center()), sendAt);
    EXPECT_EQ(window->txSog->text(), QStringLiteral("12.5"));
    sent.clear();
    QTest::mouseClick(window->btnSend, Qt::LeftButton);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AisMessagesWindowTest, OwnShipDataWithoutAReportAndTheVoyagePagesOwnType) {
    // No own report yet: no zeros shown as data.
    TargetTable[kOwnAisSlot].ais.mmsi = 0;
    SelectedTargetSlot = kOwnAisSlot;
    window->ShowTarget();
    for (QLabel* label : {window->txLat, window->txLon, window->txBrg, window->txDist})
        EXPECT_EQ(label->text(), QStringLiteral("---")) << label->objectName().toStdString();

    // Another vessel viewed (a tanker): the voyage page starts from the own static data.
    Arpa_typ& tanker = PutTarget(9, kVesselMmsi, kTargetAisVessel);
    tanker.ais.stat.shipType = 80;
    SelectedTargetSlot = 9;
    window->ShowTarget();
    window->btnAis->setChecked(true);
    window->btnAisClick();
    ASSERT_EQ(window->txType->text(), QStringLiteral("80  Tanker"));
    struct Case {
        const char* name;
        int ownType;
        const char* shown;
    } cases[] = {{"no own static data", 0, "---"}, {"own cargo ship", 70, "70  Cargo ship"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arpa_typ& own = PutTarget(kOwnAisSlot, kOwnMmsi, kTargetOwnAis);
        own.ais.stat.shipType = static_cast<std::uint8_t>(c.ownType);
        SelectedTargetSlot = kOwnAisSlot;
        window->ShowTarget();
        window->btnOwn->click();
        EXPECT_EQ(window->cmbType->currentText(), QString::fromLatin1(c.shown));
        window->btnCancelClick();
    }
}

TEST_F(AisMessagesWindowTest, FailedDeliveryIsShownWithoutWaiting) {
    window->ShowAddressedMessageFailed(kVesselMmsi);
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("AddressedMessageFailed"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("to MMSI 244000001 unsuccessful"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Send AIS message"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
}

// In the started workstation: the decoder's safety message and the transponder's alarm
// reach the target window, and "Set" and "Ack." go out to the transponder on COM2, a
// socat pseudo-terminal, cleaned and with their checksums.
class AisMessagesWiringTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        ClearTargetTable();
        DemoChartWindowTest::SetUp();
    }
    void TearDown() override {
        CloseComPorts();
        platform::ResetSerialPortMap();
        AisFiles.infoFile = nullptr;
        PendingTransponderAlarm = -1;
        DemoChartWindowTest::TearDown();
        ClearTargetTable();
    }
};

TEST_F(AisMessagesWiringTest, MessagesAlarmAndVoyageDataReachTheTransponder) {
    // The transponder on COM2 (COM1 is the alarm relay port): a socat pseudo-terminal
    // whose far end the test plays.
    SocatPty pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    // The installer's map: COM2 is the pseudo-terminal.
    std::ofstream(folder.Path() / "Zavivu.ini") << "[SerialPorts]\nCOM2=" << pty.end1() << "\n";
    platform::TermiosSerialPort transponder;
    ASSERT_TRUE(transponder.Open(pty.end2(), 38400));
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = kOwnMmsi;
    SettingsRecord.chartset[0] = 1;
    SettingsRecord.port_active[1] = 1;
    SettingsRecord.port_baud[1] = 4;
    SettingsRecord.sensor_port[11] = 2;  // the AIS port
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    ASSERT_NE(ArpaDlg, nullptr);
    ctree::KeyedFile info;
    ASSERT_EQ(info.Create(InfoFileSet((folder.Path() / "info").string())), ctree::kOk);
    AisFiles.infoFile = &info;

    std::string received;
    auto receive = [&](const std::string& until) {
        return WaitFor(
            [&] {
                char buffer[256];
                const long n = transponder.Read(buffer, sizeof buffer);
                if (n > 0) received.append(buffer, std::size_t(n));
                return received.find(until) != std::string::npos;
            },
            30000);
    };
    auto fromTransponder = [&](const std::string& body, const std::function<bool()>& done) {
        const std::string sentence = WithNmeaChecksum(body);
        EXPECT_EQ(transponder.Write(sentence.data(), sentence.size()), long(sentence.size()));
        return WaitFor(
            [&] {
                f.iTimers1Timer1();  // the display tick polls COM2
                return done();
            },
            30000);
    };

    ASSERT_TRUE(ComPorts[1].opened);
    // The own VDO makes COM2 the transponder port.
    nmeasim::AisBitWriter own;
    own.Put(1, 6);
    own.Put(0, 2);
    own.Put(kOwnMmsi, 30);
    for (int bits = 0; bits < 130; bits += 26) own.Put(0, 26);
    int fill = 0;
    const std::string ownPayload = own.Armoured(fill);
    ASSERT_TRUE(fromTransponder("!AIVDO,1,1,,A," + ownPayload + "," + std::to_string(fill),
                                [] { return AisTransponderPort == 1; }));

    // A broadcast safety message from a station we do not know.
    nmeasim::AisBitWriter w;
    w.Put(14, 6);
    w.Put(0, 2);
    w.Put(2470005, 30);
    w.Put(0, 2);
    w.PutText("STORM WARNING", 13);
    const std::string payload = w.Armoured(fill);
    DecodeAisPayload(payload.c_str(), fill, kAisFromVdm, 'A');
    EXPECT_EQ(info.Count(), 1u);
    ASSERT_TRUE(ArpaDlg->isVisible());
    EXPECT_EQ(SelectedTargetSlot, kOwnAisSlot);
    EXPECT_EQ(ArpaDlg->memoTxt->toPlainText(), QStringLiteral("STORM WARNING"));
    QToolButton* aisButton = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_NE(aisButton, nullptr);
    EXPECT_TRUE(aisButton->isChecked());

    // "Set" with the ETA 31/12 25:00 and a destination that would break the sentence.
    ArpaDlg->hide();
    SelectedTargetSlot = kOwnAisSlot;
    ArpaDlg->ShowTarget();
    ArpaDlg->btnOwn->click();
    ArpaDlg->edEta->setText(QStringLiteral("31/12  25:00"));
    ArpaDlg->cmbDest->setEditText(QStringLiteral("a,b*c"));
    ArpaDlg->btnSet->click();
    ASSERT_TRUE(receive("\r\n")) << received;
    EXPECT_EQ(received.rfind("$AIVSD,", 0), 0u) << received;
    EXPECT_NE(received.find(",A B C,246000,31,12,"), std::string::npos) << received;
    EXPECT_EQ(received, WithNmeaChecksum(received.substr(0, received.find('*'))));

    // The transponder's alarm is shown for confirmation; "Ack." answers it.
    received.clear();
    ArpaDlg->hide();
    ASSERT_TRUE(fromTransponder("$AIALR,120000,004,A,V,TX_MALFUNCTION", [] { return ArpaDlg->isVisible(); }));
    EXPECT_EQ(PendingTransponderAlarm, 4);
    EXPECT_EQ(ArpaDlg->memoTxt->toPlainText(), QStringLiteral("TX MALFUNCTION"));
    // The transponder goes on sending its own static data and position: the alarm stays.
    nmeasim::AisBitWriter ownStatic;
    ownStatic.Put(5, 6);
    ownStatic.Put(0, 2);
    ownStatic.Put(kOwnMmsi, 30);
    ownStatic.Put(0, 2);
    ownStatic.Put(0, 30);
    ownStatic.PutText("LKAB", 7);
    ownStatic.PutText("OWN SHIP", 20);
    for (int bits = 0; bits < 424 - 6 - 2 - 30 - 2 - 30 - 42 - 120; bits += 1) ownStatic.Put(0, 1);
    int staticFill = 0;
    const std::string staticPayload = ownStatic.Armoured(staticFill);
    const std::string half1 = staticPayload.substr(0, 40), half2 = staticPayload.substr(40);
    ASSERT_TRUE(fromTransponder("!AIVDO,2,1,3,A," + half1 + ",0", [] { return true; }));
    ASSERT_TRUE(fromTransponder("!AIVDO,2,2,3,A," + half2 + "," + std::to_string(staticFill),
                                [] { return std::string(TargetTable[kOwnAisSlot].name).rfind("OWN SHIP", 0) == 0; }));
    ASSERT_TRUE(fromTransponder("!AIVDO,1,1,,A," + ownPayload + "," + std::to_string(fill), [] { return true; }));
    EXPECT_TRUE(ArpaDlg->isVisible());
    EXPECT_EQ(ArpaDlg->memoTxt->toPlainText(), QStringLiteral("TX MALFUNCTION"));
    EXPECT_TRUE(testsupport::SeenAt(ArpaDlg->btnConfirm, ArpaDlg->btnConfirm->rect().center()) &&
                ArpaDlg->btnConfirm->isEnabled());
    ArpaDlg->btnConfirm->click();
    ASSERT_TRUE(receive("\r\n")) << received;
    EXPECT_EQ(received, "$AIACK,4*59\r\n");
    // The transponder's next alarm is shown in its turn.
    received.clear();
    ASSERT_TRUE(fromTransponder("$AIALR,120001,005,A,V,ANTENNA_FAULT", [] { return ArpaDlg->isVisible(); }));
    EXPECT_EQ(ArpaDlg->memoTxt->toPlainText(), QStringLiteral("ANTENNA FAULT"));
    ArpaDlg->btnConfirm->click();
    ASSERT_TRUE(receive("\r\n")) << received;
    EXPECT_EQ(received, WithNmeaChecksum("$AIACK,5"));

    // A message the addressee did not acknowledge.
    ASSERT_TRUE(fromTransponder("$AIABK,244000001,A,6,1,1", [] {
        auto* box = ArpaDlg->findChild<QMessageBox*>(QStringLiteral("AddressedMessageFailed"));
        return box != nullptr && box->isVisible();
    }));
    auto* box = ArpaDlg->findChild<QMessageBox*>(QStringLiteral("AddressedMessageFailed"));
    EXPECT_EQ(box->text(), QStringLiteral("to MMSI 244000001 unsuccessful"));
    box->close();
}

// A pseudo-terminal pair of the test's own: the workstation opens the far end by its
// name, the test plays the transponder on the near end.
class OwnPty {
public:
    OwnPty() {
        char name[256] = {};
        if (openpty(&near_, &far_, name, nullptr, nullptr) != 0) return;
        // Bytes as they are, no echo: a serial line, not a terminal.
        termios raw{};
        tcgetattr(far_, &raw);
        cfmakeraw(&raw);
        tcsetattr(far_, TCSANOW, &raw);
        fcntl(near_, F_SETFL, fcntl(near_, F_GETFL) | O_NONBLOCK);
        name_ = name;
    }
    ~OwnPty() {
        if (near_ >= 0) close(near_);
        if (far_ >= 0) close(far_);
    }
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    bool Write(const std::string& text) const {
        return ::write(near_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // What the workstation wrote since the last call.
    std::string Read() const {
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(near_, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        return text;
    }

private:
    int near_ = -1, far_ = -1;  // the far end stays open here too, so that the near one never reads a hang-up
    std::string name_;
};

// A class A position report of `mmsi` at (lat, lon) degrees, armoured.
std::string PositionReportPayload(std::int32_t mmsi, double lat, double lon, int& fill) {
    nmeasim::AisBitWriter w;
    w.Put(1, 6);
    w.Put(0, 2);
    w.Put(static_cast<std::uint32_t>(mmsi), 30);
    w.Put(0, 4);    // under way using engine
    w.Put(0, 8);    // not turning
    w.Put(80, 10);  // 8.0 kn
    w.Put(1, 1);
    w.Put(static_cast<std::uint32_t>(std::lround(lon * 600000.0)), 28);
    w.Put(static_cast<std::uint32_t>(std::lround(lat * 600000.0)), 27);
    w.Put(900, 12);  // 90.0 degrees
    w.Put(90, 9);
    w.Put(30, 6);
    w.Put(0, 6);
    w.Put(0, 19);
    return w.Armoured(fill);
}

// The transponder on COM2 opened on the name of the test's own pseudo-terminal: the own
// VDO is position 1 and its fix reaches the NMEA server's RMC, another vessel's VDM fills
// its target slot, and a message typed in the target window and sent is written to the
// transponder as ABM and listed as sent.
TEST_F(AisMessagesWiringTest, TheOwnTransponderOnAPtyFeedsTargetsAndOutputsAndTakesASend) {
    OwnPty pty;
    ASSERT_TRUE(pty.ok()) << "openpty failed";
    // The server's port for this test only, given back also when the test stops early.
    struct ServerPortBack {
        int port = NmeaServerPort;
        ~ServerPortBack() { NmeaServerPort = port; }
    } serverPortBack;
    NmeaServerPort = FreeTcpPort();
    std::ofstream(folder.Path() / "Zavivu.ini") << "[NmeaPort]\nconning_ip=1\nconning_listen=127.0.0.1\n"
                                                << "route_broadcast=127.0.0.1:" << FreeUdpPort() << "\n"
                                                << "[SerialPorts]\nCOM2=" << pty.name() << "\n";
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = kOwnMmsi;
    SettingsRecord.chartset[0] = 1;
    SettingsRecord.port_active[1] = 1;
    SettingsRecord.port_baud[1] = 4;
    SettingsRecord.sensor_port[kSlotAis] = 2;
    SettingsRecord.sensor_port[kSlotPosition1] = 2;
    SettingsRecord.sensor_id[kSlotPosition1] = kCodePositionVDO;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    ASSERT_TRUE(ComPorts[1].opened) << "COM2 on " << pty.name();
    ctree::KeyedFile info;
    ASSERT_EQ(info.Create(InfoFileSet((folder.Path() / "info").string())), ctree::kOk);
    AisFiles.infoFile = &info;
    f.iTimers1Timer3();  // the 1 s watchdog opens the NMEA server
    ASSERT_TRUE(NmeaServerListening());
    TcpClientProbe client;
    ASSERT_TRUE(client.Connect(NmeaServerPort));

    // Own reports and a vessel's, until the vessel has its slot and the server's RMC
    // carries the own fix.
    int fill = 0;
    const std::string own = PositionReportPayload(kOwnMmsi, -40.5, -20.0175, fill);
    const std::string vdo = WithNmeaChecksum("!AIVDO,1,1,,A," + own + "," + std::to_string(fill));
    const std::string vessel = PositionReportPayload(kVesselMmsi, -40.52, -20.0, fill);
    const std::string vdm = WithNmeaChecksum("!AIVDM,1,1,,B," + vessel + "," + std::to_string(fill));
    int vesselSlot = -1;
    ASSERT_TRUE(WaitFor([&] {
        pty.Write(vdo + vdm);
        f.iTimers1Timer1();  // the display tick polls COM2
        for (int slot = 0; slot < TargetTableSize; ++slot)
            if (TargetTable[slot].key == kVesselMmsi && TargetTable[slot].ais.mmsi == kVesselMmsi) vesselSlot = slot;
        return vesselSlot >= 0 &&
               client.ReadUntil(",A,4030.000,S,02001.050,W,", 50).find(",A,4030.000,S,02001.050,W,") !=
                   std::string::npos;
    })) << "slot "
        << vesselSlot << ", from the server: " << client.Received();
    EXPECT_EQ(AisTransponderPort, 1);
    pty.Read();

    // A message to the vessel, typed and sent where the navigator sees "Send".
    SelectedTargetSlot = vesselSlot;
    ArpaDlg->ShowTarget();
    ASSERT_TRUE(WaitFor([] { return ArpaDlg->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(ArpaDlg->btnMess));
    ASSERT_TRUE(testsupport::ClickVisible(ArpaDlg->btnNew));
    ArpaDlg->memoTxt->setFocus();
    QTest::keyClicks(ArpaDlg->memoTxt, QStringLiteral("KEEP CLEAR"));
    ASSERT_TRUE(ArpaDlg->btnSend->isEnabled());
    ASSERT_TRUE(testsupport::ClickVisible(ArpaDlg->btnSend));
    std::string written;
    ASSERT_TRUE(WaitFor(
        [&] {
            written += pty.Read();
            return written.find("\r\n", written.find("!AIABM,")) != std::string::npos;
        },
        30000))
        << written;
    const std::size_t abm = written.find("!AIABM,");
    EXPECT_EQ(written.substr(abm, 22), "!AIABM,1,1,0,244000001") << written;
    // Listed as sent.
    ArpaDlg->btnMess->setChecked(true);
    ArpaDlg->btnMessClick();
    ASSERT_GE(ArpaDlg->cmbMess->count(), 1);
    EXPECT_TRUE(ArpaDlg->cmbMess->itemText(0).contains(QStringLiteral("Tx")))
        << ArpaDlg->cmbMess->itemText(0).toStdString();
    EXPECT_FALSE(ArpaDlg->cmbMess->itemText(0).contains(QStringLiteral("Not sent")));
    ArpaDlg->hide();
}

}  // namespace
