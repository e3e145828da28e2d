#include "mariner/records/BackupArchive.h"

#include <sys/stat.h>

#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "frame/core/Crc32.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/ObjectFilterControls.h"
#include "mariner/records/RecordTexts.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

void Trace(const std::string& text) { platform::Trace("<BackupRestoreMarinerData> " + text); }

template <typename T>
void Append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AppendText(std::string& out, const std::string& text) {
    const std::uint16_t n = static_cast<std::uint16_t>(std::min(text.size(), kBlockTextMax));
    Append(out, n);
    out.append(text.data(), n);
}

template <typename T>
bool Take(const std::string& data, std::size_t& offset, T& value) {
    if (data.size() - offset < sizeof value) return false;
    std::memcpy(&value, data.data() + offset, sizeof value);
    offset += sizeof value;
    return true;
}

enum class TextRead { Ok, TooLong, Truncated };
TextRead TakeText(const std::string& data, std::size_t& offset, std::string& text) {
    std::uint16_t n = 0;
    if (!Take(data, offset, n)) return TextRead::Truncated;
    if (n > kBlockTextMax) return TextRead::TooLong;
    if (data.size() - offset < n) return TextRead::Truncated;
    text.assign(data.data() + offset, n);
    offset += n;
    return TextRead::Ok;
}

bool ReadWholeFile(const fs::path& file, std::string& data) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

// Room a restore leaves on the disk of the Temp folder: the store, the replay and the
// logs go on being written while and after it runs. A disk smaller than ten times this
// keeps a tenth of its size: a reserve larger than the whole disk would leave no restore
// room however empty it is.
constexpr std::uint64_t kDiskReserveBytes = 512ull * 1024 * 1024;
constexpr std::uint64_t kDiskReserveShare = 10;
// A depth dump is read whole (its record length is judged over all of it): 25 million
// soundings at most.
constexpr std::uint64_t kMaxDepthDumpBytes = 256ull * 1024 * 1024;
// The data file of an object backup is read in pieces of this size.
constexpr std::size_t kReadBlockBytes = 1024 * 1024;

// The blocks of an object backup's data file, read piece by piece so that a file of any
// size takes memory for its largest block only.
class BlockFileReader {
public:
    explicit BlockFileReader(const fs::path& file) : in_(file, std::ios::binary) {}
    bool IsOpen() const { return static_cast<bool>(in_); }
    // Bytes of the file taken by the blocks returned so far.
    std::uint64_t Consumed() const { return fileRead_ - (buffer_.size() - offset_); }

    BlockRead Next(BackupBlock& block) {
        for (;;) {
            const BlockRead read = DecodeBackupBlock(buffer_, offset_, block);
            if ((read != BlockRead::Truncated && read != BlockRead::End) || atEnd_) return read;
            // The block runs past what is read: keep its start, read on. A long block
            // doubles what is read each time, so it is decoded only a few times over.
            buffer_.erase(0, offset_);
            offset_ = 0;
            const std::size_t had = buffer_.size();
            const std::size_t want = std::max(kReadBlockBytes, had);
            buffer_.resize(had + want);
            in_.read(buffer_.data() + had, static_cast<std::streamsize>(want));
            const std::size_t got = static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount()));
            buffer_.resize(had + got);
            fileRead_ += got;
            if (got < want) atEnd_ = true;
        }
    }

private:
    std::ifstream in_;
    std::string buffer_;
    std::size_t offset_ = 0;
    std::uint64_t fileRead_ = 0;
    bool atEnd_ = false;
};

bool IsLineLike(std::uint16_t type) { return type == kObjectLine || (type >= kObjectZone && type <= 10); }

bool InTimeFilter(std::uint32_t t, std::uint32_t from, std::uint32_t to, std::uint32_t after) {
    return (t >= from && t <= to) || t >= after;
}

std::uint32_t CopyFromTime(const DataCopyInputs& in) {
    double date = in.copyFromDate;
    const std::time_t t = DateToUnixTime(&date);
    return t < 0 ? 0u : static_cast<std::uint32_t>(t);
}

bool InObjectArea(const MarinerObjectHeader& h, const DataCopyInputs& in) {
    return h.startLat >= in.southLat && h.startLat <= in.northLat && h.startLon >= in.westLon &&
           h.startLon <= in.eastLon;
}

// The line added to the closing text: the stored objects replaced ("\n1 replaced"), and
// when nothing was taken the reason ("\n2 already present, 1 refused").
std::string NotTakenText(const DataCopyResult& r) {
    std::string text;
    if (r.replaced > 0) text = Printf("%d replaced", r.replaced);
    if (r.tracks + r.routes + r.symbols + r.lines + r.depths == 0) {
        if (r.alreadyPresent > 0) text += (text.empty() ? "" : ", ") + Printf("%d already present", r.alreadyPresent);
        if (r.refused > 0) text += (text.empty() ? "" : ", ") + Printf("%d refused", r.refused);
    }
    return text.empty() ? text : "\n" + text;
}

// A copy text of the language in use ([CopyDlg] of the language file).
std::string CopyText(const std::string& key, std::string_view english, std::initializer_list<std::string_view> values) {
    return TextWithValues(LanguageFileText("CopyDlg", key, english), values);
}

// "1 route", "2 routes": `key` names the singular, `key` + "s" the plural.
std::string CountedText(int n, const std::string& key, std::string_view one, std::string_view many) {
    const std::string number = std::to_string(n);
    return n == 1 ? CopyText(key, one, {number}) : CopyText(key + "s", many, {number});
}

void Show(DataCopyHost& host, const std::string& caption, const std::string& text, bool error) {
    if (host.showMessage)
        host.showMessage(caption, text, error);
    else
        Trace(caption + ": " + text);
}

// Plausible depth-dump values: a latitude within the poles, a longitude within the
// engine's range and a depth a sounder can give.
bool PlausibleSounding(std::int32_t lon, std::int32_t lat, std::uint16_t depthDm) {
    (void)lon;  // every 32-bit value is a longitude of the engine
    return std::abs(static_cast<std::int64_t>(lat)) <= geodesy::kUnitsPer90Degrees && depthDm <= 65000;
}

std::size_t ImplausibleRecords(const std::string& data, std::size_t length) {
    std::size_t bad = 0;
    for (std::size_t at = 0; at + length <= data.size(); at += length) {
        std::int32_t lon = 0, lat = 0;
        std::uint16_t depth = 0;
        std::memcpy(&lon, data.data() + at, 4);
        std::memcpy(&lat, data.data() + at + 4, 4);
        std::memcpy(&depth, data.data() + at + 8, 2);
        if (!PlausibleSounding(lon, lat, depth)) ++bad;
    }
    return bad;
}

}  // namespace

std::uint32_t CheckValue(const void* data, std::size_t length, std::uint32_t crc) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) crc = Crc32Update(bytes[i], crc);
    return crc;
}

