#pragma once
// What the main window's weather overlay command needs of the weather manager. The
// weather manager connects itself here when it exists; until then the main window holds
// none and the command only shows and hides the weather panel. GUI thread only.

class IWeatherControl {
public:
    virtual ~IWeatherControl() = default;
    // Offset of local time from UTC (days) for the forecast times shown.
    virtual void SetTimeZoneOffset(double days) = 0;
};
