#pragma once
// The mariner object store and its record-level operations: opening the five file sets,
// allocating object ids, writing points, recording the own-ship track, storing the
// recent-track ring and the history of targets as tracks, deleting objects with their
// points and texts, the highlighted objects and the point list of the important line.
// The operations carry the names the object selection window gives them (TDbObj::...);
// this class has no widgets, the window calls it. It answers the chart display's
// IMarinerStore for what it holds, drawing and picking through MarinerDrawPass.
//
// Every operation that changes more than one record is one transaction: a process killed
// at any moment leaves the old or the new state. Failures are result codes that callers
// test and skip; only the opening reports (fatal) through `reportFatal`. GUI thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chartdisplay/IMarinerStore.h"
#include "mariner/MarinerDrawing.h"
#include "mariner/MarinerRecords.h"
#include "platform/ctree/KeyedFile.h"

// The id classes of AllocateObjectId beyond the object types.
constexpr int kIdClassTargetTrack = 4;  // saved target tracks (stored as type 1)
constexpr int kIdClassImported = 9;     // objects received from outside

class MarinerObjectStore : public IMarinerStore {
public:
    // Where the five file sets live.
    struct Folders {
        std::filesystem::path dataFolder;    // <program folder>/Data_A .. Data_F: id, point, info
        std::filesystem::path depthFolder;   // Data_A, or Data_F while folder F is selected: seadpt
        std::filesystem::path replayFolder;  // <program folder>/Replay: aisinfo
    };

    MarinerObjectStore();
    ~MarinerObjectStore() override;

    // The frame's fatal message (section "cTree", "cTree7", "cTree8"; the store's result
    // code). Unset: traced only.
    std::function<void(const std::string& section, int code)> reportFatal;
    // Shows the object information window on PickedHeader (after SaveRecentTrack).
    std::function<void()> showObjectInformation;
    // The clock (Unix seconds); unset: the system clock.
    std::function<std::uint32_t()> now;
    // The random step 0..99 of id class 9; unset: a generator of our own.
    std::function<int()> randomStep;
    // Route ids start above the base this gives while route replication to the other
    // station is on. Asked each time a route is numbered, so that the owner takes what
    // the base rests on (the station's own address) when the first route is numbered,
    // not at start; unset: 0.
    std::function<std::uint32_t()> routeIdBase;
    bool routeReplication = false;

    // TDbObj::OpenStore: opens (else rebuilds, else creates) the id, point, info, seadpt
    // and aisinfo sets in that order. A missing set is created without a word; a set that
    // exists but cannot be opened or repaired is left as it is and reported (fatal). Also
    // points the AIS side (AisFiles) at the info and station sets. True when all are open.
    bool OpenStore(const Folders& folders);
    // Closes every set (the frame's close-all); the AIS side sees no files.
    void CloseStore();
    bool IsOpen() const;

    ctree::KeyedFile& IdFile() { return id_; }
    ctree::KeyedFile& PointFile() { return point_; }
    ctree::KeyedFile& InfoFile() { return info_; }
    ctree::KeyedFile& DepthFile() { return depth_; }
    ctree::KeyedFile& AisStationFile() { return ais_; }

