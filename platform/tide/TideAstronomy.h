#pragma once
// The astronomical arguments of tide prediction and the node corrections of the lunar
// constituents, from the classical formulas of harmonic tide analysis (mean longitudes
// as polynomials in Julian centuries from 1899-12-31 12:00 UT, the moon's orbit
// inclined 5.145 degrees to the ecliptic, the ecliptic 23.452 degrees to the equator).

namespace tide {

// Mean astronomical arguments at a moment, all in degrees [0, 360).
struct AstronomicalArguments {
    double T = 0.0;   // hour angle of the mean sun at Greenwich (180 at 00:00 UT)
    double s = 0.0;   // mean longitude of the moon
    double h = 0.0;   // mean longitude of the sun
    double p = 0.0;   // longitude of the lunar perigee
    double N = 0.0;   // longitude of the moon's ascending node
    double p1 = 0.0;  // longitude of the solar perigee
};
AstronomicalArguments AstronomicalArgumentsAt(double julianDay);

// Rates of the arguments (degrees per mean solar hour), from the same polynomials.
struct ArgumentRates {
    static constexpr double T = 15.0;
    static constexpr double s = 0.5490165;
    static constexpr double h = 0.0410686;
    static constexpr double p = 0.0046418;
    static constexpr double p1 = 0.0000020;
};

// Quantities of the moon's orbit that the node corrections use (all radians).
struct LunarOrbitTerms {
    double I = 0.0;            // inclination of the moon's orbit to the equator
    double xi = 0.0;           // longitude in the moon's orbit of its intersection with the equator
    double nu = 0.0;           // right ascension of that intersection
    double nuPrime = 0.0;      // term of the K1 correction
    double twoNuSecond = 0.0;  // term of the K2 correction (2 nu'')
    double P = 0.0;            // p - xi, the perigee measured from the intersection
};
LunarOrbitTerms LunarOrbitTermsAt(const AstronomicalArguments& args);

// Node correction families: which node factor f and phase correction u a constituent
// takes (the lunar ones from the inclination terms above; None: f = 1, u = 0).
enum class NodeKind {
    None,
    M2,   // f = cos^4(I/2) / 0.9154, u = 2 xi - 2 nu
    O1,   // f = sin I cos^2(I/2) / 0.3800, u = 2 xi - nu
    K1,   // f = sqrt(0.8965 sin^2 2I + 0.6001 sin 2I cos nu + 0.1006), u = -nu'
    K2,   // f = sqrt(19.0444 sin^4 I + 2.7702 sin^2 I cos 2nu + 0.0981), u = -2nu''
    J1,   // f = sin 2I / 0.7214, u = -nu
    OO1,  // f = sin I sin^2(I/2) / 0.0164, u = -2 xi - nu
    Mf,   // f = sin^2 I / 0.1578, u = -2 xi
    Mm,   // f = (2/3 - sin^2 I) / 0.5021, u = 0
    L2,   // f = f(M2) / Ra, u = 2 xi - 2 nu - R
    M1,   // f = f(O1) / Qa, u = xi - nu + Q
    KJ2,  // f = sin^2 I / 0.1565, u = -2 nu
};

struct NodeCorrection {
    double f = 1.0;     // node factor
    double uDeg = 0.0;  // phase correction (degrees)
};
NodeCorrection NodeCorrectionFor(NodeKind kind, const LunarOrbitTerms& orbit);

}  // namespace tide
