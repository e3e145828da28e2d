/*
 * Runs the objects that the chart manager and views work with: databases, manual updates, colour
 * sources, symbolizations and draw objects. A database opens a store, builds a drawing view from
 * it and publishes both with an info object in one shared block; an attached manual-update object
 * holds the same block, so a reload through either is seen by both. Manual updates queue as rows
 * in memory until Commit gives them to the store and rebuilds the view. A draw pass works on
 * copies of its queries, wrapped so that a stop flag is asked before their own filters. Dictionary
 * calls answer from the S-57 dictionary singleton.
 */
#include "platform/chartengine/EngineObjects.h"

#include <random>

#include "platform/chartengine/TypedValue.h"
#include "platform/win/Registry.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

#include <algorithm>

#include "platform/chartengine/S57Dictionary.h"

namespace chartengine {

// A virtual member makes the hierarchy polymorphic, which std::dynamic_pointer_cast between these
// objects needs.
EngineObject::~EngineObject() = default;

Guid S52TopicGuid() {
    // Parsed once, on the first call. The constant must be a valid GUID text, because the parse
    // result is dereferenced without a test.
    static const Guid guid = *GuidFromString(kS57ProductFamilyGuid);
    return guid;
}

// ---------------------------------------------------------------------------------

ColourTable ColourPalette::Table() const {
    // Starting from the full day bright table means a short list leaves no token unset: with 3
    // colours, tokens 0 to 2 come from the palette and the rest stay day bright. Colours beyond
    // the table's size are ignored.
    ColourTable table = PaletteColours(DayBright);
    const std::size_t n = std::min(colours.size(), table.size());
    std::copy_n(colours.begin(), n, table.begin());
    return table;
}

ColourPalettePtr MakeColourPalette(std::vector<QRgb> colours) {
    // Starts at 1, so a palette made here never has generation 0, the value of a
    // default-constructed ColourPalette. The counter is atomic, so two threads making palettes at
    // once still get different ids.
    static std::atomic<std::uint64_t> nextGeneration{1};
    auto palette = std::make_shared<ColourPalette>();
    palette->colours = std::move(colours);
    palette->generation = nextGeneration.fetch_add(1);
    return palette;
}

// ---------------------------------------------------------------------------------

namespace {

// The size counts a terminator, as in a C buffer: "LIGHTS" with size 4 gives "LIG", and size 1
// gives an empty text and still true. On false the text is left as it was.
bool CopyToBuffer(const std::string& source, std::size_t bufferSize, std::string* text) {
    if (!text || bufferSize < 1) return false;
    *text = source.substr(0, bufferSize - 1);
    return true;
}

}  // namespace

HRESULT GeoDictionary::ClassCount(int* count) const {
    if (!count) return E_POINTER;
    *count = static_cast<int>(S57Dictionary::Instance().ClassCount());
    return S_OK;
}

HRESULT GeoDictionary::ClassCodes(int max, std::vector<int>* codes) const {
    if (!codes) return E_POINTER;
    // A negative max is refused before the list is cleared, so the caller's codes survive; a max
    // of 0 succeeds with an empty list.
    if (max < 0) return E_INVALIDARG;
    codes->clear();
    for (std::uint16_t code : S57Dictionary::Instance().ClassCodes()) {
        if (static_cast<int>(codes->size()) >= max) break;
        codes->push_back(code);
    }
    return S_OK;
}

bool GeoDictionary::Acronym(int classCode, std::size_t bufferSize, std::string* text) const {
    // The range is tested before the cast to 16 bits; without it 65578 would wrap to 42 and answer
    // for another class.
    if (classCode < 0 || classCode > 0xFFFF) return false;
    const ObjectClassInfo* info = S57Dictionary::Instance().FindClass(static_cast<std::uint16_t>(classCode));
    return info && CopyToBuffer(info->acronym, bufferSize, text);
}

bool GeoDictionary::Description(int classCode, std::size_t bufferSize, std::string* text) const {
    if (classCode < 0 || classCode > 0xFFFF) return false;
    const ObjectClassInfo* info = S57Dictionary::Instance().FindClass(static_cast<std::uint16_t>(classCode));
    return info && CopyToBuffer(info->name, bufferSize, text);
}

namespace {
// The update metadata attributes that manual updates carry beside the S-57 ones.
struct MetadataAttribute {
    int code;
    std::uint16_t vt;
    const char* name;
};
// AttributeName and AttributeType look here before the S-57 dictionary. The acronym and value text
// calls do not, so for these codes they depend on the dictionary alone.
constexpr MetadataAttribute kMetadataAttributes[] = {
    {45001, VT_DATE, "Date"},
    {45002, VT_BSTR, "Information"},
    {45003, VT_BSTR, "Source (updates source)"},
    {45004, VT_BSTR, "User code"},
    {45005, VT_I4, "Type of update(0 - local, 1 - official)"},
    {45006, VT_DATE, "Date of review"},
};
const MetadataAttribute* FindMetadata(int code) {
    for (const MetadataAttribute& m : kMetadataAttributes)
        if (m.code == code) return &m;
    return nullptr;
}
// Changes only a to z, independent of the locale, and leaves other bytes alone. The dictionary is
// searched with the result, which is what makes the acronym lookups ignore case.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}
const AttributeInfo* FindS57Attribute(int code) {
    // Codes that do not fit in 16 bits count as unknown instead of wrapping to a valid one.
    if (code < 0 || code > 0xFFFF) return nullptr;
    return S57Dictionary::Instance().FindAttribute(static_cast<std::uint16_t>(code));
}
}  // namespace

// On failure the caller's code is left unchanged, so the result must be tested before the code is
// used.
HRESULT GeoDictionary::ClassCode(std::string_view acronym, int* code) const {
    if (!code) return E_POINTER;
    const ObjectClassInfo* info = S57Dictionary::Instance().FindClass(UpperAscii(acronym));
    if (!info) return E_FAIL;
    *code = info->code;
    return S_OK;
}

HRESULT GeoDictionary::AttributeCode(std::string_view acronym, int* code) const {
    if (!code) return E_POINTER;
    const AttributeInfo* info = S57Dictionary::Instance().FindAttribute(UpperAscii(acronym));
    if (!info) return E_FAIL;
    *code = info->code;
    return S_OK;
}

bool GeoDictionary::AttributeAcronym(int attributeCode, std::size_t bufferSize, std::string* text) const {
    const AttributeInfo* info = FindS57Attribute(attributeCode);
    return info && CopyToBuffer(info->acronym, bufferSize, text);
}

bool GeoDictionary::AttributeName(int attributeCode, std::size_t bufferSize, std::string* text) const {
    if (const MetadataAttribute* m = FindMetadata(attributeCode)) return CopyToBuffer(m->name, bufferSize, text);
    const AttributeInfo* info = FindS57Attribute(attributeCode);
    return info && CopyToBuffer(info->name, bufferSize, text);
}

HRESULT GeoDictionary::AttributeType(int attributeCode, std::uint16_t* vt) const {
    if (!vt) return E_POINTER;
    if (const MetadataAttribute* m = FindMetadata(attributeCode)) {
        *vt = m->vt;
        return S_OK;
    }
    const AttributeInfo* info = FindS57Attribute(attributeCode);
    if (!info) return E_FAIL;
    switch (info->valueType) {
        case 'E':
            *vt = VT_UI1;
            break;
        case 'L': {
            bool wide = false;
            // The element type must hold the largest value the attribute can list: values up to
            // 255 fit in bytes, while a single 256 makes the whole array 16-bit. An attribute
            // without named values gets bytes.
            for (const auto& [value, name] : S57Dictionary::Instance().ValueNames(info->code))
                wide = wide || value > 255;
            *vt = static_cast<std::uint16_t>(VT_ARRAY | (wide ? VT_UI2 : VT_UI1));
            break;
        }
        case 'F':
            *vt = VT_R8;
            break;
        case 'I':
            *vt = VT_I4;
            break;
        // Also takes value types not listed above, so a known attribute is reported as text rather
        // than failing.
        default:
            *vt = VT_BSTR;
            break;
    }
    return S_OK;
}

bool GeoDictionary::ValueText(int attributeCode, int value, std::size_t bufferSize, std::string* text) const {
    const AttributeInfo* info = FindS57Attribute(attributeCode);
    if (!info) return false;
    const std::string name = S57Dictionary::Instance().ValueName(info->code, value);
    // An empty name means the value is not defined for this attribute, and the caller's text is
    // then not touched.
    return !name.empty() && CopyToBuffer(name, bufferSize, text);
}

int GeoDatabaseInfo::Property(int /*number*/) const { return 0; }

// ---------------------------------------------------------------------------------

// The open store and its drawing view, shared by a database and its manual-update
// object. The view pointer is swapped whole under the mutex by Reload.
struct GeoDatabase::Shared {
    // Guards the three pointers, not the objects behind them. The getters copy a pointer under the
    // lock and the caller uses it afterwards, its own reference keeping the object alive.
    mutable std::mutex mutex;
    std::shared_ptr<ChartStore> store;
    ChartDatabasePtr view;
    std::shared_ptr<GeoDatabaseInfo> info;
};

// The block exists from construction, so the methods test its members but never shared_ itself.
GeoDatabase::GeoDatabase() : shared_(std::make_shared<Shared>()) {}
GeoDatabase::~GeoDatabase() = default;

HRESULT GeoDatabase::Open(std::string_view name, std::string* error) {
    std::filesystem::path file;
    if (name.empty()) {
        // Index -1 asks the catalogue for its default database.
        DatabaseCatalog catalog;
        auto path = catalog.Path(-1);
        if (!path) {
            if (error) *error = "no chart database is installed";
            return E_FAIL;
        }
        file = *path;
    } else {
        // The name becomes a file name: only valid names reach the file system.
        auto path = DatabasePath(name);
        if (!path) {
            if (error) *error = "invalid database name";
            return E_INVALIDARG;
        }
        file = *path;
    }
    std::error_code ec;
    // The error_code overload reports an unreadable path as false instead of throwing; a folder of
    // that name is refused too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error) *error = "database not installed: " + file.filename().string();
        return E_FAIL;
    }
    return OpenFile(file, error);
}

