// MapView: colour scheme, colour table, colour index map and presentation library.
#include <algorithm>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/MapManager.h"
#include "chartdata/SymbolizationPalette.h"
#include "chartview/IRadarOverlay.h"
#include "chartview/MapView.h"

using namespace chartengine;

// Builds the new map in a local vector and puts it in place under stateLock_, so the source is
// queried without the lock and a reader holding it sees either the old map or the new one whole.
// Without a source the map is the identity: entry 5 holds 5.
void MapView::RebuildColourMap(const std::shared_ptr<ColourMapSource>& source) {
    std::vector<std::uint16_t> map(1024);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint16_t>(i);
    if (source) {
        // A map from the source replaces the identity as a whole, so colourMap_ takes on its
        // length, which need not be 1024.
        std::vector<std::uint16_t> own = source->ColourIndexMap();
        // An empty map from the source leaves the identity: no colour loses its entry.
        if (!own.empty()) map = std::move(own);
    }
    std::lock_guard lock(stateLock_);
    colourMap_ = std::move(map);
}

bool MapView::SetColourScheme(int scheme) {
    if (!Ready()) return false;
    static constexpr int kPaletteOfScheme[3] = {DayBright, Dusk, Night};
    // A scheme outside 0 to 2 picks the nearest end: 7 gives Night, -1 gives DayBright.
    const int index = kPaletteOfScheme[std::clamp(scheme, 0, 2)];
    BeginUpdate();
    const HRESULT hr = manager_->SetPalette(index, true);
    // The global pointer is read once, so the null test and the call use the same overlay.
    if (IRadarOverlay* radar = g_RadarOverlay.load(); radarOverlay_ && radar) radar->UpdateColours(*this);
    EndUpdate(false);
    return hr == S_OK;
}

bool MapView::GetColourTable(int paletteIndex, std::array<std::uint8_t, 189>* out) {
    if (!out) return false;
    const auto source = std::dynamic_pointer_cast<ColourMapSource>(symbolization_);
    if (!source) return false;
    const int count = source->ColourCount();
    const int enginePalette = EnginePaletteForPaletteNumber(paletteIndex);
    if (count <= 0 || enginePalette < 0) return false;
    std::vector<QRgb> colours = source->Colours(enginePalette);
    if (colours.empty()) return false;
    // Brings the list to exactly count entries, padding with 0 or cutting the surplus. The
    // calibrated colours below can then overwrite a token index up to count - 1, and the engine's
    // colours take over from index count.
    colours.resize(static_cast<std::size_t>(count), 0);

    if (manager_ && manager_->IsReady()) {
        std::vector<tagCALCOLOR> calibrated;
        if (ColorCalibrator::GetCalibratedTable(paletteIndex, &calibrated) == 0)
            for (const tagCALCOLOR& c : calibrated)
                if (c.tokenIndex >= 0 && c.tokenIndex < static_cast<int>(colours.size()))
                    colours[static_cast<std::size_t>(c.tokenIndex)] = WindowsColourToQRgb(c.colour);
    }
    // A source with fewer than 63 colours: the engine's own colours fill the rest.
    const chartengine::ColourTable& engine = PaletteColours(enginePalette);
    // 63 colours of 3 bytes fill the 189: colour 2 goes to bytes 6, 7 and 8. Colours from index 63
    // on are not exported.
    for (std::size_t i = 0; i < 63; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : engine[i];
        (*out)[i * 3] = static_cast<std::uint8_t>(qRed(c));
        (*out)[i * 3 + 1] = static_cast<std::uint8_t>(qGreen(c));
        (*out)[i * 3 + 2] = static_cast<std::uint8_t>(qBlue(c));
    }
    return true;
}

bool MapView::SetPresentationLibrary(bool s52) {
    if (!Ready()) return false;
    BeginUpdate();
    const HRESULT hr = manager_->SetPresentation(s52 ? "S52" : "Kovire", this);
    EndUpdate(false);
    return hr == S_OK;
}
