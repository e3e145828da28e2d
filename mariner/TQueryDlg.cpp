/*
 * Shows one picked chart object, or one point of the past track, and takes changes to its name,
 * text, time, strength, fill and route warning. ShowPick and ShowPastTrackPoint set the picked
 * fields and show the window; the show event then runs FormShow, which picks keyboard and place,
 * and FormActivate, which fills the controls. Hiding ends a showing through FormHide, so a new
 * pick hides the window before it replaces the fields. While updating_ is set, control signals
 * come from filling and do not count as edits. FormResize computes the whole layout and runs again
 * at each change of size. Chart, keypad and placement work goes through host_, which is never
 * null.
 */
#include "mariner/TQueryDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>

#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

std::uint32_t IQueryDlgHost::Now() const { return static_cast<std::uint32_t>(std::time(nullptr)); }

namespace {

// The height without keys: the buttons end at 152 + 28 = 180, and a margin of 8 gives 188. Change
// it together with the button constants.
constexpr int kWindowHeight = 188;
constexpr int kRowTop = 8;
constexpr int kMemoTop = 40;
constexpr int kMemoHeight = 104;
constexpr int kButtonTop = 152;
constexpr int kButtonHeight = 28;
constexpr int kLeft = 8;
constexpr int kDataWidth = 300;
// The right edge of the name row's controls (the warning's value the last).
constexpr int kNameRowRight = kLeft + kDataWidth + 258 + 70;

// A route with this colour code has its length in whole nautical miles; the other lengths in
// ObjectDataText are in tenths.
constexpr std::uint16_t kRouteLongColour = 30;
// For a symbol the header's count is its symbol code, not a number of points; this code has a time
// to show and edit.
constexpr int kSymbolCodeWithTime = 51;
constexpr std::size_t kNameBytes = sizeof(MarinerObjectHeader::name);

// The format attribute lets the compiler check the arguments against the format string. Text
// beyond 255 bytes is cut off, so long texts are joined from several calls.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A time that cannot be converted gives an all-zero result, so callers print day 00 of month 01 in
// 1900 instead of reading leftover values.
std::tm LocalTime(std::uint32_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) tm = std::tm{};
    return tm;
}

// Takes store units, 600000 to the degree. Positions from the route buffers and the past track
// ring are in engine units and go through StoreUnitsFromEngine first.
std::string PositionText(std::int32_t lat, std::int32_t lon) {
    return FormatLatLon(lat, false) + "  " + FormatLatLon(lon, true);
}