HRESULT GeoDatabase::OpenFile(const std::filesystem::path& file, std::string* error) {
    // Everything is built in local variables and published only at the end, so a failed open
    // leaves a previously opened database in use.
    auto store = std::make_shared<ChartStore>();
    if (!store->Open(file, false, error)) return E_FAIL;
    ChartDatabasePtr view = LoadDatabaseView(*store);
    if (!view) {
        if (error) *error = "database cannot be read";
        return E_FAIL;
    }
    // The installed name is the file's stem, as the enumerator lists it; the name
    // stored inside may differ for a copied file.
    const std::string name = file.stem().string();
    // Made before the lock and before the view is moved away below, because it reads the view's
    // dataset count.
    auto info = std::make_shared<GeoDatabaseInfo>(name, store->DatabaseGuid(), static_cast<int>(view->DatasetCount()));
    std::lock_guard lock(shared_->mutex);
    shared_->store = std::move(store);
    shared_->view = std::move(view);
    shared_->info = std::move(info);
    return S_OK;
}

bool GeoDatabase::IsOpen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->store && shared_->store->IsOpen();
}

HRESULT GeoDatabase::Reload() {
    // The view is loaded without holding the mutex, so drawing threads can go on reading the old
    // one meanwhile. If loading fails the old view stays.
    std::shared_ptr<ChartStore> store = Store();
    if (!store || !store->IsOpen()) return E_FAIL;
    ChartDatabasePtr view = LoadDatabaseView(*store);
    if (!view) return E_FAIL;
    std::lock_guard lock(shared_->mutex);
    // Keeps the name given at opening rather than the one stored in the file, which may differ.
    // This has to come before the view is moved, since the count and GUID are read from it.
    shared_->info = std::make_shared<GeoDatabaseInfo>(shared_->info ? shared_->info->Name() : view->name, view->guid,
                                                      static_cast<int>(view->DatasetCount()));
    shared_->view = std::move(view);
    return S_OK;
}

