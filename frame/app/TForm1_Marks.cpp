// The main window's marks and point editing: its names for the operations of
// mariner/MarkEditing over the program's store, with the window's editing state handed
// in and taken back. The program's route operations (AppRouteOperations) lead the chart
// input, the event-mark command and the survey sentences here. GUI thread only.
#include <ctime>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/RouteDraftWindows.h"  // route-draft window and search patterns
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarkEditing.h"
#include "platform/win/Trace.h"
#include "sensors/BearingSurveyHandlers.h"

namespace {

// The window's editing state as the operations read it.
PointEditState EditStateNow() {
    // Taken afresh for each operation, so an edit sees the globals as they are at that call.
    // Changes an operation makes to this copy are lost unless the caller copies them back, as
    // AddEditPoint does with the line id.
    const SettingsRecordData& s = SettingsRecord;
    PointEditState state;
    state.route = CurrentRoute;
    state.routeForward = RouteForward;
    state.routeReplication = ReplicationActive;
    state.lineEditState = LineEditState;
    state.lineId = EditedLineId;
    state.lineTypeChoice = s.LineType;
    state.lineColour = s.LineColour;
    state.symbolBarCode = s.SymbolNumber;
    state.trackColour = s.TrackColour;
    state.cursorPixel = CursorPixel;
    state.safety = s.safety;
    state.agWorld = s.ag_world != 0;
    state.routeTableVisible = WpDlg != nullptr && WpDlg->isVisible();
    // Seconds since 1970, cut to 32 bits.
    state.clock = static_cast<std::uint32_t>(std::time(nullptr));
    state.ownDepthM = OwnShipState.depth;
    // Negative values must become 0 before the cast: -1 would otherwise turn into lane 65535.
    state.draftPointLane = static_cast<std::uint16_t>(DraftPointLane > 0 ? DraftPointLane : 0);
    return state;
}

// Must run before the operation it serves. Only AddSymbolMark and AddEditPoint connect these
// hooks; the other operations here run without them.
void ConnectWindows(MarkEditing& editing) {
    editing.showObjectInformation = [](const MarinerObjectHeader& header) { RouteOperations().ShowObjectInfo(header); };
    editing.hideObjectInformation = [] {
        if (QueryDlg != nullptr && QueryDlg->isVisible()) QueryDlg->hide();
    };
}

// Every operation below asks this first, because the store can stay closed while the program runs,
// for example when its disk was full at start. The caller's name goes into the trace to show which
// edit was dropped.
bool StoreReady(const char* caller) {
    if (ObjectStore().IsOpen()) return true;
    platform::Trace(std::string("<TForm1::") + caller + "> The mariner store is not open: nothing is stored");
    return false;
}

}  // namespace

void TForm1::AddSymbolMark(EnginePosition position, int kind, int colour) {
    if (!StoreReady("AddSymbolMark")) return;
    PointEditState state = EditStateNow();
    MarkEditing editing(ObjectStore(), state);
    ConnectWindows(editing);
    // A redraw is requested only when the mark was added; a refused one leaves the overlay as it
    // is.
    if (editing.AddSymbolMark(position, kind, colour)) OverlayRedrawPending = true;
}

bool TForm1::AddEditPoint(EnginePosition position, int kind, bool singleTry, int counter) {
    // With the store closed the answer depends on the caller: false for a single try, true
    // otherwise. EditedLineId keeps its value on this path.
    if (!StoreReady("AddEditPoint")) return !singleTry;
    PointEditState state = EditStateNow();
    // EditStateNow does not fill the counter, so it has to be set before the point is added.
    state.drawingPointCounter = counter;
    MarkEditing editing(ObjectStore(), state);
    ConnectWindows(editing);
    const bool ok = editing.AddEditPoint(position, kind, singleTry);
    // Carries the line from one point to the next: the id left in the state is what EditStateNow
    // hands to the following call. A failure resets it to 0, so the next point does not continue
    // the failed line.
    EditedLineId = ok ? state.lineId : 0;
    return ok;
}

void TForm1::InsertDeletePoint(int n, bool insert, bool line, EnginePosition position) {
    if (!StoreReady("InsertDeletePoint")) return;
    PointEditState state = EditStateNow();
    MarkEditing editing(ObjectStore(), state);
    editing.InsertDeletePoint(n, insert, line, position);
}

void TForm1::SplitTrackAtPoint(std::uint32_t trackId, int pointIndex) {
    if (!StoreReady("SplitTrackAtPoint")) return;
    PointEditState state = EditStateNow();
    MarkEditing(ObjectStore(), state).SplitTrackAtPoint(trackId, pointIndex);
}

void TForm1::SetPickedObjectStyle(std::uint32_t id, int colour) {
    if (!StoreReady("SetPickedObjectStyle")) return;
    PointEditState state = EditStateNow();
    // The chosen colour replaces the one from the settings in this copy only;
    // SettingsRecord.TrackColour is unchanged. It travels in the state because the operation
    // itself takes just the id.
    state.trackColour = colour;
    MarkEditing(ObjectStore(), state).SetPickedObjectStyle(id);
}

// The operations need the program's store (its transactions and texts); a store a test
// installed in its place gets the plain writes of IRouteOperations.
void AppRouteOperations::AddSymbolMark(EnginePosition position, int symbol, int colour) {
    // TForm1's methods write straight to ObjectStore(), not to the installed MarinerStore().
    // Without this test a mark would land in the program's store while a different one answers the
    // chart.
    if (Form1 == nullptr || !ProgramStoreAnswers()) return IRouteOperations::AddSymbolMark(position, symbol, colour);
    Form1->AddSymbolMark(position, symbol, colour);
}

// The new-object flag becomes singleTry, and the other flag bits are dropped on this path. The
// count goes up by one: with 4 points stored the counter passed is 5. The success result is not
// reported to the caller.
void AppRouteOperations::AddEditPoint(EnginePosition position, int objectType, int flags) {
    if (Form1 == nullptr || !ProgramStoreAnswers()) return IRouteOperations::AddEditPoint(position, objectType, flags);
    // EditPointCount counts the points already stored: this one is the next.
    Form1->AddEditPoint(position, objectType, (flags & kEditPointNewObject) != 0, EditPointCount + 1);
}

void AppRouteOperations::InsertDeletePoint(int objectType, int number, bool insert, EnginePosition position) {
    if (Form1 == nullptr || !ProgramStoreAnswers())
        return IRouteOperations::InsertDeletePoint(objectType, number, insert, position);
    // Anything that is not a route is handled as a line, and the arguments change order: the type
    // test goes third, after the insert flag.
    Form1->InsertDeletePoint(number, insert, objectType != kObjectRoute, position);
}

void AppRouteOperations::SplitTrackAtPoint(std::uint32_t trackId, int pointIndex) {
    if (Form1 == nullptr || !ProgramStoreAnswers()) return IRouteOperations::SplitTrackAtPoint(trackId, pointIndex);
    Form1->SplitTrackAtPoint(trackId, pointIndex);
}

void AppRouteOperations::SetPickedObjectStyle(std::uint32_t id, int colour) {
    if (Form1 == nullptr || !ProgramStoreAnswers()) return IRouteOperations::SetPickedObjectStyle(id, colour);
    Form1->SetPickedObjectStyle(id, colour);
}
