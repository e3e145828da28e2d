// Supplementary data sets with Supplementary.ini, the tide ports of a tide-capable
// database and the nearest tide port, on databases in a temporary program folder.
#include <gtest/gtest.h>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/MapManager.h"
#include "chartdata/TideStationDatabase.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/tide/TideStationExport.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/chartdata/DemoFolderFixture.h"
#include "tests/chartdata/FakeView.h"

namespace {

using chartengine::UnitPoint;

// The program folder and manager_ come from DemoFolderTest. Each test first puts its database into
// the charts folder and then starts the manager with Init or AddBase, so what is in the files at
// that moment is what the manager sees.
class MapManagerTidesTest : public DemoFolderTest {
protected:
    // A copy of the demo database with supplementary data sets.
    void InstallWithSets(const std::string& name, std::vector<chartengine::SupplementaryDataSet> sets) {
        // The name must be new within a test: copy_file without options throws when the target
        // exists. A failed ASSERT further down leaves just this helper, so the calling test then
        // goes on to its own checks.
        const auto file = chartengine::ChartsFolder() / (name + ".db");
        std::filesystem::copy_file(chartengine::ChartsFolder() / "Demo.db", file);
        // The store is local, so it is gone before the caller lets the manager open the same
        // database.
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(file, false));
        for (const auto& s : sets) ASSERT_TRUE(store.PutSupplementary(s));
    }
    // Builds a new IniFile for each call, so the answer reflects the file as it is now and not the
    // manager's state in memory. The default "missing" tells an absent key from a stored "0".
    std::string IniValue(const std::string& section, const std::string& key) {
        return platform::IniFile(platform::ProgramFolder() / "Supplementary.ini").ReadString(section, key, "missing");
    }
};

// SetSupplementaryData gives the same false for a set that is now off and for a refused number.
// The test therefore checks the file as well: a switch leaves "0" there, a refusal leaves no key.
TEST_F(MapManagerTidesTest, SwitchingWritesTheChoiceAndRefusesBadNumbers) {
    // Set 12 is put in before set 7, yet the list below is expected with 7 first. This shows the
    // order by number, on which the later list[0] and list[1] rely.
    InstallWithSets("World", {{12, "Routing data", true}, {7, "Extra", true}});
    ASSERT_TRUE(manager_.Init("World"));
    std::vector<TMapSupplementaryData> list;
    manager_.GetSupplementaryData("World", &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 7u);
    EXPECT_EQ(list[1].name, "Routing data");

    // The false here is the new state, not a failure: the stored "0" on the next line proves that
    // the switch took place.
    EXPECT_FALSE(manager_.SetSupplementaryData("World", 12, 0, true));
    EXPECT_EQ(IniValue("World", "12"), "0");
    // Neither 256 nor 99 is a set of this database, and both must be refused before anything is
    // written, otherwise the file would keep choices for sets that do not exist.
    EXPECT_FALSE(manager_.SetSupplementaryData("World", 256, 1, true));
    EXPECT_FALSE(manager_.SetSupplementaryData("World", 99, 1, true));  // the database has no set 99
    EXPECT_EQ(IniValue("World", "256"), "missing");
    EXPECT_EQ(IniValue("World", "99"), "missing");
    // With the last argument false the set goes on in memory while the file still says "0". That
    // difference is what the restore below needs to have a visible effect.
    EXPECT_TRUE(manager_.SetSupplementaryData("World", 12, 1, false));
    EXPECT_EQ(IniValue("World", "12"), "0");  // without write the file keeps the choice
    // Restoring takes the stored "0" over the state in memory, so set 12, which is list[1], is off
    // again.
    EXPECT_TRUE(manager_.RestoreSupplementaryData("World", 12));
    manager_.GetSupplementaryData("World", &list);
    EXPECT_FALSE(list[1].on);
    // Set 7 was never switched in this test, so there is no stored choice to go back to and the
    // call reports false.
    EXPECT_FALSE(manager_.RestoreSupplementaryData("World", 7));
}