// An empty text before a database is opened; DatabaseGuid gives an all-zero GUID in the same case.
std::string GeoDatabase::Name() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->info ? shared_->info->Name() : std::string();
}

Guid GeoDatabase::DatabaseGuid() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->info ? shared_->info->DatabaseGuid() : Guid{};
}

ChartDatabasePtr GeoDatabase::View() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->view;
}

std::shared_ptr<ChartStore> GeoDatabase::Store() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->store;
}

std::shared_ptr<GeoDatabaseInfo> GeoDatabase::Info() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->info;
}

// The dictionary object has no state of its own, so each call can make a new one.
std::shared_ptr<GeoDictionary> GeoDatabase::Dictionary() const {
    if (!IsOpen() || !S57Dictionary::Instance().IsLoaded()) return nullptr;
    return std::make_shared<GeoDictionary>();
}

HRESULT DatabaseUpdate::Attach(GeoDatabasePtr database) {
    if (!database) return E_INVALIDARG;
    database_ = std::move(database);
    return S_OK;
}

HRESULT ManualUpdate::Attach(const GeoDatabasePtr& database) {
    if (!database || !database->IsOpen()) return E_INVALIDARG;
    // Takes the shared block itself, not a copy, so the Reload after a commit also renews the view
    // of the original database. SharedOf is needed because a derived class may not read the
    // protected member of a plain GeoDatabase.
    shared_ = SharedOf(*database);
    closed_ = false;
    return S_OK;
}

