// MapManager: the palettes of the symbolizations, built from the presentation palette
// files (Color/Standard.pal, or Color/Ruruza.pal with the brand palette) and handed to
// the attached views.
#include <algorithm>
#include <limits>

#include "chartdata/MapManager.h"
#include "chartdata/SymbolizationPalette.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"

namespace {

constexpr std::uint32_t kWindowsWhite = 0xFFFFFFu;
constexpr std::uint32_t kWindowsBlack = 0x000000u;

int ColourDistance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

int EnginePaletteForPaletteNumber(int paletteIndex) {
    switch (paletteIndex) {
        case 0:
            return chartengine::DayBright;
        case 1:
        case 3:
            return chartengine::Dusk;
        case 2:
        case 4:
            return chartengine::Night;
        default:
            return -1;
    }
}

int SymbolizationPaletteRecord::Find(QRgb colour) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (flags[i] & kPaletteEntryExplicit) continue;
        if ((entries[i] & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return static_cast<int>(i);
    }
    return -1;
}

int SymbolizationPaletteRecord::Add(QRgb colour) {
    if (const int found = Find(colour); found >= 0) return found;
    if (entries.size() < kLogicalPaletteSize) {
        entries.push_back(colour | 0xFF000000u);
        flags.push_back(kPaletteEntryReserved);
        return static_cast<int>(entries.size() - 1);
    }
    // Full: the colour is drawn with its nearest neighbour rather than with entry 0.
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int d = ColourDistance(entries[i], colour);
        if (d < bestDistance) best = static_cast<int>(i), bestDistance = d;
    }
    return best;
}

HRESULT ReadPresentationPalette(const SymbolizationPaletteRecord& record, const TMapSymbolization& symbolization,
                                std::vector<tagCMColorEntry>* list) {
    if (!list || !symbolization.symbolization) return E_INVALIDARG;
    const chartengine::Symbolization& s = *symbolization.symbolization;
    if (s.ColourCount() <= 0) return E_FAIL;
    const std::size_t before = list->size();
    int startIndex = 0;
    if (ReadPaletteFile(record.paletteIndex, record.presentationName, list, &startIndex, record.paletteFile) >
        static_cast<int>(before))
        return S_OK;

    // The presentation's own palette file, named in its registry key.
    std::string topic = s.TopicGuidText();
    if (topic == "{00000000-0000-0000-0000-000000000000}")
        topic = chartengine::GuidToString(chartengine::S52TopicGuid());
    const std::string key = "SOFTWARE\\Kovire\\Topics\\" + topic + "\\Pres";
    const platform::Registry registry;
    const auto root = platform::RegistryRoot::LocalMachine;
    for (const std::string& subKey : registry.SubKeys(root, key)) {
        if (registry.ReadString(root, key + "\\" + subKey, "Name").value_or("") != record.presentationName) continue;
        list->resize(before);
        std::string path = registry.ReadString(root, key + "\\" + subKey, "Path").value_or("");
        if (!path.empty()) {
            if (path.back() != '\\' && path.back() != '/') path += '\\';
            ReadPaletteFile(record.paletteIndex, record.presentationName, list, &startIndex,
                            platform::MapPath(path + record.presentationName + ".pal"));
        }
        break;
    }
    if (list->size() > before) return S_OK;

    // The engine's colours of the palette.
    list->resize(before);
    for (QRgb colour : s.Colours(EnginePaletteForPaletteNumber(record.paletteIndex)))
        list->push_back(tagCMColorEntry{QRgbToWindowsColour(colour), 0});
    return list->size() > before ? S_OK : E_FAIL;
}

HRESULT MapManager::BuildSymbolizationPalette(SymbolizationPaletteRecord& record,
                                              const TMapSymbolization& symbolization) {
    if (!symbolization.symbolization) return E_INVALIDARG;
    record.presentationName = symbolization.symbolization->PresentationName();
    const std::string& name = record.presentationName;
    if (((name == "CSI" || name == "SeaRoutes") && record.paletteIndex != 0) ||
        (name == "TestS52" && record.paletteIndex == 4))
        return E_FAIL;

    std::vector<tagCMColorEntry> colours;
    if (FAILED(ReadPresentationPalette(record, symbolization, &colours)) || colours.empty()) {
        TraceMessage("<MapManager::BuildSymbolizationPalette> No colours for " + name);
        return E_FAIL;
    }
    std::vector<std::uint16_t> indexMap;
    indexMap.reserve(colours.size());
    const bool wasFull = record.entries.size() >= kLogicalPaletteSize;
    for (const tagCMColorEntry& entry : colours) {
        // White and black stay off the system's reserved entries, as the palette's
        // users expect of every chart colour.
        std::uint32_t colour = entry.colour & 0xFFFFFFu;
        if (colour == kWindowsWhite)
            colour = 0xE0E0E0u;
        else if (colour == kWindowsBlack)
            colour = 0x010101u;
        indexMap.push_back(static_cast<std::uint16_t>(record.Add(WindowsColourToQRgb(colour))));
    }
    if (!wasFull && record.entries.size() >= kLogicalPaletteSize)
        TraceMessage(
            "<MapManager::BuildSymbolizationPalette> Palette full (1024 colours); further colours use "
            "their nearest entry");
    record.palette = chartengine::MakeColourPalette(record.entries);
    symbolization.symbolization->SetColourIndexMap(std::move(indexMap));
    record.result = S_OK;
    return S_OK;
}

HRESULT MapManager::SetPalette(int paletteIndex, bool /*rebuild*/) {
    if (databases_.empty()) return S_FALSE;
    if (paletteIndex < 0 || paletteIndex >= chartengine::kPaletteCount) return E_INVALIDARG;
    if (symbolizations_.empty()) return E_NOINTERFACE;

    SymbolizationPaletteRecord record;
    record.paletteIndex = paletteIndex;
    record.paletteFile = PresentationPaletteFilePath(brandPalette_, paletteFile_);
    // The engine's presentation object answers no palette interface of its own (it
    // takes no palette file), so a rebuild always goes through the palette files.
    for (const TMapSymbolization& s : symbolizations_) BuildSymbolizationPalette(record, s);

    chartengine::ColourPalettePtr result = record.palette;
    if (!result) {
        // No presentation gave colours: draw with the engine's own rather than none.
        TraceMessage("<MapManager::SetPalette> No presentation colours; using the engine's");
        const chartengine::Symbolization* first = symbolizations_.front().symbolization.get();
        if (!first) return E_NOINTERFACE;
        result = chartengine::MakeColourPalette(first->Colours(EnginePaletteForPaletteNumber(paletteIndex)));
        for (TMapSymbolization& s : symbolizations_)
            if (s.symbolization) s.symbolization->SetColourIndexMap({});
    }
    for (TMapSymbolization& s : symbolizations_) s.palette = chartengine::MakeColourPalette(result->colours);
    paletteIndex_ = paletteIndex;

    for (IManagedView* view : views_) {
        chartengine::EngineObjectPtr main;
        if (FAILED(view->GetObject(kObjectSymbolization, &main)) || !main) continue;
        chartengine::ColourPalettePtr own;
        if (FAILED(GetSymbolizationPalette(main, &own))) continue;
        view->SetPalette(own, paletteIndex_);
        view->SetPaletteName(paletteName_);
    }
    return S_OK;
}

void MapManager::SetBrandPalette(bool on) {
    if (on == brandPalette_) return;
    brandPalette_ = on;
    if (ready_) SetPalette(paletteIndex_, true);
}
