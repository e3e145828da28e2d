// The Boat, Safe and Ais pages: own-ship display, safety and anti-grounding, targets
// and CPA. Each control writes its value into the settings records at once; the values
// reach the running program through the same functions that apply them at start
// (SettingsGroups), and chart redraws go through the display-settings count-down.
// GUI thread only.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/ScaleLevelHints.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/SettingsGroups.h"
#include "frame/app/StartUpValues.h"
#include "frame/app/TForm1.h"

#include "frame/app/PageControls.h"
#include "frame/app/TUpDown.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

namespace {

// Track bars of the own-ship display: positions 0..10.
constexpr int kTrackBarMaximum = 10;
// Sensor slot of the camera control port (a COM number, 0 none).
constexpr int kCameraPortSlot = 26;
// Wheel-over positions are hundredths of a nautical mile; -1 means not set.
constexpr int kWheeloverNotSet = -1;
// A position of 25 is shown as 0.25 NM.
constexpr double kWheeloverUnitNm = 0.01;
// Targets whose activated flag "All targets active" sets (the own AIS slot excluded).
constexpr int kTargetSlots = 2000;

// The settings keep the index of the chosen entry, not its text, so reordering this table would
// change what stored settings mean.
const char* const kSafeHazardTexts[] = {"Safe Hazards Auto off", "Safe Hazards Auto on", "Safe Haz. Auto on + off"};
// The size comes from the shared entry count: a text too many does not compile, while one too few
// leaves a null pointer that shows up as an empty entry.
const char* const kAisLostTexts[kAisLostEntryCount] = {"0 (off)", "1 NM", "2 NM", "3 NM", "5 NM", "10 NM"};
// The handlers recognise "no limit" by kAisRangeNoLimitIndex, so that entry cannot be moved
// without changing the constant.
const char* const kAisRangeTexts[kAisRangeEntryCount] = {"3 NM",  "6 NM",  "12 NM", "20 NM",
                                                         "30 NM", "40 NM", "50 NM", "no limit"};
const char* const kAisTrackTexts[kAisTrackEntryCount] = {
    "      3 min.", "      6 min.", "    12 min.", "    20 min.", "    30 min.", "    45 min.", "1 h.  (1m)",
    "1.5 h.(1m)",   "2 h.  (1m)",   "4 h.  (2m)",  "6 h.  (3m)",  "12 h.(6m)",   "24 h.(12m)"};
const char* const kCpaTimeTexts[kCpaTimeEntryCount] = {" 15 s.",  " 30 s.",   " 1 min.",  " 2 min.",  " 3 min.",
                                                       " 5 min.", " 10 min.", " 15 min.", " 20 min.", " 30 min."};
const char* const kCpaDistTexts[kCpaDistanceEntryCount] = {"   25 m.", "   50 m.", "  100 m.", " 0.1 NM", " 0.2 NM",
                                                           " 0.3 NM",  " 0.5 NM",  " 1.0 NM",  " 1.5 NM", " 2.0 NM"};

// Below 60 the seconds are shown as they are, from 60 on as whole minutes with the rest dropped:
// 45 gives " 45 sec." and 120 gives " 2 min.".
QString LookAheadTimeText(int seconds) {
    constexpr int kSecondsPerMinute = 60;
    if (seconds < kSecondsPerMinute) return QStringLiteral(" %1 sec.").arg(seconds);
    return QStringLiteral(" %1 min.").arg(seconds / kSecondsPerMinute);
}

// The parent page owns the bar. The range is set here, before a start value arrives, because a
// slider cuts every value to its range.
QSlider* MakeTrackBar(QWidget* parent, const char* name, int x, int y, int w) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromUtf8(name));
    bar->setRange(0, kTrackBarMaximum);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setGeometry(x, y, w, 24);
    return bar;
}

// The array length is deduced from the argument, so the whole table becomes the entry list and no
// count has to be passed.
template <std::size_t N>
QStringList Texts(const char* const (&texts)[N]) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

// Calls text with 0 to count - 1 in order, so that entry i of the box is the text for stored index
// i.
template <typename F>
QStringList TextsOf(int count, F text) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << text(i);
    return list;
}

// Sets a box's value without running its handler (start values).
void SetQuietly(QCheckBox* box, bool checked) {
    const QSignalBlocker block(box);
    box->setChecked(checked);
}
// An index outside the list goes to the nearest entry: in a box of ten, -1 selects entry 0 and 12
// selects entry 9. The box must already have its entries.
void SetQuietly(QComboBox* box, int index) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(std::clamp(index, 0, box->count() - 1));
}
// No clamp is needed as for the combo box: the slider itself cuts the value to its range, so 14
// becomes 10.
void SetQuietly(QSlider* bar, int value) {
    const QSignalBlocker block(bar);
    bar->setValue(value);
}

// The settings records keep switches as a byte of 0 or 1.
std::uint8_t Flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