// Drops uncommitted rows but leaves the store open, since the database it was attached to still
// uses it. Attach makes the object usable again.
HRESULT ManualUpdate::Close(int /*a*/, int /*b*/) {
    closed_ = true;
    pending_.clear();
    return S_OK;
}

namespace {
bool IsZeroGuid(const Guid& g) {
    for (std::uint8_t b : g)
        if (b) return false;
    return true;
}

Guid RandomUpdateReference(const std::string& cell) {
    // The record's own reference: random object part, the dataset's cell name.
    Guid g = DatasetGuid(cell);
    // One generator serves all calls without a lock, so Write has to stay on a single thread. Only
    // bytes 0 to 7 are overwritten; the cell name in the others lets Reject find the dataset from
    // the reference alone.
    static std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t v = random();
    for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return g;
}
}  // namespace

// The returned pointer points into a dataset's object list, and the view held here is released on
// return. Callers should take the dataset as well and hold it while they use the object, since a
// Reload can drop the old view.
const ChartObject* ManualUpdate::FindObject(const Guid& object, DatasetPtr* dataset) const {
    ChartDatabasePtr view = View();
    if (!view) return nullptr;
    const std::string cell = CellCodeFromGuid(object);
    for (const DatasetPtr& d : view->datasets) {
        if (!d || d->header.cellName != cell) continue;
        for (const ChartObject& o : d->objects)
            if (ObjectGuid(cell, o.agency, o.featureId, o.subdivision) == object) {
                if (dataset) *dataset = d;
                return &o;
            }
    }
    return nullptr;
}

