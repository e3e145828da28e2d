#include "platform/tide/TideStationExport.h"

#include <charconv>

#include "platform/tide/TidePredictor.h"

namespace tide {

namespace {
std::string FormatHours(double hours) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, hours);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::vector<TideStationObject> ExportTideStations(const TideDatabase& db, double atUtcSeconds) {
    std::vector<TideStationObject> objects;
    objects.reserve(db.Stations().size());
    for (const TideStation& s : db.Stations()) {
        if (s.latitude == 0.0 && s.longitude == 0.0) continue;
        TideStationObject o;
        o.classCode = s.kind == StationKind::Tide ? kTideStationClass : kTidalStreamStationClass;
        o.recordNumber = s.recordNumber;
        o.latitude = s.latitude;
        o.longitude = s.longitude;
        o.position = geodesy::ToUnits({s.latitude, s.longitude});
        o.name = s.name;
        o.attributes.push_back({kObjectNameAttribute, s.name});
        o.attributes.push_back({kStationTimeOffsetAttribute, FormatHours(StationTimeOffsetHours(s, atUtcSeconds))});
        objects.push_back(std::move(o));
    }
    return objects;
}

}  // namespace tide
