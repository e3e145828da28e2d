/*
 * Keeps mariner objects in keyed files: the header in one, its points in a second and its texts in
 * a third, tied together by the object id. OpenStore has to succeed before the rest is of use.
 * Much of the writing passes through the shared HeaderBuffer, PointBuffer and InfoBuffer and
 * leaves its result code in StoreResult, so a nested call overwrites what an earlier one left
 * there. A new object takes its id from AllocateObjectId first; saved tracks then write header and
 * points inside Atomically, which keeps both or neither.
 */
#include "mariner/MarinerObjectStore.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/DateTexts.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "mariner/PointOrder.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/AisFiles.h"

namespace {

constexpr std::size_t kBatchBufferBytes = 21000;  // 500 entries of 4 + 38 bytes
// Tries of "raise the start by one unit while the key exists" before giving up.
constexpr int kNudgeTries = 100;

// Gives each class its own starting number, so that ids of different classes normally lie apart.
// The caller searches upwards without an upper limit, so a full range runs on into the next one.
// With replication on and a base of 500 the first route id is 501; without a base callback it is
// 1.
std::uint32_t FirstCandidate(int idClass, const std::function<std::uint32_t()>& routeIdBase, bool routeReplication) {
    switch (idClass) {
        case kObjectTrack:
            return 1001;
        case kObjectRoute:
            return routeReplication ? (routeIdBase ? routeIdBase() : 0u) + 1 : 1;
        case kObjectLine:
            return 10001;
        case kIdClassTargetTrack:
            return 9001;
        case kObjectSymbol:
            return 20001;
        case kObjectZone:
            return 30001;
        case kObjectField:
            return 40001;
        case kObjectPositionLine:
            return 50001;
        case kIdClassImported:
            return 100001;
        case kObjectActualCurrent:
            return 60001;
        default:
            return 1;
    }
}

// The whole field is zeroed first and at most 29 characters are copied, so the name ends in a zero
// however long the source is. The source needs no terminator of its own, because fromSize bounds
// the scan.
void CopyName(char (&to)[30], const char* from, std::size_t fromSize) {
    std::memset(to, 0, sizeof to);
    std::size_t n = 0;
    while (n < fromSize && n < sizeof to - 1 && from[n] != 0) ++n;
    std::memcpy(to, from, n);
}

// Stored positions count 1/600000 degree, a ten-thousandth of a minute: 36000000 is 60 degrees. A
// leg whose distance is not finite counts as 0, because a single NaN would spoil the sum of the
// whole track.
double LegNm(std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2) {
    const double d =
        geodesy::GreatCircleInverse({lat1 / 600000.0, lon1 / 600000.0}, {lat2 / 600000.0, lon2 / 600000.0}).distanceNm;
    return std::isfinite(d) ? d : 0.0;
}

}  // namespace

MarinerObjectStore::MarinerObjectStore() = default;

MarinerObjectStore::~MarinerObjectStore() { CloseStore(); }

std::uint32_t MarinerObjectStore::Now() const { return now ? now() : static_cast<std::uint32_t>(std::time(nullptr)); }

// The transaction is begun on id_, but callers change point_ and info_ inside it too and rely on
// it covering those as well. Returning false from the change rolls it back; the shared buffers and
// StoreResult in memory are not restored. True means that the commit itself succeeded.
template <typename F>
bool MarinerObjectStore::Atomically(F&& change) {
    if (id_.Begin() != ctree::kOk) return false;
    if (!change()) {
        id_.Rollback();
        return false;
    }
    return id_.Commit() == ctree::kOk;
}

// Tries each file set in turn with Open, then Rebuild, then Create, and carries on after a failure
// so that the remaining sets still get their chance. It starts by closing everything, so it can be
// called again with other folders.
bool MarinerObjectStore::OpenStore(const Folders& folders) {
    CloseStore();
    folders_ = folders;
    // The section names choose the fatal message: reopenSection when the database file was already
    // there, createSection when it was not. The two differ for the depth tiles alone.
    struct Set {
        ctree::KeyedFile* file;
        ctree::FileSetDefinition definition;
        const char* createSection;
        const char* reopenSection;
    };
    const Set sets[] = {
        {&id_, MarinerIdFileSet(folders.dataFolder), "cTree", "cTree"},
        {&point_, MarinerPointFileSet(folders.dataFolder), "cTree", "cTree"},
        {&info_, MarinerInfoFileSet(folders.dataFolder), "cTree", "cTree"},
        {&depth_, DepthTileFileSet(folders.depthFolder), "cTree7", "cTree8"},
        {&ais_, MarinerAisFileSet(folders.replayFolder), "cTree", "cTree"},
    };
    bool allOpen = true;
    bool reported = false;
    auto report = [&](const char* section, int code, const std::string& path) {
        StoreResult = static_cast<std::int16_t>(code);
        allOpen = false;
        platform::Trace("<TDbObj::OpenStore> " + path + ": " + section + " " + std::to_string(code));
        // The first failure ends the program through the frame; the rest are traced.
        if (!reported && reportFatal) reportFatal(section, code);
        reported = true;
    };
    for (const Set& set : sets) {
        int rc = set.file->Open(set.definition);
        StoreResult = static_cast<std::int16_t>(rc);
        if (rc == ctree::kOk) continue;
        rc = set.file->Rebuild(set.definition);
        StoreResult = static_cast<std::int16_t>(rc);
        if (rc == ctree::kOk) {
            platform::Trace("<TDbObj::OpenStore> " + set.definition.path + " rebuilt");
            continue;
        }
        // Create only adds what is missing: a file that exists but is damaged is never
        // replaced, and the fatal message stands.
        std::error_code ec;
        // This has to be asked before Create runs, since Create may itself make the file and the
        // wrong section would then be reported. The error code overloads keep a bad path from
        // throwing; Create's own result decides.
        const bool existed = std::filesystem::exists(set.definition.path + ".db", ec);
        std::filesystem::create_directories(std::filesystem::path(set.definition.path).parent_path(), ec);
        rc = set.file->Create(set.definition);
        StoreResult = static_cast<std::int16_t>(rc);
        if (rc != ctree::kOk) report(existed ? set.reopenSection : set.createSection, rc, set.definition.path);
    }
    // The AIS code reaches these files through plain pointers, so a set that did not open is
    // linked as null.
    AisFiles.infoFile = info_.IsOpen() ? &info_ : nullptr;
    AisFiles.stationFile = ais_.IsOpen() ? &ais_ : nullptr;
    return allOpen;
}

