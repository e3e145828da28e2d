// routedraft --db FILE... --from LAT,LON --to LAT,LON [--draught M] [--ignore-draught]
//            [--no-inshore] [--rivers] [--deepwater] [--close PASSAGE]... [--grid]
// Prints the draft as a GeoJSON FeatureCollection with one LineString (longitude,
// latitude in degrees) on standard output. Exit 1 with a message on standard error when
// there is none, 2 on bad arguments.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/routing/RouteEngine.h"

namespace {

// Hands back the exit code, so main can report a bad argument with a single return statement. The
// text goes to standard error, which keeps standard output free for the GeoJSON.
int Usage(const std::string& why) {
    std::cerr << "routedraft: " << why << "\n"
              << "usage: routedraft --db FILE... --from LAT,LON --to LAT,LON [--draught M] [--ignore-draught]\n"
              << "                  [--no-inshore] [--rivers] [--deepwater] [--close PASSAGE]... [--grid]\n";
    return 2;
}

// The whole text must be a number: for "12.5m" from_chars stops at the "m", so r.ptr falls short
// of the end and the result is false. from_chars also reads "nan" and "inf", which isfinite turns
// away. *value may have been overwritten even when the result is false.
bool ParseNumber(const std::string& text, double* value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*value);
}

// Splits at the first comma, so "54.5,10.25" gives latitude 54.5 and longitude 10.25. A second
// comma stays in the longitude text and makes ParseNumber fail, as does a space after the comma.
bool ParsePosition(const std::string& text, double* lat, double* lon) {
    const auto comma = text.find(',');
    return comma != std::string::npos && ParseNumber(text.substr(0, comma), lat) &&
           ParseNumber(text.substr(comma + 1), lon) && std::fabs(*lat) <= 90.0 && std::fabs(*lon) <= 180.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> dbs, closedPassages;
    // NAN marks a position that was not given. ParseNumber never accepts a NaN, so the isnan test
    // after the loop cannot mistake a parsed value for a missing one.
    double fromLat = NAN, fromLon = NAN, toLat = NAN, toLon = NAN, draught = 0.0;
    bool ignoreDraught = false, inshore = true, rivers = false, deepwater = false, grid = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // as an unknown argument.
        const bool hasValue = i + 1 < argc;
        // Takes every following argument up to the next one starting with "--". A repeated --db
        // adds to the list.
        if (arg == "--db") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) dbs.push_back(argv[++i]);
        } else if (arg == "--from" && hasValue) {
            if (!ParsePosition(argv[++i], &fromLat, &fromLon)) return Usage("bad --from position");
        } else if (arg == "--to" && hasValue) {
            if (!ParsePosition(argv[++i], &toLat, &toLon)) return Usage("bad --to position");
        } else if (arg == "--draught" && hasValue) {
            if (!ParseNumber(argv[++i], &draught) || draught < 0.0 || draught > 100.0) return Usage("bad --draught");
        } else if (arg == "--ignore-draught") {
            ignoreDraught = true;
        } else if (arg == "--no-inshore") {
            inshore = false;
        } else if (arg == "--rivers") {
            rivers = true;
        } else if (arg == "--deepwater") {
            deepwater = true;
        } else if (arg == "--close" && hasValue) {
            closedPassages.push_back(argv[++i]);
        } else if (arg == "--grid") {
            grid = true;
        } else {
            return Usage("unknown argument " + arg);
        }
    }
    if (dbs.empty()) return Usage("no --db given");
    if (std::isnan(fromLat) || std::isnan(toLat)) return Usage("--from and --to are needed");

    auto catalogue = std::make_shared<routing::RouteCatalogue>();
    for (const std::string& file : dbs) {
        // The store lasts for one pass only, while the view made from it stays in the catalogue.
        chartengine::ChartStore store;
        std::string error;
        if (!store.Open(file, false, &error)) {
            std::cerr << "routedraft: cannot open " << file << ": " << error << "\n";
            return 1;
        }
        catalogue->databases.push_back(chartengine::LoadDatabaseView(store));
    }
    routing::RouteEnginePtr engine = routing::CreateRouteEngine();
    engine->SetChartCatalogue(catalogue);
    using chartengine::TypedValue;
    // --ignore-draught wins over --draught in whichever order they were given.
    engine->PutProperty(0, TypedValue::Real(chartengine::VT_R8, ignoreDraught ? 0.0 : draught));
    engine->PutProperty(1, TypedValue::Integer(chartengine::VT_I4, inshore ? 1 : 0));
    engine->PutProperty(4, TypedValue::Integer(chartengine::VT_I4, rivers ? 1 : 0));
    engine->PutProperty(5, TypedValue::Integer(chartengine::VT_I4, deepwater ? 1 : 0));
    for (const std::string& name : closedPassages) {
        routing::RouteTablePtr table;
        engine->PassageTable(&table);
        const TypedValue field = TypedValue::Integer(chartengine::VT_I4, routing::passagefield::kName);
        // Find has to come first: the PutField below names a field but no row. A name that is not
        // found counts as a bad argument, hence exit code 2.
        if (table->Find(-1, field, TypedValue::Text(std::u16string(name.begin(), name.end()))) != S_OK) {
            std::cerr << "routedraft: no passage " << name << "\n";
            return 2;
        }
        table->PutField(TypedValue::Integer(chartengine::VT_I4, routing::passagefield::kClosed),
                        TypedValue::Integer(chartengine::VT_I4, 1));
        table->Update();
    }

    TypedValue route;
    const HRESULT hr = engine->ComputeRoute(fromLat, fromLon, toLat, toLon, &route);
    // Printed before the result is checked, so the size also appears when no route was found.
    if (grid) std::cerr << "grid: " << routing::LastGridSize(*engine) << "\n";
    // Any result other than S_OK counts as failure, even another success code. The array test
    // guards the dereference below.
    if (hr != S_OK || !route.AsArray()) {
        const std::string why = routing::LastRouteMessage(*engine);
        std::cerr << "routedraft: no route draft: " << (why.empty() ? "the engine failed" : why) << "\n";
        return 1;
    }
    const chartengine::TypedArray& bytes = *route.AsArray();
    // Lanes and coordinates are gathered in one pass but in two strings, because the lanes come
    // before the geometry in the output. Entry k of each list belongs to the same record.
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"lanes\":[";
    std::string coords;
    // Steps by whole records; the bound leaves out an incomplete one at the end. Each record
    // starts with longitude, latitude and lane, four bytes apiece.
    for (std::size_t off = 0; off + routing::kRouteRecordSize <= bytes.bytes.size(); off += routing::kRouteRecordSize) {
        std::int32_t lon, lat, lane;
        // memcpy because a byte buffer need not be aligned for a 32-bit integer.
        std::memcpy(&lon, bytes.bytes.data() + off, 4);
        std::memcpy(&lat, bytes.bytes.data() + off + 4, 4);
        std::memcpy(&lane, bytes.bytes.data() + off + 8, 4);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s[%.8f,%.8f]", coords.empty() ? "" : ",", geodesy::UnitsToDegrees(lon),
                      geodesy::UnitsToDegrees(lat));
        coords += buf;
        out += (off ? "," : "") + std::to_string(lane);
    }
    out += "]},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[" + coords + "]}}]}";
    std::cout << out << "\n";
    return 0;
}
