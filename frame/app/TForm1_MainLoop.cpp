// The main loop of the main window: the 100 ms display tick, the 1 s supervision after
// start-up, the 10 s, 5 s and 200 ms timers, the manager callbacks with the alarm banner,
// the operator acknowledge, target slot release and the screen shot.
//
// Threads: everything here runs on the GUI thread except the chart view callbacks, which
// arrive on the views' drawing and worker threads. Those only store atomic flags (codes
// 0 to 3) or post the notice to the GUI thread in order (codes 4, 5 and 6).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QNetworkInterface>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "chartdisplay/AutoFollow.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/MiniMap.h"
#include "chartdisplay/MiniMapCourseUp.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ScaleLevelHints.h"
#include "chartdisplay/ScaleSteps.h"
#include "chartdisplay/TargetDrawing.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BarPictures.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ClockText.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/ExchangeFiles.h"
#include "frame/app/LinesOfPositionWiring.h"  // lines of position
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreRoom.h"
#include "frame/app/MessageBox.h"
#include "frame/app/MeteogramLinks.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/SettingsGroups.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/TickTargets.h"
#include "frame/app/TrackSymbolWiring.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "frame/core/AlarmState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/sound/AlarmSoundPlayer.h"
#include "platform/sound/AlsaSoundOutput.h"
#include "platform/win/GuiWatchdog.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "routes/LegTypePictures.h"
#include "sensors/AlarmOutputs.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/HeadingPositionSupervision.h"
#include "sensors/InputChannels.h"
#include "sensors/MonitorOutput.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorSupervision.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"
#include "sensors/TargetsBetweenReports.h"
#include "sensors/TrackControlCheck.h"

std::function<std::vector<std::string>()> TForm1::HostAddressesHook;
platform::SoundOutputFactory TForm1::AlarmSoundFactory;

namespace {

// The overlay's text and mark size from the overlay size factor of the settings; a
// factor that is no size (zero, negative, not a number) draws at the normal size.
float OverlayTextScale(float overlaySizeFactor) {
    if (!std::isfinite(overlaySizeFactor) || overlaySizeFactor <= 0.0f) return 1.0f;
    return std::clamp(overlaySizeFactor, 0.5f, 3.0f);
}

// The level buttons, legend and notice of the picture taken over in the last display
// tick: brought up to date one tick later, so that their chart queries do not lengthen
// the tick that shows the new picture.
bool ScaleAnswersPending = false;

std::string Fixed(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The satellite readout's word `key` of section "Nmea" in the language in use; "%1" takes
// `value`.
QString GnssText(const char* key, const char* english, const std::string& value = {}) {
    return Q(TextWithValues(LanguageFileText("Nmea", key, english), {value}));
}

const char* CogReferenceText(char letter) {
    switch (letter) {
        case 'B':
            return "(btm)";
        case 'D':
            return "(HDT)";
        case 'M':
            return "(man)";
        case 'P':
            return "";
        case 'R':
            return "(rdr)";
        case 'W':
            return "(wtr)";
        case 'X':
            return "(D.R.)";
        default:
            return "---";
    }
}

const char* SogReferenceText(char letter) {
    switch (letter) {
        case 'D':
            return "(STW)";
        default:
            return CogReferenceText(letter);
    }
}

// Alarm codes of the targets and of the station network that the main loop acknowledges,
// clears and raises itself.
constexpr AlarmCode kLostCpaAlarm = 258;
constexpr AlarmCode kCpaAlarm = alarmcode::kTargetCpa;
constexpr AlarmCode kLostAisTargetAlarm = alarmcode::kTargetLost;
constexpr AlarmCode kAisCpaAlarm = alarmcode::kAisTargetCpa;
constexpr AlarmCode kNetworkMissingAlarm = 547;

// Posts a notice to the GUI thread; queued even on the GUI thread, so that notices are
// handled in the order they were sent and never inside the sender.
void PostChartNotice(ChartViewId view, int code, std::int32_t v1, std::int32_t v2) {
    if (Form1 == nullptr) return;
    QMetaObject::invokeMethod(Form1, "HandleChartEvent", Qt::QueuedConnection, Q_ARG(int, static_cast<int>(view)),
                              Q_ARG(int, code), Q_ARG(int, static_cast<int>(v1)), Q_ARG(int, static_cast<int>(v2)));
}

// Local date-time as the alarm manager counts it: days since 30 December 1899.
double LocalDaysNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

const char* PositionSourceText(int source, int fixQuality) {
    static constexpr const char* kTexts[] = {
        "none", "GPS", "Loran C:", "Ecs:", "Ecdis:", "Glonass:", "GNSS:", "I. Nav:", "I. Inst:", "Pos:", "AIS", "D.R."};
    if (source == 1 && fixQuality == 2) return "DGPS";
    if (source < 0 || source > 11) return "---";
    return kTexts[source];
}

// The own ship as the window shows it, the chart frame draws it and the look-ahead gets it,
// all made from one published snapshot of the sensors.
struct OwnShipViews {
    DrawnOwnPosition drawn;  // conning position, degrees
    // Readouts.
    bool positionEnabled = false;  // a position source is alive or ran out just now
    bool courseEnabled = false;
    std::string cog, sog, cogReference, sogReference, source, heading, stw, lat, lon;
    bool clearSatellites = false;  // dead reckoning: no satellite count
    OwnShipForDisplay display;     // the chart frame's own-ship item
    OwnShipForLookAhead lookAhead;
};

struct OwnShipViewInputs {
    bool position1Active = true;
    bool latencyLong = false;
    bool follow = false;        // the chart follows the ship (Auto button down)
    bool curvedVector = false;  // a turning vector widens the look-ahead towards the turn
    double lookAheadSeconds = 0.0;
    float bearingLine = 0.0f;  // the direction finder's bearing, relative to the heading
};

OwnShipViewInputs ViewInputsNow(bool follow, bool curvedVector) {
    OwnShipViewInputs in;
    in.position1Active = Position1Active;
    in.latencyLong = PositionLatencyLong;
    in.follow = follow;
    in.bearingLine = BearingLineValue;
    in.curvedVector = curvedVector;
    in.lookAheadSeconds = SettingsRecord.lookAheadSeconds;
    return in;
}

// The direction finder's bearing and the radar's cursor into the frame's copy of the own
// ship; true when the copy changed.
bool CopyBearingAndRadarCursor(const OwnShipStateRecord& s, float bearingLine, OwnShipForDisplay& d) {
    const bool changed = d.bearingLineFresh != s.bearingLineFresh || d.bearingLineValue != bearingLine ||
                         d.radarCursorRange100 != s.radarCursorRange100 || d.radarCursorBearing != s.radarCursorBearing;
    d.bearingLineFresh = s.bearingLineFresh;
    d.bearingLineValue = bearingLine;
    d.radarCursorRange100 = s.radarCursorRange100;
    d.radarCursorBearing = s.radarCursorBearing;
    return changed;
}

// `display` is the frame's item as it stands: its values that are not the sensors' stay.
OwnShipViews MakeOwnShipViews(const OwnShipSnapshot& snapshot, const OwnShipForDisplay& display,
                              const OwnShipViewInputs& in) {
    const OwnShipStateRecord& s = snapshot.state;
    const auto& counters = snapshot.counters;
    OwnShipViews v;
    v.positionEnabled = counters[kCounterPosition1] >= 0 || counters[kCounterPosition2] >= 0;
    v.courseEnabled = counters[kCounterCourse1] >= 0 || counters[kCounterCourse2] >= 0;
    v.cog = Fixed("%05.1f \u00b0", s.cog1);
    v.sog = Fixed("%.1f", s.sog1);
    v.cogReference = CogReferenceText(s.cogReference);
    v.sogReference = SogReferenceText(s.sogReference);
    v.source = PositionSourceText(s.positionSource, s.fixQuality);
    v.clearSatellites = s.positionSource == kPositionSourceDeadReckoning;
    v.heading = s.headingFresh > 0 ? Fixed("%05.1f \u00b0", s.heading1) : "---    ";
    v.stw = s.stwFresh > 0 ? Fixed("%.1f", s.speedThroughWater) : "---";

    // Where the ship is drawn: the antenna carried over the fix's latency and moved to
    // the conning position.
    v.drawn = ComputeDrawnOwnPosition(s, ShipOffsetTable, in.position1Active, in.latencyLong, snapshot.courseUsed);
    v.lat = FormatLatLon(static_cast<std::int32_t>(v.drawn.lat * 600000.0), false);
    v.lon = FormatLatLon(static_cast<std::int32_t>(v.drawn.lon * 600000.0), true);
    const geodesy::UnitPoint own{geodesy::LonToUnits(v.drawn.lon), geodesy::LatToUnits(v.drawn.lat)};

    OwnShipForDisplay& d = v.display;
    d = display;
    d.position1 = own;
    d.cog1 = s.cog1;
    d.sog1 = s.sog1;
    d.heading1 = s.heading1;
    d.headingFresh = s.headingFresh;
    d.rateOfTurn = s.rateOfTurn;
    d.courseUsed = snapshot.courseUsed;
    d.position2Valid = v.drawn.lat2 != 0.0 || v.drawn.lon2 != 0.0;
    d.position2 = d.position2Valid
                      ? geodesy::UnitPoint{geodesy::LonToUnits(v.drawn.lon2), geodesy::LatToUnits(v.drawn.lat2)}
                      : geodesy::UnitPoint{};
    d.position2Timeout = counters[kCounterPosition2];
    CopyBearingAndRadarCursor(s, in.bearingLine, d);
    d.radarAntenna = v.drawn.radarLat != 0.0 ? geodesy::UnitPoint{geodesy::LonToUnits(v.drawn.radarLon),
                                                                  geodesy::LatToUnits(v.drawn.radarLat)}
                                             : own;

    OwnShipForLookAhead& ship = v.lookAhead;
    ship.position = own;
    ship.speed = s.sog1;
    ship.course = s.cog1;
    ship.follow = in.follow;
    // A turning vector widens the guard area towards the turn, from the heading.
    if (in.curvedVector && std::fabs(s.rateOfTurn) > 0.1f) {
        const double seconds = std::min<double>(in.lookAheadSeconds, 60.0);
        ship.turnWidening = std::clamp(s.rateOfTurn * seconds / 120.0, -45.0, 45.0);
        ship.course = s.heading1;
    }
    return v;
}

}  // namespace

geodesy::UnitPoint TForm1::OwnPositionUnits() const {
    return {geodesy::LonToUnits(drawnPosition_.lon), geodesy::LatToUnits(drawnPosition_.lat)};
}

// ---------------------------------------------------------------------------------------
// Manager callbacks.

std::int32_t OnMainChartEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t, std::string) {
    switch (code & 0xFF) {
        case viewevent::kRepaint:
            MainRepaintReported = true;
            break;
        case viewevent::kPicture:
            if (v1 == 1) {
                if (ChartReady) {
                    MainPictureReported = true;
                } else {
                    // The first picture starts the second start-up stage; it is not taken over.
                    ChartReady = true;
                    char text[96];
                    std::snprintf(text, sizeof text,
                                  "<TForm1::OnMainChartEvent> First chart picture (%.0f ms after start)",
                                  MillisecondsSinceStart());
                    platform::Trace(text);
                }
            } else {
                MainRepaintReported = true;
            }
            break;
        case viewevent::kRouteCheckDone:
        case viewevent::kDatabasesChanged:
            PostChartNotice(ChartViewId::Main, code & 0xFF, v1, v2);
            break;
        default:
            break;
    }
    ViewIdleSeconds = -1;
    return 0;
}