// The AIS links point at info_ and ais_, so they are cut before those files close. The folder
// files and the point cache are emptied too, so that nothing kept from the old folders survives
// into the next OpenStore.
void MarinerObjectStore::CloseStore() {
    AisFiles = AisFileLinks{};
    for (ctree::KeyedFile* f : {&id_, &point_, &info_, &depth_, &ais_}) f->Close();
    for (FolderFiles& f : folderFiles_) f = FolderFiles{};
    pointCache_.clear();
    pointCacheSize_ = 0;
    pointCacheStamp_ = 0;
}

// Depth tiles and AIS stations are not needed for mariner objects, so this can be true although
// OpenStore returned false.
bool MarinerObjectStore::IsOpen() const { return id_.IsOpen() && point_.IsOpen() && info_.IsOpen(); }

// Returns the first id from the class's start upwards that has no header, or 0 when the store is
// closed or the search gives up. The id is not reserved: until a header is added under it, a
// second call may return the same one. The final sweep uses PointBuffer and InfoBuffer, so
// allocate before filling them.
std::uint32_t MarinerObjectStore::AllocateObjectId(int idClass) {
    if (!id_.IsOpen()) return 0;
    // One below the start, because the loop raises the candidate before testing it: tracks begin
    // at 1000 here and 1001 is tested first.
    std::uint32_t candidate = FirstCandidate(idClass, routeIdBase, routeReplication) - 1;
    for (std::uint64_t steps = 0;; ++steps) {
        if (steps > 10'000'000) return 0;  // no free id in reach: the store is not sane
        ++candidate;
        // Imported objects are spread out by a random step of 0 to 99 on top of the usual one, so
        // the first candidate lies between 100001 and 100100. A taken id draws a new step.
        if (idClass == kIdClassImported) {
            int step = 0;
            if (randomStep) {
                step = std::clamp(randomStep(), 0, 99);
            } else {
                // This is a xorshift generator: its state must not be 0, since 0 would yield 0 for
                // ever.
                randomState_ ^= randomState_ << 13;
                randomState_ ^= randomState_ >> 17;
                randomState_ ^= randomState_ << 5;
                step = static_cast<int>(randomState_ % 100);
            }
            candidate += static_cast<std::uint32_t>(step);
        }
        // 65535 is the temporary route's id; 0 means "no object".
        if (candidate == kTemporaryRouteId || candidate == 0) continue;
        if (!id_.KeyExists(kIdIndex, IdKey(candidate))) break;
    }
    // Records left under the id without a header (an interrupted older write) go.
    Atomically([&] {
        DeleteRecordsOf(candidate);
        return true;
    });
    return candidate;
}

// Takes the lowest gap in the extra range, so a number freed by a deleted point is used again. The
// answer is -1 when the range is full.
int MarinerObjectStore::FindFreeExtraPointNumber(std::uint32_t id) {
    for (int n = kFirstExtraPointNumber; n <= kLastExtraPointNumber; ++n)
        if (!point_.KeyExists(kPointIndex, PointKey(id, static_cast<std::uint16_t>(n)))) return n;
    return -1;
}

// Writes PointBuffer, adding the point or replacing the one with the same id and number. The
// result tells whether a point was added: a successful rewrite also returns false, so success has
// to be read from StoreResult. The lookup reads into a scratch record to keep PointBuffer intact,
// and it makes the found record the current one, which Rewrite needs.
bool MarinerObjectStore::WritePoint() {
    MarinerObjectPoint scratch{};
    if (point_.ReadByKey(kPointIndex, PointKey(PointBuffer.id, PointBuffer.number), &scratch, sizeof scratch) !=
        ctree::kOk) {
        StoreResult = static_cast<std::int16_t>(point_.Add(&PointBuffer, sizeof PointBuffer));
        return StoreResult == ctree::kOk;
    }
    StoreResult = static_cast<std::int16_t>(point_.Rewrite(&PointBuffer, sizeof PointBuffer));
    return false;
}

// True for an added and for a replaced point alike, unlike the overload without arguments. The
// earlier content of PointBuffer is lost.
bool MarinerObjectStore::WritePoint(const MarinerObjectPoint& point) {
    PointBuffer = point;
    WritePoint();
    return StoreResult == ctree::kOk;
}

