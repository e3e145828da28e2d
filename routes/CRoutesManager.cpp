/*
 * Wraps a route engine: it feeds the engine options and draught, reads ports and passages from its
 * tables, maintains restriction areas and computes routes between stops. Init must succeed before
 * the table and route methods work; until then they return OLE_E_BLANK. Options live in members,
 * are pushed to the engine by ApplyOptions and are kept in an ini file together with the passage
 * states. Added restrictions are held both in the engine's table and in restrictions_, and
 * GenerateRoute leaves its result in legs_. Table walks end when Move returns S_FALSE, which
 * counts as success.
 */
#include "routes/CRoutesManager.h"

#include <cmath>
#include <cstring>
#include <exception>

#include <QString>

#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

CRoutesManager* RoutesManager = nullptr;

namespace {

using chartengine::TypedValue;
using chartengine::VT_I4;
using chartengine::VT_R8;
using routing::RouteTablePtr;

// The function-local static is built on first use, so a factory can be set before any manager
// exists and from other static initialisers. While it is empty, Init falls back to
// CreateRouteEngine.
CRoutesManager::EngineFactory& Factory() {
    static CRoutesManager::EngineFactory factory;
    return factory;
}

TypedValue I4(std::int64_t v) { return TypedValue::Integer(VT_I4, v); }
TypedValue Field(int n) { return I4(n); }
TypedValue Text(const std::string& s) { return TypedValue::Text(QString::fromStdString(s).toStdU16String()); }
// A value that holds no text gives an empty string, so an unexpected field type reads as an empty
// name rather than as a failure.
std::string Utf8(const TypedValue& v) {
    const std::u16string* t = v.AsText();
    return t ? QString::fromStdU16String(*t).toStdString() : std::string();
}

// Exact comparison without tolerance: positions one unit apart count as different.
bool SamePosition(const UnitPoint& a, const UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }
UnitPoint StopPosition(const TCRoutesStop& s) { return {s.lon, s.lat}; }

const char* const kConfig = "Config";
const char* const kPassages = "Passages";

}  // namespace

void CRoutesManager::SetEngineFactory(EngineFactory factory) { Factory() = std::move(factory); }

std::filesystem::path CRoutesManager::IniPath() { return platform::ProgramFolder() / "CRoutes.ini"; }

CRoutesManager::CRoutesManager() = default;

CRoutesManager::~CRoutesManager() {
    if (initialised_) UnInit();
}

// A second call on an initialised manager returns S_OK and ignores the catalogue passed to it.
// Each failure goes through UnInit, so no half-built engine stays behind and Init can be tried
// again. Exceptions end here as E_FAIL.
HRESULT CRoutesManager::Init(routing::RouteCataloguePtr catalogue) {
    if (initialised_) return S_OK;
    if (!catalogue) return E_POINTER;
    try {
        HRESULT hr = S_OK;
        if (Factory()) {
            auto [result, engine] = Factory()();
            hr = result;
            engine_ = engine;
        } else {
            engine_ = routing::CreateRouteEngine();
        }
        // A factory may report success and still hand over no engine; that becomes E_FAIL, so that
        // success never goes with a null engine.
        if (FAILED(hr) || !engine_) {
            UnInit();
            return FAILED(hr) ? hr : E_FAIL;
        }
        hr = engine_->SetChartCatalogue(std::move(catalogue));
        if (FAILED(hr)) {
            UnInit();
            return hr;
        }
        // Stored options must be loaded before ApplyOptions, which copies the members into the
        // engine; the other way round the engine would run on the defaults.
        LoadOptions();
        hr = ApplyOptions();
        if (FAILED(hr)) {
            UnInit();
            return hr;
        }
    } catch (const std::exception&) {
        UnInit();
        return E_FAIL;
    }
    initialised_ = true;
    return S_OK;
}

// Drops the engine and everything read from it or added to it. Options and draught stay in their
// members, so a later Init passes the same draught on.
void CRoutesManager::UnInit() {
    engine_.reset();
    restrictions_.clear();
    passageGeometry_.clear();
    legs_.clear();
    initialised_ = false;
}

