// The cyclone reader: schema, refusals of markup we do not take, impossible values,
// and where a storm is at a time.
#include <gtest/gtest.h>

#include <fstream>

#include "GribFixtures.h"
#include "platform/weatherengine/CycloneSet.h"

using namespace weatherengine;

namespace {

// ALPHA's points lie 12 hours and two degrees of longitude apart, so the values halfway can be
// worked out by hand. BETA has one point with just time, lat and lon: the other point attributes
// may be left out.
const char* kTwoStorms = R"(<?xml version="1.0" encoding="UTF-8"?>
<cyclones>
  <cyclone name="ALPHA" wmoHeader="WTNT31 KNHC" category="3">
    <point observation="3" time="2026-09-01T00:00:00Z" lat="20" lon="-60" course="270" speed="5" wind="40" gust="50"/>
    <point observation="2" time="2026-09-01T12:00:00Z" lat="20" lon="-62" course="280" speed="7" wind="44" gust="56"/>
  </cyclone>
  <cyclone name="BETA">
    <point time="2026-09-02T00:00:00+02:00" lat="-15" lon="179.5"/>
  </cyclone>
</cyclones>
)";

std::shared_ptr<const CycloneSet> Parse(const std::string& text, HRESULT* hr) { return CycloneSet::Parse(text, hr); }

// The time is fixed and valid, so a case differs from a good file only in the attributes it
// passes. lat and lon must be among them for the point to be complete.
std::string OnePoint(const std::string& attributes) {
    return "<cyclones><cyclone name=\"X\"><point time=\"2026-09-01T00:00:00Z\" " + attributes +
           "/></cyclone></cyclones>";
}

}  // namespace

TEST(CycloneSet, ReadsStormsAndFindsThemAtATime) {
    HRESULT hr = E_FAIL;
    const auto set = Parse(kTwoStorms, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->Storms().size(), 2u);
    const double t0 = OleDateFromCalendar(2026, 9, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(set->FirstTime(), t0);
    // BETA's time is given at +02:00: 22:00 UTC the day before.
    EXPECT_NEAR(set->Storms()[1].points[0].time, t0 + 22.0 / 24, 1e-9);
    // The latest time over both storms: BETA's 22:00 UTC lies after ALPHA's last point at 12:00.
    EXPECT_NEAR(set->LastTime(), t0 + 22.0 / 24, 1e-9);

    // Halfway along ALPHA's track: interpolated position and values.
    const auto fix = set->Find(t0 + 0.25, 20, -61, 0.7);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->storm->name, "ALPHA");
    // Neither neighbour's code (3 and 2): a position between two points is reported as observation
    // 4.
    EXPECT_EQ(fix->point.observation, 4);
    EXPECT_NEAR(fix->point.longitude, -61, 1e-9);
    // A quarter of a day is 06:00, halfway from 00:00 to 12:00, hence (5 + 7) / 2 = 6 for the
    // speed and (270 + 280) / 2 = 275 for the course.
    EXPECT_NEAR(*fix->point.speed, 6, 1e-9);
    EXPECT_NEAR(*fix->point.course, 275, 1e-9);
    // At a point's own time, its own code.
    EXPECT_EQ(set->Find(t0, 20, -60, 0.7)->point.observation, 3);
    // The hit radius is in degrees.
    EXPECT_TRUE(set->Find(t0 + 0.25, 20.69, -61, 0.7));
    // The interpolated centre is at 20 N, 61 W, so 0.69 degrees north of it is a hit and 0.71 a
    // miss.
    EXPECT_FALSE(set->Find(t0 + 0.25, 20.71, -61, 0.7));
    // Outside a storm's time span there is no storm.
    EXPECT_FALSE(set->Find(t0 + 0.51, 20, -62, 0.7));
    // Across the 180th meridian.
    EXPECT_TRUE(set->Find(t0 + 22.0 / 24, -15, -179.9, 0.7));
}

// Markup or attributes that do not fit the schema give the format error, and readable numbers
// outside their range the values error. The course range is half open: 359.9 passes, 360 does not.
TEST(CycloneSet, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        HRESULT expected;
    };
    const Case cases[] = {
        {"not XML", "hello", WE_E_CYCLONE_FORMAT},
        {"empty", "", WE_E_CYCLONE_FORMAT},
        {"other root", "<storms/>", WE_E_CYCLONE_FORMAT},
        {"point without position", OnePoint("lat=\"1\""), WE_E_CYCLONE_FORMAT},
        {"number that is no number", OnePoint("lat=\"north\" lon=\"1\""), WE_E_CYCLONE_FORMAT},
        {"unknown attribute", OnePoint("lat=\"1\" lon=\"1\" colour=\"red\""), WE_E_CYCLONE_FORMAT},
        {"storm without points", "<cyclones><cyclone name=\"X\"/></cyclones>", WE_E_CYCLONE_FORMAT},
        {"internal entity",
         "<!DOCTYPE cyclones [<!ENTITY a \"aaaaaaaaaa\">]><cyclones><cyclone name=\"&a;\">"
         "<point time=\"2026-09-01T00:00:00Z\" lat=\"1\" lon=\"1\"/></cyclone></cyclones>",
         WE_E_CYCLONE_FORMAT},
        {"external entity",
         "<!DOCTYPE cyclones [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><cyclones><cyclone name=\"&e;\">"
         "<point time=\"2026-09-01T00:00:00Z\" lat=\"1\" lon=\"1\"/></cyclone></cyclones>",
         WE_E_CYCLONE_FORMAT},
        {"latitude beyond the pole", OnePoint("lat=\"95\" lon=\"1\""), WE_E_CYCLONE_VALUES},
        {"longitude beyond 360", OnePoint("lat=\"5\" lon=\"361\""), WE_E_CYCLONE_VALUES},
        {"negative speed", OnePoint("lat=\"5\" lon=\"1\" speed=\"-1\""), WE_E_CYCLONE_VALUES},
        {"infinite wind", OnePoint("lat=\"5\" lon=\"1\" wind=\"INF\""), WE_E_CYCLONE_VALUES},
        {"course of 360", OnePoint("lat=\"5\" lon=\"1\" course=\"360\""), WE_E_CYCLONE_VALUES},
        {"no storm in effect", "<cyclones/>", WE_S_NO_CYCLONES},
        {"a good point", OnePoint("lat=\"5\" lon=\"1\" course=\"359.9\" gust=\"0\""), S_OK},
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        const auto set = Parse(c.text, &hr);
        EXPECT_EQ(hr, c.expected) << c.name;
        // A set comes with S_OK alone. WE_S_NO_CYCLONES also leaves the pointer null, so callers
        // must test the pointer or compare with S_OK.
        EXPECT_EQ(set != nullptr, c.expected == S_OK) << c.name;
    }
}

TEST(CycloneSet, FileResults) {
    weathertest::TempDir dir;
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before Load opens it.
    std::ofstream(dir / "a.cyclones.xml") << kTwoStorms;
    HRESULT hr = E_FAIL;
    EXPECT_TRUE(CycloneSet::Load(dir / "a.cyclones.xml", &hr));
    EXPECT_EQ(hr, S_OK);
    // hr still holds S_OK from the load above, so the next check also proves that a failed load
    // overwrites it.
    EXPECT_FALSE(CycloneSet::Load(dir / "none.cyclones.xml", &hr));
    EXPECT_EQ(hr, WE_E_FILE_NOT_FOUND);
}
