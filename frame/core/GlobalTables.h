#pragma once
// The fixed global navigation tables. They exist for the whole process, never move and
// never change their counts; each is in its initial state before the first window is
// created (static storage, built in the order below). The subsystem named with each
// table writes it; everyone reads it on the GUI thread.
#include <cstdint>
#include <string>

#include "frame/core/Arpa_typ.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/R_typ.h"

// Position pair: longitude then latitude, engine units (2^30 = 90 degrees).
using PositionPair = EnginePosition;

// Geographic rectangle in engine units; the initial value covers the whole world.
struct AreaRectangle {
    std::int32_t west = -2147483647;
    std::int32_t south = -1073741824;
    std::int32_t east = 2147483647;
    std::int32_t north = 1073741824;
};

constexpr int TargetTableSize = 2001;  // slots 0..1999 targets, 2000 the own AIS data
constexpr int OwnAisSlot = 2000;
constexpr int LanguageTextCount = 50;
constexpr int LopCount = 6;  // lines of position
constexpr int EditedObjectPointCount = 500;

// OwnShipState: declared in frame/core/OwnShipState.h
extern PositionPair LookAheadPolygon[5];                         // anti-grounding, drawn on the mini map
extern PositionPair PositionScratch[2];                          // target update, replay, recording
extern PositionPair BearingToolPositions[3];                     // chart display
extern PositionPair ToolPositions[3];                            // chart display tools
extern PositionPair LopPoints[2 * LopCount];                     // routes: end points of the lines of position
extern PositionPair LopCompanionPoints[2 * LopCount];            // routes
extern PositionPair EditedObjectPoints[EditedObjectPointCount];  // stored object being edited
extern AreaRectangle AreaRectangles[2];                          // area selection; backup and restore
extern std::string LanguageTexts[LanguageTextCount];             // languages
extern std::string LopTexts[LopCount];                           // routes
extern R_typ PrimaryRoute;                                       // routes: the monitored route
extern R_typ SecondaryRoute;
extern R_typ* CurrentRoute;                    // PrimaryRoute or SecondaryRoute
extern Arpa_typ TargetTable[TargetTableSize];  // sensors

// The survey system's reference and line sets (sensors write them from its sentences and
// clear the sets when they stop; the chart frame draws them).
struct SurveyReferenceRecord {
    PositionPair position{};  // engine units
    double heading = 0.0;     // degrees
};
extern SurveyReferenceRecord SurveyReference;
constexpr int LineSetTableSize = 100;
// Table 0 and 1: distances (NM) and bearings (degrees) of the survey lines, in groups of
// 9 points; or longitudes and latitudes (degrees) of the survey polygons, in groups of 5.
extern double LineSetTables[2][LineSetTableSize];

// Index into TargetTable when `slot` is a valid slot, else -1: slots come from records,
// sentences and alarm keys and are checked before use.
inline int CheckedTargetSlot(long long slot) {
    return (slot >= 0 && slot < TargetTableSize) ? static_cast<int>(slot) : -1;
}