void CRoutesManager::LoadOptions() {
    // An unreadable file is traced by IniFile and leaves the current options.
    platform::IniFile ini(IniPath());
    // Here -1 stands for a missing key and leaves the member as it is; 0 turns the option off and
    // other values turn it on.
    const auto read = [&](const char* key, bool* member) {
        const std::int64_t v = ini.ReadInteger(kConfig, key, -1);
        if (v != -1) *member = v != 0;
    };
    read("UseInshore", &useInshore_);
    read("UseRivers", &useRivers_);
    read("UseDeepwater", &useDeepwater_);
    read("UseDeviation", &useDeviation_);
    read("IgnoreDraft", &ignoreDraft_);
}

// Writes all five options, whichever one changed. The outcome also stays in saveFailed_, because
// the setters do not pass this result on.
bool CRoutesManager::SaveOptions() {
    platform::IniFile ini(IniPath());
    ini.WriteString(kConfig, "UseInshore", useInshore_ ? "1" : "0");
    ini.WriteString(kConfig, "UseRivers", useRivers_ ? "1" : "0");
    ini.WriteString(kConfig, "UseDeepwater", useDeepwater_ ? "1" : "0");
    ini.WriteString(kConfig, "UseDeviation", useDeviation_ ? "1" : "0");
    ini.WriteString(kConfig, "IgnoreDraft", ignoreDraft_ ? "1" : "0");
    saveFailed_ = !ini.Save();
    if (saveFailed_) platform::Trace("<CRoutesManager::SaveOptions> Cannot write " + IniPath().string());
    return !saveFailed_;
}

bool CRoutesManager::StorePassageState(std::int32_t number, bool allowed) {
    platform::IniFile ini(IniPath());
    ini.WriteString(kPassages, std::to_string(number), allowed ? "1" : "0");
    saveFailed_ = !ini.Save();
    if (saveFailed_) platform::Trace("<CRoutesManager::StorePassageState> Cannot write " + IniPath().string());
    return !saveFailed_;
}

// Sends every option even after one is refused, so a single failure does not hold back the rest,
// and returns the first failure. The property numbers 1, 4 and 5 must match those the setters pass
// to SetReadBack.
HRESULT CRoutesManager::ApplyOptions() {
    if (!engine_) return E_POINTER;
    HRESULT first = S_OK;
    const auto put = [&](std::int32_t n, const TypedValue& v) {
        const HRESULT hr = engine_->PutProperty(n, v);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    put(1, I4(useInshore_ ? 1 : 0));
    // Property 3 carries the inverse of fixedOption_: a set option is sent as 0.
    put(3, I4(fixedOption_ ? 0 : 1));
    put(4, I4(useRivers_ ? 1 : 0));
    put(5, I4(useDeepwater_ ? 1 : 0));
    // Ignoring the draught is expressed as a draught of 0.0. draught_ itself is untouched, so with
    // 8.5 stored, switching the option on sends 0.0 and switching it off sends 8.5 again.
    put(0, TypedValue::Real(VT_R8, ignoreDraft_ ? 0.0 : draught_));
    return first;
}

// Changes one option and asks the engine whether it took the value. The member is set before
// ApplyOptions because that method reads the members. The ini file is written only once the engine
// reports the wanted state as a VT_I4 value; an unchanged option returns true without touching
// engine or file.
bool CRoutesManager::SetReadBack(bool* member, bool on, std::int32_t property) {
    if (*member == on) return true;
    *member = on;
    ApplyOptions();
    if (!engine_) return false;
    TypedValue v;
    if (FAILED(engine_->GetProperty(property, &v)) || v.Type() != VT_I4 || (v.AsInteger() != 0) != on) return false;
    SaveOptions();
    return true;
}

bool CRoutesManager::SetUseInshore(bool on) { return SetReadBack(&useInshore_, on, 1); }
bool CRoutesManager::SetUseRivers(bool on) { return SetReadBack(&useRivers_, on, 4); }
bool CRoutesManager::SetUseDeepwater(bool on) { return SetReadBack(&useDeepwater_, on, 5); }

// This option has no engine property: ApplyOptions does not send it, so it is only kept and saved.
bool CRoutesManager::SetUseDeviation(bool on) {
    useDeviation_ = on;
    SaveOptions();
    return true;
}

bool CRoutesManager::SetIgnoreDraft(bool on) {
    if (ignoreDraft_ != on) {
        ignoreDraft_ = on;
        ApplyOptions();
        SaveOptions();
    }
    return true;
}

// The draught is not written to the ini file. Before Init this returns E_POINTER but still keeps
// the value, which Init then sends. While ignoreDraft_ is set, the engine goes on receiving 0.0.
HRESULT CRoutesManager::SetDraught(double metres) {
    draught_ = metres;
    return ApplyOptions();
}

// Appends each country once to the list, which is not cleared first. Sorting brings equal
// countries together, so comparing with the previous row is enough to drop repeats: rows A, A, B
// give A, B. An empty port table is E_FAIL.
HRESULT CRoutesManager::GetCountries(std::vector<std::string>* list) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!list) return E_POINTER;
    RouteTablePtr t;
    HRESULT hr = engine_->PortTable(&t);
    if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = t->Sort(1, 1))) return hr;
    if (FAILED(hr = t->Move(routing::kMoveFirst))) return hr;
    std::int32_t count = 0;
    if (FAILED(hr = t->GetCount(&count))) return hr;
    if (count == 0) return E_FAIL;
    std::string previous;
    for (;;) {
        TypedValue v;
        if (FAILED(hr = t->GetField(Field(routing::portfield::kCountry), &v))) return hr;
        const std::string country = Utf8(v);
        // Since previous starts out empty, leading rows without a country are skipped.
        if (country != previous) {
            list->push_back(country);
            previous = country;
        }
        hr = t->Move(routing::kMoveNext);
        if (hr == S_OK) continue;
        return hr == S_FALSE ? S_OK : E_FAIL;
    }
}

