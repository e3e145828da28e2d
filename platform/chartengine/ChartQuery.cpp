/*
 * Chooses the datasets that take part in a chart query, remembers what was drawn where, and reads
 * attribute and header values for display. LoadDatabaseView fills a view with loaded datasets, but
 * world tiles are normally only listed and are read when a query picks them. ChartQuery::Execute
 * takes candidates from that view by selection or cover, sifts them by scale or band, reads the
 * chosen tiles and leaves the result in selected_. DatasetIndexes, DeferredDatasets and
 * EngineScene hold state that changes behind a mutex of their own; ChartQuery takes no lock for
 * its settings or result.
 */
#include "platform/chartengine/ChartQuery.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/SpatialIndex.h"
#include "platform/chartengine/WorldChart.h"

namespace chartengine {

// The indexes belong to one particular list, known by its address, so nothing is copied. The ones
// held here are dropped, and the next call of For builds new ones.
DatasetIndexes& DatasetIndexes::operator=(const DatasetIndexes&) {
    std::lock_guard lock(mutex_);
    built_.reset();
    return *this;
}

std::shared_ptr<const DatasetIndexes::Built> DatasetIndexes::For(const std::vector<DatasetPtr>& datasets) const {
    std::lock_guard lock(mutex_);
    // A list is recognised by the address and length of its storage, so an entry replaced in place
    // would go unnoticed and leave old bounds and GUIDs in use. The shared_ptr handed out keeps a
    // caller's indexes alive when a later call builds others.
    if (built_ && built_->data == datasets.data() && built_->size == datasets.size()) return built_;
    auto built = std::make_shared<Built>();
    built->data = datasets.data();
    built->size = datasets.size();
    std::vector<GeoRect> bounds;
    bounds.reserve(datasets.size());
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        // An empty dataset pointer still takes a place, because the spatial index answers with
        // positions that must match those in `datasets`.
        bounds.push_back(datasets[i] ? datasets[i]->bounds : GeoRect::Empty());
        if (datasets[i]) built->byGuid.emplace_back(datasets[i]->guid, i);
    }
    built->bounds = std::make_shared<const SpatialIndex>(bounds);
    // Pairs sort by GUID and then by position, so datasets with the same GUID lie side by side in
    // list order. The binary searches below need this order.
    std::sort(built->byGuid.begin(), built->byGuid.end());
    built_ = std::move(built);
    return built_;
}

namespace {
using GuidEntry = std::pair<Guid, std::size_t>;
bool GuidBelow(const GuidEntry& entry, const Guid& guid) { return entry.first < guid; }
}  // namespace

// The listed datasets must not be null, as their GUIDs are read here. copies_ takes its size from
// listed_, so listed_ has to be declared before it; a copy then sits at the same position as its
// listed entry.
DeferredDatasets::DeferredDatasets(std::vector<DatasetPtr> listed, Reader read)
    : listed_(std::move(listed)), read_(std::move(read)), copies_(listed_.size()) {
    for (std::size_t i = 0; i < listed_.size(); ++i) byGuid_.emplace_back(listed_[i]->guid, i);
    std::sort(byGuid_.begin(), byGuid_.end());
}

// The pointer is compared as well as the GUID: the full copy that Read returns has the GUID of a
// listed dataset but does not count as listed.
bool DeferredDatasets::IsListed(const DatasetPtr& d) const {
    if (!d) return false;
    const auto it = std::lower_bound(byGuid_.begin(), byGuid_.end(), d->guid, GuidBelow);
    return it != byGuid_.end() && it->first == d->guid && listed_[it->second] == d;
}

DatasetPtr DeferredDatasets::Read(const Guid& guid) const {
    const auto it = std::lower_bound(byGuid_.begin(), byGuid_.end(), guid, GuidBelow);
    if (it == byGuid_.end() || it->first != guid) return nullptr;
    // The lock is held during the reading, so two callers who want the same dataset do not both
    // read it. A failed read leaves the place empty and the next call tries again.
    std::lock_guard lock(mutex_);
    DatasetPtr& copy = copies_[it->second];
    if (!copy && read_) copy = read_(guid);
    return copy;
}

