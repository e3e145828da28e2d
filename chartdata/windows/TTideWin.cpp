/*
 * Shows tide heights or tidal stream for one station, with a diagram, read-outs and a date picker
 * on each of two pages that share one date and one time base. ShowTideInfo takes a chart object,
 * hands its station to the matching calculator and diagram and opens the page; UpdateTides then
 * refreshes that page for the chosen day at the current time of day. Moving the mouse over a
 * diagram puts its values in the read-outs until UpdateReadouts restores the current ones. The
 * calculators are taken when a station is shown and dropped by FormHide, which also switches the
 * tide data set off again if FormShow had to switch it on.
 */
#include "chartdata/windows/TTideWin.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

#include <QDateEdit>
#include <QEvent>
#include <QFontInfo>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartview/MapView.h"
#include "frame/core/DateTexts.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/tide/TideStationExport.h"
#include "platform/widgets/StreamDiagram.h"
#include "platform/widgets/TidalDiagram.h"

namespace {

constexpr int kTideDataSet = tide::kTideSupplementaryDataSet;
// Searched in this order by FormShow; the index is also the one used in tideSetWasOn_.
constexpr const char* kProducts[2] = {"KovireRENC", "Professional+"};
// High and low waters: room for the chosen day and 16 for the next day.
constexpr std::size_t kHighLowRoom = 38;
// Taken out of kHighLowRoom, so the chosen day gets 38 - 16 = 22 entries. These are first guesses,
// not limits: the query is repeated with more room when a day needs it.
constexpr std::size_t kNextDayRoom = 16;
// OLE dates count days from 1899-12-30; the Unix epoch is day 25569.
constexpr double kOleUnixEpoch = 25569.0;

// Rounded to whole seconds first, so that a moment a fraction of a second short of midnight
// through floating point does not fall on the day before.
QDate DateOfOle(double ole) {
    const auto seconds = static_cast<long long>(std::llround(ole * 86400.0));
    long long days = seconds / 86400;
    // Integer division cuts towards zero, so dates before the epoch need one day less: -0.25 is
    // -21600 seconds, gives 0 days and a negative rest, and becomes day -1, 1899-12-29.
    if (seconds % 86400 < 0) --days;
    return QDate(1899, 12, 30).addDays(days);
}

// Hour + minute / 60 of an OLE date (seconds dropped).
double HoursOfOle(double ole) {
    const auto seconds = static_cast<long long>(std::llround(ole * 86400.0));
    long long ofDay = seconds % 86400;
    // The same correction for the time of day: -0.25 leaves -21600 seconds, which becomes 64800,
    // or 18.0 hours.
    if (ofDay < 0) ofDay += 86400;
    return static_cast<double>(ofDay / 3600) + static_cast<double>((ofDay % 3600) / 60) / 60.0;
}

// Rounds to whole minutes before splitting, so the minutes can never read 60: 13.999 hours is
// 839.94 minutes, rounds to 840 and shows as 14:00.
QString ClockText(double hours) {
    const long total = std::lround(hours * 60.0);
    return QString::asprintf("%02ld:%02ld", total / 60, total % 60);
}

// Days since 1899-12-30 of a date and a time of day (hours).
double DayNumber(int year, int month, int day, double hours) {
    // The hours may lie outside 0 to 24 and then carry into a neighbouring day; the time base
    // handlers rely on this. 1899-12-31 with 12 hours gives 1.5, with -6 hours 0.75.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day))) + hours / 24.0;
}

// Reads a number with a decimal point whatever the locale. Text after the number is ignored, so "
// +1.5 h" gives 1.5; text without a number at its start gives nothing.
std::optional<double> ParseDouble(const std::string& text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && *begin == ' ') ++begin;
    // std::from_chars accepts a minus sign but neither leading blanks nor a plus sign, so both are
    // stepped over here.
    if (begin < end && *begin == '+') ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    // std::from_chars also reads "inf" and "nan"; neither can serve as a time offset.
    if (ec != std::errc() || stop == begin || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Packs red in the lowest byte, then green, then blue: (255, 128, 0) becomes 0x0080FF.
std::int32_t ColourRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QLabel* MakeLabel(QWidget* page, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text keeps Qt from reading a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(x, y, w, h);
    return label;
}

QLabel* MakePanel(QWidget* page, const char* name, int x, int y, int w, int h) {
    QLabel* panel = MakeLabel(page, name, QString(), x, y, w, h);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    return panel;
}

QPushButton* MakeButton(QWidget* page, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* button = new QPushButton(text, page);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    // Reached with Tab, but a mouse click does not take the focus.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QDateEdit* MakePicker(QWidget* page, const char* name, int x, int y, int w, int h) {
    auto* picker = new QDateEdit(page);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
    picker->setCalendarPopup(true);
    picker->setGeometry(x, y, w, h);
    return picker;
}

QRadioButton* MakeRadio(QWidget* page, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* radio = new QRadioButton(text, page);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(x, y, w, h);
    return radio;
}

// Rows below the diagram: captions, then read-outs and date, then the time base.
constexpr int kCaptionY = 196;
constexpr int kValueY = 218;
// The rows stack without gaps: captions at 196 + 22 = 218, read-outs at 218 + 22 = 240. The radio
// buttons, 16 high from 244, end at 260, inside the dialog's 262.
constexpr int kBaseY = 244;
constexpr int kRowH = 22;

}  // namespace

// Picks the nearest high and the nearest low at or after nowDays, in whatever order the entries
// come. With now at 10:00 and highs at 03:10 and 15:30, the first is passed over and 15:30 wins.
// The result points into entries, so it is valid only as long as they are; a kind with nothing
// ahead stays unset.
NextHighLowWater FindNextHighLowWater(std::span<const tide::HighLowWater> entries, double nowDays) {
    NextHighLowWater next;
    double bestHigh = 99999.0, bestLow = 99999.0;
    for (const tide::HighLowWater& e : entries) {
        // An invalid date has no usable day number and would give a meaningless distance.
        if (!QDate(e.year, e.month, e.day).isValid()) continue;
        const double distance = DayNumber(e.year, e.month, e.day, e.hours) - nowDays;
        if (distance < -1e-9) continue;  // rounding of the same moment counts as at it
        if (e.high && distance < bestHigh) {
            bestHigh = distance;
            next.high = &e;
        } else if (!e.high && distance < bestLow) {
            bestLow = distance;
            next.low = &e;
        }
    }
    return next;
}

TTideWin::TTideWin(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TTideWin"));
    setWindowTitle(QStringLiteral("Tide"));
    setFixedSize(563, 262);
    setFont(ChartWindowFont());

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The navigator cannot switch pages; ShowTideInfo picks the page from the class of the object.
    PageControl->tabBar()->hide();
    PageControl->setDocumentMode(true);
    PageControl->setGeometry(0, 0, 563, 262);
    TabSheetTide = new QWidget;
    TabSheetTide->setObjectName(QStringLiteral("TabSheetTide"));
    TabSheetStream = new QWidget;
    TabSheetStream->setObjectName(QStringLiteral("TabSheetStream"));
    PageControl->addTab(TabSheetTide, QStringLiteral("Tide"));
    PageControl->addTab(TabSheetStream, QStringLiteral("Stream"));
    // Both pages must be built before the loop and the connections below, which use the widgets
    // they create.
    BuildTidePage();
    BuildStreamPage();

    // The labels, panels and buttons give their mouse moves to TideMouseMove.
    for (QWidget* page : {TabSheetTide, TabSheetStream}) {
        // Direct children only: the inner parts of a date picker are not watched.
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The diagrams report mouse moves through MouseAction. Filtering them as well would
            // make TideMouseMove replace the values under the mouse with the current ones.
            if (w == m_axTide || w == m_axStream) continue;
            // Without tracking, Qt sends mouse moves only while a button is held down.
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }
    connect(m_axTide, &TidalDiagram::MouseAction, this, &TTideWin::m_axTideMouseAction);
    connect(m_axStream, &StreamDiagram::MouseAction, this, &TTideWin::m_axStreamMouseAction);
}

TTideWin::~TTideWin() = default;

void TTideWin::BuildTidePage() {
    QWidget* p = TabSheetTide;
    m_axTide = new TidalDiagram(p);
    m_axTide->setObjectName(QStringLiteral("m_axTide"));
    m_axTide->setGeometry(4, 2, 555, 192);

    m_lblDate = MakeLabel(p, "m_lblDate", QStringLiteral("Startdato"), 4, kCaptionY, 164, kRowH);
    m_btnPrevDate = MakeButton(p, "m_btnPrevDate", QStringLiteral("<"), 4, kValueY, 24, kRowH);
    m_dtpDate = MakePicker(p, "m_dtpDate", 30, kValueY, 112, kRowH);
    m_btnNextDate = MakeButton(p, "m_btnNextDate", QStringLiteral(">"), 144, kValueY, 24, kRowH);
    m_rbTimeLocal = MakeRadio(p, "m_rbTimeLocal", QStringLiteral("Local"), 6, kBaseY, 72, 16);
    m_rbTimeGMT = MakeRadio(p, "m_rbTimeGMT", QStringLiteral("GMT"), 84, kBaseY, 72, 16);
    // The two radio buttons exclude each other because they share a parent, so each page has its
    // own pair and the click handlers keep the pairs alike.
    m_rbTimeGMT->setChecked(true);

    m_lblTime = MakeLabel(p, "m_lblTime", QStringLiteral("Tid"), 172, kCaptionY, 74, kRowH);
    m_pnlCurTime = MakePanel(p, "m_pnlCurTime", 172, kValueY, 74, kRowH);
    m_lblTide = MakeLabel(p, "m_lblTide", QStringLiteral("Tidevann"), 250, kCaptionY, 86, kRowH);
    m_pnlCurTide = MakePanel(p, "m_pnlCurTide", 250, kValueY, 86, kRowH);
    m_lblMaxTide = MakeLabel(p, "m_lblMaxTide", QStringLiteral("Neste Høy"), 342, kCaptionY, 106, kRowH);
    m_pnlMaxTide = MakePanel(p, "m_pnlMaxTide", 342, kValueY, 106, kRowH);
    m_lblMinTide = MakeLabel(p, "m_lblMinTide", QStringLiteral("Neste Lav"), 452, kCaptionY, 106, kRowH);
    m_pnlMinTide = MakePanel(p, "m_pnlMinTide", 452, kValueY, 106, kRowH);
    m_btnClose = MakeButton(p, "m_btnClose", QStringLiteral("Lukk"), 480, kBaseY - 2, 78, 18);

    connect(m_btnClose, &QPushButton::clicked, this, &TTideWin::m_btnCloseClick);
    connect(m_btnPrevDate, &QPushButton::clicked, this, &TTideWin::m_btnPrevDateClick);
    connect(m_btnNextDate, &QPushButton::clicked, this, &TTideWin::m_btnNextDateClick);
    connect(m_dtpDate, &QDateEdit::dateChanged, this, &TTideWin::m_dtpDateChange);
    // Connected to clicked, which setChecked does not emit, so copying the choice to the other
    // page starts no handler there.
    connect(m_rbTimeGMT, &QRadioButton::clicked, this, &TTideWin::m_rbTimeGMTClick);
    connect(m_rbTimeLocal, &QRadioButton::clicked, this, &TTideWin::m_rbTimeLocalClick);
}

void TTideWin::BuildStreamPage() {
    QWidget* p = TabSheetStream;
    m_axStream = new StreamDiagram(p);
    m_axStream->setObjectName(QStringLiteral("m_axStream"));
    m_axStream->setGeometry(4, 2, 555, 192);

    m_lblDate2 = MakeLabel(p, "m_lblDate2", QStringLiteral("Start Date"), 4, kCaptionY, 164, kRowH);
    m_btnPrevDate2 = MakeButton(p, "m_btnPrevDate2", QStringLiteral("<"), 4, kValueY, 24, kRowH);
    m_dtpDate2 = MakePicker(p, "m_dtpDate2", 30, kValueY, 112, kRowH);
    m_btnNextDate2 = MakeButton(p, "m_btnNextDate2", QStringLiteral(">"), 144, kValueY, 24, kRowH);
    m_rbTimeGMT2 = MakeRadio(p, "m_rbTimeGMT2", QStringLiteral("GMT"), 84, kBaseY, 72, 16);
    m_rbTimeLocal2 = MakeRadio(p, "m_rbTimeLocal2", QStringLiteral("Local"), 6, kBaseY, 72, 16);
    m_rbTimeGMT2->setChecked(true);

    m_lblTime2 = MakeLabel(p, "m_lblTime2", QStringLiteral("Time"), 172, kCaptionY, 74, kRowH);
    m_pnlCurTime2 = MakePanel(p, "m_pnlCurTime2", 172, kValueY, 74, kRowH);
    m_lblFloodEbb = MakeLabel(p, "m_lblFloodEbb", QStringLiteral("Type"), 250, kCaptionY, 86, kRowH);
    m_btnFloodEbb = MakeButton(p, "m_btnFloodEbb", QStringLiteral("Flood"), 250, kValueY, 86, kRowH);
    // Up (not checked) draws flood and ebb signed; down the speed only.
    m_btnFloodEbb->setCheckable(true);
    m_lblStreamDirection =
        MakeLabel(p, "m_lblStreamDirection", QStringLiteral("Direction"), 342, kCaptionY, 106, kRowH);
    m_pnlStreamDirection = MakePanel(p, "m_pnlStreamDirection", 342, kValueY, 106, kRowH);
    m_lblStreamSpeed = MakeLabel(p, "m_lblStreamSpeed", QStringLiteral("Speed"), 452, kCaptionY, 106, kRowH);
    m_pnlStreamSpeed = MakePanel(p, "m_pnlStreamSpeed", 452, kValueY, 106, kRowH);
    m_btnClose2 = MakeButton(p, "m_btnClose2", QStringLiteral("Close"), 480, kBaseY - 2, 78, 18);

    connect(m_btnClose2, &QPushButton::clicked, this, &TTideWin::m_btnCloseClick);
    // Both pages share the day buttons' handlers, since SetPickers moves both pickers together.
    connect(m_btnPrevDate2, &QPushButton::clicked, this, &TTideWin::m_btnPrevDateClick);
    connect(m_btnNextDate2, &QPushButton::clicked, this, &TTideWin::m_btnNextDateClick);
    connect(m_dtpDate2, &QDateEdit::dateChanged, this, &TTideWin::m_dtpDate2Change);
    connect(m_rbTimeGMT2, &QRadioButton::clicked, this, &TTideWin::m_rbTimeGMT2Click);
    connect(m_rbTimeLocal2, &QRadioButton::clicked, this, &TTideWin::m_rbTimeLocal2Click);
    connect(m_btnFloodEbb, &QPushButton::clicked, this, &TTideWin::m_btnFloodEbbClick);
}

// ---------------------------------------------------------------------------------------
// Helpers.

bool TTideWin::TidePageActive() const { return PageControl->currentWidget() == TabSheetTide; }
bool TTideWin::StreamPageActive() const { return PageControl->currentWidget() == TabSheetStream; }

// The display time in the chosen time base. The station offset is the hours to take from UTC to
// reach local time: with -1, 12:00 UTC becomes 13:00 local. Only the tide page's radio button is
// read, so the stream page's handlers must set it before anything is refreshed.
double TTideWin::CurrentMoment() const {
    double t = ChartWindowHost().DisplayDateUtc();
    if (m_rbTimeLocal->isChecked()) t -= stationOffset_ / 24.0;
    return t;
}

void TTideWin::UpdateCaption() {
    const std::string suffix = m_rbTimeGMT->isChecked() ? std::string("(GMT)") : LanguageTextOr(29, "(Local)");
    // Both texts go into one arg call, so a "%2" inside a station name is not taken for a place
    // marker.
    setWindowTitle(QStringLiteral(" %1  %2").arg(QString::fromStdString(stationName_), QString::fromStdString(suffix)));
}

// Programmatic: the pickers' change handlers run only for the navigator's changes.
void TTideWin::SetPickers(const QDate& date) {
    const QSignalBlocker quiet1(m_dtpDate);
    const QSignalBlocker quiet2(m_dtpDate2);
    // chosenDate_ is not touched here: it follows when UpdateTides next reads m_dtpDate.
    m_dtpDate->setDate(date);
    m_dtpDate2->setDate(date);
}

// Read from the dialog and not from a panel, whose own palette may hold the highlight colour.
QColor TTideWin::WindowTextColour() const { return palette().color(QPalette::WindowText); }

void TTideWin::PaintReadouts(const QColor& colour) {
    // Only the read-outs that the mouse can change; the next high and low water keep their colour.
    for (QLabel* panel : {m_pnlCurTime, m_pnlCurTide, m_pnlCurTime2, m_pnlStreamDirection, m_pnlStreamSpeed}) {
        QPalette p = panel->palette();
        p.setColor(QPalette::WindowText, colour);
        panel->setPalette(p);
    }
}

// Takes only the calculators not yet held, so repeated calls are harmless. FormHide drops them,
// and the next showing takes them afresh; without a manager the members stay as they are.
void TTideWin::TakeCalculators() {
    MapManager* manager = ChartWindowHost().Manager();
    if (manager == nullptr) return;
    if (!tidalCalculator_) tidalCalculator_ = manager->TidalCalculator();
    if (!streamCalculator_) streamCalculator_ = manager->StreamCalculator();
}

void TTideWin::RefreshMainView() {
    if (MapView* view = ChartWindowHost().MainView()) {
        view->BeginUpdate();
        view->EndUpdate(false);
    }
}

// ---------------------------------------------------------------------------------------
// Showing a station.

void TTideWin::ShowTideInfo(const TMapGeoObject& object) {
    // The order matters: calculators first, then the station, time base and diagram, then the
    // page, and UpdateTides last because it works on the page that is in front. A failing step
    // returns before the window is shown or raised.
    if (!object || m_axTide == nullptr || m_axStream == nullptr) return;
    TakeCalculators();
    // Zero means no earlier moment, which keeps UpdateTides from taking the change of station for
    // a passed midnight.
    lastMoment_ = 0.0;

    const chartengine::ChartObject& chartObject = *object.object;
    const std::uint16_t classCode = chartObject.classCode;
    const std::optional<std::string> name = chartengine::AttributeText(chartObject, tide::kObjectNameAttribute);
    stationName_ = name ? *name : classCode == tide::kTideStationClass ? "Tide Info" : "Stream Info";
    const std::optional<std::string> offsetText =
        chartengine::AttributeText(chartObject, tide::kStationTimeOffsetAttribute);
    const std::optional<double> offset = offsetText ? ParseDouble(*offsetText) : std::nullopt;
    // Without a readable offset local time cannot be worked out, so the station is not shown.
    if (!offset) return;
    stationOffset_ = *offset;
    // The calculators know the station by its name in the harmonics file.
    const tide::TideStation* station = nullptr;
    // An object without a name, or one the harmonics do not list, leaves station null, and the
    // calculator decides below whether it takes that.
    if (MapManager* manager = ChartWindowHost().Manager(); manager != nullptr && name) {
        if (const auto harmonics = manager->TideHarmonics()) station = harmonics->FindByName(*name);
    }

    const double t = CurrentMoment();
    const bool wasVisible = isVisible();
    // A window already open keeps the day the navigator chose, so stations can be compared on one
    // date; a new opening starts at the current day.
    if (!wasVisible) chosenDate_ = DateOfOle(t);
    timeOfDay_ = HoursOfOle(t);
    UpdateCaption();

    const int gmt = m_rbTimeGMT->isChecked() ? 1 : 0;
    const int y = chosenDate_.year(), mo = chosenDate_.month(), d = chosenDate_.day();
    if (classCode == tide::kTideStationClass) {
        // Full set-up only when the page comes to the front. Visibility is tested too, because a
        // hidden window may still have this page in front while FormHide has dropped the
        // calculator its diagram was given.
        if (!wasVisible || !TidePageActive()) {
            if (FAILED(m_axTide->TidalDiagram_SetInputTimeGMTStatus(gmt))) return;
            if (FAILED(m_axTide->TidalDiagram_SetOutputTimeGMTStatus(gmt))) return;
            if (FAILED(m_axTide->TidalDiagram_InitCurrentDateTime(y, mo, d, timeOfDay_))) return;
            if (FAILED(m_axTide->TidalDiagram_Init(tidalCalculator_))) return;
        }
        if (FAILED(m_axTide->TidalDiagram_ResetDiagram())) return;
        // Calculator and diagram must both get the same station: the read-outs come from the one,
        // the curve from the other.
        if (!tidalCalculator_ || FAILED(tidalCalculator_->SetStation(station))) return;
        if (FAILED(m_axTide->TidalDiagram_SetGeoObject(station))) return;
        PageControl->setCurrentWidget(TabSheetTide);
    } else if (classCode == 53360 || classCode == 53361 || classCode == 53363) {
        if (!wasVisible || !StreamPageActive()) {
            if (FAILED(m_axStream->StreamDiagram_SetInputTimeGMTStatus(gmt))) return;
            if (FAILED(m_axStream->StreamDiagram_SetOutputTimeGMTStatus(gmt))) return;
            if (FAILED(m_axStream->StreamDiagram_InitCurrentDateTime(y, mo, d, timeOfDay_))) return;
            // The button's state is passed on here, down as 0 and up as 1. If the diagram refuses
            // the mode, the button is put up.
            if (FAILED(m_axStream->StreamDiagram_SetGraphRepresentationMode(m_btnFloodEbb->isChecked() ? 0 : 1)))
                m_btnFloodEbb->setChecked(false);
            if (FAILED(m_axStream->StreamDiagram_Init(streamCalculator_))) return;
        }
        if (FAILED(m_axStream->StreamDiagram_ResetDiagram())) return;
        if (!streamCalculator_ || FAILED(streamCalculator_->SetStation(station))) return;
        if (FAILED(m_axStream->StreamDiagram_SetGeoObject(station))) return;
        PageControl->setCurrentWidget(TabSheetStream);
    } else {
        // Objects of other classes open nothing and leave the page as it is.
        return;
    }
    // Must come before UpdateTides, which takes the day from m_dtpDate and would otherwise go back
    // to the date of an earlier showing.
    if (!wasVisible) SetPickers(chosenDate_);
    show();
    raise();
    UpdateTides();
}

// ---------------------------------------------------------------------------------------
// Refreshing.

void TTideWin::UpdateTides() {
    // Both calculators are required, whichever page is in front.
    if (!tidalCalculator_ || !streamCalculator_) return;
    const double t = CurrentMoment();
    // The pickers follow midnight only while they show the day of the last moment.
    if (lastMoment_ != 0.0 && DateOfOle(lastMoment_) == chosenDate_ && DateOfOle(t) != chosenDate_)
        SetPickers(DateOfOle(t));
    // Read after the pickers may have moved. If they show the 5th, the last moment was 23:59 on
    // the 5th and it is now 00:01 on the 6th, they have just gone to the 6th. Had the navigator
    // picked the 20th, they would still show the 20th.
    chosenDate_ = m_dtpDate->date();
    // The clock always comes from the current moment, so another day is shown at the present time
    // of day.
    timeOfDay_ = HoursOfOle(t);
    lastMoment_ = t;
    // Values left by the mouse are about to be overwritten, so the highlight colour goes first.
    if (!readoutsCurrent_) PaintReadouts(WindowTextColour());

    const int y = chosenDate_.year(), mo = chosenDate_.month(), d = chosenDate_.day();
    if (TidePageActive()) {
        if (FAILED(m_axTide->TidalDiagram_InitCurrentDateTime(y, mo, d, timeOfDay_))) return;
        if (FAILED(tidalCalculator_->SetDateTime(y, mo, d, timeOfDay_))) return;
        ShowTideReadouts();
        readoutsCurrent_ = true;
        // Asks the calculator for the next day too and sets it back, so it comes after the current
        // read-outs.
        ShowNextHighLowWaters();
        m_axTide->TidalDiagram_RedrawDiagram();
    } else if (StreamPageActive()) {
        if (FAILED(m_axStream->StreamDiagram_InitCurrentDateTime(y, mo, d, timeOfDay_))) return;
        if (FAILED(streamCalculator_->SetDateTime(y, mo, d, timeOfDay_))) return;
        ShowStreamReadouts();
        readoutsCurrent_ = true;
        m_axStream->StreamDiagram_RedrawDiagram();
    }
}

void TTideWin::ShowTideReadouts() {
    // The caller must have set the calculator to chosenDate_ and timeOfDay_; this only asks for
    // the height at that point.
    m_pnlCurTime->setText(ClockText(timeOfDay_));
    double metres = 0.0;
    m_pnlCurTide->setText(SUCCEEDED(tidalCalculator_->CurrentHeight(metres)) ? QString::asprintf("%.2f m.", metres)
                                                                             : QStringLiteral("---"));
}

void TTideWin::ShowStreamReadouts() {
    m_pnlCurTime2->setText(ClockText(timeOfDay_));
    tide::StreamValue value;
    const bool have = SUCCEEDED(streamCalculator_->CurrentStream(value));
    m_pnlStreamSpeed->setText(have ? QString::asprintf("%.2f kn", value.speedKnots) : QStringLiteral("---"));
    // The direction is optional: a stream can have a speed and still show "---" here.
    m_pnlStreamDirection->setText(have && value.directionDeg ? QString::asprintf("%.0f °", *value.directionDeg)
                                                             : QStringLiteral("---"));
    // 255 stands for no flood or ebb type and hides the button with its caption. Any other value
    // but 0 and 1 keeps them visible with "---".
    const int type = have ? value.type : 255;
    m_btnFloodEbb->setText(type == 0   ? QStringLiteral("Ebb")
                           : type == 1 ? QStringLiteral("Flood")
                                       : QStringLiteral("---"));
    m_lblFloodEbb->setVisible(type != 255);
    m_btnFloodEbb->setVisible(type != 255);
}

// The next high and low water at or after the moment, from the lists of the chosen and
// the next day. The lists are sized by us: a day with more entries than the room is
// asked again with room for all of them.
void TTideWin::ShowNextHighLowWaters() {
    const int y = chosenDate_.year(), mo = chosenDate_.month(), d = chosenDate_.day();
    const double now = DayNumber(y, mo, d, timeOfDay_);
    std::vector<tide::HighLowWater> entries;
    // Appends the waters of the day the calculator is set to, so the date must be set before each
    // call.
    const auto collect = [&](std::size_t room) {
        std::vector<tide::HighLowWater> day(room);
        tide::HighLowWaterList list;
        HRESULT hr = tidalCalculator_->HighLowWaters(day, list);
        // S_FALSE counts as success but says the room was too small: with room for 22 and 25
        // found, the list grows to 25 and is asked for again.
        if (hr == S_FALSE && list.found > day.size()) {
            day.resize(list.found);
            hr = tidalCalculator_->HighLowWaters(day, list);
        }
        if (FAILED(hr)) return false;
        // Only the entries actually written are taken; the rest of day is unused room.
        entries.insert(entries.end(), day.begin(), day.begin() + static_cast<std::ptrdiff_t>(list.written));
        return true;
    };
    bool ok = collect(kHighLowRoom - kNextDayRoom);
    const QDate nextDay = chosenDate_.addDays(1);
    if (ok)
        ok = SUCCEEDED(tidalCalculator_->SetDateTime(nextDay.year(), nextDay.month(), nextDay.day(), timeOfDay_)) &&
             collect(kNextDayRoom);
    // The query for the next day moved the calculator, so it is put back, after a failure too,
    // before the diagram is redrawn.
    tidalCalculator_->SetDateTime(y, mo, d, timeOfDay_);
    // If either day fails, both panels show "---" rather than an answer from half the data.
    if (!ok) {
        m_pnlMaxTide->setText(QStringLiteral("---"));
        m_pnlMinTide->setText(QStringLiteral("---"));
        return;
    }
    // Searched only once both days are in, because adding entries can move the vector's memory and
    // the result points into it. At 22:00 with the last high at 20:15, the next high comes from
    // the following day.
    const NextHighLowWater next = FindNextHighLowWater(entries, now);
    // Nothing ahead shows "---" rather than a water already passed.
    const auto text = [](const tide::HighLowWater* e) {
        return e ? ClockText(e->hours) + QString::asprintf(" %.2f m.", e->heightMetres) : QStringLiteral("---");
    };
    m_pnlMaxTide->setText(text(next.high));
    m_pnlMinTide->setText(text(next.low));
}

void TTideWin::UpdateReadouts() {
    // Called for every mouse move outside the diagrams, so it does nothing unless the mouse left
    // its values behind.
    if (readoutsCurrent_) return;
    PaintReadouts(WindowTextColour());
    if (!tidalCalculator_ || !streamCalculator_) return;
    const int y = chosenDate_.year(), mo = chosenDate_.month(), d = chosenDate_.day();
    if (TidePageActive()) {
        if (FAILED(tidalCalculator_->SetDateTime(y, mo, d, timeOfDay_))) return;
        ShowTideReadouts();
    } else {
        if (FAILED(streamCalculator_->SetDateTime(y, mo, d, timeOfDay_))) return;
        ShowStreamReadouts();
    }
    // Set only after a successful refresh; after a failure the next mouse move tries again.
    readoutsCurrent_ = true;
}

// ---------------------------------------------------------------------------------------
// Mouse.

void TTideWin::m_axTideMouseAction(double heightMetres, double hours) {
    // readoutsCurrent_ tells whether the panels already have the highlight colour, so they are
    // repainted on the first move over the diagram and not on each one.
    if (readoutsCurrent_) PaintReadouts(highlight_);
    m_pnlCurTide->setText(QString::asprintf("%.2f m.", heightMetres));
    m_pnlCurTime->setText(ClockText(hours));
    readoutsCurrent_ = false;
}

void TTideWin::m_axStreamMouseAction(int type, double directionDeg, double speedKnots, double hours) {
    if (readoutsCurrent_) PaintReadouts(highlight_);
    m_pnlCurTime2->setText(ClockText(hours));
    m_pnlStreamSpeed->setText(QString::asprintf("%.2f kn", speedKnots));
    // A negative direction means there is none.
    m_pnlStreamDirection->setText(directionDeg >= 0.0 ? QString::asprintf("%.0f °", directionDeg)
                                                      : QStringLiteral("---"));
    m_btnFloodEbb->setText(type == 0   ? QStringLiteral("Ebb")
                           : type == 1 ? QStringLiteral("Flood")
                                       : QStringLiteral("---"));
    readoutsCurrent_ = false;
}

void TTideWin::TideMouseMove() { UpdateReadouts(); }

bool TTideWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) TideMouseMove();
    // The move is only observed and passed on, so buttons and pickers go on working as usual.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Time base, dates and graph mode.

