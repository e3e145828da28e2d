// The chart clicks that edit the navigator's own objects: delete, cut and recolour,
// symbols, selection, restriction lines, lines of position, the bearing tool, the
// place-name click, shapes, route and line drawing and point editing. The click
// dispatcher (TForm1_ChartMouse.cpp) calls each at its place in the order and ends the
// click after it. Positions written into the store are in 1/600000 degree. GUI thread
// only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "chartdisplay/ChartLights.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MessageBox.h"
#include "frame/app/MouseButtonHints.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "frame/core/TextPlaces.h"
#include "platform/win/Trace.h"
#include "routes/LopTab.h"  // lines of position

namespace {

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }
// Qt reports isVisible as false while an ancestor is hidden, so a button or dialog inside a closed
// window does not count as shown even if it was never hidden itself.
bool Shown(const QWidget* w) { return w != nullptr && w->isVisible(); }

// A second click this close to the first in both axes is the same click.
constexpr int kSameClickPixels = 5;
// The test is a square, not a circle, and its limit is exclusive: from (100,100) a click at
// (104,96) is the same click, one at (105,100) is a new one.
bool SameClick(IntPoint a, IntPoint b) {
    return std::abs(a.x - b.x) < kSameClickPixels && std::abs(a.y - b.y) < kSameClickPixels;
}

// Points a drawing takes: at this click a line ends (line OK) and a route ends with its
// 500th waypoint, the most route monitoring takes.
constexpr int kDrawingClickLimit = MaxWaypoints;

std::uint32_t ClockNow() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Clicking the chart takes the focus from the position dialog; the editing clicks call this at
// their end so that typing can go on there.
void FocusPositionDialog() {
    if (Shown(PositionDlg)) PositionDlg->activateWindow();
}

// Appends `text` to a fixed, zero-ended name field, cut to fit.
void AppendToName(char* field, std::size_t size, const char* text) {
    // strnlen stops at the field's end, so a field without a terminating zero gives used == size
    // instead of reading past it.
    const std::size_t used = strnlen(field, size);
    // Leaves when not even one character and its zero would fit. It also keeps the unsigned
    // subtraction below from wrapping when used equals size. With a size of 8 and 5 characters
    // used, 8 - 5 - 1 = 2 more are taken, and strncat adds the zero after them.
    if (used + 1 >= size) return;
    std::strncat(field, text, size - used - 1);
}

}  // namespace

// Asks the store what lies under the pointer. The code is a kind of pick (delete, object, select)
// plus an object type, and the place goes along both as a position and as a pixel. Besides the
// returned pick, the hit is left in the shared ObjectHit, which callers test and then clear; a
// caller that leaves it set passes it on to the next click.
MarinerPick TForm1::PickUnderPointer(int code, std::uint32_t editedId) {
    MarinerPickPlace place;
    const geodesy::UnitPoint at = chartFrame_->items.cursorPos;
    // The cursor position is in the chart engine's units and the store has its own, so each
    // coordinate that goes into the store is converted first. The waypoints of a route buffer stay
    // in engine units and take the cursor position unconverted.
    place.lat = StoreUnitsFromEngine(at.lat);
    place.lon = StoreUnitsFromEngine(at.lon);
    place.x = CursorPixel.x;
    place.y = CursorPixel.y;
    place.editedId = editedId;
    MarinerPick pick = MarinerStore().PickAt(code, place);
    ObjectHit = pick.hit;
    return pick;
}

// Opens the small entry panel just below the click, emptied and with the keyboard focus, so that
// the navigator can type at once. The bearing tool, the lines of position and one kind of
// two-click shape use it; HideCrossPanel is its counterpart.
void TForm1::ShowCrossPanelAt(const ChartClick& click) {
    if (CrossPanel == nullptr || edCross == nullptr) return;
    QWidget* parent = CrossPanel->parentWidget();
    QPoint at(click.x - 34, click.y + 4);
    // The click counts from the corner of MapBox, but move() wants coordinates of the panel's own
    // parent. Going through global coordinates holds wherever the two widgets sit in the window.
    if (parent != nullptr && MapBox != nullptr) at = parent->mapFromGlobal(MapBox->mapToGlobal(at));
    CrossPanel->move(at);
    edCross->clear();
    // The text exists twice, in the edit field and in the frame's items. Both are emptied
    // together, or the chart would keep the text of the previous line.
    chartFrame_->items.crossText.clear();
    CrossPanel->show();
    CrossPanel->raise();
    edCross->setFocus();
}

// Each widget is tested by itself, so the frame's copy of the text is cleared even when the panel
// or its edit field does not exist.
void TForm1::HideCrossPanel() {
    if (edCross != nullptr) edCross->clear();
    chartFrame_->items.crossText.clear();
    if (CrossPanel != nullptr) CrossPanel->hide();
}

// ---------------------------------------------------------------------------------------
// Left button.