// Counts stored records only; rows still waiting for Commit do not show. A stored delete sets both
// bits.
std::uint32_t ManualUpdate::ObjectState(const Guid& object) const {
    auto store = Store();
    if (!store) return 0;
    std::uint32_t state = 0;
    for (const ManualUpdateRow& row : store->ManualUpdates(CellCodeFromGuid(object)))
        if (row.object == object) {
            state |= kObjectHasUpdates;
            if (row.operation == kUpdateDelete) state |= kObjectDeleted;
        }
    return state;
}

// Every check comes before the row is queued, so a refused call changes neither the pending rows
// nor the caller's written reference. Stored data is untouched until Commit.
HRESULT ManualUpdate::Write(const Guid* dataset, const Guid& object, int operation, int classCode,
                            const BlobAttributes& attributes, int metricsKind, const std::vector<std::uint8_t>& metrics,
                            Guid* written) {
    auto store = Store();
    if (closed_ || !store || !store->IsOpen()) return E_FAIL;
    if (operation < kUpdateAdd || operation > kUpdateMove) return E_INVALIDARG;
    std::string cell;
    if (dataset && !IsZeroGuid(*dataset)) {
        // A dataset reference carries its cell name in bytes 8 to 15.
        cell = CellCodeFromGuid(*dataset);
        // The scale-independent cell is accepted even when the store has no dataset of that name
        // yet; any other cell must exist.
        if (cell != kExtraScaleCell && !store->FindDataset(cell)) return E_INVALIDARG;
    } else if (operation == kUpdateAdd) {
        cell = std::string(kExtraScaleCell);
    } else {
        cell = CellCodeFromGuid(object);
    }
    ManualUpdateRow row;
    row.datasetName = cell;
    row.operation = operation;
    row.classCode = classCode;
    row.attributes = attributes;
    if (metricsKind != 0) {
        // The caller's kind must agree with the encoded one: kind 2 with bytes that decode to kind
        // 3 is refused, as are bytes that do not decode.
        if (!DecodeMetrics(metrics.data(), metrics.size(), &row.metrics) || row.metrics.kind != metricsKind)
            return E_INVALIDARG;
    }
    if (operation == kUpdateAdd) {
        if (row.metrics.kind == 0) return E_INVALIDARG;  // a new object needs a place
        // A new object takes the number after the highest in use, counting pending adds, which the
        // store has not been given yet. With nothing stored and two adds pending at base + 1 and
        // base + 2, the next gets base + 3. Without the pending rows, adds in one commit would
        // share a reference.
        std::uint32_t last = std::max(store->LastAddedFeatureId(cell), kAddedObjectIdBase);
        for (const ManualUpdateRow& p : pending_)
            if (p.operation == kUpdateAdd && p.datasetName == cell) {
                std::uint32_t fidn = 0;
                // Reads the feature number from bytes 2 to 5 of the reference, lowest byte first:
                // 01 02 00 00 gives 0x0201, which is 513.
                for (int i = 3; i >= 0; --i) fidn = (fidn << 8) | p.object[2 + i];
                last = std::max(last, fidn);
            }
        row.object = ObjectGuid(cell, 0, last + 1, 0);
    } else {
        // An object can only be changed in the dataset its own reference names, even when the
        // caller passes another valid dataset.
        if (CellCodeFromGuid(object) != cell) return E_INVALIDARG;
        bool pendingAdd = false;
        // The view does not show pending rows, so they are searched here. A pending delete bars
        // further records for the object, while a pending add allows one, such as an add followed
        // by a move before Commit.
        for (const ManualUpdateRow& p : pending_) {
            if (p.object != object) continue;
            if (p.operation == kUpdateDelete) return E_INVALIDARG;
            pendingAdd = pendingAdd || p.operation == kUpdateAdd;
        }
        // Holding the dataset keeps the found object valid while its class and primitive are
        // copied below.
        DatasetPtr holder;
        const ChartObject* found = FindObject(object, &holder);
        if (!found && !pendingAdd) return E_INVALIDARG;  // unknown, or deleted by a record
        row.object = object;
        // A negative class code means "as drawn". For an object that exists only as a pending add
        // there is nothing to copy, so the given code stays.
        if (found && row.classCode < 0) row.classCode = found->classCode;
        if (found) row.primitive = found->primitive;
    }
    // New geometry decides the primitive, replacing the one copied from the drawn object; kind 0
    // leaves it as set above.
    switch (row.metrics.kind) {
        case 1:
            row.primitive = Primitive::Point;
            break;
        case 2:
            row.primitive = Primitive::Line;
            break;
        case 3:
            row.primitive = Primitive::Area;
            break;
        default:
            break;
    }
    row.reference = RandomUpdateReference(cell);
    if (written) *written = row.object;
    pending_.push_back(std::move(row));
    return S_OK;
}