// Each set starts on in the database. Just a stored "0" turns it off; "-1", an absent key and text
// that is no number leave the database's own state.
TEST_F(MapManagerTidesTest, AddingADatabaseAppliesStoredChoices) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: no key
        bool onAfter;
    } cases[] = {
        {"off", "0", false}, {"no choice", "-1", true}, {"no key", nullptr, true}, {"not a number", "x", true}};
    for (const Case& c : cases) {
        // The case name becomes part of the database name. Each pass thus copies to a new file and
        // has its own section in the ini file, which stays in place for the whole test.
        const std::string db = std::string("Set7 ") + c.name;
        InstallWithSets(db, {{7, "Extra", true}});
        platform::IniFile ini(platform::ProgramFolder() / "Supplementary.ini");
        // The choice has to be saved to disk before Init, because stored choices are applied while
        // the database is being added.
        if (c.stored) ini.WriteString(db, "7", c.stored);
        ini.Save();
        // Each case uses a manager of its own instead of manager_, and UnInit ends it before the
        // next case starts.
        MapManager manager;
        ASSERT_TRUE(manager.Init(db)) << c.name;
        std::vector<TMapSupplementaryData> list;
        manager.GetSupplementaryData(db, &list);
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].on, c.onAfter) << c.name;
        manager.UnInit();
    }
}

// The set starts off, so the true after the first switch comes from the call and not from the
// database. The view is attached before switching, so both changes happen with a view present.
TEST_F(MapManagerTidesTest, DataSet189OfATideProductReachesEveryView) {
    InstallWithSets("Professional+", {{189, "Set 189", false}});
    ASSERT_TRUE(manager_.Init("Professional+"));
    FakeView view(27);
    manager_.AddView(&view, nullptr);
    EXPECT_TRUE(manager_.SetSupplementaryData("Professional+", 189, 1, true));
    EXPECT_TRUE(manager_.DataSet189());
    EXPECT_FALSE(manager_.SetSupplementaryData("Professional+", 189, 0, true));
    EXPECT_FALSE(manager_.DataSet189());
    // The view is a local of this test and is destroyed before the fixture's manager_, so it has
    // to be detached first.
    manager_.RemoveView(27);
}

// Two tide stations at the same distance from a position between them, and one
// stream station, written as a tide information data set.
void WriteTwoStations(const std::filesystem::path& file) {
    // The cell name, the comment built from kSupplementaryTideInfo and the GUID derived from the
    // cell name mark the data set as tide information. The matching supplementary record is
    // written last, under the same number.
    chartengine::Dataset ds;
    ds.header.cellName = chartdata::kTideStationCell;
    ds.header.comment = chartdata::SupplementaryDatasetComment(kSupplementaryTideInfo, "Tide information");
    ds.guid = chartengine::DatasetGuid(chartdata::kTideStationCell);
    ds.scaleBand = 1;
    // The row order matters to the callers: ids run from 1 in this order, and the ports read back
    // keep it without the stream station, giving West, East and Area station as ports 0, 1 and 2.
    const struct {
        std::uint16_t cls;
        double lon, lat;
        const char* name;
    } stations[] = {{53362, -20.1, -40.5, "West"},
                    {53360, -20.0, -40.6, "Stream"},
                    {53362, -19.9, -40.5, "East"},
                    {53362, 0.0, 0.0, "Area station"}};
    std::uint32_t id = 0;
    for (const auto& s : stations) {
        chartengine::ChartObject o;
        o.id = o.recordId = o.featureId = ++id;
        o.classCode = s.cls;
        // The area is chosen by its id, the fourth row. A row inserted above it would move the
        // area shape to another station.
        o.primitive = id == 4 ? chartengine::Primitive::Area : chartengine::Primitive::Point;
        o.attributes.push_back({116, s.name});
        const UnitPoint p{geodesy::LonToUnits(s.lon), geodesy::LatToUnits(s.lat)};
        // The area is a closed ring: p, two corners 100 units away, and p again, four vertices in
        // one part. The other stations have the single vertex p.
        o.vertices = id == 4 ? std::vector<UnitPoint>{p, {p.lon + 100, p.lat}, {p.lon, p.lat + 100}, p}
                             : std::vector<UnitPoint>{p};
        o.partStarts.push_back(0);
        for (const UnitPoint& v : o.vertices) o.bounds.Include(v);
        ds.bounds.Include(p);
        ds.objects.push_back(o);
    }
    chartengine::ChartStore store;
    ASSERT_TRUE(store.Open(file, true, nullptr, "Professional+"));
    ASSERT_TRUE(store.WriteDataset(ds));
    ASSERT_TRUE(store.PutSupplementary({kSupplementaryTideInfo, "Tide information", true}));
}

