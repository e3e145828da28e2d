// The setup window as the installer uses it: controls found by object name, the files
// written at close, and what the workstation's own loaders read from them afterwards.
#include "setup/TForm1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include "../support/FreshTempFolder.h"
#include "../support/OwnTemporaryFolder.h"
#include "../support/TempProgramFolder.h"
#include "../support/VisibleClick.h"
#include "../support/WholeTexts.h"
#include "../support/WidgetApplication.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/libs/SingleInstance.h"
#include "platform/win/IniFile.h"
#include "setup/CalibrationTools.h"
#include "setup/PortView.h"
#include "setup/SetupManager.h"
#include "setup/TWaitWin.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class SetupFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::EnsureWidgetApplication()); }
    testsupport::OwnTemporaryFolder tmp;
    testsupport::TempProgramFolder folder{"setup-form"};
};

TEST_F(SetupFormTest, EmptyFolderShowsTheNewInstallationAndCloseWritesBothFiles) {
    {
        TForm1 form(SetupManager::CreateDefault());
        form.show();
        EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
        // The sentences that most devices send, so that naming a row's port is enough.
        EXPECT_EQ(Find<QComboBox>(form, "cbPos1")->currentText(), "GGA");
        EXPECT_EQ(Find<QComboBox>(form, "cbCog1")->currentText(), "RMC");
        EXPECT_EQ(Find<QComboBox>(form, "cbHdt1")->currentText(), "HDT");
        EXPECT_EQ(Find<QComboBox>(form, "cbDpt")->currentText(), "DBT");
        EXPECT_EQ(Find<QLineEdit>(form, "edPos1")->text(), "- -");
        EXPECT_EQ(Find<QSpinBox>(form, "seAlarmPort")->value(), 0);  // no alarm relay until wired
        EXPECT_EQ(form.udScreen->WholeValue(), 20);                  // a stored 0 is the usual 20 inch
        EXPECT_TRUE(form.Diagram().MarkersShown());                  // a new installation's ship
        // Track control: every box at its lowest value, the port at 0.
        EXPECT_EQ(Find<QSpinBox>(form, "seCrsDelta")->value(), 5);
        EXPECT_EQ(Find<QSpinBox>(form, "seTrackPort")->value(), 0);
        EXPECT_EQ(SettingsRecord.courseDifferenceLimit, 5);
        EXPECT_EQ(SettingsRecord.maximumRateOfTurn, 2);
        EXPECT_EQ(Find<QLineEdit>(form, "edRotMax")->text(), "20 \u00b0/min.");
        form.close();
    }
    EXPECT_EQ(fs::file_size(folder.Path() / "dta4.res"), SettingsRecordSize);
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"NmeaPort", "ShipData", "MenuSetup", "Dialogs", "Setup"}));
}

