// MapView: picking chart objects and tide objects, the active dataset and object
// positions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"
#include "chartview/MapViewPropertyCodes.h"
#include "chartview/MapViewSearches.h"
#include "platform/chartengine/Picking.h"
#include "platform/chartengine/Presentation.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

// The point to show of an object or dataset geometry: the centre of its extent.
UnitPoint ExtentCentre(const GeoRect& r) {
    // The sum is formed in 64 bits because two 32-bit coordinates can overflow: 2000000000 +
    // 1000000000 does not fit in 32 bits, while its half, 1500000000, does.
    const std::int64_t lon = (static_cast<std::int64_t>(r.west) + r.east) / 2;
    const std::int64_t lat = (static_cast<std::int64_t>(r.south) + r.north) / 2;
    return {static_cast<std::int32_t>(lon), static_cast<std::int32_t>(lat)};
}

}  // namespace

namespace {

// kImpossible means the state has no window, symbolization or projection, or the position has no
// pixel. kNoQuery means the queries could not be created. kSearched means the search ran, even if
// it met nothing or the visitor stopped it.
enum class PickSearch { kImpossible, kNoQuery, kSearched };

// Hands each object drawn within `radius` pixels of a position to `visit` (false
// stops the search).
PickSearch VisitPickedObjects(const MapViewState& state, UnitPoint position, int radius,
                              const std::function<bool(const VisibleObject&)>& visit, int kind = 1) {
    if (!state.canvas.windowed || !state.symbolized || !state.canvas.projected) return PickSearch::kImpossible;
    QPoint pixel;
    if (!state.canvas.PositionToPixel(position, &pixel)) return PickSearch::kImpossible;
    const ViewTransform transform = state.canvas.Transform();
    const int w = transform.Width(), h = transform.Height();
    // The queries take a rectangle with its origin in the window centre and y growing upwards. For
    // an 800 x 600 view, pixel (500, 200) and radius 5, it runs from (95, 95) to (105, 105).
    const QRect logical(QPoint(pixel.x() - w / 2 - radius, h / 2 - pixel.y() - radius),
                        QPoint(pixel.x() - w / 2 + radius, h / 2 - pixel.y() + radius));
    GeoProjection projection;
    projection.SetParameters(state.canvas.parameters);
    // The queries are given the address of this local filter, so the list has to be released
    // before the function returns, on the failure path as well.
    MapViewStateFilter filter(state);
    TMapViewQueries list;
    if (FAILED(CreateStateQueries(state, list, logical, projection, kind, &filter, nullptr))) {
        list.ReleaseAll();
        return PickSearch::kNoQuery;
    }
    DrawProperties properties = PassProperties(state, false);
    // The lights search (kind 3) draws with the category Other in place of the one the state would
    // give.
    if (kind == 3) properties.category = DisplayCategory::Other;
    ForEachSymbolizedQueries(list, state.symbolizations, true,
                             [&](const TMapViewSymb&, const std::vector<const ChartQuery*>& queries) {
                                 for (const VisibleObject& v :
                                      VisibleObjectsAround(queries, transform, properties, QPointF(pixel), radius)) {
                                     // Visitors dereference both pointers without a test, so an
                                     // entry lacking either one is dropped here.
                                     if (!v.object || !v.dataset) continue;
                                     // Returning false from this callback carries the visitor's
                                     // wish to stop out to ForEachSymbolizedQueries.
                                     if (!visit(v)) return false;
                                 }
                                 return true;
                             });
    list.ReleaseAll();
    return PickSearch::kSearched;
}

}  // namespace