// An empty country or name means no restriction on that field. No matching row gives E_FAIL, but
// rows that match and lack flag bit 1 give S_OK with an empty list. A failure halfway leaves the
// ports read so far in the list.
HRESULT CRoutesManager::GetPorts(std::vector<TCRoutesPort>* list, const std::string& country, const std::string& name) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!list) return E_POINTER;
    list->clear();
    RouteTablePtr t;
    HRESULT hr = engine_->PortTable(&t);
    if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
    if (!name.empty() && FAILED(hr = t->Filter(Field(routing::portfield::kName), Text(name)))) return hr;
    if (!country.empty() && FAILED(hr = t->Filter(Field(routing::portfield::kCountry), Text(country)))) return hr;
    std::int32_t count = 0;
    if (FAILED(hr = t->GetCount(&count))) return hr;
    if (count == 0) return E_FAIL;
    if (FAILED(hr = t->Sort(routing::portfield::kName, 1))) return hr;
    if (FAILED(hr = t->Move(routing::kMoveFirst))) return hr;
    for (;;) {
        TypedValue c, flags;
        if (FAILED(hr = t->GetField(Field(routing::portfield::kCountry), &c))) return hr;
        if (FAILED(hr = t->GetField(Field(routing::portfield::kFlags), &flags))) return hr;
        // The country is compared again on the row itself, so only exact matches get through
        // whatever the table's filter lets pass.
        if ((country.empty() || Utf8(c) == country) && (flags.AsInteger() & 1)) {
            TypedValue n, lat, lon;
            if (FAILED(hr = t->GetField(Field(routing::portfield::kName), &n))) return hr;
            if (FAILED(hr = t->GetField(Field(routing::portfield::kLatitude), &lat))) return hr;
            if (FAILED(hr = t->GetField(Field(routing::portfield::kLongitude), &lon))) return hr;
            list->push_back({Utf8(n), geodesy::LonToUnits(lon.AsReal()), geodesy::LatToUnits(lat.AsReal())});
        }
        hr = t->Move(routing::kMoveNext);
        if (hr == S_OK) continue;
        return hr == S_FALSE ? S_OK : E_FAIL;
    }
}

