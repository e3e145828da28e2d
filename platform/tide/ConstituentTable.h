#pragma once
// Definitions of the tidal constituents by name, and their equilibrium arguments and
// node factors for any year.
//
// A basic constituent has an equilibrium argument V = a T + b s + c h + d p + e p1 + phase
// and a node correction family; a compound (shallow-water) constituent is an integer
// combination of basic ones (V and u add with their multipliers, f multiplies with the
// absolute multiplier as power), e.g. 2MK5 = 2 M2 + K1.
//
// Year terms follow the usual convention of harmonic constant files: V0 + u is the
// equilibrium argument at January 1st 00:00 UTC of the year plus the phase correction u at
// mid-year (July 2nd 00:00 UTC), and f is the node factor at mid-year.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/tide/TideAstronomy.h"

namespace tide {

struct EquilibriumTerms {
    double equilibriumDeg = 0.0;  // V0 + u, [0, 360) (degrees)
    double nodeFactor = 1.0;      // f
};

// The astronomical quantities of one year, computed once and shared by all constituents.
struct YearAstronomy {
    explicit YearAstronomy(int year);
    int year;
    AstronomicalArguments start;  // January 1st 00:00 UTC
    LunarOrbitTerms midYear;      // July 2nd 00:00 UTC
};

class ConstituentTable {
public:
    // True when the name (as the harmonics file spells it, e.g. "M2", "2MK5", "MSF") has a
    // definition here.
    static bool IsDefined(std::string_view name);
    // The speed implied by the definition (degrees per mean solar hour); none when undefined.
    // The harmonics file's own speed is what predictions use; this is a consistency check.
    static std::optional<double> DefinitionSpeed(std::string_view name);
    // V0 + u and f of the named constituent for the year; none when undefined.
    static std::optional<EquilibriumTerms> Compute(std::string_view name, const YearAstronomy& year);
    static std::optional<EquilibriumTerms> Compute(std::string_view name, int year);
};

}  // namespace tide
