// The Setup page: chart sets, draught, time zone, service actions, the function-key
// panel, the partner route program and the chart sets stored by name.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include "../../support/TypedKeys.h"
#include "../../support/VisibleClick.h"
#include "AppTestSupport.h"
#include "chartdisplay/ControlKeyboard.h"
#include "frame/app/MainLoop.h"
#include "frame/app/PartnerRouteProgram.h"
#include "frame/app/SetupPageValues.h"
#include "frame/app/TUpDown.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "platform/libs/TypedNumber.h"
#include "platform/win/IniFile.h"

namespace fs = std::filesystem;

using testsupport::ClickVisible;
using testsupport::ClickVisibleAt;

namespace {

// Keeps the test process's time zone as it was.
class TimeZoneGuard {
public:
    TimeZoneGuard() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~TimeZoneGuard() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Counts the tool-tip events that reach it.
class TipCounter : public QWidget {
public:
    int tips = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++tips;
        return QWidget::event(e);
    }
};

// Whether a process still runs (a finished one that nobody reaped has no command line).
bool ProcessRuns(std::int64_t pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    return in.peek() != std::ifstream::traits_type::eof();
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class SetupPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        SettingsRecord.draught_max = 50;
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
        ChartSetNames.clear();
    }

    // Starts the main window over the databases with the chart set flags of `ticked`
    // and, when given, this settings file.
    TForm1& Start(const std::vector<std::string>& databases, const std::vector<int>& ticked,
                  const std::string& settingsFile = "") {
        script.databases = databases;
        for (int k : ticked) SettingsRecord.chartset[k] = 1;
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        if (!settingsFile.empty()) std::ofstream(folder.Path() / "Zavivu.ini") << settingsFile;
        TForm1& f = OpenMainWindow(form);
        EXPECT_TRUE(RunStartup(f));
        script.calls.clear();
        return f;
    }

    // Before each row of a table: the window and settings file of the row before gone, the
    // globals and the settings record as a new start finds them.
    void FreshRow() {
        form.reset();
        std::error_code ec;
        fs::remove(folder.Path() / "Zavivu.ini", ec);
        ResetAppGlobals();
        ResetDisplayGlobals();
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
    }

    QListWidgetItem* ChartSet(const char* text) {
        const auto found = form->cklDataSet->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text;
        return found.isEmpty() ? nullptr : found.front();
    }

    // The Safe page's "Non-ENC dangers" box, or a stand-in where that page has none.
    QCheckBox* WorldCheck() {
        if (form->ckWorldCheck == nullptr) {
            form->ckWorldCheck = new QCheckBox(form->TabSafety);
            form->ckWorldCheck->setObjectName(QStringLiteral("ckWorldCheck"));
        }
        return form->ckWorldCheck;
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(SetupPageTest, WorldAndProfessionalExcludeEachOther) {
    Start({"World", "Professional+", "Demo"}, {2});
    ChartSet("World")->setCheckState(Qt::Checked);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"AddBase World"}));

    script.calls.clear();
    ChartSet("Professional+")->setCheckState(Qt::Checked);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"AddBase Professional+", "RemoveBase World"}));
    EXPECT_EQ(ChartSet("World")->checkState(), Qt::Unchecked);

    script.calls.clear();
    ChartSet("World")->setCheckState(Qt::Checked);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"AddBase World", "RemoveBase Professional+"}));
    EXPECT_EQ(ChartSet("Professional+")->checkState(), Qt::Unchecked);

    // Stored by place and by name.
    EXPECT_EQ(+SettingsRecord.chartset[0], 1);
    EXPECT_EQ(+SettingsRecord.chartset[1], 0);
    EXPECT_EQ(+SettingsRecord.chartset[2], 1);
    EXPECT_EQ(ChartSetNames, (std::vector<std::string>{"World", "Demo"}));
}

TEST_F(SetupPageTest, OnlyWorldLoadedTicksAndLocksNonEncDangers) {
    Start({"World", "Demo"}, {0, 1});
    QCheckBox* worldCheck = WorldCheck();
    worldCheck->setChecked(false);
    SettingsRecord.ag_world = 0;

    ChartSet("Demo")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"RemoveBase Demo"}));
    EXPECT_TRUE(worldCheck->isChecked());
    EXPECT_FALSE(worldCheck->isEnabled());
    EXPECT_EQ(+SettingsRecord.ag_world, 1);

    ChartSet("Demo")->setCheckState(Qt::Checked);
    EXPECT_TRUE(worldCheck->isEnabled());
}

