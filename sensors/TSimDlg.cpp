/*
 * Creates, changes or deletes a simulated target in the shared TargetTable. ShownSimulatedSlot
 * decides which: a simulated target on show in the target window is edited, otherwise OK takes a
 * free slot at the chart centre. FormShow, OK and Cancel each ask it anew, so the result follows
 * the target window as it stands at that moment. The edits hold what the user types, the up-down
 * controls step them, and speed_ keeps the speed. OK turns the age into a start time in
 * trackTime[120] and then calls MoveSimulatedTargets.
 */
#include "sensors/TSimDlg.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>

#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"

SimulatedTargetLinks SimulatedTargetHooks;

namespace {
// udSpeed rests in the middle of its range: a press shows as a step away from it.
constexpr int kSpeedRest = 250;

std::int32_t Now() {
    return SimulatedTargetHooks.now ? SimulatedTargetHooks.now() : static_cast<std::int32_t>(std::time(nullptr));
}

QSpinBox* UpDown(const QString& name, int min, int max, bool wrap, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setWrapping(wrap);
    s->setFixedWidth(18);
    return s;
}

// The window words its state anew at each show, in the language in use: the switch's
// captions of the two controls would otherwise be overwritten in English.
QString Word(const char* key, std::string_view english) {
    return QString::fromStdString(LanguageFileText("SimDlg", key, english));
}

QLineEdit* Edit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
}  // namespace

// The step grows with the speed, and the limits sit just off 5, 10 and 100 so that up and down
// meet on the same values: 4.9 goes up to 5.0 and then 5.2, and 5.2 comes down to 5.0 and then
// 4.9.
double SteppedSpeed(double v, bool up) {
    double step = 0.0;
    if (up) {
        if (v >= 499.0) return v;
        step = v > 99.0 ? 10.0 : v > 9.9 ? 1.0 : v > 4.9 ? 0.2 : 0.1;
        return v + step;
    }
    if (v <= 0.09) return v;
    step = v < 5.1 ? 0.1 : v < 10.1 ? 0.2 : v < 101.0 ? 1.0 : 10.0;
    return v - step;
}

TSimDlg::TSimDlg(QWidget* parent, TArpaDlg* targetWindow)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), targetWindow_(targetWindow) {
    setObjectName(QStringLiteral("TSimDlg"));
    setWindowTitle(QStringLiteral("Simulated target"));
    setToolTip(QStringLiteral("Parameters"));
    ShowBackground();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    txTop = new QLabel(this);
    txTop->setObjectName(QStringLiteral("txTop"));
    grid->addWidget(txTop, 0, 0, 1, 5);
    auto* course = new QLabel(QStringLiteral("Course"), this);
    course->setObjectName(QStringLiteral("txCourse"));
    grid->addWidget(course, 1, 0);
    edCourse = Edit(QStringLiteral("edCourse"), this);
    udCourse = UpDown(QStringLiteral("udCourse"), 0, 359, true, this);
    grid->addWidget(edCourse, 1, 1, 1, 2);
    grid->addWidget(udCourse, 1, 3);
    // The units the target window shows its course and speed in.
    auto* courseUnit = new QLabel(QStringLiteral("°"), this);
    courseUnit->setObjectName(QStringLiteral("txCourseUnit"));
    grid->addWidget(courseUnit, 1, 4);
    auto* speed = new QLabel(QStringLiteral("Speed"), this);
    speed->setObjectName(QStringLiteral("txSpeed"));
    grid->addWidget(speed, 2, 0);
    edSpeed = Edit(QStringLiteral("edSpeed"), this);
    udSpeed = UpDown(QStringLiteral("udSpeed"), 0, 500, false, this);
    udSpeed->setValue(kSpeedRest);
    grid->addWidget(edSpeed, 2, 1, 1, 2);
    grid->addWidget(udSpeed, 2, 3);
    auto* speedUnit = new QLabel(QStringLiteral("kn"), this);
    speedUnit->setObjectName(QStringLiteral("txSpeedUnit"));
    grid->addWidget(speedUnit, 2, 4);
    auto* age = new QLabel(QStringLiteral("Age"), this);
    age->setObjectName(QStringLiteral("txAge"));
    age->setToolTip(QStringLiteral("Last known position"));
    grid->addWidget(age, 3, 0, 1, 5);
    edHour = Edit(QStringLiteral("edHour"), this);
    udHour = UpDown(QStringLiteral("udHour"), 0, 95, false, this);
    edMin = Edit(QStringLiteral("edMin"), this);
    udMin = UpDown(QStringLiteral("udMin"), 0, 59, true, this);
    grid->addWidget(edHour, 4, 0);
    grid->addWidget(udHour, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("h"), this), 4, 2);
    grid->addWidget(edMin, 5, 0);
    grid->addWidget(udMin, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("m"), this), 5, 2);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(OKBtn, 6, 0, 1, 2);
    grid->addWidget(CancelBtn, 6, 2, 1, 3);

    // The up-down controls write their number into the edit beside them; a number typed
    // in the edit goes back into the control.
    const std::pair<QLineEdit*, QSpinBox*> pairs[] = {{edCourse, udCourse}, {edHour, udHour}, {edMin, udMin}};
    // The two directions do not chase each other, since setText does not emit textEdited. A typed
    // number beyond the range is clamped: 400 typed as a course sets udCourse to 359, and the edit
    // then shows 359.
    for (const auto& pair : pairs) {
        // Plain copies: structured bindings cannot be captured by every compiler we build with.
        QLineEdit* edit = pair.first;
        QSpinBox* upDown = pair.second;
        connect(upDown, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
        connect(edit, &QLineEdit::textEdited, upDown, [upDown](const QString& text) {
            bool ok = false;
            const int v = text.trimmed().toInt(&ok);
            if (ok) upDown->setValue(v);
        });
    }
    connect(udSpeed, &QSpinBox::valueChanged, this, [this](int v) {
        // A press moves the control to 249 or 251; it is put back to 250 at once, so it does not
        // run to an end of its range and just the direction counts. stepping_ ignores the signal
        // from putting it back.
        if (stepping_ || v == kSpeedRest) return;
        stepping_ = true;
        udSpeed->setValue(kSpeedRest);
        stepping_ = false;
        udSpeedChangingEx(v > kSpeedRest);
    });
    connect(edSpeed, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        // speed_ takes the typed number unrounded and keeps its last good value while the text is
        // unreadable or outside 0 to 500.
        if (ok && v >= 0.0 && v <= 500.0) speed_ = v;
    });
    connect(OKBtn, &QPushButton::clicked, this, &TSimDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSimDlg::CancelBtnClick);
}

void TSimDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TSimDlg::wheelEvent(QWheelEvent* event) {
    const bool up = event->angleDelta().y() > 0;
    QWidget* focus = focusWidget();
    // The keyboard focus picks the value, and with the focus elsewhere the course turns. stepUp
    // honours the wrapping, so the course goes from 359 to 0 while the hours stop at 95.
    if (focus == edSpeed || focus == udSpeed) {
        udSpeedChangingEx(up);
    } else {
        QSpinBox* target = focus == edHour || focus == udHour ? udHour
                           : focus == edMin || focus == udMin ? udMin
                                                              : udCourse;
        up ? target->stepUp() : target->stepDown();
    }
    event->accept();
}

// Gives -1 unless the target window is visible and shows a slot that is taken and simulated. A
// result of 0 or more therefore also proves that targetWindow_ is not null.
int TSimDlg::ShownSimulatedSlot() const {
    if (targetWindow_ == nullptr || !targetWindow_->isVisible()) return -1;
    const int slot = targetWindow_->ShownSlot();
    if (slot < 0 || slot >= kTargetSlotCount) return -1;
    const Arpa_typ& t = TargetTable[slot];
    return t.key != -1 && t.kind == kTargetSimulatedKind ? slot : -1;
}

void TSimDlg::ShowSpeed() { edSpeed->setText(QString::asprintf("%.1f", speed_)); }

void TSimDlg::ShowBackground() {
    // Teal, dimmed with the frame's other fixed colours at dusk and night.
    const QString teal = DimmedFrameColour(QColor(0, 128, 128)).name();
    const QString sheet = QStringLiteral("QDialog { background: %1; }").arg(teal);
    if (styleSheet() != sheet) setStyleSheet(sheet);
}

