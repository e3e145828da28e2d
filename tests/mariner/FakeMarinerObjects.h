#pragma once
// A mariner store in memory for the mariner tests: headers and points by id, the
// reading walks of IMarinerObjectReader and the writes of IMarinerStore that the track
// to route conversion makes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/IMarinerStore.h"
#include "mariner/MarinerObjectReader.h"

// 1/600000 degree of a position in degrees.
inline std::int32_t StoreUnits(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 600000.0)); }

class FakeMarinerObjects : public IMarinerObjectReader, public NullMarinerStore {
public:
    std::map<std::uint32_t, MarinerObjectHeader> headers;
    std::map<std::uint32_t, std::vector<MarinerObjectPoint>> points;
    std::uint32_t nextId = 10001;
    // The next adds answer "key exists" whatever they hold (a start that stays taken).
    int refuseAdds = 0;

    // Adds an object with its points given as (lat, lon) degree pairs; a zone or field
    // takes its start and end from the first two.
    MarinerObjectHeader& Add(std::uint16_t type, std::uint32_t id, std::uint16_t colour,
                             const std::vector<std::pair<double, double>>& positions) {
        MarinerObjectHeader h{};
        h.type = type;
        h.id = id;
        h.colour = colour;
        if (!positions.empty()) {
            h.startLat = StoreUnits(positions.front().first);
            h.startLon = StoreUnits(positions.front().second);
            h.endLat = StoreUnits(positions.back().first);
            h.endLon = StoreUnits(positions.back().second);
        }
        if (type == kObjectLine || type == kObjectTrack || type == kObjectRoute) {
            std::uint16_t n = 0;
            for (const auto& [lat, lon] : positions) {
                MarinerObjectPoint p{};
                p.id = id;
                p.number = ++n;
                p.lat = StoreUnits(lat);
                p.lon = StoreUnits(lon);
                points[id].push_back(p);
            }
            h.count = n;
        }
        return headers[id] = h;
    }

    // IMarinerObjectReader
    std::vector<MarinerObjectHeader> HeadersOfType(int type) override {
        std::vector<MarinerObjectHeader> out;
        for (const auto& [id, h] : headers)
            if (h.type == type) out.push_back(h);
        return out;
    }
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) override {
        auto it = points.find(id);
        return it == points.end() ? std::vector<MarinerObjectPoint>{} : it->second;
    }

    // IMarinerStore
    bool ReadHeader(std::uint32_t id, MarinerObjectHeader& h) override {
        auto it = headers.find(id);
        if (it == headers.end()) return false;
        h = it->second;
        return true;
    }
    AddResult AddHeader(const MarinerObjectHeader& h) override {
        if (refuseAdds > 0) {
            --refuseAdds;
            return AddResult::KeyExists;
        }
        for (const auto& [id, other] : headers)
            if (id == h.id || (other.type == h.type && other.startLat == h.startLat && other.startLon == h.startLon))
                return AddResult::KeyExists;
        headers[h.id] = h;
        return AddResult::Added;
    }
    bool WritePoint(const MarinerObjectPoint& p) override {
        auto& list = points[+p.id];
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& q) { return q.number == p.number; });
        if (it != list.end())
            *it = p;
        else
            list.push_back(p);
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        return true;
    }
    std::uint32_t AllocateObjectId(int) override { return nextId++; }
};

// A mini map without a chart: equirectangular about (lat0, lon0), the longitude shrunk
// by cos(lat0), `unitsPerPixel` engine units of latitude per pixel, centre at (500, 500).
class LinearMiniView : public ProjectionOnlyView {
public:
    LinearMiniView(double lat0, double lon0, double unitsPerPixel)
        : lat0_(geodesy::LatToUnits(lat0)),
          lon0_(geodesy::LonToUnits(lon0)),
          shrink_(std::cos(geodesy::DegreesToRadians(lat0))),
          unitsPerPixel_(unitsPerPixel) {}
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = static_cast<int>(std::lround(500.0 + double(p.lon - lon0_) * shrink_ / unitsPerPixel_));
        pixel.y = static_cast<int>(std::lround(500.0 - double(p.lat - lat0_) / unitsPerPixel_));
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p.lon = static_cast<std::int32_t>(std::lround(lon0_ + (pixel.x - 500.0) * unitsPerPixel_ / shrink_));
        p.lat = static_cast<std::int32_t>(std::lround(lat0_ - (pixel.y - 500.0) * unitsPerPixel_));
        return true;
    }

private:
    std::int32_t lat0_, lon0_;
    double shrink_, unitsPerPixel_;
};