    // TDbObj operations
    // A new object id of a class (the object type, or kIdClassTargetTrack,
    // kIdClassImported): the first candidate of the class stepped until no object has it,
    // never 65535 (the temporary route's id). Records left under it without a header are
    // removed. 0 when the store is not open.
    std::uint32_t AllocateObjectId(int idClass) override;
    // The first point number 501..549 that object `id` does not use; -1 when all are used.
    int FindFreeExtraPointNumber(std::uint32_t id);
    // Adds the header of a new own-ship track at the own position and makes it the track
    // being recorded (SettingsRecord.RecordingTrackId); its id, 0 when the add failed.
    std::uint32_t StartOwnTrack();
    // Completes the header of the track being recorded (end position, colour, length and
    // count of the points stored) and empties the recent-track ring.
    void CloseOwnTrack();
    // Stores PointBuffer: true when added, false when a point with its id and number was
    // rewritten (or the store refused it).
    bool WritePoint();
    // Fills PointBuffer from ring slot `slot` under `id` with the next save counter number
    // and stores it.
    bool WriteRecentTrackPoint(int slot, std::uint32_t id);
    // Stores the recent-track ring as a new track (oldest point first), empties the ring
    // and shows the object information window; false (ring kept) when it could not.
    bool SaveRecentTrack();
    // Stores the history of target slot 0..1999 as a track; the target keeps its newest
    // position. False when nothing was stored.
    bool SaveTargetTrack(int slot);
    // Deletes the header (type, id), its points and its texts in one transaction; the
    // track being recorded is refused.
    void DeleteObject(int type, std::uint32_t id) override;
    void AddToSelection(std::uint32_t id);
    bool IsSelected(std::uint32_t id) const;
    void ClearSelection();
    // The line chosen in the mariner objects window, 0 none.
    std::uint32_t importantLineId = 0;
    // Writes the point list of the important line to `file` ("<program folder>/Log/line.txt");
    // false when there is no line or the file cannot be written.
    bool PrintLineObject(const std::filesystem::path& file);

    // The text of (owner, sequence), whole (up to 4800 bytes); empty when there is none.
    std::string ReadText(std::uint32_t owner, std::uint16_t sequence);
    // Stores a text with its own length (at most 4800 bytes, longer is cut); an empty text
    // deletes the record. Returns the store's code.
    int WriteText(std::uint32_t owner, std::uint16_t sequence, std::string_view text);
    // All points of an object in number order, read in batches.
    std::vector<MarinerObjectPoint> ReadPoints(std::uint32_t id);

    // IMarinerStore.
    bool ReadHeader(std::uint32_t id, MarinerObjectHeader& header) override;
    bool RewriteHeader(const MarinerObjectHeader& header) override;
    AddResult AddHeader(const MarinerObjectHeader& header) override;
    bool ReadPoint(std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point) override;
    // True when the point is stored (added or rewritten).
    bool WritePoint(const MarinerObjectPoint& point) override;
    // Drawing and picking
    // What the drawing reads of the main window, filled before each pass; false (or
    // unset) while there is no chart: nothing is drawn or picked.
    std::function<bool(MarinerDrawScene&)> drawScene;
    // Tells the navigator something the drawing found (a route cut at 500 waypoints).
    // Called after the pass, never while painting. Unset: traced only.
    std::function<void(const std::string&)> showMessage;
    // Draws (picks, loads) through MarinerDrawPass; header repairs the pass found are
    // written after it in one transaction, and a delete pick deletes the object hit.
    void DrawObject(QPainter* canvas, int code, std::uint32_t id) override;
    void DrawObjectsOfType(QPainter* canvas, int code) override;
    // Other data folders are read through handles of their own, opened read-only in
    // use (nothing is repaired or deleted there).
    void DrawFolderObjectsOfType(int folder, QPainter* canvas, int code) override;
    MarinerPick PickAt(int code, const MarinerPickPlace& place) override;
    // Received objects
    // How a stored object compares with a received one of its type, start and time: the
    // same object (name and points alike, ids aside; a stored object holding more points
    // after all the received ones holds the received copy already), a cut copy of it (a
    // restore that was stopped: its points are the first of the received ones), or
    // another one.
    enum class StoredCopy { Same, Cut, Other };
    // Where a received object goes when an object of its type and time stands at its
    // start: Present (the same object stands there or beside it), CutCopy (a cut copy
    // stands there: `cutCopyId` is to be replaced by it), Free (another object stands
    // there: `received`'s start was moved north, unit by unit, to a free place, as for
    // every object that meets another at its start) or Full (no free place near).
    enum class ReceivedPlace { Free, Present, CutCopy, Full };
    ReceivedPlace PlaceReceivedObject(MarinerObjectHeader& received, const std::vector<MarinerObjectPoint>& points,
                                      std::uint32_t& cutCopyId);
    // The same judgement a piece at a time: the stored points are read a few at a time,
    // so that a long stored track does not hold the caller past its deadline. Store,
    // header and points must outlive it; nothing is written.
    class ReceivedPlacement {
    public:
        ReceivedPlacement(MarinerObjectStore& store, const MarinerObjectHeader& received,
                          const std::vector<MarinerObjectPoint>& points);
        // Works until `deadline` (a few points at least); true once the place is judged.
        bool Step(std::chrono::steady_clock::time_point deadline);
        ReceivedPlace Place() const { return place_; }
        std::uint32_t CutCopyId() const { return cutCopyId_; }
        // The received start latitude, moved north to the free place for Free.
        std::int32_t StartLat() const { return startLat_; }

