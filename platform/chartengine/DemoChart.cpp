#include "platform/chartengine/DemoChart.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

// Positions of the demo area: latitude (degrees, south negative), longitude (degrees).
constexpr double kSouth = -40.56, kNorth = -40.44, kWest = -20.08, kEast = -19.92;
using LL = std::pair<double, double>;  // (lat, lon)

class Builder {
public:
    explicit Builder(Dataset& ds) : ds_(ds) {}

    ChartObject& Add(const char* cls, Primitive prim,
                     std::initializer_list<std::pair<const char*, std::string>> attrs) {
        const S57Dictionary& dict = S57Dictionary::Instance();
        ChartObject o;
        o.id = o.recordId = next_++;
        const ObjectClassInfo* info = dict.FindClass(cls);
        o.classCode = info ? info->code : 0;
        o.primitive = prim;
        o.agency = 0;  // no producing agency: a fictional chart
        o.featureId = o.id;
        o.subdivision = 1;
        for (const auto& [acronym, value] : attrs)
            if (const AttributeInfo* a = dict.FindAttribute(acronym)) o.attributes.push_back({a->code, value});
        ds_.objects.push_back(std::move(o));
        return ds_.objects.back();
    }
    static void Part(ChartObject& o, const std::vector<LL>& pts, bool close) {
        o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
        for (const auto& [lat, lon] : pts) o.vertices.push_back(geodesy::ToUnits({lat, lon}));
        if (close && !pts.empty() && pts.front() != pts.back())
            o.vertices.push_back(geodesy::ToUnits({pts.front().first, pts.front().second}));
        for (const UnitPoint& p : o.vertices) o.bounds.Include(p);
    }
    ChartObject& Area(const char* cls, const std::vector<LL>& ring,
                      std::initializer_list<std::pair<const char*, std::string>> attrs) {
        ChartObject& o = Add(cls, Primitive::Area, attrs);
        Part(o, ring, true);
        return o;
    }
    ChartObject& Line(const char* cls, const std::vector<LL>& pts,
                      std::initializer_list<std::pair<const char*, std::string>> attrs) {
        ChartObject& o = Add(cls, Primitive::Line, attrs);
        Part(o, pts, false);
        return o;
    }
    ChartObject& Point(const char* cls, LL p, std::initializer_list<std::pair<const char*, std::string>> attrs) {
        ChartObject& o = Add(cls, Primitive::Point, attrs);
        Part(o, {p}, false);
        return o;
    }

private:
    Dataset& ds_;
    std::uint32_t next_ = 1;
};

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