// The three tab pages must exist before this call, and the start values can be applied only after
// it, since they go straight to the controls made here.
void TForm1::BuildSafetyPages() {
    BuildBoatPage();
    BuildSafePage();
    BuildAisPage();
}

// The page owns its controls, which sit at fixed pixel positions. The names given to them let
// other code find them with findChild.
void TForm1::BuildBoatPage() {
    QWidget* page = TabBoat;
    PageLabel(page, QStringLiteral("Boat symbol offcenter"), 4, 4, 240)->setObjectName(QStringLiteral("txBoatOff"));
    tbBoatOff = MakeTrackBar(page, "tbBoatOff", 4, 22, 240);
    PageLabel(page, QStringLiteral("Auto sensitivity"), 4, 48, 240)->setObjectName(QStringLiteral("txBoatSens"));
    tbBoatSens = MakeTrackBar(page, "tbBoatSens", 4, 66, 240);
    // The frame first, so that the controls it frames lie above it.
    PageGroup(page, "gbBoatVector", QStringLiteral("Vector"), 2, 90, 244, 58);
    PageLabel(page, QStringLiteral("Course vector"), 8, 106, 110)->setObjectName(QStringLiteral("txBoatVector"));
    cbBoatVector = PageCombo(page, "cbBoatVector",
                             TextsOf(kCourseVectorEntryCount,
                                     [](int i) { return QStringLiteral(" %1 min.").arg(CourseVectorMinutesFor(i)); }),
                             120, 104, 100);
    ckCurvedVector = PageCheck(page, "ckCurvedVector", QStringLiteral("ROT Curved "), 8, 126, 200);
    PageLabel(page, QStringLiteral("Wheelover"), 4, 152, 110)->setObjectName(QStringLiteral("txWheelover"));
    edWheelover = new QLineEdit(page);
    edWheelover->setObjectName(QStringLiteral("edWheelover"));
    // The field only displays the value; it is changed through the up-down buttons beside it.
    edWheelover->setReadOnly(true);
    edWheelover->setGeometry(120, 150, 80, 22);
    udWheelover = new TUpDown(page);
    udWheelover->setObjectName(QStringLiteral("udWheelover"));
    udWheelover->setGeometry(200, 150, 16, 22);
    // The result tells the buttons whether the new position is accepted; a refused one changes
    // neither the setting nor the text.
    udWheelover->OnChanging = [this](int position) { return udWheeloverChangingEx(position); };
    ckShipsign = PageCheck(page, "ckShipsign", QStringLiteral("Show ship symbol"), 4, 180, 240);
    ckShipoutline = PageCheck(page, "ckShipoutline", QStringLiteral("Ship outline / heading"), 4, 204, 240);
    ckRouteLane = PageCheck(page, "ckRouteLane", QStringLiteral("Show Route lanes"), 4, 228, 240);

    // Connected only after the boxes are filled: a combo box reports an index change when it gets
    // its first entry, and the handler would then overwrite the stored setting with 0.
    connect(tbBoatOff, &QSlider::valueChanged, this, [this] { tbBoatOffChange(); });
    connect(tbBoatSens, &QSlider::valueChanged, this, [this] { tbBoatSensChange(); });
    connect(cbBoatVector, &QComboBox::currentIndexChanged, this, [this] { cbBoatVectorChange(); });
    connect(ckCurvedVector, &QCheckBox::toggled, this, [this] { ckCurvedVectorClick(); });
    connect(ckShipsign, &QCheckBox::toggled, this, [this] { ckShipsignClick(); });
    connect(ckShipoutline, &QCheckBox::toggled, this, [this] { ckShipoutlineClick(); });
    connect(ckRouteLane, &QCheckBox::toggled, this, [this] { ckRouteLaneClick(); });
}

// Needs all its check boxes to exist, so BuildSafePage calls it after making the last of them.
void TForm1::FitSafePageCaptions() {
    FitCaptions(
        {ckAlarmWp, ckWorldCheck, ckCautionAlarm, ckResareAlarm, ckPossibleAlarm, ckAGAlarm, ckLaneAlarm, ckFlir});
}