// Values set through the pages' controls are what the workstation reads at its start.
TEST_F(SetupFormTest, ValuesSetOnThePagesReachTheWorkstation) {
    {
        TForm1 form(SetupManager::CreateDefault());
        form.show();
        Find<QDoubleSpinBox>(form, "udLength")->setValue(150);
        Find<QDoubleSpinBox>(form, "udWidth")->setValue(24);
        Find<QDoubleSpinBox>(form, "udConningBow")->setValue(75);
        EXPECT_TRUE(form.Diagram().MarkersShown());
        Find<QRadioButton>(form, "rbPos2")->click();
        Find<QSpinBox>(form, "udPort")->setValue(3);
        Find<QComboBox>(form, "cbPos2")->setCurrentIndex(1);  // GGA
        Find<QComboBox>(form, "cbBaud")->setCurrentIndex(2);
        emit Find<QComboBox>(form, "cbBaud")->activated(2);
        Find<QLineEdit>(form, "edTxt2")->setText("Bridge GPS");
        Find<QRadioButton>(form, "rbCog1")->click();
        Find<QSpinBox>(form, "udPort")->setValue(13);
        Find<QRadioButton>(form, "rbUDP")->click();
        auto* port = Find<QLineEdit>(form, "edIpPort");
        port->setText("10110");
        emit port->textEdited("10110");
        Find<QSpinBox>(form, "seCrsDelta")->setValue(20);
        Find<QSpinBox>(form, "seRadiusMin")->setValue(35);
        Find<QSpinBox>(form, "seHDTdifference")->setValue(7);
        // Setup offers up to 12; the workstation clamps to 5 at its start and keeps the
        // record.
        Find<QSpinBox>(form, "seSpeedMin")->setValue(12);
        Find<QSpinBox>(form, "seTrackPort")->setValue(6);
        Find<QLineEdit>(form, "edName")->setText("ZAVIVU");
        form.close();
    }
    RecordLoad outcome = RecordLoad::Missing;
    EXPECT_TRUE(LoadSettingsRecord(&outcome));
    EXPECT_EQ(outcome, RecordLoad::Loaded) << "the workstation would set the record aside";
    ReadSettingsFile();
    EXPECT_EQ(+SettingsRecord.boat_length, 150);
    EXPECT_EQ(+SettingsRecord.boat_width, 24);
    EXPECT_EQ(+SettingsRecord.conn_bow, 75);
    EXPECT_EQ(SettingsRecord.sensor_port[1], 3);
    EXPECT_EQ(SettingsRecord.sensor_id[1], 1);
    EXPECT_EQ(SettingsRecord.port_baud[2], 2);
    EXPECT_EQ(SettingsRecord.port_active[2], 1);
    EXPECT_STREQ(SettingsRecord.sensor_txt[1], "Bridge GPS");
    EXPECT_EQ(SettingsRecord.sensor_port[2], 13);
    EXPECT_STREQ(SettingsRecord.tcp_adr[0], "0.0.0.0");
    EXPECT_EQ(+SettingsRecord.tcp_port[0], 10110);
    EXPECT_EQ(SettingsRecord.port_active[12], 1);
    EXPECT_EQ(SettingsRecord.courseDifferenceLimit, 20);
    EXPECT_EQ(SettingsRecord.minimumTurnRadius, 35);
    EXPECT_GE(+SettingsRecord.defaultTurnRadius, 4);
    EXPECT_EQ(SettingsRecord.headingDifferenceLimit, 7);
    EXPECT_EQ(SettingsRecord.sensor_port[28], 6);
    EXPECT_EQ(SettingsRecord.port_baud[5], 1);
    EXPECT_STREQ(SettingsRecord.name, "ZAVIVU");
    EXPECT_EQ(SettingsRecord.minimumSpeed, 12);
    ClampSettingsRecord();
    EXPECT_EQ(SettingsRecord.minimumSpeed, 5);
}

TEST_F(SetupFormTest, TrackControlBoxes) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    auto* radius = Find<QSpinBox>(form, "seRadiusMin");
    auto* turn = Find<QSpinBox>(form, "seTurnStd");
    radius->setValue(10);
    turn->setValue(1);
    EXPECT_EQ(turn->value(), 1);  // 10 allows 1
    turn->setValue(3);
    radius->setValue(35);
    EXPECT_EQ(turn->value(), 4);  // raised at once, and stored
    EXPECT_EQ(+SettingsRecord.defaultTurnRadius, 4);
    turn->setValue(6);
    radius->setValue(11);
    EXPECT_EQ(turn->value(), 6);
    EXPECT_EQ(turn->minimum(), 2);
    Find<QSpinBox>(form, "udRotMax")->setValue(24);
    EXPECT_EQ(Find<QLineEdit>(form, "edRotMax")->text(), "240 \u00b0/min.");
    auto* wp = Find<QComboBox>(form, "cbWpWarning");
    wp->setCurrentIndex(1);
    EXPECT_EQ(wp->currentText(), " Warning 2 min,  Alarm 30 sec.");
    EXPECT_EQ(SettingsRecord.waypointWarningClass, 1);
    form.close();
}

TEST_F(SetupFormTest, PortPageViewAndNetworkInput) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    Find<QRadioButton>(form, "rbPos2")->click();
    Find<QSpinBox>(form, "udPort")->setValue(13);
    EXPECT_EQ(Find<QLineEdit>(form, "edPos2")->text(), " IP 1");
    auto* page = form.TabSheet1;
    EXPECT_FALSE(Find<QComboBox>(form, "cbBaud")->isVisibleTo(page));
    EXPECT_TRUE(Find<QRadioButton>(form, "rbTCP")->isVisibleTo(page));
    EXPECT_TRUE(Find<QLineEdit>(form, "edTcpIp")->isVisibleTo(page));
    auto* address = Find<QLineEdit>(form, "edTcpIp");
    Find<QRadioButton>(form, "rbUDP")->click();
    EXPECT_EQ(address->text(), "0.0.0.0");
    EXPECT_FALSE(address->isEnabled());
    Find<QRadioButton>(form, "rbTCP")->click();
    EXPECT_TRUE(address->isEnabled());
    EXPECT_EQ(address->text(), "0.0.0.0");

    // The monitor on COM 5 blocks that column's outputs; the alarm control and a row on
    // COM 3 conflict.
    Find<QSpinBox>(form, "seMonitorPort")->setValue(5);
    EXPECT_FALSE(Find<QCheckBox>(form, "ckApb5")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(form, "ckUse5")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(form, "ckApb4")->isEnabled());
    Find<QRadioButton>(form, "rbPos1")->click();
    Find<QSpinBox>(form, "udPort")->setValue(3);
    Find<QSpinBox>(form, "seAlarmPort")->setValue(3);
    EXPECT_TRUE(Find<QLineEdit>(form, "edPos1")->property("conflict").toBool());
    EXPECT_TRUE(Find<QSpinBox>(form, "seAlarmPort")->property("conflict").toBool());
    Find<QSpinBox>(form, "seAlarmPort")->setValue(0);
    EXPECT_FALSE(Find<QLineEdit>(form, "edPos1")->property("conflict").toBool());
    auto* udPort = Find<QSpinBox>(form, "udPort");
    udPort->setValue(40);
    EXPECT_EQ(udPort->value(), 16);
    udPort->setValue(-3);
    EXPECT_EQ(udPort->value(), 0);
    form.close();
}