std::string DateTimeText(std::uint32_t unixSeconds) {
    const std::tm tm = LocalTime(unixSeconds);
    return Printf("        Date: %02d/%02d-%4d    Time: %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min);
}

// For example 270 gives 450 and then 90, and 180 gives 0. A course that is not negative stays
// below 360.
double Reciprocal(double course) { return std::fmod(course + 180.0, 360.0); }

// Store texts and the texts built here are in the external code page with CR LF line ends; the
// memo needs Unicode and a single LF.
QString MemoText(const std::string& text) {
    QString s = QString::fromStdString(platform::ExternalToUtf8(text));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string NameOf(const MarinerObjectHeader& h) { return platform::ReadSlot(h.name, kNameBytes); }

}  // namespace

// The default host is made before anything else, because FormResize at the end of the constructor
// already asks it for the screen width.
TQueryDlg::TQueryDlg(QWidget* parent) : QDialog(parent, Qt::Tool), host_(std::make_shared<IQueryDlgHost>()) {
    setObjectName(QStringLiteral("TQueryDlg"));
    // Qt holds back the resize event of a hidden window until it is shown, so FormResize does not
    // run here, before the controls exist.
    resize(640, kWindowHeight);

    Text = new QLineEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setToolTip(QStringLiteral("Displayed text"));
    Text->setMaxLength(static_cast<int>(kNameBytes) - 1);

    ObjInfo = new QPlainTextEdit(this);
    ObjInfo->setObjectName(QStringLiteral("ObjInfo"));
    ObjInfo->setToolTip(QStringLiteral("Additonal text"));
    ObjInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ObjData = new QPlainTextEdit(this);
    ObjData->setObjectName(QStringLiteral("ObjData"));
    ObjData->setReadOnly(true);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    QueryBtn = new QPushButton(QStringLiteral("Query chart"), this);
    QueryBtn->setObjectName(QStringLiteral("QueryBtn"));
    FileBtn = new QPushButton(QStringLiteral("Picture file"), this);
    FileBtn->setObjectName(QStringLiteral("FileBtn"));
    WpBtn = new QPushButton(QStringLiteral("Info WP 1"), this);
    WpBtn->setObjectName(QStringLiteral("WpBtn"));

    dtTime = new QTimeEdit(this);
    dtTime->setObjectName(QStringLiteral("dtTime"));
    dtTime->setDisplayFormat(QStringLiteral("HH:mm"));
    dtTime->hide();

    edSpd = new QLineEdit(QStringLiteral("0 kt."), this);
    edSpd->setObjectName(QStringLiteral("edSpd"));
    edSpd->setReadOnly(true);
    edSpd->hide();
    udSpd = new QSpinBox(this);
    udSpd->setObjectName(QStringLiteral("udSpd"));
    udSpd->setRange(0, 999);
    udSpd->hide();

    ckWarning = new QCheckBox(QStringLiteral("Warning before wp."), this);
    ckWarning->setObjectName(QStringLiteral("ckWarning"));
    rbMinutes = new QRadioButton(QStringLiteral("Minutes"), this);
    rbMinutes->setObjectName(QStringLiteral("rbMinutes"));
    rbNm = new QRadioButton(QStringLiteral("NM"), this);
    rbNm->setObjectName(QStringLiteral("rbNm"));
    seMinutes = new QSpinBox(this);
    seMinutes->setObjectName(QStringLiteral("seMinutes"));
    seMinutes->setRange(1, 1440);
    ckFill = new QCheckBox(QStringLiteral("Fill"), this);
    ckFill->setObjectName(QStringLiteral("ckFill"));

    iKeyBoard1 = new platform::OnScreenKeyboard(this, platform::KeyboardLayout::UkEnglish);
    iKeyBoard1->setObjectName(QStringLiteral("iKeyBoard1"));
    iKeyBoard2 = new platform::OnScreenKeyboard(this, platform::KeyboardLayout::Norwegian);
    iKeyBoard2->setObjectName(QStringLiteral("iKeyBoard2"));
    // Part of the window, right of its memo and buttons: a window of its own was left
    // under this one when it was raised.
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) {
        k->setWindowFlags(Qt::Widget);
        k->hide();
    }

    // Replaceable from outside. An empty result means that nothing was chosen, and FileBtnClick
    // then leaves the text alone.
    choosePictureFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), pictureFolder,
                                            QStringLiteral("Picture files (*.jpg);;All files (*)"));
    };

    // The clicked signals come only from the user, but valueChanged, timeChanged and textChanged
    // also fire when the code fills a control. That is why the handlers test updating_.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(QueryBtn, &QPushButton::clicked, this, [this] { QueryBtnClick(); });
    connect(FileBtn, &QPushButton::clicked, this, [this] { FileBtnClick(); });
    connect(WpBtn, &QPushButton::clicked, this, [this] { WpBtnClick(); });
    connect(ckWarning, &QCheckBox::clicked, this, [this] { ckWarningClick(); });
    connect(rbMinutes, &QRadioButton::clicked, this, [this] { rbMinutesClick(); });
    connect(rbNm, &QRadioButton::clicked, this, [this] { rbNmClick(); });
    connect(seMinutes, &QSpinBox::valueChanged, this, [this] { seMinutesChange(); });
    connect(ckFill, &QCheckBox::clicked, this, [this] { ckFillClick(); });
    connect(dtTime, &QTimeEdit::timeChanged, this, [this] { dtTimeChange(); });
    connect(udSpd, &QSpinBox::valueChanged, this, [this](int v) { udSpdChangingEx(v); });
    // Name and text have a changed flag each, apart from modified_, which stands for the other
    // controls.
    connect(Text, &QLineEdit::textChanged, this, [this] {
        if (!updating_) textChanged_ = true;
    });
    connect(ObjInfo, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) infoChanged_ = true;
    });
    // The Enter handlers: the keys type into the control that has the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{Text, ObjInfo, dtTime, edSpd, seMinutes}) {
        w->installEventFilter(this);
    }
    FormResize();
}

TQueryDlg::~TQueryDlg() = default;

void TQueryDlg::SetHost(std::shared_ptr<IQueryDlgHost> host) {
    // A null host is replaced by the default one, so the rest of the class calls host_ without a
    // test.
    host_ = host ? std::move(host) : std::make_shared<IQueryDlgHost>();
}

// Expects a complete pick: the header is copied and is what the window shows until the next pick,
// while the route stays a pointer into the caller's buffer.
void TQueryDlg::ShowPick(const QueryPick& pick) {
    // The object shown before is stored first, as on every hide.
    if (isVisible()) hide();
    // These fields may change only after the hide above; otherwise the edits made to the old
    // object would be stored under the new one.
    PickedHeader = pick.header;
    // A negative index means a stored object; zero or more means a past track point, whatever
    // PickedHeader still holds.
    PastTrackIndex = -1;
    PickedPoint = pick.point;
    PointHit = pick.pointHit;
    ShownWaypoint = pick.waypointNumber;
    PickedRoute = pick.route;
    ShowRaised();
}

void TQueryDlg::ShowPastTrackPoint(int index) {
    if (isVisible()) hide();
    // An index outside the ring is moved to its nearest end: 720 becomes 719 and -1 becomes 0.
    PastTrackIndex = std::clamp(index, 0, 719);
    ShowRaised();
}

void TQueryDlg::ShowRaised() {
    show();
    raise();
    // The keys lie over the window's right part: raised with it, or they end up under it.
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) {
        if (k->isVisible()) k->raise();
    }
}

void TQueryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Filling again then would overwrite what the user has typed.
    if (event->spontaneous()) return;
    // Lets FormResize show the keys during this call, whatever isVisible answers at that moment.
    showing_ = true;
    // FormShow has to come first: it sets clearOfRoute_, which FormActivate reads to decide
    // whether the pointer may move.
    FormShow();
    FormActivate();
    showing_ = false;
}

void TQueryDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising is no end of the showing, so it stores nothing; only a hide made by the program
    // goes on to FormHide.
    if (event->spontaneous()) return;
    FormHide();
}

void TQueryDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// Only watches the focus and never swallows the event: the control still gets it after the
// keyboards have been tied to it.
bool TQueryDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* w = qobject_cast<QWidget*>(watched)) TieKeyboardsTo(w);
    }
    return QDialog::eventFilter(watched, event);
}

