#pragma once
// The main chart view as the weather manager uses it; frame/app connects the real view,
// tests a fake.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    // Writes one presentation palette file (dimming for the brand palette) from the colour
    // folder with the chart manager's symbolizations; may throw. Nothing without a manager.
    virtual void BuildPresentationPalettes(const std::filesystem::path& paletteFile,
                                           const std::filesystem::path& colourFolder, bool dimming) {
        (void)paletteFile;
        (void)colourFolder;
        (void)dimming;
    }
    // The palette file the chart manager was given; empty when none.
    virtual std::string PaletteFileName() const { return {}; }
    // Sets the chart manager's current palette again, rebuilt from the palette files.
    virtual void ReapplyPalette() {}
    // The colours the chart is drawn with now (0xAARRGGBB, the palette in use); empty when
    // not known, and the weather layer keeps its day colours.
    virtual std::vector<std::uint32_t> ChartColours() const { return {}; }
};
