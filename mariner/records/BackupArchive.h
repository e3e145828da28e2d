#pragma once
// Backup archives of the mariner object store and the route transfer between the two
// stations of a ship: the binary backup file "zavivuv.dat" (a sequence of object blocks),
// packed alone into a zip archive with a short text report beside it; the restore of such
// an archive (or of a depth dump) back into the store; and the entry through which
// soundings reach the depth grid.
//
// A block is the 64-byte object header, then for tracks, routes and lines exactly as many
// 38-byte point records as the header counts, then texts. A route whose colour code is 27
// or 28 (a transfer route) is check-summed: a text after each point, no object text, and a
// CRC-32 over the header and the point records. Every other block ends with the object
// text. All values little-endian. GUI thread only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chartdisplay/IMarinerStore.h"
#include "frame/core/Crc32.h"  // kCheckValueStart, the same on both stations
#include "mariner/ReplaceAnswer.h"

#include "mariner/MarinerObjectStore.h"

// Text bytes a block carries at most per text.
constexpr std::size_t kBlockTextMax = 4800;
// The names in the Temp folder.
inline constexpr char kBackupDataName[] = "zavivuv.dat";
inline constexpr char kObjectArchiveName[] = "zavivuv.zip";
inline constexpr char kDepthArchiveName[] = "zavivud.zip";

// The check value of `length` bytes continued from `crc`.
std::uint32_t CheckValue(const void* data, std::size_t length, std::uint32_t crc = kCheckValueStart);

struct BackupBlock {
    MarinerObjectHeader header{};
    std::vector<MarinerObjectPoint> points;  // types 1 to 4 only
    std::vector<std::string> pointTexts;     // check-summed blocks: one per point
    std::string objectText;                  // every block but a check-summed route
    std::uint32_t checkValue = 0;            // check-summed blocks: as read
};
// True for a block that carries point texts and a check value (colour code 27 or 28).
bool IsCheckSummedBlock(const MarinerObjectHeader& header);
// True for the types whose block holds point records (1 to 4).
bool BlockHasPoints(std::uint16_t type);
// The check value over the header and the point records, in file order.
std::uint32_t BlockCheckValue(const BackupBlock& block);
// The block's bytes; the header's point count is set to the points given and, for a
// check-summed block, the check value is computed (texts cut to 4800 bytes).
std::string EncodeBackupBlock(BackupBlock block);

enum class BlockRead {
    Ok,
    End,          // no byte left
    BadType,      // type 0 or above 10: not a backup file
    TextTooLong,  // a text length above 4800
    Truncated,    // the file ends inside the block
};
// Reads the block at `offset` (advanced past it when Ok).
BlockRead DecodeBackupBlock(const std::string& data, std::size_t& offset, BackupBlock& block);

struct DumpedSounding {
    std::int32_t lon = 0;  // engine units
    std::int32_t lat = 0;
    std::uint16_t depthDm = 0;
};
// The record length of a depth dump (10 or 14 bytes) judged from the file size and from
// which reading gives plausible positions and depths throughout; 10 when both do.
std::size_t DepthDumpRecordLength(const std::string& data);
std::vector<DumpedSounding> ReadDepthDump(const std::string& data);

struct DataCopyOptions {
    bool deleteRun = false;
    bool write = false;
    bool displaySelection = false;
    bool transfer = false;
    bool askOverwrite = false;
    bool limitedArea = false;
    bool tracks = false;
    bool routes = false;
    bool symbols = false;
    bool lines = false;
    bool depths = false;
};

// What the main window holds for a copy.
struct DataCopyInputs {
    std::filesystem::path file;           // archive (or ".lst" list) to write or read
    std::filesystem::path workingFolder;  // the program folder (Temp, data)
    // The picked area: objects in 1/600000 degree, soundings in engine units (inclusive).
    std::int32_t southLat = 0, northLat = 0, westLon = 0, eastLon = 0;
    std::int32_t soundSouth = 0, soundNorth = 0, soundWest = 0, soundEast = 0;
    double copyFromDate = 0.0;  // days since 30 December 1899
    // Display filters of the object drawing (Unix seconds; colour mask bit = colour - 1).
    std::uint32_t trackFrom = 0, trackTo = 0, trackAfter = 0xFFFFFFFFu;
    std::uint32_t trackColourMask = 0;
    std::uint32_t objectFrom = 0, objectTo = 0, objectAfter = 0xFFFFFFFFu;
    std::uint32_t objectColourMask = 0;
    std::uint32_t currentRouteId = 0;
    std::string currentRouteName;
    bool stationArrival = false;  // the archive came from the other station by FTP
    // A restore whose data file was unpacked already (UnpackBackupData, off the GUI
    // thread): read instead of `file`, and removed afterwards.
    std::filesystem::path unpackedData;
    // A restore whose unpack off the GUI thread failed (RestoreUnpack::refusal): the
    // officer's text of the refusal; nothing is read.
    std::string unpackRefusal;
    bool routeReplication = false;  // routes are replicated to the other station
    std::uint32_t primaryRouteId = 0, secondaryRouteId = 0;
    int depthsExported = 0;  // soundings the depth export wrote (report)
};