// Fills details only after the port was found and all its fields were read, so a failure leaves
// the caller's structure untouched.
HRESULT CRoutesManager::GetPortDetails(const std::string& name, TCRoutesPortDetails* details) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!details) return E_POINTER;
    if (name.empty()) return E_INVALIDARG;
    RouteTablePtr t;
    HRESULT hr = engine_->PortTable(&t);
    if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = t->Sort(routing::portfield::kName, 1))) return hr;
    hr = t->Find(-1, Field(routing::portfield::kName), Text(name));
    // Any result but S_OK goes back as it is, S_FALSE included. Callers must therefore compare
    // with S_OK; SUCCEEDED would also accept a call that filled nothing.
    if (hr != S_OK) return hr;
    // Indexed by field number, 1 to 8, so element 0 stays unused.
    TypedValue v[9];
    for (int f = 1; f <= 8; ++f)
        if (FAILED(hr = t->GetField(Field(f), &v[f]))) return hr;
    details->name = name;
    details->country = Utf8(v[1]);
    details->lat = geodesy::LatToUnits(v[2].AsReal());
    details->lon = geodesy::LonToUnits(v[3].AsReal());
    details->maxDepth = v[4].AsReal();
    details->size = static_cast<std::int32_t>(v[5].AsInteger());
    details->web = Utf8(v[7]);
    details->mail = Utf8(v[8]);
    // Each bit is one facility: 38 is 2 + 4 + 32 and sets fixedCranes, mobileCranes and
    // assistTugs. Bit 1 is not reported here; GetPorts uses it to choose the ports it lists.
    const std::int64_t flags = v[6].AsInteger();
    details->fixedCranes = flags & 2;
    details->mobileCranes = flags & 4;
    details->floatingCranes = flags & 8;
    details->pilotageCompulsory = flags & 16;
    details->assistTugs = flags & 32;
    details->oilTerminal = flags & 64;
    return S_OK;
}

// Besides listing the passages, this brings the engine's table in line with the states stored in
// the ini file, so calling it can change which passages the engine treats as closed.
HRESULT CRoutesManager::GetPassages(std::vector<TCRoutesPassage>* list) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!list) return E_POINTER;
    list->clear();
    try {
        RouteTablePtr t;
        HRESULT hr = engine_->PassageTable(&t);
        if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = t->Sort(routing::passagefield::kName, 1))) return hr;
        if (FAILED(hr = t->Move(routing::kMoveFirst))) return hr;
        std::int32_t count = 0;
        if (FAILED(hr = t->GetCount(&count))) return hr;
        if (count == 0) return E_FAIL;
        platform::IniFile ini(IniPath());
        for (;;) {
            TCRoutesPassage p;
            TypedValue name, closed;
            if (FAILED(t->GetPosition(&p.number))) return E_FAIL;
            if (FAILED(t->GetField(Field(routing::passagefield::kName), &name))) return E_FAIL;
            if (FAILED(t->GetField(Field(routing::passagefield::kClosed), &closed))) return E_FAIL;
            p.name = Utf8(name);
            p.allowed = closed.AsInteger() == 0;
            // Here -1 means that nothing is stored for this passage, and the engine's own state
            // stands.
            const std::int64_t stored = ini.ReadInteger(kPassages, std::to_string(p.number), -1);
            // Writes only where the two disagree. The field says closed while the file says
            // allowed, so the values are opposite: stored 0 on an open passage writes 1, stored 1
            // on a closed one writes 0.
            if ((p.allowed && stored == 0) || (!p.allowed && stored == 1)) {
                // The new value takes the type the field was read with, so the column keeps its
                // type.
                const TypedValue put = TypedValue::Integer(closed.Type(), stored == 0 ? 1 : 0);
                if (FAILED(hr = t->PutField(Field(routing::passagefield::kClosed), put))) return hr;
                if (FAILED(hr = t->Update())) return hr;
                p.allowed = stored == 1;
            }
            list->push_back(p);
            hr = t->Move(routing::kMoveNext);
            if (hr != S_OK) return hr == S_FALSE ? S_OK : E_FAIL;
        }
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// The number is a row position, from 0 to count - 1. The state goes to the ini file only after the
// engine has confirmed it; a failed write there does not change the result but is recorded in
// saveFailed_.
HRESULT CRoutesManager::SetPassageEnabled(std::int32_t number, bool allowed) {
    if (!Initialised()) return OLE_E_BLANK;
    RouteTablePtr t;
    HRESULT hr = engine_->PassageTable(&t);
    if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
    std::int32_t count = 0;
    if (FAILED(hr = t->GetCount(&count))) return hr;
    if (count == 0 || number >= count || number < 0) return E_FAIL;
    if (FAILED(t->Move(number))) return E_FAIL;
    TypedValue closed;
    if (FAILED(hr = t->GetField(Field(routing::passagefield::kClosed), &closed))) return hr;
    if (allowed == (closed.AsInteger() == 0)) return S_OK;
    if (FAILED(hr = t->PutField(Field(routing::passagefield::kClosed),
                                TypedValue::Integer(closed.Type(), allowed ? 0 : 1))))
        return hr;
    if (FAILED(hr = t->Update())) return hr;
    // Reads the field back, because a successful Update alone does not show that the value was
    // taken.
    if (FAILED(hr = t->GetField(Field(routing::passagefield::kClosed), &closed))) return hr;
    if (allowed != (closed.AsInteger() == 0)) return E_FAIL;
    StorePassageState(number, allowed);
    return S_OK;
}