bool IsCheckSummedBlock(const MarinerObjectHeader& header) {
    return header.colour == kRouteColourChanged || header.colour == kRouteColourInStep;
}

bool BlockHasPoints(std::uint16_t type) { return type >= 1 && type <= 4; }

std::uint32_t BlockCheckValue(const BackupBlock& block) {
    std::uint32_t crc = CheckValue(&block.header, sizeof block.header);
    for (const MarinerObjectPoint& p : block.points) crc = CheckValue(&p, sizeof p, crc);
    return crc;
}

std::string EncodeBackupBlock(BackupBlock block) {
    const bool summed = IsCheckSummedBlock(block.header);
    if (BlockHasPoints(block.header.type)) {
        // The count says how many point records follow: nothing is repeated or invented.
        block.header.count = static_cast<std::uint16_t>(std::min<std::size_t>(block.points.size(), 65535));
        block.points.resize(block.header.count);
    } else {
        block.points.clear();
    }
    std::string out;
    Append(out, block.header);
    for (std::size_t i = 0; i < block.points.size(); ++i) {
        Append(out, block.points[i]);
        if (summed) AppendText(out, i < block.pointTexts.size() ? block.pointTexts[i] : std::string());
    }
    if (!(summed && block.header.type == kObjectRoute)) AppendText(out, block.objectText);
    if (summed) Append(out, BlockCheckValue(block));
    return out;
}

std::uint64_t BackupUnpackLimit(const fs::path& folder) {
    std::error_code ec;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec)) existing = existing.parent_path();
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, ec);
    if (ec) return 0;
    const std::uint64_t reserve =
        std::min<std::uint64_t>(kDiskReserveBytes, static_cast<std::uint64_t>(space.capacity) / kDiskReserveShare);
    if (space.available <= reserve) return 0;
    return static_cast<std::uint64_t>(space.available) - reserve;
}

namespace {

// The disk of a folder (of its nearest existing parent while it is not made yet).
struct DiskOfFolder {
    bool known = false;
    dev_t device = 0;
    std::uint64_t capacity = 0, available = 0, reserve = 0;
};

DiskOfFolder DiskOf(const fs::path& folder) {
    DiskOfFolder disk;
    std::error_code ec;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec)) existing = existing.parent_path();
    if (existing.empty()) existing = ".";
    const fs::space_info space = fs::space(existing, ec);
    struct stat status {};
    if (ec || ::stat(existing.c_str(), &status) != 0) return disk;
    disk.known = true;
    disk.device = status.st_dev;
    disk.capacity = static_cast<std::uint64_t>(space.capacity);
    disk.available = static_cast<std::uint64_t>(space.available);
    disk.reserve = std::min<std::uint64_t>(kDiskReserveBytes, disk.capacity / kDiskReserveShare);
    return disk;
}

std::uint64_t Beyond(std::uint64_t bytes, std::uint64_t reserve) { return bytes > reserve ? bytes - reserve : 0; }

}  // namespace

std::uint64_t StoreBytesForRestore(std::uint64_t dataBytes) {
    const std::uint64_t most = (UINT64_MAX - kStoreWorkingBytes) / kStoreGrowthPercentOfData;
    if (dataBytes > most) return UINT64_MAX;
    return dataBytes * kStoreGrowthPercentOfData / 100 + kStoreWorkingBytes;
}

RestoreRoomAnswer RoomForRestore(std::uint64_t dataBytes, const fs::path& unpackFolder, const fs::path& storeFolder) {
    const DiskOfFolder unpack = DiskOf(unpackFolder);
    const DiskOfFolder store = DiskOf(storeFolder);
    const std::uint64_t storeBytes = StoreBytesForRestore(dataBytes);
    struct Need {
        const DiskOfFolder* disk;
        std::uint64_t bytes;
        const fs::path* folder;
    };
    std::vector<Need> needs;
    if (unpack.known && store.known && unpack.device == store.device)
        needs.push_back(
            {&unpack, storeBytes > UINT64_MAX - dataBytes ? UINT64_MAX : storeBytes + dataBytes, &storeFolder});
    else
        needs = {{&unpack, dataBytes, &unpackFolder}, {&store, storeBytes, &storeFolder}};
    RestoreRoomAnswer answer;
    // Never first: a disk too small for good refuses, whatever another one has free now.
    for (const Need& n : needs) {
        if (!n.disk->known) continue;
        const std::uint64_t whole = Beyond(n.disk->capacity, n.disk->reserve);
        if (n.bytes > whole) return {RestoreRoom::Never, n.bytes, whole, *n.folder};
    }
    for (const Need& n : needs) {
        // A disk whose room cannot be read has none to be counted on: tried again later.
        const std::uint64_t free = n.disk->known ? Beyond(n.disk->available, n.disk->reserve) : 0;
        if (n.bytes > free) return {RestoreRoom::NotNow, n.bytes, free, *n.folder};
    }
    return answer;
}

bool UnpackBackupData(const fs::path& archive, const fs::path& folder, std::uint64_t maxBytes, std::string& why,
                      bool* overLimit) {
    if (overLimit) *overLimit = false;
    const std::vector<std::string> entries = zip::ListEntries(archive, &why);
    // Only an archive holding our one data file is read: anything else in it could land
    // somewhere else or be taken for our data.
    if (entries.size() != 1 || entries[0] != kBackupDataName) {
        if (!entries.empty()) why = AlarmText(alarmtext::kArchiveMoreThan, "it holds more than %1", {kBackupDataName});
        return false;
    }
    // The entry's declared size is the archive's claim: the extraction holds it to that
    // and to the limit, and leaves nothing behind when it stops.
    return zip::ExtractEntry(archive, kBackupDataName, folder, maxBytes, &why, overLimit);
}

RestoreUnpack UnpackForRestore(const fs::path& archive, const fs::path& folder, bool depths) {
    RestoreUnpack out;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Read from a copy of ours: the original may be changed or taken away meanwhile.
    const fs::path copy = folder / kObjectArchiveName;
    fs::remove(copy, ec);
    fs::copy_file(archive, copy, fs::copy_options::overwrite_existing, ec);
    bool overLimit = false;
    std::uint64_t limit = BackupUnpackLimit(folder);
    if (depths) limit = std::min(limit, kMaxDepthDumpBytes);
    const bool unpacked = !ec && UnpackBackupData(copy, folder, limit, out.why, &overLimit);
    if (ec) out.why = AlarmText(alarmtext::kArchiveNotCopied, "the archive cannot be copied: %1", {ec.message()});
    fs::remove(copy, ec);
    if (unpacked) {
        out.dataFile = folder / kBackupDataName;
    } else if (overLimit) {
        out.refusal = Printf("Error un-zip ! The data is larger than the %llu MB a restore may take here.",
                             static_cast<unsigned long long>(limit >> 20));
    } else {
        out.refusal = "Error un-zip !";
    }
    return out;
}