// The boxes and outside operations of a copy. Unset hooks: answers No (overwrite,
// replace, primary route), messages traced, soundings dropped.
struct DataCopyHost {
    std::function<bool(const std::string& caption, const std::string& text)> askYesNo;
    std::function<void(const std::string& caption, const std::string& text, bool error)> showMessage;
    std::function<ReplaceAnswer(const MarinerObjectHeader& stored, const MarinerObjectHeader& imported)> askReplace;
    // Reads a list file (".lst") into the store with the copy's kinds, area and copy-from
    // date, adding to the result's counts (the exchange import; unset: not read).
    std::function<void(const DataCopyOptions& options, const DataCopyInputs& inputs, struct DataCopyResult& result)>
        importListFile;
    // Sends a line on the station link's notify socket; false when it is not connected.
    std::function<bool(const std::string& line)> sendNotify;
    std::function<bool(std::int32_t lon, std::int32_t lat, float depthM)> addDepthSounding;
    // Before a depth restore: the live recording stops, the accumulation levels clear.
    std::function<void()> beginDepthImport;
    // The pending-transfer count-down of the housekeeping tick.
    std::function<void(int ticks)> setTransferCountdown;
    // A route received from the other station is about to replace the monitored primary
    // route: true lets it.
    std::function<bool(const MarinerObjectHeader& route)> confirmPrimaryReplace;
    // Set: such a route is held for the navigator to decide later instead (confirmPrimary-
    // Replace is not asked). It is handed over whole, its check value found right, and
    // nothing of it is stored or acknowledged now (StoreReceivedRoute takes it later).
    std::function<void(const BackupBlock& route)> holdPrimaryReplace;
    std::function<std::time_t()> now;
    // At the end of a run the navigator started (not a delete run, not a transfer): the
    // pointer goes back onto the chart, 60 pixels right of and 55 below its centre.
    // Unset: the pointer stays.
    std::function<void()> pointerToChart;
};

struct DataCopyResult {
    bool ok = false;
    int tracks = 0, routes = 0, symbols = 0, lines = 0, errors = 0, depths = 0;
    // Objects not taken: one of the same time is stored already, or "Replace ?" was
    // answered No for a newer stored one. Named in the closing text when nothing was taken.
    int alreadyPresent = 0, refused = 0;
    // Stored objects replaced by a newer one of the archive (or by an older one the
    // navigator let replace them), each counted also as taken.
    int replaced = 0;
    // The counts of a copy that ran, for scripts ("tracks:%d routes:%d symbols:%d lines:%d
    // error:%d", then "%d replaced" and why nothing was taken); the officer's box
    // ("Transferred") says them in a sentence (DataCopySentence). Empty for a transfer and
    // an archive of the other station.
    std::string closingText;
    std::string failure;  // the last error shown, "" when none
    std::uint32_t lastStoredId = 0;
    // The store's disk had no room for it: the restore stopped there; an archive of the
    // other station was undone whole (nothing of it kept) and is to be redone.
    bool noRoom = false;
};

// Unpacks the one data file of a backup or transfer archive to `folder`/zavivuv.dat
// (folder made when missing), held to its declared size and to `maxBytes`. Any thread:
// file operations only. False with `why` when the archive holds anything else, cannot be
// read, lies about its size or is too large (`*overLimit` then); nothing is left behind.
bool UnpackBackupData(const std::filesystem::path& archive, const std::filesystem::path& folder, std::uint64_t maxBytes,
                      std::string& why, bool* overLimit = nullptr);
// The most bytes an archive's data file may unpack to in `folder`: what its disk can take
// while keeping room for the store, the replay and the logs.
std::uint64_t BackupUnpackLimit(const std::filesystem::path& folder);

// What the store's files grow by for each byte of a restored data file, in hundredths: its
// records with their indexes, measured at about 1.9 times the data, with a tenth more.
inline constexpr std::uint64_t kStoreGrowthPercentOfData = 210;
// Beside that, what the store holds while a restore runs: its write-ahead log (cut back to
// 4 MB once it has gone into the file) and the journal of the restore's changes.
inline constexpr std::uint64_t kStoreWorkingBytes = 6ull * 1024 * 1024;
// What the store's files grow by, at most, for a restored data file of `dataBytes`.
std::uint64_t StoreBytesForRestore(std::uint64_t dataBytes);
// Whether the disks can take the restore of a data file of `dataBytes` bytes: the file
// unpacked in `unpackFolder` and the store's growth in `storeFolder` (the two together
// where they are on one disk), each beside the reserve its disk keeps.
enum class RestoreRoom {
    Fits,
    NotNow,  // the disk has not the room free now
    Never,   // more than the whole disk holds beside its reserve
};
struct RestoreRoomAnswer {
    RestoreRoom room = RestoreRoom::Fits;
    std::uint64_t neededBytes = 0;  // on the disk that lacks the room
    std::uint64_t roomBytes = 0;    // free (NotNow) or in all (Never) beside the reserve
    std::filesystem::path folder;   // a folder on that disk
};
RestoreRoomAnswer RoomForRestore(std::uint64_t dataBytes, const std::filesystem::path& unpackFolder,
                                 const std::filesystem::path& storeFolder);

