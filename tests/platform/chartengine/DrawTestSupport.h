#pragma once
// A small synthetic chart for the drawing tests: land in the west, a shallow strip
// off the coast, deep water in the east, a lateral buoy, an isolated rock, soundings
// and a sectored light, covering 0..0.1 E, 50..50.1 N.
#include <memory>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/geodesy/Geodesy.h"

namespace drawtest {

using namespace chartengine;

inline UnitPoint U(double lon, double lat) { return geodesy::ToUnits({lat, lon}); }

inline ChartObject MakeObject(std::uint32_t id, std::uint16_t cls, Primitive prim, std::vector<UnitPoint> pts,
                              std::vector<Attribute> attrs = {}, std::vector<std::uint32_t> partStarts = {0}) {
    ChartObject o;
    o.id = id;
    o.classCode = cls;
    o.primitive = prim;
    o.vertices = std::move(pts);
    o.partStarts = std::move(partStarts);
    o.attributes = std::move(attrs);
    for (const UnitPoint& p : o.vertices) o.bounds.Include(p);
    return o;
}

inline std::vector<UnitPoint> Box(double w, double s, double e, double n) {
    return {U(w, s), U(e, s), U(e, n), U(w, n), U(w, s)};
}

// Positions used by the tests (degrees).
constexpr double kBuoyLon = 0.07, kBuoyLat = 50.05;
constexpr double kLandLon = 0.015, kShallowLon = 0.04, kDeepLon = 0.085, kTestLat = 50.03;

inline DatasetPtr MakeDataset(const std::string& cell = "ZZ4TEST1", double west = 0.0, double east = 0.1, int band = 4,
                              int cscl = 50000) {
    auto d = std::make_shared<Dataset>();
    d->guid = GuidFromName(cell);
    d->databaseName = "Test";
    d->header.cellName = cell;
    d->header.fileName = cell + ".000";
    d->header.compilationScale = cscl;
    d->header.intendedUsage = band;
    d->scaleBand = band;
    Polygon cov;
    cov.rings.push_back(Box(west, 50.0, east, 50.1));
    d->coverage.push_back(cov);
    const double w = west, e = east, span = east - west;
    d->objects.push_back(MakeObject(1, 71, Primitive::Area, Box(w, 50.0, w + 0.3 * span, 50.1)));
    d->objects.push_back(
        MakeObject(2, 42, Primitive::Area, Box(w + 0.3 * span, 50.0, w + 0.5 * span, 50.1), {{87, "0"}, {88, "5"}}));
    d->objects.push_back(
        MakeObject(3, 42, Primitive::Area, Box(w + 0.5 * span, 50.0, e, 50.1), {{87, "20"}, {88, "50"}}));
    d->objects.push_back(MakeObject(4, 30, Primitive::Line, {U(w + 0.3 * span, 50.0), U(w + 0.3 * span, 50.1)}));
    d->objects.push_back(MakeObject(5, 17, Primitive::Point, {U(w + 0.7 * span, 50.05)},
                                    {{4, "2"}, {36, "1"}, {75, "3"}, {116, "No 1 Test"}}));
    d->objects.push_back(MakeObject(6, 153, Primitive::Point, {U(w + 0.9 * span, 50.08)}, {{179, "2"}, {187, "3"}}));
    ChartObject s = MakeObject(7, 129, Primitive::Point, {U(w + 0.6 * span, 50.02)});
    s.depth = 22.4;
    d->objects.push_back(s);
    d->objects.push_back(MakeObject(8, 75, Primitive::Point, {U(w + 0.35 * span, 50.09)},
                                    {{75, "3"}, {107, "2"}, {136, "90"}, {137, "270"}, {141, "(2)"}, {142, "6"}}));
    for (const ChartObject& o : d->objects)
        for (const UnitPoint& p : o.vertices) d->bounds.Include(p);
    return d;
}

inline ChartDatabasePtr MakeDatabase(std::vector<DatasetPtr> datasets, const std::string& name = "Test") {
    auto db = std::make_shared<ChartDatabaseView>();
    db->guid = GuidFromName(name);
    db->name = name;
    db->datasets = std::move(datasets);
    return db;
}

}  // namespace drawtest
