/*
 * Plays a recorded day back in steps paced by calls to Second. "Show positions" empties the target
 * table, seeks the chosen minute and plays one step, and only if the seek succeeds can the start
 * button be used. From then on Second counts up to the interval set by the slider and plays the
 * next step through the program's hooks. player_ holds the open file, the running flag and the
 * counter that all of this shares. A step that fails ends the replay through StopReplay, which
 * locks the start button until a new seek.
 */
#include "mariner/TReplayDlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include "frame/core/DateTexts.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "sensors/TargetUpdate.h"

TReplayDlg::TReplayDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TReplayDlg"));
    setWindowTitle(QStringLiteral("Replay"));
    dtpDate = new QDateEdit(QDate::currentDate(), this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QString::fromLatin1(kDateFormat));
    dtpDate->setCalendarPopup(true);
    dtpTime = new QTimeEdit(QTime(0, 0), this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    btnStart = new QPushButton(QStringLiteral("Show positions"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnSpd = new QPushButton(QStringLiteral("Start"), this);
    btnSpd->setObjectName(QStringLiteral("btnSpd"));
    btnSpd->setCheckable(true);
    btnSpd->setEnabled(false);
    tbSpd = new QSlider(Qt::Horizontal, this);
    tbSpd->setObjectName(QStringLiteral("tbSpd"));
    tbSpd->setRange(0, 10);
    tbSpd->setPageStep(1);
    tbSpd->setTickPosition(QSlider::TicksBelow);
    txSpd = new QLineEdit(this);
    txSpd->setObjectName(QStringLiteral("txSpd"));
    txSpd->setReadOnly(true);
    txSpd->setMaximumWidth(60);
    ckDR = new QCheckBox(QStringLiteral("Use DR"), this);
    ckDR->setObjectName(QStringLiteral("ckDR"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(dtpDate, 0, 0);
    grid->addWidget(dtpTime, 0, 1);
    grid->addWidget(btnStart, 0, 2);
    grid->addWidget(tbSpd, 1, 0);
    grid->addWidget(txSpd, 1, 1);
    grid->addWidget(btnSpd, 1, 2);
    grid->addWidget(ckDR, 2, 0);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnSpd, &QPushButton::clicked, this, [this] { btnSpdClick(); });
    connect(tbSpd, &QSlider::valueChanged, this, [this] { tbSpdChange(); });
    // A new time must be sought first.
    connect(dtpTime, &QTimeEdit::timeChanged, this, [this] {
        // While the replay runs, Second moves the time itself, and that must not disable the
        // button that stops it.
        if (!player_.running) btnSpd->setEnabled(false);
    });
    // The slider already stands at 0 and sends no change signal for it, so the factor, the
    // interval and the text get their first values here.
    tbSpdChange();
    // The window sees Return and Space before its controls, whichever of them has the focus.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TReplayDlg::tbSpdChange() {
    factor_ = ReplayFactor(tbSpd->value());
    player_.intervalSeconds = ReplaySecondsPerMinute(tbSpd->value());
    // The step under way keeps its elapsed seconds, within the new interval.
    if (player_.counter >= player_.intervalSeconds) player_.counter = player_.intervalSeconds - 1;
    txSpd->setText(QStringLiteral(" x %1").arg(factor_));
}

// Date, time and "Show positions" are locked while running, as a seek would move the file under
// the replay. Callers set player_.running first, because both the locks and the button's word
// follow it.
void TReplayDlg::EnableControls() {
    const bool running = player_.running;
    dtpDate->setEnabled(!running);
    dtpTime->setEnabled(!running);
    btnStart->setEnabled(!running);
    WordSpeedButton();
}

void TReplayDlg::WordSpeedButton() {
    // The language file's start and stop words; the built-in ones before the first switch.
    constexpr int kStartText = 38, kStopText = 39;
    const bool pressed = player_.running;
    btnSpd->setText(QString::fromStdString(LanguageTextOr(
        pressed ? kStopText : kStartText, pressed ? std::string_view("Stop") : std::string_view("Start"))));
}

void TReplayDlg::btnStartClick() {
    // Every slot empty, the key index too: the replay's targets start afresh.
    ClearTargetTable();
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        TargetTable[slot].trackCount = 0;
        TargetTable[slot].trackShown = 0;
    }
    const QTime time = dtpTime->time();
    // The seek takes the minute of the day: 14:30 is 870.
    if (SeekReplayFile(time.hour() * 60 + time.minute())) {
        btnSpd->setEnabled(true);
        // setChecked sends no clicked signal, so btnSpdClick does not run and the replay waits for
        // the user.
        btnSpd->setChecked(false);
        // One step is played at once, so that the positions show before the replay is started.
        if (!StepReplay()) StopReplay();
    } else {
        StopReplay();
    }
}

void TReplayDlg::btnSpdClick() {
    player_.running = btnSpd->isChecked();
    // The first step after starting comes a full interval later, whatever had been counted while
    // stopped.
    player_.counter = 0;
    EnableControls();
}

bool TReplayDlg::SeekReplayFile(int minute) {
    player_.running = false;
    return player_.Seek(ReplayFilePath(replayFolder, dtpDate->date()), minute);
}

// Plays one step with a copy of the program's hooks, wrapped to keep this window's time and
// followed target up to date. Wrapping a copy keeps the wrappers from piling up on `hooks` with
// each step.
bool TReplayDlg::StepReplay() {
    ReplayHooks h = hooks;
    const auto show = hooks.showMinute;
    h.showMinute = [this, show](int minute) {
        // Without the block, the step played by btnStartClick, when nothing is running yet, would
        // disable the start button just enabled.
        dtpTime->blockSignals(true);
        dtpTime->setTime(QTime(minute / 60, minute % 60));
        dtpTime->blockSignals(false);
        if (show) show(minute);
    };
    h.followedTarget = [this] { return followMmsi; };
    const auto centre = hooks.centreOnFollowed;
    h.centreOnFollowed = [this, centre](const EnginePosition& p) {
        // The chart is centred once per request; clearing the number first lets the hook set a new
        // one.
        followMmsi = 0;
        if (centre) centre(p);
    };
    return player_.Step(h);
}

void TReplayDlg::StopReplay() {
    player_.Stop();
    btnSpd->setChecked(false);
    btnSpd->setEnabled(false);
    EnableControls();
    if (onStopped) onStopped();
}

void TReplayDlg::Second() {
    if (!player_.IsOpen()) return;
    // With an interval of 6, each sixth call plays a step. The counter also goes round while
    // stopped, but plays nothing then.
    if (++player_.counter >= player_.intervalSeconds) {
        player_.counter = 0;
        if (player_.running && !StepReplay()) StopReplay();
        return;
    }
    // Between steps the clock runs on by the speed factor.
    if (player_.running && ckDR->isChecked()) dtpTime->setTime(dtpTime->time().addSecs(factor_));
}

void TReplayDlg::showEvent(QShowEvent* event) {
    if (QWidget* main = parentWidget()) {
        const QRect frame = main->geometry();
        // Puts the window at the main window's lower left; one taller than the main window starts
        // at its top edge.
        move(frame.left(), std::max(frame.top(), frame.bottom() - height()));
    }
    dtpDate->setEnabled(true);
    dtpTime->setEnabled(true);
    btnStart->setEnabled(true);
    // Each showing needs a new seek before the replay can be started.
    btnSpd->setEnabled(false);
    WordSpeedButton();
    QDialog::showEvent(event);
}

void TReplayDlg::hideEvent(QHideEvent* event) {
    if (onHide) onHide();
    QDialog::hideEvent(event);
}

bool TReplayDlg::PreviewKey(const QKeyEvent* event) {
    // The button is disabled while the replay runs, so Return can't seek then and is left to the
    // caller.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnStart->isEnabled()) {
        btnStartClick();
        return true;
    }
    if (event->key() == Qt::Key_Space && btnSpd->isEnabled()) {
        // click() toggles the button and sends clicked, so Space takes the same path as the mouse.
        btnSpd->click();
        return true;
    }
    return false;
}

bool TReplayDlg::eventFilter(QObject* watched, QEvent* event) {
    // A button would take Space for itself on its release, an editor Return: both are the
    // window's keys here, the release too.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool ours = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (ours && event->type() == QEvent::KeyPress) {
            if (key->isAutoRepeat() && keyTaken_) return true;  // a held key acts once
            // Remembers whether the press was used, so that its repeats and its release are
            // withheld from the control as well.
            keyTaken_ = PreviewKey(key);
            if (keyTaken_) return true;
        }
        if (ours && event->type() == QEvent::KeyRelease && keyTaken_) {
            // A held key may send releases between its repeats; only the real one ends the hold.
            if (!key->isAutoRepeat()) keyTaken_ = false;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReplayDlg::keyPressEvent(QKeyEvent* event) {
    // The filter covers only the children, so a key sent to the window itself is handled here.
    if (PreviewKey(event)) return;
    QDialog::keyPressEvent(event);
}
