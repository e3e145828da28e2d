#pragma once
// The geometry of a manual update: the position texts of the geometry grid
// (degrees, minutes and thousandths of a minute), the ring orientation of an area and
// the metrics blob built from the grid's point list.
//
// Positions are engine units (2^30 = 90 degrees), (longitude, latitude).
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "platform/geodesy/Geodesy.h"

namespace manupdate {

using GeoPoint = geodesy::UnitPoint;

// "%3d° %02d.%03d' N" (S for south), the value truncated to thousandths of a minute;
// a longitude likewise with E and W. The degree sign is one character.
QString FormatLatitude(std::int32_t units);
QString FormatLongitude(std::int32_t units);

// Parses a grid text of at least 14 characters (counted from 1, the degree sign one
// character): degrees at 2-3 (longitude 1-3), minutes at 6-7, thousandths at 9-11,
// N/S or E/W at 14; positions 3 and 7 not blank. Degrees above 90 (180), minutes
// above 59, or 90 (180) degrees with minutes refuse the text. The value gets an
// allowance of 8e-6 degrees (so a typed zero gives 95 units); a longitude of 180
// degrees is taken as west without it. 0 for a refused text.
std::int32_t ParseLatitude(const QString& text);
std::int32_t ParseLongitude(const QString& text);

// Why a grid text was refused, for the navigator: "Latitude <text> refused: <reason>."
// The reasons: incomplete, hemisphere letter, degrees or minutes out of range.
QString RefusalText(const QString& text, bool latitude);

// Whether a cell text is the zero entry: characters 2 to 10 (from 0) read "0° 00.000".
bool IsZeroEntry(const QString& text);
// A point is empty when both coordinates are 0 or both are 95 (a typed zero).
bool IsEmptyPoint(const GeoPoint& p);

// Orientation of a closed ring (its first point repeated at the end): 1 when it runs
// clockwise with north up, 0 when it runs anticlockwise, 2 when it has fewer than 3
// points or no area. Judged by the signed area over longitudes unwrapped from the
// first point, so a ring across the 180th meridian is judged like any other.
int RingOrientation(const std::vector<GeoPoint>& ring);

// The metrics blob of a grid's point list for a geometry kind (0 point, 1 line,
// 2 area), or the message that refuses it. The list itself is never changed: an area
// is closed and ordered clockwise on a copy.
struct BuiltMetrics {
    bool ok = false;
    std::int32_t kind = 0;  // 1 point, 2 line, 3 area
    std::vector<std::uint8_t> blob;
    QString message;  // the refusal
};
BuiltMetrics BuildMetrics(const std::vector<GeoPoint>& points, int geometryKind);

}  // namespace manupdate