BlockRead DecodeBackupBlock(const std::string& data, std::size_t& offset, BackupBlock& block) {
    if (offset >= data.size()) return BlockRead::End;
    std::size_t at = offset;
    block = BackupBlock{};
    if (!Take(data, at, block.header)) return BlockRead::Truncated;
    if (block.header.type == 0 || block.header.type > 10) return BlockRead::BadType;
    const bool summed = IsCheckSummedBlock(block.header);
    if (BlockHasPoints(block.header.type)) {
        for (std::uint16_t i = 0; i < block.header.count; ++i) {
            MarinerObjectPoint p{};
            if (!Take(data, at, p)) return BlockRead::Truncated;
            block.points.push_back(p);
            if (summed) {
                std::string text;
                const TextRead r = TakeText(data, at, text);
                if (r != TextRead::Ok) return r == TextRead::TooLong ? BlockRead::TextTooLong : BlockRead::Truncated;
                block.pointTexts.push_back(std::move(text));
            }
        }
    }
    if (!(summed && block.header.type == kObjectRoute)) {
        const TextRead r = TakeText(data, at, block.objectText);
        if (r != TextRead::Ok) return r == TextRead::TooLong ? BlockRead::TextTooLong : BlockRead::Truncated;
    }
    if (summed && !Take(data, at, block.checkValue)) return BlockRead::Truncated;
    offset = at;
    return BlockRead::Ok;
}

std::size_t DepthDumpRecordLength(const std::string& data) {
    const std::size_t n = data.size();
    const bool fits10 = n % 10 == 0;
    const bool fits14 = n % 14 == 0;
    if (fits10 && !fits14) return 10;
    if (fits14 && !fits10) return 14;
    // Both lengths divide the size (or neither does): the reading with fewer implausible
    // records wins, the writer's own 10 bytes on a tie.
    return ImplausibleRecords(data, 14) < ImplausibleRecords(data, 10) ? 14 : 10;
}

std::vector<DumpedSounding> ReadDepthDump(const std::string& data) {
    const std::size_t length = DepthDumpRecordLength(data);
    std::vector<DumpedSounding> out;
    for (std::size_t at = 0; at + length <= data.size(); at += length) {
        DumpedSounding s;
        std::memcpy(&s.lon, data.data() + at, 4);
        std::memcpy(&s.lat, data.data() + at + 4, 4);
        std::memcpy(&s.depthDm, data.data() + at + 8, 2);
        out.push_back(s);
    }
    return out;
}

int LastPointNumber(MarinerObjectStore& store, std::uint32_t id) {
    const std::vector<MarinerObjectPoint> points = store.ReadPoints(id);
    int n = 0;
    for (const MarinerObjectPoint& p : points) {
        if (p.number == n + 1)
            ++n;
        else if (p.number > n + 1)
            break;
    }
    return n;
}

std::string WriteBackupReportLine(bool displaySelection, std::uint32_t from, std::uint32_t to, std::uint32_t after,
                                  std::uint32_t colourMask) {
    std::string line;
    if (displaySelection) {
        const auto day = [](std::uint32_t t, const char* format) {
            const QDate d = LocalDate(static_cast<std::time_t>(t));
            return Printf(format, d.day(), d.month(), d.year());
        };
        line += day(from, "%02d/%02d-%d->");
        line += day(to, "%02d/%02d-%d");
        line += day(after, "+%02d/%02d-%d");
        static const char* const kColours[] = {",red", ",blue", ",green", ",yellow", ",violet", ",black"};
        for (int bit = 0; bit < 6; ++bit)
            if ((colourMask & (1u << bit)) != 0) line += kColours[bit];
    }
    return line + "\n";
}

bool StoreImportedObject(MarinerObjectStore& store, MarinerObjectHeader& header, int idClass,
                         const DataCopyInputs& inputs, DataCopyHost& host, bool& yesToAll, bool& noToAll,
                         const std::vector<MarinerObjectPoint>& points, const ReceivedJudgement* judged,
                         bool* replaced) {
    if (replaced != nullptr) *replaced = false;
    MarinerObjectHeader stored{};
    if (store.IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(header.type, header.startLat, header.startLon), &stored,
                                 sizeof stored) == ctree::kOk) {
        if (stored.time == header.time) {
            // Start and time alone do not make the same object: a cut copy left by a stopped
            // restore is completed, another object of that start is kept beside it.
            std::uint32_t cutCopy = 0;
            MarinerObjectStore::ReceivedPlace place = MarinerObjectStore::ReceivedPlace::Free;
            if (judged != nullptr) {
                place = judged->place;
                cutCopy = judged->cutCopyId;
                if (place == MarinerObjectStore::ReceivedPlace::Free) header.startLat = judged->startLat;
            } else {
                place = store.PlaceReceivedObject(header, points, cutCopy);
            }
            switch (place) {
                case MarinerObjectStore::ReceivedPlace::Present:
                    return false;
                case MarinerObjectStore::ReceivedPlace::Full:
                    Trace("No free start beside object " + std::to_string(stored.id) + ": object not stored");
                    return false;
                case MarinerObjectStore::ReceivedPlace::CutCopy:
                    store.DeleteObject(header.type, cutCopy);
                    break;
                case MarinerObjectStore::ReceivedPlace::Free:
                    break;
            }
        } else {
            if (header.time < stored.time) {
                if (noToAll) return false;
                if (!yesToAll) {
                    const ReplaceAnswer a = host.askReplace ? host.askReplace(stored, header) : ReplaceAnswer::No;
                    if (a == ReplaceAnswer::NoToAll) noToAll = true;
                    if (a == ReplaceAnswer::YesToAll) yesToAll = true;
                    if (a == ReplaceAnswer::No || a == ReplaceAnswer::NoToAll) return false;
                }
            }
            store.DeleteObject(stored.type, stored.id);
            if (replaced != nullptr) *replaced = true;
        }
    }
    if (idClass > 0) {
        const std::uint32_t id = store.AllocateObjectId(idClass);
        if (id == 0) return false;
        header.id = id;
    }
    if (idClass == kObjectRoute && inputs.routeReplication && header.colour == kRouteColourOrdinary) {
        header.colour = kRouteColourChanged;
        if (host.setTransferCountdown) host.setTransferCountdown(30);
    }
    return store.AddHeader(header) == IMarinerStore::AddResult::Added;
}

bool StoreTransferredObject(MarinerObjectStore& store, MarinerObjectHeader& header) {
    MarinerObjectHeader stored{};
    if (store.IdFile().ReadByKey(kIdByTypeIndex, TypeIdKey(header.type, header.id), &stored, sizeof stored) ==
        ctree::kOk)
        store.DeleteObject(stored.type, stored.id);
    header.colour = kRouteColourInStep;
    return store.AddHeader(header) == IMarinerStore::AddResult::Added;
}

