#include "platform/tide/TideAstronomy.h"

#include <cmath>

namespace tide {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kObliquityDeg = 23.452;        // of the ecliptic to the equator
constexpr double kLunarInclinationDeg = 5.145;  // of the moon's orbit to the ecliptic

double Wrap360(double deg) {
    double r = std::fmod(deg, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}
}  // namespace

AstronomicalArguments AstronomicalArgumentsAt(double julianDay) {
    const double c = (julianDay - 2415020.0) / 36525.0;  // Julian centuries from 1900 Jan 0.5
    const double c2 = c * c;
    const double c3 = c2 * c;
    AstronomicalArguments a;
    a.s = Wrap360(270.434164 + 481267.8831 * c - 0.001133 * c2 + 0.0000019 * c3);
    a.h = Wrap360(279.696678 + 36000.768925 * c + 0.0003025 * c2);
    a.p = Wrap360(334.329556 + 4069.0340329 * c - 0.010325 * c2 - 0.0000125 * c3);
    a.N = Wrap360(259.183275 - 1934.142008 * c + 0.002078 * c2 + 0.0000022 * c3);
    a.p1 = Wrap360(281.220833 + 1.719175 * c + 0.000453 * c2 + 0.000003 * c3);
    // Julian days begin at noon: the UT hour is the fraction after the half day.
    const double dayFraction = (julianDay - 0.5) - std::floor(julianDay - 0.5);
    a.T = Wrap360(180.0 + 15.0 * 24.0 * dayFraction);
    return a;
}

LunarOrbitTerms LunarOrbitTermsAt(const AstronomicalArguments& args) {
    const double w = kObliquityDeg * kRad;
    const double i = kLunarInclinationDeg * kRad;
    const double n = args.N * kRad;
    LunarOrbitTerms o;
    o.I = std::acos(std::cos(i) * std::cos(w) - std::sin(i) * std::sin(w) * std::cos(n));
    // The spherical triangle equinox - ascending node - intersection with the equator,
    // solved with Napier's analogies; atan2 keeps each half-sum in the half plane of N/2.
    const double kSum = std::cos((w - i) / 2.0) / std::cos((w + i) / 2.0);
    const double kDiff = std::sin((w - i) / 2.0) / std::sin((w + i) / 2.0);
    const double halfSum = std::atan2(kSum * std::sin(n / 2.0), std::cos(n / 2.0));    // (N - xi + nu) / 2
    const double halfDiff = std::atan2(kDiff * std::sin(n / 2.0), std::cos(n / 2.0));  // (N - xi - nu) / 2
    o.xi = n - halfSum - halfDiff;
    o.nu = halfSum - halfDiff;
    const double sin2I = std::sin(2.0 * o.I);
    o.nuPrime = std::atan2(sin2I * std::sin(o.nu), sin2I * std::cos(o.nu) + 0.3347);
    const double sinI2 = std::sin(o.I) * std::sin(o.I);
    o.twoNuSecond = std::atan2(sinI2 * std::sin(2.0 * o.nu), sinI2 * std::cos(2.0 * o.nu) + 0.0727);
    o.P = args.p * kRad - o.xi;
    return o;
}

NodeCorrection NodeCorrectionFor(NodeKind kind, const LunarOrbitTerms& o) {
    const double I = o.I;
    const double sinI = std::sin(I);
    const double cosHalf = std::cos(I / 2.0);
    const double xi = o.xi / kRad;
    const double nu = o.nu / kRad;
    const auto fM2 = [&] { return std::pow(cosHalf, 4) / 0.9154; };
    const auto fO1 = [&] { return sinI * cosHalf * cosHalf / 0.3800; };
    NodeCorrection c;
    switch (kind) {
        case NodeKind::None:
            break;
        case NodeKind::M2:
            c.f = fM2();
            c.uDeg = 2.0 * xi - 2.0 * nu;
            break;
        case NodeKind::O1:
            c.f = fO1();
            c.uDeg = 2.0 * xi - nu;
            break;
        case NodeKind::K1: {
            const double s2I = std::sin(2.0 * I);
            c.f = std::sqrt(0.8965 * s2I * s2I + 0.6001 * s2I * std::cos(o.nu) + 0.1006);
            c.uDeg = -o.nuPrime / kRad;
            break;
        }
        case NodeKind::K2: {
            const double s2 = sinI * sinI;
            c.f = std::sqrt(19.0444 * s2 * s2 + 2.7702 * s2 * std::cos(2.0 * o.nu) + 0.0981);
            c.uDeg = -o.twoNuSecond / kRad;
            break;
        }
        case NodeKind::J1:
            c.f = std::sin(2.0 * I) / 0.7214;
            c.uDeg = -nu;
            break;
        case NodeKind::OO1: {
            const double sinHalf = std::sin(I / 2.0);
            c.f = sinI * sinHalf * sinHalf / 0.0164;
            c.uDeg = -2.0 * xi - nu;
            break;
        }
        case NodeKind::Mf:
            c.f = sinI * sinI / 0.1578;
            c.uDeg = -2.0 * xi;
            break;
        case NodeKind::Mm:
            c.f = (2.0 / 3.0 - sinI * sinI) / 0.5021;
            break;
        case NodeKind::L2: {
            const double t2 = std::pow(std::tan(I / 2.0), 2);
            const double inverseRa = std::sqrt(1.0 - 12.0 * t2 * std::cos(2.0 * o.P) + 36.0 * t2 * t2);
            const double r = std::atan2(std::sin(2.0 * o.P), 1.0 / (6.0 * t2) - std::cos(2.0 * o.P));
            c.f = fM2() * inverseRa;
            c.uDeg = 2.0 * xi - 2.0 * nu - r / kRad;
            break;
        }
        case NodeKind::M1: {
            const double cosI = std::cos(I);
            const double ratio = cosI / (cosHalf * cosHalf);
            const double inverseQa = std::sqrt(0.25 + 1.5 * ratio * std::cos(2.0 * o.P) + 2.25 * ratio * ratio);
            const double q = std::atan2((5.0 * cosI - 1.0) * std::sin(o.P), (7.0 * cosI + 1.0) * std::cos(o.P));
            c.f = fO1() * inverseQa;
            c.uDeg = xi - nu + q / kRad;
            break;
        }
        case NodeKind::KJ2:
            c.f = sinI * sinI / 0.1565;
            c.uDeg = -2.0 * nu;
            break;
    }
    return c;
}

}  // namespace tide
