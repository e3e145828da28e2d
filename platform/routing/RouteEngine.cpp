/*
 * Holds the ports, passages and restrictions as records in memory and turns a route request into a
 * run of the SeaRouter, whose points are packed into 16-byte waypoint records. The table objects
 * handed out are views: each has its own filters, order, current record and pending edit, while
 * the records lie in a store shared with the engine. What one view writes with Update or Delete is
 * therefore met by the other views and by the next ComputeRoute. A chart catalogue must be set
 * before a route is asked for; properties, restrictions and closed passages are read anew for each
 * route.
 */
#include "platform/routing/RouteEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <QString>
#include "platform/routing/RoutingFiles.h"
#include "platform/routing/SeaRouter.h"
#include "platform/win/ProgramFolder.h"

namespace routing {

namespace {

using chartengine::VT_ARRAY;
using chartengine::VT_BSTR;
using chartengine::VT_I4;
using chartengine::VT_R8;
using chartengine::VT_UI1;

using Record = std::vector<TypedValue>;

// Folds A to Z only; accented letters stay as they are, so they match only in the same case.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Takes a scalar of an integer type from 0 to fieldCount - 1: of 3 fields, 2 passes and 3 fails.
// *index is written only on success, and the range is tested while the number is still signed.
bool FieldNumber(const TypedValue& field, std::size_t fieldCount, std::size_t* index) {
    if (field.IsArray() || !chartengine::IsIntegerType(field.Type())) return false;
    const std::int64_t n = field.AsInteger();
    if (n < 0 || n >= static_cast<std::int64_t>(fieldCount)) return false;
    *index = static_cast<std::size_t>(n);
    return true;
}

// Numbers are compared as reals, so I4 1 equals R8 1.0; a text never equals a number.
bool SameValue(const TypedValue& a, const TypedValue& b) {
    if (a.AsText() && b.AsText()) return Lower(*a.AsText()) == Lower(*b.AsText());
    if (a.IsArray() || b.IsArray()) return a == b;
    return a.AsReal() == b.AsReal() && !a.AsText() && !b.AsText();
}

// Texts are ordered by their folded UTF-16 code units, not by the rules of a language.
bool Less(const TypedValue& a, const TypedValue& b) {
    if (a.AsText() && b.AsText()) return Lower(*a.AsText()) < Lower(*b.AsText());
    return a.AsReal() < b.AsReal();
}

// The records of one table, shared by the engine and the table objects it hands out.
struct TableStore {
    std::size_t fieldCount = 0;
    std::vector<Record> records;
    std::function<void()> changed;  // after an Update or Delete
};

// A cursor over a shared store. view_ lists the stored indexes that pass the filters, in sort
// order, and current_ is an index into view_, not into the store. With view_ = {4, 1}, current_ 0
// means stored record 4, and that 4 is what GetPosition returns and Move accepts.
class MemoryRouteTable : public RouteTable {
public:
    explicit MemoryRouteTable(std::shared_ptr<TableStore> store) : store_(std::move(store)) { ResetView(); }