void TQueryDlg::TieKeyboardsTo(QWidget* target) {
    // Both keyboards follow the focus, also the hidden one, so after a language switch the other
    // set types into the right control at once.
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) k->TieTo(target);
}

// Runs at each showing and, on a language switch, while the window is open, so all it does must
// bear repeating.
void TQueryDlg::FormShow() {
    host_->HideChartObjectInspector();
    // The keys are the panel's own table: the system's keyboard layout stays as it is.
    const bool norwegian = platform::KeyboardLayoutForLanguage(QString::fromStdString(host_->LanguageEntry())) ==
                           platform::KeyboardLayout::Norwegian;
    // Exactly one of the two keyboards is chosen. FormResize reads this property and hides the
    // other one.
    iKeyBoard1->setProperty("chosen", !norwegian);
    iKeyBoard2->setProperty("chosen", norwegian);
    // The language switch runs this again while the window is shown: the mode remembered
    // at the first showing is the one to give back.
    if (!keypadTaken_) {
        // Taken once per showing. A second run would read back the mode 2 set below and lose the
        // mode to be restored.
        previousKeypadMode_ = host_->KeypadMode();
        keypadTaken_ = true;
    }
    host_->SetKeypadMode(2);
    // Opened by the first point of a route being drawn: the chart's clicks are the route's.
    clearOfRoute_ = PastTrackIndex < 0 && host_->RouteBeingDrawn();
    FormResize();
    // Placed once its keys have decided its height.
    if (clearOfRoute_)
        host_->PlaceClearOfRoute(this);
    else
        host_->PlaceAtBottomLeft(this);
    host_->ArrangePanels();
}

// Works out the size the window needs, resizes it if necessary and then places each control. It
// has to give the same answer when run twice, because its own resize calls it again through
// resizeEvent.
void TQueryDlg::FormResize() {
    const bool route = PastTrackIndex < 0 && PickedHeader.type == kObjectRoute;
    WpBtn->setVisible(route);
    const std::vector<QPushButton*> buttons = route ? std::vector<QPushButton*>{OKBtn, QueryBtn, FileBtn, WpBtn}
                                                    : std::vector<QPushButton*>{OKBtn, QueryBtn, FileBtn};
    const int infoLeft = kLeft + kDataWidth + 8;
    // Left of the keys the memos and every button's caption stay whole.
    int widestCaption = 0;
    // The 4 added here is the gap that is taken off each button when it is placed below.
    for (QPushButton* b : buttons) widestCaption = std::max(widestCaption, b->sizeHint().width() + 4);
    // The least width left of the keys. The memos need 316 + 40 + 8 = 364; four buttons whose
    // widest caption takes 100 need 16 + 400 = 416, and the larger of the two counts.
    const int leftNeed = std::max(infoLeft + 40 + kLeft, 2 * kLeft + widestCaption * static_cast<int>(buttons.size()));

    // On a narrower screen the keys would cover the chart: never shown there.
    const bool fits = platform::OnScreenKeyboardFitsScreen(host_->ScreenWidth());
    platform::OnScreenKeyboard* keys = nullptr;
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) {
        // Keys appear only when the screen is wide enough, the window is not keeping clear of a
        // route, it is shown or being shown, and the set is the chosen one.
        if (fits && !clearOfRoute_ && (isVisible() || showing_) && k->property("chosen").toBool())
            keys = k;
        else
            k->hide();
    }
    // The window holds its keys: as wide as their least width beside the memos, as tall as
    // their rows under the name row; without keys it has its own height again.
    QSize need(width(), kWindowHeight);
    // Clear of a route being drawn it is the name row and the buttons, each whole: the
    // object's data and text wait for a later look at the route.
    if (clearOfRoute_) need = QSize(std::max(leftNeed, kNameRowRight + kLeft), kMemoTop + kButtonHeight + kLeft);
    ObjData->setVisible(!clearOfRoute_);
    ObjInfo->setVisible(!clearOfRoute_);
    if (keys != nullptr) {
        // The keys start at the memo's top and are at least 131 high. With a least height of 200
        // the window becomes 40 + 200 + 9 = 249 high; with 131 or less it keeps its 188.
        const QSize least = keys->minimumSizeHint();
        need.setWidth(std::max(width(), leftNeed + 1 + least.width() + 9));
        need.setHeight(std::max(kWindowHeight, kMemoTop + std::max(kMemoHeight + 27, least.height()) + 9));
    }
    // With its keys the window is never narrower than the memos and the keys side by side:
    // made to give way to the alarm list, it moves above the list rather than being
    // squeezed, which would only make it grow back over the list.
    if (keys != nullptr)
        setMinimumSize(QSize(leftNeed + 1 + keys->minimumSizeHint().width() + 9, need.height()));
    else
        setMinimumSize(clearOfRoute_ ? need : QSize(0, 0));
    // When visible, this leads straight back into FormResize through resizeEvent. The inner run
    // finds the size it needs and does not resize again; the outer run then goes on with the new
    // width.
    if (need != size()) resize(need);
    const int w = width();
    int keysLeft = w;  // the memo and the buttons end before the keys
    if (keys != nullptr) {
        const QSize least = keys->minimumSizeHint();
        // What is left for the keys beside the memos. With a width of 1000 and a leftNeed of 364
        // it is 626: the keys take their preferred width up to that, but never less than their
        // least width.
        const int room = w - leftNeed - 1 - 9;
        keys->resize(std::max(least.width(), std::min(keys->sizeHint().width(), room)),
                     std::max(kMemoHeight + 27, least.height()));
        keys->move(w - keys->width() - 9, kMemoTop);
        // Before any control has had the focus the keys type into the name.
        if (keys->Target() == nullptr) keys->TieTo(Text);
        keys->show();
        keys->raise();
        keysLeft = keys->x() - 1;
    }

    // The row holds more controls than fit side by side. The time field and the warning box both
    // start at 278, which works because FillStoredObject shows the warning box for routes only and
    // the time field for other types.
    Text->setGeometry(kLeft, kRowTop, kDataWidth - 40, 24);
    dtTime->setGeometry(kLeft + kDataWidth - 30, kRowTop, 80, 24);
    edSpd->setGeometry(kLeft + kDataWidth + 56, kRowTop, 64, 24);
    udSpd->setGeometry(kLeft + kDataWidth + 120, kRowTop, 20, 24);
    ckFill->setGeometry(kLeft + kDataWidth + 150, kRowTop, 70, 24);
    ckWarning->setGeometry(kLeft + kDataWidth - 30, kRowTop, 150, 24);
    rbMinutes->setGeometry(kLeft + kDataWidth + 124, kRowTop, 80, 24);
    rbNm->setGeometry(kLeft + kDataWidth + 206, kRowTop, 50, 24);
    seMinutes->setGeometry(kLeft + kDataWidth + 258, kRowTop, 70, 24);
    ObjData->setGeometry(kLeft, kMemoTop, kDataWidth, kMemoHeight);
    ObjInfo->setGeometry(infoLeft, kMemoTop, std::max(40, keysLeft - infoLeft - kLeft), kMemoHeight);

    // The buttons share the width left of the keys equally: 640 without keys gives (640 - 16) / 3
    // = 208 for each of three, of which 204 is button and 4 is gap.
    const int buttonWidth = std::max(40, (keysLeft - 2 * kLeft) / static_cast<int>(buttons.size()));
    int x = kLeft;
    for (QPushButton* b : buttons) {
        b->setGeometry(x, clearOfRoute_ ? kMemoTop : kButtonTop, buttonWidth - 4, kButtonHeight);
        x += buttonWidth;
    }
}

