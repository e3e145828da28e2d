// The default loop of nmeasim against the chart it is drawn for, the bundled cell
// US4MD81M with its updates, read straight through GDAL: every leg, sampled at most 50 m
// apart, lies in depth areas of 5 m or more and on no land, keeps clear of wrecks,
// obstructions and rocks that could be shallow, and the ship's first fix is on the chart.
#include <gtest/gtest.h>

#include <gdal/ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kSampleSpacingM = 50.0;
constexpr double kMinDepthM = 5.0;  // a 3 m draught with room under the keel
constexpr double kDangerClearanceM = 200.0;
constexpr double kIsletClearanceM = 100.0;  // land charted as a point or a line

struct Feature {
    std::unique_ptr<OGRGeometry> geometry;
    OGREnvelope envelope;
    double value = NAN;  // DRVAL1, VALSOU or CATCOV; NaN when not given
    std::string layer;
};

struct Sample {
    std::size_t leg = 0;
    double alongM = 0;  // from the start of the leg
    geodesy::LatLon position;
};

// Lower bound of the distance in metres between a feature and a position: OGR's planar
// distance in degrees, each degree counted as one of longitude, the shorter kind here.
double MetresAtLeast(const Feature& f, const OGRPoint& p, double lat) {
    return f.geometry->Distance(&p) * 111320.0 * std::cos(geodesy::DegreesToRadians(lat));
}

bool IsArea(const OGRGeometry& g) {
    const OGRwkbGeometryType type = wkbFlatten(g.getGeometryType());
    return type == wkbPolygon || type == wkbMultiPolygon;
}

bool Covers(const Feature& f, const OGRPoint& p) {
    return p.getX() >= f.envelope.MinX && p.getX() <= f.envelope.MaxX && p.getY() >= f.envelope.MinY &&
           p.getY() <= f.envelope.MaxY && IsArea(*f.geometry) && f.geometry->Intersects(&p);
}

std::string Where(const Sample& s) {
    std::ostringstream text;
    text.precision(6);
    text << "leg " << s.leg << " at " << std::lround(s.alongM) << " m (" << s.position.lat << ", " << s.position.lon
         << ")";
    return text.str();
}

class AnnapolisLoopChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GDALAllRegister();
        const char* drivers[] = {"S57", nullptr};
        const char* options[] = {"UPDATES=APPLY", nullptr};
        std::unique_ptr<GDALDataset> cell(
            GDALDataset::Open(BUNDLED_CELL_FILE, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr));
        if (!cell) return;
        // The layers the checks read, each with the attribute kept as a feature's value.
        const std::map<std::string, std::string> kept = {{"DEPARE", "DRVAL1"}, {"LNDARE", ""},
                                                         {"M_COVR", "CATCOV"}, {"WRECKS", "VALSOU"},
                                                         {"OBSTRN", "VALSOU"}, {"UWTROC", "VALSOU"}};
        for (OGRLayer* layer : cell->GetLayers()) {
            const auto wanted = kept.find(layer->GetName());
            if (wanted == kept.end()) continue;
            for (auto& feature : *layer) {
                const OGRGeometry* g = feature->GetGeometryRef();
                if (g == nullptr || g->IsEmpty()) continue;
                Feature f;
                f.geometry.reset(g->clone());
                f.geometry->getEnvelope(&f.envelope);
                f.layer = wanted->first;
                const int index = wanted->second.empty() ? -1 : feature->GetFieldIndex(wanted->second.c_str());
                if (index >= 0 && feature->IsFieldSetAndNotNull(index)) f.value = feature->GetFieldAsDouble(index);
                Chart().push_back(std::move(f));
            }
        }
    }
    static std::vector<Feature>& Chart() {
        static std::vector<Feature> features;
        return features;
    }
    static std::size_t Count(const std::string& layer) {
        return std::count_if(Chart().begin(), Chart().end(), [&](const Feature& f) { return f.layer == layer; });
    }

    void SetUp() override {
        ASSERT_GT(Count("DEPARE"), 100u) << "cannot read the depth areas of " << BUNDLED_CELL_FILE;
        ASSERT_GT(Count("LNDARE"), 10u) << "cannot read the land areas of " << BUNDLED_CELL_FILE;
        ASSERT_GT(Count("M_COVR"), 0u) << "cannot read the coverage of " << BUNDLED_CELL_FILE;
    }

    // The legs of the loop (the last one back to the first point) on rhumb lines, as the
    // simulator sails them, sampled at both ends and at most kSampleSpacingM apart.
    static std::vector<Sample> SampleLoop(const std::vector<geodesy::LatLon>& route) {
        std::vector<Sample> samples;
        for (std::size_t leg = 0; leg < route.size(); ++leg) {
            const geodesy::LatLon& from = route[leg];
            const geodesy::Inverse line = geodesy::RhumbInverse(from, route[(leg + 1) % route.size()]);
            const double lengthM = line.distanceNm * kMetresPerNm;
            const int steps = std::max(1, int(std::ceil(lengthM / kSampleSpacingM)));
            for (int i = 0; i <= steps; ++i) {
                const double along = lengthM * i / steps;
                samples.push_back({leg, along, geodesy::RhumbDirect(from, line.courseDeg, along / kMetresPerNm)});
            }
        }
        return samples;
    }

    // Why a position is not safe water for the loop, or empty when it is.
    static std::string Fault(const geodesy::LatLon& at) {
        const OGRPoint p(at.lon, at.lat);
        bool inDepthArea = false;
        std::ostringstream why;
        for (const Feature& f : Chart()) {
            if (f.layer == "DEPARE" && Covers(f, p)) {
                inDepthArea = true;
                if (!(f.value >= kMinDepthM)) why << "depth area from " << f.value << " m; ";
            } else if (f.layer == "LNDARE") {
                if (Covers(f, p))
                    why << "land; ";
                else if (!IsArea(*f.geometry) && MetresAtLeast(f, p, at.lat) < kIsletClearanceM)
                    why << "land charted as a point or line nearby; ";
            }
        }
        if (!inDepthArea) why << "in no depth area; ";
        return why.str();
    }

    static bool InCoverage(const geodesy::LatLon& at) {
        const OGRPoint p(at.lon, at.lat);
        return std::any_of(Chart().begin(), Chart().end(),
                           [&](const Feature& f) { return f.layer == "M_COVR" && f.value == 1 && Covers(f, p); });
    }
};

