#pragma once
// What the weather panel's download pages need of the main window: the download area
// and the model coverage drawn on the chart, the chart's area tool, the visible chart
// area, the main view's scale and centre. The main window connects it at start-up; the
// panel leaves these steps out while it is missing (null). GUI thread only.
#include <cstdint>

struct WeatherUnitRect;

class IWeatherAreaHost {
public:
    virtual ~IWeatherAreaHost() = default;
    // The download area rectangle on the chart, and whether it is drawn.
    virtual void SetWeatherArea(const WeatherUnitRect& area) = 0;
    virtual void ShowWeatherArea(bool on) = 0;
    // The chosen model's coverage on the chart, and whether it is drawn.
    virtual void SetWeatherModelArea(const WeatherUnitRect& area) = 0;
    virtual void ShowWeatherModelArea(bool on) = 0;
    // Starts the chart's area tool: the navigator drags a rectangle inside the model
    // coverage of at most `maxSqDeg` square degrees; the chart reports it through the
    // panel's SetDownloadArea and ends with SetMapAreaSelection(true).
    virtual void StartAreaSelection(double maxSqDeg) = 0;
    // Ends the chart's area tool (no rubber band any more).
    virtual void EndAreaSelection() = 0;
    virtual bool AreaSelecting() const = 0;
    // The part of the world the main chart shows.
    virtual void VisibleChartRect(WeatherUnitRect& out) const = 0;
    // Scale denominator of the main chart view; 0 when there is none.
    virtual double ChartScale() const = 0;
    // Centre of the main chart view (engine units); false when there is none.
    virtual bool ChartCentre(std::int32_t& lon, std::int32_t& lat) const = 0;
};
