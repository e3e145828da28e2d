#pragma once
// What the main window's radar overlay commands need of the radar manager. The radar
// manager connects itself here when it exists; until then the main window holds none
// and the radar commands change only the controls. GUI thread only.
#include <string>

class IChartViewForDisplay;

class IRadarControl {
public:
    virtual ~IRadarControl() = default;
    // Echoes drawn over the chart or not.
    virtual void EnableDisplay(bool on) = 0;
    // Starts the overlay on a chart view: radar link address, radar number 1..8, port text.
    virtual void Start(IChartViewForDisplay* view, const std::string& address, int radarNumber,
                       const std::string& port) = 0;
    virtual void Stop() = 0;
    // The own heading (radians, true).
    virtual void SetHeading(double radians) = 0;
    virtual void SetHighlight(bool on) = 0;
    virtual void SetMultiColour(bool on) = 0;
    // Transparency of the echoes, 0 (opaque) .. 1.
    virtual void SetTransparency(double transparency) = 0;
};