void TForm1::BuildSafePage() {
    QWidget* page = TabSafety;
    // The frames first, so that the controls they frame lie above them.
    PageGroup(page, "gbSetupAlarm", QStringLiteral("Alarms"), 2, 0, 244, 98);
    PageGroup(page, "gbContours", QStringLiteral("Contours"), 2, 124, 244, 88);
    PageGroup(page, "gbAntiGrounding", QStringLiteral("Antigrounding"), 2, 214, 244, 64);
    ckAlarmWp = PageCheck(page, "ckAlarmWp", QStringLiteral("New WP / CTS"), 8, 14, 118);
    ckWorldCheck = PageCheck(page, "ckWorldCheck", QStringLiteral("Non-ENC dangers"), 128, 14, 116);
    ckCautionAlarm = PageCheck(page, "ckCautionAlarm", QStringLiteral("Caution area"), 8, 34, 118);
    ckResareAlarm = PageCheck(page, "ckResareAlarm", QStringLiteral("Restricted area"), 128, 34, 116);
    ckPossibleAlarm = PageCheck(page, "ckPossibleAlarm", QStringLiteral("Possible danger"), 8, 54, 118);
    ckAGAlarm = PageCheck(page, "ckAGAlarm", QStringLiteral("Antigrounding"), 128, 54, 116);
    ckLaneAlarm = PageCheck(page, "ckLaneAlarm", QStringLiteral("Off Lane"), 8, 74, 118);
    ckFlir = PageCheck(page, "ckFlir", QStringLiteral("FLIR control"), 128, 74, 116);
    FitSafePageCaptions();
    cmbSafeHazards = PageCombo(page, "cmbSafeHazards", Texts(kSafeHazardTexts), 4, 100, 240);

    // The lists below capture this helper by reference. That holds because TextsOf calls the
    // lambda before it returns and keeps no copy.
    auto metres = [](int m) { return QStringLiteral("%1 m").arg(m); };
    PageLabel(page, QStringLiteral("Safety contour"), 8, 140, 110)->setObjectName(QStringLiteral("txSafety"));
    // Texts come from the function that maps an index to metres, so the list and the depth it
    // stands for cannot drift apart.
    cbSafety =
        PageCombo(page, "cbSafety",
                  TextsOf(kSafetyContourEntryCount, [&](int i) { return metres(SafetyContourAt(i)); }), 120, 138, 100);
    PageLabel(page, QStringLiteral("Shallow contour"), 8, 164, 110)->setObjectName(QStringLiteral("txShallowCont"));
    cbShallowCont = PageCombo(
        page, "cbShallowCont",
        TextsOf(kShallowContourEntryCount, [&](int i) { return metres(ShallowContourMetresFor(i)); }), 120, 162, 100);
    PageLabel(page, QStringLiteral("Deep contour"), 8, 188, 110)->setObjectName(QStringLiteral("txDeepCont"));
    cbDeepCont = PageCombo(page, "cbDeepCont",
                           TextsOf(kDeepContourEntryCount, [&](int i) { return metres(DeepContourMetresFor(i)); }), 120,
                           186, 100);
    PageLabel(page, QStringLiteral("Check time"), 8, 230, 110)->setObjectName(QStringLiteral("txFwd"));
    cbFwd =
        PageCombo(page, "cbFwd",
                  TextsOf(kLookAheadTimeEntryCount, [](int i) { return LookAheadTimeText(LookAheadSecondsFor(i)); }),
                  120, 228, 100);
    PageLabel(page, QStringLiteral("Angle"), 8, 254, 110)->setObjectName(QStringLiteral("txSector"));
    // Every entry shows the degrees it stores.
    cbSector =
        PageCombo(page, "cbSector",
                  TextsOf(kLookAheadSectorEntryCount,
                          [](int i) { return QStringLiteral(" \u00b1 %1 \u00b0").arg(LookAheadHalfAngleFor(i)); }),
                  120, 252, 100);

    // The toggled signal also comes when code changes a box, but not when the state stays the
    // same. ckCautionAlarmClick relies on this to have the restricted-area switch stored.
    connect(ckAlarmWp, &QCheckBox::toggled, this, [this] { ckAlarmWpClick(); });
    connect(ckWorldCheck, &QCheckBox::toggled, this, [this] { ckWorldCheckClick(); });
    connect(ckCautionAlarm, &QCheckBox::toggled, this, [this] { ckCautionAlarmClick(); });
    connect(ckResareAlarm, &QCheckBox::toggled, this, [this] { ckResareAlarmClick(); });
    connect(ckPossibleAlarm, &QCheckBox::toggled, this, [this] { ckPossibleAlarmClick(); });
    connect(ckAGAlarm, &QCheckBox::toggled, this, [this] { ckAGAlarmClick(); });
    connect(ckLaneAlarm, &QCheckBox::toggled, this, [this] { ckLaneAlarmClick(); });
    connect(ckFlir, &QCheckBox::toggled, this, [this] { ckFlirClick(); });
    connect(cmbSafeHazards, &QComboBox::currentIndexChanged, this, [this] { cmbSafeHazardsChange(); });
    connect(cbSafety, &QComboBox::currentIndexChanged, this, [this] { cbSafetyChange(); });
    connect(cbShallowCont, &QComboBox::currentIndexChanged, this, [this] { cbShallowContChange(); });
    connect(cbDeepCont, &QComboBox::currentIndexChanged, this, [this] { cbDeepContChange(); });
    connect(cbFwd, &QComboBox::currentIndexChanged, this, [this] { cbFwdChange(); });
    connect(cbSector, &QComboBox::currentIndexChanged, this, [this] { cbSectorChange(); });
}

