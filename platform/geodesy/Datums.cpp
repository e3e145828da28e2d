/*
 * Converts latitude and longitude between a numbered geodetic datum and WGS 84, from a constant
 * table of ellipsoids and seven-parameter shifts. The forward conversion goes from degrees to
 * Earth-centred coordinates, applies the shift there and returns to degrees, with height taken as
 * 0 and the resulting height dropped. The reverse conversion starts from the inverted shift and
 * then corrects itself by calling the forward one, so a change to the forward path carries over to
 * it. The correction in arc seconds is likewise derived from the forward conversion.
 */
#include "platform/geodesy/Datums.h"

#include <GeographicLib/Geocentric.hpp>

#include <array>
#include <cmath>

namespace geodesy {

namespace {

constexpr double kWgs84A = 6378137.0, kWgs84InvF = 298.257223563;
constexpr double kIntlA = 6378388.0, kIntlInvF = 297.0;
constexpr double kBesselA = 6377397.155, kBesselInvF = 299.1528128;
constexpr double kGrs80A = 6378137.0, kGrs80InvF = 298.257222101;

// Published shifts to WGS 84 (NIMA TR8350.2 mean values for three-parameter datums,
// EPSG transformations where seven parameters are given).
constexpr Datum kDatums[] = {
    {"WGS 72", 6378135.0, 298.26, 0, 0, 4.5, 0, 0, 0.554, 0.2263},
    {"WGS 84", kWgs84A, kWgs84InvF, 0, 0, 0, 0, 0, 0, 0},
    {"European 1950 (ED50)", kIntlA, kIntlInvF, -87, -98, -121, 0, 0, 0, 0},
    {"North American 1927 (NAD27)", 6378206.4, 294.9786982, -8, 160, 176, 0, 0, 0, 0},
    {"Ordnance Survey GB 1936 (OSGB36)", 6377563.396, 299.3249646, 446.448, -125.157, 542.06, 0.15, 0.247, 0.842,
     -20.489},
    {"Tokyo", kBesselA, kBesselInvF, -148, 507, 685, 0, 0, 0, 0},
    {"North American 1983 (NAD83)", kGrs80A, kGrs80InvF, 0, 0, 0, 0, 0, 0, 0},
    {"European Terrestrial 1989 (ETRS89)", kGrs80A, kGrs80InvF, 0, 0, 0, 0, 0, 0, 0},
    {"European 1979 (ED79)", kIntlA, kIntlInvF, -86, -98, -119, 0, 0, 0, 0},
    {"Pulkovo 1942", 6378245.0, 298.3, 28, -130, -95, 0, 0, 0, 0},
    {"Potsdam (DHDN)", kBesselA, kBesselInvF, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7},
    {"Amersfoort", kBesselA, kBesselInvF, 565.417, 50.3319, 465.552, -0.398957, 0.343988, -1.8774, 4.0725},
    {"MGI (Hermannskogel)", kBesselA, kBesselInvF, 577.326, 90.129, 463.919, 5.137, 1.474, 5.297, 2.4232},
    {"New Zealand 1949 (NZGD49)", kIntlA, kIntlInvF, 59.47, -5.04, 187.44, 0.47, -0.1, 1.024, -4.5993},
    {"Australian Geodetic 1984 (AGD84)", 6378160.0, 298.25, -134, -48, 149, 0, 0, 0, 0},
    {"Geocentric Datum of Australia 1994", kGrs80A, kGrs80InvF, 0, 0, 0, 0, 0, 0, 0},
    {"South American 1969", 6378160.0, 298.25, -57, 1, -41, 0, 0, 0, 0},
    {"Indian 1975", 6377276.345, 300.8017, 210, 814, 289, 0, 0, 0, 0},
    {"Arc 1960", 6378249.145, 293.465, -160, -6, -302, 0, 0, 0, 0},
    {"Hong Kong 1963", kIntlA, kIntlInvF, -156, -271, -189, 0, 0, 0, 0},
};

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

// The Helmert matrix (1 + s) * R of a datum (position-vector rotations).
Mat HelmertMatrix(const Datum& d) {
    const double k = DegreesToRadians(1.0 / 3600.0);
    // Rotations are stored in arc seconds and scale in parts per million: rx 0.15 becomes about
    // 7.27e-7 rad, and scalePpm -20.489 gives m = 0.999979511.
    const double rx = d.rx * k, ry = d.ry * k, rz = d.rz * k, m = 1.0 + d.scalePpm * 1e-6;
    // Small-angle form: sines are replaced by the angles and cosines by 1, so the matrix is not
    // exactly orthogonal and its transpose would not be its exact inverse.
    return {{{m, -rz * m, ry * m}, {rz * m, m, -rx * m}, {-ry * m, rx * m, m}}};
}

Vec Apply(const Mat& m, const Vec& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Inverts by cofactors over the determinant. There is no test for zero: with rotations of a few
// arc seconds and a scale near 1, the determinant stays close to 1.
Mat Inverted(const Mat& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat r;
    r[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    r[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    r[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return r;
}

// Longitude only has to be finite, so values beyond 180 pass; NaN and infinity are refused in
// both.
bool Valid(const LatLon& p) { return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90.0; }

}  // namespace

int DatumCount() { return static_cast<int>(std::size(kDatums)); }

// Numbers are 1-based table rows: 1 is WGS 72, 20 the last, while 0 and 21 give null. Reordering
// the table or inserting a row changes what callers' numbers mean.
const Datum* FindDatum(int number) { return number >= 1 && number <= DatumCount() ? &kDatums[number - 1] : nullptr; }

std::string GeodeticDatumName(int number) {
    const Datum* d = FindDatum(number);
    return d ? d->name : "";
}

// On an unknown datum or invalid position the result is false and the output holds the input
// unchanged.
bool DatumToWgs84(int number, const LatLon& onDatum, LatLon* wgs84) {
    const Datum* d = FindDatum(number);
    if (!wgs84) return false;
    *wgs84 = onDatum;
    if (!d || !Valid(onDatum)) return false;
    const GeographicLib::Geocentric from(d->a, 1.0 / d->inverseFlattening);
    const GeographicLib::Geocentric to(kWgs84A, 1.0 / kWgs84InvF);
    Vec x;
    from.Forward(onDatum.lat, onDatum.lon, 0.0, x[0], x[1], x[2]);
    Vec y = Apply(HelmertMatrix(*d), x);
    // The shift is added after rotation and scale, so the inverse has to subtract it first.
    y = {y[0] + d->tx, y[1] + d->ty, y[2] + d->tz};
    double h;
    to.Reverse(y[0], y[1], y[2], wgs84->lat, wgs84->lon, h);
    return true;
}

bool Wgs84ToDatum(int number, const LatLon& wgs84, LatLon* onDatum) {
    const Datum* d = FindDatum(number);
    if (!onDatum) return false;
    *onDatum = wgs84;
    if (!d || !Valid(wgs84)) return false;
    // The inverse Helmert transformation gives the start; a few fixed-point steps then
    // make it the exact inverse of DatumToWgs84 (which starts at height 0 on the datum's
    // ellipsoid, so the plain inverse would be off by the height change, up to a metre
    // far from the datum's region).
    const GeographicLib::Geocentric from(kWgs84A, 1.0 / kWgs84InvF);
    const GeographicLib::Geocentric to(d->a, 1.0 / d->inverseFlattening);
    Vec y;
    from.Forward(wgs84.lat, wgs84.lon, 0.0, y[0], y[1], y[2]);
    const Vec x = Apply(Inverted(HelmertMatrix(*d)), {y[0] - d->tx, y[1] - d->ty, y[2] - d->tz});
    double h;
    LatLon p;
    to.Reverse(x[0], x[1], x[2], p.lat, p.lon, h);
    for (int i = 0; i < 6; ++i) {
        LatLon there;
        DatumToWgs84(number, p, &there);
        // Across the 180 degree meridian the raw difference may be nearly a full turn, such as
        // 179.9999 - (-179.9999) = 359.9998, which would throw the step far off.
        const double dLat = wgs84.lat - there.lat, dLon = NormalizeLon(wgs84.lon - there.lon);
        p.lat += dLat;
        p.lon = NormalizeLon(p.lon + dLon);
        // 1e-13 degrees is about a hundredth of a micrometre on the ground.
        if (std::fabs(dLat) < 1e-13 && std::fabs(dLon) < 1e-13) break;
    }
    *onDatum = p;
    return true;
}

bool DatumCorrection(int number, const LatLon& onDatum, double* latSeconds, double* lonSeconds) {
    if (latSeconds) *latSeconds = 0.0;
    if (lonSeconds) *lonSeconds = 0.0;
    LatLon w;
    if (!DatumToWgs84(number, onDatum, &w)) return false;
    if (latSeconds) *latSeconds = (w.lat - onDatum.lat) * 3600.0;
    if (lonSeconds) *lonSeconds = NormalizeLon(w.lon - onDatum.lon) * 3600.0;
    return true;
}

}  // namespace geodesy