// Fetches the points in batches by the first 4 key bytes, which are the object id. A read failure
// ends the loop like the end of the data does, so the caller then gets the points read so far.
std::vector<MarinerObjectPoint> MarinerObjectStore::ReadPoints(std::uint32_t id) {
    std::vector<MarinerObjectPoint> points;
    std::vector<std::uint8_t> buffer(kBatchBufferBytes);
    ctree::BatchCounts counts;
    constexpr std::size_t kEntry = 4 + sizeof(MarinerObjectPoint);
    std::size_t foreign = 0;
    for (int rc = point_.BatchStart(kPointIndex, PointKey(id, 0), 4, buffer.data(), buffer.size(), counts);
         rc == ctree::kOk; rc = point_.BatchNext(buffer.data(), buffer.size(), counts)) {
        for (int i = 0; i < counts.returned; ++i) {
            MarinerObjectPoint p;
            // An entry is 4 bytes followed by the 38 byte point, so the second point of a batch
            // starts at byte 46. It is copied out because such an offset need not be aligned for
            // the struct.
            std::memcpy(&p, buffer.data() + static_cast<std::size_t>(i) * kEntry + 4, sizeof p);
            // A damaged file can file another object's point under this object's key: it
            // is not shown as part of this object.
            if (p.id != id) {
                ++foreign;
                continue;
            }
            points.push_back(p);
        }
    }
    point_.BatchEnd();
    // The index files numbers above 32767 ahead of 0, so the batches do not arrive in ascending
    // number. Track lengths and RenumberPoints depend on the order made here.
    PutPointsInNumberOrder(points);
    if (foreign != 0)
        platform::Trace("<TDbObj> " + std::to_string(foreign) + " points filed under object " + std::to_string(id) +
                        " belong to another object and are left out");
    return points;
}

// Adds HeaderBuffer and leaves in it the start latitude that was really stored, so copy the header
// after this call, not before. The start is moved by at most 99 units, about 18 metres, before it
// gives up.
bool MarinerObjectStore::AddHeaderBuffer() {
    // No two objects of a type start at one position: the start is nudged north.
    for (int tries = 0; tries < kNudgeTries; ++tries) {
        const int rc = id_.Add(&HeaderBuffer, sizeof HeaderBuffer);
        StoreResult = static_cast<std::int16_t>(rc);
        if (rc != ctree::kKeyExists) return rc == ctree::kOk;
        // The same code comes back for a taken id and for a taken start position. Moving the start
        // cannot cure a taken id, so the loop must not go on in that case.
        if (id_.KeyExists(kIdIndex, IdKey(HeaderBuffer.id))) return false;  // the id itself is taken
        HeaderBuffer.startLat += 1;
    }
    platform::Trace("<TDbObj> No free start position for object " + std::to_string(HeaderBuffer.id) + " after " +
                    std::to_string(kNudgeTries) + " tries");
    return false;
}

// Creates the header of the track to be recorded, with start and end both at the present position
// until CloseOwnTrack sets the end. RecordingTrackId is set only once the header is stored; on
// failure it becomes 0, which the other methods take as no recording.
std::uint32_t MarinerObjectStore::StartOwnTrack() {
    const std::uint32_t id = AllocateObjectId(kObjectTrack);
    if (id == 0) {
        SettingsRecord.RecordingTrackId = 0;
        return 0;
    }
    HeaderBuffer = MarinerObjectHeader{};
    HeaderBuffer.type = kObjectTrack;
    HeaderBuffer.id = id;
    HeaderBuffer.startLat = HeaderBuffer.endLat = StoreUnitsFromDegrees(OwnShipState.position1Lat);
    HeaderBuffer.startLon = HeaderBuffer.endLon = StoreUnitsFromDegrees(OwnShipState.position1Lon);
    HeaderBuffer.time = Now();
    HeaderBuffer.colour = 1;
    if (!AddHeaderBuffer()) {
        SettingsRecord.RecordingTrackId = 0;
        return 0;
    }
    SettingsRecord.RecordingTrackId = id;
    SettingsRecord.RecordingTrackPoints = 0;
    return id;
}

// Completes the header of the recorded track from its stored points, then empties the recent track
// ring, which happens even when nothing was being recorded. RecordingTrackId is left as it is.
void MarinerObjectStore::CloseOwnTrack() {
    const std::uint32_t id = SettingsRecord.RecordingTrackId;
    if (id != 0) {
        const std::vector<MarinerObjectPoint> points = ReadPoints(id);
        double nm = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            nm += LegNm(points[i - 1].lat, points[i - 1].lon, points[i].lat, points[i].lon);
        // When the header is not found, the change returns true without writing and an empty
        // transaction is committed. The lookup also makes the header the current record for the
        // Rewrite below.
        Atomically([&] {
            if (id_.ReadByKey(kIdByTypeIndex, TypeIdKey(kObjectTrack, id), &HeaderBuffer, sizeof HeaderBuffer) !=
                    ctree::kOk ||
                HeaderBuffer.id != id)
                return true;
            HeaderBuffer.endLat = StoreUnitsFromDegrees(OwnShipState.position1Lat);
            HeaderBuffer.endLon = StoreUnitsFromDegrees(OwnShipState.position1Lon);
            const std::uint8_t colour = SettingsRecord.TrackColour;
            // Track colours run from 1 to 6; a setting outside that range falls back to 1.
            HeaderBuffer.colour = colour >= 1 && colour <= 6 ? colour : 1;
            HeaderBuffer.length = ClampedMeasure(nm, 10.0);
            // The count has 16 bits while an object can hold 65536 points, numbers 0 to 65535;
            // without the limit such a track would be stored with a count of 0.
            HeaderBuffer.count = static_cast<std::uint16_t>(std::min<std::size_t>(points.size(), 65535));
            StoreResult = static_cast<std::int16_t>(id_.Rewrite(&HeaderBuffer, sizeof HeaderBuffer));
            return StoreResult == ctree::kOk;
        });
    }
    EmptyRecentTrackRing();
}