// Lists with fixed texts are used here, so their order has to agree with the index functions such
// as CpaTimeMinutesFor and CpaDistanceNmFor.
void TForm1::BuildAisPage() {
    QWidget* page = TabAis;
    // The frames first, so that the controls they frame lie above them.
    PageGroup(page, "gbAisLost", QStringLiteral("Lost targets"), 2, 0, 244, 58);
    PageGroup(page, "gbCpa", QStringLiteral("CPA"), 2, 192, 244, 104);
    PageLabel(page, QStringLiteral("Dist. limit"), 8, 16, 88)->setObjectName(QStringLiteral("txAisDist"));
    cmbAisLost = PageCombo(page, "cmbAisLost", Texts(kAisLostTexts), 100, 14, 100);
    ckLostAlarm = PageCheck(page, "ckLostAlarm", QStringLiteral("Alarm when lost"), 8, 36, 236);
    PageLabel(page, QStringLiteral("Range"), 4, 62, 90)->setObjectName(QStringLiteral("txAisRange"));
    cmbAisRange = PageCombo(page, "cmbAisRange", Texts(kAisRangeTexts), 100, 60, 100);
    ckAisActive = PageCheck(page, "ckAisActive", QStringLiteral("All targets active"), 4, 84, 240);
    PageLabel(page, QStringLiteral("Track"), 4, 108, 90)->setObjectName(QStringLiteral("txAisTrack"));
    cmbAisTrack = PageCombo(page, "cmbAisTrack", Texts(kAisTrackTexts), 100, 106, 100);
    ckAisClassB = PageCheck(page, "ckAisClassB", QStringLiteral("Hide class B"), 4, 130, 240);
    ckNoAisHdg = PageCheck(page, "ckNoAisHdg", QStringLiteral("Hide heading vector"), 4, 150, 240);
    // Read by the target drawing of every picture; not stored.
    ckAisRelCrs = PageCheck(page, "ckAisRelCrs", QStringLiteral("Relative vectors"), 4, 170, 240);
    PageLabel(page, QStringLiteral("CPA time"), 8, 208, 88)->setObjectName(QStringLiteral("txCpaTime"));
    cbCpaTime = PageCombo(page, "cbCpaTime", Texts(kCpaTimeTexts), 100, 206, 100);
    PageLabel(page, QStringLiteral("CPA dist."), 8, 232, 88)->setObjectName(QStringLiteral("txCpaDist"));
    cbCpaDist = PageCombo(page, "cbCpaDist", Texts(kCpaDistTexts), 100, 230, 100);
    ckCpaShow = PageCheck(page, "ckCpaShow", QStringLiteral("Show danger CPA pos"), 8, 254, 236);
    ckCpaAlarm = PageCheck(page, "ckCpaAlarm", QStringLiteral("Raise CPA alarm"), 8, 274, 236);

    // As on the other pages, the connections follow the filling of the boxes, so building the page
    // stores nothing.
    connect(cmbAisLost, &QComboBox::currentIndexChanged, this, [this] { cmbAisLostChange(); });
    connect(ckLostAlarm, &QCheckBox::toggled, this, [this] { ckLostAlarmClick(); });
    connect(cmbAisRange, &QComboBox::currentIndexChanged, this, [this] { cmbAisRangeChange(); });
    connect(ckAisActive, &QCheckBox::toggled, this, [this] { ckAisActiveClick(); });
    connect(cmbAisTrack, &QComboBox::currentIndexChanged, this, [this] { cmbAisTrackChange(); });
    connect(ckAisClassB, &QCheckBox::toggled, this, [this] { ckAisClassBClick(); });
    connect(ckNoAisHdg, &QCheckBox::toggled, this, [this] { ckNoAisHdgClick(); });
    // The next picture draws the vectors the new way.
    connect(ckAisRelCrs, &QCheckBox::toggled, this, [] { OverlayRedrawPending = true; });
    connect(cbCpaTime, &QComboBox::currentIndexChanged, this, [this] { cbCpaTimeChange(); });
    connect(cbCpaDist, &QComboBox::currentIndexChanged, this, [this] { cbCpaDistChange(); });
    connect(ckCpaShow, &QCheckBox::toggled, this, [this] { ckCpaShowClick(); });
    connect(ckCpaAlarm, &QCheckBox::toggled, this, [this] { ckCpaAlarmClick(); });
}

// --- start values ---------------------------------------------------------------------