HRESULT ManualUpdate::Relate(const Guid& master, const Guid& slave) {
    if (closed_) return E_FAIL;
    // Searches from the newest row back, so when an object has several pending records the latest
    // one carries the relation. The master is stored as given, without a lookup.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (it->object == slave) {
            it->related = master;
            return S_OK;
        }
    return E_INVALIDARG;
}

HRESULT ManualUpdate::Commit() {
    auto store = Store();
    if (closed_ || !store) {
        pending_.clear();
        return E_FAIL;
    }
    // The queue is emptied before the store is asked, so a failed commit also drops the rows and
    // the caller has to write them again.
    std::vector<ManualUpdateRow> rows = std::move(pending_);
    pending_.clear();
    std::string error;
    if (!store->WriteManualUpdates(rows, &error)) {
        platform::Trace("<ManualUpdate::Commit> " + error);
        return E_FAIL;
    }
    // The records are stored by now, so the result stays S_OK whatever the reload returns; if it
    // fails, the previous view remains in use.
    Reload();
    return S_OK;
}

HRESULT ManualUpdate::Abandon() {
    pending_.clear();
    return S_OK;
}

// Works on stored records only; pending rows are dropped through Abandon or Close.
HRESULT ManualUpdate::Reject(const Guid& reference, int mode) {
    auto store = Store();
    if (closed_ || !store) return E_FAIL;
    int removed;
    if (mode == 8)
        removed = store->RejectManualUpdates(CellCodeFromGuid(reference), reference);
    else if (mode == 0)
        removed = store->RejectManualUpdates(CellCodeFromGuid(reference));
    else
        return E_INVALIDARG;
    // The store returns the number of rejected records, or a negative number on failure. Zero is
    // no error and becomes S_FALSE below.
    if (removed < 0) return E_FAIL;
    Reload();
    return removed > 0 ? S_OK : S_FALSE;
}

HRESULT ManualUpdate::UpdatedDatasets(std::vector<Guid>* datasets) const {
    if (!datasets) return E_POINTER;
    auto store = Store();
    if (!store) return E_FAIL;
    datasets->clear();
    for (const std::string& name : store->UpdatedDatasetNames()) datasets->push_back(DatasetGuid(name));
    return S_OK;
}

// Replaces the caller's list with the stored records of the dataset; uncommitted rows are not
// included.
HRESULT ManualUpdate::DatasetUpdates(const Guid& dataset, std::vector<ManualUpdateRow>* updates) const {
    if (!updates) return E_POINTER;
    auto store = Store();
    if (!store) return E_FAIL;
    *updates = store->ManualUpdates(CellCodeFromGuid(dataset));
    return S_OK;
}

DatabaseEnumerator::DatabaseEnumerator(std::filesystem::path folder) : catalog_(std::move(folder)) {}

// ---------------------------------------------------------------------------------

ColourMapSource::ColourMapSource() {
    // Each palette starts with the built-in colours, so a source is usable before SetColours is
    // called.
    for (int p = 0; p < kPaletteCount; ++p) {
        const ColourTable& table = PaletteColours(p);
        palettes_.emplace_back(table.begin(), table.end());
    }
    indexMap_.resize(kColourTokenCount);
    for (std::size_t i = 0; i < indexMap_.size(); ++i) indexMap_[i] = static_cast<std::uint16_t>(i);
}