void TSimDlg::FormShow() {
    ShowBackground();
    if (SimulatedTargetHooks.chartArea) {
        const QRect area = SimulatedTargetHooks.chartArea();
        const bool beside = targetWindow_ != nullptr && targetWindow_->isVisible();
        // QRect::right() is left + width - 1, hence the 1: an area 1000 wide from 0 and a window
        // 200 wide give 999 + 1 - 200 = 800.
        move(beside ? area.left() + targetWindow_->frameGeometry().width() : area.right() + 1 - frameGeometry().width(),
             area.top());
    }
    const int slot = ShownSimulatedSlot();
    if (slot >= 0) {
        const Arpa_typ& t = TargetTable[slot];
        // A start time in the future counts as age 0. An age of 7500 s shows as 7500 / 3600 = 2 h
        // and 300 / 60 = 5 m; hours above 95 show as 95, the control's upper limit.
        const std::int32_t elapsed = std::max<std::int32_t>(0, Now() - t.trackTime[120]);
        udCourse->setValue(static_cast<int>(t.cog));
        speed_ = t.sog;
        udHour->setValue(std::min(95, elapsed / 3600));
        udMin->setValue((elapsed % 3600) / 60);
        txTop->setText(Word("7", "From start"));
        CancelBtn->setText(Word("8", "Delete"));
    } else {
        udCourse->setValue(0);
        speed_ = 0.0;
        udHour->setValue(0);
        udMin->setValue(0);
        txTop->setText(Word("2", "From chart centre:"));
        CancelBtn->setText(Word("6", "Cancel"));
    }
    // setValue emits valueChanged just when the number differs, so an edit left with unreadable
    // text could keep it; the three are therefore written outright.
    edCourse->setText(QString::number(udCourse->value()));
    edHour->setText(QString::number(udHour->value()));
    edMin->setText(QString::number(udMin->value()));
    ShowSpeed();
}

void TSimDlg::udSpeedChangingEx(bool up) {
    // Steps of 0.1 add up to 9.999...: keep the shown tenth.
    speed_ = std::round(SteppedSpeed(speed_, up) * 10.0) / 10.0;
    ShowSpeed();
}

void TSimDlg::OKBtnClick() {
    int slot = ShownSimulatedSlot();
    if (slot < 0) {
        for (int n = 0; n < kTargetSlotCount; ++n) {
            if (TargetTable[n].key == -1) {
                slot = n;
                break;
            }
        }
        if (slot < 0) {
            hide();  // the table is full: no simulated target
            return;
        }
        Arpa_typ& t = TargetTable[slot];
        EnginePosition centre{0, 0};
        if (SimulatedTargetHooks.chartCentre) SimulatedTargetHooks.chartCentre(centre);
        // A key of its own and cleared AIS data: with key -1 the slot would count as
        // free (never drawn, aged or moved), and a stale MMSI would let a returning
        // vessel claim it.
        std::memset(&t.ais, 0, sizeof t.ais);
        t.kind = kTargetSimulatedKind;
        t.key = SimulatedTargetKey(slot);
        // trackPos[120], the present and the previous position begin equal, so the new target has
        // no movement behind it.
        t.trackPos[120] = centre;
        t.pos = centre;
        t.prevPos = centre;
        std::memset(t.name, 0, sizeof t.name);
        // Eleven characters and the closing zero: name must hold at least 12 bytes.
        std::strcpy(t.name, "SIM. TARGET");
        t.age = 0;
        t.trackCount = 0;
        t.state = 0;
        t.status = 'T';
        NoteTargetSlotTaken(slot);
    }
    // From here a new and an edited target are handled alike. For an edited one this method leaves
    // key, name and trackPos[120] alone and replaces course, speed and start time.
    Arpa_typ& t = TargetTable[slot];
    bool ok = false;
    const int course = edCourse->text().trimmed().toInt(&ok);
    // % keeps the sign in C++, so -10 stays -10 at first and becomes 350 once 360 is added; 725
    // gives 5. Unreadable text falls back to the control's last number.
    t.cog = static_cast<float>(ok ? ((course % 360) + 360) % 360 : udCourse->value());
    const double typed = edSpeed->text().trimmed().toDouble(&ok);
    t.sog = static_cast<float>(ok && typed >= 0.0 ? typed : speed_);
    // A failed toInt gives 0, so an empty edit counts as no hours or minutes. 2 h and 5 m put the
    // start 7200 + 300 = 7500 s before now, which FormShow splits back into the same numbers.
    const int hours = edHour->text().trimmed().toInt();
    const int minutes = edMin->text().trimmed().toInt();
    t.trackTime[120] = Now() - hours * 3600 - minutes * 60;
    MoveSimulatedTargets(Now());
    if (SimulatedTargetHooks.showTargetButton) SimulatedTargetHooks.showTargetButton();
    hide();
}

// The same button reads "Delete" for a simulated target on show and "Cancel" otherwise, as
// FormShow words it; without such a target it just hides the window.
void TSimDlg::CancelBtnClick() {
    const int slot = ShownSimulatedSlot();
    if (slot >= 0) {
        // A deleted target leaves no alarm standing: with its key gone nothing clears it later.
        ClearTargetAlarms(slot);
        TargetTable[slot].key = -1;
        targetWindow_->btnOKClick();
    }
    hide();
}