void TForm1::ApplySafetyPagesStartValues() {
    // A reference, not a copy: entries corrected below are corrected in the program's settings.
    // The controls are set quietly, and a handler is called by name where its effect is wanted.
    SettingsRecordData& s = SettingsRecord;
    // Own-ship display (start-up has applied it to the chart frame).
    SetQuietly(tbBoatOff, s.boat_off);
    SetQuietly(tbBoatSens, s.boat_sens);
    SetQuietly(cbBoatVector, s.boat_vector);
    SetQuietly(ckCurvedVector, s.curved_vector != 0);
    SetQuietly(ckShipsign, s.shipsign != 0);
    SetQuietly(ckShipoutline, s.shipoutline != 0);
    // Any negative stored value becomes -1, the lowest position the handler accepts.
    udWheelover->SetPosition(s.wp_wol < 0 ? kWheeloverNotSet : int{s.wp_wol});
    // Called directly to fill the text field; for an accepted position it writes the same value
    // back to the settings.
    udWheeloverChangingEx(udWheelover->Position());
    SetQuietly(ckRouteLane, DisplayStateRecord.routeLanesDrawn != 0);
    // The quiet change above told nobody, so this call carries the switch over to the route
    // table's box.
    ckRouteLaneClick();

    // Alarm switches (start-up has given them to the alarm manager).
    SetQuietly(ckAGAlarm, s.alarm_ag != 0);
    SetQuietly(ckLaneAlarm, s.alarm_lane != 0);
    SetQuietly(ckAlarmWp, s.alarm_wp != 0);
    SetQuietly(ckWorldCheck, s.ag_world != 0);
    // With the caution alarm on, this box is ticked even when its own switch is stored as 0. Being
    // a quiet change, it leaves the stored value alone.
    SetQuietly(ckResareAlarm, s.alarm_resare != 0 || s.alarm_caution != 0);
    SetQuietly(ckCautionAlarm, s.alarm_caution != 0);
    // The same rule as in ckCautionAlarmClick: the box is locked while the caution alarm is on.
    ckResareAlarm->setEnabled(s.alarm_caution == 0);
    SetQuietly(ckPossibleAlarm, s.alarm_posdanger != 0);
    // Without a port for the camera the box cannot be used.
    ckFlir->setEnabled(s.sensor_port[kCameraPortSlot] != 0);

    // Chart safety: the contours are applied as a change would; the safety contour and
    // the look-ahead were applied by start-up, the boxes only show them.
    SetQuietly(cbShallowCont, s.shallow_cont);
    // Reads the box back, so an entry outside the list is stored as the one now shown, before the
    // contours are applied.
    cbShallowContChange();
    // The record's safety value is turned into a list index first; the other contour boxes take
    // their stored index directly.
    SetQuietly(cbSafety, SafetyContourIndex(s.safety));
    SetQuietly(cbDeepCont, s.deep_cont);
    cbDeepContChange();
    SetQuietly(cbFwd, s.safe_fwd);
    SetQuietly(cbSector, s.safe_sector);
    SetQuietly(cmbSafeHazards, s.auto_safe_haz);
    // Stores the entry the box really shows, which differs from the stored one if that was outside
    // the list.
    cmbSafeHazardsChange();

    // Targets and CPA.
    SetQuietly(cmbAisRange, s.ais_range);
    SetQuietly(cmbAisLost, s.ais_lost);
    SetQuietly(cmbAisTrack, s.ais_track);
    // A trail entry outside the list is kept as the entry the box shows.
    s.ais_track = static_cast<std::int16_t>(cmbAisTrack->currentIndex());
    // Follows the correction of the trail entry, so the targets are set up with the entry that is
    // kept.
    ApplyTargetSettings(s);
    // Quiet on purpose here: the click handler would write the activated flag of every target slot
    // and ask for a redraw.
    SetQuietly(ckAisActive, s.ais_active != 0);
    ckAisActive->setEnabled(s.ais_range != kAisRangeNoLimitIndex);
    SetQuietly(ckAisClassB, s.ais_hideB != 0);
    // Mirrors ckAisActiveClick: hiding class B can be chosen only while not all targets are
    // active.
    ckAisClassB->setEnabled(s.ais_active == 0);
    SetQuietly(ckLostAlarm, s.ais_lost_alarm != 0);
    // Hidden class B vessels are said in the alarm list from the start, as the box's click
    // says it.
    if (s.ais_hideB != 0) ckAisClassBClick();
    SetQuietly(ckNoAisHdg, DisplayStateRecord.ais_hideHDG != 0);
    SetQuietly(cbCpaTime, s.cpa_time);
    SetQuietly(cbCpaDist, s.cpa_dist);
    // Takes its values from the two boxes, not from the record, so both must be set before. Called
    // earlier, it would overwrite the stored limits with whatever the boxes held.
    ApplyCpaLimits();
    SetQuietly(ckCpaShow, s.ais_show_cpa != 0);
    SetQuietly(ckCpaAlarm, s.ais_alarm_cpa != 0);
}

// Brings the box and the contour in line with user_safe after that value was set elsewhere.
void TForm1::ApplySafetyPagesViewValues() {
    SetQuietly(cbSafety, SettingsRecord.user_safe);
    // Until the forms are ready cbSafetyChange returns at once, so the contour is applied
    // directly, without marking the routes for a check or asking for a redraw.
    if (FormsReady) {
        cbSafetyChange();
    } else {
        ApplySafetyContour();
    }
}

// --- shared applications --------------------------------------------------------------

void TForm1::ApplyOwnShipDisplay() { ApplyOwnShipDisplaySettings(SettingsRecord, *chartFrame_); }

