#include "routes/TAPForm.h"

#include <array>
#include <cmath>

#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include "frame/core/SkinArchive.h"
#include "platform/widgets/ArrowButton.h"
#include "platform/widgets/DigitDisplay.h"
#include "platform/widgets/InstrumentKnob.h"
#include "platform/widgets/InstrumentSlider.h"
#include "platform/widgets/InstrumentTimers.h"
#include "routes/AutopilotLayout.h"
#include "sensors/TrackControlOutput.h"

AutopilotPanelLinks AutopilotPanelHooks;

namespace al = autopilot_layout;

namespace {

constexpr QRgb kMaskTransparent = qRgb(255, 255, 255);
constexpr int kMaskTolerance = 10;
constexpr int kCountdownTicks = 7;  // 100 ms ticks the controls must be left alone
constexpr int kCountdownEnd = -5;   // where the count-down stops and a course change ends

QRect BoxRect(const al::Box& b) { return QRect(b.x, b.y, b.w, b.h); }

QLabel* MakeLabel(QWidget* parent, const char* name, const al::Box& box, const char* text) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(QString::fromUtf8(text));
    l->setGeometry(BoxRect(box));
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(box.h - 1);
    l->setFont(f);
    return l;
}

DigitDisplay* MakeDisplay(QWidget* parent, const char* name, const al::Box& box, const QString& unit) {
    auto* d = new DigitDisplay(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setGeometry(BoxRect(box));
    d->SetDecimals(0);
    d->SetUnit(unit);
    return d;
}

// Course of the knob on top of the autopilot's reported course: whole degrees, 0..359.
int KnobCourse(int knob, float reported) {
    int course = static_cast<int>(std::lround(double(knob) + double(reported)));
    if (course > 359) course -= 360;
    if (course < 0) course += 360;
    return course;
}

}  // namespace

TAPForm::TAPForm(QWidget* parent, ITimerClock* clock)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("APForm"));
    setWindowTitle(QStringLiteral("Autopilot"));
    setFixedSize(al::kWidth, al::kHeight);

    imgAP = new QLabel(this);
    imgAP->setObjectName(QStringLiteral("imgAP"));
    imgAP->setGeometry(0, 0, al::kWidth, al::kHeight);
    imgAP->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgAP->installEventFilter(this);

    iLabel1 = MakeLabel(this, "iLabel1", al::kLabel1, "Heading");
    iHdg = MakeDisplay(this, "iHdg", al::kHdg, QStringLiteral("\u00B0"));
    iLabel2 = MakeLabel(this, "iLabel2", al::kLabel2, "Set Course");
    iSetCourse = MakeDisplay(this, "iSetCourse", al::kSetCourse, QStringLiteral("\u00B0"));

    iKnob = new InstrumentKnob(this);
    iKnob->setObjectName(QStringLiteral("iKnob"));
    iKnob->setGeometry(BoxRect(al::kKnob));
    iKnob->SetRange(-60, 60);
    iKnob->SetPosition(0);
    iKnob->SetWheelStep(1);
    iKnob->SetUnit(QStringLiteral("\u00B0"));
    connect(iKnob, &InstrumentKnob::positionChanged, this, [this] { iKnobPositionChange(); });
    connect(iKnob, &InstrumentKnob::pressed, this, [this] { iKnobMouseDown(); });
    connect(iKnob, &InstrumentKnob::released, this, [this] { iKnobMouseUp(); });

    iLedPort = new ArrowButton(ArrowButton::Direction::Left, this);
    iLedPort->setObjectName(QStringLiteral("iLedPort"));
    iLedPort->setGeometry(BoxRect(al::kLedPort));
    iLedPort->setToolTip(QStringLiteral("Course to port"));
    connect(iLedPort, &ArrowButton::pressed, this, [this] { iLedPortMouseDown(); });
    connect(iLedPort, &ArrowButton::released, this, [this] { iLedPortMouseUp(); });
    iLedStbd = new ArrowButton(ArrowButton::Direction::Right, this);
    iLedStbd->setObjectName(QStringLiteral("iLedStbd"));
    iLedStbd->setGeometry(BoxRect(al::kLedStbd));
    iLedStbd->setToolTip(QStringLiteral("Course to starboard"));
    connect(iLedStbd, &ArrowButton::pressed, this, [this] { iLedStbdMouseDown(); });
    connect(iLedStbd, &ArrowButton::released, this, [this] { iLedStbdMouseUp(); });

    iLabel3 = MakeLabel(this, "iLabel3", al::kLabel3, "Set ROT");
    iSetRot = MakeDisplay(this, "iSetRot", al::kSetRot, QStringLiteral("\u00B0/m"));

    iSlider1 = new InstrumentSlider(this);
    iSlider1->setObjectName(QStringLiteral("iSlider1"));
    iSlider1->setGeometry(BoxRect(al::kSlider));
    iSlider1->SetRange(0, 100);
    iSlider1->SetPageStep(10);
    connect(iSlider1, &InstrumentSlider::positionChanged, this, [this] { iSlider1PositionChange(); });
    connect(iSlider1, &InstrumentSlider::positionChangeFinished, this, [this] { iSlider1PositionChangeFinished(); });
    connect(iSlider1, &InstrumentSlider::pressed, this, [this] { iSlider1MouseDown(); });
    connect(iSlider1, &InstrumentSlider::released, this, [this] { iSlider1MouseUp(); });

    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(BoxRect(al::kClose));
    btnClose->setAutoRaise(true);
    btnClose->setText(QStringLiteral("\u00D7"));
    btnClose->setToolTip(QStringLiteral("Close"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });

    ITimerClock& timers = clock != nullptr ? *clock : QtTimerClock();
    timer1_ = timers.MakeTimer(100, [this] { iTimers1Timer1(); });
    timer2_ = timers.MakeTimer(400, [this] { iTimers1Timer2(); });
    timer3_ = timers.MakeTimer(400, [this] { iTimers1Timer3(); });
    timer1_->Start();

    // Day colours until the first show applies the station's scheme.
    SetDisplayBrightness(10);
    SetLabelColour(Qt::black);
    iHdg->SetValue(std::nan(""));
    iSetCourse->SetValue(std::nan(""));
    iSetRot->SetValue(0.0);

    LoadSkinRegion(ConningSkinArchive(), al::kMaskPicture);
    idle_ = true;
    SetAutopilotPanel(this);
}