int ColourMapSource::ColourCount() const { return kColourTokenCount; }

// Returns a copy, so the caller can use the colours after the lock is gone while another thread
// replaces them.
std::vector<QRgb> ColourMapSource::Colours(int paletteIndex) const {
    std::lock_guard lock(mutex_);
    if (paletteIndex < 0 || paletteIndex >= kPaletteCount) paletteIndex = DayBright;
    return palettes_[static_cast<std::size_t>(paletteIndex)];
}

bool ColourMapSource::SetColours(int paletteIndex, std::vector<QRgb> colours) {
    if (paletteIndex < 0 || paletteIndex >= kPaletteCount) return false;
    // Keeps every stored palette at one entry per token, so that readers can index it by token.
    if (static_cast<int>(colours.size()) != ColourCount()) return false;
    std::lock_guard lock(mutex_);
    palettes_[static_cast<std::size_t>(paletteIndex)] = std::move(colours);
    return true;
}

std::vector<std::uint16_t> ColourMapSource::ColourIndexMap() const {
    std::lock_guard lock(mutex_);
    return indexMap_;
}

void ColourMapSource::SetColourIndexMap(std::vector<std::uint16_t> map) {
    std::lock_guard lock(mutex_);
    indexMap_ = std::move(map);
}

// ---------------------------------------------------------------------------------

namespace {

// Asks the draw object's stop flag before the query's own filter, so that a stop
// request ends a pass at the next object.
class StopFilter : public QueryFilter {
public:
    // Owns neither the flag nor the inner filter; both must outlive the pass.
    StopFilter(const std::atomic<bool>& stop, QueryFilter* inner) : stop_(stop), inner_(inner) {}
    FilterAnswer Filter(const Dataset& dataset, const ChartObject& object) override {
        // Relaxed order is enough, because the flag is the only thing passed between the threads;
        // no other data is published with it.
        if (stop_.load(std::memory_order_relaxed)) return FilterAnswer::Stop;
        return inner_ ? inner_->Filter(dataset, object) : FilterAnswer::Draw;
    }

private:
    const std::atomic<bool>& stop_;
    QueryFilter* inner_;
};

}  // namespace

// The caller's queries are const and keep their own filters, because the wrapping filter is set on
// copies. The copies and filters live in this frame, so they last exactly as long as the
// RenderChart call.
HRESULT DrawObject::Draw(QPainter& painter, const std::vector<const ChartQuery*>& queries, RenderRequest request) {
    if (stop_.load()) return E_ABORT;
    std::vector<ChartQuery> copies;
    std::vector<StopFilter> filters;
    copies.reserve(queries.size());
    filters.reserve(queries.size());
    for (const ChartQuery* query : queries) {
        // Null queries are left out of both vectors together, so copy i always belongs to filter
        // i.
        if (!query) continue;
        copies.push_back(*query);
        filters.emplace_back(stop_, query->Filter());
    }
    std::vector<const ChartQuery*> wrapped;
    wrapped.reserve(copies.size());
    // Addresses are taken only once both vectors are complete; a vector that grew afterwards could
    // move its elements and leave these pointers dangling.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        copies[i].SetFilter(&filters[i]);
        wrapped.push_back(&copies[i]);
    }
    std::shared_ptr<DrawEvents> sink;
    {
        // The sink is copied under the lock and called without it, so it may call Advise or
        // Unadvise from an event without deadlock. A change made during a pass takes effect with
        // the next one.
        std::lock_guard lock(sinkMutex_);
        sink = sink_;
    }
    request.stop = &stop_;
    auto inner = std::move(request.onDrawLevel);
    // Captures by reference, which holds because the callback is used within this call. The
    // caller's own callback, if there is one, runs before the sink.
    request.onDrawLevel = [&](int value, int level) {
        if (inner) inner(value, level);
        if (sink) sink->OnDrawLevel(value, level);
    };
    const HRESULT hr = RenderChart(painter, wrapped, request);
    // A stop turns even a finished pass into E_ABORT, since the request may have cut it short.
    // E_INVALIDARG is kept, so a bad request is not mistaken for a stop.
    return stop_.load() && hr != E_INVALIDARG ? E_ABORT : hr;
}