// Does nothing while there is no alarm manager; the switches are in the settings record by then
// and are not lost.
void TForm1::ApplyAlarmSwitchesNow() {
    if (TheAlarmManager != nullptr) ApplyAlarmSwitches(SettingsRecord, *TheAlarmManager);
}

void TForm1::ApplySafetyContour() {
    // This step may change user_safe, which is why the box is set again afterwards. It is set
    // quietly, because its handler calls this function and would run a second time.
    ApplySafetyContourSetting(SettingsRecord);
    SetQuietly(cbSafety, SettingsRecord.user_safe);
    ApplyLookAheadSettings();
}

// The box indexes are limited to their lists, stored, and then translated into the minutes and
// nautical miles used as limits. A box without a selection reports -1 and counts as entry 0.
void TForm1::ApplyCpaLimits() {
    SettingsRecordData& s = SettingsRecord;
    s.cpa_time = static_cast<std::int16_t>(std::clamp(cbCpaTime->currentIndex(), 0, kCpaTimeEntryCount - 1));
    s.cpa_dist = static_cast<std::int16_t>(std::clamp(cbCpaDist->currentIndex(), 0, kCpaDistanceEntryCount - 1));
    CpaTimeLimitMinutes = CpaTimeMinutesFor(s.cpa_time);
    CpaDistanceLimitNm = CpaDistanceNmFor(s.cpa_dist);
}

// Opens the alarm list only if something is unacknowledged; it never closes a list that is already
// open.
void TForm1::ShowWaitingAlarms() {
    if (TheAlarmManager == nullptr || AlarmList == nullptr) return;
    if (TheAlarmManager->CountAlarms().unacknowledged > 0) AlarmList->show();
}

// --- Boat page ------------------------------------------------------------------------

void TForm1::tbBoatOffChange() {
    SettingsRecord.boat_off = tbBoatOff->value();
    ApplyOwnShipDisplay();
}

void TForm1::tbBoatSensChange() {
    SettingsRecord.boat_sens = tbBoatSens->value();
    ApplyOwnShipDisplay();
}

void TForm1::cbBoatVectorChange() {
    // The index is stored, not the minutes; CourseVectorMinutesFor gives the minutes for it.
    SettingsRecord.boat_vector = static_cast<std::int16_t>(cbBoatVector->currentIndex());
    ApplyOwnShipDisplay();
}

void TForm1::ckCurvedVectorClick() {
    SettingsRecord.curved_vector = Flag(ckCurvedVector);
    ApplyOwnShipDisplay();
}

// Accepts -1 up to the maximum from the settings, both included. With a maximum of 100, position
// 25 is stored and shown as 0.25 NM, -1 is stored and shown as dashes, and 101 returns false with
// nothing changed.
bool TForm1::udWheeloverChangingEx(int newPosition) {
    const int maximum = SettingsRecord.maximumWheelOver;
    if (newPosition < kWheeloverNotSet || newPosition > maximum) return false;
    SettingsRecord.wp_wol = static_cast<std::int16_t>(newPosition);
    edWheelover->setText(newPosition < 0 ? QStringLiteral("------")
                                         : QString::number(newPosition * kWheeloverUnitNm) + QStringLiteral(" NM"));
    return true;
}

void TForm1::ckShipsignClick() {
    SettingsRecord.shipsign = Flag(ckShipsign);
    ApplyOwnShipDisplay();
}

void TForm1::ckShipoutlineClick() {
    SettingsRecord.shipoutline = Flag(ckShipoutline);
    ApplyOwnShipDisplay();
}

// The leg painters take the lane switch from the route table's box when that table exists and from
// this record otherwise, so both have to be kept equal.
void TForm1::ckRouteLaneClick() {
    DisplayStateRecord.routeLanesDrawn = Flag(ckRouteLane);
    // The route table has the same switch; it follows this one.
    if (WpDlg == nullptr) return;
    if (auto* showLanes = WpDlg->findChild<QCheckBox*>(QStringLiteral("ckShowLanes"))) {
        // Not blocked, so whatever is connected to the table's box also runs, provided its state
        // really changes.
        showLanes->setChecked(ckRouteLane->isChecked());
    }
}

// --- Safe page ------------------------------------------------------------------------

void TForm1::ckAlarmWpClick() { SettingsRecord.alarm_wp = Flag(ckAlarmWp); }

// The look-ahead gets the new choice before the route check starts. CheckRoute covers the current
// route only, and may leave it waiting if the other route is being checked.
void TForm1::ckWorldCheckClick() {
    SettingsRecord.ag_world = Flag(ckWorldCheck);
    ApplyLookAheadSettings();
    // The routes are checked against the chart data that now counts.
    CheckRoute();
}

