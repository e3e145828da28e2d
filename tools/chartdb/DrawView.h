#pragma once
// Shared by the render and pick subcommands: their view arguments and the opened
// databases with their draw queries. Header only, so the tool's build lists only
// the two command files.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/Projection.h"

struct DrawViewArgs {
    std::vector<std::string> databases;
    double lat = NAN, lon = NAN;
    double scale = 50000;
    double rotation = 0;
    int width = 1920, height = 1080;
    int palette = 0;
    double density = 3780;  // pixels per metre: a 96 dpi screen
    double radiusPx = 10;
    std::string output;
    chartengine::DrawProperties properties;
};

inline bool ParseDrawViewArgs(int argc, char** argv, DrawViewArgs& a, std::string& error) {
    a.properties.category = chartengine::DisplayCategory::Other;
    a.properties.safetyContour = 10.0;
    a.properties.safetyDepth = 10.0;
    a.properties.shallowContour = 5.0;
    a.properties.deepContour = 20.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](double& out) {
            if (i + 1 >= argc) {
                error = "missing value after " + arg;
                return false;
            }
            char* end = nullptr;
            out = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !std::isfinite(out)) {
                error = "not a number after " + arg + ": " + argv[i];
                return false;
            }
            return true;
        };
        double v = 0;
        if (arg == "--lat") {
            if (!number(a.lat)) return false;
        } else if (arg == "--lon") {
            if (!number(a.lon)) return false;
        } else if (arg == "--scale") {
            if (!number(a.scale)) return false;
        } else if (arg == "--rotation") {
            if (!number(a.rotation)) return false;
        } else if (arg == "--width") {
            if (!number(v)) return false;
            a.width = static_cast<int>(v);
        } else if (arg == "--height") {
            if (!number(v)) return false;
            a.height = static_cast<int>(v);
        } else if (arg == "--palette") {
            if (!number(v)) return false;
            a.palette = static_cast<int>(v);
        } else if (arg == "--category") {
            if (!number(v)) return false;
            a.properties.Set(10, v);
        } else if (arg == "--safety-contour") {
            if (!number(a.properties.safetyContour)) return false;
        } else if (arg == "--safety-depth") {
            if (!number(a.properties.safetyDepth)) return false;
        } else if (arg == "--density") {
            if (!number(a.density)) return false;
        } else if (arg == "--radius-px") {
            if (!number(a.radiusPx)) return false;
        } else if (arg == "--text")
            a.properties.showText = true;
        else if (arg == "--simplified")
            a.properties.simplifiedSymbols = true;
        else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) {
                error = "missing file after -o";
                return false;
            }
            a.output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            a.databases.push_back(arg);
        }
    }
    if (a.databases.empty()) {
        error = "no database given";
        return false;
    }
    if (!(a.lat >= -85.0 && a.lat <= 85.0) || !(a.lon >= -180.0 && a.lon <= 180.0)) {
        error = "--lat (-85..85) and --lon (-180..180) are required";
        return false;
    }
    if (a.scale < 1.0 || a.scale > 500000000.0) {
        error = "--scale must be 1..500000000";
        return false;
    }
    if (a.width < 4 || a.height < 4 || a.width > 16384 || a.height > 16384) {
        error = "picture size must be 4..16384";
        return false;
    }
    if (a.palette < 0 || a.palette > 4) {
        error = "--palette must be 0..4";
        return false;
    }
    if (a.density < 100 || a.density > 100000) {
        error = "--density must be 100..100000 pixels per metre";
        return false;
    }
    if (a.radiusPx <= 0) {
        error = "--radius-px must be positive";
        return false;
    }
    return true;
}

struct DrawSession {
    chartengine::ViewTransform view;
    std::vector<std::shared_ptr<chartengine::ChartQuery>> queries;
    std::vector<const chartengine::ChartQuery*> QueryList() const {
        std::vector<const chartengine::ChartQuery*> out;
        for (const auto& q : queries) out.push_back(q.get());
        return out;
    }
};

inline bool OpenDrawSession(const DrawViewArgs& a, DrawSession& s, std::string& error) {
    namespace fs = std::filesystem;
    using namespace chartengine;
    TGeoProjectionInit init;
    init.scale = static_cast<std::uint32_t>(a.scale);
    const double lon = a.lon >= 180.0 ? a.lon - 360.0 : a.lon;  // 180 E is 180 W in engine units
    init.centreLon = static_cast<std::int32_t>(std::lround(lon / 90.0 * 1073741824.0));
    init.centreLat = static_cast<std::int32_t>(std::lround(a.lat / 90.0 * 1073741824.0));
    init.densityX = init.densityY = static_cast<std::int32_t>(std::lround(a.density));
    s.view = ViewTransform(init, a.rotation, a.width, a.height);
    const GeoRect cover = s.view.WindowRectToGeoRect(QRectF(-10, -10, a.width + 20, a.height + 20));
    std::vector<ChartDatabasePtr> dbs;
    for (const std::string& name : a.databases) {
        std::optional<fs::path> path;
        if (name.find('/') != std::string::npos || fs::path(name).extension() == ".db")
            path = fs::path(name);
        else
            path = DatabasePath(name);
        if (!path) {
            error = "'" + name + "' is not a valid database name";
            return false;
        }
        ChartStore store;
        std::string why;
        if (!store.Open(*path, false, &why)) {
            error = path->string() + ": " + why;
            return false;
        }
        if (ChartDatabasePtr db = LoadDatabaseView(store)) dbs.push_back(std::move(db));
    }
    // The base chart claims only what no other database covers.
    std::stable_partition(dbs.begin(), dbs.end(), [](const ChartDatabasePtr& d) { return d->name != "World"; });
    for (const ChartDatabasePtr& db : dbs) {
        auto q = std::make_shared<ChartQuery>(db);
        q->SetCover(cover);
        q->SetScaleRange(init.scale * 5 / 6, init.scale);
        if (q->Execute() == S_OK) s.queries.push_back(std::move(q));
    }
    return true;
}
