// The route-draft manager over a scripted engine: the engine's tables are ours (ports
// and passages from tests/routes/data/Routing), its routes and properties are scripted.
// One test drives our real engine on the demo chart.
#include "routes/CRoutesManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "../support/TempProgramFolder.h"
#include "ScriptedRouteEngine.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/SpatialIndex.h"
#include "platform/win/IniFile.h"

namespace {

using chartengine::TypedValue;
using routing::RouteTablePtr;

using testsupport::kRoutingData;
using testsupport::ScriptedEngine;

class CRoutesManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_shared<ScriptedEngine>();
        // The factory belongs to the class, not to a manager, so it has to be in place before a
        // test calls Init. It hands out the same engine_ that the test inspects, which is how the
        // tests see what the manager wrote.
        CRoutesManager::SetEngineFactory([this] { return std::pair<HRESULT, routing::RouteEnginePtr>{S_OK, engine_}; });
    }
    // The factory captures `this`, so it must not outlive the fixture. The empty function also
    // leaves later tests without the scripted engine.
    void TearDown() override { CRoutesManager::SetEngineFactory({}); }
    void WriteIni(const std::string& text) { std::ofstream(CRoutesManager::IniPath()) << text; }
    std::string IniValue(const std::string& section, const std::string& key) {
        return platform::IniFile(CRoutesManager::IniPath()).ReadString(section, key, "<none>");
    }
    static routing::RouteCataloguePtr Catalogue() { return std::make_shared<routing::RouteCatalogue>(); }
    // Takes degrees, latitude first, and stores chart units, as the manager expects in a stop.
    static TCRoutesStop Stop(int kind, double lat, double lon) {
        TCRoutesStop s;
        s.kind = kind;
        s.lat = geodesy::LatToUnits(lat);
        s.lon = geodesy::LonToUnits(lon);
        return s;
    }

    // Constructed with the fixture, hence before SetUp and before any use of IniPath, so the ini
    // file of each test lies in a temporary program folder.
    testsupport::TempProgramFolder folder_{"zavivu-croutes"};
    std::shared_ptr<ScriptedEngine> engine_;
};