// Fills the controls from the picked fields. It also runs for WpBtnClick without a new showing,
// and it discards the changed flags, so anything typed has to be stored before the call.
void TQueryDlg::FormActivate() {
    // Held until the end: filling sets off the same signals as typing and would otherwise mark the
    // object as changed and write into the route buffer.
    updating_ = true;
    FormResize();
    // Kept from this moment, because QueryBtnClick needs the place of the click after the window
    // is gone.
    clickPosition_ = host_->ClickPosition();
    clickPixel_ = host_->ClickPixel();
    if (PastTrackIndex >= 0)
        FillPastTrackPoint();
    else
        FillStoredObject();
    // While a route is drawn the pointer stays on the chart for its next point.
    if (!clearOfRoute_) QCursor::setPos(OKBtn->mapToGlobal(OKBtn->rect().center()));
    // The name is disabled for a past track point, so there the focus is left as it is.
    if (Text->isEnabled()) Text->setFocus();
    // Cleared only after the fill, so the flags tell about the user's changes alone.
    modified_ = false;
    textChanged_ = false;
    infoChanged_ = false;
    updating_ = false;
}

// Decides by type which controls are visible and by route state which are enabled. Each control is
// set on every fill, because the one before may have been for another type or a past track point,
// which hides and disables them.
void TQueryDlg::FillStoredObject() {
    const MarinerObjectHeader& h = PickedHeader;
    for (QWidget* w : std::initializer_list<QWidget*>{Text, ObjInfo}) {
        w->setEnabled(true);
        w->setBackgroundRole(QPalette::Base);
    }
    Text->setText(QString::fromStdString(NameOf(h)));

    const std::tm tm = LocalTime(h.time);
    // Takes off hours and minutes but not seconds: 14:30:20 gives 00:00:20 of that day. Adding the
    // hours and minutes of dtTime to it leads back to the same day with the seconds kept.
    dayStart_ = h.time - static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60);
    dtTime->setVisible(h.type > kObjectField || (h.type == kObjectSymbol && h.count == kSymbolCodeWithTime));
    dtTime->setTime(QTime(tm.tm_hour, tm.tm_min));
    // The current types follow the position line in the type order, so this comparison depends on
    // that order.
    const bool current = h.type > kObjectPositionLine;
    edSpd->setVisible(current);
    udSpd->setVisible(current);
    // For a current the count is its strength in tenths of a knot; 15 is shown as 1.5 kt. Values
    // above 999 are shown as 999.
    udSpd->setValue(std::min<int>(h.count, udSpd->maximum()));
    // The spin box sends no signal when its value stays the same, so the text is written here in
    // any case.
    udSpdChangingEx(udSpd->value());

    setWindowTitle(Caption());

    // The warning before a route point.
    const bool route = h.type == kObjectRoute;
    // A leg has no slot of its own in the buffer. Its warning is gathered in these two fields,
    // which start at none for each fill.
    legWarningUnit_ = 0;
    legWarningValue_ = 0;
    // The slot is found only when the point itself was hit, its number is in range and the route
    // is in a buffer. All the warning settings below fall back to their defaults without it.
    R_typ* buffer = RouteBuffer();
    const WP_typ* slot = buffer != nullptr && PickedPoint >= 0 && PickedPoint < RouteSlotCount && PointHit
                             ? &buffer->wp[PickedPoint]
                             : nullptr;
    // The unit doubles as the switch: 0 is no warning, 1 minutes and 2 nautical miles.
    const bool checked = slot != nullptr && slot->cpUnit > 0;
    ckWarning->setVisible(route);
    ckWarning->setChecked(checked);
    rbNm->setChecked(checked && slot->cpUnit == 2);
    rbMinutes->setChecked(!rbNm->isChecked());
    // A stored value outside the spin box's range is brought into 1 to 1440 for display; the
    // buffer is not changed by this.
    seMinutes->setValue(slot != nullptr ? std::clamp<int>(slot->cpValue, 1, 1440) : 1);
    // The first waypoint's record carries the route's default lane and speed where the
    // others carry their warning: it takes none.
    const bool firstWaypoint = slot != nullptr && PickedPoint < kQueryCriticalPointSlot && slot->pointNumber == 0;
    // In an extended route the warnings can be seen but not changed.
    const bool joined = buffer != nullptr && buffer->secondNameShown != 0;
    // A hit point needs its slot, while a leg only needs the route to be in a buffer. Without a
    // picked point there is nothing to set a warning on.
    const bool pickable = PickedPoint >= 0 && (PointHit ? slot != nullptr : buffer != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{ckWarning, rbMinutes, rbNm, seMinutes})
        w->setEnabled(!joined && !firstWaypoint && pickable);
    ShowWarningControls(route && checked);

    ckFill->setVisible((h.type == kObjectLine && h.colour > 10) || h.type == kObjectZone || h.type == kObjectField);
    // Colour codes below 20 mean filled, those from 20 on mean not filled.
    ckFill->setChecked(h.colour < 20);

    ObjData->setPlainText(MemoText(ObjectDataText()));
    // The text is read by object id and sequence number, so a route can have a separate one for
    // each waypoint. Without a store the memo is empty.
    const std::string text = store_ != nullptr ? store_->ReadText(h.id, TextSequence()) : std::string();
    ObjInfo->setPlainText(MemoText(text));

    // Stays empty unless a readable track point was picked. It is handed over on every fill, so
    // the host also learns that there is no point to label.
    std::optional<TrackPointTime> label;
    MarinerObjectPoint p{};
    if (h.type == kObjectTrack && ReadPickedTrackPoint(p))
        label = TrackPointTime{{EngineUnitsFromStore(p.lon), EngineUnitsFromStore(p.lat)},
                               static_cast<int>(p.values[kTrackCourse]),
                               static_cast<std::time_t>(p.time)};
    host_->ShowTrackPointTime(label);
}