// Reads all listed datasets that meet the cover, whatever their scale or band; those that cannot
// be read are left out.
std::vector<DatasetPtr> DeferredDatasets::ReadMeeting(const GeoRect& cover) const {
    std::vector<DatasetPtr> out;
    for (const DatasetPtr& d : listed_)
        if (RectsIntersect(d->bounds, cover))
            if (DatasetPtr read = Read(d->guid)) out.push_back(std::move(read));
    return out;
}

// Loaded datasets come before deferred ones, and looking up a deferred GUID reads the dataset if
// that has not been done yet. The result is a bare pointer, to be used only while the view is
// held.
const Dataset* ChartDatabaseView::FindDataset(const Guid& datasetGuid) const {
    const auto built = indexes.For(datasets);
    const auto it = std::lower_bound(built->byGuid.begin(), built->byGuid.end(), datasetGuid, GuidBelow);
    if (it != built->byGuid.end() && it->first == datasetGuid) return datasets[it->second].get();
    // The deferred copy lives as long as the view.
    return deferred ? deferred->Read(datasetGuid).get() : nullptr;
}

std::vector<DatasetPtr> ChartDatabaseView::DatasetsMeeting(const GeoRect& cover) const {
    std::vector<DatasetPtr> out;
    if (cover.IsEmpty()) return out;
    const auto built = indexes.For(datasets);
    // The result stands in the order the spatial index gives, not that of the list, and deferred
    // datasets are not among them.
    for (std::uint32_t i : built->bounds->Query(cover)) out.push_back(datasets[i]);
    return out;
}

// The result follows the order of `guids`, and a GUID given twice brings its datasets twice.
// Deferred datasets are tried only when no loaded one has the GUID, and they are read at once.
std::vector<DatasetPtr> ChartDatabaseView::DatasetsWith(const std::vector<Guid>& guids) const {
    std::vector<DatasetPtr> out;
    const auto built = indexes.For(datasets);
    for (const Guid& g : guids) {
        auto it = std::lower_bound(built->byGuid.begin(), built->byGuid.end(), g, GuidBelow);
        if ((it == built->byGuid.end() || it->first != g) && deferred) {
            if (DatasetPtr d = deferred->Read(g)) out.push_back(std::move(d));
            continue;
        }
        // Several loaded datasets may share a GUID, and all of them are taken.
        for (; it != built->byGuid.end() && it->first == g; ++it) out.push_back(datasets[it->second]);
    }
    return out;
}

namespace {
// A deferred dataset as listed: what choosing it for a query needs, no objects.
DatasetPtr ListedDataset(const DatasetInfo& info, const std::string& databaseName) {
    auto d = std::make_shared<Dataset>();
    d->guid = info.guid;
    d->databaseName = databaseName;
    d->header = info.header;
    d->scaleBand = info.scaleBand;
    d->bounds = info.bounds;
    // Taken from the header comment, so that a query can apply the supplementary switches before
    // the dataset is read.
    d->supplementarySet = SupplementarySetOf(info.header);
    return d;
}
}  // namespace

// Gives null when the store is not open. A dataset that fails to load is left out of the view
// without failing the whole.
ChartDatabasePtr LoadDatabaseView(const ChartStore& store) {
    if (!store.IsOpen()) return nullptr;
    auto view = std::make_shared<ChartDatabaseView>();
    view->guid = store.DatabaseGuid();
    view->name = store.DatabaseName();
    std::vector<DatasetInfo> deferred;
    for (const DatasetInfo& info : store.Datasets()) {
        if (IsWorldTile(info.header.cellName)) {
            deferred.push_back(info);
            continue;
        }
        if (DatasetPtr d = store.LoadDataset(info.guid)) view->datasets.push_back(std::move(d));
    }
    if (!deferred.empty()) {
        // Its own connection: the view may outlive the caller's store.
        auto reader = std::make_shared<ChartStore>();
        if (reader->Open(store.File(), false)) {
            std::vector<DatasetPtr> listed;
            for (const DatasetInfo& info : deferred) listed.push_back(ListedDataset(info, view->name));
            // The reading function holds the second connection, which therefore stays open as long
            // as these deferred datasets exist.
            view->deferred = std::make_shared<const DeferredDatasets>(
                std::move(listed), [reader](const Guid& g) { return reader->LoadDataset(g); });
        } else {
            // Without a second connection the tiles are loaded now through the caller's store,
            // which costs time but keeps them in the view.
            for (const DatasetInfo& info : deferred)
                if (DatasetPtr d = store.LoadDataset(info.guid)) view->datasets.push_back(std::move(d));
        }
    }
    // The sets switched off are noted, so a set the store does not list counts as switched on.
    for (const SupplementaryDataSet& set : store.Supplementary())
        if (!set.on) view->supplementaryOff.push_back(set.number);
    return view;
}

