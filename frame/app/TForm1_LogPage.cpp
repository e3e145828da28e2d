// The Log page: reports of a day, the dead-reckoning log, the visual replay, the AIS
// ship data and the deletion of old log data; the track recording button and the
// own-depth recording box of the side panel.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BottomLeftStack.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"

#include "frame/app/PageControls.h"
#include "frame/app/TrackButtonWords.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DateTexts.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/OutputHandOver.h"
#include "sensors/OwnShipState.h"

namespace fs = std::filesystem;

std::function<QDateTime()> TForm1::LogClockHook;

namespace {

// Target slots the replay entry and exit clear.
constexpr int kTargetSlots = 2000;
// The track button's captions: keys of the language file's "AuxText" section.
constexpr int kTrackStartAuxText = 18;
constexpr int kTrackStopAuxText = 19;
// Overlay colour codes of the depth-recording box by mode 1..3.
constexpr int kDepthModeColours[] = {0, 4, 7, 1};
constexpr int kDepthModeCount = 4;
// Store units per degree (1/600000 degree).
constexpr double kStoreUnitsPerDegree = 600000.0;

// Points of the own track: which value goes where among the point's nine values.
enum TrackPointValue : int {
    kPointSpeed = 0,        // speed over ground, 0.1 kn
    kPointCourse = 1,       // course over ground, 0.1 degree
    kPointDepth = 2,        // depth, 0.1 m
    kPointDepth2 = 3,       // depth, 0.1 m (second depth field)
    kPointTemperature = 4,  // water temperature, 0.01 degree
};

QDateTime LocalNow() { return TForm1::LogClockHook ? TForm1::LogClockHook() : QDateTime::currentDateTime(); }

// "YYMMDD" of a date, the year as its last two digits of this century.
std::string DayText(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", year - 2000, month, day);
    return text;
}

fs::path DrLogFile(QDate day) {
    return platform::ProgramFolder() / "Log" / ("DR" + DayText(day.year(), day.month(), day.day()) + ".txt");
}

bool FileExists(const fs::path& file) {
    return platform::FindCaseInsensitive(file.parent_path(), file.filename().string()).has_value();
}

std::uint16_t PointValue(double value) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(std::lround(value)));
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char a = name[name.size() - suffix.size() + i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(suffix[i]))) {
            return false;
        }
    }
    return true;
}

// Deletes the files named by date directly in `folder` whose names' first six
// characters sort below the cut-off. Only plain files with the extension: a link, a
// sub-folder or another kind of file stays. A file that cannot be deleted stays.
void DeleteOldFiles(const fs::path& folder, const std::string& extension, const std::string& cutOff) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!EndsWithNoCase(name, extension)) continue;
        std::error_code statusError;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), statusError)) || statusError) continue;
        if (name.substr(0, cutOff.size()) >= cutOff) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

}  // namespace