bool StoreReceivedRoute(MarinerObjectStore& store, const BackupBlock& route, const DataCopyHost& host) {
    MarinerObjectHeader h = route.header;
    if (h.type != kObjectRoute || !IsCheckSummedBlock(h) || h.id == 0) return false;
    const std::uint32_t blockId = h.id;
    if (!StoreTransferredObject(store, h)) return false;
    for (std::size_t i = 0; i < route.points.size(); ++i) {
        MarinerObjectPoint p = route.points[i];
        p.id = h.id;
        store.WritePoint(p);
        if (i < route.pointTexts.size() && !route.pointTexts[i].empty())
            store.WriteText(h.id, p.number, route.pointTexts[i]);
    }
    // The acknowledgement names the block's own id: the one the other station marks as in step.
    if (host.sendNotify) host.sendNotify(Printf("$PZNQZ,8,%u\r\n", blockId));
    return true;
}

namespace {

struct CopyRun {
    MarinerObjectStore& store;
    const DataCopyOptions& o;
    const DataCopyInputs& in;
    DataCopyHost& host;
    DataCopyResult r;
    fs::path temp;
    fs::path dataFile;
    bool yesToAll = false, noToAll = false;
    // The archive or its data was refused as a whole (not ours, too large, not a backup).
    bool refused = false;

    // Why an object of the archive was not stored: the same object is stored already, a
    // newer one at its place was kept, or the store could not take it (an error: the
    // archive was not stored whole).
    void NoteNotTaken(const MarinerObjectHeader& h, const std::optional<ReceivedJudgement>& judged) {
        if (judged && judged->place == MarinerObjectStore::ReceivedPlace::Present) {
            ++r.alreadyPresent;
            return;
        }
        MarinerObjectHeader stored{};
        if (store.IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(h.type, h.startLat, h.startLon), &stored,
                                     sizeof stored) == ctree::kOk &&
            stored.time > h.time) {
            ++r.refused;
            return;
        }
        Trace("Object " + std::to_string(h.id) + " could not be stored");
        ++r.errors;
    }

    bool TakeForBackup(MarinerObjectHeader& h) {
        const std::uint32_t copyFrom = CopyFromTime(in);
        switch (h.type) {
            case kObjectTrack:
                if (!o.tracks) return false;
                if (o.displaySelection)
                    return InTimeFilter(h.time, in.trackFrom, in.trackTo, in.trackAfter) || store.IsSelected(h.id);
                return h.time >= copyFrom;
            case kObjectRoute:
                if (!o.routes) return false;
                if (o.displaySelection) {
                    if (h.id != in.currentRouteId) return false;
                    if (o.transfer) h.colour = kRouteColourChanged;
                    return true;
                }
                if (o.transfer) return h.colour == kRouteColourChanged;
                return h.time >= copyFrom;
            case kObjectSymbol:
            default: {
                const bool symbol = h.type == kObjectSymbol;
                if (symbol ? !o.symbols : !o.lines) return false;
                if (o.displaySelection) {
                    const std::uint32_t bit = (static_cast<std::uint32_t>(h.colour) - 1u) % 32u;
                    return (in.objectColourMask & (1u << bit)) != 0 &&
                           InTimeFilter(h.time, in.objectFrom, in.objectTo, in.objectAfter);
                }
                return h.time >= copyFrom;
            }
        }
    }

    bool WriteObjects() {
        std::string out;
        std::vector<MarinerObjectHeader> headers;
        MarinerObjectHeader h{};
        ctree::KeyedFile& ids = store.IdFile();
        for (int rc = ids.First(kIdByTypeIndex, &h, sizeof h); rc == ctree::kOk;
             rc = ids.Next(kIdByTypeIndex, &h, sizeof h))
            headers.push_back(h);
        std::vector<MarinerObjectHeader> written;
        for (MarinerObjectHeader header : headers) {
            if (o.limitedArea && !InObjectArea(header, in)) continue;
            const bool known = header.type == kObjectTrack || header.type == kObjectRoute ||
                               header.type == kObjectSymbol || IsLineLike(header.type);
            if (!known) {
                // A backup never deletes: an object of a type we do not know is left alone.
                ++r.errors;
                Trace("Object " + std::to_string(header.id) + " of unknown type " + std::to_string(header.type) +
                      " skipped");
                continue;
            }
            if (!TakeForBackup(header)) continue;
            BackupBlock block;
            block.header = header;
            if (BlockHasPoints(header.type)) {
                std::vector<MarinerObjectPoint> points = store.ReadPoints(header.id);
                if (header.type == kObjectRoute) {
                    const int last = LastPointNumber(store, header.id);
                    std::erase_if(points,
                                  [last](const MarinerObjectPoint& p) { return p.number < 1 || p.number > last; });
                }
                block.points = std::move(points);
            }
            if (IsCheckSummedBlock(header)) {
                for (const MarinerObjectPoint& p : block.points)
                    block.pointTexts.push_back(store.ReadText(header.id, p.number));
            }
            block.objectText = store.ReadText(header.id, 0);
            out += EncodeBackupBlock(block);
            switch (header.type) {
                case kObjectTrack:
                    ++r.tracks;
                    break;
                case kObjectRoute:
                    ++r.routes;
                    break;
                case kObjectSymbol:
                    ++r.symbols;
                    break;
                default:
                    ++r.lines;
                    break;
            }
            // A route written for the other station waits for its acknowledgement.
            if (o.transfer && header.type == kObjectRoute) {
                MarinerObjectHeader marked{};
                if (store.ReadHeader(header.id, marked) && marked.colour != kRouteColourChanged) {
                    marked.colour = kRouteColourChanged;
                    store.RewriteHeader(marked);
                }
            }
            written.push_back(header);
        }
        std::ofstream file(dataFile, std::ios::binary | std::ios::trunc);
        if (!file) {
            Trace("The data file cannot be created: " + dataFile.string());
            return false;
        }
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        file.close();
        if (!file) return false;
        if (o.deleteRun)
            for (const MarinerObjectHeader& w : written) store.DeleteObject(w.type, w.id);
        return true;
    }

    fs::path ReportPath(const fs::path& target) const {
        std::string s = target.string();
        if (s.size() >= 3) s.replace(s.size() - 3, 3, "txt");
        return s;
    }