Dataset MakeDemoDataset() {
    Dataset ds;
    DatasetHeader& h = ds.header;
    h.cellName = kDemoCellName;
    h.fileName = std::string(kDemoCellName) + ".000";
    h.edition = 1;
    h.update = 0;
    h.issueDate = h.updateDate = "20240101";
    h.producerName = "Demo chart, not for navigation";
    h.intendedUsage = 5;  // harbour
    h.compilationScale = 12000;
    h.depthUnits = 1;  // metres
    h.heightUnits = 1;
    h.positionUnits = 1;
    h.horizontalDatum = 2;  // WGS 84
    h.verticalDatum = 3;
    h.soundingDatum = 3;
    h.coordinateFactor = 10000000;
    h.soundingFactor = 10;
    h.comment = "Fictional harbour approach for demonstration. Not for navigation.";
    ds.scaleBand = 5;
    ds.guid = DatasetGuid(kDemoCellName);

    Builder b(ds);
    // Coastline of the island, from south to north, with the harbour bay at -40.50.
    const std::vector<LL> coast = {{kSouth, -19.960},  {-40.530, -19.962}, {-40.510, -19.968}, {-40.500, -19.975},
                                   {-40.490, -19.968}, {-40.470, -19.962}, {kNorth, -19.955}};
    std::vector<LL> land = coast;
    land.push_back({kNorth, kEast});
    land.push_back({kSouth, kEast});
    b.Area("LNDARE", land, {{"OBJNAM", "Vezevo Island"}});
    b.Line("COALNE", coast, {{"CATCOA", "6"}});

    // Depth areas in strips from the coast to the west edge, with contours between.
    std::vector<LL> shallow = coast;
    shallow.push_back({kNorth, -19.990});
    shallow.push_back({kSouth, -19.990});
    b.Area("DEPARE", shallow, {{"DRVAL1", "0"}, {"DRVAL2", "5"}});
    b.Area("DEPARE", {{kSouth, -19.990}, {kNorth, -19.990}, {kNorth, -20.030}, {kSouth, -20.030}},
           {{"DRVAL1", "5"}, {"DRVAL2", "10"}});
    b.Area("DEPARE", {{kSouth, -20.030}, {kNorth, -20.030}, {kNorth, kWest}, {kSouth, kWest}},
           {{"DRVAL1", "10"}, {"DRVAL2", "20"}});
    b.Line("DEPCNT", {{kSouth, -19.990}, {kNorth, -19.990}}, {{"VALDCO", "5"}});
    b.Line("DEPCNT", {{kSouth, -20.030}, {kNorth, -20.030}}, {{"VALDCO", "10"}});

    // Soundings on a grid, deeper to the west; each a point carrying its depth.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 7; ++col) {
            const double lat = kSouth + 0.01 + row * 0.02, lon = kWest + 0.008 + col * 0.016;
            if (lon > -19.97) continue;
            const double depth = std::round((2.0 + (-19.965 - lon) * 140.0 + row * 0.3) * 10.0) / 10.0;
            ChartObject& s = b.Point("SOUNDG", {lat, lon}, {});
            s.depth = depth;
        }

    // The fairway into the harbour, marked by lateral buoys (IALA A: red can to port
    // going in, green cone to starboard).
    b.Area("FAIRWY", {{-40.504, kWest}, {-40.504, -19.975}, {-40.496, -19.975}, {-40.496, kWest}},
           {{"OBJNAM", "Vezevo Channel"}, {"DRVAL1", "10"}});
    for (double lon : {-20.05, -20.02, -19.99}) {
        b.Point("BOYLAT", {-40.4955, lon}, {{"CATLAM", "1"}, {"BOYSHP", "2"}, {"COLOUR", "3"}, {"MARSYS", "1"}});
        b.Point("BOYLAT", {-40.5045, lon}, {{"CATLAM", "2"}, {"BOYSHP", "1"}, {"COLOUR", "4"}, {"MARSYS", "1"}});
    }

    // The harbour light: a beacon with a three-sector light (red, white, green).
    const LL beaconPos{-40.5005, -19.9735};
    ChartObject& beacon = b.Point("BCNSPP", beaconPos, {{"BCNSHP", "1"}, {"COLOUR", "6"}, {"OBJNAM", "Vezevo Head"}});
    const std::uint32_t beaconId = beacon.id;
    std::vector<std::uint32_t> lights;
    const struct {
        const char* colour;
        double from, to;
    } sectors[] = {{"3", 255.0, 268.0}, {"1", 268.0, 272.0}, {"4", 272.0, 285.0}};
    for (const auto& s : sectors) {
        ChartObject& light = b.Point("LIGHTS", beaconPos,
                                     {{"COLOUR", s.colour},
                                      {"SECTR1", Num(s.from)},
                                      {"SECTR2", Num(s.to)},
                                      {"LITCHR", "2"},
                                      {"SIGGRP", "(1)"},
                                      {"SIGPER", "4"},
                                      {"VALNMR", "8"},
                                      {"HEIGHT", "12"},
                                      {"CATLIT", "1"}});
        light.masters.push_back(beaconId);
        lights.push_back(light.id);
    }
    ChartObject* beaconObject = nullptr;
    for (ChartObject& o : ds.objects)
        if (o.id == beaconId) beaconObject = &o;
    if (beaconObject) beaconObject->slaves = lights;

    // Dangers and the cable.
    b.Point("WRECKS", {-40.530, -20.040}, {{"CATWRK", "2"}, {"VALSOU", "8.5"}, {"WATLEV", "3"}});
    b.Point("OBSTRN", {-40.470, -20.010}, {{"CATOBS", "1"}, {"VALSOU", "3.2"}, {"WATLEV", "3"}});
    b.Line("CBLSUB", {{-40.540, kWest}, {-40.530, -20.020}, {-40.521, -19.9635}}, {{"CATCBL", "1"}});

    // Coverage and quality.
    const std::vector<LL> all = {{kSouth, kWest}, {kSouth, kEast}, {kNorth, kEast}, {kNorth, kWest}};
    b.Area("M_COVR", all, {{"CATCOV", "1"}});
    b.Area("M_QUAL", all, {{"CATZOC", "2"}});
    Polygon cover;
    cover.rings.emplace_back();
    for (const auto& [lat, lon] : all) cover.rings.back().push_back(geodesy::ToUnits({lat, lon}));
    cover.rings.back().push_back(cover.rings.back().front());
    ds.coverage.push_back(cover);
    ds.quality.push_back({cover, 2});
    for (const ChartObject& o : ds.objects) {
        ds.bounds.Include({o.bounds.west, o.bounds.south});
        ds.bounds.Include({o.bounds.east, o.bounds.north});
    }
    return ds;
}

bool BuildDemoChart(const fs::path& databaseFile, std::string* error) {
    ChartStore store;
    if (!store.Open(databaseFile, true, error, kDemoDatabaseName)) return false;
    const S57Dictionary& dict = S57Dictionary::Instance();
    return store.WriteDataset(MakeDemoDataset(), {}, error, [&dict](std::uint16_t c) { return dict.ValueType(c); });
}

bool EnsureDemoChart(std::string* error) {
    auto path = DatabasePath(kDemoDatabaseName);
    if (!path) return false;
    std::error_code ec;
    if (fs::exists(*path, ec)) {
        ChartStore store;
        if (store.Open(*path, false, error) && store.FindDataset(kDemoCellName)) return true;
    }
    return BuildDemoChart(*path, error);
}

}  // namespace chartengine