void TTideWin::m_rbTimeGMTClick() {
    {
        // Copies the choice to the stream page, so both pages always show one time base.
        const QSignalBlocker quiet(m_rbTimeGMT2);
        m_rbTimeGMT2->setChecked(m_rbTimeGMT->isChecked());
        m_rbTimeLocal2->setChecked(!m_rbTimeGMT->isChecked());
    }
    // A click on a radio button already chosen also comes here; going on would shift the date a
    // second time.
    if (gmtMode_) return;
    m_axTide->TidalDiagram_SetInputTimeGMTStatus(1);
    m_axTide->TidalDiagram_SetOutputTimeGMTStatus(1);
    m_axStream->StreamDiagram_SetInputTimeGMTStatus(1);
    m_axStream->StreamDiagram_SetOutputTimeGMTStatus(1);
    // Keeps the same instant when the base changes. With offset -1, 00:30 local on the 5th is -0.5
    // hours GMT, which falls on the 4th, so the pickers go back a day; at 12:00 both dates agree
    // and nothing moves.
    const QDate before = DateOfOle(DayNumber(chosenDate_.year(), chosenDate_.month(), chosenDate_.day(), timeOfDay_));
    const QDate after =
        DateOfOle(DayNumber(chosenDate_.year(), chosenDate_.month(), chosenDate_.day(), timeOfDay_ + stationOffset_));
    if (after != before) SetPickers(after);
    // The last moment was in the old base. Comparing it with one in the new base could look like a
    // passed midnight and move the date again.
    lastMoment_ = 0.0;
    gmtMode_ = true;
    UpdateCaption();
    UpdateTides();
}

