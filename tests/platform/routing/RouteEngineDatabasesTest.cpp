// The route-draft engine over several chart databases, as the program gives them to it:
// the demo harbour, the tide-capable "Professional+" (the World shorelines inside) and
// the S-57 database holding the real cell US4MD81M (imported with chartdb). The coarse
// shorelines drawn for the whole earth must not block a way that the cell itself shows
// clear; outside the cell they still decide.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "WayCheck.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/routing/RouteEngine.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

namespace fs = std::filesystem;
using chartengine::TypedValue;
using geodesy::LatLon;

fs::path SharedCellFolder() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(env ? env : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

bool RunChartDb(const QStringList& args, const QString& home, QString* output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAVIVU_HOME"), home);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(CHARTDB_TOOL), args);
    const bool finished = p.waitForFinished(300000);
    *output = QString::fromUtf8(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The three databases, built once for all the tests of this file.
class RouteEngineDatabases : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(SharedCellFolder() / "US4MD81M.000")) return;
        folder_ = new QTemporaryDir();
        const QString home = folder_->path();
        platform::SetProgramFolder(home.toStdString());
        platform::SetTraceToStderr(false);
        const fs::path dir = home.toStdString();
        QString out;
        if (!RunChartDb({QStringLiteral("import"), QString::fromStdString(SharedCellFolder().string()),
                         QStringLiteral("--db"), QString::fromStdString((dir / "(S57).db").string())},
                        home, &out)) {
            error_ = "chartdb import failed: " + out.toStdString();
            return;
        }
        if (!RunChartDb({QStringLiteral("professional"), QStringLiteral("--out"),
                         QString::fromStdString((dir / "Professional+.db").string())},
                        home, &out)) {
            error_ = "chartdb professional failed: " + out.toStdString();
            return;
        }
        std::string error;
        if (!chartengine::BuildDemoChart(dir / "Demo.db", &error)) {
            error_ = "demo chart: " + error;
            return;
        }
        for (const char* name : {"Demo", "Professional+", "(S57)"}) {
            chartengine::ChartStore store;
            if (!store.Open(dir / (std::string(name) + ".db"), false, &error)) {
                error_ = std::string(name) + ": " + error;
                return;
            }
            (*databases_)[name] = chartengine::LoadDatabaseView(store);
        }
    }
    static void TearDownTestSuite() {
        chartengine::ChartStore::PurgeCache();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(SharedCellFolder() / "US4MD81M.000")) GTEST_SKIP() << "no real cell in ../shared/data/enc";
        ASSERT_TRUE(error_.empty()) << error_;
    }

    static chartengine::ChartDatabasePtr Db(const char* name) { return (*databases_)[name]; }

    // An engine over the databases (in this order) with a draught; ports and passages of
    // the shipped Routing folder.
    static routing::RouteEnginePtr Engine(std::initializer_list<const char*> names, double draught) {
        auto catalogue = std::make_shared<routing::RouteCatalogue>();
        for (const char* name : names) catalogue->databases.push_back(Db(name));
        routing::RouteEnginePtr engine = routing::CreateRouteEngine(ROUTING_ASSETS);
        EXPECT_EQ(engine->SetChartCatalogue(catalogue), S_OK);
        EXPECT_EQ(engine->PutProperty(0, TypedValue::Real(chartengine::VT_R8, draught)), S_OK);
        return engine;
    }

    static std::vector<routing::SeaRoutePoint> Decode(const TypedValue& route) {
        std::vector<routing::SeaRoutePoint> way;
        const chartengine::TypedArray* bytes = route.AsArray();
        if (bytes == nullptr) return way;
        for (std::size_t off = 0; off + routing::kRouteRecordSize <= bytes->bytes.size();
             off += routing::kRouteRecordSize) {
            std::int32_t lon, lat;
            std::memcpy(&lon, bytes->bytes.data() + off, 4);
            std::memcpy(&lat, bytes->bytes.data() + off + 4, 4);
            way.push_back({geodesy::FromUnits({lon, lat}), 0.0, false});
        }
        return way;
    }

    static inline QTemporaryDir* folder_ = nullptr;
    static inline std::string error_;
    static inline auto* databases_ = new std::map<std::string, chartengine::ChartDatabasePtr>();
};