// The port selector stays where it is while its arrows step a row from the serial ports to
// the network inputs and back (the controls under it change): each click lands on it, and
// the row's port box shows each port's name whole ("COM 1", not "M 1").
TEST_F(SetupFormTest, PortSelectorStaysUnderThePointerBetweenSerialAndNetworkPorts) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(testsupport::ClickVisible(Find<QRadioButton>(form, "rbPos1")));
    auto* udPort = Find<QSpinBox>(form, "udPort");
    ASSERT_EQ(udPort->value(), 0);
    QStyleOptionSpinBox option;
    option.initFrom(udPort);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = true;
    const QPoint upAt = udPort->mapToGlobal(
        udPort->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, udPort).center());
    const QPoint downAt = udPort->mapToGlobal(
        udPort->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, udPort).center());
    struct Step {
        const char* name;
        QPoint at;
        int from, to;
    } steps[] = {{"up through the serial ports", upAt, 0, 12},
                 {"up to the network inputs", upAt, 12, 16},
                 {"down to the serial ports", downAt, 16, 11}};
    for (const Step& step : steps) {
        for (int value = step.from; value != step.to; value += (step.to > step.from ? 1 : -1)) {
            SCOPED_TRACE(std::string(step.name) + " at port " + std::to_string(value));
            ASSERT_TRUE(testsupport::ClickVisibleAt(udPort, udPort->mapFromGlobal(step.at)));
            QCoreApplication::processEvents();
            ASSERT_EQ(udPort->value(), value + (step.to > step.from ? 1 : -1));
            const QLineEdit* box = Find<QLineEdit>(form, "edPos1");
            const QMargins margins = box->textMargins();
            // The frame each side and the editor's own two pixels each side.
            const int room = box->width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) -
                             margins.left() - margins.right() - 4;
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), room) << box->text().toStdString();
        }
    }
    EXPECT_EQ(Find<QLineEdit>(form, "edPos1")->text(), "COM 11");
    EXPECT_TRUE(Find<QComboBox>(form, "cbBaud")->isVisible());
    form.close();
}

// A press where the installer sees a row's port box or fixed sentence selects the row;
// a long received sentence is cut at the panel's edge instead of widening the window.
TEST_F(SetupFormTest, RowPartsSelectTheRowAndLongLinesKeepTheWindowSize) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    QCoreApplication::processEvents();
    struct Part {
        const char* part;
        const char* radio;
    };
    const Part parts[] = {{"edPos2", "rbPos2"}, {"edHdt1", "rbHdt1"}, {"lbTtm1", "rbTtm1"},
                          {"edRsd2", "rbRsd2"}, {"lbAis", "rbAis"},   {"lbRte", "rbRte"}};
    for (const Part& p : parts) {
        QWidget* part = Find<QWidget>(form, p.part);
        ASSERT_NE(part, nullptr);
        const QPoint centre = part->rect().center();
        EXPECT_EQ(QApplication::widgetAt(part->mapToGlobal(centre)), part) << p.part << " is covered";
        QTest::mouseClick(part, Qt::LeftButton, {}, centre);
        EXPECT_TRUE(Find<QRadioButton>(form, p.radio)->isChecked()) << p.part;
    }

    const int width = form.width();
    form.Monitor().parser.showLine("$GPRMC," + std::string(293, '9'));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.width(), width);
    form.close();
}