TAPForm::~TAPForm() {
    if (AutopilotPanel() == this) SetAutopilotPanel(nullptr);
    // The timers call into the panel: gone before its controls are.
    timer1_.reset();
    timer2_.reset();
    timer3_.reset();
}

bool TAPForm::LoadSkinRegion(const std::filesystem::path& archive, const char* entry) {
    QImage bitmap;
    if (LoadSkinBitmap(&bitmap, archive, entry) != kSkinOk) return false;
    const QRegion region = RegionFromBitmap(bitmap, kMaskTransparent, kMaskTolerance);
    // A mask with nothing opaque would make the panel vanish: keep its rectangle.
    if (region.isEmpty()) return false;
    region_ = region;
    // A borderless window's client area starts at its top left.
    setMask(region_);
    return true;
}

int TAPForm::CurrentScheme() const {
    const int scheme = AutopilotPanelHooks.colourScheme ? AutopilotPanelHooks.colourScheme() : 0;
    return scheme == 1 || scheme == 2 ? scheme : 0;
}

void TAPForm::ApplySkin() {
    const int scheme = CurrentScheme();
    const char* picture = al::kDaySkin;
    int level = 10;
    QColor labels = Qt::black;
    int knobStyle = 1;
    if (scheme == 1) {
        picture = al::kDarkSkin;
        level = 7;
        labels = QColor(206, 103, 0);
        knobStyle = 0;
    } else if (scheme == 2) {
        picture = al::kDarkSkin;
        level = 8;
        labels = QColor(255, 128, 64);
        knobStyle = 0;
    }
    QPixmap skin;
    skinLoaded_ = LoadSkinPicture(&skin, ConningSkinArchive(), picture) == kSkinOk;
    // Without its picture the panel stays plain rather than showing the other scheme's.
    imgAP->setPixmap(skinLoaded_ ? skin : QPixmap());
    skinScheme_ = scheme;
    SetDisplayBrightness(level);
    SetLabelColour(labels);
    iKnob->SetKnobStyle(knobStyle);
    iKnob->update();
    iSlider1->update();
    iLedPort->update();
    iLedStbd->update();
}

