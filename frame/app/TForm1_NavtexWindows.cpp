// The NAVTEX window and the sensor status window connected to the main window: where
// they are placed, the buttons that go up when they are hidden, the keys the status
// window passes on, the chart centred on a message and the chart's NAVTEX markers.
#include <QKeyEvent>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/KeyShortcuts.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/TForm1.h"

void TForm1::ConnectNavtexAndSensorStatus() {
    NavtexWindowLinks& n = NavtexWindowHooks;
    n.redraw = [] { OverlayRedrawPending = true; };
    n.arrangeFloatingPanels = [] {
        if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
    };
    n.windowHidden = [] {
        if (Form1 == nullptr) return;
        if (QToolButton* b = Form1->ToolButton(QStringLiteral("NavtexBtn")); b != nullptr) b->setChecked(false);
    };
    // Along the bottom of the main window, as wide as the chart the navigator sees, less
    // the autopilot panel beside it.
    n.placement = [](QRect& area) {
        if (Form1 == nullptr || Form1->MapPanel == nullptr) return false;
        int width = Form1->MainPanel != nullptr && !Form1->MainPanel->isHidden() ? Form1->MainPanel->x()
                                                                                 : Form1->MapPanel->width();
        if (APForm != nullptr && APForm->isVisible()) width -= APForm->width();
        const QRect main = Form1->geometry();
        area = QRect(main.x(), main.y(), width, main.height());
        return true;
    };
    n.centreChartOn = [](const geodesy::UnitPoint& position) {
        if (Form1 == nullptr) return;
        Form1->ReleaseAutoButton();
        IChartViewForDisplay* main = Form1->chart_ ? Form1->chart_->DisplayView(ChartViewId::Main) : nullptr;
        if (main == nullptr) return;
        main->BeginUpdate();
        main->CenterOnPosition(position);
        main->EndUpdate(false);
    };
    n.keptColour = [] { return OverlayColour(2); };
    // The chart's NAVTEX marker opens its message in the list.
    OpenNavtexMessage = [](const std::string& code) {
        return NavtexDlg != nullptr && NavtexDlg->OpenMessageByCode(code);
    };

    SensorStatusLinks& s = SensorStatusHooks;
    // The map panel runs on under the side panel: the map the navigator sees ends where
    // the side panel begins.
    s.mainWindowFrame = [](QRect& mainWindow, int& mapPanelWidth) {
        if (Form1 == nullptr || Form1->MapPanel == nullptr) return false;
        mainWindow = Form1->geometry();
        mapPanelWidth = Form1->MainPanel != nullptr && !Form1->MainPanel->isHidden() ? Form1->MainPanel->x()
                                                                                     : Form1->MapPanel->width();
        return true;
    };
    s.windowHidden = [] {
        if (Form1 != nullptr && Form1->btnNmeaData != nullptr) Form1->btnNmeaData->setChecked(false);
    };
    s.passKey = [](QKeyEvent* event) {
        if (Form1 == nullptr) return false;
        int key = VirtualKeyOf(event->key(), event->modifiers());
        const int code = key;
        if (key != 0) Form1->FormKeyDown(nullptr, key, event->modifiers());
        if (!event->text().isEmpty()) Form1->FormKeyPress(nullptr, event->text().at(0));
        return key == 0 && code != 0;
    };
    s.bothPositionsChanged = [] {
        if (Form1 == nullptr) return;
        Form1->ApplyOwnShipDisplay();
        OverlayRedrawPending = true;
    };
}