bool TForm1::DeleteClick(const ChartClick&) {
    // Translates the delete mode into the store's object type, which is then added to the delete
    // code of the pick. The mode itself stays on, so one click after another can delete.
    int type = 0;
    switch (ObjectDeleteMode) {
        case kDeleteTrack:
            type = kObjectTrack;
            break;
        case kDeleteLine:
            type = kObjectLine;  // the store deletes lines and areas of every line type
            break;
        case kDeleteSymbol:
            type = kObjectSymbol;
            break;
        default:
            // Any other mode, a pending route deletion among them, has nothing to delete here; the
            // click is still used up.
            return true;
    }
    // The delete code travels with the pick and no separate delete call follows, so the store does
    // the deleting while it answers. What remains here is to clear the flag and ask for a redraw.
    PickUnderPointer(kPickDelete + type);
    if (ObjectHit) {
        ObjectHit = false;
        OverlayRedrawPending = true;
    }
    return true;
}

// One pick serves two tools: with TrackCutMode set the track is split at the point that was hit,
// otherwise the whole track gets the current track colour. A miss changes nothing and leaves the
// mode on for another try.
bool TForm1::TrackCutOrColourClick(const ChartClick&) {
    const MarinerPick pick = PickUnderPointer(kPickObject + kObjectTrack);
    if (!ObjectHit) return true;
    ObjectHit = false;
    if (TrackCutMode)
        RouteOperations().SplitTrackAtPoint(pick.header.id, pick.pointIndex);
    else
        // The recolour mode of the past tracks window gives the current track colour.
        RouteOperations().SetPickedObjectStyle(pick.header.id, SettingsRecord.TrackColour);
    OverlayRedrawPending = true;
    return true;
}

bool TForm1::SymbolPlaceClick(const ChartClick&) {
    const geodesy::UnitPoint at = chartFrame_->items.cursorPos;
    // EnginePosition takes the longitude first, then the latitude. Swapping them would compile
    // without complaint and put the symbol somewhere else.
    RouteOperations().AddSymbolMark(EnginePosition{at.lon, at.lat}, SettingsRecord.SymbolNumber,
                                    SettingsRecord.SymbolColour);
    // The calculator's "Mark EP" placed its symbol: logged, and the symbol bar's choice back.
    if (MarCalc != nullptr && MarCalc->Lop()->MarkEpDown()) MarCalc->Lop()->EpPlaced(at);
    // The static layer draws the stored symbol with the next overlay.
    OverlayRedrawPending = true;
    return true;
}

// Moving takes two clicks, with MovingSymbolId as the state between them. While it is 0 a click
// looks for a symbol and keeps its id; the next click writes the new position under that id and
// sets it back to 0.
bool TForm1::SymbolMoveClick(const ChartClick&) {
    MarinerPick pick;
    if (Down(ToolButton(QStringLiteral("SymbolBtn")))) pick = PickUnderPointer(kPickObject + kObjectSymbol);
    // The selecting click leaves the hit flag set; the storing click may find nothing.
    if (MovingSymbolId == 0) {
        // Both tests are needed: ObjectHit is shared with the other clicks, and an id of 0 could
        // not be kept because it means that no symbol is held.
        if (ObjectHit && pick.header.id != 0) {
            MovingSymbolId = pick.header.id;
            // The anchor marks where the symbol was taken up, the point from which the movement
            // starts.
            chartFrame_->items.anchorPos = chartFrame_->items.cursorPos;
            OverlayRedrawPending = true;
            return true;
        }
        return true;
    }
    IMarinerStore& store = MarinerStore();
    MarinerObjectHeader header{};
    // The header is read afresh and only some fields are replaced, so that whatever else the store
    // keeps in it is written back unchanged.
    if (store.ReadHeader(MovingSymbolId, header)) {
        const geodesy::UnitPoint at = chartFrame_->items.cursorPos;
        // A symbol has a single position, so start and end are set alike. The move also gives it
        // the colour now chosen in the settings and a new time.
        header.startLat = header.endLat = StoreUnitsFromEngine(at.lat);
        header.startLon = header.endLon = StoreUnitsFromEngine(at.lon);
        header.colour = SettingsRecord.SymbolColour;
        header.time = ClockNow();
        // For a symbol the count field holds the symbol's number, not a number of points. The type
        // is checked so that the count of another kind of object is not overwritten.
        if (header.type == kObjectSymbol) header.count = SettingsRecord.SymbolNumber;
        store.RewriteHeader(header);
    } else {
        platform::Trace("<TForm1::SymbolMoveClick> Symbol " + std::to_string(MovingSymbolId) + " not found");
    }
    // Reached also when the symbol was no longer in the store, so a vanished object cannot keep
    // the tool waiting for its second click.
    ObjectHit = false;
    MovingSymbolId = 0;
    OverlayRedrawPending = true;
    FocusPositionDialog();
    return true;
}