// A latitude of 0 marks a slot as unused, which is how SaveRecentTrack recognises the part of the
// ring not yet filled. The other values of the slots stay and are ignored.
void MarinerObjectStore::EmptyRecentTrackRing() {
    SettingsRecord.PastTrackIndex = 0;
    for (double& lat : DisplayStateRecord.pastTrackLat) lat = 0.0;
    saveCounter_ = 0;
}

// The point number comes from saveCounter_, which goes up even when the write fails. The caller
// therefore zeroes the counter before the first slot and passes the slots oldest first; the first
// point gets number 0.
bool MarinerObjectStore::WriteRecentTrackPoint(int slot, std::uint32_t id) {
    if (slot < 0 || slot >= PastTrackSlots) return false;
    const PastTrackPoint& ring = SettingsRecord.PastTrackRing[slot];
    PointBuffer = MarinerObjectPoint{};
    PointBuffer.id = id;
    PointBuffer.number = saveCounter_++;
    PointBuffer.lat = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLat[slot]);
    PointBuffer.lon = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLon[slot]);
    PointBuffer.time = static_cast<std::uint32_t>(ring.time);
    PointBuffer.values[kTrackSpeed] = static_cast<std::uint16_t>(ring.sog10);
    PointBuffer.values[kTrackCourse] = static_cast<std::uint16_t>(ring.cog10);
    PointBuffer.values[kTrackTemperature] = static_cast<std::uint16_t>(DisplayStateRecord.pastTrackWaterTemp100[slot]);
    PointBuffer.values[kTrackDepth] = static_cast<std::uint16_t>(DisplayStateRecord.pastTrackDepth10[slot]);
    PointBuffer.values[kTrackDepthScale] = PointBuffer.values[kTrackDepth];
    WritePoint();
    return StoreResult == ctree::kOk;
}

// Stores the recent track ring as a new track object and then empties the ring. The length is
// measured before the transaction, from the same rounded store units that the points are written
// with.
bool MarinerObjectStore::SaveRecentTrack() {
    const std::uint32_t id = AllocateObjectId(kObjectTrack);
    if (id == 0) return false;
    saveCounter_ = 0;
    const int index = std::clamp<int>(SettingsRecord.PastTrackIndex, 0, PastTrackSlots - 1);
    // PastTrackIndex is the slot to be written next, so in a full ring it holds the oldest point.
    // With index 3 the order is 3 to the last slot, then 0, 1, 2. If the ring has not wrapped yet,
    // the slots from 3 on have latitude 0 and drop out, leaving 0, 1, 2.
    std::vector<int> ringSlots;
    for (int s = index; s < PastTrackSlots; ++s)
        if (DisplayStateRecord.pastTrackLat[s] != 0.0) ringSlots.push_back(s);
    for (int s = 0; s < index; ++s) ringSlots.push_back(s);
    const int firstSlot = ringSlots.empty() ? 0 : ringSlots.front();
    // The newest point lies just before the index; at index 0 the ring has just wrapped and it is
    // in the last slot.
    const int newest = index == 0 ? PastTrackSlots - 1 : index - 1;
    double nm = 0.0;
    for (std::size_t i = 1; i < ringSlots.size(); ++i) {
        const int a = ringSlots[i - 1], b = ringSlots[i];
        nm += LegNm(StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLat[a]),
                    StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLon[a]),
                    StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLat[b]),
                    StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLon[b]));
    }
    // Points and header go into one transaction, so a failure in either leaves neither points
    // without a header nor a header without points.
    const bool stored = Atomically([&] {
        for (int s : ringSlots)
            if (!WriteRecentTrackPoint(s, id)) return false;
        HeaderBuffer = MarinerObjectHeader{};
        HeaderBuffer.type = kObjectTrack;
        HeaderBuffer.id = id;
        HeaderBuffer.count = static_cast<std::uint16_t>(ringSlots.size());
        // The header's start is the newest position and its end the oldest, although the points
        // are numbered oldest first. SaveTargetTrack does the same.
        HeaderBuffer.startLat = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLat[newest]);
        HeaderBuffer.startLon = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLon[newest]);
        // The own track being recorded may start at the same place.
        if (SettingsRecord.RecordingTrackId != 0) HeaderBuffer.startLat += 1;
        HeaderBuffer.endLat = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLat[firstSlot]);
        HeaderBuffer.endLon = StoreUnitsFromDegrees(DisplayStateRecord.pastTrackLon[firstSlot]);
        HeaderBuffer.time = Now();
        const std::uint8_t colour = SettingsRecord.TrackColour;
        HeaderBuffer.colour = colour >= 1 && colour <= 6 ? colour : 1;
        HeaderBuffer.length = ClampedMeasure(nm, 10.0);
        return AddHeaderBuffer();
    });
    saveCounter_ = 0;
    // On failure the ring is left alone, so the track can still be saved by another try.
    if (!stored) return false;
    EmptyRecentTrackRing();
    OverlayRedrawPending = true;
    // Copied after the header was added, so it carries the nudged start latitude, and before the
    // callback, so that the information shown can refer to it.
    PickedHeader = HeaderBuffer;
    if (showObjectInformation) showObjectInformation();
    return true;
}