TEST_F(SetupPageTest, UntickingTheLastChartSetTicksItAgain) {
    Start({"Demo", "Other"}, {0});
    ChartSet("Demo")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ChartSet("Demo")->checkState(), Qt::Checked);
    EXPECT_TRUE(script.calls.empty()) << "the last chart set was unloaded";
    EXPECT_EQ(+SettingsRecord.chartset[0], 1);
}

TEST_F(SetupPageTest, DraughtStepsByADecimetreRaisesTheSafetyContourAndStopsAt50) {
    TForm1& f = Start({"Demo"}, {0});
    struct Case {
        const char* name;
        int draughtDm;  // before the step up
        int safety;     // before the step up
        int draughtAfterDm;
        int wholeMetresAfter;  // the record's draught: rounded up
        int safetyAfter;
    } cases[] = {
        {"reaching the contour raises it to the next entry", 129, 10, 130, 13, 16},
        {"a part metre counts as the whole metre above", 120, 13, 121, 13, 16},
        {"below the contour leaves it", 110, 16, 111, 12, 16},
        {"meeting an entry keeps that entry", 99, 10, 100, 10, 10},
        {"the draught stops at 50", 500, 50, 500, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDraughtDm(SettingsRecord, c.draughtDm);
        SettingsRecord.safety = static_cast<std::int16_t>(c.safety);
        f.udDraught->SetPosition(c.draughtDm);
        f.udDraught->Step(1);
        EXPECT_EQ(f.udDraught->Position(), c.draughtAfterDm);
        EXPECT_EQ(ShipDraughtsDm.draughtDm, c.draughtAfterDm);
        EXPECT_EQ(+SettingsRecord.draught, c.wholeMetresAfter);
        EXPECT_EQ(+SettingsRecord.safety, c.safetyAfter);
        if (c.draughtAfterDm != c.draughtDm) {
            EXPECT_EQ(f.edDraught->text(), QStringLiteral("%1 m").arg(c.draughtAfterDm / 10.0, 0, 'f', 1));
        }
    }
}

// The draught and the position offsets as the navigator types them on the shown page:
// taken in the unit shown, or refused with a message naming the field.
TEST_F(SetupPageTest, TypedDraughtAndOffsetsAreTakenOrRefusedAloud) {
    TForm1& f = Start({"Demo"}, {0});
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(testsupport::ShowActive(&f));
    // The pages as the officer opens them: with the Tools button on a narrow screen, then
    // the Setup tab.
    if (!f.ToolDlg->isVisible()) ASSERT_TRUE(ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
    ASSERT_TRUE(f.ToolDlg->isVisible());
    QTabBar* tabs = f.ToolDlg->tabBar();
    ASSERT_TRUE(ClickVisibleAt(tabs, tabs->tabRect(TForm1::kPageSetup).center()));
    ASSERT_EQ(f.ToolDlg->currentIndex(), TForm1::kPageSetup);
    TraceCapture trace;
    BoxRecorder boxes;
    const struct Case {
        const char* typed;
        Qt::Key end;
        int draughtDm;        // after the entry
        const char* refusal;  // part of the box's text; null: taken
    } cases[] = {
        {"4.5", Qt::Key_Return, 45, nullptr},
        {"2,5", Qt::Key_Tab, 25, nullptr},
        {"75", Qt::Key_Return, 25, "Draught: \"75\" is not taken.\nType a value from 1.0 to 50.0 m"},
        {"abc", Qt::Key_Return, 25, "Draught: \"abc\""},
        {"3.25", Qt::Key_Tab, 25, "with at most 1 decimal"},
        {"4.5 m", Qt::Key_Return, 45, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.boxes.clear();
        ASSERT_TRUE(ClickVisible(f.edDraught));
        ASSERT_TRUE(f.edDraught->hasFocus());
        f.edDraught->selectAll();
        testsupport::TypeKeys(f.edDraught, QString::fromLatin1(c.typed));
        testsupport::EndEntry(f.edDraught, c.end);
        EXPECT_EQ(ShipDraughtsDm.draughtDm, c.draughtDm);
        EXPECT_EQ(f.edDraught->text(), QStringLiteral("%1 m").arg(c.draughtDm / 10.0, 0, 'f', 1));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_NE(boxes.boxes[0].text.find(c.refusal), std::string::npos) << boxes.boxes[0].text;
            EXPECT_GE(trace.IndexOf(std::string("<MessageBox> ") + kNumberRefusalCaption + ": Draught:"), 0);
        }
    }
    EXPECT_EQ(+SettingsRecord.draught, 5);  // 4.5 m: whole metres rounded up
    // The arrows step a decimetre.
    ASSERT_TRUE(ClickVisible(f.udDraught->findChild<QToolButton*>(QStringLiteral("up"))));
    EXPECT_EQ(f.edDraught->text(), QStringLiteral("4.6 m"));

    // The offset boxes take only their own letters; anything else is refused aloud.
    ASSERT_TRUE(ClickVisible(f.btnPosOffset));
    ASSERT_TRUE(f.mePosOffsN->isVisible());
    OwnShipState.manualOffsetLat = 0.0;
    OwnShipState.manualOffsetLon = 0.0;
    boxes.boxes.clear();
    ASSERT_TRUE(ClickVisible(f.mePosOffsN));
    f.mePosOffsN->setCursorPosition(0);
    testsupport::TypeKeys(f.mePosOffsN, QStringLiteral("06.00E"));
    testsupport::EndEntry(f.mePosOffsN, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLon, 0.0);
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLat, 0.0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Offset N/S"), std::string::npos);
    EXPECT_EQ(f.mePosOffsN->text(), QStringLiteral("00.00' N"));
    boxes.boxes.clear();
    ASSERT_TRUE(ClickVisible(f.mePosOffsE));
    f.mePosOffsE->setCursorPosition(0);
    testsupport::TypeKeys(f.mePosOffsE, QStringLiteral("06.00W"));
    testsupport::EndEntry(f.mePosOffsE, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLon, -0.1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SetupPageTest, TimeZoneTextsAndTheProcessZone) {
    TimeZoneGuard keep;
    TForm1& f = Start({"Demo"}, {0});
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "+00:00"}, {7, "+01:10"}, {-3, " -00:30"}, {-5, " -00:50"}, {-6, " -01:00"}, {-14, " -02:20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TimeMarker = 0;
        EXPECT_TRUE(f.udTimeZoneChangingEx(c.value));
        EXPECT_EQ(f.edTimeZone->text().toStdString(), c.text);
        EXPECT_EQ(+SettingsRecord.time_zone, c.value);
        EXPECT_EQ(ProcessTimeZoneBias(), c.value * 10) << "the process runs in the chosen zone";
        if (c.value != 0) {
            EXPECT_EQ(TimeMarker, -999);
        }
    }

    // While the settings are applied the process's zone goes into the setting instead.
    ASSERT_TRUE(SetProcessTimeZone(-60));
    const std::string zone = std::getenv("TZ");
    FormsReady = false;
    f.udTimeZoneChangingEx(7);
    FormsReady = true;
    EXPECT_EQ(+SettingsRecord.time_zone, -6);
    EXPECT_EQ(f.edTimeZone->text(), QStringLiteral(" -01:00"));
    EXPECT_EQ(std::getenv("TZ"), zone);
}

TEST_F(SetupPageTest, ServiceActionOneSendsMonitorCommandsFromATimer) {
    TForm1& f = Start({"Demo"}, {0});
    std::vector<int> sent;
    f.SendMonitorCommand = [&sent](int command) { sent.push_back(command); };
    f.cmbAux->setCurrentIndex(kServiceMonitorCommands);
    // The handler has returned: only the first command went out, the rest follow.
    EXPECT_EQ(sent, (std::vector<int>{12}));
    EXPECT_EQ(f.cmbAux->currentIndex(), 0);
    ASSERT_TRUE(WaitFor([&] { return !f.MonitorCommandsPending(); }));
    EXPECT_EQ(sent, (std::vector<int>{12, 13, 14, 15, 16, 17, 18}));
}

TEST_F(SetupPageTest, ServiceActionsToggleStatusBitsAndOpenTheFunctionKeyPanel) {
    TForm1& f = Start({"Demo"}, {0});
    OwnShipState.statusWord = 0x800;
    f.cmbAux->setCurrentIndex(kServiceStatusBit0);
    f.cmbAux->setCurrentIndex(kServiceStatusBit1);
    EXPECT_EQ(OwnShipState.statusWord, 0x803);
    f.cmbAux->setCurrentIndex(kServiceStatusBit0);
    EXPECT_EQ(OwnShipState.statusWord, 0x802);

    SettingsRecord.F1Function = 9;
    SettingsRecord.F2Function = 14;
    // The language switch lists the entry only in service mode with a control keyboard.
    if (f.cmbAux->count() <= kServiceFunctionKeys) f.cmbAux->addItem(QStringLiteral("F1/F2 keys"));
    f.cmbAux->setCurrentIndex(kServiceFunctionKeys);
    ASSERT_FALSE(f.pnF1F2->isHidden());
    EXPECT_TRUE(f.rbF1->isChecked());
    EXPECT_EQ(f.cbF1F2->currentText(), QStringLiteral("Chart Legend"));
    f.rbF2->click();
    EXPECT_EQ(f.cbF1F2->currentText(), QStringLiteral("ESCAPE function"));
    f.cbF1F2->setCurrentIndex(16);
    EXPECT_EQ(+SettingsRecord.F2Function, 16);
    EXPECT_EQ(+SettingsRecord.F1Function, 9);
    f.btnX->click();
    EXPECT_TRUE(f.pnF1F2->isHidden());
}

TEST_F(SetupPageTest, PositionOffsetAsTyped) {
    // Each box takes only its own two letters: "E" in the N/S box sets no east offset.
    const struct {
        const char* text;
        bool northBox;
        bool valid;
        bool north;
        double degrees;
    } cases[] = {
        {"30.00' N", true, true, true, 0.5},   {"30.00' S", true, true, true, -0.5},
        {"06.00' E", false, true, false, 0.1}, {"06.00' W", false, true, false, -0.1},
        {"  .  ' N", true, false, true, 0},    {"30.00'", true, false, true, 0},
        {"3x.00' N", true, false, true, 0},    {"30.00' Q", true, false, true, 0},
        {"30.00' E", true, false, true, 0},    {"30.00' N", false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entry = ParsePositionOffset(c.text, c.northBox);
        ASSERT_EQ(entry.has_value(), c.valid);
        if (!entry) continue;
        EXPECT_EQ(entry->north, c.north);
        EXPECT_DOUBLE_EQ(entry->degrees, c.degrees);
    }

    TForm1& f = Start({"Demo"}, {0});
    f.mePosOffsE->setText(QStringLiteral("06.00' W"));
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLon, -0.1);
}

// The officer clicks an offset box and types the offset on the control keyboard: its
// digit keys type into the box, every one of them, until the entry ends with Return;
// then the keys work the chart again and leave the box alone.
TEST_F(SetupPageTest, TheControlKeyboardTypesTheOffsetIntoTheClickedBox) {
    TForm1& f = Start({"Demo"}, {0});
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(testsupport::ShowActive(&f));
    auto simulated = std::make_unique<SimulatedControlKeyboard>();
    SimulatedControlKeyboard* keyboard = simulated.get();
    f.SetControlKeyboard(std::move(simulated));
    Options.remoteKeyboard = true;
    auto press = [&](int code) {
        keyboard->Press(code);
        ASSERT_TRUE(f.PollControlKeyboard());
        QCoreApplication::sendPostedEvents();
        f.Keypad.Elapse(1000);  // the next press is a key of its own, not a repeat
    };
    if (!f.ToolDlg->isVisible()) ASSERT_TRUE(ClickVisible(f.ToolButton(QStringLiteral("ToolBtn"))));
    QTabBar* tabs = f.ToolDlg->tabBar();
    ASSERT_TRUE(ClickVisibleAt(tabs, tabs->tabRect(TForm1::kPageSetup).center()));
    ASSERT_TRUE(ClickVisible(f.btnPosOffset));
    ASSERT_TRUE(f.mePosOffsN->isVisible());
    OwnShipState.manualOffsetLat = 0.0;

    // Clicked at its left end: the typing starts with the first digit.
    ASSERT_TRUE(ClickVisibleAt(f.mePosOffsN, QPoint(3, f.mePosOffsN->height() / 2)));
    ASSERT_TRUE(f.mePosOffsN->hasFocus());
    const struct {
        int code;
        const char* shown;
    } keys[] = {{keycmd::kKey0, "00.00' N"}, {keycmd::kKey5 + 1, "06.00' N"}, {keycmd::kKey1 + 2, "06.30' N"}};
    for (const auto& k : keys) {
        ASSERT_NO_FATAL_FAILURE(press(k.code));
        EXPECT_EQ(f.mePosOffsN->text(), QString::fromLatin1(k.shown)) << "key " << k.code;
    }
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLat, 6.3 / 60.0);

    testsupport::EndEntry(f.mePosOffsN, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(press(keycmd::kKey5 + 1));
    EXPECT_EQ(f.mePosOffsN->text(), QStringLiteral("06.30' N")) << "after Return the keys are the chart's";
    EXPECT_DOUBLE_EQ(OwnShipState.manualOffsetLat, 6.3 / 60.0);
}

TEST_F(SetupPageTest, HintsShownExactlyWhenTicked) {
    SettingsRecord.hints = 0;
    TForm1& f = Start({"Demo"}, {0});
    EXPECT_FALSE(f.ckHints->isChecked());
    TipCounter widget;
    widget.setToolTip(QStringLiteral("tip"));
    auto sendTip = [&widget] {
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(&widget, &tip);
    };
    sendTip();
    EXPECT_EQ(widget.tips, 0);
    f.ckHints->click();
    EXPECT_EQ(+SettingsRecord.hints, 1);
    sendTip();
    EXPECT_EQ(widget.tips, 1);
}

// A hint goes 8 s after it came up, also one whose long text the toolkit alone would
// keep on the chart for half a minute.
TEST_F(SetupPageTest, AHintGoesAfterEightSeconds) {
    SettingsRecord.hints = 1;
    TForm1& f = Start({"Demo"}, {0});
    ASSERT_TRUE(f.ckHints->isChecked());
    // A control of the main window, once that window is on screen and in use: a window
    // taking the focus while the hint shows would end it at once, as the toolkit ends
    // every hint then.
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    f.activateWindow();
    ASSERT_TRUE(WaitFor([&f] { return f.isActiveWindow(); }));
    QWidget widget(&f);
    widget.setToolTip(QString(500, QLatin1Char('x')));
    widget.setGeometry(10, 100, 100, 40);
    widget.show();
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &tip);
    ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, 15000)) << "the hint is still shown after 15 s";
    EXPECT_GE(shown.elapsed(), 7000) << "the hint went before its 8 s";
}