void TForm1::BuildLogPage() {
    QWidget* page = TabLog;
    UseSmallPageFont(page);

    gbLogData = PageGroup(page, "gbLogData", "Date", 2, 0, 248, 96);
    dtLogDate = new QDateEdit(gbLogData);
    dtLogDate->setObjectName(QStringLiteral("dtLogDate"));
    dtLogDate->setGeometry(4, 16, 120, 22);
    dtLogDate->setCalendarPopup(true);
    dtLogDate->setDisplayFormat(QString::fromLatin1(kDateFormat));
    cbLogHr = new QComboBox(gbLogData);
    cbLogHr->setObjectName(QStringLiteral("cbLogHr"));
    cbLogHr->setGeometry(128, 16, 60, 22);
    for (int hour = 0; hour < 24; ++hour) cbLogHr->addItem(QString::asprintf("%02d:00", hour));
    cbLogHr->setCurrentIndex(0);
    btnDRfix = PagePushButton(gbLogData, "btnDRfix", "DR fix", 192, 16, 52);
    btnLogLog = PagePushButton(gbLogData, "btnLogLog", "20 min.", 4, 42, 78);
    btnLogNoon = PagePushButton(gbLogData, "btnLogNoon", "Noon", 86, 42, 78);
    btnLogDetail = PagePushButton(gbLogData, "btnLogDetail", "Details", 168, 42, 76);
    btn12hENC = PagePushButton(gbLogData, "btn12hENC", "12 hr ENC", 4, 68, 120);
    connect(dtLogDate, &QDateEdit::dateChanged, this, [this] { dtLogDateChange(); });
    connect(btnLogLog, &QPushButton::clicked, this, [this] { btnLogLogClick(); });
    connect(btnLogNoon, &QPushButton::clicked, this, [this] { btnLogNoonClick(); });
    connect(btnLogDetail, &QPushButton::clicked, this, [this] { btnLogDetailClick(); });
    connect(btn12hENC, &QPushButton::clicked, this, [this] { btn12hENCClick(); });
    connect(btnDRfix, &QPushButton::clicked, this, [this] { btnDRfixClick(); });

    gbHistory = PageGroup(page, "gbHistory", "Visual replay", 2, 100, 248, 46);
    btnReplay = PagePushButton(gbHistory, "btnReplay", "Replay situation", 4, 18, 240);
    btnReplay->setCheckable(true);
    connect(btnReplay, &QPushButton::clicked, this, [this] { btnReplayClick(); });

    gbAisData = PageGroup(page, "gbAisData", "Ais ship data", 2, 150, 248, 46);
    btnAisDb = PagePushButton(gbAisData, "btnAisDb", "Query ais database", 4, 18, 240);
    btnAisDb->setCheckable(true);
    connect(btnAisDb, &QPushButton::clicked, this, [this] { btnAisDbClick(); });

    // The frame first, so that the button lies above it.
    PageGroup(page, "gbLogFile", "Log files", 2, 200, 248, 50);
    btnLogDelete = PagePushButton(page, "btnLogDelete", "Delete old log data", 6, 218, 240);
    connect(btnLogDelete, &QPushButton::clicked, this, [this] { btnLogDeleteClick(); });

    // The track and depth recording controls of the side panel: the track button beside
    // the mini-map speed, the depth box in the tide button's place (the 3D link hides that).
    btnTrack = new QToolButton(MainPanel);
    btnTrack->setObjectName(QStringLiteral("btnTrack"));
    WordTrackButton(btnTrack);
    btnTrack->setCheckable(true);
    btnTrack->setGeometry(196, 224, 60, 22);
    connect(btnTrack, &QToolButton::clicked, this, [this] { btnTrackClick(); });
    cmbDepthSave = new QComboBox(MainPanel);
    cmbDepthSave->setObjectName(QStringLiteral("cmbDepthSave"));
    cmbDepthSave->addItems(
        {QStringLiteral(" off"), QStringLiteral("voy"), QStringLiteral(" fld"), QStringLiteral("max")});
    // Wide enough for its entries beside the arrow: more than the tide button it replaces.
    cmbDepthSave->setGeometry(86, 100, 58, 20);
    cmbDepthSave->hide();
    connect(cmbDepthSave, &QComboBox::activated, this, [this] { cmbDepthSaveChange(); });
}

void TForm1::ApplyLogPageStartValues() {
    cbLogHr->setCurrentIndex(0);
    {
        const QSignalBlocker block(dtLogDate);
        dtLogDate->setDate(LocalNow().date());
    }
    dtLogDateChange();

    btnTrack->setChecked(false);
    WordTrackButton(btnTrack);
    {
        const QSignalBlocker block(cmbDepthSave);
        const std::int32_t mode = DisplayStateRecord.DepthSaveMode;
        cmbDepthSave->setCurrentIndex(mode >= 0 && mode < kDepthModeCount ? mode : 0);
    }
    // Without the 3D link there is nothing to record the depths for; with it the depth box
    // takes the tide button's place.
    cmbDepthSave->setEnabled(Options.link3D);
    cmbDepthSave->setVisible(Options.link3D);
    btnTide->setVisible(!Options.link3D);
    if (Options.link3D) {
        // The position source and the satellite count make room for the box: each moves
        // right, the count keeping its right edge.
        const int end = txSats->geometry().right() + 1;
        txGPS->move(cmbDepthSave->geometry().right() + 3, txGPS->y());
        txSats->move(txGPS->geometry().right() + 3, txSats->y());
        txSats->setFixedWidth(end - txSats->x());
        cmbDepthSaveChange();
    } else {
        DepthRecordingOn = false;
        ApplyDataFolderLocks();
    }
}

void TForm1::dtLogDateChange() {
    const QDate day = dtLogDate->date();
    btnDRfix->setEnabled(FileExists(DrLogFile(day)));
    const bool replayed =
        FileExists(platform::ProgramFolder() / "Replay" / (DayText(day.year(), day.month(), day.day()) + ".rpl"));
    for (QPushButton* b : {btnLogLog, btnLogNoon, btnLogDetail}) b->setEnabled(replayed);
}