// Handles a click on the chart as a choice of route or line. A hit closes the object window and
// ends the selection mode at the bottom; a miss leaves the mode on, so the navigator can click
// again. For a route the direction comes from click.sender, which RouteSelectRightClick leaves
// null.
bool TForm1::ObjectSelectClick(const ChartClick& click) {
    const int mode = ObjectSelectMode;
    IMarinerStore& store = MarinerStore();
    MarinerPick pick = PickUnderPointer(kPickSelect + mode);
    // A route pick that found nothing gets a second chance as a track. ObjectHit is read again on
    // the next line because this call may have changed it.
    if (mode == kSelectRoute && !ObjectHit) TrackToRouteClick(pick);
    if (mode == kSelectRoute && ObjectHit && CurrentRoute != nullptr) {
        R_typ& route = *CurrentRoute;
        if (pick.header.id != 0 && pick.header.type == kObjectRoute) {
            route.id = pick.header.id;
            // A route joined onto the buffer's waypoints keeps the first route's name (the
            // store put the joined one's into the second name).
            if (route.secondNameShown == 0) {
                std::memset(route.name, 0, sizeof route.name);
                // The buffer was zeroed and at most its size less one is copied, so the name stays
                // zero-ended even if the stored name fills its field.
                std::memcpy(route.name, pick.header.name, std::min(sizeof route.name - 1, sizeof pick.header.name));
            }
        }
        if (route.id != 0 && route.id != TemporaryRouteId) {
            // A positive result is the number of the first point the store had to repair; it goes
            // into the warning so that the navigator knows from where to check the route. The
            // temporary route is left out.
            if (const int first = store.RenumberPoints(route.id); first > 0) {
                const std::string number = std::to_string(first);
                ShowMessageBox(TextWithValues(LanguageFileText("ChartEdit", "1",
                                                               "WP %1 is repaired. Check route onward from this wp!"),
                                              {number}),
                               "Warning !", BoxIcon::Warning);
            }
        }
        // Without an id there is no stored route to activate: the buffer gets RestoreRouteId and
        // is recalculated as it stands. Only the other branch requests activation and settles the
        // direction.
        if (route.id == 0) {
            route.id = RestoreRouteId;
            route.mode = kRouteReady;
            RouteOperations().RecalculateRoute(true);
        } else {
            RouteChanged = true;
            // As a choice from the selection list: the display tick activates the route
            // once the drawing has loaded its waypoints.
            RouteActivationPending = true;
            // A left click comes with a sender and takes the route forward; the right click
            // repeats the left one without a sender and takes it reversed.
            RouteForward = click.sender != nullptr;
            for (const char* name : {"btnPickRt", "btnAddRt"}) ReleaseButton(name);
            EditingActive = false;
            // The reversed route is marked in the name that is shown, the second one if there is
            // one. AppendToName cuts the mark when the field is nearly full.
            if (!RouteForward) {
                if (route.secondNameShown != 0)
                    AppendToName(route.secondName, sizeof route.secondName, "(<--)");
                else
                    AppendToName(route.name, sizeof route.name, "(<--)");
            }
        }
        RouteOperations().UpdateDataCopyPanel();
    } else if (mode == kSelectLine && ObjectHit) {
        // The line or symbol picked is the one edited from now on.
        if (pick.header.id != 0) EditedLineId = pick.header.id;
    } else if (mode == kSelectLine && !ObjectHit) {
        // No line was hit, so the click is tried on the past tracks, and a track found this way
        // takes the current line colour. The return skips the common ending, so the line selection
        // goes on.
        const MarinerPick track = PickUnderPointer(kPickSelect + kObjectTrack);
        if (ObjectHit) {
            ObjectHit = false;
            RouteOperations().SetPickedObjectStyle(track.header.id, SettingsRecord.LineColour);
            OverlayRedrawPending = true;
        }
        return true;
    }
    if (ObjectHit) {
        if (DbObj != nullptr) DbObj->hide();
        ObjectHit = false;
        ObjectSelectMode = kSelectNone;
        OverlayRedrawPending = true;
    }
    return true;
}

// State 1 waits for the first end of a line and state 2 for the second. After the second end it
// goes back to 1, so line after line can be entered until RestrictionEndClick sets -1.
bool TForm1::RestrictionLineClick(const ChartClick&) {
    FrameItemState& items = chartFrame_->items;
    if (RestrictionPickState == 1) {
        items.anchorPixel = CursorPixel;
        items.anchorPos = items.cursorPos;
        RestrictionPickState = 2;
        return true;
    }
    items.secondPixel = CursorPixel;
    items.secondPos = items.cursorPos;
    // The line is handed over only while the dialog is visible and its add button is down.
    // Otherwise the two ends are dropped, but the state still returns to the first click.
    if (Shown(CRoutesDlg) && CRoutesDlg->AddDown()) {
        CRoutesDlg->AddRestrictionLine(items.anchorPos, items.secondPos);
        CRoutesDlg->UpdateButtons();
    }
    RestrictionPickState = 1;
    return true;
}