// Runs two searches over one state: the ordinary one, which lists what it meets, then one for
// lights. An empty optional means that picking was impossible; a result with searched false means
// that the first search could not create its queries.
std::optional<PickedObjects> PickObjectsIn(const MapViewState& state, UnitPoint position, int radius) {
    PickedObjects picked;
    const PickSearch search = VisitPickedObjects(state, position, radius, [&](const VisibleObject& v) {
        picked.objects.push_back({v.object->id, v.dataset->guid});
        return true;
    });
    if (search == PickSearch::kImpossible) return std::nullopt;
    picked.searched = search == PickSearch::kSearched;
    // The lights at the place are listed with the buoy or beacon that carries them, in
    // every display category (the lights search ignores the category's setting).
    MapViewState lightsState = state;
    // Done on a copy, so the caller's state keeps its display setting.
    lightsState.displaySetting.reset();
    VisitPickedObjects(
        lightsState, position, radius,
        [&](const VisibleObject& v) {
            if (v.object->classCode != s57::LIGHTS) return true;
            const goGUID id{v.object->id, v.dataset->guid};
            // A light that the first search already listed is not listed twice. Object id and
            // dataset are compared together, since the id is stored with its dataset as one
            // identity.
            const bool listed = std::any_of(picked.objects.begin(), picked.objects.end(), [&](const goGUID& g) {
                return g.objectId == id.objectId && g.dataset == id.dataset;
            });
            if (!listed) picked.objects.push_back(id);
            return true;
        },
        3);
    return picked;
}

// The first tide object met wins, because the visitor returns false there. An empty result covers
// both "none here" and "could not search".
std::optional<TMapTidePick> PickTideObjectIn(const MapViewState& state, UnitPoint position, int radius) {
    std::optional<TMapTidePick> found;
    VisitPickedObjects(state, position, radius, [&](const VisibleObject& v) {
        if (!IsTideObjectClass(v.object->classCode)) return true;
        TMapTidePick pick;
        pick.objectReference = chartdata::ObjectReference(*v.dataset, *v.object);
        // Stream 0 stands for the tide station class, 1 for the other classes that
        // IsTideObjectClass accepts.
        pick.stream = v.object->classCode == kTideStationObjectClass ? 0 : 1;
        found = pick;
        return false;
    });
    return found;
}

HRESULT MapView::SearchObjects(UnitPoint position, int radius, std::vector<goGUID>* list, TMapTidePick* tide) {
    // Called by the host: nothing the search throws leaves here.
    try {
        return SearchVisibleObjects(position, radius, list, tide);
    } catch (const std::exception& e) {
        Log(std::string("<MapView->SearchObjects> Exception: ") + e.what());
    } catch (...) {
        Log("<MapView->SearchObjects> Exception");
    }
    return E_FAIL;
}

// A non-null tide selects the tide search and list is then ignored. S_OK with nothing added to
// list means that the search ran and the place is empty.
HRESULT MapView::SearchVisibleObjects(UnitPoint position, int radius, std::vector<goGUID>* list, TMapTidePick* tide) {
    // One snapshot serves the whole search, so the ordinary search and the lights search work on
    // the same view.
    const MapViewState state = TakeState();
    if (tide) {
        const std::optional<TMapTidePick> found = PickTideObjectIn(state, position, radius);
        if (!found) return E_FAIL;
        *tide = *found;
        return S_OK;
    }
    const std::optional<PickedObjects> picked = PickObjectsIn(state, position, radius);
    if (!picked) return E_FAIL;
    // Objects are appended, so entries already in the caller's list stay. This happens before the
    // result code is chosen, so lights can be added even when E_FAIL is returned.
    if (list) list->insert(list->end(), picked->objects.begin(), picked->objects.end());
    return picked->searched ? S_OK : E_FAIL;
}

// Returns the hits as the raw bytes of consecutive goGUID records, so the reader must use the same
// record layout and divide the size by sizeof(goGUID).
bool MapView::PickObjects(UnitPoint position, int radius, std::vector<std::uint8_t>* out) {
    if (!out || radius <= 0) return false;
    out->clear();
    std::vector<goGUID> found;
    // The result code is not consulted: what counts is whether any object was found.
    SearchObjects(position, radius, &found, nullptr);
    if (found.empty()) return false;
    out->resize(found.size() * sizeof(goGUID));
    std::memcpy(out->data(), found.data(), out->size());
    return true;
}

bool MapView::PickTideObject(UnitPoint position, int radius, TMapTidePick* record) {
    if (!record || radius <= 0) return false;
    return SearchObjects(position, radius, nullptr, record) == S_OK;
}

bool MapView::SetActiveDatabase(const std::string& datasetGuidText, bool refresh) {
    return SetActiveDatabase(&datasetGuidText, refresh);
}

