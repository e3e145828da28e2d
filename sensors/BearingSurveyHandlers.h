#pragma once
// Handlers of the bearing and survey devices' sentences, run by the parser's table:
// direction-finder and optical bearings (BRG, $PRHO, $POBLN, $POLOP) become the bearing
// line or a line of position; the survey system's reference, streamer targets, line
// sets and survey lines ($PRTNS) and its polygons ($DNCN) fill SurveyReference,
// LineSetTables (frame/core/GlobalTables.h), the target table and the mariner store.
// Every failure is silent. GUI thread only.
#include <functional>
#include <string>

#include "frame/core/Arpa_typ.h"
#include "sensors/NmeaFields.h"

int HandleBRG(const FramedSentence& s, const FieldReader& f);
int HandlePRHO(const FramedSentence& s, const FieldReader& f);
int HandlePOLOP(const FramedSentence& s, const FieldReader& f);
int HandlePOBLN(const FramedSentence& s, const FieldReader& f);
int HandlePRTNS(const FramedSentence& s, const FieldReader& f);
int HandleDNCN(const FramedSentence& s, const FieldReader& f);

// The bearing line's direction with its fraction (degrees); OwnShipState holds its whole
// degrees (bearingLineDirection) and its freshness (bearingLineFresh, -1 invalid).
extern float BearingLineValue;

// What the handlers need of the main window and the navigation calculator. Unset
// functions are skipped (an unset opticalBearingWanted is false, an unset addEditPoint
// fails).
struct BearingSurveyLinks {
    // The calculator is visible, takes an optical bearing line (its line-of-position
    // selection 7, 8 or 9) and shows its bearing page.
    std::function<bool()> opticalBearingWanted;
    // TMarCalc::SetOpticalBearing: device number, device text, true bearing (degrees).
    std::function<void(int device, const std::string& text, float bearing)> setOpticalBearing;
    // TForm1::AddEditPoint: the position (engine units) as the next point of the object
    // under edit (object type 3 line; flags kNewObject for the first point of a new
    // object, 0 to continue). True when the point was stored.
    std::function<bool(EnginePosition position, int objectType, int flags)> addEditPoint;
    // TForm1::ComposeChartFrame (false): the bearing line shows at once.
    std::function<void()> composeChartFrame;
};
extern BearingSurveyLinks SurveyLinks;
// Flags of addEditPoint.
constexpr int kEditPointNewObject = 1;
constexpr int kEditObjectLine = 3;
// LineKind while a survey line is added: a bearing line.
constexpr int kSurveyLineKind = 4;

// The handlers' own state back to start-up (bearing request, bearing line value).
void ResetBearingSurveyHandlers();