// Each line takes two clicks, and the slot tells which: 1 to 6 wait for the first point of a line,
// 7 to 12 for the second point of the same line, 6 higher. The first click starts a bearing line
// at the cursor; the second keeps its end and lets the calculator go on.
bool TForm1::LineOfPositionClick(const ChartClick& click) {
    FrameItemState& items = chartFrame_->items;
    const int slot = LopPickSlot;
    // A slot outside 1 to 12 belongs to no line; the pick ends rather than index the sets with it.
    if (slot < 1 || slot > 12) {
        LopPickSlot = 0;
        return true;
    }
    if (LinesOfPosition* lines = items.linesOfPosition) {
        // The frame draws the lines under construction from its sets 6..11.
        if (slot <= 6) {
            // Slot 3 gives set 3 + 5 = 8. Start and end are equal at first, so the line has no
            // length until its second click.
            lines->start[static_cast<std::size_t>(slot + 5)] = items.cursorPos;
            lines->end[static_cast<std::size_t>(slot + 5)] = items.cursorPos;
        } else {
            // The second click on that line comes with slot 3 + 6 = 9 and reaches the same set, 9
            // - 1 = 8. The end is taken from secondPos, the far end of the bearing line, and not
            // from the cursor.
            lines->end[static_cast<std::size_t>(slot - 1)] = items.secondPos;
        }
    }
    QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"));
    if (slot < 7) {
        if (bearing != nullptr) {
            bearing->setChecked(true);
            // The button is locked while the line is half made, so the bearing tool cannot be
            // switched off between the two clicks. The second click releases it.
            bearing->setEnabled(false);
        }
        FBearingOriginSet = true;
        items.bearingOriginSet = true;
        if (BearingRelative) btnBearTRClick(click.sender);
        items.anchorPos = items.cursorPos;
        items.anchorPixel = CursorPixel;
        ShowCrossPanelAt(click);
        LopPickSlot = slot + 6;
        items.lopPickSlot = LopPickSlot;
        return true;
    }
    if (bearing != nullptr) {
        bearing->setChecked(false);
        bearing->setEnabled(true);
    }
    // The calculator records the line's time and arms the next slot (or ends the pick).
    if (MarCalc != nullptr)
        MarCalc->RecordLopTime();
    else
        LopPickSlot = 0;
    // Copied to the frame only now, because the branch above may have changed LopPickSlot.
    items.lopPickSlot = LopPickSlot;
    HideCrossPanel();
    OverlayRedrawPending = true;
    return true;
}

// Chooses where the bearing line starts. A click near the own ship ties the origin to the ship
// again and frees the end; any other click fixes the origin there and opens the entry panel. The
// hints for the middle and right buttons change with it, as those buttons then do something else.
bool TForm1::BearingToolClick(const ChartClick& click) {
    FrameItemState& items = chartFrame_->items;
    if (click.nearOwnShip) {
        FBearingOriginSet = false;
        FBearingEndFixed = false;
        // The form's flags and those in the frame's items say the same thing to different readers
        // and have to be changed together.
        items.bearingOriginSet = false;
        items.bearingEndFixed = false;
        if (edCross != nullptr) edCross->clear();
        items.crossText.clear();
        // An arrival time means little for a ship that hardly moves, so the panel appears only
        // above 1 knot over the ground.
        if (EtaPanel != nullptr && OwnShipState.sog1 > 1.0f) {
            EtaPanel->show();
            EtaPanel->raise();
        }
        if (CrossPanel != nullptr) CrossPanel->hide();
        if (txBrgHintC != nullptr) txBrgHintC->setText(MouseButtonHint("m1", "Pan"));
        if (txBrgHintR != nullptr) txBrgHintR->setText(MouseButtonHint("m2", "Target"));
    } else {
        FBearingOriginSet = true;
        items.bearingOriginSet = true;
        if (BearingRelative) btnBearTRClick(click.sender);
        if (EtaPanel != nullptr) EtaPanel->hide();
        items.anchorPos = items.cursorPos;
        items.anchorPixel = CursorPixel;
        ShowCrossPanelAt(click);
        if (txBrgHintC != nullptr) txBrgHintC->setText(MouseButtonHint("m4", "Draw"));
        if (txBrgHintR != nullptr) txBrgHintR->setText(MouseButtonHint("m5", "WP 2"));
        chartFrame_->ComposeChartFrame(false);
    }
    ArrangeFloatingPanels();
    return true;
}

bool TForm1::PlaceNameClick(const ChartClick&) {
    // The place-name program asked for a position: the click gives it and does nothing else.
    const geodesy::UnitPoint& at = chartFrame_->items.cursorPos;
    // The position is given in the units of the position texts, the same conversion the cursor
    // readout uses.
    placeName_.PutCursor(PositionTextUnits(at.lon), PositionTextUnits(at.lat));
    return true;
}