void TAPForm::SetDisplayBrightness(int level) {
    level = std::clamp(level, 0, 10);
    // Whole numbers, cut off: level x 255 x 0.1 and level x 240 x 0.1.
    inactiveColour_ = QColor(level * 255 / 10, 0, 0);
    activeColour_ = QColor(0, level * 240 / 10, 0);
    iHdg->SetDigitColour(inactiveColour_);
    iSetCourse->SetDigitColour(coursePending_ && countdown_ > 0 ? activeColour_ : inactiveColour_);
    iSetRot->SetDigitColour(rotPending_ ? activeColour_ : inactiveColour_);
    iKnob->SetIndicatorActiveColour(activeColour_);
    iKnob->SetIndicatorInactiveColour(inactiveColour_);
    for (ArrowButton* arrow : {iLedPort, iLedStbd}) {
        arrow->SetActiveColour(activeColour_);
        arrow->SetInactiveColour(inactiveColour_);
    }
}

void TAPForm::SetLabelColour(const QColor& colour) {
    for (QLabel* label : {iLabel1, iLabel2, iLabel3}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }
    iSlider1->SetLabelColour(colour);
    iKnob->SetLabelColour(colour);
    QPalette p = btnClose->palette();
    p.setColor(QPalette::ButtonText, colour);
    btnClose->setPalette(p);
}

void TAPForm::SetRotScale(int maximum, int majorTicks, int minorTicks) {
    if (maximum < 1) return;
    iSlider1->SetRange(0, maximum);
    iSlider1->SetTickCounts(majorTicks, minorTicks);
}

bool TAPForm::StepKnob(int step) {
    if (!isVisible() || step == 0) return false;
    iKnob->SetPosition(iKnob->Position() + (step > 0 ? 1 : -1));
    return true;
}

void TAPForm::Send(int kind, float value) {
    if (AutopilotPanelHooks.sendTrackControl) {
        AutopilotPanelHooks.sendTrackControl(kind, 0, value);
    } else {
        SendTrackControlSentence(kind, 0, value);
    }
}

void TAPForm::ReportedCourse(float course) {
    if (!coursePending_) iSetCourse->SetValue(course);
}

void TAPForm::ReportedRot(float rot) {
    // Not under the navigator's hand, and not while a change of the panel's own runs.
    if (rotPending_ || countdown_ >= 0 || iSlider1->IsHeld()) return;
    // Marked pending during the move, so that following the autopilot starts no change.
    rotPending_ = true;
    iSlider1->SetPosition(static_cast<int>(std::lround(rot)));
    rotPending_ = false;
}

void TAPForm::ReportedHeading(float heading) { iHdg->SetValue(heading); }

void TAPForm::iKnobPositionChange() {
    coursePending_ = true;
    iSetCourse->SetDigitColour(activeColour_);
    // The first change after the count-down ran out only starts it.
    if (countdown_ > 0) {
        // The knob turns round the autopilot's reported course; before its first report,
        // round the heading shown. With neither there is no course to step from: the
        // display shows dashes and nothing goes to the autopilot.
        const double heading = iHdg->Value();
        const double base = AutopilotReportedCourse >= 0.0f ? double(AutopilotReportedCourse)
                            : std::isfinite(heading)        ? heading
                                                            : -1.0;
        if (base < 0.0) {
            iSetCourse->SetValue(std::nan(""));
            AutopilotSetCourse = -1.0f;
        } else {
            const int course = KnobCourse(iKnob->Position(), static_cast<float>(base));
            iSetCourse->SetValue(course);
            AutopilotSetCourse = static_cast<float>(course);
        }
    }
    countdown_ = kCountdownTicks;
}

void TAPForm::iKnobMouseDown() { idle_ = false; }
void TAPForm::iKnobMouseUp() { idle_ = true; }

void TAPForm::iLedStbdMouseDown() {
    timer2_->Start();
    countdown_ = kCountdownTicks;
    iKnob->SetPosition(iKnob->Position() + 1);
    iKnob->SetIndicatorInactiveColour(activeColour_);
    idle_ = false;
}

void TAPForm::iLedStbdMouseUp() {
    timer2_->Stop();
    idle_ = true;
}

void TAPForm::iLedPortMouseDown() {
    timer3_->Start();
    countdown_ = kCountdownTicks;
    iKnob->SetPosition(iKnob->Position() - 1);
    iKnob->SetIndicatorInactiveColour(activeColour_);
    idle_ = false;
}