std::int32_t OnMiniChartEvent(int code, std::int32_t v1, std::int32_t v2, std::int32_t, std::string) {
    const int c = code & 0xFF;
    if (c == viewevent::kPicture && ChartReady) MiniPictureReported = true;
    if (c == viewevent::kLookAheadResult) PostChartNotice(ChartViewId::Mini, c, v1, v2);
    return 0;
}

std::int32_t OnServerChartEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    const int c = code & 0xFF;
    if (c == viewevent::kPicture && ChartReady) ServerPictureReported = true;
    return 0;
}

std::int32_t OnMapManagerEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string text) {
    const int c = code & 0xFF;
    if (c == managerevent::kProgress && frmSplash != nullptr) frmSplash->ShowProgress(text.c_str());
    return 0;
}

std::int32_t OnAlarmManagerEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    if ((code & 0xFF) == alarmevent::kAlarmsChanged && Form1 != nullptr) Form1->UpdateAlarmBanner();
    if ((code & 0xFF) == alarmevent::kAlarmsChanged && AlarmList != nullptr && AlarmList->isVisible()) {
        AlarmList->RefreshGrid();
    }
    return 0;
}

void TForm1::HandleChartEvent(int view, int code, int value1, int value2) {
    const auto id = static_cast<ChartViewId>(view);
    if (id == ChartViewId::Main && code == viewevent::kRouteCheckDone) RouteCheckResultsPending = true;
    if (id == ChartViewId::Main && code == viewevent::kDatabasesChanged) {
        platform::Trace("<TForm1::OnMainChartEvent> Chart databases changed");
        FillSupplementaryChartList();
    }
    if (id == ChartViewId::Mini && code == viewevent::kLookAheadResult) LookAheadResult(value1, value2);
}

void TForm1::LookAheadResult(int dangers, int cautions) {
    // The worker may have published again since it sent this notice: the latest result
    // is taken; a notice whose result was taken with an earlier one finds nothing new
    // and leaves the lists and alarms as they are.
    DangerList dangerList, cautionList;
    if (chart_ && chart_->TakeDangerLists(ChartViewId::Mini, dangerList, cautionList)) {
        LookAheadDangers = std::move(dangerList);
        LookAheadCautions = std::move(cautionList);
        if (AlarmDlg != nullptr) AlarmDlg->SetLookAheadLists(LookAheadDangers, LookAheadCautions);
        if (TheAlarmManager != nullptr) {
            TheAlarmManager->EvaluateChartDangers(&LookAheadDangers, &LookAheadCautions, SettingsRecord.ag_world != 0);
        }
    }
    if (dangers != 0 || AlarmState.lastDangerCount != 0) OverlayRedrawPending = true;
    if (dangers != AlarmState.lastDangerCount && (dangers == 0 || AlarmState.lastDangerCount == 0)) {
        DisplaySettingsDelay = 1;
    }
    AlarmState.lastDangerCount = dangers;
    AlarmState.lastCautionCount = cautions;
    if (chart_) {
        // The main chart draws what the mini map's look-ahead found.
        chart_->ShareDangerHighlights(ChartViewId::Mini, ChartViewId::Main);
        const std::vector<geodesy::UnitPoint> guard = chart_->GuardPolygon(ChartViewId::Mini);
        if (guard.size() >= 5) {
            std::copy_n(guard.begin(), 5, chartFrame_->items.lookAheadArea.begin());
            chartFrame_->items.lookAheadReported = true;
        }
    }
    MarinerDangerCheckPending = true;
}

void TForm1::StartRouteCheck(const std::vector<TRouteCheckLeg>& legs) {
    if (!chart_) return;
    chart_->ClearRouteCheckLegs(ChartViewId::Main);
    for (const TRouteCheckLeg& leg : legs) chart_->AddRouteCheckLeg(ChartViewId::Main, leg);
    chart_->StartRouteCheck(ChartViewId::Main);
}

void TForm1::TakeRouteCheckResults() {
    if (!RouteCheckResultsPending) return;
    RouteCheckResultsPending = false;
    TakeNewRouteCheckResults();
}

void TForm1::TakeNewRouteCheckResults() {
    // The alerts window may have taken them before this notice: what the last check found
    // stays until a newer check has ended.
    DangerList dangers, cautions;
    if (!chart_ || !chart_->CopyRouteCheckResults(ChartViewId::Main, dangers, cautions)) return;
    RouteCheckDangers = std::move(dangers);
    RouteCheckCautions = std::move(cautions);
}

// ---------------------------------------------------------------------------------------
// Alarm banner.

void TForm1::ColourAlarmBanner() {
    if (Notice == nullptr) return;
    QPalette palette = Notice->palette();
    ReadablePair shown;
    if (BannerState >= 2) {
        shown = {OverlayColour(9), OverlayColour(11)};
    } else if (BannerState == 1) {
        // The alarm banner's colours the other way round: black on the dark red could not
        // be read.
        shown = {OverlayColour(11), OverlayColour(9)};
    } else {
        shown = {QApplication::palette().color(QPalette::Button), QApplication::palette().color(QPalette::WindowText)};
    }
    // The banner reads as well at dusk and night as by day, on a field that does not glare.
    shown = ReadableInScheme(shown.field, shown.text, AppliedOverlayScheme());
    palette.setColor(QPalette::Window, shown.field);
    palette.setColor(QPalette::WindowText, shown.text);
    Notice->setAutoFillBackground(true);
    Notice->setPalette(palette);
    // The blink of a waiting alarm or warning starts from these.
    Notice->setProperty("bannerField", BannerState > 0 ? palette.color(QPalette::Window) : QColor());
    Notice->setProperty("bannerText", palette.color(QPalette::WindowText));
}

