/*
 * Connects the parameter catalogue, the weather database, the alarm conditions and the chart view,
 * from reading Weather.ini to preparing the picture for the drawing thread. Init comes first: it
 * registers the database with the view and then loads the settings. A change of unit or style goes
 * into the catalogue record and, where the kind has a matching property, into engineProperties_
 * and to the view. Layers and visibility stay in the record until TakeDrawSnapshot rebuilds the
 * draw list from them. The destructor writes the settings and alarm conditions back.
 */
#include "weather/WeatherManager2.h"

#include <charconv>

#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

using namespace weatherengine;

WeatherManager2* g_WeatherManager = nullptr;

namespace {
constexpr const char* kParamsSection = "Weather Params";

// Gives -1 for a key that is missing, empty, out of range or not wholly a number: "12" gives 12,
// "12x" gives -1. A stored -1 looks the same as a missing key, so LoadSettings takes -1 as a sign
// to keep the current value.
std::int64_t ReadNumber(const platform::IniFile& ini, const std::string& key) {
    const std::string text = ini.ReadString(kParamsSection, key, "");
    std::int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return -1;
    return v;
}
}  // namespace

// alarms_ is built from the member iniPath_, because the parameter may be empty or already moved
// from. This relies on iniPath_ being declared before alarms_ in the class.
WeatherManager2::WeatherManager2(std::filesystem::path iniPath)
    : iniPath_(iniPath.empty() ? platform::ProgramFolder() / "Weather.ini" : std::move(iniPath)), alarms_(iniPath_) {
    alarms_.Load();
}

void WeatherManager2::RebuildChartPalettes() {
    // The palette files live in the program folder's "Color", beside Weather.ini.
    const std::filesystem::path colours = iniPath_.parent_path() / "Color";
    // view_ is used without a check: Init calls this only after view_->AddSymbolizations has
    // returned a value.
    try {
        view_->BuildPresentationPalettes(colours / "Standard.pal", colours, false);
        const std::string own = view_->PaletteFileName();
        view_->BuildPresentationPalettes(own.empty() ? colours / "Ruruza.pal" : std::filesystem::path(own), colours,
                                         true);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<WeatherManager2::Init> Presentation palettes not rebuilt: ") + e.what());
    }
    // Stands outside the try block, so the palette is applied again even after a failed rebuild.
    view_->ReapplyPalette();
}

WeatherManager2::~WeatherManager2() {
    // Without settings read, the catalogue holds only its defaults: writing them would
    // replace the navigator's stored choices.
    if (settingsLoaded_) SaveSettings();
    // Does not depend on settingsLoaded_, because the constructor loads the alarm conditions
    // itself, whether or not Init runs.
    alarms_.Save();
    FreeDrawProperties();
}

HRESULT WeatherManager2::Init(IWeatherChartView* view) {
    view_ = view;
    try {
        database_ = std::make_unique<WeatherDatabase>();
        if (!interpreter_) interpreter_ = std::make_unique<ConditionsInterpreter>();
        std::array<std::uint8_t, 16> guid{};
        HRESULT hr = database_->GetDatabaseGuid(&guid);
        bool chartManager = false;
        if (hr == S_OK && view_) {
            // An empty result is no error: Init goes on and only skips the palettes. A value other
            // than 0 becomes the return code and ends Init.
            const auto added = view_->AddSymbolizations(guid);
            chartManager = added.has_value();
            if (added && *added != 0) hr = *added;
        }
        if (hr != S_OK) {
            database_.reset();
            return hr;
        }
        if (chartManager) RebuildChartPalettes();
        // Without a view this returns E_ABORT and Init still succeeds. settingsLoaded_ then stays
        // false, which keeps the destructor from overwriting the stored parameters.
        LoadSettings();
        initialized_ = true;
        return S_OK;
    } catch (...) {
        database_.reset();
        return E_UNEXPECTED;
    }
}

// Reading the flag clears it, so a second call gives false until it is set again.
bool WeatherManager2::TakeNoCyclonesFlag() {
    const bool v = noCyclones_;
    noCyclones_ = false;
    return v;
}