bool ChartDatabaseView::Shows(const Dataset& dataset) const {
    return dataset.supplementarySet == 0 || std::find(supplementaryOff.begin(), supplementaryOff.end(),
                                                      dataset.supplementarySet) == supplementaryOff.end();
}

ChartQuery::ChartQuery(ChartDatabasePtr database) : database_(std::move(database)) {}

// Scale and band choice exclude each other: this clears the band and SetBandRange clears the
// scale, so the later call counts. A second value above 32 bits is held at the largest one instead
// of wrapping to a small scale number.
void ChartQuery::SetScaleRange(std::uint32_t /*lower*/, std::uint32_t display, std::int64_t second) {
    // The second scale value, when the view has one, stands in for the display scale.
    display_ = second > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(second, 0xFFFFFFFF)) : display;
    bandTo_ = 0;
}

// The lower band is not used. A value of 0 becomes 1 and values above 8 become 6, so bandTo_ is
// never 0 after this call; Execute takes 0 to mean that no band was set.
void ChartQuery::SetBandRange(std::uint32_t /*from*/, std::uint32_t to) {
    // Band codes 7 and 8 are the world overview levels, less detailed than band 1.
    bandTo_ = (to == 7 || to == 8) ? 1 : std::clamp<std::uint32_t>(to, 1, 6);
    display_ = 0;
}

// Rectangles that only touch at an edge count as meeting. Latitude is settled first, as it cannot
// wrap.
bool RectsIntersect(const GeoRect& a, const GeoRect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    if (a.south > b.north || b.south > a.north) return false;
    // Longitude intervals, each possibly wrapping: split a wrapping one in two.
    auto overlap = [](std::int64_t w1, std::int64_t e1, std::int64_t w2, std::int64_t e2) {
        return w1 <= e2 && w2 <= e1;
    };
    // A rectangle with west greater than east crosses the 180th meridian. One from 170 E to 170 W
    // becomes 170 E up to the largest value and the smallest value up to 170 W. The 64-bit type
    // holds both limits without overflow.
    const std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    auto parts = [&](const GeoRect& r, std::int64_t out[4]) {
        if (r.west <= r.east) {
            out[0] = r.west, out[1] = r.east, out[2] = 1, out[3] = 0;  // second part empty
            return 1;
        }
        out[0] = r.west, out[1] = kMax, out[2] = kMin, out[3] = r.east;
        return 2;
    };
    std::int64_t pa[4], pb[4];
    const int na = parts(a, pa), nb = parts(b, pb);
    // Up to four pairs are compared; one overlap is enough.
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (overlap(pa[2 * i], pa[2 * i + 1], pb[2 * j], pb[2 * j + 1])) return true;
    return false;
}

// Points on the edge are inside. When the rectangle wraps, a longitude on either side of the 180th
// meridian will do, hence the "or" in the last line.
bool RectContains(const GeoRect& r, const UnitPoint& p) {
    if (r.IsEmpty() || p.lat < r.south || p.lat > r.north) return false;
    if (r.west <= r.east) return p.lon >= r.west && p.lon <= r.east;
    return p.lon >= r.west || p.lon <= r.east;
}