    HRESULT Move(std::int32_t position) override {
        SyncView();
        if (position == kMoveFirst) {
            current_ = view_.empty() ? -1 : 0;
            return view_.empty() ? S_FALSE : S_OK;
        }
        if (position == kMoveNext) {
            // After running past the end current_ is -1, and further next moves give S_FALSE until
            // another call sets the cursor.
            if (current_ < 0) return S_FALSE;
            ++current_;
            if (current_ >= static_cast<long>(view_.size())) {
                current_ = -1;
                return S_FALSE;
            }
            return S_OK;
        }
        if (position < 0 || position >= static_cast<std::int32_t>(store_->records.size())) return E_INVALIDARG;
        // A stored record hidden by a filter is refused just like one that does not exist.
        const auto it = std::find(view_.begin(), view_.end(), static_cast<std::size_t>(position));
        if (it == view_.end()) return E_INVALIDARG;
        current_ = it - view_.begin();
        return S_OK;
    }
    // Start is a stored position, but the search runs in view order from there and tests the start
    // record too. Without a match the cursor stays where it was.
    HRESULT Find(std::int32_t start, const TypedValue& field, const TypedValue& value) override {
        SyncView();
        std::size_t f;
        if (!FieldNumber(field, store_->fieldCount, &f)) return E_INVALIDARG;
        long from = 0;
        if (start >= 0) {
            const auto it = std::find(view_.begin(), view_.end(), static_cast<std::size_t>(start));
            if (it == view_.end()) return E_INVALIDARG;
            from = it - view_.begin();
        }
        for (long i = from; i < static_cast<long>(view_.size()); ++i)
            if (SameValue(store_->records[view_[static_cast<std::size_t>(i)]][f], value)) {
                current_ = i;
                return S_OK;
            }
        return S_FALSE;
    }
    HRESULT Filter(const TypedValue& field, const TypedValue& value) override {
        std::size_t f;
        if (!FieldNumber(field, store_->fieldCount, &f) || !value.AsText()) return E_INVALIDARG;
        // Filters add up: a record has to pass each one given so far, and the view restarts at its
        // first record.
        filters_.push_back({f, Lower(*value.AsText())});
        ResetView();
        return S_OK;
    }
    HRESULT Sort(std::int32_t field, std::int32_t ascending) override {
        if (field < 0 || field >= static_cast<std::int32_t>(store_->fieldCount)) return E_INVALIDARG;
        sortField_ = field;
        ascending_ = ascending != 0;
        ResetView();
        return S_OK;
    }
    // Writes the buffered record: appended after AddNew, otherwise over the current record as a
    // whole.
    HRESULT Update() override {
        if (pendingNew_) {
            store_->records.push_back(pending_);
            pendingNew_ = false;
            ResetView();
            // The new record is the last stored one, but the sort may place it anywhere in the
            // view. If a filter hides it, find returns the end and no record is current.
            current_ =
                static_cast<long>(std::find(view_.begin(), view_.end(), store_->records.size() - 1) - view_.begin());
            if (current_ >= static_cast<long>(view_.size())) current_ = -1;
        } else if (Current()) {
            *Current() = pending_;
        }
        if (store_->changed) store_->changed();
        return S_OK;
    }
    // The new record exists only in pending_ until Update; until then GetField and PutField work
    // on that buffer, and a second AddNew starts it afresh.
    HRESULT AddNew() override {
        pending_ = Record(store_->fieldCount);
        pendingNew_ = true;
        return S_OK;
    }
    HRESULT Delete() override {
        SyncView();
        if (!Current()) return E_FAIL;
        // The stored index has to be read first, because ResetView replaces both view_ and
        // current_.
        const std::size_t stored = view_[static_cast<std::size_t>(current_)];
        store_->records.erase(store_->records.begin() + static_cast<long>(stored));
        // Erasing moves the later records down by one (after erasing 2, the old 3 is 2), so the
        // indexes in view_ must be built again before they are used.
        ResetView();
        if (current_ >= static_cast<long>(view_.size())) current_ = static_cast<long>(view_.size()) - 1;
        LoadPending();
        if (store_->changed) store_->changed();
        return S_OK;
    }
    HRESULT GetField(const TypedValue& field, TypedValue* value) override {
        std::size_t f;
        if (!value) return E_POINTER;
        if (!FieldNumber(field, store_->fieldCount, &f)) return E_INVALIDARG;
        // Only a record being added is read from the buffer. Fields put into an existing record
        // show here after Update, not before.
        if (pendingNew_) {
            *value = pending_[f];
            return S_OK;
        }
        SyncView();
        if (!Current()) return E_FAIL;
        *value = (*Current())[f];
        return S_OK;
    }
    HRESULT PutField(const TypedValue& field, const TypedValue& value) override {
        std::size_t f;
        if (!FieldNumber(field, store_->fieldCount, &f)) return E_INVALIDARG;
        SyncView();
        if (!pendingNew_ && !Current()) return E_FAIL;
        // The first change to a record copies the whole record into pending_; further changes go
        // into the same copy. Putting a field after moving to another record loads that one and
        // drops changes not yet updated.
        if (!pendingNew_ && pendingFor_ != current_) LoadPending();
        pending_[f] = value;
        return S_OK;
    }
    // Counts the records that pass the filters, not all those stored.
    HRESULT GetCount(std::int32_t* count) override {
        if (!count) return E_POINTER;
        SyncView();
        *count = static_cast<std::int32_t>(view_.size());
        return S_OK;
    }
    HRESULT GetPosition(std::int32_t* position) override {
        if (!position) return E_POINTER;
        SyncView();
        if (current_ < 0 || current_ >= static_cast<long>(view_.size())) return E_FAIL;
        *position = static_cast<std::int32_t>(view_[static_cast<std::size_t>(current_)]);
        return S_OK;
    }

private:
    // The pointer goes into the store's vector, so it must not be kept across an append or erase.
    Record* Current() {
        if (current_ < 0 || current_ >= static_cast<long>(view_.size())) return nullptr;
        return &store_->records[view_[static_cast<std::size_t>(current_)]];
    }
    void LoadPending() {
        pendingFor_ = current_;
        pending_ = Current() ? *Current() : Record(store_->fieldCount);
    }
    // Another table object of the same store may have changed its record count.
    void SyncView() {
        // Only a different record count leads to a rebuild; changed fields are seen anyway, since
        // the view holds indexes and no copies.
        if (seenSize_ != store_->records.size()) {
            const long keep = current_;
            ResetView();
            // The cursor keeps its place in the view as far as it reaches: 4 becomes 2 when three
            // records are left, and -1 stays -1.
            current_ = std::min(keep, static_cast<long>(view_.size()) - 1);
        }
    }
    // Rebuilds the view from the store and sets the cursor to the first record. It must run after
    // each change of filters, sort field or record count.
    void ResetView() {
        view_.clear();
        for (std::size_t i = 0; i < store_->records.size(); ++i) {
            bool pass = true;
            for (const auto& [f, prefix] : filters_) {
                const std::u16string* t = store_->records[i][f].AsText();
                // A field that is not a text fails the filter.
                if (!t || Lower(*t).compare(0, prefix.size(), prefix) != 0) pass = false;
            }
            if (pass) view_.push_back(i);
        }
        if (sortField_ >= 0) {
            const auto f = static_cast<std::size_t>(sortField_);
            // Equal records keep their stored order in both directions: descending swaps the
            // arguments instead of negating the result, which would no longer be a strict
            // ordering.
            std::stable_sort(view_.begin(), view_.end(), [&](std::size_t x, std::size_t y) {
                return ascending_ ? Less(store_->records[x][f], store_->records[y][f])
                                  : Less(store_->records[y][f], store_->records[x][f]);
            });
        }
        seenSize_ = store_->records.size();
        current_ = view_.empty() ? -1 : 0;
        // No cursor value is -2, so the next PutField on an existing record loads it afresh.
        pendingFor_ = -2;
    }

