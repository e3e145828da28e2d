// The chart clicks that edit the navigator's own objects: delete, cut and recolour,
// symbols, selection, restriction lines, lines of position, the bearing tool, the
// place-name click, shapes, route and line drawing and point editing. The click
// dispatcher (TForm1_ChartMouse.cpp) calls each at its place in the order and ends the
// click after it. Until an action is built here it does nothing and answers false.
// GUI thread only.
#include "chartdisplay/ChartToolState.h"
#include "frame/app/TForm1.h"

bool TForm1::DeleteClick(const ChartClick&) { return false; }
bool TForm1::TrackCutOrColourClick(const ChartClick&) { return false; }
bool TForm1::SymbolPlaceClick(const ChartClick&) { return false; }
bool TForm1::SymbolMoveClick(const ChartClick&) { return false; }
bool TForm1::ObjectSelectClick(const ChartClick&) { return false; }
bool TForm1::RestrictionLineClick(const ChartClick&) { return false; }
bool TForm1::LineOfPositionClick(const ChartClick&) { return false; }
bool TForm1::BearingToolClick(const ChartClick&) { return false; }
bool TForm1::PlaceNameClick(const ChartClick&) { return false; }
bool TForm1::TwoClickShapeClick(const ChartClick&) { return false; }
bool TForm1::DrawingClick(const ChartClick&) { return false; }
bool TForm1::PointEditingClick(const ChartClick&) { return false; }

bool TForm1::RestrictionEndClick(const ChartClick&) {
    // The route-draft dialog's button is released by the dialog once it exists.
    RestrictionPickState = -1;
    return true;
}

bool TForm1::RouteSelectRightClick(const ChartClick&) { return false; }
bool TForm1::SymbolOkRightClick(const ChartClick&) { return false; }
bool TForm1::RouteOkRightClick(const ChartClick&) { return false; }
bool TForm1::LineOkRightClick(const ChartClick&) { return false; }

bool TForm1::TrackModesEndRightClick(const ChartClick&) {
    ObjectDeleteMode = kDeleteNone;
    TrackCutMode = false;
    TrackColourMode = false;
    DataCopySelecting = false;
    return true;
}

bool TForm1::WaypointDeleteRightClick(const ChartClick&) { return false; }
bool TForm1::LinePointDeleteRightClick(const ChartClick&) { return false; }

bool TForm1::SelectEndRightClick(const ChartClick&) {
    ObjectSelectMode = kSelectNone;
    return true;
}

bool TForm1::BearingToolRightClick(const ChartClick&) { return false; }
bool TForm1::KeepBearingLineClick(const ChartClick&) { return false; }

bool TForm1::PlaceNameLinkWaiting() const { return false; }
