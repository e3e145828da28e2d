/*
 * Connects the object windows to the rest of the program by filling in their callback members, so
 * they reach the store, the main window and the route code without including them. A window that
 * does not exist at that moment is passed over, so the windows have to be created before the
 * connecting call. The two other functions are called directly: one puts the replace question, the
 * other takes a chart click through a chain of conditions to the depth popup.
 */
#include "frame/app/ObjectWindowsWiring.h"

#include <QCheckBox>
#include <QToolButton>

#include <string>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerDepthSettings.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "mariner/DepthSoundingTiles.h"
#include "mariner/MarinerStoreAccess.h"
#include "platform/libs/MessageBox.h"
#include "platform/libs/TypedNumber.h"

void ConnectObjectWindows(QWidget* mainWindow) {
    if (DbObj != nullptr) {
        DbObj->store = &ObjectStore();
        // The main window of the moment: the windows may outlive the one that connected them.
        DbObj->arrangePanels = [] {
            if (Form1 != nullptr) Form1->ArrangeFloatingPanels();
        };
        DbObj->releaseRouteButtons = [] {
            if (Form1 == nullptr) return;
            for (const char* name : {"btnPickRt", "btnAddRt", "btnDelRt"}) Form1->ReleaseButton(name);
        };
        DbObj->recalculateRoute = [] { RouteOperations().RecalculateRoute(true); };
    }
    if (ListDlg != nullptr) {
        ListDlg->showObjectInformation = [](const MarinerObjectHeader& header) {
            RouteOperations().ShowObjectInfo(header);
        };
        ListDlg->routeReplication = [] { return ReplicationActive; };
        ListDlg->setTransferCountdown = [](int ticks) { TransferCountdown = ticks; };
        // Without a main window the mode reads as 0, and the setter below drops its value.
        ListDlg->keypadMode = [] { return Form1 != nullptr ? Form1->Keypad.KeypadMode : 0; };
        ListDlg->setKeypadMode = [](int mode) {
            if (Form1 != nullptr) Form1->Keypad.KeypadMode = mode;
        };
        ListDlg->refuse = [](const std::string& text) {
            ShowMessageBox(text, NumberRefusalWordsInUse().caption, BoxIcon::Warning);
        };
    }
    if (DptEdit != nullptr) {
        // The pixel counts from the top left corner of the chart panel. With that corner at screen
        // (200, 100), pixel (10, 20) becomes (210, 120).
        DptEdit->toScreen = [mainWindow](const IntPoint& pixel) {
            const QWidget* chart = Form1 != nullptr && Form1->MapPanel != nullptr ? Form1->MapPanel : mainWindow;
            return chart->mapToGlobal(QPoint(pixel.x, pixel.y));
        };
    }
}

ReplaceAnswer AskReplaceObject(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming) {
    return DlgCopy != nullptr ? DlgCopy->Ask(stored, incoming) : ReplaceAnswer::No;
}

bool EditDepthSoundingAt(TForm1& form, int x, int y) {
    const QToolButton* show2D = form.ToolButton(QStringLiteral("Show2DBtn"));
    // A false return leaves the click for the caller to use, so these conditions come before the
    // walk and change nothing.
    if (!form.Link3DLoaded() || show2D == nullptr || !show2D->isChecked() || form.ck3DMark == nullptr ||
        !form.ck3DMark->isChecked())
        return false;
    if (DptEdit == nullptr || !ObjectStore().DepthFile().IsOpen()) return false;
    DepthWalkContext ctx;
    ChartCore* chart = form.Chart();
    ctx.view = chart != nullptr ? chart->DisplayView(ChartViewId::Main) : nullptr;
    if (ctx.view == nullptr) return false;
    ctx.popup = DptEdit->Popup();
    ctx.cursor = IntPoint{x, y};
    // The walk gets the size of the same panel that the click's pixel is measured in, or of the
    // whole form when there is no panel.
    const QWidget* panel = form.MapPanel != nullptr ? form.MapPanel : &form;
    ctx.windowRight = panel->width();
    ctx.windowBottom = panel->height();
    ctx.pendingSoundings = &DepthTileDirty;
    StoreDepthTileFile file(ObjectStore());
    const DepthWalkResult result = ProcessDepthGrid(file, RecordingGridGeometry(), ChartExtent, DepthWalkMode::Edit,
                                                    DepthWalkSettingsNow(false), ctx);
    if (!result.edited) return false;
    // Reached only after an edit: the earlier hit is dropped and the overlay is marked for
    // redrawing. The false returns leave both flags as they were.
    ObjectHit = false;
    OverlayRedrawPending = true;
    return true;
}
