/*
 * Fills the hook tables of the track and symbol windows with lambdas that act on the main window,
 * the object selection window, the alarms and the overlays. The hooks look up the global window
 * pointers when they run, not when they are connected. A redraw is asked for either at once, by
 * setting OverlayRedrawPending, or later, through a countdown that ends by setting the same flag.
 * Apart from the hooks, one function turns the saved settings into the filters of the drawing
 * scene.
 */
#include "frame/app/TrackSymbolWiring.h"

#include <QToolButton>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/PastTrack.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BarPictures.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerDrawing.h"
#include "platform/win/ProgramFolder.h"

int DelayedOverlayRedrawSeconds = 0;

namespace {

// Gives null while there is no main window, so callers test the result before using it.
QToolButton* MainButton(const char* name) {
    return Form1 != nullptr ? Form1->ToolButton(QString::fromLatin1(name)) : nullptr;
}

// A route being drawn or edited ends as its OK button ends it, and its bar closes.
void FinishRouteEditing() {
    // A visible bar is the sign that a route is being edited; with the bar hidden the OK step must
    // not run.
    if (Form1 == nullptr || Form1->RouteBar == nullptr || !Form1->RouteBar->isVisible()) return;
    Form1->RtOkExecute(nullptr);
    Form1->RouteBar->hide();
}

void ConnectTrackDlg(TTrackDlg& w) {
    w.store = &ObjectStore();
    TrackDlgHooks& h = w.hooks;
    h.setTrackButton = [](bool down) {
        if (QToolButton* b = MainButton("TrackBtn")) b->setChecked(down);
    };
    h.trackButtonDown = [] {
        const QToolButton* b = MainButton("TrackBtn");
        // A missing button reads as not down.
        return b != nullptr && b->isChecked();
    };
    h.redrawIn = RequestOverlayRedrawIn;
    h.overlayRedraw = [] { OverlayRedrawPending = true; };
    h.showTargetSimulation = [] {
        if (SimDlg != nullptr) SimDlg->show();
    };
    h.showTrackSelection = [] {
        if (DbObj != nullptr) DbObj->Open(1, false);
    };
    h.refreshLanguage = [] {
        if (Form1 != nullptr) Form1->cmbLanguageChange(nullptr);
    };
    h.recordingColour = [](int colour) {
        if (Form1 == nullptr || Form1->btnTrack == nullptr) return;
        // Works on a copy of the palette, so only the text colour changes and the other roles stay
        // as they were.
        QPalette palette = Form1->btnTrack->palette();
        palette.setColor(QPalette::ButtonText, OverlayColour(colour));
        Form1->btnTrack->setPalette(palette);
    };
    h.freeTargetSlot = [](int slot) {
        // A freed slot must not leave its alarms standing for a target that is gone.
        if (TheAlarmManager != nullptr)
            for (AlarmCode code : {alarmcode::kTargetCpa, alarmcode::kTargetLost, alarmcode::kAisTargetCpa})
                TheAlarmManager->ClearAlarm(3000 + slot, code);
        // The slot is released even when there is no alarm manager; `slot` must be a valid index
        // of TargetTable.
        TargetTable[slot].key = -1;
        TargetTable[slot].state = 0;
    };
}

void ConnectSymbDlg(TSymbDlg& w) {
    w.store = &ObjectStore();
    w.lineListFile = platform::ProgramFolder() / "Log" / "line.txt";
    SymbDlgHooks& h = w.hooks;
    h.redrawIn = RequestOverlayRedrawIn;
    h.overlayRedraw = [] { OverlayRedrawPending = true; };
    h.showLineSelection = [] {
        if (DbObj != nullptr) DbObj->Open(3, false);
    };
    h.showLineList = [](const std::filesystem::path& file) {
        TextWindowRequest request;
        request.width = 305;
        request.height = 300;
        // Overrides the request's read-only default, so the list can be edited in the window.
        request.readOnly = false;
        request.headingLines = 3;
        request.file = file;
        VoyageRecords().ShowTextWindow(request);
    };
    // Mirror of editLines: each first ends the route and the other kind's drawing through their OK
    // handlers, then shows its own bar, so two drawing bars are not left open together.
    h.editSymbols = [] {
        if (Form1 == nullptr) return;
        FinishRouteEditing();
        if (Form1->LineBar->isVisible()) {
            Form1->LiOkExecute(nullptr);
            Form1->LineBar->hide();
        }
        Form1->ShowSymbolBar();
        // The pictures are replaced only when the recolouring result tests true; otherwise the bar
        // keeps those it has.
        if (const ToolImagesRecolouring recolouring = RecolourToolImages(kSymbolBarPictures)) {
            Form1->ApplyRecolouredToolImages(recolouring);
            RecolourBarPictures(*Form1, kSymbolBarPictures);
        }
    };
    h.editLines = [] {
        if (Form1 == nullptr) return;
        FinishRouteEditing();
        // The symbol bar has a selection panel and a button that belong to it, so both are put
        // back along with the bar.
        if (Form1->SymbBar->isVisible()) {
            Form1->SyOkExecute(nullptr);
            Form1->SymbBar->hide();
            Form1->SymbSelection->hide();
            Form1->ReleaseButton("SymbSelBtn");
        }
        Form1->ShowLineBar();
        if (const ToolImagesRecolouring recolouring = RecolourToolImages(kLineBarPictures)) {
            Form1->ApplyRecolouredToolImages(recolouring);
            RecolourBarPictures(*Form1, kLineBarPictures);
        }
    };
    // Unlike the edit hooks, this hides the bars without running their OK handlers and leaves the
    // route bar alone.
    h.closeBars = [] {
        if (Form1 == nullptr) return;
        Form1->SymbBar->hide();
        Form1->SymbSelection->hide();
        Form1->LineBar->hide();
        Form1->ReleaseButton("SymbSelBtn");
        if (QToolButton* b = MainButton("SymbolBtn")) b->setChecked(false);
        Form1->ArrangeFloatingPanels();
    };
    h.afterHide = [] { RouteOperations().UpdateDataCopyPanel(); };
}

}  // namespace