namespace {
// Whether `outer` holds `inner` whole (neither crossing the 180th meridian).
bool Contains(const GeoRect& outer, const GeoRect& inner) {
    // A wrapping rectangle on either side gives false, so the callers keep a dataset they might
    // have left out and do not lose one by mistake.
    return outer.south <= inner.south && outer.north >= inner.north && outer.west <= inner.west &&
           outer.east >= inner.east && outer.west <= outer.east && inner.west <= inner.east;
}

// A chart too detailed for the scale still beats no chart: of the datasets left out
// for the scale, those of the least detailed band stay where no dataset already
// selected covers them, as long as the scale is within a few times their limit.
void KeepWhereNothingCoarser(const std::vector<DatasetPtr>& zoomedOut, std::uint32_t display,
                             std::vector<DatasetPtr>& selected) {
    constexpr std::uint32_t kKeepFactor = 4;
    std::uint32_t coarsest = 0;
    for (const DatasetPtr& d : zoomedOut) {
        const std::uint32_t band = DatasetBandCode(*d);
        // Multiplied in 64 bits, as four times a large limit could overflow 32. With a limit of
        // 100000 the band stays a candidate up to a display scale of 1:400000.
        const std::uint64_t limit = std::uint64_t{ZoomOutLimit(static_cast<int>(band))} * kKeepFactor;
        if (display > limit) continue;
        if (coarsest == 0 || band < coarsest) coarsest = band;
    }
    if (coarsest == 0) return;
    // Collected apart from `selected`, so that datasets of the same band do not count as cover for
    // one another while the loop runs.
    std::vector<DatasetPtr> kept;
    for (const DatasetPtr& d : zoomedOut) {
        if (DatasetBandCode(*d) != coarsest) continue;
        bool covered = false;
        for (const DatasetPtr& s : selected)
            if (!s->scaleIndependent && Contains(s->bounds, d->bounds)) covered = true;
        if (!covered) kept.push_back(d);
    }
    selected.insert(selected.end(), kept.begin(), kept.end());
}

// The chosen deferred datasets read, except those whose place a more detailed chosen
// dataset fills whole: a coarser tile under a finer one of the same place would be
// read and prepared only to be hidden.
void ReadDeferred(const DeferredDatasets& deferred, std::vector<DatasetPtr>& selected) {
    std::vector<DatasetPtr> kept;
    for (const DatasetPtr& d : selected) {
        // Datasets loaded with the view pass through unchanged; the hiding test applies to listed
        // entries alone.
        if (!deferred.IsListed(d)) {
            kept.push_back(d);
            continue;
        }
        const std::uint32_t band = DatasetBandCode(*d);
        // The other dataset must be of a strictly higher band, so two tiles of one band never hide
        // each other. Scale-independent and supplementary datasets are drawn over the charts and
        // do not replace what lies beneath.
        const bool hidden = std::any_of(selected.begin(), selected.end(), [&](const DatasetPtr& s) {
            return DatasetBandCode(*s) > band && !s->scaleIndependent && s->supplementarySet == 0 &&
                   Contains(s->bounds, d->bounds);
        });
        if (hidden) continue;
        // The listed entry gives way to its full copy here; if the reading fails, the tile drops
        // out of the result.
        if (DatasetPtr read = deferred.Read(d->guid)) kept.push_back(std::move(read));
    }
    selected = std::move(kept);
}
}  // namespace

// Returns S_OK when something was selected and S_FALSE when nothing was, with E_FAIL for a query
// without a database. With draw_ set it returns S_OK at once and leaves the result empty.
HRESULT ChartQuery::Execute() {
    selected_.clear();
    if (draw_) return S_OK;
    if (!database_) return E_FAIL;
    // Through the view's indexes: a query touches the datasets near its cover, not
    // every dataset installed.
    std::vector<DatasetPtr> candidates;
    // A given selection goes before the cover as the source of candidates, but a cover that is set
    // still sifts them in the loop below.
    if (!selection_.empty())
        candidates = database_->DatasetsWith(selection_);
    else if (coverSet_)
        candidates = database_->DatasetsMeeting(cover_);
    else
        candidates = database_->datasets;
    // Deferred datasets take part as listed; only those chosen are read, below.
    const DeferredDatasets* deferred = selection_.empty() ? database_->deferred.get() : nullptr;
    // With a given selection this is null, because DatasetsWith has already read the deferred
    // datasets it found.
    if (deferred)
        for (const DatasetPtr& d : deferred->Listed())
            if (!coverSet_ || RectsIntersect(d->bounds, cover_)) candidates.push_back(d);
    std::vector<DatasetPtr> zoomedOut;  // in the area, but too detailed for the scale
    for (const DatasetPtr& d : candidates) {
        if (!d) continue;
        if (coverSet_ && !RectsIntersect(d->bounds, cover_)) continue;
        if (!database_->Shows(*d)) continue;
        // These are taken before the band and scale tests, since they show at every scale.
        if (d->scaleIndependent || d->supplementarySet != 0) {
            selected_.push_back(d);
            continue;
        }
        const std::uint32_t band = DatasetBandCode(*d);
        // A band limit, when set, decides alone. Otherwise a dataset is held back once the display
        // scale number passes the zoom-out limit of its band; a display scale of 0 holds back
        // none.
        if (bandTo_ != 0) {
            if (band > bandTo_) continue;
        } else if (display_ != 0 && display_ > ZoomOutLimit(static_cast<int>(band))) {
            zoomedOut.push_back(d);
            continue;
        }
        selected_.push_back(d);
    }
    // This comes before the deferred datasets are read, because those it brings back may be listed
    // entries that still need reading. With a band limit zoomedOut is empty and nothing is added.
    KeepWhereNothingCoarser(zoomedOut, display_, selected_);
    if (deferred) ReadDeferred(*deferred, selected_);
    if (selection_.empty()) {
        // Most detailed first: it claims its part of the picture before coarser data.
        std::stable_sort(selected_.begin(), selected_.end(), [](const DatasetPtr& a, const DatasetPtr& b) {
            const std::uint32_t ba = DatasetBandCode(*a), bb = DatasetBandCode(*b);
            if (ba != bb) return ba > bb;
            // Within a band the smaller scale number comes first, so 1:12000 goes before 1:50000.
            // A scale that is not given counts as the largest number and goes last; equal ones
            // keep their order.
            const int sa = a->header.compilationScale > 0 ? a->header.compilationScale : 0x7FFFFFFF;
            const int sb = b->header.compilationScale > 0 ? b->header.compilationScale : 0x7FFFFFFF;
            return sa < sb;
        });
    }
    return selected_.empty() ? S_FALSE : S_OK;
}