// Stores a shape defined by two points. EditPointCount is the state: at 0 or below the click sets
// the anchor, otherwise it completes the shape and sets the count back to 0.
bool TForm1::TwoClickShapeClick(const ChartClick& click) {
    FrameItemState& items = chartFrame_->items;
    if (EditPointCount <= 0) {
        EditPointCount = 1;
        items.anchorPos = items.cursorPos;
        items.anchorPixel = CursorPixel;
        if (LineKind == 4) ShowCrossPanelAt(click);
        FocusPositionDialog();
        return true;
    }
    // The second half of a double click would make a shape of almost no size, so it is ignored and
    // the shape keeps waiting for its other point.
    if (SameClick(CursorPixel, items.anchorPixel)) {
        FocusPositionDialog();
        return true;
    }
    IMarinerStore& store = MarinerStore();
    MarinerObjectHeader header{};
    header.id = store.AllocateObjectId(kObjectLine);
    // The object type follows from the line kind by a fixed step of 4: kind 4 is stored as type 8.
    header.type = static_cast<std::uint16_t>(LineKind + 4);
    header.startLat = StoreUnitsFromEngine(items.anchorPos.lat);
    header.startLon = StoreUnitsFromEngine(items.anchorPos.lon);
    header.endLat = StoreUnitsFromEngine(items.cursorPos.lat);
    header.endLon = StoreUnitsFromEngine(items.cursorPos.lon);
    header.time = ClockNow();
    header.colour = SettingsRecord.LineColour;
    double distanceNm = 0.0, bearingDeg = 0.0;
    BearingDistance(distanceNm, bearingDeg, items.cursorPos, items.anchorPos);
    // The length is kept in tenths of a nautical mile: 12.34 nm becomes lround(123.4) = 123. The
    // clamp keeps a longer distance at 65535, that is 6553.5 nm, instead of letting it wrap in 16
    // bits.
    header.length = static_cast<std::uint16_t>(std::clamp(std::lround(distanceNm * 10.0), 0L, 65535L));
    if (header.id == 0 || store.AddHeader(header) != IMarinerStore::AddResult::Added)
        platform::Trace("<TForm1::TwoClickShapeClick> The shape was not stored");
    else
        RouteOperations().ShowObjectInfo(header);
    // The count goes back to 0 whether or not the store took the shape, so the next click starts a
    // new one.
    EditPointCount = 0;
    OverlayRedrawPending = true;
    if (CrossPanel != nullptr) CrossPanel->hide();
    FocusPositionDialog();
    return true;
}

// Adds one point to the route or line being drawn. A route point goes into the route buffer and
// the store, a line point into the store alone. The anchor then moves to the new point, which
// makes it the reference for the same-click test of the next one.
bool TForm1::DrawingClick(const ChartClick&) {
    FrameItemState& items = chartFrame_->items;
    const bool routeDrawing = CurrentRoute != nullptr && CurrentRoute->mode == kRouteDrawing;
    // The anchor is the last placed point; the first point has none to be close to.
    if (EditPointCount > 0 && SameClick(CursorPixel, items.anchorPixel)) return true;
    // With 499 points placed, 499 + 1 reaches the limit of 500: this click finishes the line and
    // its own position is not stored.
    if (!routeDrawing && EditPointCount + 1 >= kDrawingClickLimit) {
        LiOkExecute(nullptr);
        return true;
    }
    const geodesy::UnitPoint at = items.cursorPos;
    const EnginePosition position{at.lon, at.lat};
    if (routeDrawing) {
        R_typ& route = *CurrentRoute;
        if (EditPointCount >= kDrawingClickLimit) {
            // Already full (a route extended beyond the limit): nothing more is taken.
            RtOkExecute(nullptr);
            return true;
        }
        // The count of placed points is also the index of the next free slot. A negative count
        // means that nothing has been placed and starts at slot 0.
        const int slot = std::max(0, EditPointCount);
        WP_typ& wp = route.wp[slot];
        wp.lon = at.lon;
        wp.lat = at.lat;
        wp.screenX = CursorPixel.x;
        wp.screenY = CursorPixel.y;
        // Called before EditPointCount is raised, because the route operations expect the count of
        // points already stored.
        RouteOperations().AddEditPoint(position, kObjectRoute, 0);
        EditPointCount = slot + 1;
        route.count = EditPointCount;
        route.scaleStep = static_cast<std::int16_t>(Scale.scaleStep);
        OverlayRedrawPending = true;
        RouteOperations().RecalculateRoute(true);
        if (SelectRouteTableRow) SelectRouteTableRow(EditPointCount);
        items.anchorPixel = CursorPixel;
        items.anchorPos = at;
        // The click that placed the 500th waypoint also ends the route, after that waypoint has
        // been stored and calculated.
        if (EditPointCount >= kDrawingClickLimit) {
            ShowMessageBox(
                LanguageFileText("ChartEdit", "2", "A route takes at most 500 waypoints. The route is complete."),
                LanguageTextOr(langtext::kRouteCaption, "Route"), BoxIcon::Information);
            RtOkExecute(nullptr);
        }
        return true;
    }
    // The first point is kept separately, as the anchor moves on with every further click.
    if (EditPointCount <= 0) FirstLinePoint = position;
    RouteOperations().AddEditPoint(position, kObjectLine, 0);
    EditPointCount = std::max(0, EditPointCount) + 1;
    OverlayRedrawPending = true;
    items.anchorPixel = CursorPixel;
    items.anchorPos = at;
    return true;
}