TEST_F(MapManagerTidesTest, TidePortsAreReadAndClearedOnceOnRemoval) {
    WriteTwoStations(chartengine::ChartsFolder() / "Professional+.db");
    ASSERT_TRUE(manager_.AddBase("Professional+"));
    ASSERT_TRUE(manager_.TidePortsLoaded());
    // Of the four objects written, the one of class 53360 is left out. The area object still
    // counts, since the class decides and not the shape.
    ASSERT_EQ(manager_.TidePorts().size(), 3u);          // tide stations only
    EXPECT_EQ(manager_.TidePorts()[2].position.lon, 0);  // not a point: (0, 0)
    EXPECT_EQ(manager_.TidePorts()[2].position.lat, 0);

    TMapGeoObject station;
    const chartengine::Guid west = manager_.TidePorts()[0].objectReference;
    EXPECT_TRUE(manager_.GetTideStation(&west, &station));
    EXPECT_EQ(chartengine::AttributeText(*station.object, 116), "West");
    // A picked stream station is found again, whatever its class; as a tide station not.
    chartengine::DatasetPtr ds = station.dataset;
    // ds keeps the data set at hand because station is the output of the next lookup and gets
    // overwritten. Index 1 is the second row written, the stream station.
    TMapTidePick pick{chartdata::ObjectReference(*ds, ds->objects[1]), 1};
    EXPECT_TRUE(manager_.GetPickedGeoObject(&pick, &station));
    EXPECT_EQ(station.object->classCode, 53360);
    EXPECT_FALSE(manager_.GetTideStation(&pick.objectReference, &station));

    // Removed without any view attached: the ports go all the same.
    ASSERT_TRUE(manager_.RemoveBase("Professional+"));
    EXPECT_FALSE(manager_.TidePortsLoaded());
    EXPECT_TRUE(manager_.TidePorts().empty());
}

TEST_F(MapManagerTidesTest, NearestTidePortOfTheHarmonicsFile) {
    // The harmonics file belongs to a separate package, so a machine without it skips the test
    // instead of failing.
    const std::filesystem::path tcd = tide::TideDatabase::FindDefaultFile();
    if (tcd.empty()) GTEST_SKIP() << "xtide-data is not installed";
    const auto harmonics = tide::TideDatabase::Open(tcd);
    ASSERT_TRUE(harmonics);
    std::string error;
    // The same 1.7e9 goes into this build and into the export below, so that the expected position
    // and the one in the database come from the same input.
    ASSERT_TRUE(chartdata::BuildTideStationDatabase(*harmonics, chartengine::ChartsFolder() / "Professional+.db",
                                                    "Professional+", 1.7e9, &error))
        << error;
    ASSERT_TRUE(manager_.Init("Professional+"));
    ASSERT_TRUE(manager_.TidePortsLoaded());
    ASSERT_FALSE(manager_.TidePorts().empty());

    // A position on a station gives that station (distance 0), its name and the
    // numbers of high and low waters of the day.
    std::optional<tide::TideStationObject> target;
    // Takes the first exported tide station that the harmonics file knows by name as a reference
    // station. The lookup is tested before its result is used, and target is a copy because the
    // exported list ends with the loop.
    for (const tide::TideStationObject& s : tide::ExportTideStations(*harmonics, 1.7e9))
        if (s.classCode == tide::kTideStationClass && harmonics->FindByName(s.name) &&
            harmonics->FindByName(s.name)->reference) {
            target = s;
            break;
        }
    ASSERT_TRUE(target);
    chartengine::Guid reference{};
    std::string name;
    // Starting at -1 makes sure that counts left untouched by the call fail the checks for at
    // least 1.
    std::int32_t highs = -1, lows = -1;
    ASSERT_TRUE(manager_.FindNearestTidePort(target->position, &reference, &name, &highs, &lows));
    TMapGeoObject station;
    ASSERT_TRUE(manager_.GetTideStation(&reference, &station));
    const UnitPoint at = station.object->vertices.front();
    // The units are compared exactly, without tolerance: the search started on the station itself,
    // so any difference would mean that another port was chosen.
    EXPECT_EQ(at.lon, target->position.lon);
    EXPECT_EQ(at.lat, target->position.lat);
    EXPECT_FALSE(name.empty());
    EXPECT_GE(highs, 1);
    EXPECT_GE(lows, 1);
    // A port with two tides a day has about two high and two low waters, 4 in sum. The limit of 6
    // leaves some room but catches counts taken over several days.
    EXPECT_LE(highs + lows, 6);
    // The reference is a required output: without it the search reports false even though a port
    // lies right at the position.
    EXPECT_FALSE(manager_.FindNearestTidePort(target->position, nullptr, &name, &highs, &lows));
}

