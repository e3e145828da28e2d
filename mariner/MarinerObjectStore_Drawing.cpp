// The store's drawing and picking: each call runs one MarinerDrawPass over the store's
// files and afterwards writes what the pass found. The pass itself never writes, so a
// paint never changes the store halfway and a failing write never breaks a picture.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/GlobalTables.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/win/Trace.h"

namespace {

constexpr int kDataFolders = 6;
// Points the cache keeps at most (38 bytes each); objects beyond are read every time.
constexpr std::size_t kMaxCachedPoints = 2'000'000;
// CachedHeaders reads batch entries of this size and copies the header from behind the first 4
// bytes, so entry 2 has its header at 2 * kHeaderEntry + 4.
constexpr std::size_t kHeaderEntry = 4 + sizeof(MarinerObjectHeader);

}  // namespace

// Points, headers and text flags are dropped together on the point set's stamp alone, because the
// id, point and info sets share one file. Pointers handed out by CachedPoints and CachedHeaders
// are invalid once this has cleared the caches.
void MarinerObjectStore::RefreshPointCache() {
    const std::uint64_t stamp = point_.ChangeStamp();
    // A stamp of 0 never counts as unchanged, so the caches are then emptied at every call.
    if (stamp == pointCacheStamp_ && stamp != 0) return;
    pointCache_.clear();
    pointCacheSize_ = 0;
    pointCacheStamp_ = stamp;
    headerCache_.clear();
    headerCacheValid_ = false;
    textCache_.clear();
}

const std::vector<MarinerObjectHeader>* MarinerObjectStore::CachedHeaders() {
    if (headerCacheValid_) return &headerCache_;
    // One batch over the type index: the id file's current record stays where it is.
    std::vector<std::uint8_t> buffer(500 * kHeaderEntry);
    ctree::BatchCounts counts;
    headerCache_.clear();
    // The empty key of length 0 sets no restriction, so the batch runs over the headers of all
    // types.
    int rc = id_.BatchStart(kIdByTypeIndex, ctree::Key{}, 0, buffer.data(), buffer.size(), counts);
    for (; rc == ctree::kOk; rc = id_.BatchNext(buffer.data(), buffer.size(), counts)) {
        for (int i = 0; i < counts.returned; ++i) {
            MarinerObjectHeader h;
            std::memcpy(&h, buffer.data() + static_cast<std::size_t>(i) * kHeaderEntry + 4, sizeof h);
            headerCache_.push_back(h);
        }
    }
    id_.BatchEnd();
    // The loop stops at the first code other than kOk, and only kNoSuchKey is taken as the regular
    // end. After any other code headerCacheValid_ stays false, so the next pass reads again.
    if (rc != ctree::kNoSuchKey) {
        // A read that failed halfway: the pass walks the file itself.
        headerCache_.clear();
        return nullptr;
    }
    headerCacheValid_ = true;
    return &headerCache_;
}

// Only sequence 0 is looked up. A negative answer is kept as well, so an object without text costs
// one index search until RefreshPointCache clears the map.
bool MarinerObjectStore::CachedHasText(std::uint32_t id) {
    if (const auto it = textCache_.find(id); it != textCache_.end()) return it->second;
    const bool has = info_.IsOpen() && info_.KeyExists(kInfoRecordIndex, InfoKey(id, 0));
    textCache_.emplace(id, has);
    return has;
}

// The refresh has to come first: the pass keeps pointers into the caches, and clearing them
// afterwards would leave it with dangling ones. The header source may be null.
void MarinerObjectStore::UseDrawCache(MarinerDrawPass& pass) {
    RefreshPointCache();
    pass.SetPointSource([this](std::uint32_t object) { return CachedPoints(object); });
    pass.SetHeaderSource(CachedHeaders());
    pass.SetTextSource([this](std::uint32_t object) { return CachedHasText(object); });
}

// The returned pointer stays good while further objects are loaded, because an unordered_map does
// not move its elements when it grows.
const std::vector<MarinerObjectPoint>* MarinerObjectStore::CachedPoints(std::uint32_t id) {
    if (const auto it = pointCache_.find(id); it != pointCache_.end()) return &it->second;
    // The limit is tested before reading, so the last object may exceed it: with 1,999,999 points
    // held, an object of 500 is still kept and the next new one gets null.
    if (pointCacheSize_ >= kMaxCachedPoints) return nullptr;
    std::vector<MarinerObjectPoint> points = ReadPoints(id);
    pointCacheSize_ += points.size();
    return &(pointCache_[id] = std::move(points));
}

