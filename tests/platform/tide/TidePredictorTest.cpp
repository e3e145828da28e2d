// Predictions against an independent reference: tests/platform/tide/reference_tide.py
// computes the high and low waters of a month from the station's constants and the
// harmonics file's own yearly tables (libtcd), by the textbook sum and plain sampling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TideTestSupport.h"
#include "platform/tide/TidePredictor.h"
#include "platform/tide/TideTime.h"

namespace {

std::vector<tide::TideEvent> ReferenceExtremes(const tide::TideDatabase& db, const tide::TideStation& s, double from,
                                               double to) {
    // A name of this process's own: other test runs may compute the same station at once.
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() /
        ("tide_reference_" + std::to_string(::getpid()) + "_" + std::to_string(s.recordNumber) + ".txt");
    {
        std::ofstream out(input);
        out.precision(17);
        const double scale = s.units == tide::LevelUnits::Feet ? tide::kMetresPerFoot : 1.0;
        out << "range " << from << " " << to << "\n";
        out << "datum " << s.datum << "\nscale " << scale << "\nzone " << s.zoneOffsetHours << "\n";
        for (const auto& c : s.constants) {
            out << "c " << db.Constituents()[c.constituent].speedDeg << " " << c.amplitude << " " << c.epochDeg;
            for (int y = tide::YearOfSeconds(from - 86400.0); y <= tide::YearOfSeconds(to + 86400.0); ++y) {
                const auto t = db.TableTerms(c.constituent, y);
                out << " " << y << ":" << t.equilibriumDeg << ":" << t.nodeFactor;
            }
            out << "\n";
        }
    }
    const std::string command = "python3 " TIDE_TEST_DIR "/reference_tide.py " + input.string();
    std::vector<tide::TideEvent> events;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return events;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string kind;
        tide::TideEvent e;
        if (in >> kind >> e.seconds >> e.value) {
            e.high = kind == "H";
            events.push_back(e);
        }
    }
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << "reference script failed (is python3 installed?): " << command;
    std::filesystem::remove(input);
    return events;
}

// Every event of `a` inside the margin has one of the same kind in `b` within 5 minutes
// and 0.05 m (or knots).
void ExpectMatched(const std::vector<tide::TideEvent>& a, const std::vector<tide::TideEvent>& b, double from, double to,
                   const std::string& what) {
    for (const auto& e : a) {
        if (e.seconds < from + 3600.0 || e.seconds >= to - 3600.0) continue;
        const tide::TideEvent* match = nullptr;
        for (const auto& f : b)
            if (f.high == e.high && std::fabs(f.seconds - e.seconds) <= 300.0) match = &f;
        ASSERT_NE(match, nullptr) << what << ": no counterpart for " << (e.high ? "high" : "low") << " at "
                                  << e.seconds;
        EXPECT_NEAR(match->value, e.value, 0.05) << what << " at " << e.seconds;
    }
}

TEST(TidePredictor, MonthAgreesWithTheIndependentReference) {
    TIDE_REQUIRE_HARMONICS(db);
    struct Case {
        const char* station;
        int year, month;
    };
    const Case cases[] = {
        {"Boston, Boston Harbor, Massachusetts", 2024, 3},
        {"San Francisco, San Francisco Bay, California", 2024, 7},
        {"Honolulu, Honolulu Harbor, Oahu Island, Hawaii", 2025, 12},                // runs into the next year
        {"Anchorage, Knik Arm, Cook Inlet, Alaska", 2026, 9},                        // large range, shallow-water terms
        {"Baltimore Harbor Approach (off Sandy Point), Maryland Current", 2024, 5},  // stream, epochs in EST
    };
    for (const Case& c : cases) {
        const tide::TideStation* s = db->FindByName(c.station);
        ASSERT_NE(s, nullptr) << c.station;
        const double from = tide::SecondsFromCivil(c.year, c.month, 1, 0.0);
        const double to = from + 31.0 * 86400.0;
        tide::TidePredictor predictor(db, *s);
        const auto ours = predictor.Extremes(from, to);
        const auto reference = ReferenceExtremes(*db, *s, from, to);
        ASSERT_GT(reference.size(), 50u) << c.station;
        ExpectMatched(ours, reference, from, to, std::string(c.station) + " (ours)");
        ExpectMatched(reference, ours, from, to, std::string(c.station) + " (reference)");
        for (std::size_t i = 1; i < ours.size(); ++i) {
            EXPECT_LT(ours[i - 1].seconds, ours[i].seconds) << c.station;
            EXPECT_NE(ours[i - 1].high, ours[i].high) << c.station << ": highs and lows alternate";
        }
    }
}

