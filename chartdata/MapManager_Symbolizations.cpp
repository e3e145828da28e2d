// MapManager: presentations, symbolizations and the palettes handed to the views.
#include <stdexcept>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/ColourTokenFiles.h"
#include "chartdata/MapManager.h"
#include "chartdata/PaletteFiles.h"
#include "chartdata/PresentationPaletteFile.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"

namespace {

// Keeps the list of symbolizations, one for each presentation name and database GUID, and hands
// them to the views with their palettes. Names come from the registry subkeys; AddSymbolizations
// creates those not yet listed, and EnsureS52Symbolization sees to an entry named "S52".
// LoadSymbolizations rebuilds the list and then the palette files made from it.
// SetPresentationResolution wraps that rebuild between releasing and reassigning the
// symbolizations of the views, while SetPresentation switches a single view to an entry already
// listed.
std::string PresentationKey(const chartengine::Guid& guid) {
    return "SOFTWARE\\Kovire\\Topics\\" + chartengine::GuidToString(guid) + "\\Pres";
}

// The names of the subkeys are the presentation names.
std::vector<std::string> RegisteredPresentations(const chartengine::Guid& guid) {
    return platform::Registry().SubKeys(platform::RegistryRoot::LocalMachine, PresentationKey(guid));
}

}  // namespace

// Name and GUID must both match, since the same presentation can be listed for several databases.
// The result is a position in symbolizations_, or -1.
int MapManager::FindSymbolization(const std::string& name, const chartengine::Guid& databaseGuid) const {
    for (std::size_t i = 0; i < symbolizations_.size(); ++i)
        if (symbolizations_[i].name == name && symbolizations_[i].databaseGuid == databaseGuid)
            return static_cast<int>(i);
    return -1;
}

HRESULT MapManager::AddSymbolizations(const chartengine::Guid& databaseGuid, bool applyToViews) {
    if (!presentation_) presentation_ = std::make_shared<chartengine::Presentation>();
    // Holds the outcome of the last creation tried, not a summary: a failure followed by a success
    // returns success, and a call with nothing new to create returns 0.
    HRESULT result = 0;
    for (const std::string& name : RegisteredPresentations(databaseGuid)) {
        // Makes repeated calls harmless: databases that share a GUID do not add the same entry
        // twice.
        if (FindSymbolization(name, databaseGuid) >= 0) continue;
        chartengine::SymbolizationPtr symbolization;
        result = presentation_->CreateSymbolization(databaseGuid, name, resolutionA_, resolutionB_, &symbolization);
        // A presentation that cannot be made is skipped; the others still are.
        if (FAILED(result) || !symbolization) continue;
        // The palette starts as null, and GetSymbolizationPalette hands out that null until one is
        // assigned.
        symbolizations_.push_back({symbolization, name, nullptr, databaseGuid});
        if (applyToViews)
            for (IManagedView* view : views_) view->SetSymbolization(symbolization);
    }
    if (databaseGuid != chartengine::S52TopicGuid()) EnsureS52Symbolization();
    return result;
}

HRESULT MapManager::EnsureS52Symbolization() {
    // The name alone decides here, whatever GUID the entry has.
    for (const TMapSymbolization& s : symbolizations_)
        if (s.name == "S52") return S_OK;
    if (!presentation_) presentation_ = std::make_shared<chartengine::Presentation>();
    const chartengine::Guid topic = chartengine::S52TopicGuid();
    chartengine::SymbolizationPtr symbolization;
    HRESULT hr = presentation_->CreateSymbolization(topic, "S52", resolutionA_, resolutionB_, &symbolization);
    if (FAILED(hr))
        hr = presentation_->CreateSymbolization(topic, "Kovire", resolutionA_, resolutionB_, &symbolization);
    // A call can succeed and still deliver no object; that is turned into E_FAIL so that the
    // caller does not take it for an "S52" entry.
    if (FAILED(hr) || !symbolization) return FAILED(hr) ? hr : E_FAIL;
    // Listed as "S52" whichever of the two presentations made it.
    symbolizations_.push_back({symbolization, "S52", nullptr, topic});
    return S_OK;
}

HRESULT MapManager::LoadSymbolizations() {
    if (!presentation_) presentation_ = std::make_shared<chartengine::Presentation>();
    // The list must be empty first. AddSymbolizations skips names it finds there, so old entries
    // would survive and a new resolution would not reach them.
    ReleaseSymbolizationList();
    // Results are ignored on purpose of the loop: a database that fails does not keep the others
    // from loading. The views are not touched here; the caller reassigns them.
    for (const TMapGeoDatabase& entry : databases_)
        if (entry.geoDatabase) AddSymbolizations(entry.guid, false);
    // The weather layer's symbolization is not one of a chart database: without this it
    // would be lost with every rebuild (a symbol size change).
    if (weatherDatabaseGuid_)
        if (const std::optional<chartengine::Guid> weather = weatherDatabaseGuid_()) AddSymbolizations(*weather, false);
    // Every database reports the S-52 topic, for which no "S52" is ensured above.
    EnsureS52Symbolization();
    // The palette files are built from the list, so this has to follow the last step that adds to
    // it.
    RebuildPresentationPalettes();
    SetPalette(paletteIndex_, true);
    // Only an empty list counts as failure; single presentations that could not be made are not
    // reported.
    return symbolizations_.empty() ? OLE_E_BLANK : S_OK;
}