// The safety contour goes with the drawn datasets, so SafetyContourUsed gives nothing until it is
// set again.
void EngineScene::Clear() {
    std::lock_guard lock(mutex_);
    drawn_.clear();
    safetyContour_.reset();
}

// The order of the calls matters: where regions overlap, the pixel lookups answer with the dataset
// added first.
void EngineScene::AddDataset(DrawnDataset drawn) {
    std::lock_guard lock(mutex_);
    drawn_.push_back(std::move(drawn));
}

void EngineScene::SetSafetyContourUsed(double metres) {
    std::lock_guard lock(mutex_);
    safetyContour_ = metres;
}

// Each database appears once, in the order in which it was first drawn.
std::vector<Guid> EngineScene::DatabasesDrawn() const {
    std::lock_guard lock(mutex_);
    std::vector<Guid> out;
    for (const DrawnDataset& d : drawn_)
        if (std::find(out.begin(), out.end(), d.database) == out.end()) out.push_back(d.database);
    return out;
}

// Repeats are kept: a dataset added twice is listed twice.
std::vector<Guid> EngineScene::DatasetsDrawn(const Guid& database) const {
    std::lock_guard lock(mutex_);
    std::vector<Guid> out;
    for (const DrawnDataset& d : drawn_)
        if (d.database == database) out.push_back(d.dataset);
    return out;
}

// The copy is made under the lock, so the caller can go through it while the scene changes.
std::vector<EngineScene::DrawnDataset> EngineScene::AllDrawn() const {
    std::lock_guard lock(mutex_);
    return drawn_;
}

std::optional<Guid> EngineScene::DatasetAt(const Guid& database, QPoint pixel) const {
    std::lock_guard lock(mutex_);
    for (const DrawnDataset& d : drawn_)
        if (d.database == database && d.region.contains(pixel)) return d.dataset;
    return std::nullopt;
}

// Unlike DatasetAt this looks across all databases and returns a copy of the whole entry.
std::optional<EngineScene::DrawnDataset> EngineScene::DrawnAt(QPoint pixel) const {
    std::lock_guard lock(mutex_);
    for (const DrawnDataset& d : drawn_)
        if (d.region.contains(pixel)) return d;
    return std::nullopt;
}

// Gives the region of the first entry with this GUID, or an empty region when the dataset was not
// drawn.
QRegion EngineScene::DrawnRegion(const Guid& dataset) const {
    std::lock_guard lock(mutex_);
    for (const DrawnDataset& d : drawn_)
        if (d.dataset == dataset) return d.region;
    return {};
}

std::optional<double> EngineScene::SafetyContourUsed() const {
    std::lock_guard lock(mutex_);
    return safetyContour_;
}

// An attribute that is present without a value gives an empty string, which differs from the
// nothing returned for an absent one.
std::optional<std::string> AttributeText(const ChartObject& object, std::uint16_t code) {
    for (const Attribute& a : object.attributes)
        if (a.code == code) return a.value;
    return std::nullopt;
}