void WeatherManager2::ShowOverlay() {
    if (overlayShown_) return;
    // Set before the update pair, so that a redraw it brings about already finds the new state in
    // TakeDrawSnapshot.
    overlayShown_ = true;
    if (view_) {
        view_->BeginUpdate();
        view_->EndUpdate(false);
    }
}

void WeatherManager2::HideOverlay() {
    if (!overlayShown_) return;
    overlayShown_ = false;
    if (view_) {
        view_->BeginUpdate();
        view_->EndUpdate(false);
    }
}

HRESULT WeatherManager2::GetDatabaseId(std::array<std::uint8_t, 16>* guid) const {
    if (!guid || !initialized_ || !database_) return E_FAIL;
    return database_->GetDatabaseGuid(guid);
}

HRESULT WeatherManager2::GetParameterKind(std::int32_t index, std::int32_t* kind) const {
    if (!kind || index > parameterCount_ || index < 0) return E_INVALIDARG;
    *kind = 0;
    // A missing database, or a property that is not a 32-bit integer, still gives S_OK with kind
    // 0, so callers have to deal with 0 themselves.
    if (!database_) return S_OK;
    PropertyValue v;
    if (database_->GetParameterProperty(index, kPropParamKind, &v) == S_OK && std::holds_alternative<std::int32_t>(v))
        *kind = std::get<std::int32_t>(v);
    return S_OK;
}

bool WeatherManager2::GetMapCenter(geodesy::UnitPoint* position) const {
    if (!view_ || !view_->IsInitialized() || !position) return false;
    *position = view_->Centre();
    return true;
}

bool WeatherManager2::GetVesselPosition(geodesy::UnitPoint* position) const {
    if (!view_ || !view_->IsInitialized() || !position) return false;
    const auto own = view_->OwnShip();
    // Without an own-ship position the caller's output is left untouched.
    if (!own) return false;
    *position = geodesy::ToUnits(*own);
    return true;
}

HRESULT WeatherManager2::CountDrawProperties(std::int32_t* count) const {
    if (!count) return E_INVALIDARG;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        std::int32_t kind = 0;
        if (GetParameterKind(i, &kind) != S_OK) continue;
        const auto* r = catalogue_.Find(kind);
        if (!r || !r->visible) continue;
        // Each layer bit counts as one entry: layers 5 (4 + 1) adds 2.
        n += ((r->layers & 4) != 0) + ((r->layers & 2) != 0) + ((r->layers & 1) != 0);
    }
    if (!alarmExpression_.empty()) {
        if (const auto* zone = catalogue_.Find(15)) n += ((zone->layers & 4) != 0) + ((zone->layers & 1) != 0);
    }
    *count = n;
    return S_OK;
}

HRESULT WeatherManager2::BuildDrawProperties() {
    FreeDrawProperties();
    std::int32_t n = 0;
    CountDrawProperties(&n);
    // An alarm expression alone is enough to go on: the list then holds at least the time and the
    // expression, even with every layer off.
    if (n == 0 && alarmExpression_.empty()) return S_OK;
    std::vector<WeatherDrawEntry> list;
    list.push_back({kDrawTime, currentTime_, 0, {}});
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        std::int32_t kind = 0;
        if (GetParameterKind(i, &kind) != S_OK || kind == 0) continue;
        const auto* r = catalogue_.Find(kind);
        if (!r || !r->visible) continue;
        if (r->layers & 1) list.push_back({kDrawSymbols, 0.0, static_cast<std::uint16_t>(kind), {}});
        if (r->layers & 2) list.push_back({kDrawLines, 0.0, static_cast<std::uint16_t>(kind), {}});
        if (r->layers & 4) list.push_back({kDrawFill, 0.0, static_cast<std::uint16_t>(kind), {}});
    }
    if (!alarmExpression_.empty()) {
        const auto* zone = catalogue_.Find(15);
        // The zone's visibility governs only its two layers; the expression entry is added in
        // either case.
        if (zone && zone->visible) {
            if (zone->layers & 1) list.push_back({kDrawSymbols, 0.0, 15, {}});
            if (zone->layers & 4) list.push_back({kDrawFill, 0.0, 15, {}});
        }
        list.push_back({kDrawExpression, 0.0, 0, alarmExpression_});
    }
    drawProperties_ = std::move(list);
    return S_OK;
}

