#pragma once
// The replay window: plays a day's replay file back from a chosen date and time, minute
// by minute at a chosen speed, into the own-ship state and the target table. The main
// window's 1 s supervision paces it (Second) while its replay button is down. Created
// once at start. GUI thread only.
#include <QDialog>
#include <filesystem>
#include <functional>

#include "mariner/records/ReplayFile.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimeEdit;

class TReplayDlg : public QDialog {
public:
    explicit TReplayDlg(QWidget* parent = nullptr);

    QDateEdit* dtpDate = nullptr;
    QTimeEdit* dtpTime = nullptr;
    QPushButton* btnStart = nullptr;  // "Show positions"
    QPushButton* btnSpd = nullptr;    // "Start", a toggle
    QSlider* tbSpd = nullptr;         // speed, 11 positions
    QLineEdit* txSpd = nullptr;       // " x %d"
    QCheckBox* ckDR = nullptr;        // "Use DR"

    // The folder the replay files are read from (<program folder>/Replay).
    std::filesystem::path replayFolder;
    // The program's side of a step (display tick, own ship changed, followed target).
    ReplayHooks hooks;
    // Runs when the window hides (the main window leaves replay mode).
    std::function<void()> onHide;
    // Runs after a replay stopped (the main window redraws and clears its simulation flag).
    std::function<void()> onStopped;
    // The AIS target to centre on when the replay meets it; 0 none.
    std::int32_t followMmsi = 0;

    void btnStartClick();
    void btnSpdClick();
    void tbSpdChange();
    // SeekReplayFile of the window's file; StepReplay; StopReplay.
    bool SeekReplayFile(int minute);
    bool StepReplay();
    void StopReplay();
    // The 1 s pacing.
    void Second();
    int Factor() const { return factor_; }
    bool Running() const { return player_.running; }
    int Interval() const { return player_.intervalSeconds; }
    // The start or stop word on btnSpd, in the language in use.
    void WordSpeedButton();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableControls();
    // Return runs "Show positions", Space toggles "Start", when enabled; true when taken.
    bool PreviewKey(const QKeyEvent* event);
    bool keyTaken_ = false;  // the press of the key now held was the window's
    ReplayPlayer player_;
    int factor_ = 1;
};
