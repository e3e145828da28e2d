// Our equilibrium arguments and node factors against the harmonics file's own tables
// (years 1700 to 2100), and the extrapolation used for the constituents we do not define.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TideTestSupport.h"
#include "platform/tide/ConstituentTable.h"
#include "platform/tide/TideAstronomy.h"
#include "platform/tide/TideTime.h"

namespace {

double AngleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return std::fabs(d);
}

TEST(ConstituentTable, AstronomicalArgumentsAtKnownMoments) {
    // 1900 January 0.5 is the polynomials' origin; one Julian year later each mean
    // longitude has advanced by its yearly rate.
    const auto origin = tide::AstronomicalArgumentsAt(2415020.0);
    EXPECT_NEAR(origin.s, 270.434164, 1e-9);
    EXPECT_NEAR(origin.h, 279.696678, 1e-9);
    EXPECT_NEAR(origin.N, 259.183275, 1e-9);
    EXPECT_NEAR(origin.T, 0.0, 1e-9);  // noon UT: the mean sun on the meridian
    const auto midnight =
        tide::AstronomicalArgumentsAt(tide::JulianDayFromSeconds(tide::SecondsFromCivil(2024, 3, 1, 0.0)));
    EXPECT_NEAR(midnight.T, 180.0, 1e-6);
    // The inclination of the moon's orbit to the equator swings between 18.3 and 28.6
    // degrees with the node.
    const auto atNode0 = tide::LunarOrbitTermsAt({0, 0, 0, 0, 0.0, 0});
    const auto atNode180 = tide::LunarOrbitTermsAt({0, 0, 0, 0, 180.0, 0});
    EXPECT_NEAR(atNode0.I * 180.0 / M_PI, 23.452 + 5.145, 1e-9);
    EXPECT_NEAR(atNode180.I * 180.0 / M_PI, 23.452 - 5.145, 1e-9);
    EXPECT_NEAR(atNode0.nu, 0.0, 1e-12);
    EXPECT_NEAR(atNode0.xi, 0.0, 1e-12);
}

TEST(ConstituentTable, DefinitionsReproduceTheFileSpeeds) {
    TIDE_REQUIRE_HARMONICS(db);
    int defined = 0;
    for (const auto& c : db->Constituents()) {
        const auto speed = tide::ConstituentTable::DefinitionSpeed(c.name);
        if (!speed) continue;
        ++defined;
        EXPECT_NEAR(*speed, c.speedDeg, 2e-6) << c.name;
    }
    // The main constituents of every station are among the defined ones.
    for (const char* name :
         {"M2", "S2", "N2", "K1", "O1", "K2", "P1", "Q1", "M4", "MS4", "SA", "SSA", "MSF", "L2", "2N2"})
        EXPECT_TRUE(tide::ConstituentTable::IsDefined(name)) << name;
    EXPECT_FALSE(tide::ConstituentTable::IsDefined("XYZ9"));
    EXPECT_FALSE(tide::ConstituentTable::Compute("XYZ9", 2024).has_value());
    EXPECT_GT(defined, 150);
}

// Computed V0 + u and f agree with the file's tables over their whole range, so that the
// same computation can be trusted beyond it.
TEST(ConstituentTable, ComputedTermsAgreeWithTheFileTables) {
    TIDE_REQUIRE_HARMONICS(db);
    const auto& constituents = db->Constituents();
    for (int year = db->FirstTableYear(); year <= db->LastTableYear(); year += 9) {
        const tide::YearAstronomy astronomy(year);
        for (std::size_t i = 0; i < constituents.size(); ++i) {
            const auto computed = tide::ConstituentTable::Compute(constituents[i].name, astronomy);
            if (!computed) continue;
            const auto table = db->TableTerms(static_cast<int>(i), year);
            EXPECT_LT(AngleDifference(computed->equilibriumDeg, table.equilibriumDeg), 0.5)
                << constituents[i].name << " " << year;
            // M1's node factor comes from a different approximation in the file's source.
            const double fTolerance = constituents[i].name == "M1" ? 0.05 : 0.01;
            EXPECT_NEAR(computed->nodeFactor, table.nodeFactor, fTolerance) << constituents[i].name << " " << year;
        }
    }
}

// The year terms used for prediction: ours where defined, the tables else, and outside
// the tables an analogue year. The undefined constituents that stations of the file use
// are checked against the tables by leaving the year itself out.
TEST(ConstituentTable, AnalogueYearTermsStayCloseToTheTables) {
    TIDE_REQUIRE_HARMONICS(db);
    const auto& constituents = db->Constituents();
    std::vector<bool> used(constituents.size(), false);
    for (const auto& s : db->Stations())
        for (const auto& c : s.constants) used[c.constituent] = true;
    int checked = 0;
    for (int year : {1750, 1901, 2024, 2099}) {
        for (std::size_t i = 0; i < constituents.size(); ++i) {
            if (constituents[i].defined || !used[i]) continue;
            ++checked;
            const auto analogue = db->AnalogueTerms(static_cast<int>(i), year);
            const auto table = db->TableTerms(static_cast<int>(i), year);
            EXPECT_LT(AngleDifference(analogue.equilibriumDeg, table.equilibriumDeg), 1.5)
                << constituents[i].name << " " << year;
            EXPECT_NEAR(analogue.nodeFactor, table.nodeFactor, 0.05) << constituents[i].name << " " << year;
        }
    }
    EXPECT_GT(checked, 0);
    const auto in = db->YearTerms(2024);
    const auto out = db->YearTerms(2150);
    ASSERT_EQ(in->size(), constituents.size());
    ASSERT_EQ(out->size(), constituents.size());
    for (std::size_t i = 0; i < constituents.size(); ++i) {
        EXPECT_TRUE(std::isfinite((*out)[i].equilibriumDeg)) << constituents[i].name;
        EXPECT_GT((*out)[i].nodeFactor, 0.0) << constituents[i].name;
    }
}

}  // namespace
