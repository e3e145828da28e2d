#pragma once
// What every exchange of mariner objects with a file shares: the kinds of objects a copy
// takes, the counts it reports, and the store side of an import (StoreImportedObject:
// the stored version of an imported object is kept, replaced or refused by the time rule
// and the navigator's "Replace ?" answer; other objects at its start stay). GUI thread
// only.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chartdisplay/IMarinerStore.h"
#include "mariner/ReplaceAnswer.h"

class MarinerObjectStore;

// The kinds of objects a copy takes (the data page's ticks).
struct ExchangeKinds {
    bool tracks = false;
    bool routes = false;
    bool symbols = false;
    bool lines = false;   // lines, areas, zones, fields, position lines, currents
    bool depths = false;  // depth soundings instead of objects
    bool Any() const { return tracks || routes || symbols || lines || depths; }
};

// What a copy took or wrote.
struct ExchangeCounts {
    int tracks = 0;
    int routes = 0;
    int symbols = 0;
    int lines = 0;
    int depths = 0;
    int errors = 0;
    // Stored objects replaced by their imported version; imported objects not stored
    // because the same one is stored already, or because the stored version is newer and
    // "Replace ?" was answered No.
    int replaced = 0;
    int alreadyPresent = 0;
    int refused = 0;
    // What was cut or refused, one line each ("route X: 600 waypoints in 2 parts"),
    // said after the counts in the closing text.
    std::vector<std::string> notes;
};

// A limited area in 1/600000 degree (bounds inclusive).
struct StoreArea {
    std::int32_t south = 0;
    std::int32_t north = 0;
    std::int32_t west = 0;
    std::int32_t east = 0;
    bool Contains(std::int32_t lat, std::int32_t lon) const {
        return lat >= south && lat <= north && lon >= west && lon <= east;
    }
};

// Stores imported objects into the mariner object store. One instance per copy run: the
// "Yes to all" / "No to all" answers hold for the run.
class ImportedObjectStore {
public:
    explicit ImportedObjectStore(MarinerObjectStore& store) : store_(store) {}

    // Asked when a stored object at the imported one's place is newer; unset answers
    // "No to all" (command-line runs).
    std::function<ReplaceAnswer(const MarinerObjectHeader& stored, const MarinerObjectHeader& imported)> askReplace;
    // Route replication to the other station is on: imported ordinary routes are marked
    // for transfer (colour code 27).
    bool routeReplication = false;
    // Sets the pending-transfer count-down of the housekeeping tick (10 s ticks).
    std::function<void(int ticks)> setTransferCountdown;
    // The copy's selection (area, date): an object it leaves out is not stored. Unset: all.
    std::function<bool(const MarinerObjectHeader& imported)> accept;
    // Objects not stored: the same one is stored already, "Replace ?" was answered No for
    // a newer stored one, or the store could not take it (no free start, a store error).
    int alreadyPresent = 0, refused = 0, failed = 0;
    // Stored objects that an imported version replaced.
    int replaced = 0;

    // StoreImportedObject: stores `header` as a new object (id class above 0: a new id
    // of that class; 0: it keeps its own id). True when added; `header` then holds what
    // was stored. With `points` (the exchange formats), the stored version of the object
    // is the one of its type at its start, or moved north beside it, of the same name (an
    // unnamed one: whose points begin the other's): the same points (or, of the same
    // time, more points after them) are stored already; else the newer version replaces
    // the older one ("Replace ?" asked when the stored one is newer). An object of another
    // name at the start stays and the imported one is stored beside it. Without points (a
    // list file gives its points after the header) the object at its start is its stored
    // version, the same one when of the same time.
    //
    // `carriedValues` says which of the points' values the file carries (bit k: values[k];
    // the reader filled the others with defaults). A version whose points lie where the
    // stored one's do, with no time and no carried value of its own that the stored one
    // lacks, carries less than the stored one: it is stored already, whatever its time.
    bool StoreImportedObject(MarinerObjectHeader& header, int idClass,
                             const std::vector<MarinerObjectPoint>* points = nullptr,
                             std::uint16_t carriedValues = kAllPointValues);
    // Every value of a point (bits 0 to 8).
    static constexpr std::uint16_t kAllPointValues = 0x1FF;
    // The same, raising the start latitude by one unit after each refusal, at most
    // `retries` more times (the list files' "move aside").
    bool StoreMovingAside(MarinerObjectHeader& header, int idClass, int retries);
    // The object stored last (texts are appended to it); 0 when the last try failed.
    std::uint32_t LastStoredId() const { return lastStored_; }
    void ForgetLastStored() { lastStored_ = 0; }
    void SetTransferCountdown(int ticks) {
        if (setTransferCountdown) setTransferCountdown(ticks);
    }