std::optional<double> AttributeDouble(const ChartObject& object, std::uint16_t code) {
    const auto text = AttributeText(object, code);
    if (!text || text->empty()) return std::nullopt;
    const char* begin = text->data();
    const char* end = begin + text->size();
    while (begin < end && *begin == ' ') ++begin;
    double v = 0.0;
    // Reading stops at the first character that does not fit, so "12.5 m" gives 12.5. Text that
    // does not start with a number, or one too large for a double, gives nothing.
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr == begin) return std::nullopt;
    return v;
}

std::optional<int> AttributeInt(const ChartObject& object, std::uint16_t code) {
    const auto v = AttributeDouble(object, code);
    // The range is tested before the cast, because casting a number too large for an int is
    // undefined. The fraction is cut off towards zero: "3.7" gives 3 and "-3.7" gives -3.
    if (!v || *v < -2147483648.0 || *v > 2147483647.0) return std::nullopt;
    return static_cast<int>(*v);
}

std::vector<int> AttributeList(const ChartObject& object, std::uint16_t code) {
    std::vector<int> out;
    const auto text = AttributeText(object, code);
    if (!text) return out;
    const char* p = text->data();
    const char* end = p + text->size();
    while (p < end) {
        while (p < end && (*p == ',' || *p == ' ')) ++p;
        if (p >= end) break;
        int v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // One bad entry discards the whole list, including the numbers read before it. "4, 9,,13"
        // gives 4, 9 and 13, but "4,x" gives nothing, and so does "3.5", since the rest after the
        // 3 is not a number.
        if (ec != std::errc()) return {};
        out.push_back(v);
        p = next;
    }
    return out;
}

namespace {

// Name of an enumerated value for the legend: nothing for 0 (not given), the number
// itself when the dictionary does not know it.
std::string ValueName(int attributeCode, int value) {
    if (value == 0) return {};
    // The dictionary takes a 16-bit code, so one that would be cut short by the cast is not looked
    // up.
    if (attributeCode <= 0 || attributeCode > 0xFFFF) return std::to_string(value);
    const std::string name = S57Dictionary::Instance().ValueName(static_cast<std::uint16_t>(attributeCode), value);
    return name.empty() ? std::to_string(value) : name;
}

}  // namespace

// Fills the legend from the header alone; no chart objects are touched. Unit codes outside the
// cases below leave their text empty.
LegendValues LegendFor(const Dataset& dataset) {
    const DatasetHeader& h = dataset.header;
    LegendValues v;
    v.datasetName = h.fileName.empty() ? h.cellName : h.fileName;
    // The agency number stands in when there is no producer name: agency 550 gives "550". With
    // neither, the text stays empty.
    v.producer = h.producerName.empty() && h.producingAgency ? std::to_string(h.producingAgency) : h.producerName;
    v.producingAgency = h.producingAgency;
    v.compilationScale = h.compilationScale;
    switch (h.depthUnits) {
        case 1:
            v.depthUnits = "Metres";
            break;
        case 2:
            v.depthUnits = "Fathoms and feet";
            break;
        case 3:
            v.depthUnits = "Feet";
            break;
        case 4:
            v.depthUnits = "Fathoms and fractions";
            break;
        default:
            break;
    }
    switch (h.heightUnits) {
        case 1:
            v.heightUnits = "Metres";
            break;
        case 2:
            v.heightUnits = "Feet";
            break;
        default:
            break;
    }
    // Sounding and vertical datum draw their names from the same attribute list, the horizontal
    // datum from another. The bare codes are passed on as well, for callers that need the number
    // and not the name.
    constexpr int kVerdat = 185, kHordat = 400;
    v.soundingDatum = ValueName(kVerdat, h.soundingDatum);
    v.verticalDatum = ValueName(kVerdat, h.verticalDatum);
    v.horizontalDatum = ValueName(kHordat, h.horizontalDatum);
    v.soundingDatumCode = h.soundingDatum;
    v.verticalDatumCode = h.verticalDatum;
    v.horizontalDatumCode = h.horizontalDatum;
    // The edition date is the header's issue date; the update has a date of its own.
    v.editionDate = h.issueDate;
    v.editionNumber = h.edition;
    v.updateDate = h.updateDate;
    v.updateNumber = h.update;
    v.projection = "Mercator";
    return v;
}

}  // namespace chartengine