// Builds the title in the external code page and converts it once at the end. The time in it is
// the stored one and does not follow edits of dtTime.
QString TQueryDlg::Caption() const {
    const MarinerObjectHeader& h = PickedHeader;
    std::string caption = h.type > kObjectRoute ? "Mariner object: " : "";
    switch (h.type) {
        case kObjectTrack:
            caption += "PAST TRACK";
            break;
        case kObjectRoute: {
            caption += "ROUTE";
            if (PickedPoint >= 0)
                caption += !PointHit ? " LEG" : PickedPoint < kQueryCriticalPointSlot ? " WP" : " Critical Point";
            const R_typ* buffer = RouteBuffer();
            if (PickedPoint >= 0 && buffer != nullptr) {
                // An extended route is named as such for each picked point; only otherwise is the
                // picked slot checked for being on the way back.
                if (buffer->secondNameShown != 0)
                    caption += " (extended)";
                else if (PickedPoint < MaxWaypoints && buffer->wp[PickedPoint].beforeWaypoint != 0)
                    caption += " (retour)";
            }
            break;
        }
        case kObjectLine:
            caption += "LINE";
            break;
        case kObjectSymbol:
            caption += "SYMBOL";
            break;
        case kObjectZone:
            caption += "ZONE";
            break;
        case kObjectField:
            caption += "FIELD";
            break;
        case kObjectPositionLine:
            caption += "POSITION LINE";
            break;
        case kObjectPredictedCurrent:
            caption += "PREDICTED CURRENT";
            break;
        case kObjectActualCurrent:
            caption += "ACTUAL CURRENT";
            break;
        default:
            break;
    }
    caption += Printf("  (id: %ld)", static_cast<long>(h.id));
    const std::tm tm = LocalTime(h.time);
    caption +=
        Printf("  %02d / %02d - %d  %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return QString::fromStdString(platform::ExternalToUtf8(caption));
}

// Finds the route in memory that belongs to the picked header, or null. Callers ask again each
// time and must handle null, since the route may be stored without being loaded.
R_typ* TQueryDlg::RouteBuffer() const {
    if (PickedHeader.type != kObjectRoute || PickedHeader.id == 0) return nullptr;
    // A route given with the pick is the only candidate: if its id no longer matches, the buffer
    // now holds another route and no other is tried.
    if (PickedRoute != nullptr) return PickedRoute->id == PickedHeader.id ? PickedRoute : nullptr;
    // The current route comes first, so it wins when the same id is also loaded as primary or
    // secondary.
    for (R_typ* r : {CurrentRoute, &PrimaryRoute, &SecondaryRoute})
        if (r != nullptr && r->id == PickedHeader.id) return r;
    return nullptr;
}

// The number under which a critical point's text is stored, or 0 when the pick is not such a point
// or its number is out of range.
int TQueryDlg::PickedCriticalPointNumber() const {
    if (PickedPoint <= kQueryCriticalPointSlot || PickedPoint >= RouteSlotCount || !PointHit) return 0;
    const R_typ* buffer = RouteBuffer();
    if (buffer == nullptr) return 0;
    // In critical point slots the turn radius field holds the point's number instead of a radius.
    const int number = buffer->wp[PickedPoint].turnRadius;
    return number >= kFirstExtraPointNumber && number <= kLastExtraPointNumber ? number : 0;
}

// Chooses which of an object's texts is meant: 0 for anything but a route, the point's own number
// for a hit critical point, else the shown waypoint, limited to what 16 bits can hold.
std::uint16_t TQueryDlg::TextSequence() const {
    if (PickedHeader.type != kObjectRoute) return 0;
    if (PickedPoint >= FirstCriticalPointSlot && PointHit)
        return static_cast<std::uint16_t>(PickedCriticalPointNumber());
    return static_cast<std::uint16_t>(std::clamp(ShownWaypoint, 0, 65535));
}

// Puts together the read-only memo: a length line for tracks, routes and lines, then lines that
// depend on the type. A critical point gets no length line.
std::string TQueryDlg::ObjectDataText() const {
    const MarinerObjectHeader& h = PickedHeader;
    std::string out;
    const bool criticalPoint = h.type == kObjectRoute && PointHit && PickedPoint >= FirstCriticalPointSlot;
    if ((h.type == kObjectTrack || h.type == kObjectRoute || h.type == kObjectLine) && !criticalPoint) {
        const R_typ* buffer = RouteBuffer();
        // Worded by the language in use: %1 the length in nautical miles, %2 the points.
        const auto lengthLine = [](const std::string& nm, int points) {
            return " " + TextWithValues(LanguageFileText("QueryDlg", "7", "Length: %1 Nm.  %2 points"),
                                        {nm, std::to_string(points)});
        };
        // The header's length and count are not used for an extended route or for the track being
        // recorded; their figures come from the running totals. The remaining cases read the
        // header.
        if (h.type == kObjectRoute && buffer != nullptr && buffer->secondNameShown != 0)
            out += lengthLine(Printf("%.1f", RouteLength), buffer->count);
        else if (h.type == kObjectTrack && h.id != 0 && h.id == SettingsRecord.RecordingTrackId)
            out += lengthLine(Printf("%.1f", SettingsRecord.recordedTrackLength / 10.0),
                              SettingsRecord.RecordingTrackPoints);
        else if (h.type == kObjectRoute && h.colour == kRouteLongColour)
            out += lengthLine(Printf("%d", h.length), h.count);
        else
            out += lengthLine(Printf("%.1f", h.length / 10.0), h.count);
        out += "\r\n";
    }
    const std::string position = PositionText(h.startLat, h.startLon);
    switch (h.type) {
        case kObjectTrack:
            out += TrackDataText();
            break;
        case kObjectRoute:
            out += RouteDataText();
            break;
        case kObjectSymbol:
            out += position;
            if (h.count == kSymbolCodeWithTime) out += "\r\n Time:";
            // For a symbol the length field is a depth in tenths of a metre, so 125 is shown as
            // 12.5; 0 means no depth and gives no line.
            if (h.length != 0) out += Printf("\r\n Depth: %.1f mtr.\r\n", h.length / 10.0);
            break;
        case kObjectZone:
        case kObjectField: {
            // A zone is stored as its centre and a point on its edge, a field as two opposite
            // corners. The distance between the two is thus the radius or the diagonal.
            const geodesy::LatLon a{h.startLat / 600000.0, h.startLon / 600000.0};
            const geodesy::LatLon b{h.endLat / 600000.0, h.endLon / 600000.0};
            const geodesy::Inverse inv = geodesy::GreatCircleInverse(a, b);
            // Two equal or unusable positions may give no finite distance; it then counts as 0
            // instead of printing nan.
            const double d = std::isfinite(inv.distanceNm) ? inv.distanceNm : 0.0;
            constexpr double km = 1.852;
            if (h.type == kObjectZone) {
                // The factor for kilometres is applied twice for an area. A radius of 2 gives
                // 12.57, and 43.10 in the metric figure.
                const double area = 3.1416 * d * d;
                out += Printf(" Rad.: %.2f Nm (%.2f km.)\r\n", d, d * km);
                out += Printf(" Area: %.2f Nm (%.2f km.)", area, area * km * km);
            } else {
                const double bearing = (std::isfinite(inv.courseDeg) ? inv.courseDeg : 0.0) * M_PI / 180.0;
                // Splits the diagonal into its sides, as on a flat chart. A diagonal of 10 at 30
                // degrees gives 5.00 west to east, 8.66 north to south and an area of 43.30. The
                // sign is dropped because either corner may come first.
                const double we = std::fabs(std::sin(bearing)) * d, ns = std::fabs(std::cos(bearing)) * d;
                out += Printf(" W-E: %.2f Nm (%.2f km.)\r\n", we, we * km);
                out += Printf(" N-S:  %.2f Nm (%.2f km.)\r\n", ns, ns * km);
                out += Printf(" Area: %.2f Nm (%.2f km.)", we * ns, we * ns * km * km);
            }
            break;
        }
        case kObjectPositionLine: {
            // For a position line the length field is the bearing in tenths of a degree: 2700 is
            // shown as 270.0 with 090.0 as its reciprocal.
            const double bearing = h.length * 0.1;
            out += Printf(" Bearing: %05.1f °  (%05.1f °)\r\n Time:", bearing, Reciprocal(bearing));
            break;
        }
        case kObjectPredictedCurrent:
        case kObjectActualCurrent:
            out += Printf(" Setting: %05.1f °\r\n Time:\r\n Strength:", h.length * 0.1);
            break;
        default:
            break;
    }
    return out;
}

// PickedPoint counts from 0 but the store's points count from 1 in 16 bits, so 65534 is the last
// index that can be read. When it returns false, p must not be used.
bool TQueryDlg::ReadPickedTrackPoint(MarinerObjectPoint& p) const {
    return store_ != nullptr && PickedPoint >= 0 && PickedPoint + 1 <= 65535 &&
           store_->ReadPoint(PickedHeader.id, static_cast<std::uint16_t>(PickedPoint + 1), p);
}

// A point that cannot be read still gives its number; the other lines are left out.
std::string TQueryDlg::TrackDataText() const {
    if (PickedPoint < 0) return {};
    std::string out = Printf(" Point: %d\r\n", PickedPoint + 1);
    MarinerObjectPoint p{};
    if (!ReadPickedTrackPoint(p)) return out;
    out += DateTimeText(p.time) + "\r\n";
    out += PositionText(p.lat, p.lon) + "\r\n";
    out +=
        Printf(" Course: %05.1f ° Speed:  %.1f kts.\r\n", p.values[kTrackCourse] / 10.0, p.values[kTrackSpeed] / 10.0);
    const int depth = p.values[kTrackDepth];
    // The scale value tells the depth's unit: a raw 1250 is 125.0 m in tenths when it is set and
    // 12.5 m in hundredths when it is 0. A depth of 0 means none was measured and gives no line.
    if (depth != 0) out += Printf(" Depth:   %.1f mtr.\r\n", depth * (p.values[kTrackDepthScale] != 0 ? 0.1 : 0.01));
    // Read as a signed number, so that temperatures below zero come out right: 65036 becomes -500,
    // shown as -5.0.
    const int temperature = static_cast<std::int16_t>(p.values[kTrackTemperature]);
    if (temperature != 0) out += Printf(" Temp:    %.1f ° \r\n", temperature * 0.01);
    return out;
}

// Describes the picked waypoint or critical point and, for a waypoint, the leg stored with it.
// Nothing is returned when only the route as a whole was picked.
std::string TQueryDlg::RouteDataText() const {
    const R_typ* buffer = RouteBuffer();
    if (PickedPoint < 0) return {};
    if (buffer == nullptr || PickedPoint >= RouteSlotCount) {
        // The route is not in a buffer: the stored point alone.
        MarinerObjectPoint p{};
        if (store_ == nullptr || !store_->ReadPoint(PickedHeader.id, static_cast<std::uint16_t>(PickedPoint + 1), p))
            return {};
        return Printf(" Wp %d: ", PickedPoint + 1) + PositionText(p.lat, p.lon);
    }
    const WP_typ& wp = buffer->wp[PickedPoint];
    // The buffer holds engine units, unlike the stored point above, so only this branch converts.
    const std::string position = PositionText(StoreUnitsFromEngine(wp.lat), StoreUnitsFromEngine(wp.lon));
    if (PointHit && PickedPoint >= FirstCriticalPointSlot) {
        // Both ways count from the critical point slot: the point's own number is preferred, and
        // its place in the buffer serves when it has no valid one.
        const int number = PickedCriticalPointNumber();
        return Printf(" Cp %d: ",
                      number > 0 ? number - kQueryCriticalPointSlot : PickedPoint - kQueryCriticalPointSlot) +
               position;
    }
    // With an inserted start point, slot 0 is that point and slot 3 is waypoint 3; without it slot
    // 3 is waypoint 4.
    std::string out = Printf(" Wp %d: ", buffer->startPointInserted != 0 ? PickedPoint : PickedPoint + 1) + position;
    // A slot without a usable leg length ends with the position, since course and lane would mean
    // nothing.
    if (wp.legDistance > 0.0f && std::isfinite(wp.legDistance)) {
        out += Printf("\r\n Course: %05.1f °  (%05.1f °)", wp.legCourse, Reciprocal(wp.legCourse));
        out += Printf("   Dist.: %.1f Nm.\r\n", wp.legDistance);
        // Lanes are in hundredths of a nautical mile, so 5 is 0.05. A lane of 0 stands for the
        // route's default, which is printed with the mark (std).
        if (wp.lane != 0)
            out += Printf(" Lane: %.2f Nm.", wp.lane / 100.0);
        else
            out += Printf(" Lane: %.2f Nm.", buffer->defaultLane / 100.0) + " (std)";
    }
    return out;
}

// A past track point is not a stored object: it has no name or text to edit, so the inputs are
// emptied and disabled and all type-dependent controls hidden. A later FillStoredObject enables
// them again.
void TQueryDlg::FillPastTrackPoint() {
    Text->clear();
    ObjInfo->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Text, ObjInfo}) {
        w->setEnabled(false);
        w->setBackgroundRole(QPalette::Button);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{dtTime, edSpd, udSpd, ckWarning, rbMinutes, rbNm, seMinutes, ckFill})
        w->hide();
    setWindowTitle(host_->SecondPastTrackShown() ? QStringLiteral("Secondary Past Track")
                                                 : QStringLiteral("Past Track"));
    // The index was limited to the ring by ShowPastTrackPoint. Course and speed are in tenths, so
    // 1234 is 123.4 degrees.
    const PastTrackPoint& p = SettingsRecord.PastTrackRing[PastTrackIndex];
    std::string out = Printf(" Point: %d\r\n", PastTrackIndex + 1);
    out += DateTimeText(static_cast<std::uint32_t>(p.time)) + "\r\n";
    out += PositionText(StoreUnitsFromEngine(p.lat), StoreUnitsFromEngine(p.lon)) + "\r\n";
    out += Printf(" Course: %05.1f °\r\n Speed:  %.1f kts.\r\n", p.cog10 / 10.0, p.sog10 / 10.0);
    ObjData->setPlainText(MemoText(out));
}