// Turns the past positions of one target into a track object. Slots from OwnAisSlot on and unused
// targets are refused, and so are tracks of fewer than five positions. At most 120 positions are
// stored.
bool MarinerObjectStore::SaveTargetTrack(int slot) {
    if (slot < 0 || slot >= OwnAisSlot) return false;
    Arpa_typ& target = TargetTable[slot];
    const int n = std::min<int>(target.trackCount, 120);
    if (target.key < 0 || n <= 4) return false;
    const std::uint32_t id = AllocateObjectId(kIdClassTargetTrack);
    if (id == 0) return false;
    const bool stored = Atomically([&] {
        HeaderBuffer = MarinerObjectHeader{};
        HeaderBuffer.type = kObjectTrack;
        HeaderBuffer.id = id;
        HeaderBuffer.count = static_cast<std::uint16_t>(n);
        HeaderBuffer.startLat = StoreUnitsFromEngine(target.trackPos[n - 1].lat);
        HeaderBuffer.startLon = StoreUnitsFromEngine(target.trackPos[n - 1].lon);
        HeaderBuffer.endLat = StoreUnitsFromEngine(target.trackPos[0].lat);
        HeaderBuffer.endLon = StoreUnitsFromEngine(target.trackPos[0].lon);
        HeaderBuffer.time = Now();
        HeaderBuffer.colour = target.trackColour;
        // A target without a name is stored as ARPA, so the track does not appear nameless.
        if (target.name[0] != 0)
            CopyName(HeaderBuffer.name, target.name, sizeof target.name);
        else
            CopyName(HeaderBuffer.name, "ARPA", 4);
        double nm = 0.0;
        for (int i = 1; i < n; ++i)
            nm += LegNm(StoreUnitsFromEngine(target.trackPos[i - 1].lat),
                        StoreUnitsFromEngine(target.trackPos[i - 1].lon), StoreUnitsFromEngine(target.trackPos[i].lat),
                        StoreUnitsFromEngine(target.trackPos[i].lon));
        HeaderBuffer.length = ClampedMeasure(nm, 10.0);
        if (!AddHeaderBuffer()) return false;
        // Point numbers start at 1 here, while the samples start at 0: point 1 holds sample 0, the
        // oldest. Clearing PointBuffer each time zeroes the values that a target has no reading
        // for.
        for (int i = 1; i <= n; ++i) {
            PointBuffer = MarinerObjectPoint{};
            PointBuffer.id = id;
            PointBuffer.number = static_cast<std::uint16_t>(i);
            PointBuffer.lat = StoreUnitsFromEngine(target.trackPos[i - 1].lat);
            PointBuffer.lon = StoreUnitsFromEngine(target.trackPos[i - 1].lon);
            PointBuffer.time = static_cast<std::uint32_t>(target.trackTime[i - 1]);
            PointBuffer.values[kTrackSpeed] = target.trackSog[i - 1];
            PointBuffer.values[kTrackCourse] = target.trackCog[i - 1];
            WritePoint();
            if (StoreResult != ctree::kOk) return false;
        }
        return true;
    });
    if (!stored) return false;
    // The target keeps its newest position only.
    target.trackPos[0] = target.trackPos[n - 1];
    target.trackPixel[0] = target.trackPixel[n - 1];
    target.trackTime[0] = target.trackTime[n - 1];
    target.trackCog[0] = target.trackCog[n - 1];
    target.trackSog[0] = target.trackSog[n - 1];
    // The newest sample now sits at index 0 in the parallel arrays, which must stay in step. As
    // five positions are required, four more have to come in before this target can be saved
    // again.
    target.trackCount = 1;
    return true;
}

// Deletes the points and texts of an object but not its header, and opens no transaction itself:
// AllocateObjectId and DeleteObject wrap it in Atomically. PointBuffer and InfoBuffer are used for
// the walk and lose their content.
void MarinerObjectStore::DeleteRecordsOf(std::uint32_t id) {
    // A damaged file whose records cannot be deleted led the walk back to the same record
    // for ever: it ends at the first failed delete, and after as many records as one
    // object's numbers allow.
    constexpr int kMostRecords = 65536;
    int left = kMostRecords;
    // From the lowest key of the object: a walk from number 0 would leave the points
    // numbered above 32767 behind, to turn up under the next object given this id.
    for (int rc = point_.FirstAtOrAfter(kPointIndex, LowestPointKey(id), &PointBuffer, sizeof PointBuffer);
         rc == ctree::kOk && PointBuffer.id == id && left-- > 0;
         rc = point_.Next(kPointIndex, &PointBuffer, sizeof PointBuffer)) {
        if (point_.DeleteCurrent() != ctree::kOk) break;
    }
    // The texts get a fresh allowance of their own. Reading just the header bytes of a text is
    // enough, because the owner alone tells where the object ends.
    left = kMostRecords;
    // The texts are keyed as the points are.
    for (int rc = info_.FirstAtOrAfter(kInfoRecordIndex, LowestPointKey(id), &InfoBuffer, kInfoHeaderBytes);
         rc == ctree::kOk && InfoBuffer.owner == id && left-- > 0;
         rc = info_.Next(kInfoRecordIndex, &InfoBuffer, kInfoHeaderBytes)) {
        StoreResult = static_cast<std::int16_t>(info_.DeleteCurrent());
        if (StoreResult != ctree::kOk) break;
    }
}