void TForm1::ckCautionAlarmClick() {
    // Stored before the restricted box is touched: ticking that one runs its own handler, which
    // applies all alarm switches and must already see the new caution value.
    SettingsRecord.alarm_caution = Flag(ckCautionAlarm);
    // Restricted areas are among the caution areas: while those sound, these do too.
    if (ckCautionAlarm->isChecked()) ckResareAlarm->setChecked(true);
    // Unticking the caution alarm unlocks the restricted box but leaves it ticked, so the
    // navigator has to switch that alarm off separately.
    ckResareAlarm->setEnabled(!ckCautionAlarm->isChecked());
    ApplyAlarmSwitchesNow();
}

// Reached by a click and also through ckCautionAlarmClick, when that ticks this box.
void TForm1::ckResareAlarmClick() {
    SettingsRecord.alarm_resare = Flag(ckResareAlarm);
    ApplyAlarmSwitchesNow();
}

void TForm1::ckPossibleAlarmClick() {
    SettingsRecord.alarm_posdanger = Flag(ckPossibleAlarm);
    ApplyAlarmSwitchesNow();
}

// Switching off also removes an antigrounding alarm that is already standing; the switch is
// applied first. Switching on clears nothing.
void TForm1::ckAGAlarmClick() {
    SettingsRecord.alarm_ag = Flag(ckAGAlarm);
    ApplyAlarmSwitchesNow();
    if (TheAlarmManager != nullptr && !ckAGAlarm->isChecked()) {
        TheAlarmManager->ClearAlarm(alarmkey::Single(alarmcode::kAntigrounding), alarmcode::kAntigrounding);
    }
}

// A standing off-track alarm is cleared whichever way the box was changed.
void TForm1::ckLaneAlarmClick() {
    SettingsRecord.alarm_lane = Flag(ckLaneAlarm);
    if (TheAlarmManager != nullptr) {
        TheAlarmManager->ClearAlarm(alarmkey::Single(alarmcode::kOffTrack), alarmcode::kOffTrack);
    }
}

void TForm1::cmbSafeHazardsChange() {
    // Without a selection the index is -1, which would turn into 255 in this unsigned byte; the
    // lower limit makes it 0.
    SettingsRecord.auto_safe_haz = static_cast<std::uint8_t>(std::max(0, cmbSafeHazards->currentIndex()));
}

void TForm1::cbSafetyChange() {
    // A change before the forms are ready must not reach user_safe or start redraws;
    // ApplySafetyPagesViewValues handles that phase itself.
    if (!FormsReady) return;
    SettingsRecordData& s = SettingsRecord;
    s.user_safe = static_cast<std::uint8_t>(std::clamp(cbSafety->currentIndex(), 0, kSafetyContourEntryCount - 1));
    // An entry shallower than the draught gives the draught (the box moves to the first
    // entry not below it).
    ApplySafetyContour();
    // Both routes are marked, not just the current one, because the contour counts for either. The
    // marks are set after the new contour is in force.
    PrimaryRoute.checkPending = 1;
    SecondaryRoute.checkPending = 1;
    // The main chart is not redrawn from here but when this count-down runs out, so several
    // changes in quick succession can share one redraw. The mini map gets its settings directly.
    DisplaySettingsDelay = 1;
    ApplyMiniMapDisplaySettings();
}

// Also called at start to apply the stored entry, so unlike cbSafetyChange it does not wait for
// the forms to be ready.
void TForm1::cbShallowContChange() {
    SettingsRecord.shallow_cont = static_cast<std::int16_t>(std::max(0, cbShallowCont->currentIndex()));
    ApplyContourSettings(SettingsRecord);
    DisplaySettingsDelay = 1;
    ApplyMiniMapDisplaySettings();
}

void TForm1::cbDeepContChange() {
    SettingsRecord.deep_cont = static_cast<std::int16_t>(std::max(0, cbDeepCont->currentIndex()));
    // Both contour handlers hand over the whole record, so the shallow and deep values are applied
    // together whichever box was changed.
    ApplyContourSettings(SettingsRecord);
    DisplaySettingsDelay = 1;
    ApplyMiniMapDisplaySettings();
}

void TForm1::cbFwdChange() {
    SettingsRecord.safe_fwd = static_cast<std::int16_t>(std::max(0, cbFwd->currentIndex()));
    // The look-ahead and the mini map's scale (a longer check time shows a wider map).
    ApplyLookAheadTime();
}

// The angle does not affect the mini map's scale, so only the look-ahead is applied, not the full
// step that cbFwdChange takes.
void TForm1::cbSectorChange() {
    SettingsRecord.safe_sector = static_cast<std::int16_t>(std::max(0, cbSector->currentIndex()));
    ApplyLookAheadSettings();
}

void TForm1::ckFlirClick() {
    // The camera aims at the last cursor position until a target is picked.
    chartFrame_->items.flirChecked = ckFlir->isChecked();
    CameraAimPos = chartFrame_->items.cursorPos;
    chartFrame_->items.cameraAimPixel = CursorPixel;
    // No target slot has the number -1, so the camera follows none.
    CameraTargetSlot = -1;
}

// --- Ais page -------------------------------------------------------------------------

