#include "platform/tide/ConstituentTable.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "platform/tide/TideTime.h"

namespace tide {

namespace {

struct BasicConstituent {
    std::string_view name;
    int T, s, h, p, p1;  // multipliers of the astronomical arguments
    double phaseDeg;     // constant part of V (multiples of 90 degrees)
    NodeKind node;
    double nodePower;    // M3 takes the M2 correction to the power 1.5
    double uRate = 0.0;  // mean rate of u (degrees per hour): M1's Q follows the perigee
};

// The basic constituents with their equilibrium arguments and node correction families.
constexpr BasicConstituent kBasic[] = {
    {"M2", 2, -2, 2, 0, 0, 0.0, NodeKind::M2, 1.0},
    {"N2", 2, -3, 2, 1, 0, 0.0, NodeKind::M2, 1.0},
    {"2N2", 2, -4, 2, 2, 0, 0.0, NodeKind::M2, 1.0},
    {"MU2", 2, -4, 4, 0, 0, 0.0, NodeKind::M2, 1.0},
    {"NU2", 2, -3, 4, -1, 0, 0.0, NodeKind::M2, 1.0},
    {"LDA2", 2, -1, 0, 1, 0, 180.0, NodeKind::M2, 1.0},
    {"EPS2", 2, -5, 4, 1, 0, 0.0, NodeKind::M2, 1.0},
    {"OQ2", 2, -5, 2, 3, 0, 0.0, NodeKind::M2, 1.0},
    {"L2", 2, -1, 2, -1, 0, 180.0, NodeKind::L2, 1.0},
    {"S2", 2, 0, 0, 0, 0, 0.0, NodeKind::None, 1.0},
    {"R2", 2, 0, 1, 0, -1, 180.0, NodeKind::None, 1.0},
    {"T2", 2, 0, -1, 0, 1, 0.0, NodeKind::None, 1.0},
    {"K2", 2, 0, 2, 0, 0, 0.0, NodeKind::K2, 1.0},
    {"KJ2", 2, 1, 2, -1, 0, 0.0, NodeKind::KJ2, 1.0},
    {"KJ2-IHO", 2, 1, 2, -1, 0, 180.0, NodeKind::KJ2, 1.0},
    {"K1", 1, 0, 1, 0, 0, -90.0, NodeKind::K1, 1.0},
    {"O1", 1, -2, 1, 0, 0, 90.0, NodeKind::O1, 1.0},
    {"Q1", 1, -3, 1, 1, 0, 90.0, NodeKind::O1, 1.0},
    {"2Q1", 1, -4, 1, 2, 0, 90.0, NodeKind::O1, 1.0},
    {"RHO1", 1, -3, 3, -1, 0, 90.0, NodeKind::O1, 1.0},
    {"SIG1", 1, -4, 3, 0, 0, 90.0, NodeKind::O1, 1.0},
    {"ALP1", 1, -5, 3, 1, 0, 90.0, NodeKind::O1, 1.0},
    {"P1", 1, 0, -1, 0, 0, 90.0, NodeKind::None, 1.0},
    {"S1", 1, 0, 0, 0, 0, 0.0, NodeKind::None, 1.0},
    {"PI1", 1, 0, -2, 0, 1, 90.0, NodeKind::None, 1.0},
    {"PSI1", 1, 0, 2, 0, -1, -90.0, NodeKind::None, 1.0},
    {"PHI1", 1, 0, 3, 0, 0, -90.0, NodeKind::None, 1.0},
    {"J1", 1, 1, 1, -1, 0, -90.0, NodeKind::J1, 1.0},
    {"CHI1", 1, -1, 3, -1, 0, -90.0, NodeKind::J1, 1.0},
    {"THE1", 1, 1, -1, 1, 0, -90.0, NodeKind::J1, 1.0},
    {"MP1", 1, -2, 3, 0, 0, -90.0, NodeKind::J1, 1.0},
    {"SO1", 1, 2, -1, 0, 0, -90.0, NodeKind::J1, 1.0},
    {"OO1", 1, 2, 1, 0, 0, -90.0, NodeKind::OO1, 1.0},
    {"KQ1", 1, 3, 1, -1, 0, -90.0, NodeKind::OO1, 1.0},
    {"M1", 1, -1, 1, 0, 0, -90.0, NodeKind::M1, 1.0, ArgumentRates::p},
    {"M3", 3, -3, 3, 0, 0, 0.0, NodeKind::M2, 1.5},
    {"MM", 0, 1, 0, -1, 0, 0.0, NodeKind::Mm, 1.0},
    {"MSM", 0, 1, -2, 1, 0, 0.0, NodeKind::Mm, 1.0},
    {"MF", 0, 2, 0, 0, 0, 0.0, NodeKind::Mf, 1.0},
    {"A7", 0, 3, 0, -1, 0, 0.0, NodeKind::Mf, 1.0},
    {"MF-IOS", 0, 2, 0, 0, 0, 0.0, NodeKind::None, 1.0},
    {"SA", 0, 0, 1, 0, 0, 0.0, NodeKind::None, 1.0},
    {"SA-IOS", 0, 0, 1, 0, -1, 0.0, NodeKind::None, 1.0},
    {"SSA", 0, 0, 2, 0, 0, 0.0, NodeKind::None, 1.0},
};

struct Term {
    int multiplier;
    std::string_view basic;
};
struct CompoundConstituent {
    std::string_view name;
    std::initializer_list<Term> terms;
};

// Compound constituents as combinations of basic ones. Each combination reproduces the
// speed of the harmonics file (checked by the tests).
const CompoundConstituent kCompound[] = {
    {"M4", {{2, "M2"}}},
    {"M6", {{3, "M2"}}},
    {"M8", {{4, "M2"}}},
    {"S4", {{2, "S2"}}},
    {"S6", {{3, "S2"}}},
    {"MK3", {{1, "M2"}, {1, "K1"}}},
    {"2MK3", {{2, "M2"}, {-1, "K1"}}},
    {"MN4", {{1, "M2"}, {1, "N2"}}},
    {"MS4", {{1, "M2"}, {1, "S2"}}},
    {"2SM2", {{2, "S2"}, {-1, "M2"}}},
    {"MSF", {{1, "S2"}, {-1, "M2"}}},
    {"2MK5", {{2, "M2"}, {1, "K1"}}},
    {"2MK6", {{2, "M2"}, {1, "K2"}}},
    {"2MN2", {{2, "M2"}, {-1, "N2"}}},
    {"2MN6", {{2, "M2"}, {1, "N2"}}},
    {"2MS6", {{2, "M2"}, {1, "S2"}}},
    {"2NM6", {{2, "N2"}, {1, "M2"}}},
    {"2SK5", {{2, "S2"}, {1, "K1"}}},
    {"2SM6", {{2, "S2"}, {1, "M2"}}},
    {"3MK7", {{3, "M2"}, {1, "K1"}}},
    {"3MN8", {{3, "M2"}, {1, "N2"}}},
    {"3MS2", {{3, "M2"}, {-2, "S2"}}},
    {"3MS4", {{3, "M2"}, {-1, "S2"}}},
    {"3MS8", {{3, "M2"}, {1, "S2"}}},
    {"M10", {{5, "M2"}}},
    {"M12", {{6, "M2"}}},
    {"MK4", {{1, "M2"}, {1, "K2"}}},
    {"MKS2", {{1, "M2"}, {1, "K2"}, {-1, "S2"}}},
    {"MNS2", {{1, "M2"}, {1, "N2"}, {-1, "S2"}}},
    {"MO3", {{1, "M2"}, {1, "O1"}}},
    {"MPS2", {{1, "M2"}, {1, "P1"}, {-1, "S1"}}},
    {"MSK6", {{1, "M2"}, {1, "S2"}, {1, "K2"}}},
    {"MSN2", {{1, "M2"}, {1, "S2"}, {-1, "N2"}}},
    {"MSN6", {{1, "M2"}, {1, "S2"}, {1, "N2"}}},
    {"NLK2", {{1, "N2"}, {1, "L2"}, {-1, "K2"}}},
    {"NO1", {{1, "N2"}, {-1, "O1"}}},
    {"OP2", {{1, "O1"}, {1, "P1"}}},
    {"KP1", {{1, "K2"}, {-1, "P1"}}},
    {"TK1", {{1, "T2"}, {-1, "K1"}}},
    {"RP1", {{1, "R2"}, {-1, "P1"}}},
    {"S3", {{3, "S1"}}},
    {"SK3", {{1, "S2"}, {1, "K1"}}},
    {"SK4", {{1, "S2"}, {1, "K2"}}},
    {"SN4", {{1, "S2"}, {1, "N2"}}},
    {"SNK6", {{1, "S2"}, {1, "N2"}, {1, "K2"}}},
    {"SO3", {{1, "S2"}, {1, "O1"}}},
    {"2PO1", {{2, "P1"}, {-1, "O1"}}},
    {"2NS2", {{2, "N2"}, {-1, "S2"}}},
    {"MLN2S2", {{1, "M2"}, {1, "L2"}, {1, "N2"}, {-2, "S2"}}},
    {"2ML2S2", {{2, "M2"}, {1, "L2"}, {-2, "S2"}}},
    {"SKM2", {{1, "S2"}, {1, "K2"}, {-1, "M2"}}},
    {"2MS2K2", {{2, "M2"}, {1, "S2"}, {-2, "K2"}}},
    {"MKL2S2", {{1, "M2"}, {1, "K2"}, {1, "L2"}, {-2, "S2"}}},
    {"M2(KS)2", {{1, "M2"}, {2, "K2"}, {-2, "S2"}}},
    {"2SN(MK)2", {{2, "S2"}, {1, "N2"}, {-1, "M2"}, {-1, "K2"}}},
    {"2KM(SN)2", {{2, "K2"}, {1, "M2"}, {-1, "S2"}, {-1, "N2"}}},
    {"NO3", {{1, "N2"}, {1, "O1"}}},
    {"2MLS4", {{2, "M2"}, {1, "L2"}, {-1, "S2"}}},
    {"ML4", {{1, "M2"}, {1, "L2"}}},
    {"N4", {{2, "N2"}}},
    {"SL4", {{1, "S2"}, {1, "L2"}}},
    {"MNO5", {{1, "M2"}, {1, "N2"}, {1, "O1"}}},
    {"2MO5", {{2, "M2"}, {1, "O1"}}},
    {"MSK5", {{1, "M2"}, {1, "S2"}, {1, "K1"}}},
    {"2MP5", {{2, "M2"}, {1, "P1"}}},
    {"3MP5", {{3, "M2"}, {-1, "P1"}}},
    {"MNK5", {{1, "M2"}, {1, "N2"}, {1, "K1"}}},
    {"2NMLS6", {{2, "N2"}, {1, "M2"}, {1, "L2"}, {-1, "S2"}}},
    {"MSL6", {{1, "M2"}, {1, "S2"}, {1, "L2"}}},
    {"2ML6", {{2, "M2"}, {1, "L2"}}},
    {"2MNLS6", {{2, "M2"}, {1, "N2"}, {1, "L2"}, {-1, "S2"}}},
    {"3MLS6", {{3, "M2"}, {1, "L2"}, {-1, "S2"}}},
    {"2MNO7", {{2, "M2"}, {1, "N2"}, {1, "O1"}}},
    {"2NMK7", {{2, "N2"}, {1, "M2"}, {1, "K1"}}},
    {"2MSO7", {{2, "M2"}, {1, "S2"}, {1, "O1"}}},
    {"MSKO7", {{1, "M2"}, {1, "S2"}, {1, "K2"}, {1, "O1"}}},
    {"2MSN8", {{2, "M2"}, {1, "S2"}, {1, "N2"}}},
    {"2(MS)8", {{2, "M2"}, {2, "S2"}}},
    {"2(MN)8", {{2, "M2"}, {2, "N2"}}},
    {"2MSL8", {{2, "M2"}, {1, "S2"}, {1, "L2"}}},
    {"4MLS8", {{4, "M2"}, {1, "L2"}, {-1, "S2"}}},
    {"3ML8", {{3, "M2"}, {1, "L2"}}},
    {"3MK8", {{3, "M2"}, {1, "K2"}}},
    {"2MSK8", {{2, "M2"}, {1, "S2"}, {1, "K2"}}},
    {"2M2NK9", {{2, "M2"}, {2, "N2"}, {1, "K1"}}},
    {"3MNK9", {{3, "M2"}, {1, "N2"}, {1, "K1"}}},
    {"4MK9", {{4, "M2"}, {1, "K1"}}},
    {"3MSK9", {{3, "M2"}, {1, "S2"}, {1, "K1"}}},
    {"4MN10", {{4, "M2"}, {1, "N2"}}},
    {"3MNS10", {{3, "M2"}, {1, "N2"}, {1, "S2"}}},
    {"4MS10", {{4, "M2"}, {1, "S2"}}},
    {"3MSL10", {{3, "M2"}, {1, "S2"}, {1, "L2"}}},
    {"3M2S10", {{3, "M2"}, {2, "S2"}}},
    {"4MSK11", {{4, "M2"}, {1, "S2"}, {1, "K1"}}},
    {"4MNS12", {{4, "M2"}, {1, "N2"}, {1, "S2"}}},
    {"5MS12", {{5, "M2"}, {1, "S2"}}},
    {"4MSL12", {{4, "M2"}, {1, "S2"}, {1, "L2"}}},
    {"4M2S12", {{4, "M2"}, {2, "S2"}}},
    {"3MKS2", {{3, "M2"}, {-1, "K2"}, {-1, "S2"}}},
    {"MSK2", {{1, "M2"}, {1, "S2"}, {-1, "K2"}}},
    {"MSP2", {{1, "M2"}, {1, "S1"}, {-1, "P1"}}},
    {"2MP3", {{2, "M2"}, {-1, "P1"}}},
    {"4MS4", {{4, "M2"}, {-2, "S2"}}},
    {"2MNS4", {{2, "M2"}, {1, "N2"}, {-1, "S2"}}},
    {"2MSK4", {{2, "M2"}, {1, "S2"}, {-1, "K2"}}},
    {"3MN4", {{3, "M2"}, {-1, "N2"}}},
    {"2MSN4", {{2, "M2"}, {1, "S2"}, {-1, "N2"}}},
    {"3MK5", {{3, "M2"}, {-1, "K1"}}},
    {"3MO5", {{3, "M2"}, {-1, "O1"}}},
    {"3MNS6", {{3, "M2"}, {1, "N2"}, {-1, "S2"}}},
    {"4MS6", {{4, "M2"}, {-1, "S2"}}},
    {"2MNU6", {{2, "M2"}, {1, "NU2"}}},
    {"3MSK6", {{3, "M2"}, {1, "S2"}, {-1, "K2"}}},
    {"MKNU6", {{1, "M2"}, {1, "K2"}, {1, "NU2"}}},
    {"3MSN6", {{3, "M2"}, {1, "S2"}, {-1, "N2"}}},
    {"2MNK8", {{2, "M2"}, {1, "N2"}, {1, "K2"}}},
    {"2(MS)N10", {{2, "M2"}, {2, "S2"}, {1, "N2"}}},
    {"MNUS2", {{1, "M2"}, {1, "NU2"}, {-1, "S2"}}},
    {"2MK2", {{2, "M2"}, {-1, "K2"}}},
};

const BasicConstituent* FindBasic(std::string_view name) {
    for (const auto& b : kBasic)
        if (b.name == name) return &b;
    return nullptr;
}

const CompoundConstituent* FindCompound(std::string_view name) {
    for (const auto& c : kCompound)
        if (c.name == name) return &c;
    return nullptr;
}

double BasicSpeed(const BasicConstituent& b) {
    return b.T * ArgumentRates::T + b.s * ArgumentRates::s + b.h * ArgumentRates::h + b.p * ArgumentRates::p +
           b.p1 * ArgumentRates::p1 + b.uRate;
}

// V0 (at the year start) + u (mid-year) unwrapped, and f.
void BasicTerms(const BasicConstituent& b, const YearAstronomy& y, double& v0PlusU, double& f) {
    const AstronomicalArguments& a = y.start;
    const double v0 = b.T * a.T + b.s * a.s + b.h * a.h + b.p * a.p + b.p1 * a.p1 + b.phaseDeg;
    const NodeCorrection c = NodeCorrectionFor(b.node, y.midYear);
    v0PlusU = v0 + b.nodePower * c.uDeg;
    f = std::pow(c.f, b.nodePower);
}

double Wrap360(double deg) {
    double r = std::fmod(deg, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

}  // namespace

YearAstronomy::YearAstronomy(int y)
    : year(y),
      start(AstronomicalArgumentsAt(JulianDayFromSeconds(SecondsFromCivil(y, 1, 1, 0.0)))),
      midYear(LunarOrbitTermsAt(AstronomicalArgumentsAt(JulianDayFromSeconds(SecondsFromCivil(y, 7, 2, 0.0))))) {}

bool ConstituentTable::IsDefined(std::string_view name) {
    return FindBasic(name) != nullptr || FindCompound(name) != nullptr;
}

std::optional<double> ConstituentTable::DefinitionSpeed(std::string_view name) {
    if (const auto* b = FindBasic(name)) return BasicSpeed(*b);
    if (const auto* c = FindCompound(name)) {
        double speed = 0.0;
        for (const Term& t : c->terms) speed += t.multiplier * BasicSpeed(*FindBasic(t.basic));
        return speed;
    }
    return std::nullopt;
}

std::optional<EquilibriumTerms> ConstituentTable::Compute(std::string_view name, const YearAstronomy& year) {
    double v = 0.0;
    double f = 1.0;
    if (const auto* b = FindBasic(name)) {
        BasicTerms(*b, year, v, f);
    } else if (const auto* c = FindCompound(name)) {
        for (const Term& t : c->terms) {
            double bv = 0.0;
            double bf = 1.0;
            BasicTerms(*FindBasic(t.basic), year, bv, bf);
            v += t.multiplier * bv;
            f *= std::pow(bf, std::abs(t.multiplier));
        }
    } else {
        return std::nullopt;
    }
    return EquilibriumTerms{Wrap360(v), f};
}

std::optional<EquilibriumTerms> ConstituentTable::Compute(std::string_view name, int year) {
    return Compute(name, YearAstronomy(year));
}

}  // namespace tide
