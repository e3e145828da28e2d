/*
 * Stands in for the route computation with straight lines while passing table requests on to a
 * real engine built from a folder. A test sets the public fields first, lets the code under test
 * call the engine, and then reads asked and puts to see the requests in their order. Stored
 * properties persist between calls, so what was put can be read back, or read back falsified on
 * request.
 */
#pragma once
// A route-draft engine for tests: the port, passage and restriction tables are our
// engine's (ports and passages from a Routing folder, tests/routes/data/Routing by
// default); its routes and properties are scripted. Each route is `recordsPerRoute`
// records evenly from start to end with a lane deviation of `laneMetres`.
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "platform/routing/RouteEngine.h"

namespace testsupport {

using chartengine::TypedValue;
using routing::RouteTablePtr;

// The parent of the assets folder is taken as the source root, from which the test data is
// reached.
inline const std::filesystem::path kRoutingData =
    std::filesystem::path(ZAVIVU_SOURCE_ASSETS).parent_path() / "tests" / "routes" / "data" / "Routing";

// Tables of our engine, scripted routes and properties.
class ScriptedEngine : public routing::RouteEngine {
public:
    explicit ScriptedEngine(const std::filesystem::path& routing = kRoutingData)
        : tables_(routing::CreateRouteEngine(routing)) {}

    HRESULT ComputeRoute(double fromLat, double fromLon, double toLat, double toLon, TypedValue* route) override {
        // Recorded before the failure switch is looked at, so refused requests are counted too.
        // The order is latitude then longitude, start then end.
        asked.push_back({fromLat, fromLon, toLat, toLon});
        if (failRoutes) return E_FAIL;
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < recordsPerRoute; ++i) {
            // Runs from 0 at the start to 1 at the end: three records give 0, 0.5 and 1. A single
            // record would divide by zero, so it gets 0 and lies on the start.
            const double t = recordsPerRoute > 1 ? static_cast<double>(i) / (recordsPerRoute - 1) : 0.0;
            const std::int32_t lon = geodesy::LonToUnits(fromLon + t * (toLon - fromLon));
            const std::int32_t lat = geodesy::LatToUnits(fromLat + t * (toLat - fromLat));
            const std::int32_t lane = laneMetres;
            const std::uint16_t flags = i == 0 ? 1 : 4;
            // A record is 16 bytes: longitude at 0, latitude at 4, lane at 8 and flags at 14, in
            // the machine's byte order. Bytes 12 and 13 stay zero.
            std::uint8_t rec[16] = {};
            std::memcpy(rec, &lon, 4);
            std::memcpy(rec + 4, &lat, 4);
            std::memcpy(rec + 8, &lane, 4);
            std::memcpy(rec + 14, &flags, 2);
            bytes.insert(bytes.end(), rec, rec + 16);
        }
        chartengine::TypedArray a;
        // The array is declared as single bytes, so its length is 16 times the number of records.
        a.elementSize = 1;
        a.bytes = bytes;
        *route = TypedValue::Array(chartengine::VT_UI1, a);
        return S_OK;
    }
    HRESULT GetProperty(std::int32_t number, TypedValue* value) override {
        // A property that was neither put nor preset by the test is an error, and value is left
        // untouched.
        if (!properties.count(number)) return E_INVALIDARG;
        *value = properties[number];
        // Falsifies just the answer, not the stored value: 1 reads back as 0 and 0 as 1. Number 0
        // is exempt and reads back correctly.
        if (readBackWrong && number != 0) *value = TypedValue::Integer(chartengine::VT_I4, 1 - value->AsInteger());
        return S_OK;
    }
    HRESULT PutProperty(std::int32_t number, const TypedValue& value) override {
        puts.push_back(number);
        properties[number] = value;
        return S_OK;
    }
    HRESULT PassageTable(RouteTablePtr* t) override { return tables_->PassageTable(t); }
    HRESULT PortTable(RouteTablePtr* t) override { return tables_->PortTable(t); }
    HRESULT RestrictionTable(RouteTablePtr* t) override { return tables_->RestrictionTable(t); }
    // The catalogue is checked for null but not kept, as the scripted routes do not depend on
    // charts.
    HRESULT SetChartCatalogue(routing::RouteCataloguePtr c) override { return c ? S_OK : E_POINTER; }

    std::vector<std::array<double, 4>> asked;
    std::vector<std::int32_t> puts;
    std::map<std::int32_t, TypedValue> properties;
    bool failRoutes = false;
    bool readBackWrong = false;
    int recordsPerRoute = 3;
    std::int32_t laneMetres = 185;

private:
    routing::RouteEnginePtr tables_;
};

}  // namespace testsupport