TEST_F(SetupFormTest, ChartPageShowsPicturesAndAPlainMonitorNotice) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    form.PageControl1->setCurrentWidget(form.TabSheet3);
    EXPECT_EQ(Find<QPushButton>(form, "btnInstallMaps")->text(), QString::fromUtf8("Install or update charts\u2026"));
    for (const char* name : {"imgMapsInstalled", "imgCDReadValid", "imgCDReadError"}) {
        auto* picture = Find<QLabel>(form, name);
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
        EXPECT_TRUE(picture->text().isEmpty()) << name;
    }
    EXPECT_NE(Find<QLabel>(form, "imgCDReadValid")->pixmap().toImage(),
              Find<QLabel>(form, "imgCDReadError")->pixmap().toImage());
    // No monitor control line (an ordinary monitor): said in the window's own colours.
    ASSERT_EQ(SettingsRecord.sensor_port[kMonitorSlot], 0);
    EXPECT_EQ(Find<QLabel>(form, "lblMonitorStatus")->text(), "No serial line to monitor!");
    EXPECT_TRUE(Find<QFrame>(form, "PanelMonitorStatus")->styleSheet().isEmpty());
    form.close();
}

// A new installation with no calibration file: once the installer names the monitor's
// control line, the Misc page says on red that no calibration was performed, whatever
// monitor type the display reports.
TEST_F(SetupFormTest, AMonitorLineWithoutACalibrationFileSaysCalibrationNotPerformed) {
    struct Case {
        const char* name;
        const char* displayType;  // nullptr: no display-type file
    } cases[] = {{"no monitor type", nullptr}, {"a known monitor type", "JH19T14 MMD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.Path() / kColorFolder);
        if (c.displayType != nullptr) {
            fs::create_directories(folder.Path() / kColorFolder);
            std::ofstream(folder.Path() / kColorFolder / kDisplayTypeFile) << c.displayType << "\r\n";
        }
        TForm1 form(SetupManager::CreateDefault());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.PageControl1->setCurrentWidget(form.TabSheet1);
        // "Monitor ctrl COM 1", typed into its box.
        auto* port = Find<QSpinBox>(form, "seMonitorPort");
        QTest::mouseClick(port, Qt::LeftButton);
        port->selectAll();
        QTest::keyClicks(port, "1");
        ASSERT_EQ(port->value(), 1);
        QTabBar* tabs = form.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form.PageControl1->indexOf(form.TabSheet3)).center());
        ASSERT_EQ(form.PageControl1->currentWidget(), form.TabSheet3);
        EXPECT_EQ(Find<QLabel>(form, "lblMonitorStatus")->text(), "Calibration not performed!");
        EXPECT_TRUE(Find<QFrame>(form, "PanelMonitorStatus")->styleSheet().contains("#ff0000"));
        form.close();
    }
}

TEST_F(SetupFormTest, WaitWindowShowsItsWholeTextAndPicture) {
    TWaitWin wait;
    const QString text =
        "The chart Database is being copied to harddisk and registered. This operation may take a few minutes, "
        "please wait.";
    wait.ShowWith("Installing World(12)", text);
    QCoreApplication::processEvents();
    ASSERT_FALSE(wait.Image1->pixmap().isNull());
    EXPECT_TRUE(wait.Image1->isVisible());
    for (QLabel* label : {wait.WaitHeader, wait.WaitText}) {
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.height(), label->height()) << label->objectName().toStdString();
        // As the label itself lays its lines out, the last one ("please wait.") too.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->objectName().toStdString();
        EXPECT_LE(needed.width(), label->width()) << label->objectName().toStdString();
        EXPECT_TRUE(wait.rect().contains(label->geometry())) << label->objectName().toStdString();
    }
    wait.hide();
}

TEST_F(SetupFormTest, DefaultsSaveAndRestore) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    Find<QDoubleSpinBox>(form, "udLength")->setValue(90);
    SettingsRecord.PastTrackIndex = 5;
    SettingsRecord.PastTrackRing[3].lat = 77;
    emit Find<QPushButton>(form, "btnSaveDefaults")->clicked();
    EXPECT_EQ(fs::file_size(folder.Path() / "dta4.setup"), SettingsRecordSize);
    emit Find<QPushButton>(form, "btnTrackErase")->clicked();
    EXPECT_EQ(+SettingsRecord.PastTrackRing[3].lat, 0);
    Find<QDoubleSpinBox>(form, "udLength")->setValue(60);
    emit Find<QPushButton>(form, "btnReadDefaults")->clicked();
    EXPECT_EQ(Find<QDoubleSpinBox>(form, "udLength")->value(), 90);
    EXPECT_EQ(+SettingsRecord.PastTrackRing[3].lat, 77);
    form.close();
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadInteger("ShipData", "boat_length", 0), 90);
}