// The track being recorded cannot be deleted, as points are still being added to it. The type has
// to be the object's own: the header is looked up by type and id, the points and texts by id
// alone. These are removed even when no header is found.
void MarinerObjectStore::DeleteObject(int type, std::uint32_t id) {
    if (id == 0 || id == SettingsRecord.RecordingTrackId) return;
    Atomically([&] {
        if (id_.ReadByKey(kIdByTypeIndex, TypeIdKey(static_cast<std::uint16_t>(type), id), &HeaderBuffer,
                          sizeof HeaderBuffer) == ctree::kOk)
            id_.DeleteCurrent();
        DeleteRecordsOf(id);
        return true;
    });
}

// Fills the first empty slot. Once the selection is full, a further id replaces the last one. An
// id already present is not looked for and takes a second slot.
void MarinerObjectStore::AddToSelection(std::uint32_t id) {
    for (std::uint32_t& slot : selection_) {
        if (slot == 0) {
            slot = id;
            return;
        }
    }
    selection_.back() = id;
}

// The search can stop at the first 0 because AddToSelection fills the slots from the front without
// gaps and ClearSelection empties them together. Id 0 is never selected.
bool MarinerObjectStore::IsSelected(std::uint32_t id) const {
    for (std::uint32_t slot : selection_) {
        if (slot == 0) return false;
        if (slot == id) return true;
    }
    return false;
}

void MarinerObjectStore::ClearSelection() { selection_.fill(0); }

// Writes the points of the line in importantLineId as a text table, replacing an existing file. It
// returns false when no line is set, the file cannot be opened or a write fails.
bool MarinerObjectStore::PrintLineObject(const std::filesystem::path& file) {
    if (importantLineId == 0) return false;
    std::ofstream out(file, std::ios::trunc);
    if (!out) return false;
    const QDateTime now = QDateTime::currentDateTime();
    out << (DateText(now.date()) + "  " + ShortTimeText(now.time())).toStdString();
    out << "\n\nWP    Lat.          Lon.\n";
    // The position text without the blank after the degree sign and the one before the
    // hemisphere letter (found by content: the degree sign is two bytes in UTF-8).
    auto position = [](std::int32_t value, bool longitude) {
        std::string text = FormatLatLon(value, longitude);
        std::size_t degree = text.find("\xC2\xB0");
        // Both branches end on the last byte of the degree sign, so degree + 1 is the character
        // after it whether the sign takes one byte or two.
        degree = degree == std::string::npos ? text.find('\xB0') : degree + 1;
        if (degree != std::string::npos && degree + 1 < text.size() && text[degree + 1] == ' ')
            text.erase(degree + 1, 1);
        if (text.size() >= 2 && text[text.size() - 2] == ' ') text.erase(text.size() - 2, 1);
        return text;
    };
    MarinerObjectPoint p{};
    // The walk needs point 1 as its start: without it only the heading is written. Next runs on
    // into the following object, so the id check ends the list.
    for (int rc = point_.ReadByKey(kPointIndex, PointKey(importantLineId, 1), &p, sizeof p);
         rc == ctree::kOk && p.id == importantLineId; rc = point_.Next(kPointIndex, &p, sizeof p)) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d: ", static_cast<int>(p.number));
        out << number << position(p.lat, false) << "  " << position(p.lon, true) << "\n";
    }
    return static_cast<bool>(out);
}

// The text has no terminator, so its length comes from the record: a record of 20 bytes holds 12
// characters. A missing record and one without text both give an empty string.
std::string MarinerObjectStore::ReadText(std::uint32_t owner, std::uint16_t sequence) {
    // The whole record: 8 bytes and up to 4800 text bytes.
    if (info_.ReadByKey(kInfoRecordIndex, InfoKey(owner, sequence), &InfoBuffer, sizeof InfoBuffer) != ctree::kOk)
        return {};
    const std::size_t length = std::min(info_.CurrentLength(), sizeof InfoBuffer);
    if (length <= kInfoHeaderBytes) return {};
    return std::string(InfoBuffer.text, length - kInfoHeaderBytes);
}

// An empty text means deletion, and deleting one that does not exist counts as success. Longer
// texts are cut at kInfoTextBytes. The lookup tells Add from Rewrite and makes the existing record
// current for Rewrite or DeleteCurrent.
int MarinerObjectStore::WriteText(std::uint32_t owner, std::uint16_t sequence, std::string_view text) {
    const std::size_t n = std::min(text.size(), kInfoTextBytes);
    MarinerInfoRecord scratch;
    const bool exists =
        info_.ReadByKey(kInfoRecordIndex, InfoKey(owner, sequence), &scratch, kInfoHeaderBytes) == ctree::kOk;
    int rc = ctree::kOk;
    if (n == 0) {
        if (exists) rc = info_.DeleteCurrent();
    } else {
        InfoBuffer.reserved = 0;
        InfoBuffer.owner = owner;
        InfoBuffer.sequence = sequence;
        std::memcpy(InfoBuffer.text, text.data(), n);
        rc = exists ? info_.Rewrite(&InfoBuffer, kInfoHeaderBytes + n) : info_.Add(&InfoBuffer, kInfoHeaderBytes + n);
    }
    StoreResult = static_cast<std::int16_t>(rc);
    return rc;
}

bool MarinerObjectStore::ReadHeader(std::uint32_t id, MarinerObjectHeader& header) {
    return id_.ReadByKey(kIdIndex, IdKey(id), &header, sizeof header) == ctree::kOk;
}