TEST_F(CRoutesManagerTest, IniValuesKeepOrSwitchOptions) {
    struct Case {
        const char* name;
        const char* ini;
        bool inshore, rivers;
    };
    // The kept values are the defaults, inshore on and rivers off. The last case flips both, so it
    // cannot pass by leaving them alone; it also shows that a value other than 1, here 5, counts
    // as on.
    const Case cases[] = {
        {"-1 keeps", "[Config]\nUseInshore=-1\nUseRivers=-1\n", true, false},
        {"missing keeps", "[Config]\n", true, false},
        {"abc keeps", "[Config]\nUseInshore=abc\nUseRivers=abc\n", true, false},
        {"5 switches on, 0 off", "[Config]\nUseInshore=0\nUseRivers=5\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ini is written before the manager exists, and each case makes a new manager, so no
        // option carries over from the case before.
        WriteIni(c.ini);
        CRoutesManager m;
        ASSERT_EQ(m.Init(Catalogue()), S_OK);
        EXPECT_EQ(m.UseInshore(), c.inshore);
        EXPECT_EQ(m.UseRivers(), c.rivers);
        // The engine must agree with the member: property 1 carries the inshore option and
        // property 4 the rivers option, as 0 or 1.
        EXPECT_EQ(engine_->properties[1].AsInteger(), c.inshore ? 1 : 0);
        EXPECT_EQ(engine_->properties[4].AsInteger(), c.rivers ? 1 : 0);
    }
    // The file lives in the program folder.
    EXPECT_EQ(CRoutesManager::IniPath(), platform::ProgramFolder() / "CRoutes.ini");
}

TEST_F(CRoutesManagerTest, OptionsReachTheEngineInOrder) {
    CRoutesManager m;
    ASSERT_EQ(m.Init(Catalogue()), S_OK);
    // `puts` lists the property numbers in the order they were written. Init sends the four
    // switches first and property 0, the draught, last.
    EXPECT_EQ(engine_->puts, (std::vector<std::int32_t>{1, 3, 4, 5, 0}));
    EXPECT_EQ(engine_->properties[3].AsInteger(), 0);
    EXPECT_EQ(m.SetDraught(12.0), S_OK);
    EXPECT_DOUBLE_EQ(engine_->properties[0].AsReal(), 12.0);
    EXPECT_EQ(engine_->properties[0].Type(), chartengine::VT_R8);
    // Ignoring the draught is done by sending 0.0 as the draught; property 3 is not used for it
    // and stays 0.
    EXPECT_TRUE(m.SetIgnoreDraft(true));
    EXPECT_DOUBLE_EQ(engine_->properties[0].AsReal(), 0.0);
    EXPECT_EQ(engine_->properties[3].AsInteger(), 0);
    EXPECT_EQ(IniValue("Config", "IgnoreDraft"), "1");

    EXPECT_TRUE(m.SetUseRivers(true));
    EXPECT_EQ(IniValue("Config", "UseRivers"), "1");
    // A value the engine does not take back: false, kept in the member, not saved.
    engine_->readBackWrong = true;
    EXPECT_FALSE(m.SetUseDeepwater(true));
    EXPECT_TRUE(m.UseDeepwater());
    EXPECT_EQ(IniValue("Config", "UseDeepwater"), "0");
}

TEST_F(CRoutesManagerTest, NothingWorksBeforeInit) {
    CRoutesManager m;
    std::vector<std::string> countries;
    std::vector<TCRoutesPassage> passages;
    const UnitPoint a{1, 1}, b{2, 2};
    // Without Init the calls that need the engine's tables answer OLE_E_BLANK, whereas
    // ApplyOptions answers E_POINTER; a caller that tests for one exact code must know which
    // applies.
    EXPECT_EQ(m.GetCountries(&countries), OLE_E_BLANK);
    EXPECT_EQ(m.GetPassages(&passages), OLE_E_BLANK);
    EXPECT_EQ(m.AddRestriction(&a, &b), OLE_E_BLANK);
    EXPECT_EQ(m.DeleteLastRestriction(), OLE_E_BLANK);
    EXPECT_EQ(m.SelectPassage(0), OLE_E_BLANK);
    EXPECT_FALSE(m.SetUseInshore(false)) << "nothing to read back without an engine";
    EXPECT_EQ(m.ApplyOptions(), E_POINTER);
    EXPECT_EQ(m.Init(nullptr), E_POINTER);
}

TEST_F(CRoutesManagerTest, PortsCountriesAndDetails) {
    CRoutesManager m;
    ASSERT_EQ(m.Init(Catalogue()), S_OK);
    std::vector<std::string> countries;
    ASSERT_EQ(m.GetCountries(&countries), S_OK);
    // Each country appears once, in name order, however many ports it has.
    EXPECT_EQ(countries, (std::vector<std::string>{"Norway", "Sweden", "United Kingdom"}));

    const auto names = [](const std::vector<TCRoutesPort>& ports) {
        std::vector<std::string> out;
        for (const auto& p : ports) out.push_back(p.name);
        return out;
    };
    std::vector<TCRoutesPort> ports;
    // A country: its routable ports in name order (Berlevag is not routable).
    ASSERT_EQ(m.GetPorts(&ports, "Norway", ""), S_OK);
    EXPECT_EQ(names(ports), (std::vector<std::string>{"Arendal", "Bergen"}));
    // A three-letter name text: the routable ports it lets through, any country.
    ASSERT_EQ(m.GetPorts(&ports, "", "Ber"), S_OK);
    EXPECT_EQ(names(ports), (std::vector<std::string>{"Bergby", "Bergen", "Berwick"}));
    // An unknown country is a failure, not an empty list.
    EXPECT_EQ(m.GetPorts(&ports, "Nowhere", ""), E_FAIL);

    TCRoutesPortDetails d;
    ASSERT_EQ(m.GetPortDetails("Bergen", &d), S_OK);
    EXPECT_EQ(d.country, "Norway");
    EXPECT_DOUBLE_EQ(d.maxDepth, 12.5);
    EXPECT_EQ(d.size, 8);
    EXPECT_EQ(d.web, "https://bergen.example");
    EXPECT_TRUE(d.fixedCranes);
    EXPECT_FALSE(d.mobileCranes);
    EXPECT_TRUE(d.pilotageCompulsory);
    EXPECT_NEAR(geodesy::UnitsToDegrees(d.lat), 60.394, 1e-6);
    // A port that is not found gives S_FALSE, which SUCCEEDED() accepts, and leaves the output as
    // it was. Callers have to compare with S_OK before they use the details. An empty name is a
    // different case and gives E_INVALIDARG.
    TCRoutesPortDetails untouched;
    untouched.country = "kept";
    EXPECT_EQ(m.GetPortDetails("Atlantis", &untouched), S_FALSE);
    EXPECT_EQ(untouched.country, "kept");
    EXPECT_EQ(m.GetPortDetails("", &d), E_INVALIDARG);
}

TEST_F(CRoutesManagerTest, PassagesFollowTheIni) {
    // North Gate (0) is open in the engine, South Gate (1) closed; the bad line is skipped.
    WriteIni("[Passages]\n0=0\n");
    CRoutesManager m;
    ASSERT_EQ(m.Init(Catalogue()), S_OK);
    std::vector<TCRoutesPassage> passages;
    ASSERT_EQ(m.GetPassages(&passages), S_OK);
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0].name, "North Gate");
    EXPECT_FALSE(passages[0].allowed) << "closed by the ini";
    EXPECT_EQ(passages[1].name, "South Gate");
    EXPECT_FALSE(passages[1].allowed) << "no key: as the engine has it";
    RouteTablePtr t;
    engine_->PassageTable(&t);
    TypedValue closed;
    t->Move(0);
    // Column 1 of the passage table holds the closed flag, so its sense is opposite to `allowed`
    // and to the ini: "0=0" in the ini shows up here as 1.
    t->GetField(TypedValue::Integer(chartengine::VT_I4, 1), &closed);
    EXPECT_EQ(closed.AsInteger(), 1) << "the engine closed it too";

    // Opening a passage is saved at once under its number, as "1". A number that is not in the
    // table fails.
    EXPECT_EQ(m.SetPassageEnabled(1, true), S_OK);
    EXPECT_EQ(IniValue("Passages", "1"), "1");
    EXPECT_EQ(m.SetPassageEnabled(5, true), E_FAIL);

    EXPECT_EQ(m.SelectPassage(0), S_OK);
    EXPECT_TRUE(m.PassageGeometryShown());
    EXPECT_EQ(m.PassageGeometry().size(), 4u);
    // A failed selection also drops the outline of the passage selected before, so no stale
    // geometry stays on show.
    EXPECT_EQ(m.SelectPassage(9), E_FAIL);
    EXPECT_FALSE(m.PassageGeometryShown());
    EXPECT_TRUE(m.PassageGeometry().empty());
}