// Beyond the file's tables (they end in 2100) the astronomy carries on: the step at the
// new year 2101 (node factors and phases are per year) is no larger than the steps
// between the table years, and 2150 gives the same kind of tide as today.
TEST(TidePredictor, PredictsFarBeyondTheFileTables) {
    TIDE_REQUIRE_HARMONICS(db);
    const tide::TideStation* s = db->FindByName("Anchorage, Knik Arm, Cook Inlet, Alaska");
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(db->HasTableYear(2150));
    tide::TidePredictor predictor(db, *s);
    const auto stepAt = [&](int year) {
        const double newYear = tide::SecondsFromCivil(year, 1, 1, 0.0);
        return std::fabs(predictor.ValueAt(newYear) - predictor.ValueAt(newYear - 1.0));
    };
    double largestInTables = 0.0;
    for (int year = 2085; year <= db->LastTableYear(); ++year)
        largestInTables = std::max(largestInTables, stepAt(year));
    EXPECT_LE(stepAt(db->LastTableYear() + 1), largestInTables + 0.02);

    const auto today =
        predictor.Extremes(tide::SecondsFromCivil(2024, 6, 1, 0.0), tide::SecondsFromCivil(2024, 7, 1, 0.0));
    const auto later =
        predictor.Extremes(tide::SecondsFromCivil(2150, 6, 1, 0.0), tide::SecondsFromCivil(2150, 7, 1, 0.0));
    ASSERT_FALSE(today.empty());
    EXPECT_NEAR(static_cast<double>(later.size()), static_cast<double>(today.size()), 4.0);
    double highest = -1e9, lowest = 1e9;
    for (const auto& e : today) {
        highest = std::max(highest, e.value);
        lowest = std::min(lowest, e.value);
    }
    for (const auto& e : later) {
        EXPECT_TRUE(std::isfinite(e.value));
        EXPECT_LT(e.value, highest + 1.5);
        EXPECT_GT(e.value, lowest - 1.5);
    }
}

// A subordinate station's high and low waters are its reference's, moved by its time
// corrections and scaled and shifted by its level corrections.
TEST(TidePredictor, SubordinateStationFollowsItsReference) {
    TIDE_REQUIRE_HARMONICS(db);
    const tide::TideStation* sub = nullptr;
    for (const auto& s : db->Stations())
        if (!s.reference && s.offsets.highTimeMinutes != s.offsets.lowTimeMinutes &&
            s.offsets.highLevelMultiply != 1.0) {
            sub = &s;
            break;
        }
    ASSERT_NE(sub, nullptr);
    const tide::TideStation* ref = db->FindByRecord(sub->referenceRecord);
    ASSERT_NE(ref, nullptr);
    const double from = tide::SecondsFromCivil(2024, 4, 1, 0.0);
    const double to = tide::SecondsFromCivil(2024, 4, 4, 0.0);
    tide::TidePredictor subPredictor(db, *sub);
    tide::TidePredictor refPredictor(db, *ref);
    const auto subEvents = subPredictor.Extremes(from, to);
    const auto refEvents = refPredictor.Extremes(from - 86400.0, to + 86400.0);
    ASSERT_FALSE(subEvents.empty());
    const double scale = sub->units == tide::LevelUnits::Feet ? tide::kMetresPerFoot : 1.0;
    for (const auto& e : subEvents) {
        const double minutes = e.high ? sub->offsets.highTimeMinutes : sub->offsets.lowTimeMinutes;
        const tide::TideEvent* origin = nullptr;
        for (const auto& r : refEvents)
            if (r.high == e.high && std::fabs(r.seconds + minutes * 60.0 - e.seconds) < 1.0) origin = &r;
        ASSERT_NE(origin, nullptr) << sub->name;
        const double multiply = e.high ? sub->offsets.highLevelMultiply : sub->offsets.lowLevelMultiply;
        const double add = e.high ? sub->offsets.highLevelAdd : sub->offsets.lowLevelAdd;
        EXPECT_NEAR(e.value, origin->value * multiply + add * scale, 1e-9);
        // The level at the event is the event's height; between events it stays within them.
        EXPECT_NEAR(subPredictor.ValueAt(e.seconds), e.value, 1e-6);
    }
    for (std::size_t i = 1; i < subEvents.size(); ++i) {
        const double mid = 0.5 * (subEvents[i - 1].seconds + subEvents[i].seconds);
        const double v = subPredictor.ValueAt(mid);
        EXPECT_LE(v, std::max(subEvents[i - 1].value, subEvents[i].value) + 1e-9);
        EXPECT_GE(v, std::min(subEvents[i - 1].value, subEvents[i].value) - 1e-9);
    }
}

TEST(TidePredictor, BadMomentsGiveNoValue) {
    TIDE_REQUIRE_HARMONICS(db);
    tide::TidePredictor predictor(db, *db->FindByName("Boston, Boston Harbor, Massachusetts"));
    EXPECT_TRUE(std::isnan(predictor.ValueAt(std::nan(""))));
    EXPECT_TRUE(predictor.Extremes(std::nan(""), 0.0).empty());
    EXPECT_TRUE(predictor.Extremes(1e9, 1e9 - 10.0).empty());
}

}  // namespace