TEST_F(MapManagerTidesTest, EqualDistancesChooseTheLaterPort) {
    const std::filesystem::path tcd = tide::TideDatabase::FindDefaultFile();
    if (tcd.empty()) GTEST_SKIP() << "xtide-data is not installed";
    const auto harmonics = tide::TideDatabase::Open(tcd);
    ASSERT_TRUE(harmonics);
    // Two real reference stations, placed symmetrically either side of the position
    // (about the zero meridian, so the two distances are exactly equal).
    std::vector<std::string> names;
    // The names must be real ones, since the calculator is later expected to hold the station of
    // that name. The loop stops collecting at two.
    for (const tide::TideStation& s : harmonics->Stations())
        if (s.kind == tide::StationKind::Tide && s.reference && names.size() < 2) names.push_back(s.name);
    ASSERT_EQ(names.size(), 2u);
    chartengine::Dataset ds;
    ds.header.cellName = chartdata::kTideStationCell;
    ds.header.comment = chartdata::SupplementaryDatasetComment(kSupplementaryTideInfo, "Tide information");
    ds.guid = chartengine::DatasetGuid(chartdata::kTideStationCell);
    for (int i = 0; i < 2; ++i) {
        chartengine::ChartObject o;
        o.id = o.recordId = o.featureId = static_cast<std::uint32_t>(i + 1);
        o.classCode = 53362;
        o.primitive = chartengine::Primitive::Point;
        o.attributes.push_back({116, names[static_cast<std::size_t>(i)]});
        // From the position (0, 0) both ports are 1000000 units away on the same latitude, so
        // nothing but their order can decide.
        const UnitPoint p{i == 0 ? -1000000 : 1000000, 0};
        o.vertices.push_back(p);
        o.partStarts.push_back(0);
        o.bounds.Include(p);
        ds.bounds.Include(p);
        ds.objects.push_back(o);
    }
    {
        // The inner block ends the store before Init opens the same file.
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(chartengine::ChartsFolder() / "Professional+.db", true, nullptr, "Professional+"));
        ASSERT_TRUE(store.WriteDataset(ds));
        ASSERT_TRUE(store.PutSupplementary({kSupplementaryTideInfo, "Tide information", true}));
    }
    ASSERT_TRUE(manager_.Init("Professional+"));
    chartengine::Guid reference{};
    std::string name;
    std::int32_t highs = 0, lows = 0;
    ASSERT_TRUE(manager_.FindNearestTidePort({0, 0}, &reference, &name, &highs, &lows));
    // On a tie the later port replaces the earlier one. A search that replaced its candidate only
    // for a strictly smaller distance would return names[0].
    EXPECT_EQ(name, names[1]);
    EXPECT_EQ(reference, manager_.TidePorts()[1].objectReference);
    // The calculator keeps the station: the tide window reads the day from it.
    EXPECT_EQ(manager_.TidalCalculator()->Station()->name, names[1]);
    // The array has two elements but the span covers one, so a count above 1 would mean that the
    // calculator went past the room it was given.
    tide::HighLowWater room[2];
    tide::HighLowWaterList written;
    manager_.TidalCalculator()->HighLowWaters(std::span<tide::HighLowWater>(room, 1), written);
    EXPECT_LE(written.written, 1u);  // the caller's room bounds the list
}

}  // namespace