// The header must already exist under its id. Reading it into a scratch record makes it the
// current one, which Rewrite then replaces.
bool MarinerObjectStore::RewriteHeader(const MarinerObjectHeader& header) {
    MarinerObjectHeader scratch;
    if (id_.ReadByKey(kIdIndex, IdKey(header.id), &scratch, sizeof scratch) != ctree::kOk) return false;
    // Beside a restore's open set the object is the officer's whole: its points and texts
    // stay with the header whatever becomes of the restore.
    if (!id_.InTransaction() && id_.UndoablePaused()) {
        if (id_.Begin() != ctree::kOk) return false;
        int rc = id_.Rewrite(&header, sizeof header);
        // Four key bytes cover the id alone, so the call is aimed at the object's records as a
        // group and not at a single number. A text file that is not open is passed over and does
        // not stop the commit.
        if (rc == ctree::kOk) rc = point_.KeepOutOfUndo(kPointIndex, PointKey(header.id, 0), 4);
        if (rc == ctree::kOk && info_.IsOpen())
            rc = info_.KeepOutOfUndo(kInfoRecordIndex, LowestPointKey(header.id), 4);
        if (rc == ctree::kOk) {
            rc = id_.Commit();
        } else {
            id_.Rollback();
        }
        // This keeps the code of the step that failed, as the result of the rollback is not taken.
        StoreResult = static_cast<std::int16_t>(rc);
        return rc == ctree::kOk;
    }
    StoreResult = static_cast<std::int16_t>(id_.Rewrite(&header, sizeof header));
    return StoreResult == ctree::kOk;
}

// Unlike AddHeaderBuffer it moves nothing: a taken id or start position comes back as KeyExists
// and the caller decides what to do. HeaderBuffer is not used.
IMarinerStore::AddResult MarinerObjectStore::AddHeader(const MarinerObjectHeader& header) {
    const int rc = id_.Add(&header, sizeof header);
    StoreResult = static_cast<std::int16_t>(rc);
    if (rc == ctree::kOk) return AddResult::Added;
    return rc == ctree::kKeyExists ? AddResult::KeyExists : AddResult::Failed;
}

bool MarinerObjectStore::ReadPoint(std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point) {
    return point_.ReadByKey(kPointIndex, PointKey(id, number), &point, sizeof point) == ctree::kOk;
}