// Moves a point of a route or line in two clicks. While MovingPointIndex is 0 or below, the click
// takes up a point, or inserts one on a leg and holds that; otherwise it puts the held point down
// in the store. MovingPointIndex counts from 1 in the order of the route buffer, which for a
// reversed route is opposite to the order in the store.
bool TForm1::PointEditingClick(const ChartClick&) {
    FrameItemState& items = chartFrame_->items;
    const bool routeEditing = CurrentRoute != nullptr && CurrentRoute->mode == kRouteEditing;
    R_typ* route = routeEditing ? CurrentRoute : nullptr;
    const int count = route != nullptr ? std::clamp<int>(route->count, 0, MaxWaypoints) : 0;

    if (MovingPointIndex <= 0) {
        if (route != nullptr) {
            // The waypoints are tried first by their screen positions, so a click on a waypoint
            // takes that one and does not insert another on the leg beside it.
            for (int i = 0; i < count; ++i) {
                const WP_typ& wp = route->wp[i];
                if (!WithinPickReach({wp.screenX, wp.screenY}, CursorPixel)) continue;
                MovingPointIndex = i + 1;
                OverlayRedrawPending = true;
                FocusPositionDialog();
                if (SelectRouteTableRow) SelectRouteTableRow(MovingPointIndex);
                items.anchorPos = {wp.lon, wp.lat};
                return true;
            }
        }
        PickedPointIndex = -1;
        LegHit = false;
        // Passing the id of the route or line in work tells the store which object is being
        // edited.
        const MarinerPick pick = PickUnderPointer(kPickSelect + (route != nullptr ? kObjectRoute : kObjectLine),
                                                  route != nullptr ? route->id : EditedLineId);
        PickedPointIndex = pick.pointIndex;
        LegHit = pick.legHit;
        if (PickedPointIndex >= 0) {
            bool inserted = false;
            if (ObjectHit) {
                ObjectHit = false;
                // A hit on a leg inserts a point behind the one the pick names. PickedPointIndex
                // counts from 0: with 2 the leg starts at point 3, and the new point, number 4, is
                // the one held. A route that is already full takes no further point and the
                // existing one is held instead.
                if (LegHit && (route == nullptr || count < MaxWaypoints)) {
                    const geodesy::UnitPoint at = items.cursorPos;
                    RouteOperations().InsertDeletePoint(route != nullptr ? kObjectRoute : kObjectLine,
                                                        PickedPointIndex + 1, true, EnginePosition{at.lon, at.lat});
                    MovingPointIndex = PickedPointIndex + 2;
                    ++EditPointCount;
                    inserted = true;
                } else {
                    MovingPointIndex = PickedPointIndex + 1;
                }
            }
            if (route != nullptr) {
                // Turns the store's order into that of the reversed buffer. With 10 points and
                // PickedPointIndex 2, point 3 becomes number 10 - 2 = 8. An inserted point 4 of
                // now 11 is also number 8 from the other end, so the old count serves both cases.
                if (!RouteForward) MovingPointIndex = count - PickedPointIndex;
                if (inserted) {
                    if (SelectedWaypoint > PickedPointIndex) ++SelectedWaypoint;
                    route->count = count + 1;
                }
                RouteOperations().RecalculateRoute(true);
                if (SelectRouteTableRow && MovingPointIndex > 0) SelectRouteTableRow(MovingPointIndex);
                // The held waypoint is under the pointer from now on.
                if (MovingPointIndex > 0 && MovingPointIndex <= route->count) {
                    // Only the buffer follows the pointer here; the store gets the final position
                    // from the click that puts the point down.
                    WP_typ& held = route->wp[MovingPointIndex - 1];
                    held.lon = items.cursorPos.lon;
                    held.lat = items.cursorPos.lat;
                    held.screenX = CursorPixel.x;
                    held.screenY = CursorPixel.y;
                }
            }
            PickedPointIndex = -1;
            OverlayRedrawPending = true;
            FocusPositionDialog();
        }
        // The held number counts from 1 and the slots from 0, so the slot with the same number is
        // the waypoint after the held one: for number 8 it is slot 8, the ninth waypoint.
        if (route != nullptr && MovingPointIndex >= 0 && MovingPointIndex < RouteSlotCount) {
            const WP_typ& next = route->wp[MovingPointIndex];
            items.anchorPos = {next.lon, next.lat};
        }
        return true;
    }

    // A point is held: the click stores it where it is.
    IMarinerStore& store = MarinerStore();
    const geodesy::UnitPoint at = items.cursorPos;
    const int held = MovingPointIndex;
    const std::uint32_t id = route != nullptr ? route->id : EditedLineId;
    // The way back from buffer to store order: number 8 of 10 in a reversed route is stored point
    // 10 - 8 + 1 = 3. A line, or a route taken forward, uses the held number as it is.
    const int number = route != nullptr && !RouteForward ? count - held + 1 : held;
    MarinerObjectPoint point{};
    // The point is read before it is written, so that values not touched here survive. If it
    // cannot be read, nothing is written to it.
    if (id != 0 && number >= 1 && store.ReadPoint(id, static_cast<std::uint16_t>(number), point)) {
        point.lat = StoreUnitsFromEngine(at.lat);
        point.lon = StoreUnitsFromEngine(at.lon);
        if (route != nullptr && held <= RouteSlotCount) point.values[4] = route->wp[held - 1].checkBits;
        store.WritePoint(point);
    }
    if (route != nullptr && id != 0 && number > 1) {
        MarinerObjectPoint before{};
        if (store.ReadPoint(id, static_cast<std::uint16_t>(number - 1), before) && held >= 2 &&
            held - 2 < RouteSlotCount) {
            const std::uint8_t bits = route->wp[held - 2].checkBits;
            if (before.values[4] != bits) {
                before.values[4] = bits;
                store.WritePoint(before);
            }
        }
    }
    if (route != nullptr && held <= RouteSlotCount) {
        WP_typ& wp = route->wp[held - 1];
        wp.lon = at.lon;
        wp.lat = at.lat;
        wp.screenX = CursorPixel.x;
        wp.screenY = CursorPixel.y;
        route->scaleStep = static_cast<std::int16_t>(Scale.scaleStep);
    }
    // Lets go of the point, so the next click takes one up again. The recalculation follows only
    // after the buffer has the new position.
    MovingPointIndex = -1;
    ReleaseHeldLinePoint();
    OverlayRedrawPending = true;
    RouteOperations().RecalculateRoute(true);
    items.anchorPos = OwnPositionUnits();
    return true;
}