QProcessEnvironment Environment(const fs::path& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVIVU_HOME", QString::fromStdString(home.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZAVIVU_MESSAGEBOX_ANSWER", "ok");
    return env;
}

TEST_F(SetupFormTest, ExclusionByTitle) {
    struct Case {
        const char* what;
        const char* heldTitle;
        const char* expectedError;  // in the trace; nullptr: none
    } cases[] = {
        {"a second setup ends at once, silently", kSetupProgramTitle, nullptr},
        {"beside the workstation", kMainProgramTitle, "Error !: Stop Ruruza and try again!"},
        {"beside the other edition", kOtherEditionTitle, "Error !: Stop Ruruza and try again!"},
    };
    for (const Case& c : cases) {
        TitleHold held;
        ASSERT_TRUE(held.Take(c.heldTitle)) << c.what;
        QProcess program;
        program.setProcessEnvironment(Environment(folder.Path()));
        program.start(SETUP_PATH, {});
        ASSERT_TRUE(program.waitForStarted(60000)) << c.what;
        // Serve the title's probes until the program ends.
        QElapsedTimer clock;
        clock.start();
        while (program.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
            QCoreApplication::processEvents();
            program.waitForFinished(20);
        }
        ASSERT_EQ(program.state(), QProcess::NotRunning) << c.what;
        EXPECT_EQ(program.exitCode(), 0) << c.what;
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        if (c.expectedError) {
            EXPECT_TRUE(errors.contains(c.expectedError)) << c.what << ": " << errors.toStdString();
        } else {
            EXPECT_FALSE(errors.contains("MessageBox")) << c.what << ": " << errors.toStdString();
        }
        EXPECT_FALSE(fs::exists(folder.Path() / "dta4.res")) << c.what << ": no settings file is touched";
        EXPECT_FALSE(IsTitleHeld(kSetupProgramTitle) && c.heldTitle != std::string(kSetupProgramTitle)) << c.what;
    }
}

// Set in the copy of this binary that stands as a running workstation: the program
// folder it holds.
constexpr char kHolderRun[] = "ZAVIVU_TEST_WORKSTATION_HOLDER";