namespace {

// The ids are left out because the same object may be stored here under another id; every other
// byte, the point number included, has to agree. The parameters are copies, so zeroing them does
// not touch the caller's points.
bool SamePoint(MarinerObjectPoint a, MarinerObjectPoint b) {
    a.id = b.id = 0;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Finds where a received object belongs without writing anything. It goes up from the received
// start latitude until it meets a free position or a stored copy of the object. Its progress is
// kept in members, so that Step can do the work in pieces.
MarinerObjectStore::ReceivedPlacement::ReceivedPlacement(MarinerObjectStore& store, const MarinerObjectHeader& received,
                                                         const std::vector<MarinerObjectPoint>& points)
    : store_(store), received_(received), points_(points), startLat_(received.startLat) {}

// Returns true when an object of the same type, time and name stands at the tried position, and
// sets up the comparison of its points. False means the search is over: if 1000 and 1001 are held
// by unrelated objects and 1002 is empty, the place is Free with start latitude 1002.
bool MarinerObjectStore::ReceivedPlacement::NextCandidate() {
    for (; tries_ < kNudgeTries; ++tries_, ++startLat_) {
        if (store_.id_.ReadByKey(kIdByStartIndex, TypeStartKey(received_.type, startLat_, received_.startLon), &stored_,
                                 sizeof stored_) != ctree::kOk) {
            place_ = ReceivedPlace::Free;
            return false;
        }
        // Names are compared up to their first zero, so leftover bytes behind it make no
        // difference, and a name filling the whole field is still read within bounds.
        const std::size_t storedName = strnlen(stored_.name, sizeof stored_.name);
        const bool sameKind = stored_.type == received_.type && stored_.time == received_.time &&
                              storedName == strnlen(received_.name, sizeof received_.name) &&
                              std::memcmp(stored_.name, received_.name, storedName) == 0;
        if (sameKind) {
            comparing_ = true;
            compared_ = 0;
            nextNumber_ = 0;
            return true;
        }
    }
    // With no place found, the start latitude goes back to the received one, so the caller does
    // not see the tried offset.
    startLat_ = received_.startLat;
    place_ = ReceivedPlace::Full;
    return false;
}

// Returns true once the place is known, and again on further calls; false means the deadline
// passed and Step has to be called again. Some work is done even when the deadline is already
// over, so repeated calls get to the end.
bool MarinerObjectStore::ReceivedPlacement::Step(std::chrono::steady_clock::time_point deadline) {
    if (done_) return true;
    for (;;) {
        if (!comparing_ && !NextCandidate()) {
            done_ = true;
            return true;
        }
        // The stored points in number order, from where the last piece stopped.
        MarinerObjectPoint p{};
        // The position is looked up afresh by number, because other reads may have moved the
        // file's current record since the last piece.
        int rc = FirstPointAtOrAfter(store_.point_, stored_.id, nextNumber_, p);
        std::optional<StoredCopy> verdict;
        for (int read = 0; !verdict; ++read) {
            if (rc != ctree::kOk) {
                // The stored points have run out. With 5 received points and 3 equal ones stored,
                // compared_ is 3 and the stored object is a cut copy; with 5 stored it is the
                // same.
                verdict = compared_ == points_.size() ? StoredCopy::Same : StoredCopy::Cut;
                break;
            }
            // The received points end inside the stored ones: the stored object holds them
            // all, and more recorded since.
            if (compared_ == points_.size()) {
                verdict = StoredCopy::Same;
                break;
            }
            if (!SamePoint(p, points_[compared_])) {
                verdict = StoredCopy::Other;
                break;
            }
            ++compared_;
            // 65535 is the highest number: one more would wrap to 0 and the comparison would start
            // over from the first point.
            if (p.number == 0xFFFF) {
                verdict = compared_ == points_.size() ? StoredCopy::Same : StoredCopy::Cut;
                break;
            }
            nextNumber_ = static_cast<std::uint16_t>(p.number + 1);
            // The clock is read once in 256 points to keep the loop cheap. By now compared_ and
            // nextNumber_ both refer to the following point, so the next call neither repeats nor
            // skips one.
            if ((read & 255) == 255 && std::chrono::steady_clock::now() >= deadline) return false;
            rc = NextPointInOrder(store_.point_, p, p);
        }
        comparing_ = false;
        switch (*verdict) {
            case StoredCopy::Same:
                place_ = ReceivedPlace::Present;
                done_ = true;
                return true;
            case StoredCopy::Cut:
                place_ = ReceivedPlace::CutCopy;
                cutCopyId_ = stored_.id;
                done_ = true;
                return true;
            case StoredCopy::Other:
                // NextCandidate returns without moving past the object it found, so the step is
                // made here; otherwise the same object would be compared again and again.
                ++tries_;
                ++startLat_;
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

// Runs the search in one go, with a deadline that never comes. The received header takes over the
// start latitude found: for a free place this is the one to store it under. cutCopyId is of use
// only when the answer is CutCopy.
MarinerObjectStore::ReceivedPlace MarinerObjectStore::PlaceReceivedObject(MarinerObjectHeader& received,
                                                                          const std::vector<MarinerObjectPoint>& points,
                                                                          std::uint32_t& cutCopyId) {
    ReceivedPlacement placement(*this, received, points);
    while (!placement.Step(std::chrono::steady_clock::time_point::max())) {
    }
    cutCopyId = placement.CutCopyId();
    received.startLat = placement.StartLat();
    return placement.Place();
}

// Closes the gaps in the point numbers of an object, taking the texts along. Points 1, 2, 5, 7
// become 1, 2, 3, 4 and the result is 3, the new number of the first point that moved. It is 0
// when nothing had to move or the change failed.
int MarinerObjectStore::RenumberPoints(std::uint32_t id) {
    const std::vector<MarinerObjectPoint> points = ReadPoints(id);
    // Critical points of routes keep their numbers.
    std::map<std::uint16_t, std::uint16_t> moves;  // old number -> new
    std::uint16_t next = 1;
    for (const MarinerObjectPoint& p : points) {
        // Extra points are skipped without using up a number, so the points after them close up as
        // if they were not there.
        if (p.number >= kFirstExtraPointNumber && p.number <= kLastExtraPointNumber) continue;
        if (p.number != next) moves[p.number] = next;
        ++next;
    }
    if (moves.empty()) return 0;
    int spares = 0;
    const bool done = Atomically([&] {
        // Every moved point (and its text) leaves first, so that no new number meets an
        // old one still in place.
        std::vector<MarinerObjectPoint> moved;
        std::vector<std::vector<std::uint8_t>> texts;
        for (const auto& [from, to] : moves) {
            MarinerObjectPoint p;
            if (point_.ReadByKey(kPointIndex, PointKey(id, from), &p, sizeof p) != ctree::kOk) return false;
            if (point_.DeleteCurrent() != ctree::kOk) return false;
            p.number = to;
            moved.push_back(p);
            if (info_.ReadByKey(kInfoRecordIndex, InfoKey(id, from), &InfoBuffer, sizeof InfoBuffer) == ctree::kOk) {
                // A text is moved with its own length, never shortened.
                std::vector<std::uint8_t> record(std::min(info_.CurrentLength(), sizeof InfoBuffer));
                std::memcpy(record.data(), &InfoBuffer, record.size());
                if (info_.DeleteCurrent() != ctree::kOk) return false;
                // The sequence number is the last two of the 8 header bytes, so it is replaced at
                // offset 6 and the text behind it stays as it was.
                std::memcpy(record.data() + 6, &to, 2);
                texts.push_back(std::move(record));
            }
        }
        for (const MarinerObjectPoint& p : moved)
            if (point_.Add(&p, sizeof p) != ctree::kOk) return false;
        for (const auto& record : texts) {
            const int rc = info_.Add(record.data(), record.size());
            if (rc == ctree::kKeyExists) {
                // A text without a point held the number: it stays, the moved one too,
                // one sequence beyond the points.
                std::vector<std::uint8_t> aside = record;
                // The counter gives each text set aside in this run a number of its own. If that
                // number is taken as well, the add fails and the whole renumbering is rolled back.
                const std::uint16_t spare = static_cast<std::uint16_t>(kLastExtraPointNumber + 1 + spares++);
                std::memcpy(aside.data() + 6, &spare, 2);
                if (info_.Add(aside.data(), aside.size()) != ctree::kOk) return false;
                platform::Trace("<TDbObj::RenumberPoints> A text of object " + std::to_string(id) +
                                " was kept at sequence " + std::to_string(spare));
            } else if (rc != ctree::kOk) {
                return false;
            }
        }
        return true;
    });
    if (!done) return 0;
    return moves.begin()->second;
}