void TForm1::UpdateAlarmBanner() {
    AlarmStateRecord& a = AlarmState;
    if (TheAlarmManager != nullptr) {
        const AlarmCounts counts = TheAlarmManager->CountAlarms();
        a.alarmCount = counts.alarms;
        a.warningCount = counts.warnings;
        a.indicationCount = counts.others;
        a.unacknowledgedCount = counts.unacknowledged;
    }
    AlarmBanner banner;
    bool audible = false;
    bool danger = false;
    if (TheAlarmManager != nullptr && TheAlarmManager->GetBannerState(banner)) {
        // The alarm colours belong to an alarm still waiting for its acknowledge.
        BannerAlarmClass = banner.isAlarm && !banner.acknowledged;
        audible = banner.audible;
        a.noneUnacknowledged = banner.acknowledged;
        danger = banner.danger;
        a.bannerText = banner.text;
        a.bannerFontSize = banner.fontSize;
    } else {
        BannerAlarmClass = false;
        a.noneUnacknowledged = true;
        a.bannerText.clear();
        if (AlarmList != nullptr && AlarmList->isVisible() && a.alarmCount == 0 && a.warningCount == 0 &&
            a.indicationCount == 0) {
            AlarmList->hide();
        }
    }

    if (BannerAlarmClass) {
        BannerState = audible ? 3 : 2;
    } else if (!a.noneUnacknowledged) {
        BannerState = 1;
    } else {
        a.bannerFontSize = 28;
        a.bannerText = " Zavivu ECS";
        BannerState = 0;
    }
    ColourAlarmBanner();

    if (screenH_ <= 600) {
        Notice->setVisible(BannerState > 0);
        PanelsChanged = true;
        WpPanel->move(WpPanel->x(), Notice->y() - WpPanel->height() - 2 + (BannerState == 0 ? Notice->height() : 0));
        WpPanel->raise();
    } else {
        Notice->show();
        Notice->raise();
    }

    // A new alarm while the relay is on breaks the contact for 2.5 s.
    const int shownAlarms = txAlarms->text().toInt();
    if (shownAlarms < a.alarmCount && a.relayOn) {
        DriveAlarmRelay(false);
        RelayPulseTicks = 25;
    }

    const QString bannerText = Q(a.bannerText);
    if (bannerText != Notice->text() || a.bannerFontSize != bannerFontAsked_ || Notice->width() != bannerWidth_) {
        bannerFontAsked_ = a.bannerFontSize;
        bannerWidth_ = Notice->width();
        // The whole text in the banner: a long one, or one of two lines, is set smaller
        // rather than cut off.
        QFont font = Notice->font();
        int size = std::max(1, a.bannerFontSize);
        font.setPointSize(size);
        const QRect room = Notice->contentsRect();
        while (size > 8) {
            const QSize needed = QFontMetrics(font).size(0, bannerText);
            if (needed.width() + 6 <= room.width() && needed.height() <= room.height()) break;
            font.setPointSize(--size);
        }
        Notice->setFont(font);
        Notice->setText(bannerText);
    }
    txAlarms->setText(QString::number(a.alarmCount));
    txCautions->setText(QString::number(a.warningCount));
    txMessages->setText(QString::number(a.indicationCount));
    btnAlert->setEnabled(a.alarmCount > 0 || a.warningCount > 0 || a.indicationCount > 0);

    if (BannerAlarmClass && !MainPanel->isVisible()) MainPanel->show();
    const bool relay = a.alarmCount > 0 || audible;
    if (relay != a.relayOn) {
        DriveAlarmRelay(relay);
        a.relayOn = relay;
    }
    if (SettingsRecord.remote_silence == 0 && !audible && a.buzzerOn) SetAlarmPortDtr(true);
    // A change of the list goes out as alarm sentences at the next 1 s tick; an unchanged
    // one waits for its repeat.
    if (AlrAckMode() && AlarmSentencesDue()) SensorTimeouts[kCounterAlarmSentences] = 1;
    if (audible != a.buzzerOn) {
        a.buzzerOn = audible;
        // The keyboard's buzzer sounds at the alarm volume; volume 0 is off.
        if (SettingsRecord.AlarmSoundOutput == soundoutput::kKeyboard && ControlKeyboardConnected()) {
            char command[24];
            if (audible)
                std::snprintf(command, sizeof command, "A02,5%d", static_cast<int>(SettingsRecord.AlarmVolume));
            else
                std::snprintf(command, sizeof command, "A02,60");
            controlKeyboard_->PutString(command);
        }
    }
    if (danger != a.dangerActive) {
        a.dangerActive = danger;
        if (SettingsRecord.alarm_ag == 0 && !danger) AcknowledgeNextRequest = true;
        SafeHazardsAutomation(danger);
        DisplaySettingsChanged = true;
    }
}

void TForm1::iThreadTimers1Timer2() {
    if (!FormsReady) return;
    // The lights' flash phases advance; while something is unacknowledged the banner's
    // font shows black for 5 ticks and the alarm colour for 7, and an audible alarm asks
    // for its sound with the blink.
    static_cast<MainFrameItems&>(*frameItems_).LightPhaseTick();
}

// ---------------------------------------------------------------------------------------
// Acknowledge, target slots, screen shot.

bool TForm1::AcknowledgeAlarm(bool showList, bool remote, std::int32_t sequence) {
    bool result = false;
    AlarmStateRecord& a = AlarmState;
    if (SettingsRecord.AlarmSoundOutput == soundoutput::kMonitorBuzzer && SendMonitorCommand)
        SendMonitorCommand(kMonitorBuzzerOff);
    // The keyboard's buzzer is silenced with its volume 0.
    if (SettingsRecord.AlarmSoundOutput == soundoutput::kKeyboard && ControlKeyboardConnected() && a.buzzerOn)
        controlKeyboard_->PutString("A02,60");
    if (a.alarmCount == 0 && a.warningCount == 0) a.noneUnacknowledged = true;
    const bool listShown = AlarmList != nullptr && AlarmList->isVisible();
    if (listShown && !remote) {
        if (!btnAlert->isChecked() && a.noneUnacknowledged) {
            AlarmList->hide();
            result = true;
        } else if (!a.noneUnacknowledged) {
            if (TheAlarmManager != nullptr) TheAlarmManager->AcknowledgeOlderThan(nullptr);
            result = true;
            if (SettingsRecord.remote_silence != 0) SetAlarmPortDtr(true);
        }
    } else if (a.unacknowledgedCount >= 1 && TheAlarmManager != nullptr) {
        if (remote && showList) {
            const double now = LocalDaysNow();
            TheAlarmManager->AcknowledgeOlderThan(&now);
            for (int n = 0; n < 2000; ++n) ReleaseTargetSlot(n);
        }
        if (SettingsRecord.remote_silence != 0) SetAlarmPortDtr(true);
        if (showList && a.unacknowledgedCount >= 2) {
            if (AlarmList != nullptr) AlarmList->show();
            return true;
        }
        std::int32_t key = -1;
        AlarmCode code = 0;
        bool found = false;
        if (remote) {
            key = TheAlarmManager->AcknowledgeBySequence(sequence);
            found = key != -1;
        } else {
            found = TheAlarmManager->PeekNextToAcknowledge(key, code);
        }
        if (found && !remote && (code == kLostAisTargetAlarm || code == kLostCpaAlarm)) {
            const int slot = key - 3000;
            if (slot >= 0 && slot < 500) {
                CloseTargetWindowOf(slot);
                TargetTable[slot].key = -1;
                TargetTable[slot].state = 0;
            }
            OverlayRedrawPending = true;
            key = slot;
        } else if (found && key >= 3000) {
            ReleaseTargetSlot(key - 3000);
        }
        if (!remote) {
            if (SettingsRecord.remote_silence != 0 && a.relayOn) SetAlarmPortDtr(true);
            TheAlarmManager->AcknowledgeNext();
        }
        return true;
    }
    for (int n = 0; n < 2000; ++n) ReleaseTargetSlot(n);
    return result;
}

void TForm1::ReleaseTargetSlot(int slot) {
    if (CheckedTargetSlot(slot) < 0) return;
    Arpa_typ& t = TargetTable[slot];
    if (t.state == 1) t.state = 5;
    if (t.state == 2 || t.state == 3 || t.state == -2) {
        if (TheAlarmManager != nullptr) {
            for (AlarmCode code : {kCpaAlarm, kLostAisTargetAlarm, kAisCpaAlarm}) {
                TheAlarmManager->ClearAlarm(3000 + slot, code);
            }
        }
        CloseTargetWindowOf(slot);
        t.key = -1;
        t.state = 0;
        OverlayRedrawPending = true;
    }
}

void CloseTargetWindowOf(int slot) {
    // The window would go on showing a target that is gone, and its buttons would act on
    // the next target to take the slot.
    if (ArpaDlg != nullptr && ArpaDlg->isVisible() && ArpaDlg->ShownSlot() == slot) ArpaDlg->hide();
}

