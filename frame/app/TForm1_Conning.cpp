// The docking conning window connected to the main window, and the conning update of
// the display tick.
#include <QToolButton>

#include "chartdata/windows/ChartWindowHost.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/TForm1.h"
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
    d.dragCanvas = [] {
        if (Form1 == nullptr) return DockingDragCanvas{};
        ChartFrame& frame = Form1->Frame();
        return DockingDragCanvas{Form1->MapBox, &frame.FrameBitmapForDrawing(), &frame.ChartBitmap()};
    };
}

void TForm1::ConningUpdate() {
    // Route monitoring does not report the final waypoint to the conning yet.
    UpdateConningComputations(false);
    if (DockingForm != nullptr) DockingForm->Update();
}