// Hiding is all that is needed: the hide event leads to FormHide, as with every other way of
// closing.
void TQueryDlg::OKBtnClick() { hide(); }

void TQueryDlg::QueryBtnClick() {
    // The window is hidden first, so the edits are dealt with before the query starts and it does
    // not lie over the answer.
    hide();
    host_->QueryChartAt(clickPosition_);
}

// A picture is kept in the object's text itself, as a file name in angle brackets at the very
// start. If there is one it is shown, else the user is asked for one.
void TQueryDlg::FileBtnClick() {
    const QString info = ObjInfo->toPlainText();
    const qsizetype close = info.indexOf(QLatin1Char('>'));
    // Needs at least one character between the brackets: in "<a.jpg>" the closing one is at 6 and
    // the 5 characters from 1 are the name, while "<>" counts as no picture.
    if (info.startsWith(QLatin1Char('<')) && close > 1) {
        host_->ShowPicture(info.mid(1, close - 1));
        return;
    }
    const QString file = choosePictureFile ? choosePictureFile() : QString();
    if (file.isEmpty()) return;
    // The new name goes in front on a line of its own, and the text already typed follows
    // unchanged.
    ObjInfo->setPlainText(QStringLiteral("<") + file + QStringLiteral(">\n") + info);
    modified_ = true;
    infoChanged_ = true;
}

