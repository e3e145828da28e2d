#pragma once
// The numbered geodetic datums of the system and the exact change of a position
// between a datum and WGS 84: geographic position on the datum's ellipsoid (height 0)
// to geocentric coordinates, the datum's seven-parameter Helmert transformation
// (position-vector convention, as published for the datum), and back to geographic
// on WGS 84. The way back is the exact inverse of that.
//
// Numbers: 1 WGS 72, 2 WGS 84, then the other datums of the table; 0 and numbers past
// DatumCount() are unknown.
#include <string>

#include "platform/geodesy/Geodesy.h"

namespace geodesy {

struct Datum {
    const char* name;
    double a;  // semi-major axis of the ellipsoid (metres)
    double inverseFlattening;
    double tx, ty, tz;  // translation to WGS 84 (metres)
    double rx, ry, rz;  // rotations (arc seconds, position vector)
    double scalePpm;    // scale difference (parts per million)
};

// The number of datums; valid numbers are 1..DatumCount().
int DatumCount();
// The datum of a number, null when unknown.
const Datum* FindDatum(int number);
// The name of a datum ("" when unknown).
std::string GeodeticDatumName(int number);

// A position on the datum to WGS 84 and back (degrees). An unknown datum leaves the
// position unchanged and gives false.
bool DatumToWgs84(int number, const LatLon& onDatum, LatLon* wgs84);
bool Wgs84ToDatum(int number, const LatLon& wgs84, LatLon* onDatum);

// The correction of a datum at a position given on it: WGS 84 minus datum, in arc
// seconds of latitude and longitude. False (and zeros) for an unknown datum.
bool DatumCorrection(int number, const LatLon& onDatum, double* latSeconds, double* lonSeconds);

}  // namespace geodesy