// ---------------------------------------------------------------------------------------
// Right button.

bool TForm1::RestrictionEndClick(const ChartClick&) {
    if (CRoutesDlg != nullptr) CRoutesDlg->ReleaseAdd();
    // A value other than 1 and 2 ends the picking of line ends; a first end already clicked is
    // given up.
    RestrictionPickState = -1;
    return true;
}

// While a route deletion is pending, the right click confirms it through the route's OK. Otherwise
// it goes back through the left button's handler, so both directions of a route share one
// selection code.
bool TForm1::RouteSelectRightClick(const ChartClick& click) {
    if (ObjectDeleteMode == kDeleteRoutePending) {
        RtOkExecute(click.sender);
        return true;
    }
    // Without a sender the left click selects the route reversed.
    MapBoxMouseDown(nullptr, Qt::LeftButton, click.shift, click.x, click.y);
    return true;
}

bool TForm1::SymbolOkRightClick(const ChartClick& click) {
    SyOkExecute(click.sender);
    return true;
}

bool TForm1::RouteOkRightClick(const ChartClick& click) {
    RtOkExecute(click.sender);
    return true;
}

bool TForm1::LineOkRightClick(const ChartClick& click) {
    LiOkExecute(click.sender);
    return true;
}

bool TForm1::TrackModesEndRightClick(const ChartClick&) {
    ObjectDeleteMode = kDeleteNone;
    TrackCutMode = false;
    TrackColourMode = false;
    DataCopySelecting = false;
    return true;
}

// Deletes every waypoint within reach of the click, so waypoints lying on top of one another go
// together. The temporary route is left alone.
bool TForm1::WaypointDeleteRightClick(const ChartClick& click) {
    if (CurrentRoute == nullptr || CurrentRoute->id == TemporaryRouteId) return true;
    R_typ& route = *CurrentRoute;
    int i = 0;
    // The limit is worked out anew on each pass because route.count shrinks with each deletion.
    while (i < std::clamp<int>(route.count, 0, MaxWaypoints)) {
        const WP_typ& wp = route.wp[i];
        if (!WithinPickReach({wp.screenX, wp.screenY}, {click.x, click.y})) {
            ++i;
            continue;
        }
        // The next waypoint moves into this slot and is looked at in turn.
        RouteOperations().InsertDeletePoint(kObjectRoute, i + 1, false, EnginePosition{wp.lon, wp.lat});
        // SelectedWaypoint counts from 1 and i from 0: when slot 2 goes, a selected waypoint 5
        // becomes 4 and stays the same waypoint.
        if (SelectedWaypoint > i) --SelectedWaypoint;
        --route.count;
        --EditPointCount;
        OverlayRedrawPending = true;
        // Set for this one drawing of the frame only; it is back at -1 before the route is
        // recalculated, so no point remains held.
        MovingPointIndex = i + 1;
        chartFrame_->ComposeChartFrame(false);
        MovingPointIndex = -1;
        RouteOperations().RecalculateRoute(true);
    }
    return true;
}

bool TForm1::LinePointDeleteRightClick(const ChartClick&) {
    // While a point is held the right click does nothing, as a deletion would shift the numbers
    // under the held one.
    if (MovingPointIndex > 0) return true;
    const MarinerPick pick = PickUnderPointer(kPickSelect + kObjectLine, EditedLineId);
    PickedPointIndex = pick.pointIndex;
    if (ObjectHit && PickedPointIndex >= 0) {
        RouteOperations().InsertDeletePoint(kObjectLine, PickedPointIndex + 1, false, EnginePosition{0, 0});
        ObjectHit = false;
        PickedPointIndex = -1;
        OverlayRedrawPending = true;
    }
    return true;
}