std::shared_ptr<const WeatherLayerSnapshot> WeatherManager2::TakeDrawSnapshot() {
    if (!IsOverlayShown() || IsLoading() || !database_) return nullptr;
    // Rebuilt for each snapshot, because the setters change the catalogue and leave
    // drawProperties_ as it was.
    BuildDrawProperties();
    auto snap = std::make_shared<WeatherLayerSnapshot>();
    snap->data = database_->Snapshot();
    snap->settings.time = currentTime_;
    for (const auto& e : drawProperties_) {
        if (e.id == kDrawExpression)
            snap->settings.expression = e.expression;
        else if (e.id != kDrawTime)
            snap->settings.layers.push_back({e.id, e.kind});
    }
    // Copied, so that the drawing thread gets the styles and units sent so far without reading the
    // manager's map.
    snap->settings.properties = engineProperties_;
    if (view_) snap->settings.chartColours = view_->ChartColours();
    return snap;
}

HRESULT WeatherManager2::SaveSettings() {
    try {
        platform::IniFile ini(iniPath_);
        // Written whole: nothing of an earlier layout survives.
        ini.EraseSection(kParamsSection);
        ini.WriteInteger(kParamsSection, "WindInKnots", detailedWindArrows_ ? 1 : 0);
        ini.WriteInteger(kParamsSection, "NumParams", 17);
        int i = 0;
        // The number in a key is the record's position, not its kind: kind 4 is the fourth record
        // and is stored as Class3 = 4, with its unit in Units3. LoadSettings finds the record by
        // the Class value, so the order in the file does not matter there.
        for (const auto& r : catalogue_.Records()) {
            const std::string n = std::to_string(i++);
            ini.WriteInteger(kParamsSection, "Class" + n, r.kind);
            ini.WriteInteger(kParamsSection, "Metrics" + n, r.layers);
            ini.WriteInteger(kParamsSection, "PointSymbol" + n, r.symbolStyle);
            ini.WriteInteger(kParamsSection, "Units" + n, r.unit);
            ini.WriteInteger(kParamsSection, "Active" + n, r.visible);
        }
        return ini.Save() ? S_OK : E_UNEXPECTED;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT WeatherManager2::LoadSettings() {
    if (!view_) return E_ABORT;
    try {
        platform::IniFile ini(iniPath_);
        // Set only once the file object exists. If its constructor throws, the flag stays false
        // and the destructor does not write the defaults over the section.
        settingsLoaded_ = true;
        const std::int64_t knots = ReadNumber(ini, "WindInKnots");
        // Has to come before the records, because SendUnitProperty looks at detailedWindArrows_
        // when it sends the unit of kind 4.
        if (knots != -1) detailedWindArrows_ = knots == 1;
        const std::int64_t num = ReadNumber(ini, "NumParams");
        // A missing NumParams gives -1 and the loop does not run; the limit of 1000 bounds the
        // work when the stored number is huge.
        for (std::int64_t i = 0; i < num && i < 1000; ++i) {
            const std::string n = std::to_string(i);
            const std::int64_t cls = ReadNumber(ini, "Class" + n);
            const std::int64_t metrics = ReadNumber(ini, "Metrics" + n);
            const std::int64_t symbol = ReadNumber(ini, "PointSymbol" + n);
            const std::int64_t units = ReadNumber(ini, "Units" + n);
            const std::int64_t active = ReadNumber(ini, "Active" + n);
            auto* r = catalogue_.Find(static_cast<std::int32_t>(cls));
            // A missing Class key gives -1, which matches no record, so the whole entry is
            // skipped.
            if (!r) continue;
            if (metrics != -1) r->layers = static_cast<std::int32_t>(metrics);
            if (active != -1) r->visible = static_cast<std::int32_t>(active);
            if (symbol != -1) {
                r->symbolStyle = static_cast<std::int32_t>(symbol);
                std::int32_t id = -1, value = -1;
                if (cWeatherObjects::GetStyleProperty(r->kind, r->symbolStyle, &id, &value) == S_OK) {
                    engineProperties_[id] = value;
                    view_->SetProperty(id, value);
                }
            }
            if (units != -1) {
                r->unit = static_cast<std::int32_t>(units);
                SendUnitProperty(r->kind);
            }
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void WeatherManager2::SendUnitProperty(WeatherParamKind kind) {
    const auto* r = catalogue_.Find(kind);
    if (!r || !view_) return;
    // With detailed arrows on, kind 4 is sent as unit 32 whatever the record holds, and the record
    // keeps the user's choice for later. SetDetailedWindArrows sends nothing itself, so a change
    // of that flag reaches the engine with the next unit sent for kind 4.
    const WeatherUnit unit = (kind == 4 && detailedWindArrows_) ? 32 : r->unit;
    std::int32_t id = -1, value = -1;
    if (cWeatherObjects::GetUnitProperty(kind, unit, &id, &value) == S_OK) {
        // Stored as well as sent, because TakeDrawSnapshot fills its properties from this map. A
        // unit that does not belong to the kind fails the lookup, and the value sent before stays
        // in force.
        engineProperties_[id] = value;
        view_->SetProperty(id, value);
    }
}

std::int32_t WeatherManager2::GetActive(WeatherParamKind kind) const {
    const auto* r = catalogue_.Find(kind);
    return r ? r->visible : 0;
}

// An unknown kind is ignored and still gives S_OK. Like the other single setters, this does not
// call RepaintIfShown; ApplyParameterList does that once for a whole list.
HRESULT WeatherManager2::SetActive(WeatherParamKind kind, std::int32_t visible) {
    if (auto* r = catalogue_.Find(kind)) r->visible = visible;
    return S_OK;
}

HRESULT WeatherManager2::GetLayerFlags(WeatherParamKind kind, WeatherLayerFlags* out) const {
    if (out) {
        const auto* r = catalogue_.Find(kind);
        *out = r ? r->layers : 0;
    }
    return S_OK;
}

HRESULT WeatherManager2::SetLayerFlags(WeatherParamKind kind, WeatherLayerFlags flags) {
    if (auto* r = catalogue_.Find(kind)) r->layers = flags;
    return S_OK;
}

HRESULT WeatherManager2::GetUnit(WeatherParamKind kind, WeatherUnit* out) const {
    if (out) {
        const auto* r = catalogue_.Find(kind);
        *out = r ? r->unit : 0;
    }
    return S_OK;
}

HRESULT WeatherManager2::SetUnit(WeatherParamKind kind, WeatherUnit unit) {
    // Checked before the record is touched, so without a view the old unit stays.
    if (!view_) return E_FAIL;
    auto* r = catalogue_.Find(kind);
    if (!r) return S_OK;
    r->unit = unit;
    SendUnitProperty(kind);
    return S_OK;
}

HRESULT WeatherManager2::GetSymbolStyle(WeatherParamKind kind, std::int32_t* out) const {
    if (out) {
        const auto* r = catalogue_.Find(kind);
        *out = r ? r->symbolStyle : 0;
    }
    return S_OK;
}

HRESULT WeatherManager2::SetSymbolStyle(WeatherParamKind kind, std::int32_t style) {
    if (!view_) return E_FAIL;
    auto* r = catalogue_.Find(kind);
    if (!r) return S_OK;
    r->symbolStyle = style;
    std::int32_t id = -1, value = -1;
    // For kinds 15 and 16 there is no property to send, and only the record changes.
    if (cWeatherObjects::GetStyleProperty(kind, style, &id, &value) == S_OK) {
        engineProperties_[id] = value;
        view_->SetProperty(id, value);
    }
    return S_OK;
}

// The caller fills in p->kind; the other fields are overwritten from the catalogue.
HRESULT WeatherManager2::DescribeParameter(TWParam* p) const {
    if (!HasData()) return E_ABORT;
    if (!p || p->kind == 0) return E_INVALIDARG;
    p->name.clear();
    p->unit = 0;
    p->visible = p->areaFill = p->lines = p->pointSymbols = p->numericValues = false;
    p->present = true;
    const WeatherKindInfo* info = FindKindInfo(p->kind);
    if (info) p->name = info->name;
    p->mayHaveAreaFill = info && info->fill;
    p->mayHaveLines = info && info->lines;
    p->mayHavePointSymbols = info && info->symbols;
    p->mayHaveSymbolChoice = info && info->styleChoice;
    p->visible = GetActive(p->kind) != 0;
    WeatherLayerFlags flags = 0;
    GetLayerFlags(p->kind, &flags);
    // Stored layer bits count only where the kind supports them: kind 4 has no lines, so layers 7
    // are reported as fill and symbols.
    p->areaFill = p->mayHaveAreaFill && (flags & 4);
    p->lines = p->mayHaveLines && (flags & 2);
    p->pointSymbols = p->mayHavePointSymbols && (flags & 1);
    if (p->mayHaveSymbolChoice) {
        std::int32_t style = 0;
        GetSymbolStyle(p->kind, &style);
        // Stays false for a kind without a style choice, even when its stored style is 1.
        p->numericValues = style == 1;
    }
    GetUnit(p->kind, &p->unit);
    return S_OK;
}

HRESULT WeatherManager2::ApplyParameter(const TWParam* p) {
    if (!HasData()) return E_ABORT;
    if (!p || p->kind == 0) return E_INVALIDARG;
    // These flags and the visibility are written before the steps that can fail, so they stay
    // changed when an error is returned.
    SetLayerFlags(p->kind, (p->areaFill ? 4 : 0) + (p->lines ? 2 : 0) + (p->pointSymbols ? 1 : 0));
    HRESULT hr = SetActive(p->kind, p->visible ? 1 : 0);
    const WeatherKindInfo* info = FindKindInfo(p->kind);
    // Style 2 needs a kind with a choice and numericValues off; kind 3 has no choice and gets 1.
    // The next line forces 2 for kinds that have no choice but are not drawn as numbers.
    std::int32_t style = (p->numericValues || !info || !info->styleChoice) ? 1 : 2;
    if (p->kind == 2 || p->kind == 15 || p->kind == 17) style = 2;
    // Kinds 9, 11, 15 and 16 keep the style in their record.
    if (p->kind != 9 && p->kind != 11 && p->kind != 15 && p->kind != 16) {
        hr = SetSymbolStyle(p->kind, style);
        if (FAILED(hr)) return hr;
    }
    // Kinds 7, 12 and 15 have no unit property, and unit 0 means that the caller names none; in
    // both cases the stored unit stays.
    if (p->kind != 7 && p->kind != 12 && p->kind != 15 && p->unit != 0) return SetUnit(p->kind, p->unit);
    return hr;
}

HRESULT WeatherManager2::GetParameterList(std::vector<TWParam>* list) const {
    if (!HasData()) return E_ABORT;
    if (!list) return E_INVALIDARG;
    list->clear();
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        TWParam p;
        HRESULT hr = GetParameterKind(i, &p.kind);
        if (FAILED(hr)) return hr;
        // Kind 9 is left out of the list. Kind 0 is not skipped: DescribeParameter refuses it, and
        // the listing ends with E_INVALIDARG, keeping the rows collected so far.
        if (p.kind == 9) continue;
        hr = DescribeParameter(&p);
        if (FAILED(hr)) return hr;
        list->push_back(std::move(p));
    }
    return S_OK;
}

HRESULT WeatherManager2::ApplyParameterList(const std::vector<TWParam>* list, bool repaint) {
    if (!HasData()) return E_ABORT;
    if (!list) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (const auto& p : *list) {
        hr = ApplyParameter(&p);
        // Stops at the first failure without undoing the parameters already applied.
        if (FAILED(hr)) break;
    }
    // Runs after a failure too, so the picture follows the changes that were made.
    if (repaint) RepaintIfShown();
    return hr;
}

void WeatherManager2::RepaintIfShown() {
    if (overlayShown_ && view_ && view_->IsInitialized()) view_->Refresh();
}

void WeatherManager2::UpdateAlarmExpression(bool repaint) {
    // The draw list uses this stored text, not the conditions themselves, so edited conditions
    // show only after this call. An empty text removes the zone's layers and the expression from
    // the next draw list.
    alarmExpression_ = alarms_.BuildExpression();
    if (repaint) RepaintIfShown();
}