// The setup started with another temporary folder than the workstation's (another
// session, another user) finds the workstation by the program folder it holds, whether
// the folder's server answers or only its lock tells (a workstation in another network
// namespace), and refuses as it does beside the workstation's title. A lock file a killed
// workstation left holds nothing.
TEST_F(SetupFormTest, ASetupWithAnotherTemporaryFolderFindsTheWorkstationOnItsFolder) {
    if (const char* held = std::getenv(kHolderRun)) {
        // The holder copy: the folder and the title taken as the workstation's start takes
        // them, held until the stop file appears.
        FolderHold hold;
        TitleHold title;
        ASSERT_TRUE(hold.Take(held, kMainProgramTitle));
        ASSERT_TRUE(title.Take(kMainProgramTitle));
        std::printf("holding\n");
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        while (!fs::exists(fs::path(held) / "stop-holder") && clock.elapsed() < 180000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return;
    }
    struct Case {
        const char* what;
        bool ownNetwork;  // the workstation in a network namespace of its own
        bool killed;      // killed before the setup starts
    } cases[] = {
        {"a workstation on the folder", false, false},
        {"a workstation whose server cannot be reached", true, false},
        {"a killed workstation", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder.Path() / "stop-holder");
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHolderRun, QString::fromStdString(folder.Path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        holder.setProcessEnvironment(env);
        const QStringList self = {
            QCoreApplication::applicationFilePath(),
            "--gtest_filter=SetupFormTest.ASetupWithAnotherTemporaryFolderFindsTheWorkstationOnItsFolder"};
        if (c.ownNetwork)
            holder.start("unshare", QStringList{"--user", "--map-root-user", "--net"} + self);
        else
            holder.start(self.front(), self.mid(1));
        ASSERT_TRUE(holder.waitForStarted(60000));
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains("holding") && holder.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
            holder.waitForReadyRead(50);
            said += holder.readAllStandardOutput();
        }
        if (c.ownNetwork && !said.contains("holding"))
            GTEST_SKIP() << "no user and network namespace here: " << holder.readAllStandardError().toStdString();
        ASSERT_TRUE(said.contains("holding")) << said.toStdString();
        if (c.killed) {
            holder.kill();
            ASSERT_TRUE(holder.waitForFinished(60000));
            ASSERT_TRUE(fs::exists(FolderLockFile(folder.Path(), kMainProgramTitle))) << "the lock file stays";
        }

        testsupport::FreshTempFolder otherTmp("zavivu-othertmp");
        QProcessEnvironment setupEnv = Environment(folder.Path());
        setupEnv.insert("TMPDIR", QString::fromStdString(otherTmp.Path().string()));
        QProcess program;
        program.setProcessEnvironment(setupEnv);
        program.start(SETUP_PATH, {});
        ASSERT_TRUE(program.waitForStarted(60000));
        // A setup that runs loads its window at its first show.
        clock.restart();
        while (program.state() != QProcess::NotRunning && !fs::exists(folder.Path() / "Charts") &&
               clock.elapsed() < 120000)
            program.waitForFinished(50);
        const bool refused = program.state() == QProcess::NotRunning;
        if (!refused) {
            program.terminate();
            ASSERT_TRUE(program.waitForFinished(60000));
        }
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(refused, !c.killed) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(errors.contains("Error !: Stop Ruruza and try again!"), !c.killed) << errors.toStdString();
        if (!c.killed) EXPECT_FALSE(fs::exists(folder.Path() / "dta4.res")) << "no settings file is touched";

        std::ofstream(folder.Path() / "stop-holder") << "";
        if (holder.state() != QProcess::NotRunning) ASSERT_TRUE(holder.waitForFinished(60000));
        fs::remove_all(folder.Path() / "Charts");
        fs::remove(folder.Path() / "dta4.res");
    }
}

// SIGTERM closes the window as its close button does: the settings are written.
TEST_F(SetupFormTest, TerminationSignalSavesTheSettings) {
    QProcess program;
    program.setProcessEnvironment(Environment(folder.Path()));
    program.start(SETUP_PATH, {});
    ASSERT_TRUE(program.waitForStarted(60000));
    QElapsedTimer clock;
    clock.start();
    while (!IsTitleHeld(kSetupProgramTitle) && clock.elapsed() < 120000 && program.state() != QProcess::NotRunning) {
        program.waitForFinished(50);
    }
    ASSERT_TRUE(IsTitleHeld(kSetupProgramTitle));
    // The window loads at its first show; give it that moment before the signal.
    clock.restart();
    while (!fs::exists(folder.Path() / "Charts") && clock.elapsed() < 60000) program.waitForFinished(50);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fs::file_size(folder.Path() / "dta4.res"), SettingsRecordSize);
    EXPECT_TRUE(fs::exists(folder.Path() / "Zavivu.ini"));
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

int FreeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

int FreeTcpPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the window's ticks until `done`, within a generous bound.
template <typename Done>
bool TickUntil(TForm1& form, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        form.Timer1Timer();
        if (done()) return true;
    }
    return false;
}