bool TForm1::SelectEndRightClick(const ChartClick&) {
    ObjectSelectMode = kSelectNone;
    return true;
}

bool TForm1::BearingToolRightClick(const ChartClick& click) {
    FrameItemState& items = chartFrame_->items;
    if (click.nearOwnShip) {
        // The end is fixed only if the origin was set elsewhere. With the origin at the ship as
        // well, the line would run from the ship to itself.
        FBearingEndFixed = FBearingOriginSet;
        items.bearingEndFixed = FBearingEndFixed;
        return true;
    }
    // With an origin on the chart, the right click turns the bearing line into a temporary route
    // from the own ship over the origin to the click. Without one it merely fixes the end of the
    // line.
    if (FBearingOriginSet) {
        if (CurrentRoute == nullptr) return true;
        // The navigator decides about the current route first: the guard gives up the
        // primary route at once, so that a "No" after it would leave the route dropped
        // from the chart while its waypoints still fill the table.
        if (!AskRouteQuestion(4, LanguageTextOr(langtext::kRouteCaption, "Route"))) return true;
        if (CurrentRoute == &PrimaryRoute && !RouteOperations().DeactivateRouteForEdit()) return true;
        FBearingEndFixed = false;
        items.bearingEndFixed = false;
        R_typ& route = *CurrentRoute;
        const geodesy::UnitPoint own = OwnPositionUnits();
        const geodesy::UnitPoint points[3] = {own, items.anchorPos, items.cursorPos};
        const IntPoint pixels[3] = {OwnShipPixel, items.anchorPixel, CursorPixel};
        // A click exactly on the origin would give a last leg of no length, so the route then has
        // two points, the ship and the origin.
        const bool sameEnd = items.anchorPos.lon == items.cursorPos.lon && items.anchorPos.lat == items.cursorPos.lat;
        const int count = sameEnd ? 2 : 3;
        // All slots are cleared, not just the two or three used, so nothing of the previous route
        // stays behind the new count.
        for (int i = 0; i < RouteSlotCount; ++i) route.wp[i] = WP_typ{};
        for (int i = 0; i < count; ++i) {
            WP_typ& wp = route.wp[i];
            wp.lon = points[i].lon;
            wp.lat = points[i].lat;
            wp.screenX = pixels[i].x;
            wp.screenY = pixels[i].y;
        }
        // Distance and course of a leg belong to the waypoint where it starts: three points fill
        // slots 0 and 1, and the last has no leg. BearingDistance takes the far end before the
        // near one.
        for (int i = 0; i + 1 < count; ++i) {
            double distanceNm = 0.0, bearingDeg = 0.0;
            BearingDistance(distanceNm, bearingDeg, points[i + 1], points[i]);
            route.wp[i].legDistance = static_cast<float>(distanceNm);
            route.wp[i].legCourse = static_cast<float>(bearingDeg);
        }
        route.id = TemporaryRouteId;
        route.count = count;
        route.extraCount = 0;
        route.mode = kRouteReady;
        RouteForward = true;
        RouteChanged = true;
        if (QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"))) bearing->setChecked(false);
        if (QToolButton* routeBtn = ToolButton(QStringLiteral("RouteBtn"))) routeBtn->setChecked(true);
        HideCrossPanel();
        if (pnBrgHint != nullptr) pnBrgHint->hide();
        // The tool ends here: the label of the light under the click goes with it.
        LightHoverIndex = -1;
        LightHoverChanged = false;
        OverlayRedrawPending = true;
    } else {
        FBearingEndFixed = true;
        items.bearingEndFixed = true;
    }
    // Both outcomes record the click as the second end of the line, which is where
    // KeepBearingLineClick reads it.
    items.secondPos = items.cursorPos;
    items.secondPixel = CursorPixel;
    return true;
}

// ---------------------------------------------------------------------------------------
// Middle button.

bool TForm1::KeepBearingLineClick(const ChartClick&) {
    const FrameItemState& items = chartFrame_->items;
    // Moves the kept lines up by one, from the last slot down so that none is overwritten before
    // it has been copied. The oldest drops out when all slots are in use, and slot 0 takes the new
    // line.
    for (int i = kBearingLineCount - 1; i > 0; --i) BearingLines[i] = BearingLines[i - 1];
    BearingLines[0].origin = EnginePosition{items.anchorPos.lon, items.anchorPos.lat};
    BearingLines[0].end = EnginePosition{items.secondPos.lon, items.secondPos.lat};
    HideCrossPanel();
    OverlayRedrawPending = true;
    return true;
}

// True while a place-name request is open; PlaceNameClick answers it with the position of the
// click. The option is tested too, so a request has no effect on clicks while place names are
// switched off.
bool TForm1::PlaceNameLinkWaiting() const {
    return Options.placeNames && placeName_.State() == kPlaceNameWaitsForPosition;
}