void TForm1::ShowDayReport(const char* fileName, int headingLines, bool archive) {
    IVoyageRecords& records = VoyageRecords();
    records.HideTextWindow();
    const fs::path file = platform::ProgramFolder() / "Log" / fileName;
    const QDate day = dtLogDate->date();
    const std::string name(fileName);
    if (name == "log20min.txt") {
        records.Write20MinLog(file, day);
    } else if (name == "logNoon.txt") {
        records.WriteNoonReport(file, day);
    } else if (name == "logDetail.txt") {
        records.WriteEcdisLog(file, day, cbLogHr->currentIndex());
    } else {
        records.WriteEncUsageReport(file, day);
    }
    // A writer that found no data still leaves its file to show.
    TextWindowRequest request;
    request.width = 550;
    request.height = 400;
    request.readOnly = true;
    request.headingLines = headingLines;
    request.archiveEncUsage = archive;
    request.file = file;
    records.ShowTextWindow(request);
}

void TForm1::btnLogLogClick() { ShowDayReport("log20min.txt", 3, false); }
void TForm1::btnLogNoonClick() { ShowDayReport("logNoon.txt", 3, false); }
void TForm1::btnLogDetailClick() { ShowDayReport("logDetail.txt", 5, false); }
void TForm1::btn12hENCClick() { ShowDayReport("ENCused.txt", 3, true); }

void TForm1::btnDRfixClick() {
    IVoyageRecords& records = VoyageRecords();
    if (records.TextWindowVisible()) {
        records.HideTextWindow();
        return;
    }
    TextWindowRequest request;
    request.width = 580;
    request.height = 400;
    request.readOnly = true;
    request.headingLines = 0;
    request.archiveEncUsage = false;
    request.file = DrLogFile(dtLogDate->date());
    records.ShowTextWindow(request);
}

void TForm1::btnReplayClick() {
    for (int slot = 0; slot < kTargetSlots; ++slot) {
        Arpa_typ& target = TargetTable[slot];
        if (target.state > 0 && TheAlarmManager != nullptr) {
            for (AlarmCode code : {alarmcode::kTargetCpa, alarmcode::kTargetLost, alarmcode::kAisTargetCpa}) {
                TheAlarmManager->ClearAlarm(alarmkey::Target(slot), code);
            }
        }
        target.state = 0;
        target.cpaHold = 0;
        target.key = -1;
    }
    const bool entering = btnReplay->isChecked();
    // The replay is cut off from the live sensors: no parsed sentence changes the state,
    // no output pass sends, dead reckoning stands still. The output thread sees it at
    // once, not only at the next display tick.
    SensorFrame.replayButtonDown = entering;
    OutputGuiValues outputs = ReadOutputGuiValues();
    outputs.replayButtonDown = entering;
    PublishOutputGuiValues(outputs);
    if (ReplayDlg != nullptr) {
        ReplayDlg->setVisible(entering);
        if (entering) StackAtBottomLeft(ReplayDlg);
    }
    txHDT->setText(QStringLiteral("---    "));
    if (entering) {
        if (TheAlarmManager != nullptr) TheAlarmManager->SetSuspended(true);
        pnDR->hide();
        ArrangeFloatingPanels();
    } else {
        VoyageRecords().StopReplay();
        if (TheAlarmManager != nullptr) TheAlarmManager->SetSuspended(false);
        // The clock that showed the replayed time shows the present time again at once.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        ShowClock(local);
        // The target the replay was to centre the chart on is forgotten with the replay.
        if (ReplayDlg != nullptr) ReplayDlg->followMmsi = 0;
    }
    OverlayRedrawPending = true;
    // The replay never records into the live track.
    if (SettingsRecord.RecordingTrackId != 0) StopTrackRecording();
}

void TForm1::btnAisDbClick() {
    if (AisDbDlg != nullptr) AisDbDlg->setVisible(btnAisDb->isChecked());
}

