#pragma once
// The weather database: the forecast and cyclone data the engine holds, its property
// access (loads, time offset, parameter list) and the batched value query.
//
// Threads: the database object belongs to the GUI thread. A forecast may be read on
// any thread with GribDataset::Load and handed over with SetForecast. What the data is
// at a moment is an immutable WeatherSnapshot, which the drawing thread, the route
// analyser and the time-series providers hold while they work.
//
// Times given and taken are local: UTC plus the time offset (property 1021, days).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/weatherengine/ConditionsInterpreter.h"
#include "platform/weatherengine/CycloneSet.h"
#include "platform/weatherengine/GribDataset.h"
#include "platform/weatherengine/WeatherTypes.h"

namespace weatherengine {

// A property value: empty, VT_I4, VT_R8, VT_DATE or VT_BSTR in the engine's terms.
using PropertyValue = std::variant<std::monostate, std::int32_t, double, OleDate, std::string>;

// The radius (degrees) within which a point counts as on a cyclone.
constexpr double kCycloneHitRadius = 0.7;

class WeatherSnapshot {
public:
    WeatherSnapshot(std::shared_ptr<const GribDataset> forecast, std::shared_ptr<const CycloneSet> cyclones,
                    double offset);

    struct Parameter {
        std::int32_t kind = 0;
        double first = 0.0;  // local OLE date
        double last = 0.0;
    };
    // Forecast kinds in kind order, then the cyclone kinds 16 and 17.
    const std::vector<Parameter>& Parameters() const { return parameters_; }
    const GribDataset* Forecast() const { return forecast_.get(); }
    const CycloneSet* Cyclones() const { return cyclones_.get(); }
    double Offset() const { return offset_; }

    // Answers one query in place (value empty where there is none).
    void Answer(WeatherValueQuery& q) const;
    // A base-unit value of a forecast quantity at a local time; nullopt where none.
    std::optional<double> Value(std::int32_t kind, std::int32_t quantity, double local, double lat, double lon) const;

    // The grid on which alarm zones are decided: the grid of the first quantity the
    // expression tests (else of any forecast field). A position belongs to the cell of
    // its nearest node, and the cell is in the zone when the expression holds there.
    const GridGeometry* ZoneGrid(const ConditionsInterpreter& expression) const;
    // Zone code at a local time and position: 3 on a cyclone, 2 in the alarm zone, 1
    // with forecast data and no alarm, 0 outside the forecast's grid or time range.
    std::int32_t ZoneCode(const ConditionsInterpreter& expression, double local, double lat, double lon) const;
    // Whether the expression holds at grid node (i, j) of the zone grid.
    bool NodeInZone(const ConditionsInterpreter& expression, const GridGeometry& grid, int i, int j,
                    double local) const;

private:
    std::shared_ptr<const GribDataset> forecast_;
    std::shared_ptr<const CycloneSet> cyclones_;
    double offset_ = 0.0;
    std::vector<Parameter> parameters_;
};

class WeatherDatabase {
public:
    WeatherDatabase();

    // The database's fixed identifier.
    HRESULT GetDatabaseGuid(std::array<std::uint8_t, 16>* guid) const;
    // Only the empty source is known; it is accepted before each load.
    HRESULT SetSource(const std::string& source);

    // 1051 / 1052 (path text): load a forecast / cyclone file, replacing the data of that
    // file kind (a failed load leaves none); result as the load gives it. 1021 (double):
    // time offset in days.
    HRESULT SetProperty(std::int32_t id, const PropertyValue& value);
    // 1001 parameter count (int32), 1021 offset (double).
    HRESULT GetProperty(std::int32_t id, PropertyValue* value) const;
    // 1101 kind (int32), 1104 / 1105 first / last time (local OleDate).
    HRESULT GetParameterProperty(std::int32_t index, std::int32_t id, PropertyValue* value) const;
    // Answers every record in place.
    HRESULT QueryValues(std::vector<WeatherValueQuery>& queries) const;

    // Hands over a forecast read elsewhere (null clears it).
    void SetForecast(std::shared_ptr<const GribDataset> forecast);
    void SetCyclones(std::shared_ptr<const CycloneSet> cyclones);
    // The current data; safe to call from any thread.
    std::shared_ptr<const WeatherSnapshot> Snapshot() const;

private:
    void Publish();
    std::shared_ptr<const GribDataset> forecast_;
    std::shared_ptr<const CycloneSet> cyclones_;
    double offset_ = 0.0;
    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const WeatherSnapshot> snapshot_;
};

}  // namespace weatherengine
