// The docking conning window connected to the main window, and the conning update of
// the display tick.
#include <QToolButton>

#include "chartdata/windows/ChartWindowHost.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/TForm1.h"
#include "routes/RouteState.h"
#include "sensors/ConningComputations.h"
#include "sensors/TDockingForm.h"

void TForm1::ConnectDockingWindow() {
    DockingWindowLinks& d = DockingWindowHooks;
    d.mainWindowFrame = [] { return Form1 != nullptr ? Form1->geometry() : QRect(); };
    d.arrangeFloatingPanels = [] {
        if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
    };
    d.releaseConningButton = [] {
        QToolButton* b = Form1 != nullptr ? Form1->ToolButton(QStringLiteral("ConningBtn")) : nullptr;
        if (b != nullptr) b->setChecked(false);
    };
    d.forwardKey = [](QKeyEvent* event) { ChartWindowHost().ForwardKey(event); };
    // The Daylight box: 0 day, 1 dusk, 2 night.
    d.colourScheme = [] { return static_cast<int>(DayMode); };
    d.inactiveCaptionColour = [] { return At(CurrentSystemColours(), SystemColour::InactiveCaption); };
    d.captionTextColour = [] { return At(CurrentSystemColours(), SystemColour::CaptionText); };
    d.dragCanvas = [] {
        if (Form1 == nullptr) return DockingDragCanvas{};
        ChartFrame& frame = Form1->Frame();
        return DockingDragCanvas{Form1->MapBox, &frame.FrameBitmapForDrawing(), &frame.ChartBitmap()};
    };
}

void TForm1::ConningUpdate() {
    // The route's end is reported while a monitoring run (its course-deviation panel)
    // lasts and has passed the final waypoint.
    const bool monitoring = WpPanel != nullptr && WpPanel->isVisible();
    UpdateConningComputations(monitoring && RouteMonitor.finalPassed);
    if (DockingForm != nullptr) DockingForm->Update();
}
