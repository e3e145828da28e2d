#include "chartview/MapViewHelpers.h"

#include "chartdata/GeoObjectLookup.h"
#include "platform/chartengine/WorldChart.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mapview {

DatasetRecord RecordOf(const chartengine::Dataset& dataset) {
    DatasetRecord r;
    r.compilationScale =
        dataset.header.compilationScale > 0 ? static_cast<std::uint32_t>(dataset.header.compilationScale) : 0u;
    r.scaleLevel = dataset.scaleBand >= 0 ? static_cast<std::uint32_t>(dataset.scaleBand) : 0u;
    r.setNumber = chartdata::SupplementaryDataSetNumber(dataset.header);
    // The base chart built from shorelines and supplementary data are not official
    // chart data, whichever database carries the shorelines (a tide-capable product
    // stores the World's tiles under its own name).
    const bool shorelines = dataset.databaseName == "World" || chartengine::IsWorldCell(dataset.header.cellName);
    r.value44 = shorelines || r.setNumber != 0 ? 1 : 0;
    r.value52 = dataset.header.producingAgency;
    return r;
}

bool IsOfficial(const DatasetRecord& record) {
    return record.value44 == 0 && record.value52 != 0xFFFF && record.value52 != -1;
}

int Quadrant(std::int64_t x, std::int64_t y) {
    if (x < 0) return y > 0 ? 1 : 0;
    if (x == 0) {
        if (y > 0) return 2;
        if (y < 0) return 0;
        return -1;
    }
    return y >= 0 ? 2 : 3;
}

int WindingNumber(QPoint p, const std::vector<QPoint>& ring) {
    if (ring.empty()) return 0;
    auto quadrantOf = [&](QPoint v) {
        return Quadrant(static_cast<std::int64_t>(v.x()) - p.x(), static_cast<std::int64_t>(v.y()) - p.y());
    };
    int b = quadrantOf(ring.front());
    if (b == -1) return 1;
    int sum = 0;
    QPoint prev = ring.front();
    auto step = [&](QPoint cur) -> int {
        int c = quadrantOf(cur);
        if (c == -1) return 1;
        if (c != b) {
            int n = c - b;
            if (n < -2) n += 4;
            if (n > 2) n -= 4;
            if (n == 2 || n == -2) {
                const std::int64_t cross =
                    (static_cast<std::int64_t>(p.x()) - prev.x()) * (static_cast<std::int64_t>(cur.y()) - prev.y()) -
                    (static_cast<std::int64_t>(p.y()) - prev.y()) * (static_cast<std::int64_t>(cur.x()) - prev.x());
                if (cross == 0) return 2;
                n = cross > 0 ? 2 : -2;
            }
            sum += n;
        }
        b = c;
        prev = cur;
        return 0;
    };
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (int r = step(ring[i])) return r;
    if (ring.back() != ring.front())
        if (int r = step(ring.front())) return r;
    return sum * 2;
}

bool EvenOddInside(const std::vector<std::vector<QPoint>>& rings, QPoint p) {
    int crossings = 0;
    for (const std::vector<QPoint>& ring : rings) {
        if (ring.empty()) continue;
        std::size_t i = 0;
        while (i + 1 < ring.size() && ring[i].x() == p.x()) ++i;
        int side = ring[i].x() < p.x() ? -1 : 1;
        QPoint prev = ring[i];
        for (++i; i < ring.size(); ++i) {
            const QPoint cur = ring[i];
            const int s = cur.x() < p.x() ? -1 : (cur.x() > p.x() ? 1 : 0);
            if (s != 0 && s != side) {
                const std::int64_t x1 = prev.x(), y1 = prev.y(), x2 = cur.x(), y2 = cur.y();
                if (x2 != x1) {
                    const std::int64_t yAt = (static_cast<std::int64_t>(p.x()) - x1) * (y2 - y1) / (x2 - x1) + y1;
                    if (p.y() < yAt) ++crossings;
                }
                side = s;
            }
            prev = cur;
        }
    }
    return crossings % 2 == 1;
}

std::string FormatPositionText(double latitude, double longitude) {
    if (!(longitude >= -360.0 && longitude <= 360.0) || !(latitude >= -90.0 && latitude <= 90.0)) return {};
    const double alat = std::fabs(latitude), alon = std::fabs(longitude);
    const int dlat = static_cast<int>(alat), dlon = static_cast<int>(alon);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%03d\xC2\xB0%06.3f'%c %03d\xC2\xB0%06.3f'%c", dlat, (alat - dlat) * 60.0,
                  latitude > 0 ? 'N' : 'S', dlon, (alon - dlon) * 60.0, longitude > 0 ? 'E' : 'W');
    return buf;
}

std::string FileNameStem8(const std::string& name) {
    std::string stem = name.substr(0, 8);
    if (auto dot = stem.find('.'); dot != std::string::npos) stem.resize(dot);
    return stem;
}

}  // namespace mapview