void TForm1::btnLogDeleteClick() {
    MovePointer(ScreenW() / 2 + 40, ScreenH() / 2 + 60);
    // The question in the navigator's language; the file's English words are the program's own.
    if (ShowMessageBox(LanguageFileText("MenuLog", "q1", "Do You REALLY want to do this ?"),
                       LanguageFileText("MenuLog", "q2", "Delete log files older than one year"), BoxIcon::Error,
                       BoxButtons::YesNo) != BoxAnswer::Yes) {
        return;
    }
    const QDate today = LocalNow().date();
    const std::string cutOff = DayText(today.year() - 1, today.month(), today.day());
    const fs::path folder = platform::ProgramFolder();
    DeleteOldFiles(folder / "Replay", ".rpl", cutOff);
    DeleteOldFiles(folder / "Log", ".enc", cutOff);
    DeleteOldFiles(folder / "Screens", ".jpg", cutOff);
}

void TForm1::StopTrackRecording() {
    const std::uint32_t id = SettingsRecord.RecordingTrackId;
    const std::uint16_t written = SettingsRecord.RecordingTrackPoints;
    MarinerObjectPoint point{};
    point.id = id;
    point.number = static_cast<std::uint16_t>(written + 1);
    point.lat = static_cast<std::int32_t>(std::lround(OwnShipState.position1Lat * kStoreUnitsPerDegree));
    point.lon = static_cast<std::int32_t>(std::lround(OwnShipState.position1Lon * kStoreUnitsPerDegree));
    point.time = static_cast<std::uint32_t>(std::time(nullptr));
    point.values[kPointSpeed] = PointValue(OwnShipState.sog1 * 10.0);
    point.values[kPointCourse] = PointValue(OwnShipState.cog1 * 10.0);
    point.values[kPointDepth] = PointValue(OwnShipState.depth * 10.0);
    point.values[kPointDepth2] = PointValue(OwnShipState.depth * 10.0);
    point.values[kPointTemperature] = PointValue(OwnShipState.waterTemperature * 100.0);
    if (!MarinerStore().WritePoint(point))
        platform::Trace("<TForm1::btnTrackClick> The last track point was not stored");
    SettingsRecord.RecordingTrackPoints = static_cast<std::uint16_t>(written + 1);
    VoyageRecords().CloseOwnTrack();
    SettingsRecord.RecordingTrackId = 0;
    QPalette palette = btnTrack->palette();
    palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::WindowText));
    btnTrack->setPalette(palette);
    WordTrackButton(btnTrack);
    btnTrack->setChecked(false);
    ApplyDataFolderLocks();
}

void WordTrackButton(QToolButton* btnTrack) {
    if (btnTrack == nullptr) return;
    const bool recording = SettingsRecord.RecordingTrackId != 0;
    // Before the first language switch the entries are empty: the built-in words stand.
    const std::string& text = languages::AuxText(recording ? kTrackStopAuxText : kTrackStartAuxText);
    btnTrack->setText(text.empty() ? QString::fromLatin1(recording ? "Stop" : "Start") : QString::fromStdString(text));
}

void TForm1::btnTrackClick() {
    if (SettingsRecord.RecordingTrackId != 0) {
        StopTrackRecording();
        return;
    }
    if (OwnPositionKnown) SettingsRecord.RecordingTrackId = VoyageRecords().StartOwnTrack();
    if (SettingsRecord.RecordingTrackId != 0) {
        SettingsRecord.RecordingTrackPoints = 0;
        QPalette palette = btnTrack->palette();
        palette.setColor(QPalette::ButtonText, OverlayColour(SettingsRecord.TrackColour));
        btnTrack->setPalette(palette);
        WordTrackButton(btnTrack);
        btnTrack->setChecked(true);
        OverlayRedrawPending = true;
    } else {
        btnTrack->setChecked(false);
    }
    ApplyDataFolderLocks();
}

void TForm1::RecolourDepthSaveBox() {
    if (cmbDepthSave == nullptr) return;
    const int mode = std::clamp(cmbDepthSave->currentIndex(), 0, kDepthModeCount - 1);
    QPalette palette = QApplication::palette(cmbDepthSave);
    if (mode != 0) {
        const QColor colour = OverlayColour(kDepthModeColours[mode]);
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
    }
    cmbDepthSave->setPalette(palette);
}

void TForm1::cmbDepthSaveChange() {
    const int mode = std::clamp(cmbDepthSave->currentIndex(), 0, kDepthModeCount - 1);
    DisplayStateRecord.DepthSaveMode = mode;
    DepthRecordingOn = mode != 0;
    if (mode == 0) NewPositionData = true;
    ApplyDataFolderLocks();
    RecolourDepthSaveBox();
    if (ToolBar1 != nullptr && ToolBar1->isVisible() && ZoomPanel != nullptr) ZoomPanel->setFocus();
}