std::string TForm1::SaveScreenShot() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::filesystem::path file = platform::ProgramFolder() / "Screens" / ScreenShotFileName(local);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        platform::Trace("<TForm1::SaveScreenShot> No screen to copy");
        return {};
    }
    QPixmap shot = screen->grabWindow(0);
    // Without a window system to copy from (off screen), the main window stands in.
    if (shot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen")) shot = grab();
    if (shot.isNull() || !shot.save(QString::fromStdString(file.string()), "JPG")) {
        platform::Trace("<TForm1::SaveScreenShot> Cannot write " + file.string());
        return {};
    }
    platform::Trace("<TForm1::SaveScreenShot> " + file.string());
    return file.string();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Print && (event->modifiers() & Qt::ControlModifier)) {
        SaveScreenShot();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        AcknowledgeAlarm(false, false, 0);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        AcknowledgeAlarm(true, false, 0);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// The display tick.

void TForm1::iTimers1Timer1() {
    if (!FormsReady || inDisplayTick_) return;
    inDisplayTick_ = true;
    // The gap since the last tick: work between ticks stops the display as much as a slow tick.
    platform::GuiWatchdog::Instance().Tick();
    const auto started = std::chrono::steady_clock::now();
    // The overlay's labels and marks follow the symbol size the supervision applied.
    if (const float textScale = OverlayTextScale(SettingsRecord.OverlaySizeFactor); textScale != TextScaleFactor) {
        TextScaleFactor = textScale;
        OverlayRedrawPending = true;
    }

    // The views' reports, taken over from their atomics once per tick.
    const bool radarPicture = MainPictureReported.exchange(false);
    if (radarPicture) ChartPictureReady = true;
    if (RemoteViewHoldsMainPicture()) ChartPictureReady = false;
    if (MainRepaintReported.exchange(false)) ChartRepaintRequested = true;
    if (MiniPictureReported.exchange(false)) MiniMapPictureReady = true;

    // Keep the pointer off the right edge while the program is the whole desktop.
    if (!ExitToDesktop) {
        const QPoint p = QCursor::pos();
        if (p.x() > screenW_ - 10) QCursor::setPos(screenW_ - 10, p.y());
    }
    if (ToolImagesRecolourPending) {
        ToolImagesRecolourPending = false;
        ApplyRecolouredToolImages(RecolourToolImages(1, {CursorPicture(0), CursorPicture(1)}));
        // The drawing bars follow the scheme at once, not only when they are next opened.
        for (int set : {kSymbolBarPictures, kLineBarPictures, kRouteBarPictures}) {
            const ToolImagesRecolouring recolouring = RecolourToolImages(set);
            ApplyRecolouredToolImages(recolouring);
            if (recolouring) RecolourBarPictures(*this, set);
        }
    }
    // The route table's leg pictures follow the scheme while the table is shown (and as
    // soon as it is shown after a change).
    if (WpDlg != nullptr && WpDlg->isVisible() && !PaletteRefreshPending) {
        ToolImageSet& legs = ToolImageSets[kRouteTablePictures];
        if (legs.master.empty()) legs.master.assign(LegTypeMasters().begin(), LegTypeMasters().end());
        const ToolImagesRecolouring recolouring =
            RecolourToolImages(kRouteTablePictures, {CursorPicture(0), CursorPicture(1)});
        ApplyRecolouredToolImages(recolouring);
        if (recolouring) {
            SetLegTypePictures(legs.shown);
            WpDlg->FillGrid();
        }
    }
    QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
    if (ScaleApplyPending && ScaleFollowsMode && autoBtn != nullptr && autoBtn->isChecked()) ApplyChartScale(false);
    chartFrame_->autoFollowInputs.autoDown = autoBtn != nullptr && autoBtn->isChecked();
    chartFrame_->dispModeEntry = DispMode->currentIndex();

    // Take over a new chart picture, repaint, redraw the overlay. Before start-up has
    // completed the flags stay set and are taken on the first tick after.
    const auto since = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    };
    // The radar overlay acts on the overlay redraw the chart frame is about to do.
    const bool overlayRedrawn = OverlayRedrawPending;
    // An orientation change or an Auto press re-centres on the ship at once, not when the
    // ship next leaves its margin; kept while the view is busy or the position unknown,
    // dropped when the ship is not followed.
    if ((ForceRecentre || FollowRecentrePending) && StartupComplete &&
        (!chartFrame_->autoFollowInputs.autoDown || AutoFollowOwnShip(true))) {
        ForceRecentre = false;
        FollowRecentrePending = false;
    }
    const bool scaleAnswersDue = ScaleAnswersPending;
    const DisplayTickResult tick = chartFrame_->RunDisplayTick(false, [this] { TakeOverChartPicture(); });
    // The waited-for picture is on the screen: the chart-timer panel goes with it.
    if (tick.picturesRendered > 0 && pnChartTimer->isVisible()) {
        pnChartTimer->setText(QStringLiteral("--"));
        pnChartTimer->hide();
    }
    ShowMainWindowWhenReady();
    RadarTick(radarPicture, overlayRedrawn);
    const double pictureMs = since(started);
    auto stepStart = std::chrono::steady_clock::now();
    if (MiniMapPictureReady && StartupComplete) {
        ShowMiniMapPicture();
        MiniMapPictureReady = false;
    }
    double scaleMs = 0.0;
    if (scaleAnswersDue) {
        const auto scaleStart = std::chrono::steady_clock::now();
        ScaleAnswersPending = false;
        TakeOverScaleAnswers();
        scaleMs = since(scaleStart);
    }
    if (ServerPictureReported && StartupComplete) {
        ServeRemoteChartView();
        ServerPictureReported = false;
    }
    if (PanelsChanged) {
        PanelsChanged = false;
        LayOutToolPages();
        if (chart_) chart_->ResizeView(ChartViewId::Mini, MiniBox->width(), MiniBox->height());
    }
    if (overlayRedrawn && InspectorClickPending) {
        // An alarm list filled the object inspector: select its first object on the
        // widget itself. A click at screen coordinates would land on whatever window
        // lies there. The selection keeps the chart view's selection (flag still set).
        if (KV93Inspector != nullptr) KV93Inspector->XObjectInspector1->SelectFirstObject();
        InspectorClickPending = false;
    }
    if (AutoPressPending && autoBtn != nullptr) {
        // Start-up asks once for the chart to follow the own ship.
        AutoPressPending = false;
        autoBtn->setChecked(true);
        AutoExecute();
    }
    const double miniMs = since(stepStart) - scaleMs;

    stepStart = std::chrono::steady_clock::now();
    ShowGnssStatus();
    DepthRecordingBeforeInputs();
    PollInputs();
    DepthRecordingAfterInputs();
    const double inputMs = since(stepStart);
    // A bearing or a radar cursor arrives between fixes, and a silent position sensor must
    // not keep it off the chart: the frame takes it on the tick it is parsed.
    if (CopyBearingAndRadarCursor(OwnShipState, BearingLineValue, chartFrame_->ownShip)) OverlayRedrawPending = true;
    OutputsDisplayTick();
    stepStart = std::chrono::steady_clock::now();
    TakeNewPositionData();
    const double ownShipMs = since(stepStart);
    RouteDisplayStep();

    if (shownDepth_ != OwnShipState.depth) {
        shownDepth_ = OwnShipState.depth;
        const double d = OwnShipState.depth;
        txDpt->setText(OwnShipState.depthFresh > 0 ? Q(Fixed(d < 100 ? "%.1f" : "%.0f", d)) : QStringLiteral("---"));
    }
    AlarmOutputs();
    if (MarinerDangerCheckPending) MarinerDangerCheck();
    // Flashing lights between two frames.
    static_cast<MainFrameItems&>(*frameItems_).AnimateFlashingLights();
    // The pointer shape of the chart box (after the tool states of this tick are known).
    if (StartupComplete) UpdateChartCursor();
    PlaceNameMarkTick();

    const double ms = since(started);
    ++DisplayTickCount;
    DisplayTickLastMs = ms;
    DisplayTickMaxMs = std::max(DisplayTickMaxMs, ms);
    if (ms >= 10.0) {
        // Which step was slow; the first few only, so that a slow machine does not flood
        // the trace.
        if (++DisplayTicksOver10Ms <= 20) {
            char text[192];
            std::snprintf(
                text, sizeof text,
                "<TForm1::iTimers1Timer1> Slow tick %.1f ms: chart picture %.1f, scale answers %.1f, mini map "
                "%.1f, inputs %.1f, own ship %.1f",
                ms, pictureMs, scaleMs, miniMs, inputMs, ownShipMs);
            platform::Trace(text);
        }
    }
    // The link's sockets: the other station's uploads and queries.
    StationLinkTick();
    inDisplayTick_ = false;
}

void TForm1::TraceFirstPictureShown() {
    if (firstPictureShown_) return;
    firstPictureShown_ = true;
    std::int32_t lon = 0, lat = 0;
    const bool centred = chart_ && chart_->ViewCentre(ChartViewId::Main, lon, lat);
    char centre[48] = "unknown", own[48] = "unknown";
    if (centred)
        std::snprintf(centre, sizeof centre, "%.5f %.5f", geodesy::UnitsToDegrees(lat), geodesy::UnitsToDegrees(lon));
    if (OwnPositionKnown)
        std::snprintf(own, sizeof own, "%.5f %.5f", OwnShipState.position1Lat, OwnShipState.position1Lon);
    char text[192];
    std::snprintf(text, sizeof text,
                  "<TForm1::iTimers1Timer1> First chart picture shown (%.0f ms after start), centre %s, own ship %s",
                  MillisecondsSinceStart(), centre, own);
    platform::Trace(text);
}