void TQueryDlg::WpBtnClick() {
    // What was typed for the waypoint shown so far is stored under that waypoint first.
    StoreObjectInfo();
    // TextSequence takes its number from here, so the refill reads the text of waypoint 1. A hit
    // critical point keeps its own text.
    ShownWaypoint = 1;
    FormActivate();
}

// The unit and value controls make sense only for a route whose warning is switched on; the check
// box itself stays visible either way.
void TQueryDlg::ShowWarningControls(bool checked) {
    const bool route = PickedHeader.type == kObjectRoute && PastTrackIndex < 0;
    for (QWidget* w : std::initializer_list<QWidget*>{rbMinutes, rbNm, seMinutes}) w->setVisible(route && checked);
}

// For a hit point the unit goes straight into the route buffer and holds from then on, without
// waiting for OK. For a leg, or a route not in a buffer, it is kept aside in legWarningUnit_.
void TQueryDlg::SetWarningUnit(int unit) {
    R_typ* buffer = RouteBuffer();
    if (PointHit && buffer != nullptr && PickedPoint >= 0 && PickedPoint < RouteSlotCount)
        buffer->wp[PickedPoint].cpUnit = static_cast<std::int16_t>(unit);
    else
        legWarningUnit_ = unit;
}

void TQueryDlg::ckWarningClick() {
    if (updating_) return;
    const bool checked = ckWarning->isChecked();
    ShowWarningControls(checked);
    // Switching off writes unit 0 and leaves the value as it is; switching on takes the unit from
    // the radio buttons.
    SetWarningUnit(checked ? (rbNm->isChecked() ? 2 : 1) : 0);
    // The spin box may show a default that was never written, so switching on stores its value as
    // well as the unit.
    if (checked) seMinutesChange();
    modified_ = true;
}