// A null pointer and an empty text both clear the active dataset, but only the null pointer can
// also cause a refresh. Text that is not a GUID returns false and leaves the active dataset as it
// was.
bool MapView::SetActiveDatabase(const std::string* datasetGuidText, bool refresh) {
    if (!datasetGuidText || datasetGuidText->empty()) {
        // Nothing was active, so listeners are not notified and nothing is redrawn.
        if (activeDataset_ == Guid{}) return true;
        activeDataset_ = Guid{};
        NotifyViewChanged(false);
        if (!datasetGuidText && refresh) Refresh();
        return true;
    }
    const std::optional<Guid> guid = GuidFromString(*datasetGuidText);
    if (!guid) return false;
    return SetActiveDatabaseGuid(*guid, refresh);
}

// Databases are searched in their list order and the first one holding the GUID wins; null means
// that none has it.
DatasetPtr MapView::FindDataset(const Guid& guid) const {
    for (const TMapViewDatabase& entry : Databases()) {
        if (!entry.database) continue;
        if (DatasetPtr d = chartdata::FindDatasetPtr(entry.database->View(), guid)) return d;
    }
    return nullptr;
}

// The GUID may name a dataset or a single chart object. A dataset is tried first; the object
// lookup runs only when refresh is set. True does not prove that the GUID was found, since an
// unknown one is stored too.
bool MapView::SetActiveDatabaseGuid(const Guid& guid, bool refresh) {
    if (!window_) return false;
    MapViewValue highlight;
    const bool hasHighlight = GetProperty(drawprop::kDatasetHighlight, &highlight) == S_OK;
    // An unset property (monostate) counts as no highlight; otherwise a non-zero value counts as
    // one.
    const bool h = hasHighlight && std::visit(
                                       [](auto x) {
                                           if constexpr (std::is_same_v<decltype(x), std::monostate>)
                                               return false;
                                           else
                                               return x != 0;
                                       },
                                       highlight);
    activeDataset_ = guid;
    UnitPoint position;
    int kind = 0;
    if (const DatasetPtr dataset = FindDataset(guid)) {
        // ShowDatasetExtent returns true when the picture may stay as it is. With the dataset
        // highlight on, a redraw is still needed to move the mark to the new dataset.
        if (!ShowDatasetExtent(dataset.get(), refresh) || h) {
            NotifyViewChanged(false);
            if (refresh) Refresh();
        }
    } else if (refresh && GetObjectPosition(GuidToString(guid), &position, &kind)) {
        // One chart object (a danger chosen in the alerts window), marked by the
        // composition: brought into the uncovered part of the window when it lies
        // outside, at the scale shown, and drawn again.
        if (!IsPositionVisible(position)) {
            // Worked out before the centre changes, because VisibleCentre measures the covered
            // margins with the projection now in use.
            const UnitPoint centre = VisibleCentre(position);
            BeginUpdate();
            {
                std::lock_guard lock(stateLock_);
                centreLon = centre.lon;
                centreLat = centre.lat;
            }
            UpdateProjection(false);
            EndUpdate(false);
        }
        NotifyViewChanged(false);
        Refresh();
    }
    NotifyViewChanged(false);
    return true;
}