void TForm1::TakeOverChartPicture() {
    if (thirdStageDone_) pictureSinceThirdStage_ = true;
    // A window laid out off the screen shows this picture only when it is shown itself.
    if (thirdStageDone_ && !mainWindowShowPending_) TraceFirstPictureShown();
    if (!ownShipPictureTraced_ && OwnPositionKnown && !zoomOnFirstPosition_) {
        // The first picture drawn since the views were put on the own ship.
        ownShipPictureTraced_ = true;
        char text[112];
        std::snprintf(text, sizeof text,
                      "<TForm1::iTimers1Timer1> First chart picture at the own ship (%.0f ms after start)",
                      MillisecondsSinceStart());
        platform::Trace(text);
    }
    chartFrame_->clientRect = MapBox->rect();
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    chartFrame_->SetMainView(view);
    if (view == nullptr) {
        // No real view: the frame shows the (empty) picture at the start scale.
        chartFrame_->scaleDenominator = 20000000.0f;
        return;
    }
    // This tick shows the newest picture: the frame takes it now, and the view's
    // conversions and lights become its own, so the extent and the items worked out below
    // are of the picture the navigator will see (a picture finished meanwhile waits for the
    // next tick). A picture the view paints itself is made the shown one here.
    if (!chartFrame_->TakeChartPicture()) {
        QImage shown;
        chart_->ViewPicture(ChartViewId::Main, shown);
    }
    ViewExtent extent;
    if (view->ScreenRectToGeo(extent)) {
        ChartExtent = extent;
        ChartExtentWide = WidenedDrawLimit(extent);
    }
    const int cx = (MapBox->width() + 1) / 2;
    const int cy = (MapBox->height() + 1) / 2;
    geodesy::UnitPoint left, centre;
    if (view->PixelToPosition({0, cy}, left) && view->PixelToPosition({cx, cy}, centre)) {
        const geodesy::Inverse d = geodesy::RhumbInverse(geodesy::FromUnits(left), geodesy::FromUnits(centre));
        if (d.distanceNm > 0.0) PixelsPerMile = static_cast<float>(cx / d.distanceNm);
    }
    chartFrame_->scaleDenominator = std::trunc(view->GetScale());
    Scale.scaleDenominator = chartFrame_->scaleDenominator;
    Scale.TakeOverPictureScale(chartFrame_->scaleDenominator);
    chartFrame_->scaleStep = Scale.scaleStep;
    // After the scale: the download's zoom rule tests the scale of this picture.
    WeatherDownloadAreaTick();
    PutPlaceNameLimit();
    // The lights in view of the new picture.
    static_cast<MainFrameItems&>(*frameItems_).RefreshLights();
    // The 3D views get the depths of the new picture when its scene changed.
    Link3DNewPicture(!chart_->IsSceneUnchanged(ChartViewId::Main));
    if (PaletteRefreshPending) ApplyPaletteNow();
    // The scale readout goes with the picture; the rest of the scale answers follow.
    // While the pointer rests on the scale panel it keeps showing the level's scale.
    UpdateScalePanel(FScalePanelHover);
    ScaleAnswersPending = true;
}

void TForm1::PutPlaceNameLimit() {
    if (!Options.placeNames || !placeName_.IsBound()) return;
    placeName_.PutLimit(PositionTextUnits(ChartExtent.northLat), PositionTextUnits(ChartExtent.southLat),
                        PositionTextUnits(ChartExtent.westLon), PositionTextUnits(ChartExtent.eastLon),
                        PlaceNameRange(chartFrame_->scaleDenominator));
    placeNameBlink_.Restart();
}

void TForm1::PlaceNameMarkTick() {
    if (!Options.placeNames || !placeName_.IsBound()) return;
    FrameItemState& items = chartFrame_->items;
    if (placeNameBlink_.Tick(placeName_.State() != kPlaceNameIdle)) {
        items.placeNameMarkOn = placeNameBlink_.Shown();
        chartFrame_->ComposeChartFrame(false);
    }
    std::int32_t lon = 0, lat = 0;
    if (!placeName_.GetMark(lon, lat)) return;
    if (placeNameMark_ && placeNameMark_->lon == lon && placeNameMark_->lat == lat) return;
    placeNameMark_ = geodesy::UnitPoint{lon, lat};
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (view != nullptr) {
        view->PositionToPixel({EngineUnitsFromStore(lon), EngineUnitsFromStore(lat)}, items.placeNameMarkPixel);
    }
    placeNameBlink_.Restart();
    // A mark on the screen moves with the program's new one at once.
    if (items.placeNameMarkOn) chartFrame_->ComposeChartFrame(false);
}

void TForm1::ShowMiniMapPicture() {
    QImage picture;
    if (!chart_ || !chart_->ViewPicture(ChartViewId::Mini, picture)) return;
    miniMapBitmap_ = std::move(picture);
    DrawMiniMap();
}

void TForm1::DrawMiniMap() {
    auto* box = qobject_cast<QLabel*>(MiniBox);
    if (box == nullptr || miniMapBitmap_.isNull()) return;
    IChartViewForDisplay* mini = chart_ ? chart_->DisplayView(ChartViewId::Mini) : nullptr;
    MiniMapInputs in;
    in.ownPositionKnown = OwnPositionKnown;
    in.panelHeight = MiniPanel->height();
    in.ownPosition = chartFrame_->ownShip.position1;
    in.vectorEnd = chartFrame_->items.vectorEndPos;
    in.sogKn = chartFrame_->ownShip.sog1;
    in.panelRect = MiniPanel->rect();
    in.lookAheadArea = chartFrame_->items.lookAheadArea;
    // Composed into the image the box shows: the items stay until the next picture or
    // own-ship update composes them again.
    QImage composed;
    if (mini != nullptr && ::DrawMiniMap(composed, miniMapBitmap_, *mini, in))
        box->setPixmap(QPixmap::fromImage(composed));
    else
        box->setPixmap(QPixmap::fromImage(miniMapBitmap_));
}

void TForm1::ShowGnssStatus() {
    const int satellites = OwnShipState.satellites;
    const int quality = OwnShipState.fixQuality;
    const bool timedOut = SensorTimeouts[kCounterPosition1] < 0;
    // The position data clears the satellite count while the ship is dead reckoned, also
    // after the receiver's first fix has given its count here: the fix that ends dead
    // reckoning changes the word, so that the count is written again.
    const bool deadReckoning = OwnShipState.positionSource == kPositionSourceDeadReckoning;
    // Every input of the texts has its own bits. Shifted together ("no data, position 1
    // timed out" equal to "data, position 1 live"), a returning feed kept "missing" on
    // the panel for good.
    const int word = (std::clamp(satellites, 0, 0xFFFF) << 9) | (std::clamp(quality, 0, 0x3F) << 3) |
                     (deadReckoning ? 4 : 0) | (timedOut ? 2 : 0) | (PositionReceived ? 1 : 0);
    if (word == gnssStatusWord_) return;
    gnssStatusWord_ = word;
    if (!PositionReceived || quality == 0) {
        txSats->setText(PositionReceived ? GnssText("g2", "error") : GnssText("g1", "missing"));
        UpdateOwnShipStatusWord(0x800, 0);
    } else if (timedOut) {
        txSats->setText(QStringLiteral("sens2"));
        UpdateOwnShipStatusWord(0x400, 0x800);
        // The ship is placed from antenna 2 from now on.
        if (Position1Active) {
            Position1Active = false;
            CalcSensorOffsets();
        }
    } else {
        txSats->setText(satellites > 0 ? GnssText("g3", "%1 sats", std::to_string(satellites)) : QStringLiteral("OK"));
        UpdateOwnShipStatusWord(0, 0xC00);
        if (!Position1Active) {
            Position1Active = true;
            CalcSensorOffsets();
        }
    }
    txGPS->setText(quality == 2 ? QStringLiteral("DGPS") : QStringLiteral("GPS"));
}

void TForm1::PollInputs() {
    // Each network channel once plus a shared budget of further pieces; what is left stays
    // in the channel's bounded buffer for the next tick and is counted here.
    PollInputChannels(netInputs_.get());
    for (const NetTextBuffer& buffer : NetChannelText) {
        if (buffer.Unparsed() > 0) {
            ++InputCarriedOverTicks;
            break;
        }
    }
    if (InputRequests.newPositionPending) {
        InputRequests.newPositionPending = false;
        NewPositionData = true;
        PositionReceived = true;
    }
}