TEST_F(SetupPageTest, DeviceChangeFindsTheReplicationMarker) {
    TForm1& f = Start({"Demo"}, {0});
    f.HandleDeviceChange();
    EXPECT_FALSE(ReplicationActive);
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "";
    f.HandleDeviceChange();
    EXPECT_TRUE(ReplicationActive);
}

// The chart sets are stored by name, and the names win at start over the flags, whose
// places move when a database is installed in front of another.
TEST_F(SetupPageTest, StoredChartSetNamesWinOverMovedPlaces) {
    const struct {
        const char* name;
        const char* names;  // chartset_names
        const char* loaded;
    } cases[] = {
        {"the named database is loaded where its place moved", "Beta", "Beta"},
        {"names of no installed database leave the flags to decide", "Gone", "Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRow();
        Start({"Alpha", "World", "Beta"}, {},
              std::string("[MenuSetup]\nchartset_1=1\nchartset_names=") + c.names + "\n");
        EXPECT_EQ(ChartSet(c.loaded)->checkState(), Qt::Checked);
        for (const char* other : {"Alpha", "World", "Beta"}) {
            if (std::string(other) != c.loaded) {
                EXPECT_EQ(ChartSet(other)->checkState(), Qt::Unchecked) << other;
            }
        }
        EXPECT_FALSE(boxes.Saw("Check chartset selection!"));

        // Written back: the flags by today's places, the names beside them.
        platform::IniFile ini;
        WriteSettingsFile(ini);
        const bool beta = std::string(c.loaded) == "Beta";
        EXPECT_EQ(ini.ReadString("MenuSetup", "chartset_1", ""), beta ? "0" : "1");
        EXPECT_EQ(ini.ReadString("MenuSetup", "chartset_3", ""), beta ? "1" : "0");
        EXPECT_NE(ini.ReadString("MenuSetup", "chartset_names", "").find(c.loaded), std::string::npos);
    }
}

// A base chart installed after the selection was stored (the setup program ran before the
// World chart was built) was never offered, so it is loaded under the cells; one that was
// listed and left unticked stays off, and settings without the list of seen ones keep
// their names as they stand.
TEST_F(SetupPageTest, BaseChartInstalledAfterTheSelectionIsLoadedUnlessLeftOff) {
    const struct {
        const char* name;
        std::vector<std::string> installed;
        const char* seenLine;  // the chartset_seen line, or none
        std::vector<std::string> loaded;
    } cases[] = {
        {"World built after the setup program ran", {"NOAA", "World"}, "chartset_seen=NOAA\n", {"NOAA", "World"}},
        {"World listed and left unticked", {"NOAA", "World"}, "chartset_seen=NOAA|World\n", {"NOAA"}},
        {"settings from before the seen list", {"NOAA", "World"}, "", {"NOAA"}},
        {"both base charts new: Professional+ in place of World",
         {"NOAA", "Professional+", "World"},
         "chartset_seen=NOAA\n",
         {"NOAA", "Professional+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRow();
        Start(c.installed, {}, std::string("[MenuSetup]\nchartset_names=NOAA\n") + c.seenLine);
        for (const std::string& name : c.installed) {
            const bool wanted = std::find(c.loaded.begin(), c.loaded.end(), name) != c.loaded.end();
            EXPECT_EQ(ChartSet(name.c_str())->checkState(), wanted ? Qt::Checked : Qt::Unchecked) << name;
        }
        EXPECT_FALSE(boxes.Saw("Check chartset selection!"));

        // Stored: what is loaded, and every listed database as seen, so that an untick
        // made now is kept at the next start.
        platform::IniFile ini;
        WriteSettingsFile(ini);
        EXPECT_EQ(SplitChartSetNames(ini.ReadString("MenuSetup", "chartset_names", "")), c.loaded);
        const std::vector<std::string> seen = SplitChartSetNames(ini.ReadString("MenuSetup", "chartset_seen", ""));
        for (const std::string& name : c.installed)
            EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
    }
}

TEST_F(SetupPageTest, PartnerProgramStartsByPathWithItsLaunchCodeOnce) {
    EXPECT_EQ(PartnerLaunchCode(0x1234ABCDu), "BCDERSTU");

    // A stand-in for the partner: notes its arguments and its process, then waits.
    const fs::path partnerFolder = folder.Path() / "Partner";
    fs::create_directories(partnerFolder);
    const fs::path program = partnerFolder / kPartnerProgramName;
    // The trap and the waiting child come before the notes, so that a SIGTERM sent once the
    // notes exist always ends both; the child's output is not the test's, or ctest would
    // wait for it to end.
    std::ofstream(program) << "#!/bin/sh\n"
                              "trap 'kill $! 2>/dev/null; exit 0' TERM\n"
                              "sleep 120 >/dev/null 2>&1 &\n"
                              "echo $$ > \"$0.pid\"\n"
                              "printf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n"
                              "wait\n";
    fs::permissions(program, fs::perms::owner_all);

    PartnerRouteProgram partner;
    EXPECT_EQ(partner.Launch(fs::path("Partner")), PartnerRouteProgram::LaunchResult::NotFound)
        << "a relative folder is refused";
    EXPECT_EQ(partner.Launch(folder.Path() / "Missing"), PartnerRouteProgram::LaunchResult::NotFound);

    ASSERT_EQ(partner.Launch(partnerFolder), PartnerRouteProgram::LaunchResult::Started);
    const fs::path args = program.string() + ".args";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(args); })) << "the partner did not start";
    std::istringstream lines(ReadText(args));
    std::string count, code;
    std::getline(lines, count);
    std::getline(lines, code);
    EXPECT_EQ(count, "1");
    ASSERT_EQ(code.size(), 8u) << code;
    for (char ch : code) EXPECT_TRUE(ch >= 'A' && ch <= 'W') << code;

    // A second press while it runs starts nothing.
    EXPECT_EQ(partner.Launch(partnerFolder), PartnerRouteProgram::LaunchResult::AlreadyRunning);
    ::kill(static_cast<pid_t>(partner.ProcessId()), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !ProcessRuns(partner.ProcessId()); }));

    // The route bar's button takes the folder from the settings file.
    fs::remove(args);
    std::ofstream(folder.Path() / "Zavivu.ini") << "[Setup]\npartner_route_folder=" << partnerFolder.string() << "\n";
    TForm1& f = Start({"Demo"}, {0});
    f.btnActivateClick();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(args); })) << "the button did not start the partner";
    const std::string pid = ReadText(program.string() + ".pid");
    ::kill(static_cast<pid_t>(std::atoi(pid.c_str())), SIGTERM);
}