void DrawObject::Advise(std::shared_ptr<DrawEvents> sink) {
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
}

void DrawObject::Unadvise() {
    std::lock_guard lock(sinkMutex_);
    sink_.reset();
}

bool DrawObject::HasSink() const {
    std::lock_guard lock(sinkMutex_);
    return sink_ != nullptr;
}

// The comparison is exact, so "s52" is not accepted here.
bool Presentation::IsKnownPresentation(std::string_view name) { return name == "S52" || name == "Kovire"; }

bool Presentation::RegisterPresentations() {
    platform::Registry registry;
    const auto root = platform::RegistryRoot::LocalMachine;
    const std::string key = "SOFTWARE\\Kovire\\Topics\\" + GuidToString(S52TopicGuid()) + "\\Pres";
    const std::vector<std::string> registered = registry.SubKeys(root, key);
    bool ok = true;
    for (const char* name : {"S52", "Kovire"}) {
        // Registry key names ignore case, so an existing "s52" counts as registered and is not
        // written again.
        const bool known = std::any_of(registered.begin(), registered.end(),
                                       [name](const std::string& r) { return platform::EqualsNoCase(r, name); });
        // The write stands before "&& ok", so a failure for the first name does not skip the
        // second.
        if (!known) ok = registry.WriteString(root, key + "\\" + name, "Name", name) && ok;
    }
    return ok;
}

// Any name other than "Kovire" draws in the S-52 look.
PresentationStyle Symbolization::Style() const {
    return name_ == "Kovire" ? PresentationStyle::PaperChart : PresentationStyle::S52;
}

double Symbolization::SymbolScale() const {
    // Resolution 0 means none was given, so symbols keep their normal size. Otherwise only the
    // horizontal value counts: 7350 / 4900 gives 1.5, 980 gives 0.2 and is raised to 0.5, and
    // 19600 gives 4 and is cut to 3.
    if (resX_ == 0) return 1.0;
    return std::clamp(static_cast<double>(resX_) / kReferenceResolution, 0.5, 3.0);
}

// The result is cleared before the name is checked, so a refused presentation never leaves the
// caller with an earlier symbolization.
HRESULT Presentation::CreateSymbolization(const Guid& topic, const std::string& presentationName,
                                          std::uint32_t resolutionX, std::uint32_t resolutionY,
                                          SymbolizationPtr* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsKnownPresentation(presentationName)) return E_INVALIDARG;
    auto symbolization = std::make_shared<Symbolization>(presentationName, topic, resolutionX, resolutionY);
    // The constructor has already filled in the standard colours, so only the paper chart needs
    // its palettes replaced.
    if (symbolization->Style() == PresentationStyle::PaperChart)
        for (int palette = 0; palette < kPaletteCount; ++palette) {
            const ColourTable& colours = PaperChartColours(palette);
            symbolization->SetColours(palette, std::vector<QRgb>(colours.begin(), colours.end()));
        }
    *out = std::move(symbolization);
    return S_OK;
}

DrawObjectPtr Presentation::CreateDrawObject() const { return std::make_shared<DrawObject>(); }

// A palette index out of range is not refused: Colours answers with day bright, and the new
// palette holds those.
ColourPalettePtr Presentation::CreatePalette(const ColourMapSource& source, int paletteIndex) const {
    return MakeColourPalette(source.Colours(paletteIndex));
}

}  // namespace chartengine