// Appends the passage's points to the list without clearing it. The geometry is a flat array of
// longitude and latitude in turn, so four elements give two points.
HRESULT CRoutesManager::ReadPassageGeometry(std::int32_t number, std::vector<UnitPoint>* list) {
    if (!Initialised()) return OLE_E_BLANK;
    if (number < 0 || !list) return E_INVALIDARG;
    RouteTablePtr t;
    HRESULT hr = engine_->PassageTable(&t);
    if (FAILED(hr) || !t) return FAILED(hr) ? hr : E_FAIL;
    std::int32_t count = 0;
    if (FAILED(hr = t->GetCount(&count))) return hr;
    if (count == 0 || number >= count) return E_INVALIDARG;
    if (FAILED(t->Move(number))) return E_FAIL;
    TypedValue g;
    if (FAILED(t->GetField(Field(routing::passagefield::kGeometry), &g))) return E_FAIL;
    const chartengine::TypedArray* a = g.AsArray();
    // Elements must be four bytes wide to fit the 32-bit coordinates, and an odd count would leave
    // a longitude without its latitude.
    if (!a || a->elementSize != 4 || a->Count() % 2 != 0) return E_FAIL;
    for (std::uint32_t i = 0; i + 1 < a->Count(); i += 2)
        list->push_back(
            {static_cast<std::int32_t>(g.ArrayElement(i)), static_cast<std::int32_t>(g.ArrayElement(i + 1))});
    return S_OK;
}

HRESULT CRoutesManager::SelectPassage(std::int32_t number) {
    if (!Initialised()) return OLE_E_BLANK;
    if (number < 0) return E_INVALIDARG;
    // ReadPassageGeometry appends, so the points of the previous passage have to go first. An
    // invalid number returns earlier and keeps the old selection; a failed read leaves none shown.
    passageGeometry_.clear();
    if (SUCCEEDED(ReadPassageGeometry(number, &passageGeometry_))) {
        passageShown_ = true;
        return S_OK;
    }
    passageShown_ = false;
    return E_FAIL;
}

// Turns a line into a thin four-cornered strip by moving both ends sideways, at right angles to
// the rhumb line between them. On a course of 0 degrees starboard lies at 90, to the east, and
// port at -90, to the west. Equal ends have no course, so they give an all-zero result.
TCRoutesRestriction CRoutesManager::MakeRestriction(const UnitPoint& start, const UnitPoint& end) {
    TCRoutesRestriction r{};
    if (SamePosition(start, end)) return r;
    const geodesy::LatLon a = geodesy::FromUnits(start), b = geodesy::FromUnits(end);
    const double theta = geodesy::RhumbInverse(a, b).courseDeg;
    // 0.001 nautical miles is 1.852 m, so the strip is about 3.7 m wide.
    constexpr double kOffsetNm = 0.001;
    r.start = start;
    r.end = end;
    r.startStarboard = geodesy::ToUnits(geodesy::RhumbDirect(a, theta + 90.0, kOffsetNm));
    r.startPort = geodesy::ToUnits(geodesy::RhumbDirect(a, theta - 90.0, kOffsetNm));
    r.endPort = geodesy::ToUnits(geodesy::RhumbDirect(b, theta - 90.0, kOffsetNm));
    r.endStarboard = geodesy::ToUnits(geodesy::RhumbDirect(b, theta + 90.0, kOffsetNm));
    return r;
}