void TTideWin::m_rbTimeLocalClick() {
    {
        const QSignalBlocker quiet(m_rbTimeLocal2);
        m_rbTimeLocal2->setChecked(m_rbTimeLocal->isChecked());
        m_rbTimeGMT2->setChecked(!m_rbTimeLocal->isChecked());
    }
    if (!gmtMode_) return;
    m_axTide->TidalDiagram_SetInputTimeGMTStatus(0);
    m_axTide->TidalDiagram_SetOutputTimeGMTStatus(0);
    m_axStream->StreamDiagram_SetInputTimeGMTStatus(0);
    m_axStream->StreamDiagram_SetOutputTimeGMTStatus(0);
    // The reverse shift: with offset -1, 23:30 GMT on the 4th becomes 24.5 hours, which falls on
    // the 5th.
    const QDate before = DateOfOle(DayNumber(chosenDate_.year(), chosenDate_.month(), chosenDate_.day(), timeOfDay_));
    const QDate after =
        DateOfOle(DayNumber(chosenDate_.year(), chosenDate_.month(), chosenDate_.day(), timeOfDay_ - stationOffset_));
    if (after != before) SetPickers(after);
    lastMoment_ = 0.0;
    gmtMode_ = false;
    UpdateCaption();
    UpdateTides();
}