    // Shared ownership keeps the records alive for a table object that outlives its engine.
    std::shared_ptr<TableStore> store_;
    // Field number and the prefix already folded to lower case.
    std::vector<std::pair<std::size_t, std::u16string>> filters_;
    // -1 leaves the view in stored order.
    std::int32_t sortField_ = -1;
    bool ascending_ = true;
    std::vector<std::size_t> view_;
    std::size_t seenSize_ = 0;
    long current_ = -1;
    Record pending_;
    bool pendingNew_ = false;
    // The value of current_ that pending_ was loaded for.
    long pendingFor_ = -2;
};

TypedValue Text(const std::string& s) { return TypedValue::Text(QString::fromStdString(s).toStdU16String()); }
TypedValue I4(std::int64_t v) { return TypedValue::Integer(VT_I4, v); }
TypedValue R8(double v) { return TypedValue::Real(VT_R8, v); }

// Positions of an I4 array (longitude, latitude pairs in engine units) in degrees.
std::vector<LatLon> PolygonOf(const TypedValue& v) {
    std::vector<LatLon> out;
    const chartengine::TypedArray* a = v.AsArray();
    // Anything but 4-byte elements in pairs gives an empty polygon, which the router passes over
    // as having fewer than three points.
    if (!a || a->elementSize != 4 || a->Count() % 2 != 0) return out;
    for (std::uint32_t i = 0; i + 1 < a->Count(); i += 2) {
        const auto lon = static_cast<std::int32_t>(v.ArrayElement(i));
        const auto lat = static_cast<std::int32_t>(v.ArrayElement(i + 1));
        out.push_back(geodesy::FromUnits({lon, lat}));
    }
    return out;
}

// Joins the three stores, the properties and the router; the router gets its settings from them at
// each ComputeRoute.
class OurRouteEngine : public RouteEngine {
public:
    // Reads the port and passage files at once. A folder given by the caller is used as it is; the
    // fallback to the assets folder applies only to the default. A file that cannot be opened
    // leaves its table empty.
    explicit OurRouteEngine(const std::filesystem::path& folder) {
        // These widths must match the records pushed below and the field numbers of the header,
        // since field numbers are checked against them and not against each record.
        ports_->fieldCount = 9;
        passages_->fieldCount = 3;
        restrictions_->fieldCount = 3;
        std::filesystem::path dir = folder;
        if (dir.empty()) {
            dir = platform::ProgramFolder() / "Routing";
            if (!std::filesystem::is_directory(dir))
                if (auto assets = platform::AssetsFolder()) dir = *assets / "Routing";
        }
        for (const RoutingPort& p : ReadPortFile(dir / "Ports.txt"))
            ports_->records.push_back({Text(p.name), Text(p.country), R8(p.latitude), R8(p.longitude), R8(p.maxDepth),
                                       I4(p.sizeClass), I4(p.flags), Text(p.web), Text(p.mail)});
        for (const RoutingPassage& p : ReadPassageFile(dir / "Passages.txt")) {
            std::vector<std::int32_t> ints;
            // The outline is stored longitude first, the order PolygonOf reads, though the file
            // has latitude first.
            for (const LatLon& q : p.outline) {
                const geodesy::UnitPoint u = geodesy::ToUnits(q);
                ints.push_back(u.lon);
                ints.push_back(u.lat);
            }
            passages_->records.push_back(
                {Text(p.name), I4(p.closed ? 1 : 0), TypedValue::ArrayOf<std::int32_t>(VT_I4, ints)});
        }
        // The keys set here are the only property numbers there are; GetProperty and PutProperty
        // refuse others, such as 2.
        properties_[0] = R8(0.0);
        properties_[1] = I4(1);
        properties_[3] = I4(0);
        properties_[4] = I4(0);
        properties_[5] = I4(0);
    }