void TForm1::TakeNewPositionData() {
    if (!NewPositionData || std::fabs(OwnShipState.position1Lat) >= 90.0) return;
    NewPositionData = false;
    // The first fix of a source only primes its fix quality: until a position has been
    // written there is no own ship (0 N 0 E is no position), and nothing may follow it.
    // A new installation's first start has no stored position to show meanwhile: its
    // first fix places the ship, a second later than that would be.
    if (OwnShipState.position1Lat == 0.0 && OwnShipState.position1Lon == 0.0 &&
        !(zoomOnFirstPosition_ && PlaceOwnShipOnPrimingFix()))
        return;
    // A primary fix written since the last position data: the sensors placed the ship.
    // Otherwise this is the supervision's second without a fix, and the ship goes on by
    // dead reckoning below.
    const bool fixTaken = PrimaryPositionWrites != fixesTaken_;
    fixesTaken_ = PrimaryPositionWrites;
    if (!OwnPositionKnown) TimeMarker = -1;
    OwnPositionKnown = true;
    QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
    if (zoomOnFirstPosition_ && fixTaken) {
        // The first position of a new installation: show it at its chart's scale.
        zoomOnFirstPosition_ = false;
        ZoomToOwnPositionLevel();
        // A window still waiting to show waits for this picture at the ship.
        pictureSinceThirdStage_ = false;
    }
    if (autoBtn != nullptr) autoBtn->setEnabled(true);

    // Before the frame takes the own ship over: the vector reads the rate of turn.
    ConningUpdate();

    // The manual offset moves each fix once; a dead-reckoned position was offset already.
    PrepareOwnShipForDisplay(manualOffset_, OffsetPanel->isVisible());
    const OwnShipSnapshot snapshot = ReadOwnShipSnapshot();
    const OwnShipStateRecord& s = snapshot.state;
    const OwnShipViews views =
        MakeOwnShipViews(snapshot, chartFrame_->ownShip,
                         ViewInputsNow(autoBtn != nullptr && autoBtn->isChecked(), chartFrame_->items.curvedVector));
    txLat->setEnabled(views.positionEnabled);
    txLon->setEnabled(txLat->isEnabled());
    txCOG->setEnabled(views.courseEnabled);
    txSOG->setEnabled(txCOG->isEnabled());
    txCOG->setText(Q(views.cog));
    txSOG->setText(Q(views.sog));
    txCOGref->setText(QString::fromUtf8(views.cogReference));
    txSOGref->setText(QString::fromUtf8(views.sogReference));
    txGPS->setText(QString::fromUtf8(views.source));
    if (views.clearSatellites) txSats->clear();
    txHDT->setText(Q(views.heading));
    txSTW->setText(Q(views.stw));

    drawnPosition_ = views.drawn;
    txLat->setText(Q(views.lat));
    txLon->setText(Q(views.lon));
    const bool west = drawnPosition_.lon < 0.0;
    if (west != lonTextShifted_) {
        txLon->move(txLon->x() + (west ? 7 : -7), txLon->y());
        lonTextShifted_ = west;
    }

    // The frame draws the own ship from its own copy of the values.
    chartFrame_->ownShip = views.display;
    // Radar targets are placed from the radar antenna (unless conning_radar says the radar
    // reports from the conning position).
    TargetLinks.radarAntenna = EnginePosition{views.display.radarAntenna.lon, views.display.radarAntenna.lat};
    TargetLinks.radarAntennaKnown = views.drawn.radarLat != 0.0;
    chartFrame_->items.ownPositionKnown = true;
    chartFrame_->items.shipLengthM = SettingsRecord.boat_length;
    chartFrame_->items.offsets = ShipOffsetTable;
    HandOverOwnShip(views.lookAhead);

    // Lines of position move with the ship from where they were taken; their age is the
    // time since they were taken.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (int i = 0; i < LopCount; ++i) {
        PositionPair& a = LopPoints[2 * i];
        PositionPair& b = LopPoints[2 * i + 1];
        std::int64_t& taken = lopTakenAt_[static_cast<std::size_t>(i)];
        if (a.lat == 0 || b.lat == 0) {
            taken = 0;
            continue;
        }
        if (taken == 0) taken = now;
        const std::int64_t age = LineOfPositionAge(taken, now);
        if (age >= kLineOfPositionLifetime) {
            a = PositionPair{};
            b = PositionPair{};
            LopCompanionPoints[2 * i] = PositionPair{};
            LopCompanionPoints[2 * i + 1] = PositionPair{};
            taken = 0;
            continue;
        }
        for (int end = 0; end < 2; ++end) {
            const PositionPair& base = LopPoints[2 * i + end];
            double lon = geodesy::UnitsToDegrees(base.lon), lat = geodesy::UnitsToDegrees(base.lat);
            DeadReckon(lon, lat, s.cog1, s.sog1, static_cast<double>(age));
            LopCompanionPoints[2 * i + end] = PositionPair{geodesy::LonToUnits(lon), geodesy::LatToUnits(lat)};
        }
    }

    MoveTargetsBetweenReports(*this);

    if (chartFrame_->RunDisplayTick(true).picturesRendered > 0 && pnChartTimer->isVisible()) {
        pnChartTimer->setText(QStringLiteral("--"));
        pnChartTimer->hide();
    }
    if (MiniPanel->height() >= 11) DrawMiniMap();
    // An event mark needs a ship under way.
    if (QToolButton* eventMark = ToolButton(QStringLiteral("EventMarkBtn"))) eventMark->setEnabled(s.sog1 > 1.0f);
    // Dead reckoning: without a fix the ship goes on by course and speed, one second per
    // supervision second. A fix is never moved on: the sensors' position stands.
    if (!fixTaken && !SensorFrame.replayButtonDown) DeadReckonOwnShipOneSecond();
    PublishOwnShipState();
    Link3DCursorTick();
    LastSensorUpdate = std::chrono::system_clock::now();
    MeteogramFollowVessel(
        {geodesy::LonToUnits(OwnShipState.position1Lon), geodesy::LatToUnits(OwnShipState.position1Lat)});
    SignalOutputPass();
}

void MoveTargetsBetweenReports(const TForm1& form) {
    // A replay moves its targets on with its own clock: the replayed seconds since the
    // minute's positions were applied, while it runs and its clock runs on between steps.
    const bool replay = form.btnReplay != nullptr && form.btnReplay->isChecked();
    double replaySeconds = 0.0;
    if (replay && ReplayDlg != nullptr && ReplayDlg->Running() && ReplayDlg->ckDR->isChecked())
        replaySeconds = static_cast<double>(ReplaySecondsSinceStep()) * ReplayDlg->Factor();
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        if (TargetTable[slot].key == -1) continue;
        if (replay) {
            MoveTargetFromReport(slot, replaySeconds);
            continue;
        }
        // A target silent for longer is not moved any more.
        const int age = TargetPositionAge(slot);
        if (age < kTargetExtrapolationLimit) MoveTargetFromReport(slot, age);
    }
}

void TForm1::HandOverOwnShip(const OwnShipForLookAhead& ship) {
    if (!chart_) return;
    chart_->SetOwnShipState(ChartViewId::Main, ship);
    chart_->SetOwnShipState(ChartViewId::Mini, ship);

    // The main chart's hatching goes off below 0.9 kn and on again above 1.1 kn.
    if (ship.speed < 0.9f && DangerHighlightOn) {
        DangerHighlightOn = false;
        chart_->SetDangerHighlight(ChartViewId::Main, false, true);
    } else if (ship.speed > 1.1f && !DangerHighlightOn) {
        DangerHighlightOn = true;
        chart_->SetDangerHighlight(ChartViewId::Main, true, true);
    }
}

void TForm1::CheckChartCoverage() {
    if (!chart_ || !OwnPositionKnown) return;
    const bool covered = chart_->IsPositionCovered(ChartViewId::Main, OwnPositionUnits());
    if (covered == positionCovered_) return;
    positionCovered_ = covered;
    const SettingsRecordData& s = SettingsRecord;
    chart_->SetLookAheadParameters(ChartViewId::Mini, s.boat_height, s.lookAheadSeconds, s.lookAheadHalfAngle,
                                   positionCovered_);
}

void TForm1::AlarmOutputs() {
    // The DTR pulse ends; the line then rests.
    if (DtrPulseTicks >= 0 && --DtrPulseTicks == 0) {
        SetAlarmPortDtr(false);
        DtrPulseTicks = -1;
    }
    if (AcknowledgeNextRequest) {
        AcknowledgeNextRequest = false;
        if (TheAlarmManager != nullptr) TheAlarmManager->AcknowledgeNext();
    }
    if (AlarmSoundRequest == 0) {
        AlarmSoundRequest = -1;
        if (SensorTimeouts[kCounterOutsideAlarmSystem] < 0) {
            if (SettingsRecord.AlarmSoundOutput == 0) {
                PlayAlarmSound();
            } else if (SettingsRecord.AlarmSoundOutput == 1 && SendMonitorCommand) {
                SendMonitorCommand(kMonitorBuzzerOn);
            }
        }
    } else if (AlarmSoundRequest == 1) {
        AlarmSoundRequest = -1;
        if (SettingsRecord.AlarmSoundOutput == 1 && SendMonitorCommand) SendMonitorCommand(kMonitorBuzzerOff);
    }
    // The relay's break for a further alarm ends.
    if (RelayPulseTicks > 0 && --RelayPulseTicks == 0 && AlarmState.relayOn) DriveAlarmRelay(true);
}

// ---------------------------------------------------------------------------------------
// The 1 s supervision (after the second start-up stage).

