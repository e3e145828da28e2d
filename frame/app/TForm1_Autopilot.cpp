// The autopilot panel connected to the main window: the side panel's button that shows
// and hides it, the colour scheme, the floating-panel layout, the chart frame of its
// drag outline, the control keyboard's knob and the start-up's rate-of-turn scale.
#include <QToolButton>

#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/AngularGauge.h"
#include "routes/TAPForm.h"
#include "sensors/AutopilotReports.h"
#include "sensors/SensorConfig.h"

void TForm1::ConnectAutopilotPanel() {
    if (btnAutopilot == nullptr) {
        btnAutopilot = new QToolButton(MainPanel);
        btnAutopilot->setObjectName(QStringLiteral("btnAutopilot"));
        btnAutopilot->setText(QStringLiteral("AP"));
        btnAutopilot->setToolTip(QStringLiteral("Autopilot panel"));
        btnAutopilot->setCheckable(true);
        // Beside the heading readout; shown once the settings name an autopilot port.
        btnAutopilot->setGeometry(86, 78, 42, 20);
        btnAutopilot->hide();
        connect(btnAutopilot, &QToolButton::clicked, this, [this] { btnAutopilotClick(); });
    }
    AutopilotPanelLinks& a = AutopilotPanelHooks;
    // The Daylight box: 0 day, 1 dusk, 2 night.
    a.colourScheme = [] { return static_cast<int>(DayMode); };
    a.arrangeFloatingPanels = [] {
        if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
    };
    a.panelHidden = [] {
        if (Form1 != nullptr && Form1->btnAutopilot != nullptr) Form1->btnAutopilot->setChecked(false);
    };
    a.dragCanvas = [] {
        if (Form1 == nullptr) return DockingDragCanvas{};
        ChartFrame& frame = Form1->Frame();
        return DockingDragCanvas{Form1->MapBox, &frame.FrameBitmapForDrawing(), &frame.ChartBitmap()};
    };
    a.sendTrackControl = nullptr;  // the autopilot's port
    AutopilotKnob = [](double step) { return APForm != nullptr && APForm->StepKnob(step < 0.0 ? -1 : 1); };
}

void TForm1::btnAutopilotClick() {
    if (APForm == nullptr || btnAutopilot == nullptr) return;
    if (btnAutopilot->isChecked()) {
        APForm->show();
        APForm->raise();
    } else {
        APForm->hide();
    }
}

void TForm1::ApplyAutopilotStartSettings() {
    AutopilotSetRot = static_cast<float>(SettingsRecord.maximumRateOfTurn);
    if (APForm != nullptr)
        APForm->SetRotScale(RotScales.sliderMaximum, RotScales.sliderMajorTicks, RotScales.sliderMinorTicks);
    // The conning window's rate-of-turn gauge spans what the ship can turn.
    if (DockingForm != nullptr) {
        DockingForm->sRot->SetRange(-RotScales.gaugeRange, RotScales.gaugeRange);
        DockingForm->sRot->SetMajorTicks(RotScales.gaugeMajorTicks);
    }
    if (btnAutopilot != nullptr) btnAutopilot->setVisible(SettingsRecord.sensor_port[kSlotTrackControl] != 0);
}
