#pragma once
// The simulated target window "Simulated target": makes a new simulated target (kind 3)
// from the chart centre, or changes or deletes the one the target window shows. The 1 s
// supervision moves it on by course and speed from its start position and time. GUI
// thread only; what it needs of the main window comes through SimulatedTargetHooks.
#include <cstdint>
#include <functional>

#include <QDialog>
#include <QRect>

#include "frame/core/Arpa_typ.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TArpaDlg;

struct SimulatedTargetLinks {
    // The centre of the main chart view (engine units); false when there is none.
    std::function<bool(EnginePosition&)> chartCentre;
    // ClockSeconds; unset: the system clock.
    std::function<std::int32_t()> now;
    // The chart area in screen coordinates: the window opens at its top, at its right edge
    // or beside the target window. Unset: the window stays where it is.
    std::function<QRect()> chartArea;
    // The main window's ARPA target button is made visible and the tool bar refitted.
    std::function<void()> showTargetButton;
};
extern SimulatedTargetLinks SimulatedTargetHooks;

// Key of a simulated target in `slot`: a range no radar, streamer or AIS target uses.
constexpr std::int32_t SimulatedTargetKey(int slot) { return 5000 + slot; }

// The speed after one press of the speed arrows from `v` knots (unchanged at the limits).
double SteppedSpeed(double v, bool up);

class TSimDlg : public QDialog {
public:
    // targetWindow: the target window whose simulated target this window changes; may be null.
    explicit TSimDlg(QWidget* parent = nullptr, TArpaDlg* targetWindow = nullptr);
    void SetTargetWindow(TArpaDlg* targetWindow) { targetWindow_ = targetWindow; }

    void OKBtnClick();
    void CancelBtnClick();
    void udSpeedChangingEx(bool up);

    QLabel* txTop;
    QLineEdit* edCourse;
    QSpinBox* udCourse;
    QLineEdit* edSpeed;
    QSpinBox* udSpeed;
    QLineEdit* edHour;
    QSpinBox* udHour;
    QLineEdit* edMin;
    QSpinBox* udMin;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The window's teal at the frame's dimming of the scheme in use.
    void ShowBackground();

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void FormShow();
    // The slot of the simulated target the target window shows, -1 none.
    int ShownSimulatedSlot() const;
    void ShowSpeed();

    TArpaDlg* targetWindow_;
    double speed_ = 0.0;  // knots
    bool stepping_ = false;
};