void SendUdp(int port, const std::string& bytes) {
    QProcess socat;
    socat.start("socat", {"-u", "-", QString("UDP-SENDTO:127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(socat.waitForStarted(10000)) << "socat is needed (scripts/install-deps)";
    socat.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socat.closeWriteChannel();
    ASSERT_TRUE(socat.waitForFinished(30000));
}

// A network input under test with socat as the peer: UDP receptions of 8 bytes are
// dropped, 9 starting with "$" reach the panel; a refused TCP connection shows its code.
TEST_F(SetupFormTest, NetworkInputTestWithAPeer) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    // Past the port view's delayed refresh after the show, which closes a test socket.
    for (int tick = 0; tick < 3; ++tick) form.Timer1Timer();
    Find<QRadioButton>(form, "rbPos1")->click();
    Find<QSpinBox>(form, "udPort")->setValue(13);
    Find<QRadioButton>(form, "rbUDP")->click();
    const int port = FreeUdpPort();
    auto* portBox = Find<QLineEdit>(form, "edIpPort");
    portBox->setText(QString::number(port));
    emit portBox->textEdited(portBox->text());
    emit Find<QPushButton>(form, "btnTestIp")->clicked();
    auto* tx1 = Find<QLabel>(form, "Tx1");
    auto* tx14 = Find<QLabel>(form, "Tx14");
    auto* tx15 = Find<QLabel>(form, "Tx15");
    EXPECT_EQ(tx15->text(), "wsListening");
    SendUdp(port, "$GPZDA,\r");   // 8 bytes
    SendUdp(port, "$HEHDT,1\r");  // 9 bytes
    ASSERT_TRUE(TickUntil(form, [&] { return !tx1->text().isEmpty(); }));
    EXPECT_EQ(tx1->text(), "$HEHDT,1");
    EXPECT_TRUE(Find<QLabel>(form, "Tx2")->text().isEmpty());

    Find<QRadioButton>(form, "rbTCP")->click();
    auto* address = Find<QLineEdit>(form, "edTcpIp");
    address->setText("127.0.0.1");
    emit address->textEdited(address->text());  // closes the listening socket
    portBox->setText(QString::number(FreeTcpPort()));
    emit portBox->textEdited(portBox->text());
    emit Find<QPushButton>(form, "btnTestIp")->clicked();
    ASSERT_TRUE(TickUntil(form, [&] { return !tx14->text().isEmpty(); }));
    EXPECT_EQ(tx14->text(), "Error 10061 - Connection refused");
    form.close();
}

// Sentences longer than the panel is wide, received on the network input under test,
// show whole on their panel lines: broken at any character, each line as tall as its
// text, the lines scrolling where the panel is too short for all of them.
TEST_F(SetupFormTest, LongSentencesOnAMonitoredPortShowWhole) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(
        testsupport::ClickVisibleAt(form.PageControl1->tabBar(), form.PageControl1->tabBar()->tabRect(0).center()));
    ASSERT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
    for (int tick = 0; tick < 3; ++tick) form.Timer1Timer();
    ASSERT_TRUE(testsupport::ClickVisible(Find<QRadioButton>(form, "rbPos1")));
    auto* portNumber = Find<QSpinBox>(form, "udPort");
    portNumber->setFocus();
    while (portNumber->value() < 13) QTest::keyClick(portNumber, Qt::Key_Up);
    // Past the port view's delayed refresh, which shows the input's stored address.
    for (int tick = 0; tick < 10; ++tick) form.Timer1Timer();
    // On its indicator: the button is wider than its caption, and a click beside that misses.
    auto* udp = Find<QRadioButton>(form, "rbUDP");
    ASSERT_TRUE(testsupport::ClickVisibleAt(udp, QPoint(8, udp->height() / 2)));
    ASSERT_TRUE(udp->isChecked());
    const int port = FreeUdpPort();
    auto* portBox = Find<QLineEdit>(form, "edIpPort");
    ASSERT_TRUE(testsupport::ClickVisible(portBox));
    portBox->selectAll();
    QTest::keyClicks(portBox, QString::number(port));
    ASSERT_TRUE(testsupport::ClickVisible(Find<QPushButton>(form, "btnTestIp")));
    ASSERT_EQ(Find<QLabel>(form, "Tx15")->text(), "wsListening");

    const auto sentence = [](const std::string& body) {
        unsigned sum = 0;
        for (const char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
        char check[4];
        std::snprintf(check, sizeof check, "*%02X", sum);
        return body + check;
    };
    const std::string fields =
        ",3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45,15,33,121,40,"
        "17,51,037,44,19,12,276,38,22,64,190,47";
    std::vector<std::string> sent;
    for (const char* header : {"$GPGSV", "$GLGSV", "$GAGSV", "$GBGSV", "$GQGSV", "$GNGSV"})
        sent.push_back(sentence(header + fields));
    std::string bytes;
    for (const std::string& s : sent) bytes += s + "\r\n";
    SendUdp(port, bytes);
    QLabel* lines[6];
    for (int i = 0; i < 6; ++i) lines[i] = Find<QLabel>(form, ("Tx" + std::to_string(i + 1)).c_str());
    ASSERT_TRUE(TickUntil(form, [&] { return !lines[5]->text().isEmpty(); }));
    // The panel's layout gives each line the height its new text asks for (posted layout
    // requests, one level at a time).
    QTest::qWaitFor([&] {
        return std::all_of(std::begin(lines), std::end(lines),
                           [](const QLabel* l) { return l->height() >= l->heightForWidth(l->width()); });
    });
    auto* scroll = Find<QScrollArea>(form, "scPanel13");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(sent[static_cast<std::size_t>(i)]);
        QLabel* line = lines[i];
        EXPECT_EQ(line->text().toStdString(), sent[static_cast<std::size_t>(i)]);
        const QFontMetrics metrics(line->font());
        const QRect room = line->contentsRect();
        ASSERT_GT(metrics.horizontalAdvance(line->text()), room.width()) << "short enough for one line";
        const QRect whole = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                 Qt::TextWrapAnywhere | Qt::AlignLeft, line->text());
        EXPECT_LE(whole.width(), room.width());
        EXPECT_LE(whole.height(), room.height()) << "the panel line is shorter than its sentence";
        // Scrolled to, the whole line is in sight in the panel.
        scroll->ensureWidgetVisible(line, 0, 0);
        QCoreApplication::processEvents();
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    }
    EXPECT_TRUE(form.rect().contains(QRect(scroll->mapTo(&form, QPoint(0, 0)), scroll->size())));
    form.close();
}