void TForm1::Supervision() {
    if (!PositionReceived) LastSensorUpdate = std::chrono::system_clock::now();
    // The network inputs' watchdog and keep-alive run every second.
    if (netInputs_) netInputs_->ConnectNetworkInputs();
    OutputsSecond();
    StationLinkSecond();
    TurnMiniMapCourseUp();
    const int idle = ViewIdleSeconds.load();
    if (idle >= 0) {
        ViewIdleSeconds = idle + 1;
        if (idle + 1 > 5) {
            pnChartTimer->setText(QString::number(idle + 1));
            if (idle + 1 == 6) {
                QPalette palette = pnChartTimer->palette();
                palette.setColor(QPalette::Window, OverlayColour(0));
                palette.setColor(QPalette::WindowText, OverlayColour(29));
                pnChartTimer->setPalette(palette);
            }
        }
    }
    pnChartTimer->setVisible(ViewIdleSeconds.load() > 5);
    ToolPagesSupervision();
    // Scale fit of the scale panel and the zoom buttons: the chart scale against the
    // native scale of the current level.
    const std::uint32_t levelScale = Scale.levelScales[static_cast<std::size_t>(std::clamp(PresetIndex, 0, 7))];
    const double ratio = levelScale > 0
                             ? ScaleSteps[static_cast<std::size_t>(std::clamp(Scale.scaleStep, 0, kMaxScaleStep))] /
                                   static_cast<double>(levelScale)
                             : 1.0;
    ScaleCoarseOk = (ratio > 0.2 || PresetIndex == levelState_.lastEnabledLevel) && Scale.scaleDenominator > 1500.0f;
    RightZoomAllowed = ratio < 2.0;
    DrawingBarsSupervision();
    AlarmWindowsTick();
    TakeRouteCheckResults();
    RouteCheckTick();
    RouteSecondStep();
    RadarHeadingTick();
    ShowWindReadout();

    TargetsSecond();
    DepthRecordingSecond();
    AgeTargets();
    TrackSteeringSecond();
    PerMinuteWork();
    VoyageRecordsSecond(*this);
    DelayedOverlayRedrawSecond();
    if (OwnPositionKnown && !PositionReceived) NewPositionData = true;
    SensorTimeoutsTick();
    // Position 1 is alive while its counter runs: the fix choice, the AIS decoding and the
    // sensor status window read this.
    SensorFrame.position1Valid = SensorTimeouts[kCounterPosition1] >= 0;
    if (SensorTimeouts[kCounterPosition1] >= 0 && SensorTimeouts[kCounterPosition1] <= 8) NewPositionData = true;
    if (SensorTimeouts[kCounterPosition1] == 0 || SensorTimeouts[kCounterPosition2] == 0) {
        txLat->setText(QStringLiteral("---    "));
        txLon->setText(QStringLiteral("---    "));
        // The fix is lost: the own position goes on by dead reckoning until a fix returns.
        if (PositionReceived && (ReplayDlg == nullptr || !ReplayDlg->isVisible())) ShowDrPanel();
        PositionReceived = false;
    }
    if (SensorTimeouts[kCounterCourse1] == 0 || SensorTimeouts[kCounterCourse2] == 0) {
        txCOG->setText(QStringLiteral("---    "));
        txSOG->setText(QStringLiteral("---"));
        txCOGref->clear();
        txSOGref->clear();
    }
    SuperviseHeadingAndPosition();
    ShowDeadReckoningInputs();
    // Heading and speed through water lose their readouts when they stop.
    if (!OwnPositionKnown) {
        const OwnShipStateRecord& st = OwnShipState;
        txHDT->setText(st.headingFresh > 0 ? Q(Fixed("%05.1f \u00b0", st.heading1)) : QStringLiteral("---    "));
        txSTW->setText(st.stwFresh > 0 ? Q(Fixed("%.1f", st.speedThroughWater)) : QStringLiteral("---"));
    } else {
        if (OwnShipState.headingFresh <= 0) txHDT->setText(QStringLiteral("---    "));
        if (OwnShipState.stwFresh <= 0) txSTW->setText(QStringLiteral("---"));
    }
    if (SetupPort != nullptr && SetupPort->isVisible()) SetupPort->Update();
    LinesOfPositionSecond();
}

void TForm1::SensorTimeoutsTick() {
    // The sensors' own supervision counts the alive counters down and raises the
    // sensor-lost alarms through the connected alarm manager.
    TickSensorSupervision();
    PublishOwnShipState();
}

void TForm1::AgeTargets() {
    CountTargetSecond();
    const int lostRange = AisLostRangeNmFor(SettingsRecord.ais_lost);
    const QRect client = MapBox->rect();
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        Arpa_typ& t = TargetTable[slot];
        if (t.key == -1) continue;
        const char statusBefore = t.status;
        AgeTarget(t, false, lostRange);
        // "? for lost target": a target just lost and kept (marked or in alarm) shows its
        // data, unless the target window is already in use.
        if (t.status == 'L' && statusBefore != 'L' && statusBefore != 'X' &&
            DisplayStateRecord.trackDialogSwitches[1] != 0 && ArpaDlg != nullptr && !ArpaDlg->isVisible()) {
            OpenTargetWindow(slot, false);
        }
        if (t.kind == kTargetSimulated) {
            if (t.age > 172800) {
                ClearTargetAlarms(slot);
                t.key = -1;
                OverlayRedrawPending = true;
            }
            continue;
        }
        if (t.status == 'X' &&
            (t.distance > static_cast<float>(lostRange) || !client.contains(QPoint(t.pixel.x, t.pixel.y)))) {
            if (TheAlarmManager != nullptr) {
                for (AlarmCode code : {kCpaAlarm, kAisCpaAlarm, kLostAisTargetAlarm}) {
                    TheAlarmManager->ClearAlarm(3000 + slot, code);
                }
            }
            CloseTargetWindowOf(slot);
            t.key = -1;
            t.state = 0;
            OverlayRedrawPending = true;
        } else if (t.status == 'L') {
            if (t.state >= -1 && t.state <= 1)
                t.state = static_cast<std::int8_t>(t.state + 2);
            else if (t.state == 4)
                t.state = 2;
            else if (t.state > 2)
                t.state = 3;
        }
    }
}

namespace {

// True while track steering is selected and runs: the autopilot steers along the
// monitored route. The autopilot panel steers by heading only and no control of this
// program hands the route to the autopilot, so it stays false.
bool TrackSteeringRuns() { return false; }

// The per-minute check of the sources track steering needs (GUI thread only).
void CheckTrackControlSources() {
    static TrackControlCheck check;
    const std::optional<std::string> failing = check.Check(TrackSteeringRuns(), TrackControlSourcesFromGlobals());
    if (!failing) return;
    // The box comes up beside the autopilot panel, where the navigator steers.
    if (APForm != nullptr && APForm->isVisible()) QCursor::setPos(APForm->mapToGlobal(APForm->rect().center()));
    ShowMessageBox(*failing, "Track Control not allowed", BoxIcon::Warning);
}

}  // namespace

void TForm1::PerMinuteWork() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (local.tm_min == TimeMarker) return;
    // A replay shows the replayed time, not the clock's.
    if (btnReplay == nullptr || !btnReplay->isChecked()) {
        ShowClock(local);
        // The ETAs and times to go of the route in the table move on with the clock.
        if (CurrentRoute != nullptr && CurrentRoute->mode == kRouteReady && WpDlg != nullptr && WpDlg->isVisible() &&
            RouteTableRefreshDelay == 0) {
            RouteOperations().RecalculateRoute(true);
        }
    }
    if (TimeMarker != -999) {
        // The charts are drawn for today: objects outside their dates are left out.
        SetDisplayDates();
        if (TideWin != nullptr && TideWin->isVisible()) TideWin->UpdateTides();
        // The wind readout is shown afresh at the next second.
        shownWindSpeed_ = -1.0f;
        // The targets' trails took a point this minute: the overlays show it now.
        for (const char* name : {"AisBtn", "Arpa1Btn", "Arpa2Btn"}) {
            const QToolButton* button = ToolButton(QString::fromLatin1(name));
            if (button != nullptr && button->isChecked()) OverlayRedrawPending = true;
        }
        CheckChartCoverage();
    }
    CheckTrackControlSources();
    TimeMarker = local.tm_min;
}

void TForm1::ShowClock(const std::tm& local) { TimeLabel->setText(ClockText(local)); }

// ---------------------------------------------------------------------------------------
// The 10 s, 5 s and 25 ms timers.

void TForm1::iTimers1Timer4() {
    if (!FormsReady) return;
    if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn")); autoBtn != nullptr && autoBtn->isChecked()) {
        UpdateScaleLevelButtons();
    }
    // The control keyboard's keep-alive.
    if (ControlKeyboardConnected()) controlKeyboard_->PutString("A07,0");
    // The transfer count-down waits while an upload to the other station runs: at its end
    // the routes still waiting for the other station go to it, which that upload would
    // refuse.
    if (TransferCountdown > 0 && !StationUploadUnderWay() && --TransferCountdown == 0 && ReplicationActive) {
        const TransferStart started = ZipTransferData(false);
        if (started == TransferStart::Busy) TransferCountdown = 1;
        if (started == TransferStart::NotSent) platform::Trace("<TForm1::iTimers1Timer4> Data transfer not started");
    }
    // Routes the other station did not take go again, as they stand now.
    if (TransferRetryCountdown > 0 && !StationUploadUnderWay() && --TransferRetryCountdown == 0 && ReplicationActive) {
        const TransferStart started = ZipTransferData(false);
        if (started == TransferStart::Busy) TransferRetryCountdown = 1;
        if (started == TransferStart::NotSent) StationTransferNotTaken();
    }
    TransferNetworkCheck();
    RetryMarinerStoreOpening();
    RouteTenSecondStep();
    ExchangeTenSecondStep();

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The daily transfer is due once at noon, checked on every tick: the hourly cycle
    // below drifts and could step over the noon hour.
    if (NoonTransferDue(local, LastTransferDay)) {
        LastTransferDay = local.tm_yday;
        TransferCountdown = 6;
    }
    ++HourTicks;
    if (HourTicks > 360 && ViewIdleSeconds.load() == -1) HourlyRefresh();
    auto enable = [this](const char* name, bool on) {
        if (QToolButton* b = ToolButton(QString::fromUtf8(name))) {
            b->setEnabled(on);
            if (!on && b->isChecked()) b->setChecked(false);
        }
    };
    // A simulated target is shown with Arpa1Btn: the button stays while one exists.
    const bool simulated = std::any_of(std::begin(TargetTable), std::end(TargetTable), [](const Arpa_typ& t) {
        return t.key != -1 && t.kind == targetkind::kSimulated;
    });
    // Replayed targets are shown with the radar 1 and AIS buttons, live sensors or not.
    const bool replaying = btnReplay != nullptr && btnReplay->isChecked();
    enable("Arpa1Btn", simulated || replaying || SensorTimeouts[kCounterRadar1Targets] > 0 ||
                           SensorTimeouts[kCounterRadar1Cursor] > 0);
    enable("Arpa2Btn", SensorTimeouts[kCounterRadar2Targets] > 0 || SensorTimeouts[kCounterRadar2Cursor] > 0);
    enable("AisBtn", SensorTimeouts[kCounterAis] > 0 || replaying);
    if (SendMonitorCommand) SendMonitorCommand(kMonitorKeepAlive);

    char text[160];
    std::snprintf(text, sizeof text,
                  "<TForm1::iTimers1Timer1> %llu display ticks, last %.2f ms, longest %.2f ms, %llu of 10 ms or more, "
                  "input carried over %llu",
                  static_cast<unsigned long long>(DisplayTickCount), DisplayTickLastMs, DisplayTickMaxMs,
                  static_cast<unsigned long long>(DisplayTicksOver10Ms),
                  static_cast<unsigned long long>(InputCarriedOverTicks));
    platform::Trace(text);
}