    // Any result but S_OK leaves *route untouched.
    HRESULT ComputeRoute(double fromLat, double fromLon, double toLat, double toLon, TypedValue* route) override {
        if (!route) return E_POINTER;
        if (!catalogue_) return OLE_E_BLANK;
        SeaRouteOptions options;
        options.draughtMetres = properties_[0].AsReal();
        options.useInshore = properties_[1].AsInteger() != 0;
        options.useRivers = properties_[4].AsInteger() != 0;
        options.useDeepwater = properties_[5].AsInteger() != 0;
        router_.SetOptions(options);
        std::vector<std::vector<LatLon>> restrictions, closed;
        for (const Record& r : restrictions_->records)
            if (r[restrictionfield::kActive].AsInteger() != 0)
                restrictions.push_back(PolygonOf(r[restrictionfield::kPolygon]));
        for (const Record& r : passages_->records)
            if (r[passagefield::kClosed].AsInteger() != 0) closed.push_back(PolygonOf(r[passagefield::kGeometry]));
        router_.SetRestrictions(std::move(restrictions));
        router_.SetClosedAreas(std::move(closed));
        const SeaRouteResult found = router_.Compute({fromLat, fromLon}, {toLat, toLon});
        // Set before the result is tested, so the grid of a failed search can be read too.
        grid_ = std::to_string(found.gridWidth) + " x " + std::to_string(found.gridHeight) + " cells of " +
                std::to_string(static_cast<int>(std::lround(found.cellMetres))) + " m";
        if (!found.found) {
            message_ = found.message;
            return E_FAIL;
        }
        message_.clear();
        chartengine::TypedArray bytes;
        bytes.elementSize = 1;
        for (std::size_t i = 0; i < found.points.size(); ++i) {
            const SeaRoutePoint& p = found.points[i];
            const geodesy::UnitPoint u = geodesy::ToUnits(p.position);
            // Zeroed first, so the unused bytes 12 and 13 are always 0. The fields are copied in
            // the machine's byte order. A route of three points gives 48 bytes with the flags 1, 4
            // and 1.
            std::uint8_t rec[kRouteRecordSize] = {};
            const std::int32_t lane = static_cast<std::int32_t>(std::lround(p.laneMetres));
            const std::uint16_t flags = static_cast<std::uint16_t>(p.isEnd ? 1u : 4u);
            std::memcpy(rec + 0, &u.lon, 4);
            std::memcpy(rec + 4, &u.lat, 4);
            std::memcpy(rec + 8, &lane, 4);
            std::memcpy(rec + 14, &flags, 2);
            bytes.bytes.insert(bytes.bytes.end(), rec, rec + kRouteRecordSize);
        }
        *route = TypedValue::Array(VT_UI1, std::move(bytes));
        return S_OK;
    }
    HRESULT GetProperty(std::int32_t number, TypedValue* value) override {
        if (!value) return E_POINTER;
        const auto it = properties_.find(number);
        if (it == properties_.end()) return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    // The draught is kept as a real from 0 to 100; the other properties are reduced to 0 or 1, so
    // 5 is stored as 1. Refused values leave the old one in place.
    HRESULT PutProperty(std::int32_t number, const TypedValue& value) override {
        const auto it = properties_.find(number);
        if (it == properties_.end() || value.IsArray() || value.AsText()) return E_INVALIDARG;
        if (number == 0) {
            const double d = value.AsReal();
            if (!std::isfinite(d) || d < 0.0 || d > 100.0) return E_INVALIDARG;
            it->second = R8(d);
        } else {
            it->second = I4(value.AsInteger() != 0 ? 1 : 0);
        }
        return S_OK;
    }
    HRESULT PassageTable(RouteTablePtr* table) override { return Hand(passages_, table); }
    HRESULT PortTable(RouteTablePtr* table) override { return Hand(ports_, table); }
    HRESULT RestrictionTable(RouteTablePtr* table) override { return Hand(restrictions_, table); }
    HRESULT SetChartCatalogue(RouteCataloguePtr catalogue) override {
        if (!catalogue) return E_POINTER;
        catalogue_ = std::move(catalogue);
        // The router converts the charts here, so this call bears that work and ComputeRoute does
        // not repeat it.
        router_.SetCharts(catalogue_->databases);
        return S_OK;
    }

    std::string message_;
    std::string grid_;

private:
    // Each call makes a new view, so filters and cursors of earlier table objects do not carry
    // over.
    static HRESULT Hand(const std::shared_ptr<TableStore>& store, RouteTablePtr* table) {
        if (!table) return E_POINTER;
        *table = std::make_shared<MemoryRouteTable>(store);
        return S_OK;
    }

    std::shared_ptr<TableStore> ports_ = std::make_shared<TableStore>();
    std::shared_ptr<TableStore> passages_ = std::make_shared<TableStore>();
    std::shared_ptr<TableStore> restrictions_ = std::make_shared<TableStore>();
    std::map<std::int32_t, TypedValue> properties_;
    RouteCataloguePtr catalogue_;
    SeaRouter router_;
};

}  // namespace

RouteEnginePtr CreateRouteEngine(const std::filesystem::path& routingFolder) {
    return std::make_shared<OurRouteEngine>(routingFolder);
}

// An engine of another class gives an empty text.
std::string LastRouteMessage(const RouteEngine& engine) {
    const auto* ours = dynamic_cast<const OurRouteEngine*>(&engine);
    return ours ? ours->message_ : std::string();
}

std::string LastGridSize(const RouteEngine& engine) {
    const auto* ours = dynamic_cast<const OurRouteEngine*>(&engine);
    return ours ? ours->grid_ : std::string();
}

}  // namespace routing