    void WriteReport(const fs::path& target) {
        const fs::path report = ReportPath(target);
        const std::time_t now = host.now ? host.now() : std::time(nullptr);
        std::string text = Printf("%s: \n--> %s", ("Zavivu ECS backup " + LongDateText(LocalDate(now))).c_str(),
                                  report.string().c_str());
        text += "\n";
        if (o.limitedArea) {
            text +=
                Printf("%s - %s\n", FormatLatLon(in.southLat, false).c_str(), FormatLatLon(in.northLat, false).c_str());
            text += Printf("%s - %s\n", FormatLatLon(in.westLon, true).c_str(), FormatLatLon(in.eastLon, true).c_str());
        }
        if (!o.displaySelection) {
            const double date = in.copyFromDate;
            // The pickers' "no limit" is a date of 1980: the report says what it means.
            if (!(date > kNoLimitDateValue))
                text += "\nAll, with no date limit\n\n";
            else
                text +=
                    Printf("\nAll after %s\n\n", LongDateText(DateOfDays(static_cast<int>(std::floor(date)))).c_str());
        }
        if (o.tracks)
            text +=
                Printf("%d tracks, ", r.tracks) +
                WriteBackupReportLine(o.displaySelection, in.trackFrom, in.trackTo, in.trackAfter, in.trackColourMask);
        if (o.routes) {
            if (o.displaySelection && r.routes == 1)
                text += Printf("1 route %s\n", in.currentRouteName.c_str());
            else
                text += Printf("%d routes\n", r.routes);
        }
        const std::string objectLine =
            WriteBackupReportLine(o.displaySelection, in.objectFrom, in.objectTo, in.objectAfter, in.objectColourMask);
        if (o.symbols) text += Printf("%d symbols, ", r.symbols) + objectLine;
        if (o.lines) text += Printf("%d lines, ", r.lines) + objectLine;
        if (o.depths) text += Printf("%d depths", r.depths);
        text.push_back('\0');
        // A report that cannot be written leaves the previous one.
        QSaveFile file(QString::fromStdString(report.string()));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.commit())
            Trace("The report cannot be written: " + report.string());
    }

    bool Pack() {
        const fs::path archive = temp / (o.depths ? kDepthArchiveName : kObjectArchiveName);
        std::error_code ec;
        fs::remove(archive, ec);
        if (o.depths) {
            std::error_code sizeError;
            const auto size = fs::file_size(dataFile, sizeError);
            r.depths = sizeError ? 0 : static_cast<int>(size / 10);
        }
        std::string why;
        if (!zip::PackFile(archive, dataFile, kBackupDataName, &why)) {
            Trace("Packing failed: " + why);
            return false;
        }
        const fs::path target = o.deleteRun ? in.workingFolder / "data" / "deleted.zip" : in.file;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(archive, target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Trace("The archive cannot be copied to " + target.string() + ": " + ec.message());
            return false;
        }
        WriteReport(target);
        return true;
    }

    // The archive's one entry into Temp (unless a worker has unpacked it already); false
    // (with the box) when the archive is not one of ours.
    bool Unpack() {
        if (!in.unpackedData.empty() && in.unpackRefusal.empty()) {
            dataFile = in.unpackedData;
            return true;
        }
        std::string refusal = in.unpackRefusal;
        if (refusal.empty()) {
            RestoreUnpack unpacked = UnpackForRestore(in.file, temp, o.depths);
            if (!unpacked.dataFile.empty()) return true;
            Trace("Archive refused: " + unpacked.why);
            refusal = std::move(unpacked.refusal);
        }
        refused = true;
        ++r.errors;
        Show(host, "ZAVIVUV.DAT", refusal, true);
        return false;
    }

    void RestoreDepths(const std::string& data) {
        if (host.beginDepthImport) host.beginDepthImport();
        for (const DumpedSounding& s : ReadDepthDump(data)) {
            if (o.limitedArea &&
                (s.lat < in.soundSouth || s.lat > in.soundNorth || s.lon < in.soundWest || s.lon > in.soundEast))
                continue;
            const bool taken = host.addDepthSounding && host.addDepthSounding(s.lon, s.lat, s.depthDm * 0.1f);
            if (taken)
                ++r.depths;
            else
                ++r.errors;
        }
    }

    bool KindTicked(std::uint16_t type) const {
        if (type == kObjectTrack) return o.tracks;
        if (type == kObjectRoute) return o.routes;
        if (type == kObjectSymbol) return o.symbols;
        return o.lines;
    }

    // The object being written: its transaction stays open until its last point is in,
    // so that it is stored whole or not at all whatever stops the program meanwhile.
    struct Pending {
        BackupBlock block;
        std::uint32_t blockId = 0;
        std::size_t nextPoint = 0;
        bool summed = false, summedRoute = false;
        bool whole = true;      // every record written so far was taken
        bool replaced = false;  // it replaces a stored object of another time
    };
    std::optional<Pending> pending{};
    // A block read and found fit to store, whose place beside the stored objects is being
    // judged: comparing it with a long stored track takes several pieces.
    struct Judging {
        BackupBlock block;
        std::unique_ptr<MarinerObjectStore::ReceivedPlacement> placement;  // null: nothing to judge
    };
    std::optional<Judging> judging{};
    bool objectsEnded = false;
    // The store refused a write for want of room on its disk: the restore stops there
    // rather than try each object left in vain.
    bool noRoom = false;
    // An archive of the other station is restored in one undoable transaction (each object
    // a nested one): on a full disk it is undone whole and waits to be redone, as if it
    // had never started. Its acknowledgements go once it is kept.
    bool undoable = false;
    std::vector<std::uint32_t> acknowledgements;
    std::uint64_t roomRefusalsBefore = store.IdFile().RoomRefusals();

    bool OutOfRoom() {
        if (store.IdFile().RoomRefusals() != roomRefusalsBefore) noRoom = true;
        return noRoom;
    }

    // Ends the restore at a block that is not ours, with the officer's box; always false.
    bool Refuse(const std::string& caption, const std::string& text) {
        refused = true;
        ++r.errors;
        Show(host, caption, text, true);
        objectsEnded = true;
        return false;
    }

    // Reads the next block; true when it is to be stored (`judging` set), false when the
    // data has ended or the block is skipped.
    bool ReadObject(BlockFileReader& reader) {
        BackupBlock block;
        const BlockRead read = reader.Next(block);
        if (read == BlockRead::End) {
            objectsEnded = true;
            return false;
        }
        if (read == BlockRead::BadType)
            return Refuse("Check file !",
                          LanguageTextOr(langtext::kUnknownRecord, "The file holds a record of unknown kind."));
        if (read == BlockRead::TextTooLong) return Refuse("zavivuv.dat", "Error info-len !");
        if (read == BlockRead::Truncated) {
            Trace("The last block is cut off: not restored");
            ++r.errors;
            objectsEnded = true;
            return false;
        }
        MarinerObjectHeader& h = block.header;
        if (h.type == 4) {
            ++r.errors;
            return false;
        }
        if ((o.limitedArea && !InObjectArea(h, in)) || h.colour == 0 || !KindTicked(h.type)) return false;
        const bool summed = IsCheckSummedBlock(h);
        const bool summedRoute = summed && h.type == kObjectRoute;
        // The whole block is checked before any of it is stored.
        if (summed && block.checkValue != BlockCheckValue(block)) {
            Trace("Block of object " + std::to_string(h.id) + " fails its check value: nothing of it stored");
            ++r.errors;
            return false;
        }
        const std::uint32_t blockId = h.id;
        if (summedRoute && in.stationArrival && h.colour == kRouteColourChanged && blockId != 0 &&
            blockId == in.primaryRouteId) {
            // The monitored route is not replaced behind the navigator's back.
            if (host.holdPrimaryReplace) {
                Trace("Received route " + std::to_string(blockId) + " held for the navigator: it is monitored");
                host.holdPrimaryReplace(block);
                return false;
            }
            const bool yes = host.confirmPrimaryReplace && host.confirmPrimaryReplace(h);
            if (!yes) {
                Trace("Received route " + std::to_string(blockId) + " not taken: the navigator kept the primary route");
                return false;
            }
        }
        judging = Judging{std::move(block), nullptr};
        // A route of the other station replaces its own version by id: nothing to judge.
        const MarinerObjectHeader& received = judging->block.header;
        if (summedRoute && received.colour == kRouteColourChanged && in.stationArrival) return true;
        MarinerObjectHeader stored{};
        if (store.IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(received.type, received.startLat, received.startLon),
                                     &stored, sizeof stored) == ctree::kOk &&
            stored.time == received.time)
            judging->placement =
                std::make_unique<MarinerObjectStore::ReceivedPlacement>(store, received, judging->block.points);
        return true;
    }

    // Stores the header of the judged block (the transaction begun); false when it is not
    // stored.
    bool StoreObject() {
        Judging j = std::move(*judging);
        judging.reset();
        std::optional<ReceivedJudgement> judged;
        if (j.placement)
            judged = ReceivedJudgement{j.placement->Place(), j.placement->CutCopyId(), j.placement->StartLat()};
        const ReceivedJudgement* given = judged ? &*judged : nullptr;
        BackupBlock& block = j.block;
        MarinerObjectHeader& h = block.header;
        const bool summed = IsCheckSummedBlock(h);
        const bool summedRoute = summed && h.type == kObjectRoute;
        const std::uint32_t blockId = h.id;
        const MarinerObjectHeader received = h;
        if (store.IdFile().Begin() != ctree::kOk) {
            Trace("Object " + std::to_string(blockId) + " not stored: the store takes no change");
            ++r.errors;
            return false;
        }
        bool stored = false, replaced = false;
        if (summedRoute) {
            if (h.colour == kRouteColourChanged && in.stationArrival) {
                stored = StoreTransferredObject(store, h);
            } else {
                MarinerObjectHeader copy = h;
                stored =
                    StoreImportedObject(store, copy, 0, in, host, yesToAll, noToAll, block.points, given, &replaced);
                if (!stored) {
                    copy = block.header;
                    stored = StoreImportedObject(store, copy, kObjectRoute, in, host, yesToAll, noToAll, block.points,
                                                 given, &replaced);
                }
                if (stored) h = copy;
            }
        } else if (h.type == kObjectRoute) {
            const bool replicated = in.routeReplication && (h.id < 1000 || (h.id > 99000 && h.id < 110000));
            stored = StoreImportedObject(store, h, replicated ? kObjectRoute : kIdClassImported, in, host, yesToAll,
                                         noToAll, block.points, given, &replaced);
        } else {
            stored = StoreImportedObject(store, h, kIdClassImported, in, host, yesToAll, noToAll, block.points, given,
                                         &replaced);
        }
        if (!stored) {
            // Whatever the refusal changed (a stored object deleted for it) goes back.
            store.IdFile().Rollback();
            NoteNotTaken(received, judged);
            return false;
        }
        pending = Pending{std::move(block), blockId, 0, summed, summedRoute, true, replaced};
        return true;
    }

    // Writes points of the pending object until `deadline`; true when all are in.
    bool WritePoints(std::chrono::steady_clock::time_point deadline) {
        Pending& p = *pending;
        const MarinerObjectHeader& h = p.block.header;
        // At least one point each time: a piece that ends at its first point never moves on.
        for (std::size_t written = 0; p.nextPoint < p.block.points.size(); ++p.nextPoint, ++written) {
            if ((written & 63) == 0 && written > 0 && std::chrono::steady_clock::now() >= deadline) return false;
            MarinerObjectPoint point = p.block.points[p.nextPoint];
            point.id = h.id;
            p.whole = store.WritePoint(point) && p.whole;
            if (!p.whole) return true;  // the object goes back whole: no point in writing on
            if (p.summed && p.nextPoint < p.block.pointTexts.size() && !p.block.pointTexts[p.nextPoint].empty())
                p.whole = store.WriteText(h.id, point.number, p.block.pointTexts[p.nextPoint]) == ctree::kOk && p.whole;
        }
        return true;
    }

    // Commits the pending object and says so: counted, acknowledged to the other station.
    // False when the object was not stored.
    bool FinishObject() {
        Pending p = std::move(*pending);
        pending.reset();
        const MarinerObjectHeader& h = p.block.header;
        if (!p.summedRoute && !p.block.objectText.empty())
            p.whole = store.WriteText(h.id, 0, p.block.objectText) == ctree::kOk && p.whole;
        if (!p.whole) {
            store.IdFile().Rollback();
        } else if (store.IdFile().Commit() != ctree::kOk) {
            p.whole = false;
        }
        if (!p.whole) {
            Trace("Object " + std::to_string(p.blockId) + " not stored: the store refused a record of it");
            ++r.errors;
            return false;
        }
        r.lastStoredId = h.id;
        if (p.replaced) ++r.replaced;
        switch (h.type) {
            case kObjectTrack:
                ++r.tracks;
                break;
            case kObjectRoute:
                ++r.routes;
                break;
            case kObjectLine:
            case kObjectZone:
            case kObjectField:
                ++r.lines;
                break;
            case kObjectSymbol:
                ++r.symbols;
                break;
            default:
                break;
        }
        if (p.summed) {
            // Acknowledged once it is on disk; the acknowledgement names the block's own
            // id: the one the other station marks as in step.
            if (undoable)
                acknowledgements.push_back(p.blockId);
            else if (host.sendNotify)
                host.sendNotify(Printf("$PZNQZ,8,%u\r\n", p.blockId));
            // Either route buffer's notice is worded from the language in use.
            const std::string replaced =
                LanguageTextOr(langtext::kPrimaryRouteReplaced, "The data read back replaces this route.");
            if (h.id == in.primaryRouteId && in.primaryRouteId != 0)
                Show(host, "Warning Primary Route!", replaced, false);
            else if (h.id == in.secondaryRouteId && in.secondaryRouteId != 0)
                Show(host, "Warning Secondary Route!", replaced, false);
        }
        return true;
    }

    // Restores objects until `deadline` (at least one point or block each time); true when
    // the data has ended.
    bool RestoreObjects(BlockFileReader& reader, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (!pending) {
                if (!judging) {
                    if (objectsEnded) return true;
                    if (!ReadObject(reader)) {
                        if (objectsEnded) return true;
                        if (std::chrono::steady_clock::now() >= deadline) return false;
                        continue;
                    }
                }
                if (judging->placement && !judging->placement->Step(deadline)) return false;
                if (!StoreObject()) {
                    if (OutOfRoom()) return objectsEnded = true;
                    if (std::chrono::steady_clock::now() >= deadline) return false;
                    continue;
                }
            }
            if (!WritePoints(deadline)) return false;
            if (!FinishObject() && OutOfRoom()) return objectsEnded = true;
            if (std::chrono::steady_clock::now() >= deadline) return objectsEnded;
        }
    }

    // A restore stopped before its end (the program closing) leaves the object it was
    // writing out; an undoable one leaves everything out (its archive is redone).
    void Abandon() {
        judging.reset();
        // The set's end is a change of its own: made in a piece of it.
        if (undoable && store.IdFile().ResumeUndoable() != ctree::kOk) {
            // Left to the store: an unfinished set is undone when it is next opened.
            Trace("The restore is left unfinished; the store undoes it when it is next opened");
            return;
        }
        if (pending) {
            pending.reset();
            store.IdFile().Rollback();
        }
        if (undoable) {
            undoable = false;
            store.IdFile().Rollback();
        }
    }

    // The end of an undoable restore: kept whole, or (out of room) undone whole. Then the
    // routes kept are acknowledged.
    void EndUndoable() {
        static constexpr char kUndoneForRoom[] =
            "The store's disk is full: nothing of the archive was kept; it is restored again when there is room";
        if (!undoable) return;
        ctree::KeyedFile& file = store.IdFile();
        // An object still being written (the restore stopped within it) goes first.
        judging.reset();
        if (pending) {
            pending.reset();
            file.Rollback();
        }
        undoable = false;
        if (noRoom) {
            file.Rollback();
            Trace(kUndoneForRoom);
        } else if (file.Commit() != ctree::kOk) {
            if (OutOfRoom()) {
                noRoom = true;
                Trace(kUndoneForRoom);
            } else {
                // Nothing of it stayed: each object taken is one not stored.
                Trace("The store refused the restore as a whole");
                r.errors += r.tracks + r.routes + r.symbols + r.lines;
                r.tracks = r.routes = r.symbols = r.lines = r.replaced = 0;
            }
        }
        if (noRoom) {
            r.tracks = r.routes = r.symbols = r.lines = r.replaced = r.errors = 0;
            r.lastStoredId = 0;
            acknowledgements.clear();
        }
        for (std::uint32_t id : acknowledgements)
            if (host.sendNotify) host.sendNotify(Printf("$PZNQZ,8,%u\r\n", id));
        acknowledgements.clear();
    }
};

}  // namespace

