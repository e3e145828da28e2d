#pragma once
// The chart cursor's readouts: its position, and bearing, distance and ETA from an
// origin (own ship, the last point placed or a chosen origin) to a target, with the
// values of a line-of-position pick. Widget-free: the main window writes the texts into
// its labels. GUI thread only.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/geodesy/Geodesy.h"

// The longitude readout moves 7 pixels right while it shows a west longitude, so that
// the digits stay in place when the sign letter is wider.
class LongitudeLabelShift {
public:
    // Pixels to move the label by for this longitude (1/600000 degree): +7, -7 or 0.
    int Update(std::int32_t longitude);
    bool Shifted() const { return shifted_; }
    void Reset() { shifted_ = false; }

private:
    bool shifted_ = false;
};

struct BearingReadoutInput {
    geodesy::UnitPoint origin;
    geodesy::UnitPoint target;  // engine units
    bool relative = false;      // bearing relative to the heading
    double headingDeg = 0.0;
    bool metric = false;  // distance in metres (km above 10000 m)
    double sogKn = 0.0;
    bool etaPanelShown = false;
    std::time_t now = 0;  // UTC seconds
    bool calculatorShown = false;
    int lopPickMode = 0;  // 0 none, 1..6 first point, 7..12 second point
};

struct BearingReadout {
    double distanceNm = 0.0;
    double bearingDeg = 0.0;  // after the relative correction
    std::string bearingText;  // "%05.1f°"
    std::string distanceText;
    std::string unit;  // "NM", "m" or "km"
    // The ETA at the target ("%02d:%02d" local, "---" when not convertible); none when
    // the panel is hidden or the ship makes 1.0 kn or less (the text stays then).
    std::optional<std::string> etaText;
    // The calculator's value panel pnVal<n> (1..6) and its text; 0 none.
    int calculatorPanel = 0;
    std::string calculatorText;
};

BearingReadout ComputeBearingReadout(const BearingReadoutInput& in);

// Which origin and target the bearing readout measures between.
struct BearingEndsInput {
    bool bearingToolDown = false;
    bool originOffset = false;  // the bearing tool's origin is set away from the ship
    bool targetFixed = false;
    int lopPickMode = 0;
    geodesy::UnitPoint bearingOrigin;  // also the last point placed
    geodesy::UnitPoint bearingTarget;
    geodesy::UnitPoint cursor;
    geodesy::UnitPoint ownShip;
    int pointsPlaced = 0;       // points placed of the route or line being drawn
    int lineType = 0;           // line bar: 0 line, 1 area, 2 zone, 3 field, 4 position line ...
    bool drawingLine = false;   // a line or area is being drawn (line edit state 2)
    bool movingSymbol = false;  // a symbol is being moved in symbol edit mode
};

struct BearingEnds {
    geodesy::UnitPoint origin;
    geodesy::UnitPoint target;
};

BearingEnds ChooseBearingEnds(const BearingEndsInput& in);

// Engine units to 1/600000 degree (truncated), the unit of the position texts.
std::int32_t PositionTextUnits(std::int32_t engineUnits);