// The archive of an object or depth restore unpacked for it, on any thread (file work
// only): the archive copied into `folder` and its data file unpacked beside it, held to
// the room on the disk (and a depth dump to its own limit). `dataFile` is set when it
// worked; else `refusal` is the text the officer is shown and `why` the traced reason.
struct RestoreUnpack {
    std::filesystem::path dataFile;
    std::string refusal, why;
};
RestoreUnpack UnpackForRestore(const std::filesystem::path& archive, const std::filesystem::path& folder, bool depths);

// What a copy read in (or, `written`, wrote out), as the officer reads it in the closing
// box, in the language in use: "Read 2 routes and 1 symbol. 1 stored object was replaced
// by its version read now." (depth soundings only with `depths`).
std::string DataCopySentence(const DataCopyResult& result, bool depths, bool written);

// The whole operation; `store` must be open.
DataCopyResult BackupRestoreMarinerData(MarinerObjectStore& store, const DataCopyOptions& options,
                                        const DataCopyInputs& inputs, DataCopyHost& host);

// The same, piece by piece, for the GUI thread: each Step works for about its budget
// and returns, so that the display runs on between steps. Everything but an object restore
// (a backup, a depth restore, a list file) runs whole in the first step. Each object goes
// into the store whole or not at all (its own transaction, open across steps while its
// points are written): a run stopped at any moment, the program killed included, leaves
// no cut object. `host` is copied; its hooks must outlive the run.
class BackupRestoreRun {
public:
    BackupRestoreRun(MarinerObjectStore& store, const DataCopyOptions& options, const DataCopyInputs& inputs,
                     const DataCopyHost& host);
    // A run destroyed before its end leaves the object it was writing out.
    ~BackupRestoreRun();
    BackupRestoreRun(const BackupRestoreRun&) = delete;
    BackupRestoreRun& operator=(const BackupRestoreRun&) = delete;
    // True once the run has ended; Result is then final.
    bool Step(std::chrono::milliseconds budget);
    // The share of the archive's data restored so far (0..1).
    double Progress() const;
    const DataCopyResult& Result() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Where a received object of the same time as the stored one at its start goes, judged
// before it is stored (MarinerObjectStore::ReceivedPlacement, a piece at a time).
struct ReceivedJudgement {
    MarinerObjectStore::ReceivedPlace place = MarinerObjectStore::ReceivedPlace::Free;
    std::uint32_t cutCopyId = 0;
    std::int32_t startLat = 0;  // the free place's start latitude
};
// Stores `header` as a new object of id class `idClass` (0 keeps its id) under the time
// rule against an object of its type at its position; true when stored. An object of its
// time there is judged by `points` (MarinerObjectStore::PlaceReceivedObject), or taken
// from `judged` when given: the same one is not stored again, a cut copy is replaced,
// another one is stored beside it. `replaced` (when given) tells whether a stored object
// of another time was replaced by it.
bool StoreImportedObject(MarinerObjectStore& store, MarinerObjectHeader& header, int idClass,
                         const DataCopyInputs& inputs, DataCopyHost& host, bool& yesToAll, bool& noToAll,
                         const std::vector<MarinerObjectPoint>& points = {}, const ReceivedJudgement* judged = nullptr,
                         bool* replaced = nullptr);
// Stores `header` as a route received from the other station (colour code 28), replacing
// the stored one of its id.
bool StoreTransferredObject(MarinerObjectStore& store, MarinerObjectHeader& header);
// Stores a check-summed route block received from the other station as a restore that
// takes it does: it replaces the stored route of its id (colour code 28), with its points
// and point texts, and is acknowledged on the notify socket (host.sendNotify). False when
// the block is no such route or its header could not be stored.
bool StoreReceivedRoute(MarinerObjectStore& store, const BackupBlock& route, const DataCopyHost& host);
// The highest n such that points 1..n of object `id` are all stored.
int LastPointNumber(MarinerObjectStore& store, std::uint32_t id);
// The selection line of the report.
std::string WriteBackupReportLine(bool displaySelection, std::uint32_t from, std::uint32_t to, std::uint32_t after,
                                  std::uint32_t colourMask);

// The ".zip" branch of the command-line data copy: `write` packs the ticked kinds dated
// on or after `sinceDate` (days since 30 December 1899) into `archive`, else restores the
// archive into `store`, answering "Replace ?" with No. The working files go to
// `workingFolder`/Temp. The counts as the closing text gives them; ok false when nothing ran
// (a refused archive), `errors` counts what was not stored and `failure` says why.
DataCopyResult CopyBackupArchive(MarinerObjectStore& store, const std::filesystem::path& archive, bool write,
                                 const DataCopyOptions& kinds, double sinceDate,
                                 const std::filesystem::path& workingFolder);