struct BackupRestoreRun::State {
    State(MarinerObjectStore& store, const DataCopyOptions& options, const DataCopyInputs& inputs,
          const DataCopyHost& host)
        : options(options), inputs(inputs), host(host), run{store, this->options, this->inputs, this->host, {}, {},
                                                            {}} {
        // A box of the restore runs the event loop: what the officer saves meanwhile is
        // stored on its own, outside the restore's set.
        const auto outsideTheSet = [this](auto ask) {
            return [this, ask](auto&&... args) {
                ctree::KeyedFile& file = run.store.IdFile();
                if (run.undoable) file.PauseUndoable();
                auto answer = ask(std::forward<decltype(args)>(args)...);
                if (run.undoable && file.UndoablePaused() && file.ResumeUndoable() != ctree::kOk)
                    Trace("The restore's set cannot go on after a box");
                return answer;
            };
        };
        if (this->host.askReplace) this->host.askReplace = outsideTheSet(this->host.askReplace);
        if (this->host.askYesNo) this->host.askYesNo = outsideTheSet(this->host.askYesNo);
        if (this->host.confirmPrimaryReplace)
            this->host.confirmPrimaryReplace = outsideTheSet(this->host.confirmPrimaryReplace);
    }
    DataCopyOptions options;
    DataCopyInputs inputs;
    DataCopyHost host;
    CopyRun run;
    std::unique_ptr<BlockFileReader> reader;  // set while objects are restored
    std::uint64_t dataBytes = 0;
    bool started = false, ended = false;