void TTideWin::m_rbTimeGMT2Click() {
    {
        const QSignalBlocker quiet(m_rbTimeGMT);
        m_rbTimeGMT->setChecked(m_rbTimeGMT2->isChecked());
    }
    // The tide page's button now holds the choice, so its handler does the rest for both pages.
    m_rbTimeGMTClick();
}

void TTideWin::m_rbTimeLocal2Click() {
    {
        const QSignalBlocker quiet(m_rbTimeLocal);
        m_rbTimeLocal->setChecked(m_rbTimeLocal2->isChecked());
    }
    m_rbTimeLocalClick();
}

void TTideWin::m_dtpDateChange() {
    {
        // Without the blocker the other picker's handler would run as well and refresh everything
        // twice.
        const QSignalBlocker quiet(m_dtpDate2);
        m_dtpDate2->setDate(m_dtpDate->date());
    }
    UpdateTides();
}

void TTideWin::m_dtpDate2Change() {
    {
        const QSignalBlocker quiet(m_dtpDate);
        // Must precede UpdateTides, which reads the day from this picker only.
        m_dtpDate->setDate(m_dtpDate2->date());
    }
    UpdateTides();
}

void TTideWin::m_btnNextDateClick() {
    // SetPickers silences the change handlers, so the refresh has to be called here.
    SetPickers(m_dtpDate->date().addDays(1));
    m_dtpDate->update();
    m_dtpDate2->update();
    UpdateTides();
}