// The walk over setup's pages: each page brought to the front by its tab, its captions,
// hints and titles words, and every text whole in its rectangle in the face in use.
// The second station's address is optional: an empty box is never marked; a typed one is
// marked red exactly while the caption says this machine has no network to reach it.
TEST_F(SetupFormTest, ExportAddressIsMarkedOnlyWhenGivenWithoutANetwork) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const bool noNetwork = form.windowTitle().contains(QStringLiteral("No network connection!"));
    auto* box = Find<QLineEdit>(form, "edExportIp");
    const auto red = [box] { return box->styleSheet().contains(QStringLiteral("#ff0000")); };
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    ASSERT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(red()) << "an empty optional box";
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(red(), noNetwork);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_FALSE(red()) << "emptied again";
    form.close();
}

// Where the installer gives the second station's address, the setup program says that the
// station link takes the shipped FTP password and where to set the ship's own; with one
// set in StationLink.ini, or no second station, it says nothing.
TEST_F(SetupFormTest, TheShippedFtpPasswordIsToldWhereTheSecondStationIsGiven) {
    struct Case {
        const char* name;
        const char* user;  // nullptr: no StationLink.ini
        const char* password;
        const char* address;
        bool told;
    };
    const Case cases[] = {
        {"no file yet", nullptr, nullptr, "10.0.0.2", true},
        {"the file the workstation wrote", "P%t28H3", "5RbW$m!", "10.0.0.2", true},
        {"an empty password", "bridge", "", "10.0.0.2", true},
        {"the ship's own password", "bridge", "s3cret-pass", "10.0.0.2", false},
        {"no second station", nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.Path() / "StationLink.ini";
        std::error_code ec;
        fs::remove(file, ec);
        if (c.user != nullptr) {
            platform::IniFile ini(file);
            ini.WriteString("StationLink", "ftp_user", c.user);
            ini.WriteString("StationLink", "ftp_password", c.password);
            ASSERT_TRUE(ini.Save());
        }
        TForm1 form(SetupManager::CreateDefault());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.PageControl1->setCurrentWidget(form.TabSheet2);
        auto* box = Find<QLineEdit>(form, "edExportIp");
        auto* note = Find<QLabel>(form, "txLinkPassword");
        ASSERT_TRUE(box != nullptr && note != nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromLatin1(c.address));
        EXPECT_EQ(note->isVisible(), c.told);
        if (c.told) {
            EXPECT_TRUE(note->text().contains(QStringLiteral("ftp_password")) &&
                        note->text().contains(QStringLiteral("StationLink.ini")))
                << note->text().toStdString();
            for (const std::string& line : testsupport::TextFindings(&form))
                EXPECT_EQ(line.find("txLinkPassword"), std::string::npos) << line;
        }
        form.close();
    }
}

// The caption tells the installer the station's own address, as the system's network tool
// lists it, and claims no network only when the station has none.
TEST_F(SetupFormTest, CaptionNamesTheStationsOwnNetworkAddress) {
    QProcess ip;
    ip.start(QStringLiteral("ip"),
             {QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show"),
              QStringLiteral("up"), QStringLiteral("scope"), QStringLiteral("global")});
    ASSERT_TRUE(ip.waitForFinished(10000)) << "the ip command (iproute2) is needed";
    QStringList ours;
    for (const QString& line : QString::fromLocal8Bit(ip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(' ');
        const qsizetype at = fields.indexOf(QStringLiteral("inet"));
        if (at >= 0 && at + 1 < fields.size()) ours << fields[at + 1].section('/', 0, 0);
    }
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString caption = form.windowTitle();
    if (ours.isEmpty()) {
        EXPECT_TRUE(caption.contains(QStringLiteral("No network connection!"))) << caption.toStdString();
    } else {
        EXPECT_FALSE(caption.contains(QStringLiteral("No network connection!"))) << caption.toStdString();
        EXPECT_TRUE(caption.contains(ours.front())) << caption.toStdString() << " lacks " << ours.front().toStdString();
    }
    form.close();
}

TEST_F(SetupFormTest, EveryPageShowsWordsAndWholeTexts) {
    TForm1 form(SetupManager::CreateDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::vector<std::string> findings;
    for (int page = 0; page < form.PageControl1->count(); ++page) {
        form.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        for (const std::string& line : testsupport::TextFindings(&form))
            findings.push_back(form.PageControl1->tabText(page).toStdString() + ": " + line);
    }
    EXPECT_TRUE(findings.empty()) << testsupport::Joined(findings);
    form.close();
}

}  // namespace
}  // namespace setup
