#pragma once
// The navigator's marks and the point editing of stored routes and lines: symbol marks
// (event marks, man-overboard, depth marks), the next point of a route or line being
// drawn, inserting and deleting a point of a stored route or line, splitting a stored
// track and recolouring it. The main window keeps these operations under its own names
// and hands in its editing state; this class has no widgets (the object information
// window is a callback).
//
// Each operation that changes more than one record is one transaction of the store:
// a process killed at any moment leaves the old or the new state. Positions handed in
// are engine units (2^30 = 90 degrees); the store keeps 1/600000 degree. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "frame/core/Arpa_typ.h"  // EnginePosition
#include "frame/core/PlaneGeometry.h"
#include "frame/core/R_typ.h"
#include "mariner/MarinerObjectStore.h"

// Mark kinds of AddSymbolMark with a meaning of their own; any other kind stores itself
// as the symbol code.
constexpr int kMarkDepth = 81;           // symbol 0 named "@<depth>"
constexpr int kMarkDepthAtCursor = 116;  // symbol 0 named "@<depth>", colour 6
constexpr int kMarkManOverboard = 123;   // symbol 10 named "M.O.B.", colour 1
constexpr int kMarkEvent = 999;          // the symbol bar's symbol
// Kinds of AddEditPoint beyond the object types: a search-and-rescue pattern adds 10 to
// the type (the object is named "S.A.R."); a route-draft point is a route named after
// the current route.
constexpr int kEditKindSarOffset = 10;
constexpr int kEditKindRouteDraft = 9;
// The colour codes a new line or area gets on top of the line bar's colour.
constexpr int kAreaColourOffset = 10;
// How often a start position taken by another object is moved one unit east before the
// add gives up (and says so).
constexpr int kStartNudgeTries = 100;

// What a symbol mark stores for a kind: the symbol code, its name and colour.
struct MarkKindValues {
    int symbolCode = 0;
    bool depthName = false;    // named "@%.1f" with the depth
    std::string name;          // otherwise this name (may be empty)
    int colour = 0;            // -1: the caller's colour
    bool asksForName = false;  // an ordinary symbol: the information window opens
};
// `symbolBarCode` is the symbol bar's chosen symbol (kind 999).
MarkKindValues MarkKind(int kind, int symbolBarCode);

// The main window's editing state the operations read and change.
struct PointEditState {
    R_typ* route = nullptr;         // CurrentRoute (null: no route buffer)
    bool routeForward = true;       // the route is followed in its stored direction
    bool routeReplication = false;  // route replication with the other station is on
    int lineEditState = 0;          // LineEditCode: 0 none, 2 drawing, 3 editing
    std::uint32_t lineId = 0;       // the line being drawn or edited; set when one is created
    int lineTypeChoice = 0;         // line bar: 0 line, 1 area, 2 zone ...
    int lineColour = 1;             // line bar: 1..6
    int symbolBarCode = 0;          // symbol bar's chosen symbol
    int trackColour = 1;            // current track colour
    // Number of the point being added (AddEditPoint): 1 starts a new object.
    int drawingPointCounter = 0;
    IntPoint cursorPixel{};            // the chart cursor
    std::int16_t safety = 0;           // SettingsRecord.safety (metres)
    bool agWorld = true;               // SettingsRecord.ag_world
    std::uint16_t draftPointLane = 0;  // route-draft points: lane (0.01 NM)
    bool routeTableVisible = false;
    std::uint32_t clock = 0;  // Unix seconds
    double ownDepthM = 0.0;   // the own ship's depth (metres)

    // Written by AddEditPoint.
    EnginePosition lastPoint{};
    IntPoint lastPointPixel{};
    EnginePosition firstPoint{};
    // Written by AddSymbolMark (ordinary symbols) and AddEditPoint (new routes).
    MarinerObjectHeader picked{};
    int pickedPointIndex = -1;
};

class MarkEditing {
public:
    MarkEditing(MarinerObjectStore& store, PointEditState& state) : store_(store), state_(state) {}

    // The object information window on `picked` (the navigator names the new object),
    // and its hiding when a later point is added. Unset: nothing is shown.
    std::function<void(const MarinerObjectHeader&)> showObjectInformation;
    std::function<void()> hideObjectInformation;

    // Stores a symbol object (type 5) at `position` for mark kind `kind` (MarkKind) in
    // `colour`. A position taken by another symbol moves the mark one unit east until it
    // is free (a man-overboard mark must not be lost). False when it was not stored.
    bool AddSymbolMark(EnginePosition position, int kind, int colour);

    // Adds `position` as point state.drawingPointCounter of the object being drawn, kind 2
    // route, 3 line or area (+10 search-and-rescue, 9 route draft); counter 1 creates the
    // object. False only when `singleTry` and an object of the type already starts there.
    bool AddEditPoint(EnginePosition position, int kind, bool singleTry);

    // Inserts a point at `position` after stored point `n` (insert) or deletes point `n`
    // of the edited line (`line`) or the current route, in the store and in the route
    // buffer. The caller changes the route's waypoint count. A route holding 500
    // waypoints takes no insertion. False when nothing was changed.
    bool InsertDeletePoint(int n, bool insert, bool line, EnginePosition position);

    // Gives text (id, oldNumber) the sequence newNumber, or deletes it (newNumber -1).
    // Texts keep their whole length.
    void MovePointText(std::uint32_t id, int oldNumber, int newNumber);
    // Keeps the owning-waypoint references of the current route's critical points in step
    // with an insertion or deletion at point q.
    void RenumberCriticalPoints(std::uint32_t id, int q, bool insert);

    // Splits track `trackId` at its point `pointIndex` (0-based): that point and the rest
    // become points 1.. of a new track. False when the track or point is missing.
    bool SplitTrackAtPoint(std::uint32_t trackId, int pointIndex);
    // Gives object `id` the current track colour.
    bool SetPickedObjectStyle(std::uint32_t id);

private:
    // Adds HeaderBuffer; a start taken by another object of the type moves it one unit
    // east (not with singleTry). The store's result code.
    int AddHeaderMovingEast(bool singleTry, const char* caller);
    template <typename F>
    bool Atomically(F&& change);
    void MoveRouteSlotsForInsert(int q, EnginePosition position);
    void MoveRouteSlotsForDelete(int q);

    MarinerObjectStore& store_;
    PointEditState& state_;
};