// Returns true when there is nothing to bring into view: no dataset, an empty extent, or a drawn
// dataset already visible. It returns false after moving the view, and also whenever move is
// false.
bool MapView::ShowDatasetExtent(const Dataset* dataset, bool move) {
    if (!dataset) return true;
    const std::uint32_t s = mapview::RecordOf(*dataset).compilationScale;
    // -1 is unknown, 0 means not among the datasets drawn, 1 means drawn or treated as drawn.
    int q = -1;
    // Whether the dataset is in view is asked of the picture that drew it.
    std::shared_ptr<EngineSceneObject> scene;
    const MapViewCanvas canvas = FrontCanvas(&scene);
    if (scene) {
        // The first eight characters are compared in lower case, so a cell name starting with
        // "EXTRASCL" matches too.
        std::string prefix = dataset->header.cellName.substr(0, 8);
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::tolower(c); });
        bool extraScale = prefix == "extrascl";
        std::shared_ptr<GeoDatabaseInfo> info;
        Guid databaseGuid{};
        // The loop does not stop at a match: if several databases hold the dataset, the last one
        // supplies info and databaseGuid.
        for (const TMapViewDatabase& entry : Databases())
            if (entry.database && entry.database->View() && entry.database->View()->FindDataset(dataset->guid)) {
                info = entry.info;
                databaseGuid = entry.database->View()->guid;
            }
        if (info && info->Property(3) != 0) extraScale = true;
        if (extraScale) {
            q = 1;
        } else {
            const std::vector<Guid> drawn = scene->Scene().DatasetsDrawn(databaseGuid);
            // An empty list leaves q at -1, so "nothing reported" is kept apart from "drawn
            // without this dataset".
            if (!drawn.empty()) q = std::find(drawn.begin(), drawn.end(), dataset->guid) != drawn.end() ? 1 : 0;
        }
    }
    if (!move) return false;
    geodesy::GeoRect visible;
    if (q == 1 && canvas.VisibleGeoRect(&visible) && RectsIntersect(visible, dataset->bounds)) return true;
    if (dataset->bounds.IsEmpty()) return true;
    const UnitPoint centre = VisibleCentre(ExtentCentre(dataset->bounds));
    BeginUpdate();
    {
        std::lock_guard lock(stateLock_);
        centreLon = centre.lon;
        centreLat = centre.lat;
        // The scale follows the dataset only if it was not drawn at the present one and its
        // compilation scale is a real value; 0 and the largest 32-bit number count as none. A
        // drawn dataset outside the window is just centred.
        if (s != 0 && s != std::numeric_limits<std::uint32_t>::max() && q != 1) {
            scale = s;
            scaleDouble_ = s;
        }
    }
    UpdateProjection(false);
    EndUpdate(false);
    return false;
}

// Empty, malformed or unknown text clears the selection and returns false, so this is also the way
// to deselect.
bool MapView::SelectObject(const std::string& objectGuidText, bool redraw) {
    const std::optional<Guid> guid = objectGuidText.empty() ? std::nullopt : GuidFromString(objectGuidText);
    UnitPoint position;
    int kind = 0;
    const bool found = guid && GetObjectPosition(objectGuidText, &position, &kind);
    {
        std::lock_guard lock(sceneLock_);
        selectedObject_ = found ? *guid : Guid{};
    }
    if (found) {
        QPoint pixel;
        const QSize size = window_ ? window_->ClientSize() : QSize();
        // The view moves only if the object lies outside the window or its pixel cannot be
        // computed. Without a window the rectangle contains no pixel, so centring is attempted as
        // well.
        if (!PositionToPixel(position, &pixel) || !QRect(QPoint(0, 0), size).contains(pixel))
            CenterOnPosition(position);
    }
    // Redraws even when nothing was found, so that the mark of the former selection disappears.
    if (redraw) Refresh();
    return found;
}

Guid MapView::SelectedObject() const {
    std::lock_guard lock(sceneLock_);
    return selectedObject_;
}

// Sets kind to 1 for a point, 2 for a line, 3 for an area and 0 for other primitives. Since 0 also
// accompanies failure, callers must go by the return value; position is left alone on failure.
bool MapView::GetObjectPosition(const std::string& objectGuidText, UnitPoint* position, int* kind) {
    if (!position || !kind) return false;
    *kind = 0;
    if (objectGuidText.empty()) return false;
    const std::optional<Guid> guid = GuidFromString(objectGuidText);
    if (!guid) return false;
    TMapGeoObject found;
    for (const TMapViewDatabase& entry : Databases()) {
        if (!entry.database) continue;
        found = chartdata::FindGeoObject(entry.database->View(), *guid);
        if (found) break;
    }
    // Vertices are required of lines and areas too, although their position comes from the bounds.
    if (!found || found.object->vertices.empty()) return false;
    const ChartObject& o = *found.object;
    switch (o.primitive) {
        case Primitive::Point:
            *position = o.vertices.front();
            *kind = 1;
            return true;
        case Primitive::Line:
            *position = ExtentCentre(o.bounds);
            *kind = 2;
            return true;
        case Primitive::Area:
            *position = ExtentCentre(o.bounds);
            *kind = 3;
            return true;
        default:
            *position = ExtentCentre(o.bounds);
            *kind = 0;
            return true;
    }
}