void TTideWin::m_btnPrevDateClick() {
    SetPickers(m_dtpDate->date().addDays(-1));
    m_dtpDate->update();
    m_dtpDate2->update();
    UpdateTides();
}

void TTideWin::m_btnFloodEbbClick() {
    m_axStream->StreamDiagram_SetGraphRepresentationMode(m_btnFloodEbb->isChecked() ? 0 : 1);
    UpdateTides();
}

// Hiding leads through hideEvent to FormHide, which does the clearing up.
void TTideWin::m_btnCloseClick() { hide(); }

// ---------------------------------------------------------------------------------------
// Show, hide, colours.

void TTideWin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the program's own showing counts, not the window system's, and formShown_ pairs each
    // FormShow with one FormHide.
    if (!event->spontaneous() && !formShown_) FormShow();
}

void TTideWin::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && formShown_) FormHide();
}

void TTideWin::FormShow() {
    formShown_ = true;
    move(0, y());
    IChartWindowHost& host = ChartWindowHost();
    host.ArrangeFloatingPanels();
    TakeCalculators();
    MapManager* manager = host.Manager();
    if (manager == nullptr) return;
    // True means nothing to undo: if neither product has the data set, FormHide switches nothing.
    tideSetWasOn_ = {true, true};
    // Which product holds the tide data set is decided at each show: a flag kept from an
    // earlier show would leave the other product's set on after hiding.
    foundInFirstProduct_ = false;
    for (std::size_t product = 0; product < 2; ++product) {
        std::vector<TMapSupplementaryData> sets;
        manager->GetSupplementaryData(kProducts[product], &sets);
        const TMapSupplementaryData* found = nullptr;
        for (const TMapSupplementaryData& set : sets)
            if (set.number == kTideDataSet) found = &set;
        if (found == nullptr) continue;
        // Remembered before switching, so that hiding returns the set to the state the navigator
        // had.
        tideSetWasOn_[product] = found->on;
        if (product == 0) foundInFirstProduct_ = true;
        if (!found->on) {
            manager->SetSupplementaryData(kProducts[product], kTideDataSet, 1, true);
            RefreshMainView();
            host.SupplementaryDataSwitched();
        }
        // The first product that has the set is enough; the second is looked at only when the
        // first lacks it.
        break;
    }
}

