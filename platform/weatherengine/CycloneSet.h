#pragma once
// Tropical cyclones read from our "*.cyclones.xml" files: per storm a name, a WMO
// header and a category, and its track points (observation code, UTC time, position,
// course, speed, maximum wind and gust). Immutable once read; safe on any thread.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/weatherengine/WeatherTypes.h"

namespace weatherengine {

struct CyclonePoint {
    std::int16_t observation = 0;  // 2 forecast, 3 observed, 4 interpolated; 0 not given
    double time = 0.0;             // UTC OLE date
    double latitude = 0.0;         // degrees
    double longitude = 0.0;        // degrees, [-180, 180)
    std::optional<double> course;  // degrees, where the storm goes
    std::optional<double> speed;   // m/s
    std::optional<double> wind;    // maximum wind, m/s
    std::optional<double> gust;    // maximum gust, m/s
};

struct Cyclone {
    std::string name;
    std::string wmoHeader;
    std::optional<std::int16_t> category;
    std::vector<CyclonePoint> points;  // by time
};

// Where a storm is at a time: its track interpolated between the points around it.
struct CycloneFix {
    const Cyclone* storm = nullptr;
    CyclonePoint point;  // observation 4 between points
};

class CycloneSet {
public:
    // Reads a file. result: S_OK; WE_S_NO_CYCLONES (a valid file without storms; no set
    // is returned); WE_E_FILE_NOT_FOUND, WE_E_NO_ACCESS; WE_E_CYCLONE_FORMAT when the
    // text is no well-formed document of our schema; WE_E_CYCLONE_VALUES for impossible
    // values (latitude beyond 90, negative speeds, a course outside [0, 360)).
    static std::shared_ptr<const CycloneSet> Load(const std::filesystem::path& path, HRESULT* result);
    // The same from the text of a document (fuzzing, tests).
    static std::shared_ptr<const CycloneSet> Parse(std::string_view text, HRESULT* result);

    const std::vector<Cyclone>& Storms() const { return storms_; }
    // First and last point times over all storms (UTC OLE dates).
    double FirstTime() const { return first_; }
    double LastTime() const { return last_; }

    // The storm within radius degrees (great-circle angle) of a position at a UTC time,
    // the nearest when several are; nullopt when none.
    std::optional<CycloneFix> Find(double utc, double lat, double lon, double radius) const;
    // Position of a storm at a UTC time; nullopt outside its track's time span.
    static std::optional<CyclonePoint> PositionAt(const Cyclone& storm, double utc);

    // The schema the reader checks against.
    static std::string_view Schema();

private:
    std::vector<Cyclone> storms_;
    double first_ = 0.0;
    double last_ = 0.0;
};

}  // namespace weatherengine