void MapManager::RebuildPresentationPalettes() {
    const std::filesystem::path colours = ColourFolder();
    // Two files are written: one without a palette file name and without dimming, one for
    // paletteFile_ with dimming. Errors are caught within each pass, so a failure in the first
    // does not prevent the second.
    for (const bool brand : {false, true}) {
        PresentationPaletteInput input;
        input.outputFile = PresentationPaletteFilePath(colours, brand, brand ? paletteFile_ : std::string());
        input.colourFolder = colours;
        input.symbolizations = &symbolizations_;
        input.dimming = brand;
        // A palette file that cannot be written keeps its last colours: the chart is
        // still drawn.
        try {
            if (const HRESULT hr = ColorCalibrator::BuildPresentationPalettes(input); FAILED(hr))
                platform::Trace("<MapManager::RebuildPresentationPalettes> " + input.outputFile.string() + " kept (" +
                                std::to_string(hr) + ")");
        } catch (const std::exception& e) {
            platform::Trace("<MapManager::RebuildPresentationPalettes> " + input.outputFile.string() + ": " + e.what());
        }
    }
}

HRESULT MapManager::GetSymbolizationByName(const std::string& name, chartengine::SymbolizationPtr* out) const {
    if (!out || name.empty()) return E_INVALIDARG;
    // The first entry with the name wins, whichever database it belongs to.
    for (const TMapSymbolization& s : symbolizations_) {
        if (s.name != name) continue;
        *out = s.symbolization;
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT MapManager::GetSymbolizationPalette(const chartengine::EngineObjectPtr& object,
                                            chartengine::ColourPalettePtr* out) const {
    if (!out) return E_POINTER;
    // A null object and one of another type both end as E_INVALIDARG. The search below compares
    // the object itself, not its name, and may succeed with a null palette.
    auto symbolization = std::dynamic_pointer_cast<chartengine::Symbolization>(object);
    if (!symbolization) return E_INVALIDARG;
    for (const TMapSymbolization& s : symbolizations_) {
        if (s.symbolization != symbolization) continue;
        *out = s.palette;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT MapManager::SetPresentation(const std::string& name, IManagedView* view) {
    // S_FALSE is a success code: FAILED does not catch it, so a caller must compare for it to
    // learn that nothing was changed.
    if (!view || !view->IsInitialized() || !view->IsConfigured()) return S_FALSE;
    chartengine::GeoDatabasePtr first;
    if (HRESULT hr = GetCatalogue("", &first, nullptr); FAILED(hr)) return hr;
    const std::vector<std::string> registered = RegisteredPresentations(first->DatabaseGuid());
    bool known = false;
    for (const std::string& r : registered) known = known || r == name;
    if (!known) return E_INVALIDARG;
    chartengine::SymbolizationPtr symbolization;
    // Being registered is not enough, because a presentation that could not be created was never
    // listed.
    if (FAILED(GetSymbolizationByName(name, &symbolization))) return E_INVALIDARG;

    // Lives until the method returns, so all the view calls below fall inside one bracket.
    ViewUpdateBracket bracket(view);
    view->PutObject(kObjectSymbolization, symbolization);
    view->SetPresentationName(name);
    chartengine::ColourPalettePtr palette;
    GetSymbolizationPalette(symbolization, &palette);
    view->SetPalette(palette, paletteIndex_);
    view->SetPaletteName(paletteName_);
    return S_OK;
}

void MapManager::SetPresentationResolution(std::uint32_t a, std::uint32_t b) {
    resolutionA_ = a;
    resolutionB_ = b;
    // Without views only the two values are stored; the next LoadSymbolizations uses them.
    if (views_.empty()) return;
    BeginUpdateViews(0);
    // The views let go of the old symbolizations before the list is rebuilt and get the new ones
    // afterwards through Symbs2View.
    for (IManagedView* view : views_) view->ReleaseSymbolizations();
    LoadSymbolizations();
    for (IManagedView* view : views_) Symbs2View(view, nullptr);
    EndUpdateViews(0);
}

HRESULT MapManager::get_PresentationVersion(std::string* text, bool s52) {
    if (!text) return E_POINTER;
    const std::string presentation = s52 ? "S52" : "Kovire";
    // The version is looked up under the S-52 topic for both presentations, not under the GUID of
    // a loaded database.
    const std::string key = PresentationKey(chartengine::S52TopicGuid()) + "\\" + presentation;
    platform::Registry registry;
    const auto root = platform::RegistryRoot::LocalMachine;
    *text = "0";
    const std::string version = registry.ReadString(root, key, "Version").value_or("");
    if (!version.empty()) {
        *text = version;
    } else {
        // Path and Name serve only to choose the trace message; they do not affect the text
        // returned.
        const std::string path = registry.ReadString(root, key, "Path").value_or("");
        const std::string name = registry.ReadString(root, key, "Name").value_or("");
        if (name.empty())
            TraceMessage("<MapManager::get_PresentationVersion> Name is empty");
        else if (path.empty())
            TraceMessage("<MapManager::get_PresentationVersion> Path is empty");
        // Presentation libraries carry no version block here: the registry's
        // "Version" is the only source, else the text stays "0".
    }
    // The caller therefore gets "3.2" when the registry has no version, and also when its Version
    // is literally "0".
    if (*text == "0") *text = "3.2";
    return S_OK;
}
