#pragma once
// The main chart view as the weather manager uses it; frame/app connects the real view,
// tests a fake.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/geodesy/Geodesy.h"
#include "platform/win/ResultCodes.h"

// What the manager asks of the main chart view (frame/app connects the real view).
class IWeatherChartView {
public:
    virtual ~IWeatherChartView() = default;
    virtual bool IsInitialized() const = 0;
    // A numbered drawing property (VT_I4 value) for the engine.
    virtual void SetProperty(std::int32_t id, std::int32_t value) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate(bool silent) = 0;
    virtual void Refresh() = 0;
    virtual geodesy::UnitPoint Centre() const = 0;
    // Own-ship longitude and latitude (degrees); nullopt while the view has none.
    virtual std::optional<geodesy::LatLon> OwnShip() const = 0;
    // Registers the weather database's symbolization with the chart manager; a view
    // without a chart manager returns nullopt (nothing registered).
    virtual std::optional<HRESULT> AddSymbolizations(const std::array<std::uint8_t, 16>& guid) {
        (void)guid;
        return std::nullopt;
    }
};
