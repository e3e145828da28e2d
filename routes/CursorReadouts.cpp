/*
 * Turns positions and tool states into the texts of the bearing, distance, ETA and calculator
 * readouts. ChooseBearingEnds picks an origin and a target, the pair ComputeBearingReadout takes
 * in its input to measure and format. LongitudeLabelShift alone remembers something between calls,
 * namely whether the label stands shifted.
 */
#include "routes/CursorReadouts.h"

#include <cmath>
#include <cstdio>

#include "frame/core/NavigationMath.h"
#include "frame/core/TextFormat.h"
#include "routes/FixedText.h"

using routes::FixedText;

std::int32_t PositionTextUnits(std::int32_t engineUnits) {
    return static_cast<std::int32_t>(geodesy::UnitsToDegrees(engineUnits) * 600000.0);
}

// A shift is returned only when the sign changes; longitude 0 keeps the present state. The
// sequence -5, -3, 0, 5 gives 7, 0, 0, -7.
int LongitudeLabelShift::Update(std::int32_t longitude) {
    if (longitude < 0 && !shifted_) {
        shifted_ = true;
        return 7;
    }
    if (longitude > 0 && shifted_) {
        shifted_ = false;
        return -7;
    }
    return 0;
}

BearingReadout ComputeBearingReadout(const BearingReadoutInput& in) {
    BearingReadout out;
    BearingDistance(out.distanceNm, out.bearingDeg, in.target, in.origin);
    if (in.relative) {
        // Bearing 10 with heading 350 gives -340, which one added turn brings to 20.
        out.bearingDeg -= in.headingDeg;
        if (out.bearingDeg < 0.0) out.bearingDeg += 360.0;
    }
    out.bearingText = FixedText(out.bearingDeg, 1, 5) + "\u00B0";

    bool kilometres = false;
    const bool metric = FormatDistance(in.metric, kilometres, out.distanceNm);
    out.distanceText = ShortTextBuffer;
    out.unit = !metric ? "NM" : kilometres ? "km" : "m";

    if (in.etaPanelShown && in.sogKn > 1.0) {
        const double eta = std::trunc(static_cast<double>(in.now) + out.distanceNm / in.sogKn * 3600.0);
        std::string text = "---";
        // Checked before the cast, because converting a double outside time_t's range is
        // undefined.
        if (std::isfinite(eta) && std::fabs(eta) < 1e15) {
            const auto t = static_cast<std::time_t>(eta);
            std::tm parts{};
            if (localtime_r(&t, &parts) != nullptr) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%02d:%02d", parts.tm_hour, parts.tm_min);
                text = buffer;
            }
        }
        out.etaText = text;
    }

    if (in.calculatorShown && in.lopPickMode >= 7 && in.lopPickMode <= 12) {
        // Modes 7..12 map to panels 1..6. Modes 7..9 show the reciprocal, so bearing 30 reads
        // 210.0; modes 10..12 show the distance.
        out.calculatorPanel = in.lopPickMode - 6;
        if (in.lopPickMode <= 9) {
            double reciprocal = out.bearingDeg + 180.0;
            if (reciprocal >= 360.0) reciprocal -= 360.0;
            out.calculatorText = " " + FixedText(reciprocal, 1, 5) + " \u00B0";
        } else {
            out.calculatorText = " " + FixedText(out.distanceNm, 1) + " NM";
        }
    }
    return out;
}

BearingEnds ChooseBearingEnds(const BearingEndsInput& in) {
    BearingEnds ends;
    if (in.bearingToolDown) {
        ends.origin = in.originOffset ? in.bearingOrigin : in.ownShip;
        ends.target = in.targetFixed || in.lopPickMode != 0 ? in.bearingTarget : in.cursor;
        return ends;
    }
    ends.target = in.cursor;
    // While a type 0 or 1 line is being drawn, placed points do not move the origin away from the
    // ship.
    const bool fromLastPoint = in.pointsPlaced != 0 && (in.lineType > 1 || !in.drawingLine);
    ends.origin = fromLastPoint || in.movingSymbol ? in.bearingOrigin : in.ownShip;
    return ends;
}