// Zero or less becomes 1, because 0 means that nothing is pending and the request would be lost. A
// new request replaces the running count, even a shorter one.
void RequestOverlayRedrawIn(int seconds) { DelayedOverlayRedrawSeconds = seconds > 0 ? seconds : 1; }

void DelayedOverlayRedrawSecond() {
    if (DelayedOverlayRedrawSeconds <= 0) return;
    // After a request of 3 the calls count 2, 1, 0 and the third sets the flag; later calls return
    // early until the next request.
    if (--DelayedOverlayRedrawSeconds == 0) OverlayRedrawPending = true;
}

// A window that does not exist yet is skipped and stays unconnected until this is called again.
void ConnectTrackAndSymbolWindows(QWidget*) {
    if (TrackDlg != nullptr) ConnectTrackDlg(*TrackDlg);
    if (SymbDlg != nullptr) ConnectSymbDlg(*SymbDlg);
}

void FillTrackAndSymbolScene(MarinerDrawScene& scene) {
    // Both kinds off is no choice the window leaves: a record that never had one shows both.
    const bool anyKind = SettingsRecord.symb_show != 0 || SettingsRecord.line_show != 0;
    // With symb_show 1 and line_show 0 only symbols show; with both 0, anyKind is false and both
    // show.
    scene.showSymbols = !anyKind || SettingsRecord.symb_show != 0;
    scene.showLines = !anyKind || SettingsRecord.line_show != 0;
    // Conversion to unsigned wraps, so a stored -1 becomes a mask with all 32 bits set.
    scene.trackColourMask = static_cast<std::uint32_t>(DisplayStateRecord.trackColourBits);
    scene.objectColourMask = static_cast<std::uint32_t>(DisplayStateRecord.objectColourBits);
    scene.showFlags = DisplayStateRecord.trackDialogSwitches[0] != 0;
    scene.showTrackNames = DisplayStateRecord.trackLabelNames != 0;
    scene.showTrackTimes = DisplayStateRecord.trackLabelDates != 0;
    scene.showSymbolTimes = DisplayStateRecord.objectLabelDates != 0;
    scene.recordingTrackStyle = PastTrackMode;
    // A static call, so the scene can be filled while no track window exists.
    scene.highlightStyle = TTrackDlg::HighlightStyle();
}
