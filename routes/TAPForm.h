#pragma once
// The autopilot panel "APForm": a small skinned panel floating over the chart with which
// the navigator steers through the autopilot. It shows the heading the autopilot's port
// reports, the course set on the autopilot and the set rate of turn; the knob and the two
// arrow buttons change the course, the slider the rate of turn. A course change goes out
// as one heading-steering sentence once the controls have been left alone for 0.7 s (and
// once more 0.7 s later, when the knob springs back to 0); a rate-of-turn change goes out
// when the slider is let go. Its shape is the mask picture of the skin archive, its face
// the day or the dusk-and-night picture. Created once at start, hidden; GUI thread only.
// What it needs of the main window comes through AutopilotPanelHooks, its timers through
// an ITimerClock, so that it can be tested alone.
#include <filesystem>
#include <functional>
#include <memory>

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "sensors/AutopilotReports.h"
#include "sensors/TDockingForm.h"

class ArrowButton;
class DigitDisplay;
class InstrumentKnob;
class InstrumentSlider;
class IRepeatingTimer;
class ITimerClock;
class QLabel;
class QToolButton;

// Set by the main window at start; unset entries do nothing (or give the default said).
struct AutopilotPanelLinks {
    // The station's colour scheme: 0 day, 1 dusk, 2 night (unset: day).
    std::function<int()> colourScheme;
    std::function<void()> arrangeFloatingPanels;
    // The panel was hidden (its close, or the main window's control): the control that
    // shows it is released.
    std::function<void()> panelHidden;
    // Where a drag of the panel draws its outline (as the conning window's drag).
    std::function<DockingDragCanvas()> dragCanvas;
    // The steering sentences (kind, letter, value); unset: SendTrackControlSentence.
    std::function<void(int kind, char letter, float value)> sendTrackControl;
};
extern AutopilotPanelLinks AutopilotPanelHooks;

class TAPForm : public QDialog, public IAutopilotPanel {
public:
    // `clock` makes the panel's timers (the program's Qt timers when null); it must
    // outlive the panel. The panel registers itself as the sensors' autopilot panel.
    explicit TAPForm(QWidget* parent = nullptr, ITimerClock* clock = nullptr);
    ~TAPForm() override;

    // IAutopilotPanel: the reports of the autopilot while the panel is shown.
    bool IsPanelShown() const override { return isVisible(); }
    void ReportedCourse(float course) override;
    void ReportedRot(float rot) override;
    void ReportedHeading(float heading) override;

    // The start-up's scale of the slider: 0..maximum with its tick counts.
    void SetRotScale(int maximum, int majorTicks, int minorTicks);
    // The control keyboard's knob step (-1 or +1); false (nothing done) while hidden.
    bool StepKnob(int step);

    // Handlers, named after the controls they serve.
    void iKnobPositionChange();
    void iKnobMouseDown();
    void iKnobMouseUp();
    void iSlider1PositionChange();
    void iSlider1PositionChangeFinished();
    void iSlider1MouseDown();
    void iSlider1MouseUp();
    void iLedStbdMouseDown();
    void iLedStbdMouseUp();
    void iLedPortMouseDown();
    void iLedPortMouseUp();
    void iTimers1Timer1();
    void iTimers1Timer2();
    void iTimers1Timer3();

    // The picture, colours and knob style of the station's colour scheme.
    void ApplySkin();
    // Digit colours from a brightness level (0..10): red of level x 25.5 for the digits
    // at rest, green of level x 24 for changes and the held knob.
    void SetDisplayBrightness(int level);
    // The labels' and the slider's tick labels' colour.
    void SetLabelColour(const QColor& colour);
    // The panel's shape from a mask picture of the archive; false (the shape left as it
    // was) when the picture is missing or unreadable.
    bool LoadSkinRegion(const std::filesystem::path& archive, const char* entry);

    // State, for the main window and tests.
    bool Idle() const { return idle_; }
    int Countdown() const { return countdown_; }
    bool CourseChangePending() const { return coursePending_; }
    bool RotChangePending() const { return rotPending_; }
    const QColor& ActiveColour() const { return activeColour_; }
    const QColor& InactiveColour() const { return inactiveColour_; }
    const QRegion& WindowRegion() const { return region_; }
    // The scheme whose skin is applied, -1 none yet; whether its picture was found.
    int SkinScheme() const { return skinScheme_; }
    bool SkinPictureLoaded() const { return skinLoaded_; }
    const QRect& DragOutline() const { return drag_.Outline(); }

    QLabel* imgAP;
    QLabel* iLabel1;
    QLabel* iLabel2;
    QLabel* iLabel3;
    QToolButton* btnClose;
    DigitDisplay* iHdg;
    DigitDisplay* iSetCourse;
    DigitDisplay* iSetRot;
    InstrumentKnob* iKnob;
    ArrowButton* iLedPort;
    ArrowButton* iLedStbd;
    InstrumentSlider* iSlider1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CurrentScheme() const;
    void Send(int kind, float value);

    std::unique_ptr<IRepeatingTimer> timer1_, timer2_, timer3_;
    bool idle_ = true;
    int countdown_ = -5;
    bool coursePending_ = false;
    bool rotPending_ = false;
    QColor activeColour_, inactiveColour_;
    QRegion region_;
    int skinScheme_ = -1;
    bool skinLoaded_ = false;

    OutlineDrag drag_{
        [] { return AutopilotPanelHooks.dragCanvas ? AutopilotPanelHooks.dragCanvas() : DockingDragCanvas{}; }};
};