void TTideWin::FormHide() {
    formShown_ = false;
    // The diagrams are reset before the calculators they were given are released.
    m_axTide->TidalDiagram_ResetDiagram();
    m_axStream->StreamDiagram_ResetDiagram();
    tidalCalculator_.reset();
    streamCalculator_.reset();
    IChartWindowHost& host = ChartWindowHost();
    const std::size_t product = foundInFirstProduct_ ? 0 : 1;
    // Only a set that was off before the showing is switched off. If it was found off in the
    // second product, foundInFirstProduct_ is false, product is 1 and that set goes off again.
    if (!tideSetWasOn_[product]) {
        if (MapManager* manager = host.Manager()) {
            manager->SetSupplementaryData(kProducts[product], kTideDataSet, 0, true);
            RefreshMainView();
            host.SupplementaryDataSwitched();
        }
        // Forgets the switch, so it cannot be undone twice.
        tideSetWasOn_[product] = true;
    }
    host.ReleaseButton("btnTide");
    host.SetButtonCaption("btn3DTide", LanguageTextOr(10, "Nearest station"));
    host.ArrangeFloatingPanels();
}

void TTideWin::ReleaseForExit() {
    // Brings about FormHide exactly once: through hideEvent when the window is visible, directly
    // when it is not but was never closed down.
    if (!formShown_) return;
    if (isVisible())
        hide();
    else
        FormHide();
}

void TTideWin::SetAppearance(QColor a, QColor b, QColor highlight, QColor stream, QColor c, QColor d, QColor e,
                             QColor f) {
    // Used from the next mouse move over a diagram; panels already highlighted are not repainted.
    highlight_ = highlight;
    // Slots not set below stay 0, which is black.
    std::array<std::int32_t, 20> colours{};
    colours[17] = ColourRef(a);
    colours[7] = ColourRef(b);
    colours[15] = ColourRef(f);
    colours[0] = ColourRef(e);
    colours[9] = ColourRef(d);
    colours[10] = ColourRef(c);
    if (SUCCEEDED(m_axTide->SetAppearanceColours(colours))) m_axTide->ApplyAppearance(7, 0);
    // The stream diagram gets the same table with this one slot added, so it is filled only after
    // the tide diagram has taken its colours.
    colours[4] = ColourRef(stream);
    if (SUCCEEDED(m_axStream->SetAppearanceColours(colours))) m_axStream->ApplyAppearance(7, 0);
}
