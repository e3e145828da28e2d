// RTZ route files: a round trip keeps the route and passes xmllint; damaged files store
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mariner/StoredRoutes.h"
#include "mariner/exchange/ListFile.h"
#include "mariner/exchange/RtzFile.h"
#include "tests/mariner/exchange/ExchangeTestSupport.h"
#include "tests/mariner/exchange/PeerTools.h"

namespace {

// Import options limited to routes, so the list file and the RTZ file are both read for routes
// alone.
ExchangeKinds Routes() {
    ExchangeKinds k;
    k.routes = true;
    return k;
}

// A route point's values with the route defaults put in for 0.
struct Leg {
    // Positions are in the store's integer units, not degrees. The defaulted comparison takes in
    // each field, and the round trip compares them one by one so a failure names the value that
    // moved.
    std::int32_t lat, lon;
    int lane, speed, turn, legType;
    std::string text;
    bool operator==(const Leg&) const = default;
};

}  // namespace

class RtzFileTest : public ExchangeFixture {
protected:
    // Builds the comparable form of a stored route. The first point also carries the route-wide
    // defaults, and at(0) throws on a route without points, which fails the test instead of
    // comparing two empty lists.
    std::vector<Leg> Legs(std::uint32_t id) {
        std::vector<Leg> out;
        const auto points = store.ReadPoints(id);
        const int lane = points.at(0).values[kRouteDefaultLane], turn = points.at(0).values[kRouteTurnRadius],
                  speed = points.at(0).values[kRouteDefaultSpeed];
        for (const MarinerObjectPoint& p : points) {
            // Numbers from kFirstExtraPointNumber upward are not waypoints, so they get no leg.
            if (p.number >= kFirstExtraPointNumber) continue;
            // A stored 0 means "use the route default": with a default lane of 50, a point holding
            // 0 and one holding 50 give equal legs. Without this, a file that spells the default
            // out would look changed.
            auto eff = [](int v, int d) { return v != 0 ? v : d; };
            // The first point's turn slot is the default itself, so it is taken as it stands. Of
            // the leg type only the low byte is compared.
            out.push_back({p.lat, p.lon, eff(p.values[kRouteLane], lane), eff(p.values[kRouteSpeed], speed),
                           out.empty() ? turn : eff(p.values[kRouteTurnRadius], turn), p.values[kRouteLegType] & 0xFF,
                           store.ReadText(id, p.number)});
        }
        // The last point's leg leads nowhere: RTZ has no place for it.
        if (!out.empty()) out.back().lane = out.back().speed = out.back().legType = 0;
        return out;
    }
};

TEST_F(RtzFileTest, RoundTripKeepsTheRouteAndPassesXmllint) {
    ListImportOptions options;
    options.kinds = Routes();
    ImportedObjectStore imported(store);
    ExchangeCounts counts;
    ASSERT_TRUE(ImportListFile(std::filesystem::path(EXCHANGE_TEST_DATA) / "harbour.lst", options, imported, counts));
    const auto routes = Headers(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_EQ(NewestRouteId(store, 0), routes[0].id);
    // Taken before the route is deleted below, since Legs reads from the store.
    const std::vector<Leg> before = Legs(routes[0].id);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[2].legType, 1) << "the fixture has a great-circle leg";

    const std::filesystem::path rtz = folder.Path() / "route.rtz";
    ASSERT_TRUE(WriteRtzFile(store, routes[0].id, rtz));
    // Without xmllint on the machine only this check is left out; the round trip still runs.
    if (ToolInstalled("xmllint")) {
        int status = 0;
        const std::string out = RunCommand("xmllint --noout " + Quoted(rtz.string()) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
    }
    // The original has to go first, so that the single route found after the import can only come
    // from the RTZ file.
    store.DeleteObject(kObjectRoute, routes[0].id);

    ImportedObjectStore again(store);
    std::string error;
    ASSERT_TRUE(ImportRtzFile(rtz, Routes(), again, counts, &error)) << error;
    EXPECT_EQ(counts.routes, 1);
    const auto back = Headers(kObjectRoute);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(HeaderName(back[0]), "Harbour approach");
    const std::vector<Leg> after = Legs(back[0].id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // Positions pass through decimal degrees as text, so one stored unit of rounding is
        // allowed. The other values must come back exactly.
        EXPECT_NEAR(after[i].lat, before[i].lat, 1);
        EXPECT_NEAR(after[i].lon, before[i].lon, 1);
        EXPECT_EQ(after[i].lane, before[i].lane);
        EXPECT_EQ(after[i].speed, before[i].speed);
        EXPECT_EQ(after[i].turn, before[i].turn);
        EXPECT_EQ(after[i].legType, before[i].legType);
        EXPECT_EQ(after[i].text, before[i].text);
    }

    // Written again from the imported route, the file is the same.
    const std::filesystem::path rtz2 = folder.Path() / "again.rtz";
    ASSERT_TRUE(WriteRtzFile(store, back[0].id, rtz2));
    std::ifstream a(rtz), b(rtz2);
    const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(first, second);
}

// The import's return value and what it stores are separate matters: a file with no waypoints, or
// with only a latitude of 91, is read successfully and still leaves the store empty.
TEST_F(RtzFileTest, BadFilesStoreNothing) {
    const std::string head = R"(<?xml version="1.0"?><route xmlns="http://www.cirm.org/RTZ/1/0" version="1.0">)";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"cut off", head + R"(<routeInfo routeName="R"/><waypoints><waypoint id="1"><position lat="59" lon="10"/>)",
         false},
        {"no route", R"(<?xml version="1.0"?><gpx/>)", false},
        {"no waypoints", head + R"(<routeInfo routeName="R"/></route>)", true},
        {"positions outside",
         head + R"(<waypoints><waypoint id="1"><position lat="91" lon="10"/></waypoint>)"
                R"(</waypoints></route>)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh import wrapper and fresh counts for each case; the store beneath is shared, so
        // anything stored by an earlier case would show up in the later ones too.
        ImportedObjectStore imported(store);
        ExchangeCounts counts;
        EXPECT_EQ(ImportRtzFile(WriteFile("bad.rtz", c.text), Routes(), imported, counts), c.ok);
        EXPECT_TRUE(AllHeaders().empty());
    }
    EXPECT_FALSE(WriteRtzFile(store, 12345, folder.Path() / "none.rtz")) << "no such route";
}