// Adds the strip around the line to the engine's table as an active row. restrictions_ receives
// its copy only after Update has succeeded, so it never lists an area the engine refused.
HRESULT CRoutesManager::AddRestriction(const UnitPoint* start, const UnitPoint* end) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!start || !end || SamePosition(*start, *end)) return E_INVALIDARG;
    try {
        RouteTablePtr t;
        if (FAILED(engine_->RestrictionTable(&t)) || !t) return E_FAIL;
        const TCRoutesRestriction r = MakeRestriction(*start, *end);
        std::int32_t count = 0;
        if (FAILED(t->GetCount(&count))) return E_FAIL;
        if (FAILED(t->AddNew())) return E_FAIL;
        // Names are running numbers taken from restrictions_: with two held, the new row is called
        // "3".
        if (FAILED(
                t->PutField(Field(routing::restrictionfield::kName), Text(std::to_string(restrictions_.size() + 1)))))
            return E_FAIL;
        if (FAILED(t->PutField(Field(routing::restrictionfield::kActive), I4(1)))) return E_FAIL;
        // Five longitude and latitude pairs, walking round the strip from start starboard over
        // start port, end port and end starboard. The first corner is repeated to close the ring.
        const std::vector<std::int32_t> ring = {
            r.startStarboard.lon, r.startStarboard.lat, r.startPort.lon,    r.startPort.lat,      r.endPort.lon,
            r.endPort.lat,        r.endStarboard.lon,   r.endStarboard.lat, r.startStarboard.lon, r.startStarboard.lat};
        if (FAILED(t->PutField(Field(routing::restrictionfield::kPolygon),
                               TypedValue::ArrayOf<std::int32_t>(VT_I4, ring))))
            return E_FAIL;
        if (FAILED(t->Update())) return E_FAIL;
        restrictions_.push_back(r);
        return S_OK;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT CRoutesManager::DeleteLastRestriction() {
    if (!Initialised()) return OLE_E_BLANK;
    RouteTablePtr t;
    if (FAILED(engine_->RestrictionTable(&t)) || !t) return E_FAIL;
    std::int32_t count = 0;
    if (FAILED(t->GetCount(&count))) return E_FAIL;
    // Nothing to delete is S_FALSE, which still passes SUCCEEDED.
    if (count == 0) return S_FALSE;
    if (FAILED(t->Move(count - 1)) || FAILED(t->Delete()) || FAILED(t->Update())) return E_FAIL;
    // The copy shrinks only after the engine's row is gone. The test for empty is needed because
    // the table may hold rows that this manager did not add.
    if (!restrictions_.empty()) restrictions_.pop_back();
    return S_OK;
}

HRESULT CRoutesManager::DeleteAllRestrictions() {
    if (!Initialised()) return OLE_E_BLANK;
    RouteTablePtr t;
    if (FAILED(engine_->RestrictionTable(&t)) || !t) return E_FAIL;
    std::int32_t count = 0;
    if (FAILED(t->GetCount(&count))) return E_FAIL;
    // The count is read again after each deletion, so the loop follows the table itself. If a
    // deletion fails, the rows already removed are gone from restrictions_ as well.
    while (count != 0) {
        if (FAILED(t->Delete()) || FAILED(t->Update())) return E_FAIL;
        if (!restrictions_.empty()) restrictions_.pop_back();
        if (FAILED(t->GetCount(&count))) return E_FAIL;
    }
    return S_OK;
}

// Appends the waypoints of one computed leg to the list, which lets GenerateRouteWaypoints chain
// several legs in one list. The same pointer for both ends is E_POINTER, two equal positions are
// E_INVALIDARG. Any engine result other than S_OK is returned before the route is looked at.
HRESULT CRoutesManager::ComputeLeg(const UnitPoint* from, const UnitPoint* to, std::vector<TCRoutesWaypoint>* list) {
    if (!Initialised()) return OLE_E_BLANK;
    if (!from || !to || !list || from == to) return E_POINTER;
    if (SamePosition(*from, *to)) return E_INVALIDARG;
    const geodesy::LatLon a = geodesy::FromUnits(*from), b = geodesy::FromUnits(*to);
    TypedValue route;
    const HRESULT hr = engine_->ComputeRoute(a.lat, a.lon, b.lat, b.lon, &route);
    if (hr != S_OK) return hr;
    if (const chartengine::TypedArray* bytes = route.AsArray()) {
        // Integer division drops an incomplete record at the end.
        const std::size_t records = bytes->Count() / routing::kRouteRecordSize;
        const std::uint8_t* data = bytes->bytes.data();
        // A leg needs at least a start and an end, so fewer than two records add nothing. The size
        // test keeps the reads below within the bytes actually held.
        if (records >= 2 && bytes->bytes.size() >= records * routing::kRouteRecordSize)
            for (std::size_t i = 0; i < records; ++i) {
                const std::uint8_t* rec = data + i * routing::kRouteRecordSize;
                TCRoutesWaypoint w;
                std::uint16_t flags = 0;
                // Copied with memcpy because a record inside a byte array need not be aligned for
                // 32-bit access. Longitude is at offset 0, latitude at 4, lane at 8 and the flags
                // at 14; bytes 12 and 13 are not read.
                std::memcpy(&w.lon, rec, 4);
                std::memcpy(&w.lat, rec + 4, 4);
                std::memcpy(&w.lane, rec + 8, 4);
                std::memcpy(&flags, rec + 14, 2);
                // Flags of 5 set both members, flags of 2 set neither.
                w.flagA = flags & 4;
                w.flagB = flags & 1;
                list->push_back(w);
            }
    }
    return list->empty() ? E_FAIL : S_OK;
}

// Tells whether the stops can give a route at all. Several stops need at least one position that
// differs from the first; a single stop passes only with kind 2, since it is then reached from
// start. The output pointer is only tested for null, and start must be given even when several
// stops leave it unused.
HRESULT CRoutesManager::CheckStops(const std::vector<TCRoutesStop>* stops, const UnitPoint* start,
                                   const void* output) const {
    if (!Initialised()) return OLE_E_BLANK;
    if (!stops || stops->empty() || !start || !output) return E_INVALIDARG;
    if (stops->size() == 1 && (*stops)[0].kind == 0) return E_INVALIDARG;
    for (const TCRoutesStop& s : *stops)
        if (!SamePosition(StopPosition(s), StopPosition(stops->front()))) return S_OK;
    if (stops->size() == 1 && (*stops)[0].kind == 2) return S_OK;
    return E_INVALIDARG;
}

// Builds legs_ anew, one leg for each pair of successive different stops. A leg the engine cannot
// compute does not end the route: it becomes a straight line marked as not computed. The old legs
// are dropped once the check has passed, so they are gone even if a lone stop then proves equal to
// start.
HRESULT CRoutesManager::GenerateRoute(const std::vector<TCRoutesStop>* stops, const UnitPoint* start) {
    // The result goes to legs_ rather than to a caller's list, so this merely satisfies the test
    // for a null output.
    const HRESULT check = CheckStops(stops, start, this);
    if (check != S_OK) return check;
    legs_.clear();
    const auto leg = [&](const UnitPoint& a, const UnitPoint& b) {
        TCRoutesLeg l;
        if (FAILED(ComputeLeg(&a, &b, &l.waypoints))) {
            l.waypoints = {{a.lon, a.lat, 0, false, true}, {b.lon, b.lat, 0, false, true}};
            l.computed = false;
        } else {
            l.computed = true;
        }
        legs_.push_back(std::move(l));
    };
    if (stops->size() == 1) {
        const UnitPoint stop = StopPosition(stops->front());
        if (SamePosition(*start, stop)) return E_FAIL;
        leg(*start, stop);
        return S_OK;
    }
    // Index of the last stop used as a leg end. Repeated positions are skipped without moving it:
    // stops A, A, B, B, C give the legs A to B and B to C.
    std::size_t last = 0;
    for (std::size_t i = 1; i < stops->size(); ++i) {
        if (SamePosition(StopPosition((*stops)[i]), StopPosition((*stops)[last]))) continue;
        leg(StopPosition((*stops)[last]), StopPosition((*stops)[i]));
        last = i;
    }
    return S_OK;
}

// Collects the waypoints of all legs in one list, with the same skipping of repeated stops as
// GenerateRoute. Here there is no straight-line substitute: the first failing leg ends the call,
// and the list keeps the waypoints of the legs before it.
HRESULT CRoutesManager::GenerateRouteWaypoints(const std::vector<TCRoutesStop>* stops,
                                               std::vector<TCRoutesWaypoint>* list, const UnitPoint* start) {
    const HRESULT check = CheckStops(stops, start, list);
    if (check != S_OK) return check;
    list->clear();
    if (stops->size() == 1) {
        const UnitPoint stop = StopPosition(stops->front());
        // A lone stop at the start position is refused by ComputeLeg and comes back as E_FAIL, as
        // do other failures of this leg.
        return ComputeLeg(start, &stop, list) >= 0 ? S_OK : E_FAIL;
    }
    std::size_t last = 0;
    for (std::size_t i = 1; i < stops->size(); ++i) {
        if (SamePosition(StopPosition((*stops)[i]), StopPosition((*stops)[last]))) continue;
        const UnitPoint a = StopPosition((*stops)[last]), b = StopPosition((*stops)[i]);
        const HRESULT hr = ComputeLeg(&a, &b, list);
        if (hr < 0) return hr;
        last = i;
    }
    return S_OK;
}