const LatLon kGalesville{38 + 50.445 / 60, -(76 + 32.205 / 60)};
const LatLon kSaintMichaels{38 + 47.385 / 60, -(76 + 12.795 / 60)};

// Galesville to Saint Michaels at 1.5 m: whatever else the engine was given, the way is
// the cell's: clear of its land, shallows and dangers and at most 1.6 times the straight
// distance.
TEST_F(RouteEngineDatabases, TheCellDecidesWhereItCovers) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> databases;
    };
    const Case cases[] = {
        {"the S-57 database alone", {"(S57)"}},
        {"with the World shorelines of Professional+", {"Professional+", "(S57)"}},
        {"as the program starts: demo, Professional+, S-57", {"Demo", "Professional+", "(S57)"}},
        {"the S-57 database first", {"(S57)", "Demo", "Professional+"}},
    };
    const double straight = waycheck::Metres(kGalesville, kSaintMichaels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routing::RouteEnginePtr engine = Engine(c.databases, 1.5);
        TypedValue route;
        ASSERT_EQ(
            engine->ComputeRoute(kGalesville.lat, kGalesville.lon, kSaintMichaels.lat, kSaintMichaels.lon, &route),
            S_OK)
            << routing::LastRouteMessage(*engine);
        const auto way = Decode(route);
        ASSERT_GE(way.size(), 3u) << "the straight line crosses land twice";
        const double ratio = waycheck::Length(way) / straight;
        EXPECT_LE(ratio, 1.6);
        EXPECT_GE(ratio, 1.1);
        const auto fault = waycheck::FirstFault(Db("(S57)")->datasets, way, 1.5, 1.5, 10.0);
        EXPECT_FALSE(fault) << *fault;
    }
}

// Where no chart covers the water, the shorelines of Professional+ still block: a stop
// inland on the Delmarva peninsula, east of the cell, is refused; without them it is
// open water as far as the engine knows.
TEST_F(RouteEngineDatabases, TheShorelinesDecideOutsideTheCell) {
    const LatLon inland{38.70, -75.60};
    for (const auto& ds : Db("(S57)")->datasets)
        for (const auto& cover : ds->coverage)
            for (const auto& ring : cover.rings)
                for (const auto& p : ring) ASSERT_LT(geodesy::FromUnits(p).lon, inland.lon - 0.1) << "inside the cell";

    routing::RouteEnginePtr withShorelines = Engine({"Demo", "Professional+", "(S57)"}, 1.5);
    TypedValue route;
    EXPECT_EQ(withShorelines->ComputeRoute(kSaintMichaels.lat, kSaintMichaels.lon, inland.lat, inland.lon, &route),
              E_FAIL);
    EXPECT_NE(routing::LastRouteMessage(*withShorelines).find("end position is blocked"), std::string::npos)
        << routing::LastRouteMessage(*withShorelines);
}

// The demo harbour's ports route as before with the other databases beside it.
TEST_F(RouteEngineDatabases, TheDemoHarbourBesideTheOthers) {
    routing::RouteEnginePtr engine = Engine({"Demo", "Professional+", "(S57)"}, 4.0);
    TypedValue route;
    ASSERT_EQ(engine->ComputeRoute(-40.490, -20.010, -40.450, -20.010, &route), S_OK)
        << routing::LastRouteMessage(*engine);
    const auto way = Decode(route);
    EXPECT_GT(way.size(), 2u) << "around the 3.2 m obstruction";
    const auto fault = waycheck::FirstFault(Db("Demo")->datasets, way, 4.0, 4.0);
    EXPECT_FALSE(fault) << *fault;
}

}  // namespace