TEST_F(AnnapolisLoopChartTest, EveryLegLiesInDepthAreasOfFiveMetresAndOnNoLand) {
    const std::vector<geodesy::LatLon> route = nmeasim::AnnapolisLoop();
    ASSERT_GE(route.size(), 3u);
    const std::vector<Sample> samples = SampleLoop(route);
    int faults = 0;
    for (const Sample& s : samples) {
        const std::string fault = Fault(s.position);
        if (fault.empty()) continue;
        if (++faults <= 10) ADD_FAILURE() << Where(s) << ": " << fault;
    }
    EXPECT_EQ(faults, 0) << "of " << samples.size() << " samples";
}

TEST_F(AnnapolisLoopChartTest, KeepsClearOfDangersThatMayBeShallow) {
    // A wreck, obstruction or rock with no sounding, or one shallower than the depth the
    // loop needs, may lie inside a deep depth area.
    std::vector<const Feature*> dangers;
    for (const Feature& f : Chart())
        if ((f.layer == "WRECKS" || f.layer == "OBSTRN" || f.layer == "UWTROC") && !(f.value >= kMinDepthM))
            dangers.push_back(&f);
    ASSERT_FALSE(dangers.empty()) << "the chart's dangers were not read";
    int faults = 0;
    for (const Sample& s : SampleLoop(nmeasim::AnnapolisLoop())) {
        const OGRPoint p(s.position.lon, s.position.lat);
        for (const Feature* d : dangers) {
            const double metres = MetresAtLeast(*d, p, s.position.lat);
            if (metres < kDangerClearanceM && ++faults <= 10)
                ADD_FAILURE() << Where(s) << ": " << d->layer << " " << std::lround(metres) << " m away";
        }
    }
    EXPECT_EQ(faults, 0);
}

TEST_F(AnnapolisLoopChartTest, TheFirstFixIsOnTheChart) {
    const std::vector<geodesy::LatLon> route = nmeasim::AnnapolisLoop();
    const nmeasim::ShipState first = nmeasim::Simulator(nmeasim::DefaultRoute(), 8.0).At(0.0, 1.0);
    EXPECT_NEAR(first.position.lat, route.front().lat, 1e-9);
    EXPECT_NEAR(first.position.lon, route.front().lon, 1e-9);
    EXPECT_TRUE(InCoverage(first.position)) << "the ship starts outside the chart's coverage";
    EXPECT_EQ(Fault(first.position), "");
    EXPECT_DOUBLE_EQ(first.speedKn, 8.0);
}

// The check itself must see what it looks for: known land, shallow water and a position
// off the chart all fail, known deep water passes.
TEST_F(AnnapolisLoopChartTest, TheCheckTellsSafeWaterFromUnsafe) {
    struct Case {
        const char* name;
        geodesy::LatLon position;
        bool safe;
    };
    const Case cases[] = {
        {"Chesapeake Channel off Annapolis", {38.9400, -76.3900}, true},
        {"Annapolis, on land", {38.9780, -76.4920}, false},
        {"shoal water in the Severn River", {38.9700, -76.4700}, false},
        {"Thomas Point Shoal", {38.9000, -76.4330}, false},
        {"off the chart, in the Atlantic", {38.0000, -74.0000}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Fault(c.position).empty(), c.safe) << c.name << ": " << Fault(c.position);
    EXPECT_FALSE(InCoverage({38.0000, -74.0000}));
}

}  // namespace