void TForm1::TransferNetworkCheck() {
    const std::string address(SettingsRecord.otherStationAddress,
                              strnlen(SettingsRecord.otherStationAddress, sizeof SettingsRecord.otherStationAddress));
    const std::string prefix = TransferNetworkPrefix(address);
    if (prefix.empty() || TheAlarmManager == nullptr) return;
    std::vector<std::string> addresses;
    if (HostAddressesHook) {
        addresses = HostAddressesHook();
    } else {
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) addresses.push_back(a.toString().toStdString());
        }
    }
    if (TransferNetworkScore(prefix, addresses) >= 1) {
        TheAlarmManager->ClearAlarm(alarmkey::Single(kNetworkMissingAlarm), kNetworkMissingAlarm);
    } else {
        TheAlarmManager->RaiseAlarm(alarmkey::Single(kNetworkMissingAlarm), kNetworkMissingAlarm, "");
    }
}

void TForm1::iTimers1Timer2() { Link3DPictureTick(); }

void TForm1::iTimers1Timer5() {
    // Floating windows stay inside the chart area. The target and position windows may
    // stand at the screen's left edge, beside the chart: there they are only kept below
    // the chart panel's top.
    for (QWidget* w : {static_cast<QWidget*>(ArpaDlg), static_cast<QWidget*>(PositionDlg)}) {
        if (w == nullptr || !w->isVisible()) continue;
        if (w->frameGeometry().left() > 0) {
            KeepDialogInChartArea(w, MapPanel, MainPanel);
            continue;
        }
        // A floating window's frame is placed on the screen.
        const int top = MapPanel->mapToGlobal(QPoint(0, 0)).y();
        if (w->isWindow() && w->frameGeometry().top() < top) w->move(w->x(), top);
    }
    QWidget* const floating[] = {DockingForm, APForm,    TideWin,    Int1Dic,     MarCalc,       TrackDlg,
                                 SymbDlg,     ReplayDlg, AisDbDlg,   DlgFileEdit, SetupPort,     Legend,
                                 AlarmDlg,    AlarmList, WpDlg,      QueryDlg,    KV93Inspector, SupplementaryDlg,
                                 CRoutesDlg,  ObjPic,    WeatherDlg2};
    for (QWidget* w : floating) KeepDialogInChartArea(w, MapPanel, MainPanel);
}

void TForm1::iThreadTimers1Timer1() { ControlKeyboardTick(); }

// ---------------------------------------------------------------------------------------
// Readouts of the 1 s supervision.

void TForm1::ShowWindReadout() {
    if (!WindValid) {
        // No wind before the first wind sentence, none after the sensor's time-out.
        for (QLabel* label : {txWndSpd, txWndDir}) {
            if (label->text() != QStringLiteral("---")) label->setText(QStringLiteral("---"));
        }
        shownWindSpeed_ = -1.0f;  // a returning wind is shown at once
        return;
    }
    if (WindSpeedMs == shownWindSpeed_) return;
    shownWindSpeed_ = WindSpeedMs;
    if (!WindPanel->isVisible()) {
        WindPanel->show();
        PanelsChanged = true;
    }
    txWndSpd->setText(Q(Fixed("%.1f", WindKnots ? WindSpeedMs * 1.9438 : WindSpeedMs)));
    txWndDir->setText(Q(Fixed("%03.0f \u00b0", WindAngle)));
}

void TForm1::TakeOverScaleAnswers() {
    // The legend window's list follows the datasets of the new picture; a failed request
    // empties it rather than keep datasets no longer in view.
    if (Legend != nullptr) {
        auto* core = dynamic_cast<ChartCoreAdapter*>(chart_.get());
        if (MapView* main = core != nullptr ? core->View(ChartViewId::Main) : nullptr) {
            const QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
            // Own-ship following names the vessel's zone of confidence; without a known
            // position the view centre stands in.
            const bool atShip = autoBtn != nullptr && autoBtn->isChecked() && OwnPositionKnown;
            const geodesy::UnitPoint own = OwnPositionUnits();
            if (main->GetLegendData(&Legend->LegendData(), atShip ? &own : nullptr) == 0) Legend->LegendData().clear();
            if (Legend->isVisible()) Legend->FillDatasetTabs();
        }
    }
    UpdateScaleLevelButtons();
    // Hints of the level buttons and the scale panel, and the chart notice.
    const ScaleLevelHints hints = BuildScaleLevelHints(ScaleLevelHintInputs(levelRecords_), PresetIndex);
    for (int n = 0; n < kScaleLevelCount; ++n) {
        LevelButtons[static_cast<std::size_t>(n)]->setToolTip(Q(hints.buttonHints[static_cast<std::size_t>(n)]));
    }
    if (hints.zoomPanelHint) ZoomPanel->setToolTip(Q(*hints.zoomPanelHint));
    const int notice =
        ChartNoticeNumber(false, SettingsRecord.Int1Symbols != 0, hints.encAbovePreset, hints.anyLevelHasData);
    // The static layer draws this number (the replay puts its own notice over it there).
    if (notice != ChartNoticeMode) {
        ChartNoticeMode = notice;
        OverlayRedrawPending = true;
    }
    // The AIS range indication: targets beyond the range limit are not shown.
    if (TheAlarmManager != nullptr) {
        const QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
        const bool autoDown = autoBtn != nullptr && autoBtn->isChecked();
        const int rangeLimit = SettingsRecord.AisRangeLimit > 0 ? SettingsRecord.AisRangeLimit : 9999;
        if (DecideAisRangeIndication(rangeLimit, chartFrame_->scaleStep, autoDown) == AisRangeIndication::Raise) {
            TheAlarmManager->RaiseAlarm(kAisRangeAlarmKey, kAisRangeAlarmCode, "");
        } else {
            TheAlarmManager->ClearAlarm(kAisRangeAlarmKey, kAisRangeAlarmCode);
        }
    }
    // The chart sets stay locked while the Manual Update window shows.
    cklDataSet->setEnabled(FormMU == nullptr || !FormMU->isVisible());
}

void TForm1::PlayAlarmSound() {
    ++AlarmSoundsRequested;
    if (!alarmSound_)
        alarmSound_ = std::make_unique<platform::AlarmSoundPlayer>(
            AlarmSoundFactory ? AlarmSoundFactory : platform::AlsaSoundOutputFactory());
    // A missing file or sound device is traced by the player; the banner and the list
    // show the alarm regardless.
    const std::filesystem::path folder = platform::ProgramFolder();
    alarmSound_->Play(platform::FindCaseInsensitive(folder, "alarm.wav").value_or(folder / "alarm.wav"));
}

void TForm1::SuperviseHeadingAndPosition() {
    HeadingPositionInputs in = HeadingPositionInputsFromGlobals();
    in.trackSteeringSelected = TrackSteeringRuns();
    // The guards would hold the low-speed alarm back while track steering starts; none
    // runs while track steering does not.
    in.trackGuardRunning = false;
    headingPositionSupervision_.Tick(in, SensorAlarmSink);
}

void TForm1::TurnMiniMapCourseUp() {
    IChartViewForDisplay* mini = chart_ ? chart_->DisplayView(ChartViewId::Mini) : nullptr;
    if (mini == nullptr || !OwnPositionKnown || MiniPanel->height() <= 10) return;
    MiniMapCourseUpInput in;
    in.width = MiniBox->width();
    in.height = MiniBox->height();
    in.ownPositionKnown = OwnPositionKnown;
    if (!mini->PositionToPixel(OwnPositionUnits(), in.ownShipPixel)) return;
    in.sogKn = OwnShipState.sog1;
    in.cogDeg = OwnShipState.cog1;
    in.headingDeg = OwnShipState.headingFresh > 0 ? OwnShipState.heading1 : OwnShipState.cog1;
    in.rotationDeg = miniRotation_;
    const MiniMapCourseUp d = DecideMiniMapCourseUp(in);
    if (!d.apply) return;
    mini->BeginUpdate();
    mini->CenterOnPixel(d.newCentre);
    mini->SetRotation(d.rotationDeg);
    mini->EndUpdate(false);
    miniRotation_ = d.rotationDeg;
}