    // Everything before the object restore, and every copy that is not one (a backup, a
    // depth restore, a list file): run whole. False when the run has ended.
    bool Start();
    void End();
};

bool BackupRestoreRun::State::Start() {
    CopyRun& c = run;
    c.temp = inputs.workingFolder / "Temp";
    c.dataFile = c.temp / kBackupDataName;
    std::error_code ec;
    fs::create_directories(c.temp, ec);
    // Old temporary files go; a depth dump the data page has just written stays.
    const bool keepDump = options.depths && (options.write || options.deleteRun);
    for (const auto& entry : fs::directory_iterator(c.temp, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zavivu", 0) != 0) continue;
        if (keepDump && name == kBackupDataName) continue;
        fs::remove(entry.path(), ec);
    }
    if (!options.tracks && !options.routes && !options.symbols && !options.lines && !options.depths) return false;
    if (options.deleteRun) options.write = true;
    if (options.write) {
        const std::string target = inputs.file.string();
        if (!options.deleteRun && target.find(".zip") == std::string::npos && target.find(".ZIP") == std::string::npos)
            return false;
        std::error_code existsError;
        if (options.askOverwrite && !options.deleteRun && fs::exists(inputs.file, existsError)) {
            const bool yes =
                host.askYesNo &&
                host.askYesNo(inputs.file.string(),
                              LanguageTextOr(langtext::kBackupExists, "The backup file exists already.\nReplace it?"));
            if (!yes) return false;
        }
        bool written = true;
        if (!options.depths) written = c.WriteObjects();
        if (written) c.Pack();
        End();
        return false;
    }
    const bool list = inputs.file.extension() == ".lst" || inputs.file.extension() == ".LST";
    if (list) {
        if (host.importListFile)
            host.importListFile(options, inputs, c.r);
        else
            Trace("No list-file import for " + inputs.file.string());
    } else if (c.Unpack()) {
        auto objects = std::make_unique<BlockFileReader>(c.dataFile);
        std::string data;
        if (!objects->IsOpen() || (options.depths && !ReadWholeFile(c.dataFile, data))) {
            c.refused = true;
            ++c.r.errors;
            Show(host, "Zavivu backup diskette", "No data available !", true);
        } else if (options.depths) {
            c.RestoreDepths(data);
        } else {
            std::error_code sizeError;
            dataBytes = fs::file_size(c.dataFile, sizeError);
            reader = std::move(objects);
            c.roomRefusalsBefore = c.store.IdFile().RoomRefusals();
            if (inputs.stationArrival) {
                c.undoable = c.store.IdFile().BeginUndoable() == ctree::kOk;
                if (!c.undoable && c.OutOfRoom()) {
                    // No room for the set's undo journal, or an earlier restore not yet
                    // undone for want of room: this one waits.
                    Trace("The restore waits: the store's disk has no room for its undo");
                    End();
                    return false;
                }
                if (!c.undoable) Trace("The restore runs without undo: the store is within a change already");
            }
            return true;
        }
    }
    End();
    return false;
}

void BackupRestoreRun::State::End() {
    ended = true;
    reader.reset();
    run.EndUndoable();
    std::error_code ec;
    if (!options.write) {
        // The unpacked data is a working copy: nothing of it stays in Temp.
        fs::remove(run.dataFile, ec);
    }
    DataCopyResult& r = run.r;
    if (!options.transfer && !inputs.stationArrival) {
        if (options.depths)
            r.closingText = Printf("depths:%d error:%d", r.depths, r.errors);
        else
            r.closingText = Printf("tracks:%d routes:%d symbols:%d lines:%d error:%d", r.tracks, r.routes, r.symbols,
                                   r.lines, r.errors);
        r.closingText += NotTakenText(r);
        if (!options.deleteRun) Show(host, "Transferred", DataCopySentence(r, options.depths, options.write), false);
    } else if (inputs.stationArrival && !run.refused && !run.noRoom && (r.errors > 0 || r.replaced > 0)) {
        // Nothing received is dropped, and nothing stored is replaced, without a word.
        const std::string notStored = std::to_string(r.errors), replaced = std::to_string(r.replaced);
        std::string text;
        if (r.errors > 0 && r.replaced > 0)
            text = AlarmText(alarmtext::kArchiveNotStoredAndReplaced,
                             "%1 object(s) of the archive not stored, %2 stored object(s) replaced",
                             {notStored, replaced});
        else if (r.errors > 0)
            text =
                AlarmText(alarmtext::kArchiveObjectsNotStored, "%1 object(s) of the archive not stored", {notStored});
        else
            text = AlarmText(alarmtext::kArchiveObjectsReplaced, "%1 stored object(s) replaced", {replaced});
        Show(host, kBackupDataName, text, r.errors > 0);
    }
    // A restore refused as a whole did not run; one that ran may still count errors.
    r.ok = !run.refused && !run.noRoom;
    r.noRoom = run.noRoom;
    // A transfer to the other station runs from the housekeeping tick, not from the page.
    if (!options.deleteRun && !options.transfer && host.pointerToChart) host.pointerToChart();
}

BackupRestoreRun::BackupRestoreRun(MarinerObjectStore& store, const DataCopyOptions& options,
                                   const DataCopyInputs& inputs, const DataCopyHost& host)
    : s_(std::make_unique<State>(store, options, inputs, host)) {}

BackupRestoreRun::~BackupRestoreRun() {
    if (!s_->ended) s_->run.Abandon();
}

bool BackupRestoreRun::Step(std::chrono::milliseconds budget) {
    State& s = *s_;
    if (s.ended) return true;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (!s.started) {
        s.started = true;
        if (!s.Start()) {
            s.ended = true;
            return true;
        }
    }
    // The restore's changes go into the store as pieces of its undoable set: between the
    // pieces, the officer's own saves are stored on their own, never undone with it.
    ctree::KeyedFile& file = s.run.store.IdFile();
    if (s.run.undoable && file.ResumeUndoable() != ctree::kOk) return false;
    if (s.run.RestoreObjects(*s.reader, deadline)) s.End();
    if (!s.ended && s.run.undoable && file.PauseUndoable() != ctree::kOk) {
        // The piece was refused: the restore is undone whole.
        s.run.OutOfRoom();
        file.ResumeUndoable();
        s.End();
    }
    return s.ended;
}

double BackupRestoreRun::Progress() const {
    const State& s = *s_;
    if (s.ended) return 1.0;
    if (!s.reader || s.dataBytes == 0) return 0.0;
    return std::min(1.0, static_cast<double>(s.reader->Consumed()) / static_cast<double>(s.dataBytes));
}

const DataCopyResult& BackupRestoreRun::Result() const { return s_->run.r; }

DataCopyResult BackupRestoreMarinerData(MarinerObjectStore& store, const DataCopyOptions& options,
                                        const DataCopyInputs& inputs, DataCopyHost& host) {
    BackupRestoreRun run(store, options, inputs, host);
    while (!run.Step(std::chrono::hours(1))) {
    }
    return run.Result();
}

DataCopyResult CopyBackupArchive(MarinerObjectStore& store, const fs::path& archive, bool write,
                                 const DataCopyOptions& kinds, double sinceDate, const fs::path& workingFolder) {
    DataCopyOptions options;
    options.write = write;
    options.tracks = kinds.tracks;
    options.routes = kinds.routes;
    options.symbols = kinds.symbols;
    options.lines = kinds.lines;
    DataCopyInputs inputs;
    inputs.file = archive;
    inputs.workingFolder = workingFolder;
    inputs.copyFromDate = sinceDate;
    DataCopyHost host;
    host.askReplace = [](const MarinerObjectHeader&, const MarinerObjectHeader&) { return ReplaceAnswer::NoToAll; };
    host.askYesNo = [](const std::string&, const std::string&) { return true; };
    std::string failure;
    host.showMessage = [&failure](const std::string& caption, const std::string& text, bool error) {
        Trace(caption + ": " + text);
        if (error) failure = caption + ": " + text;
    };
    DataCopyResult result = BackupRestoreMarinerData(store, options, inputs, host);
    result.failure = failure;
    return result;
}

std::string DataCopySentence(const DataCopyResult& r, bool depths, bool written) {
    std::vector<std::string> taken;
    if (depths) {
        if (r.depths > 0) taken.push_back(CountedText(r.depths, "nd", "%1 depth sounding", "%1 depth soundings"));
    } else {
        if (r.tracks > 0) taken.push_back(CountedText(r.tracks, "n1", "%1 track", "%1 tracks"));
        if (r.routes > 0) taken.push_back(CountedText(r.routes, "n2", "%1 route", "%1 routes"));
        if (r.symbols > 0) taken.push_back(CountedText(r.symbols, "n5", "%1 symbol", "%1 symbols"));
        if (r.lines > 0) taken.push_back(CountedText(r.lines, "n3", "%1 line or area", "%1 lines or areas"));
    }
    std::string list;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) list += i + 1 == taken.size() ? " " + CopyText("and", "and", {}) + " " : ", ";
        list += taken[i];
    }
    std::string text;
    if (written)
        text = taken.empty() ? CopyText("w0", "Nothing was written.", {}) : CopyText("w1", "Wrote %1.", {list});
    else
        text = taken.empty() ? CopyText("r0", "Nothing was read.", {}) : CopyText("r1", "Read %1.", {list});
    if (r.replaced > 0)
        text += " " + CountedText(r.replaced, "r2", "%1 stored object was replaced by its version read now.",
                                  "%1 stored objects were replaced by their versions read now.");
    if (r.alreadyPresent > 0)
        text += " " +
                CountedText(r.alreadyPresent, "r3", "%1 object was stored already.", "%1 objects were stored already.");
    if (r.refused > 0)
        text += " " + CountedText(r.refused, "r4", "%1 object was not stored: the stored version is newer.",
                                  "%1 objects were not stored: the stored versions are newer.");
    if (r.errors > 0)
        text += " " + CountedText(r.errors, "r5", "%1 item of the file could not be read or stored.",
                                  "%1 items of the file could not be read or stored.");
    return text;
}