TEST_F(CRoutesManagerTest, RestrictionsAreNamedAndDeleted) {
    CRoutesManager m;
    ASSERT_EQ(m.Init(Catalogue()), S_OK);
    // Having nothing to delete is S_FALSE, a success code, and not an error.
    EXPECT_EQ(m.DeleteLastRestriction(), S_FALSE);
    const UnitPoint a = geodesy::ToUnits({59.0, 5.0}), b = geodesy::ToUnits({59.0, 5.1}),
                    c = geodesy::ToUnits({59.1, 5.1});
    // Two equal ends make a line without a direction, so there is no port or starboard side to
    // build the area from.
    EXPECT_EQ(m.AddRestriction(&a, &a), E_INVALIDARG);
    EXPECT_EQ(m.AddRestriction(&a, nullptr), E_INVALIDARG);
    ASSERT_EQ(m.AddRestriction(&a, &b), S_OK);
    ASSERT_EQ(m.AddRestriction(&b, &c), S_OK);
    RouteTablePtr t;
    engine_->RestrictionTable(&t);
    TypedValue name, polygon;
    // Rows count from 0, so row 1 is the second restriction, while names count from 1: it is
    // called "2". Column 0 is the name and column 2 the polygon.
    t->Move(1);
    t->GetField(TypedValue::Integer(chartengine::VT_I4, 0), &name);
    t->GetField(TypedValue::Integer(chartengine::VT_I4, 2), &polygon);
    EXPECT_EQ(*name.AsText(), u"2");
    ASSERT_TRUE(polygon.AsArray());
    EXPECT_EQ(polygon.AsArray()->Count(), 10u);

    // Eastward line: starboard is south, 0.001 NM off.
    const TCRoutesRestriction& r = m.Restrictions()[0];
    const double south = geodesy::UnitsToDegrees(r.startStarboard.lat),
                 north = geodesy::UnitsToDegrees(r.startPort.lat);
    EXPECT_LT(south, 59.0);
    EXPECT_GT(north, 59.0);
    // One minute of latitude is one nautical mile, so degrees times 60 gives miles. The sides lie
    // 0.001 NM off each way, 0.002 NM apart; the tolerance of 0.0001 minute is 1/600000 degree.
    EXPECT_NEAR((north - south) * 60.0, 0.002, 0.0001);

    EXPECT_EQ(m.DeleteLastRestriction(), S_OK);
    EXPECT_EQ(m.Restrictions().size(), 1u);
    ASSERT_EQ(m.AddRestriction(&b, &c), S_OK);
    EXPECT_EQ(m.DeleteAllRestrictions(), S_OK);
    EXPECT_TRUE(m.Restrictions().empty());
    // Starts at a value that GetCount should not give, so a call that leaves it alone cannot pass
    // for an empty table.
    std::int32_t count = -1;
    engine_->RestrictionTable(&t);
    t->GetCount(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(CRoutesManagerTest, StopsMakeLegs) {
    CRoutesManager m;
    ASSERT_EQ(m.Init(Catalogue()), S_OK);
    const TCRoutesStop A = Stop(1, 59.0, 5.0), B = Stop(1, 59.2, 5.3), port = Stop(2, 59.5, 5.5);
    const UnitPoint ownShip = geodesy::ToUnits({59.0, 5.0});
    struct Case {
        const char* name;
        std::vector<TCRoutesStop> stops;
        HRESULT result;
        std::size_t legs;
    };
    // Equal neighbours collapse before legs are counted: A A B becomes A B with one leg, and A A
    // is left with a single stop and refused. A B A keeps both legs because its equal stops are
    // not adjacent. A lone port (kind 2) is the exception to needing two stops: the leg then
    // starts at own ship, and fails with E_FAIL if the port lies exactly there.
    const Case cases[] = {
        {"A A B: one leg", {A, A, B}, S_OK, 1},
        {"A B A: two legs", {A, B, A}, S_OK, 2},
        {"A of kind 1", {A}, E_INVALIDARG, 0},
        {"own ship alone", {Stop(0, 59.0, 5.0)}, E_INVALIDARG, 0},
        {"A A", {A, A}, E_INVALIDARG, 0},
        {"one port: from own ship", {port}, S_OK, 1},
        {"one port at own ship", {Stop(2, 59.0, 5.0)}, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.GenerateRoute(&c.stops, &ownShip), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(m.Legs().size(), c.legs);
        }
        // Made anew for each case, so the size checked below cannot come from the previous one.
        std::vector<TCRoutesWaypoint> draft;
        const HRESULT final = m.GenerateRouteWaypoints(&c.stops, &draft, &ownShip);
        EXPECT_EQ(final, c.result);
        if (c.result == S_OK) {
            // The scripted engine returns three records per leg. Two legs therefore give 6
            // waypoints, with the stop between them present twice.
            EXPECT_EQ(draft.size(), c.legs * 3) << "joints are not merged";
        }
    }
    EXPECT_EQ(m.GenerateRoute(nullptr, &ownShip), E_INVALIDARG);
    const std::vector<TCRoutesStop> ab{A, B};
    // Own ship must be given even when the stops alone describe the route.
    EXPECT_EQ(m.GenerateRoute(&ab, nullptr), E_INVALIDARG);

    // Waypoint fields from the engine's records.
    std::vector<TCRoutesWaypoint> draft;
    ASSERT_EQ(m.GenerateRouteWaypoints(&ab, &draft, &ownShip), S_OK);
    EXPECT_EQ(draft[0].lane, 185);
    EXPECT_TRUE(draft[0].flagB);
    EXPECT_FALSE(draft[0].flagA);
    EXPECT_TRUE(draft[1].flagA);

    // A failing engine: the preview falls back to straight legs, the draft fails.
    engine_->failRoutes = true;
    ASSERT_EQ(m.GenerateRoute(&ab, &ownShip), S_OK);
    ASSERT_EQ(m.Legs().size(), 1u);
    EXPECT_FALSE(m.Legs()[0].computed);
    ASSERT_EQ(m.Legs()[0].waypoints.size(), 2u);
    EXPECT_TRUE(m.Legs()[0].waypoints[0].flagB);
    EXPECT_EQ(m.GenerateRouteWaypoints(&ab, &draft, &ownShip), E_FAIL);

    // One record is no leg.
    engine_->failRoutes = false;
    engine_->recordsPerRoute = 1;
    std::vector<TCRoutesWaypoint> leg;
    // UnitPoint takes longitude first, the reverse of the Stop helper and of geodesy::ToUnits.
    const UnitPoint a{A.lon, A.lat}, b{B.lon, B.lat};
    EXPECT_EQ(m.ComputeLeg(&a, &b, &leg), E_FAIL);
    EXPECT_TRUE(leg.empty());
    // The same address for both ends gives E_POINTER, while two separate points with equal values
    // give E_INVALIDARG. The copy a2 exists only to reach the second check.
    EXPECT_EQ(m.ComputeLeg(&a, &a, &leg), E_POINTER);
    const UnitPoint a2 = a;
    EXPECT_EQ(m.ComputeLeg(&a, &a2, &leg), E_INVALIDARG);
}

// Our engine on the demo chart, through the manager: the Vezevo ports, and a closed
// passage kept out of the draft.
TEST(CRoutesManagerRealEngine, DemoPortsAndClosedPassage) {
    testsupport::TempProgramFolder folder("zavivu-croutes-real");
    std::filesystem::create_directories(folder.Path() / "Routing");
    // The port and passage tables must be in the program folder's Routing folder before Init is
    // called.
    for (const char* f : {"Ports.txt", "Passages.txt"})
        std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "Routing" / f,
                                   folder.Path() / "Routing" / f);
    auto ds = std::make_shared<chartengine::Dataset>(chartengine::MakeDemoDataset());
    auto view = std::make_shared<chartengine::ChartDatabaseView>();
    view->name = "Demo";
    view->datasets.push_back(ds);
    auto catalogue = std::make_shared<routing::RouteCatalogue>();
    catalogue->databases.push_back(view);

    CRoutesManager m;
    ASSERT_EQ(m.Init(catalogue), S_OK);
    ASSERT_EQ(m.SetDraught(4.0), S_OK);
    std::vector<TCRoutesPort> ports;
    ASSERT_EQ(m.GetPorts(&ports, "Demo", ""), S_OK);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "Vezevo Harbour");

    std::vector<TCRoutesPassage> passages;
    ASSERT_EQ(m.GetPassages(&passages), S_OK);
    // Passages are found by name and then addressed by their `number`, which need not match the
    // position in the list.
    const auto sound = std::find_if(passages.begin(), passages.end(), [](auto& p) { return p.name == "Vezevo Sound"; });
    ASSERT_NE(sound, passages.end());
    std::vector<UnitPoint> outline;
    ASSERT_EQ(m.ReadPassageGeometry(sound->number, &outline), S_OK);
    // The extremes start inverted, so the first outline point replaces all four and no special
    // first step is needed.
    double south = 90, north = -90, west = 180, east = -180;
    for (const UnitPoint& p : outline) {
        const geodesy::LatLon q = geodesy::FromUnits(p);
        south = std::min(south, q.lat), north = std::max(north, q.lat), west = std::min(west, q.lon),
        east = std::max(east, q.lon);
    }
    const auto north_ =
        std::find_if(ports.begin(), ports.end(), [](auto& p) { return p.name == "Vezevo North Roads"; });
    const auto south_ =
        std::find_if(ports.begin(), ports.end(), [](auto& p) { return p.name == "Vezevo South Roads"; });
    ASSERT_TRUE(north_ != ports.end() && south_ != ports.end());
    std::vector<TCRoutesStop> stops(2);
    stops[0].kind = stops[1].kind = 2;
    stops[0].lon = north_->lon, stops[0].lat = north_->lat;
    stops[1].lon = south_->lon, stops[1].lat = south_->lat;
    const UnitPoint own{0, 0};
    // Walks each segment in 201 evenly spaced points, ends included, and tests them against the
    // outline's bounding box rather than the outline itself. The comparisons are strict, so a
    // route that only touches an edge of the box does not count as crossing.
    const auto crossesSound = [&](const std::vector<TCRoutesWaypoint>& wps) {
        // Written as k + 1 < size so that an empty list ends the loop at once; size() - 1 would
        // wrap round to a huge number.
        for (std::size_t k = 0; k + 1 < wps.size(); ++k) {
            const geodesy::LatLon a = geodesy::FromUnits({wps[k].lon, wps[k].lat});
            const geodesy::LatLon b = geodesy::FromUnits({wps[k + 1].lon, wps[k + 1].lat});
            for (int i = 0; i <= 200; ++i) {
                const double t = i / 200.0;
                const double lat = a.lat + t * (b.lat - a.lat), lon = a.lon + t * (b.lon - a.lon);
                if (lat > south && lat < north && lon > west && lon < east) return true;
            }
        }
        return false;
    };
    std::vector<TCRoutesWaypoint> open, closed;
    ASSERT_EQ(m.GenerateRouteWaypoints(&stops, &open, &own), S_OK);
    // This has to hold first: if the open route did not use the sound, the check after closing it
    // would prove nothing.
    EXPECT_TRUE(crossesSound(open)) << "the straight way runs through the sound";
    ASSERT_EQ(m.SetPassageEnabled(sound->number, false), S_OK);
    ASSERT_EQ(m.GenerateRouteWaypoints(&stops, &closed, &own), S_OK);
    EXPECT_FALSE(crossesSound(closed));
}

}  // namespace