    MarinerObjectStore& Store() { return store_; }

private:
    enum class NotStored { None, Present, Refused, Failed };
    bool TryStore(MarinerObjectHeader& header, int idClass, NotStored& why, bool& replacedOne);
    bool TryStoreVersion(MarinerObjectHeader& header, int idClass, const std::vector<MarinerObjectPoint>& points,
                         std::uint16_t carriedValues, NotStored& why, bool& replacedOne);
    // The time rule and "Replace ?": true when `stored` may give way to `header`.
    bool MayReplace(const MarinerObjectHeader& stored, const MarinerObjectHeader& header, NotStored& why);
    bool AddImported(MarinerObjectHeader& header, int idClass, NotStored& why);
    void Count(NotStored why);
    // How far north of its start the stored version of an object is looked for.
    static constexpr int kStartNudgeTries = 100;

    MarinerObjectStore& store_;
    std::uint32_t lastStored_ = 0;
    bool yesToAll_ = false;
    bool noToAll_ = false;
};

// The name of a header as UTF-8 text.
std::string HeaderName(const MarinerObjectHeader& header);
// Unix time of a local date and time (seconds 1); -1 when the date does not exist.
std::int64_t LocalTimeSeconds1(int year, int month, int day, int hour, int minute);
// A file's modification time as the list files use it: local time to the minute,
// seconds 1; now when the file has none.
std::uint32_t FileTimeToMinute(const std::filesystem::path& path);

// One stored object with what belongs to it, as the exchange formats read and write it.
struct ExchangeObject {
    MarinerObjectHeader header{};
    std::vector<MarinerObjectPoint> points;           // in point-number order
    std::string text;                                 // the object's own text (sequence 0)
    std::map<std::uint16_t, std::string> pointTexts;  // by point number
    // The values of the points the file carries (ImportedObjectStore::StoreImportedObject).
    std::uint16_t carriedValues = ImportedObjectStore::kAllPointValues;
};

// The kind a type belongs to (tracks 1, routes 2, symbols 5, lines 3 and 6..10).
bool KindTaken(const ExchangeKinds& kinds, std::uint16_t type);
// The stored objects of the ticked kinds dated at or after `since` (Unix time; 0 all),
// by type and id.
std::vector<ExchangeObject> ReadExchangeObjects(MarinerObjectStore& store, const ExchangeKinds& kinds,
                                                std::uint32_t since);
// Stores an object read from a file: its header (StoreImportedObject with the class),
// then its points and texts under the id it got. The object's count becomes the number
// of points. True when stored.
bool StoreExchangeObject(ImportedObjectStore& store, ExchangeObject& object, int idClass);
// The most waypoints a route holds, and points a track or line.
constexpr std::size_t kMaxRoutePoints = 500;
constexpr std::size_t kMaxObjectPoints = 65535;
// Cuts an object read from a file into objects the store can hold: a route of more than
// kMaxRoutePoints waypoints, a track or line of more than kMaxObjectPoints points, into
// parts named "NAME 1/N".."NAME N/N", each starting at the last point of the one before
// so that no leg is lost; points renumbered from 1 with their texts, the first part
// keeping the object's text. Said in `counts.notes`. The object alone when it fits.
std::vector<ExchangeObject> SplitExchangeObject(ExchangeObject object, ExchangeCounts& counts);
// Counts a stored object by its type.
void CountObject(ExchangeCounts& counts, std::uint16_t type);