void TAPForm::iLedPortMouseUp() {
    timer3_->Stop();
    idle_ = true;
}

void TAPForm::iTimers1Timer2() {
    iKnob->SetPosition(iKnob->Position() + 1);
    countdown_ = kCountdownTicks;
}

void TAPForm::iTimers1Timer3() {
    iKnob->SetPosition(iKnob->Position() - 1);
    countdown_ = kCountdownTicks;
}

void TAPForm::iSlider1PositionChange() {
    if (!rotPending_) {
        rotPending_ = true;
        iSetRot->SetDigitColour(activeColour_);
        countdown_ = kCountdownTicks;
    }
    const int position = iSlider1->Position();
    iSetRot->SetValue(position);
    AutopilotSetRot = static_cast<float>(position);
}

void TAPForm::iSlider1PositionChangeFinished() {
    iSlider1->update();
    Send(kTrackControlRateOfTurn, AutopilotSetRot);
    iSetRot->SetDigitColour(inactiveColour_);
    // Only the rate of turn is done: a course change under way still goes out.
    rotPending_ = false;
}

void TAPForm::iSlider1MouseDown() { idle_ = false; }
void TAPForm::iSlider1MouseUp() { idle_ = true; }

void TAPForm::iTimers1Timer1() {
    if (countdown_ <= kCountdownEnd || !idle_) return;
    --countdown_;
    if (countdown_ == 0 && coursePending_) {
        if (rotPending_) iSlider1PositionChangeFinished();
        iKnob->SetIndicatorInactiveColour(inactiveColour_);
        // No course was ever set (a single knob step only starts the count-down): a
        // negative course is no order for the autopilot.
        if (AutopilotSetCourse >= 0.0f) Send(kTrackControlHeadingSteering, AutopilotSetCourse);
        // Springing back counts as a knob change when the knob was off 0: the same
        // course goes out once more 0.7 s later.
        iKnob->SetPosition(0);
        iSetCourse->SetDigitColour(inactiveColour_);
    }
    if (countdown_ == kCountdownEnd) coursePending_ = false;
}

void TAPForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // An older program folder gets the skin archive seeded after the panel was made.
    if (region_.isEmpty()) LoadSkinRegion(ConningSkinArchive(), al::kMaskPicture);
    ApplySkin();
    iSetCourse->SetDigitColour(inactiveColour_);
    iSetRot->SetDigitColour(inactiveColour_);
    // Start from the values set while the panel was hidden (the autopilot's reports).
    if (AutopilotSetCourse >= 0.0f) iSetCourse->SetValue(AutopilotSetCourse);
    rotPending_ = true;
    iSlider1->SetPosition(static_cast<int>(std::lround(AutopilotSetRot)));
    rotPending_ = false;
    iSetRot->SetValue(iSlider1->Position());
    // The bottom edge on the bottom of the screen; the main window places it across.
    if (const QScreen* s = screen()) move(x(), s->geometry().bottom() + 1 - height());
    if (AutopilotPanelHooks.arrangeFloatingPanels) AutopilotPanelHooks.arrangeFloatingPanels();
}

void TAPForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The main window minimised takes its tool windows along: nothing changes.
    if (event->spontaneous()) return;
    drag_.Cancel();
    // A held arrow's timer would go on turning the knob of a hidden panel.
    timer2_->Stop();
    timer3_->Stop();
    idle_ = true;
    if (AutopilotPanelHooks.panelHidden) AutopilotPanelHooks.panelHidden();
    if (AutopilotPanelHooks.arrangeFloatingPanels) AutopilotPanelHooks.arrangeFloatingPanels();
}

void TAPForm::closeEvent(QCloseEvent* event) {
    // Closing hides the panel; it keeps its shape for the next show.
    QDialog::closeEvent(event);
}

void TAPForm::paintEvent(QPaintEvent* event) {
    if (skinScheme_ >= 0 && CurrentScheme() != skinScheme_) ApplySkin();
    QDialog::paintEvent(event);
}

void TAPForm::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_F4 || event->key() == Qt::Key_Escape) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAPForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imgAP) return QDialog::eventFilter(watched, event);
    return drag_.HandleMouseEvent(event, *this, rect());
}