void TQueryDlg::rbMinutesClick() {
    if (updating_) return;
    SetWarningUnit(1);
    modified_ = true;
}

void TQueryDlg::rbNmClick() {
    if (updating_) return;
    SetWarningUnit(2);
    modified_ = true;
}

// Like SetWarningUnit, writes to the buffer for a hit point and to the leg's field otherwise. It
// is also called by ckWarningClick, without any change of the value.
void TQueryDlg::seMinutesChange() {
    if (updating_) return;
    R_typ* buffer = RouteBuffer();
    if (PointHit && buffer != nullptr && PickedPoint >= 0 && PickedPoint < RouteSlotCount) {
        buffer->wp[PickedPoint].cpValue = static_cast<std::int16_t>(seMinutes->value());
        // An acknowledgement given for the old warning does not hold for the new value, so the
        // warning can come up again.
        buffer->wp[PickedPoint].cpAcknowledged = 0;
    } else {
        legWarningValue_ = seMinutes->value();
    }
    modified_ = true;
}

void TQueryDlg::ckFillClick() {
    if (!updating_) modified_ = true;
}

void TQueryDlg::dtTimeChange() {
    if (!updating_) modified_ = true;
}

// The position is in tenths of a knot: 25 gives 2.5 kt. The text is updated during a fill too, and
// only the change mark depends on updating_.
void TQueryDlg::udSpdChangingEx(int position) {
    edSpd->setText(QString::asprintf("%.1f kt.", position * 0.1));
    if (!updating_) modified_ = true;
}

// Escape acts as the query button and does not reach QDialog, which would reject the dialog. It
// does not discard the edits: the window is hidden as with OK.
void TQueryDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        QueryBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