// Fills only what the owner's callback left unset, so a caller wanting other selection behaviour
// must replace the members after this call.
bool MarinerObjectStore::Scene(MarinerDrawScene& scene) {
    if (!IsOpen() || !drawScene || !drawScene(scene)) return false;
    if (!scene.isSelected) scene.isSelected = [this](std::uint32_t id) { return IsSelected(id); };
    if (!scene.addToSelection) scene.addToSelection = [this](std::uint32_t id) { AddToSelection(id); };
    if (scene.importantLineId == 0) scene.importantLineId = importantLineId;
    return true;
}

// Must run after the pass is done, since it changes the files the pass reads. `place` is null for
// drawing calls, which then skip the pick handling.
void MarinerObjectStore::FinishPass(MarinerDrawResult& result, int code, const MarinerPickPlace* place) {
    if (!result.repairs.empty()) {
        // A failing rewrite (the repaired start meets another object's) leaves the old
        // header: the next picture tries again.
        const bool began = id_.Begin() == ctree::kOk;
        for (const MarinerHeaderRepair& repair : result.repairs) {
            // Rewrite takes no key, so this read is what makes the right record current; its
            // contents are not used. A header that is gone by now is skipped.
            MarinerObjectHeader stored{};
            if (id_.ReadByKey(kIdIndex, IdKey(repair.header.id), &stored, sizeof stored) != ctree::kOk) continue;
            id_.Rewrite(&repair.header, sizeof repair.header);
        }
        if (began) id_.Commit();
    }
    // Follows the commit above, because DeleteObject runs a transaction of its own.
    if (result.deleteId != 0) {
        DeleteObject(result.deleteType, result.deleteId);
        OverlayRedrawPending = true;
    }
    if (place != nullptr && result.pick.hit && !place->hoverOnly) {
        if (code == kPickSelect + kObjectLine) importantLineId = result.pick.header.id;
        // A route picked while the buffer holds waypoints of a route not being drawn or
        // edited is joined onto them.
        R_typ* route = CurrentRoute;
        if (code == kPickSelect + kObjectRoute && place->editedId == 0 && route != nullptr &&
            route->mode < kRouteDrawing) {
            const MarinerObjectHeader& h = result.pick.header;
            // With waypoints already in the buffer the first name stays and the picked one becomes
            // the second. With an empty buffer the picked name replaces the first and the second
            // is cleared.
            const bool joined = route->count > 0;
            route->secondNameShown = joined ? 1 : 0;
            char name[40] = {};
            // The length is bounded because a stored name may fill its field without a terminator.
            // An object 12 without a name is shown as "id: 12".
            const std::size_t n = strnlen(h.name, sizeof h.name);
            if (n > 0)
                std::memcpy(name, h.name, n);
            else
                std::snprintf(name, sizeof name, "id: %ld", static_cast<long>(h.id));
            if (joined) {
                std::memcpy(route->secondName, name, sizeof name);
            } else {
                std::memcpy(route->name, name, sizeof name);
                route->secondName[0] = '\0';
            }
        }
    }
    if (result.routeCut) {
        const std::string text = "The stored route holds more than 500 waypoints. Only the first 500 are loaded.";
        if (showMessage)
            showMessage(text);
        else
            platform::Trace("<TDbObj::DrawObject> " + text);
    }
}

void MarinerObjectStore::DrawObject(QPainter* canvas, int code, std::uint32_t id) {
    MarinerDrawScene scene;
    if (!Scene(scene)) return;
    MarinerDrawPass pass({&id_, &point_, &info_}, scene, canvas, code);
    pass.SetTracedShortObjects(&tracedShort_);
    UseDrawCache(pass);
    pass.DrawObject(id);
    FinishPass(pass.Result(), code, nullptr);
}

void MarinerObjectStore::DrawObjectsOfType(QPainter* canvas, int code) {
    MarinerDrawScene scene;
    if (!Scene(scene)) return;
    MarinerDrawPass pass({&id_, &point_, &info_}, scene, canvas, code);
    pass.SetTracedShortObjects(&tracedShort_);
    UseDrawCache(pass);
    pass.DrawObjectsOfType();
    FinishPass(pass.Result(), code, nullptr);
}