    private:
        // Starts the comparison with the object at the current start; false when the
        // place is judged without one (Free).
        bool NextCandidate();
        MarinerObjectStore& store_;
        MarinerObjectHeader received_;
        const std::vector<MarinerObjectPoint>& points_;
        std::int32_t startLat_;
        int tries_ = 0;
        bool comparing_ = false, done_ = false;
        MarinerObjectHeader stored_{};
        std::size_t compared_ = 0;      // stored points found alike so far
        std::uint16_t nextNumber_ = 0;  // the next stored point number to read from
        ReceivedPlace place_ = ReceivedPlace::Free;
        std::uint32_t cutCopyId_ = 0;
    };
    // Renumbers the points (and the waypoint texts that follow their points) from 1 in
    // their stored order, in one transaction; the first number rewritten, 0 when none.
    int RenumberPoints(std::uint32_t id) override;

private:
    std::uint32_t Now() const;
    // Runs `change` as one transaction of the shared file; false (and nothing kept) when
    // it or the commit failed.
    template <typename F>
    bool Atomically(F&& change);
    void DeleteRecordsOf(std::uint32_t id);
    void EmptyRecentTrackRing();
    bool AddHeaderBuffer();

    // Applies what a pass on the working files found (repairs, delete, messages).
    void FinishPass(MarinerDrawResult& result, int code, const MarinerPickPlace* place);
    bool Scene(MarinerDrawScene& scene);

    // The headers and points of the working folder's objects and which have a text, as
    // the last passes read them, kept while the file is unchanged (ChangeStamp): a
    // picture after a pan reads nothing again.
    const std::vector<MarinerObjectPoint>* CachedPoints(std::uint32_t id);
    const std::vector<MarinerObjectHeader>* CachedHeaders();
    bool CachedHasText(std::uint32_t id);
    void RefreshPointCache();
    // Gives a pass the caches above.
    void UseDrawCache(MarinerDrawPass& pass);
    std::unordered_map<std::uint32_t, std::vector<MarinerObjectPoint>> pointCache_;
    std::uint64_t pointCacheStamp_ = 0;
    std::size_t pointCacheSize_ = 0;
    std::vector<MarinerObjectHeader> headerCache_;
    bool headerCacheValid_ = false;
    std::unordered_map<std::uint32_t, bool> textCache_;

    Folders folders_;
    std::set<std::uint32_t> tracedShort_;
    struct FolderFiles {
        std::filesystem::path path;
        std::unique_ptr<ctree::KeyedFile> id, point, info;
    };
    std::array<FolderFiles, 6> folderFiles_;

    ctree::KeyedFile id_;
    ctree::KeyedFile point_;
    ctree::KeyedFile info_;
    ctree::KeyedFile depth_;
    ctree::KeyedFile ais_;
    std::array<std::uint32_t, 100> selection_{};
    std::uint16_t saveCounter_ = 0;
    std::uint32_t randomState_ = 0x2545F491u;
};