void TForm1::cmbAisLostChange() {
    // The index is stored first, as ApplyTargetSettings works from the record and not from the
    // box.
    SettingsRecord.ais_lost = static_cast<std::int16_t>(std::max(0, cmbAisLost->currentIndex()));
    ApplyTargetSettings(SettingsRecord);
}

void TForm1::ckLostAlarmClick() {
    SettingsRecord.ais_lost_alarm = Flag(ckLostAlarm);
    if (TheAlarmManager == nullptr) return;
    constexpr AlarmCode code = alarmcode::kAisLostFilter;
    // The sense is reversed compared with the class B box: the entry stands in the alarm list
    // while lost-target alarms are switched off, and goes when they are switched on.
    if (ckLostAlarm->isChecked()) {
        TheAlarmManager->ClearAlarm(alarmkey::Single(code), code);
    } else {
        TheAlarmManager->RaiseAlarm(alarmkey::Single(code), code, "");
    }
}

// The settings are applied before anything else here, so that the range limit is compared with the
// chart only after the new entry has taken effect.
void TForm1::cmbAisRangeChange() {
    SettingsRecordData& s = SettingsRecord;
    s.ais_range = static_cast<std::int16_t>(std::max(0, cmbAisRange->currentIndex()));
    ApplyTargetSettings(s);
    // Without a range limit every target is shown anyway.
    const bool noLimit = s.ais_range == kAisRangeNoLimitIndex;
    // If the box was ticked, this runs ckAisActiveClick, which resets the activated flag of the
    // target slots and unlocks the class B box.
    if (noLimit) ckAisActive->setChecked(false);
    ckAisActive->setEnabled(!noLimit);
    if (TheAlarmManager != nullptr) {
        const QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
        // If the tool button cannot be found, the chart counts as not following.
        const bool following = autoBtn != nullptr && autoBtn->isChecked();
        // Checked again at each change of the range, so an entry raised for an earlier choice is
        // cleared once the new range no longer limits the chart.
        if (AisRangeLimitsTheChart(s.AisRangeLimit, Scale.scaleStep, following, Scale.scaleDenominator)) {
            TheAlarmManager->RaiseAlarm(kAisRangeAlarmKey, kAisRangeAlarmCode, "");
        } else {
            TheAlarmManager->ClearAlarm(kAisRangeAlarmKey, kAisRangeAlarmCode);
        }
    }
    DisplaySettingsDelay = 1;
}

void TForm1::ckAisActiveClick() {
    SettingsRecord.ais_active = Flag(ckAisActive);
    // Every slot from 0 to 1999 gets the same value, whatever it held before, so unticking the box
    // sets them all back to 0.
    for (int slot = 0; slot < kTargetSlots; ++slot) TargetTable[slot].activated = SettingsRecord.ais_active;
    DisplaySettingsDelay = 1;
    // Sleeping class B vessels cannot be hidden while every target is shown active.
    ckAisClassB->setEnabled(!ckAisActive->isChecked());
}

void TForm1::cmbAisTrackChange() {
    // The trail length is stored as a list index; the redraw asked for below shows the trails with
    // the new length.
    SettingsRecord.ais_track = static_cast<std::int16_t>(std::max(0, cmbAisTrack->currentIndex()));
    ApplyTargetSettings(SettingsRecord);
    DisplaySettingsDelay = 1;
}

// The alarm list carries an entry for as long as class B vessels are hidden. The setting is stored
// even without an alarm manager, and the start values call this again if hiding is on.
void TForm1::ckAisClassBClick() {
    SettingsRecord.ais_hideB = Flag(ckAisClassB);
    if (TheAlarmManager == nullptr) return;
    constexpr AlarmCode code = alarmcode::kAisClassBFilter;
    if (ckAisClassB->isChecked()) {
        TheAlarmManager->RaiseAlarm(alarmkey::Single(code), code, "");
    } else {
        TheAlarmManager->ClearAlarm(alarmkey::Single(code), code);
    }
}

// This switch lives in the display state record, not in the settings record like most of the page,
// and the start values read it from there.
void TForm1::ckNoAisHdgClick() { DisplayStateRecord.ais_hideHDG = Flag(ckNoAisHdg); }

// A new CPA limit acknowledges nothing: an alarm the navigator has not seen stays
// unacknowledged; the alarm list shows what waits.
void TForm1::cbCpaTimeChange() {
    // Both limits are read again from their boxes, so the same call serves either box.
    ApplyCpaLimits();
    ShowWaitingAlarms();
}

void TForm1::cbCpaDistChange() {
    ApplyCpaLimits();
    ShowWaitingAlarms();
}

// Only stores the choice; nothing is redrawn from here.
void TForm1::ckCpaShowClick() { SettingsRecord.ais_show_cpa = Flag(ckCpaShow); }

// Changes the setting alone: a CPA alarm already in the list is not cleared when the box is
// unticked.
void TForm1::ckCpaAlarmClick() { SettingsRecord.ais_alarm_cpa = Flag(ckCpaAlarm); }