void MarinerObjectStore::DrawFolderObjectsOfType(int folder, QPainter* canvas, int code) {
    if (folder < 1 || folder > kDataFolders || folders_.dataFolder.empty()) return;
    // Folder 3 gives 'A' + 3 - 1 = 'C', hence Data_C beside the working folder.
    const std::filesystem::path path =
        folders_.dataFolder.parent_path() / (std::string("Data_") + static_cast<char>('A' + folder - 1));
    std::error_code ec;
    // Compares the directories themselves, not their spelling. A folder that does not exist sets
    // `ec` and yields false, and the file test further down ends the call.
    if (std::filesystem::equivalent(path, folders_.dataFolder, ec)) {
        // The working folder: drawn from the open files, but nothing written.
        MarinerDrawScene scene;
        if (!Scene(scene)) return;
        MarinerDrawPass pass({&id_, &point_, &info_}, scene, canvas, code);
        pass.DrawObjectsOfType();
        return;
    }
    FolderFiles& files = folderFiles_[static_cast<std::size_t>(folder - 1)];
    // The handles stay open between calls and are replaced when the path has changed or the id set
    // is not open.
    if (files.path != path || !files.id || !files.id->IsOpen()) {
        files = FolderFiles{};
        files.path = path;
        if (!std::filesystem::is_regular_file(MarinerStoreFile(path), ec)) return;
        files.id = std::make_unique<ctree::KeyedFile>();
        files.point = std::make_unique<ctree::KeyedFile>();
        files.info = std::make_unique<ctree::KeyedFile>();
        // Opening stops at the first failure. The reset below releases the sets already opened and
        // leaves `id` null, so the next call tries again.
        if (files.id->Open(MarinerIdFileSet(path)) != ctree::kOk ||
            files.point->Open(MarinerPointFileSet(path)) != ctree::kOk ||
            files.info->Open(MarinerInfoFileSet(path)) != ctree::kOk) {
            platform::Trace("<TDbObj::DrawFolderObjectsOfType> " + path.string() + " cannot be read");
            files = FolderFiles{};
            files.path = path;
            return;
        }
    }
    MarinerDrawScene scene;
    if (!Scene(scene)) return;
    // Highlighting and the important line belong to the working folder's objects.
    scene.isSelected = [](std::uint32_t) { return false; };
    scene.addToSelection = [](std::uint32_t) {};
    // The draw caches are not attached, as they hold the working folder's objects under ids that
    // may occur here too. The result is dropped, so repairs are not written.
    MarinerDrawPass pass({files.id.get(), files.point.get(), files.info.get()}, scene, canvas, code);
    pass.DrawObjectsOfType();
}

MarinerPick MarinerObjectStore::PickAt(int code, const MarinerPickPlace& place) {
    MarinerDrawScene scene;
    if (!Scene(scene)) return {};
    // The last two digits of a code are the object type: 203 means type 3, and for t = 7 the loop
    // forms 203 - 3 + 7 = 207.
    const int type = code % 100;
    // The line tool's delete takes lines and the shapes drawn with it alike.
    std::vector<int> types{type};
    if (code == kPickDelete + kObjectLine)
        types = {kObjectLine,         kObjectZone, kObjectField, kObjectPositionLine, kObjectPredictedCurrent,
                 kObjectActualCurrent};
    MarinerPick found;
    for (int t : types) {
        const int typeCode = code - type + t;
        MarinerDrawPass pass({&id_, &point_, &info_}, scene, nullptr, typeCode);
        // Repeated for each type, because FinishPass may have changed the file since the previous
        // round.
        UseDrawCache(pass);
        pass.SetPickPlace(place);
        // While an object is being edited only that one can be hit.
        if (place.editedId != 0)
            pass.DrawObject(place.editedId);
        else
            pass.DrawObjectsOfType();
        MarinerDrawResult& result = pass.Result();
        // A hover only tells what lies there: nothing is deleted.
        if (place.hoverOnly) result.deleteId = 0;
        // A pick writes no header repairs; they are left to the drawing calls.
        result.repairs.clear();
        FinishPass(result, typeCode, &place);
        if (result.pick.hit) {
            found = result.pick;
            break;
        }
    }
    return found;
}
