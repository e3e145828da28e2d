/*
 * Finds the files of one cell and checks them before they are opened as a chart. Files are read
 * whole into memory and parsed as ISO 8211 records; CheckCellFile then tallies the records by kind
 * and compares the tally with the counts the file states about itself. The catalogue class turns
 * the listed names into upper-case, slash-separated keys in a sorted map, and brings paths on disk
 * to the same form before a look-up. Load has to run before the look-ups, which otherwise find
 * nothing.
 */
#include "platform/chartengine/S57CellFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "platform/chartengine/Iso8211.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

// A file of at most `limit` bytes, or nullopt when it cannot be read.
std::optional<std::string> ReadBytes(const fs::path& file, std::uintmax_t limit) {
    // The size is asked first, so a file over the limit is refused before any of it is loaded.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > limit) return std::nullopt;
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) return std::nullopt;
    return bytes;
}

// Cell files are at most a few megabytes; this only keeps a wrong file from filling memory.
constexpr std::uintmax_t kMaxCellFileBytes = 512u << 20;

// The record kinds a DSSI field counts, in its order.
enum RecordKind { kMeta, kCartographic, kGeo, kCollection, kIsolatedNode, kConnectedNode, kEdge, kFace, kKinds };
// Both tables are indexed by RecordKind, so a change of the enum's order must be made here too.
constexpr std::array<const char*, kKinds> kCountLabels = {"NOMR", "NOCR", "NOGR", "NOLR",
                                                          "NOIN", "NOCN", "NOED", "NOFA"};
constexpr std::array<const char*, kKinds> kKindNames = {"meta",          "cartographic",   "geo",  "collection",
                                                        "isolated node", "connected node", "edge", "face"};

// The kind of a feature record by its object class: the dictionary's class type, else
// the code ranges of the object catalogue (meta 300s, collections 400s, cartographic 500s).
RecordKind FeatureKind(std::int64_t objl) {
    // The range is tested before the cast to 16 bits: 65836 would wrap to 300 and look like a meta
    // class.
    if (objl > 0 && objl < 65536)
        if (const ObjectClassInfo* c = S57Dictionary::Instance().FindClass(static_cast<std::uint16_t>(objl))) {
            switch (c->classType) {
                case 'M':
                    return kMeta;
                case 'C':
                    return kCollection;
                case '$':
                    return kCartographic;
                default:
                    return kGeo;
            }
        }
    if (objl >= 300 && objl < 400) return kMeta;
    if (objl >= 400 && objl < 500) return kCollection;
    if (objl >= 500 && objl < 600) return kCartographic;
    return kGeo;
}

}  // namespace

std::vector<std::pair<int, fs::path>> FindUpdateFiles(const fs::path& baseCell) {
    std::vector<std::pair<int, fs::path>> updates;
    const std::string stem = platform::ToUpperAscii(baseCell.stem().string());
    std::error_code ec;
    fs::path folder = baseCell.parent_path();
    if (folder.empty()) folder = ".";
    // A folder that cannot be listed gives an empty result, not an exception, because each step
    // reports through ec.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        // Four characters are the dot and three digits, so CELL.1 and CELL.0001 are both passed
        // over.
        if (ext.size() != 4 || platform::ToUpperAscii(it->path().stem().string()) != stem) continue;
        if (!std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // Exactly three digits are left here, so stoi cannot throw; 000, the base cell itself, is
        // dropped by the next test.
        const int n = std::stoi(ext.substr(1));
        if (n < 1) continue;
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        updates.emplace_back(n, it->path());
    }
    // Pairs sort by number and then by path, which puts equal numbers side by side for unique and
    // makes the one that is kept predictable.
    std::sort(updates.begin(), updates.end());
    // Two spellings of one number: keep the first, the files are the same update.
    updates.erase(
        std::unique(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        updates.end());
    return updates;
}

// Header fields are filled as they are found, even if the check fails later. Pass a fresh header:
// its update of -1 is what shows further down that UPDN was absent.
bool CheckCellFile(const fs::path& file, CellFileHeader& header, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    const std::string name = file.filename().string();
    auto bytes = ReadBytes(file, kMaxCellFileBytes);
    if (!bytes) {
        *error = name + " cannot be read";
        return false;
    }
    if (bytes->empty()) {
        *error = name + " is empty";
        return false;
    }
    iso8211::Module module;
    std::string why;
    if (!module.Parse(*bytes, &why)) {
        *error = name + " is damaged: " + why;
        return false;
    }
    std::array<std::int64_t, kKinds> counted{}, found{};
    bool haveCounts = false, haveDsid = false;
    for (const iso8211::Record& r : module.Records()) {
        if (const iso8211::Field* dsid = r.Find("DSID")) {
            haveDsid = true;
            if (auto v = iso8211::Subfield(*dsid, "DSNM")) header.datasetName = v->text;
            if (auto v = iso8211::Subfield(*dsid, "EDTN")) header.edition = v->text;
            // UPDN may come as a number or as text; text goes through atoi, so "3" gives 3 and
            // text without leading digits gives 0.
            if (auto v = iso8211::Subfield(*dsid, "UPDN"); v && v->number)
                header.update = static_cast<int>(*v->number);
            else if (v)
                header.update = std::atoi(v->text.c_str());
            if (const iso8211::Field* dssi = r.Find("DSSI")) {
                haveCounts = true;
                for (int k = 0; k < kKinds; ++k) {
                    // One missing or non-numeric count makes the whole set unusable, and the file
                    // is then reported as having no counts.
                    auto v = iso8211::Subfield(*dssi, kCountLabels[k]);
                    if (!v || !v->number)
                        haveCounts = false;
                    else
                        counted[k] = *v->number;
                }
            }
            continue;
        }
        if (const iso8211::Field* frid = r.Find("FRID")) {
            auto objl = iso8211::Subfield(*frid, "OBJL");
            // A feature without a readable OBJL is passed as 0, which falls through to the geo
            // kind, so the record is still counted.
            ++found[FeatureKind(objl && objl->number ? *objl->number : 0)];
            continue;
        }
        if (const iso8211::Field* vrid = r.Find("VRID")) {
            auto rcnm = iso8211::Subfield(*vrid, "RCNM");
            const std::int64_t code = rcnm && rcnm->number ? *rcnm->number : 0;
            // RCNM tells the vector record kinds apart; a record with another code is counted
            // nowhere.
            if (code == 110)
                ++found[kIsolatedNode];
            else if (code == 120)
                ++found[kConnectedNode];
            else if (code == 130)
                ++found[kEdge];
            else if (code == 140)
                ++found[kFace];
        }
    }
    if (!haveDsid) {
        *error = name + " is damaged: it has no dataset identification (DSID)";
        return false;
    }
    if (header.update < 0) {
        *error = name + " is damaged: its dataset identification has no update number (UPDN)";
        return false;
    }
    if (!haveCounts) {
        *error = name + " is damaged: its dataset identification has no record counts (DSSI)";
        return false;
    }
    // A file cut after a whole record reads without an error anywhere else: only its own
    // counts tell that records are missing.
    std::string shortfalls;
    for (int k = 0; k < kKinds; ++k) {
        // Only a shortfall is an error, surplus records pass. With 120 geo records counted and 118
        // found, the message reads "geo records (NOGR) 118 of 120".
        if (found[k] >= counted[k]) continue;
        shortfalls += std::string(shortfalls.empty() ? "" : ", ") + kKindNames[k] + " records (" + kCountLabels[k] +
                      ") " + std::to_string(found[k]) + " of " + std::to_string(counted[k]);
    }
    if (!shortfalls.empty()) {
        *error = name + " is incomplete: it holds fewer records than its header counts: " + shortfalls;
        return false;
    }
    return true;
}

std::uint32_t Crc32(std::string_view bytes) {
    // The table is built once, on the first call, and holds the CRC of each byte value for the
    // bit-reversed polynomial, so the loop below handles a byte per step instead of a bit.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, as CRC-32 requires; empty input
    // therefore gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    // Taking the bytes as unsigned char keeps values from 0x80 up from being sign-extended before
    // the XOR.
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::optional<std::uint32_t> FileCrc32(const fs::path& file) {
    auto bytes = ReadBytes(file, kMaxCellFileBytes);
    if (!bytes) return std::nullopt;
    return Crc32(*bytes);
}

bool ExchangeCatalogue::Load(const fs::path& folder, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // The old entries go before anything can fail, so a failed Load leaves an empty catalogue and
    // not the previous one.
    folder_ = folder;
    entries_.clear();
    fs::path file;
    std::error_code ec;
    // The .031 name is tried first and wins when both are present.
    for (const char* name : {"CATALOG.031", "CATALOG.030"})
        if (fs::is_regular_file(folder / name, ec)) {
            file = folder / name;
            break;
        }
    if (file.empty()) {
        *error = "no catalogue in " + folder.string();
        return false;
    }
    auto bytes = ReadBytes(file, 64u << 20);
    if (!bytes) {
        *error = file.filename().string() + " cannot be read";
        return false;
    }
    iso8211::Module module;
    std::string why;
    if (!module.Parse(*bytes, &why)) {
        *error = file.filename().string() + " is damaged: " + why;
        return false;
    }
    for (const iso8211::Record& r : module.Records()) {
        const iso8211::Field* catd = r.Find("CATD");
        if (!catd) continue;
        auto listed = iso8211::Subfield(*catd, "FILE");
        if (!listed || listed->text.empty()) continue;
        CatalogueEntry entry;
        entry.file = listed->text;
        if (auto crcs = iso8211::Subfield(*catd, "CRCS")) {
            std::string_view t = crcs->text;
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            std::uint32_t value = 0;
            auto [p, e] = std::from_chars(t.data(), t.data() + t.size(), value, 16);
            // The checksum is kept only if the whole trimmed text is hexadecimal: "1A2B3C4D" is
            // accepted, while "12G4" stops at the G and leaves crc unset, as if none were listed.
            if (!t.empty() && e == std::errc() && p == t.data() + t.size()) entry.crc = value;
        }
        // The key must have the form that Key builds from a path on disk. If a name is listed
        // twice, the later entry replaces the earlier.
        std::string key = platform::ToUpperAscii(entry.file);
        std::replace(key.begin(), key.end(), '\\', '/');
        entries_[key] = std::move(entry);
    }
    if (entries_.empty()) {
        *error = file.filename().string() + " lists no files";
        return false;
    }
    return true;
}

std::optional<std::string> ExchangeCatalogue::Key(const fs::path& file) const {
    std::error_code ec;
    const fs::path relative = fs::relative(file, folder_, ec);
    // A first component of ".." means the file lies outside the catalogue's folder, so it cannot
    // have an entry.
    if (ec || relative.empty() || *relative.begin() == "..") return std::nullopt;
    return platform::ToUpperAscii(relative.generic_string());
}

// The pointer refers into entries_ and is void after the next Load or once the catalogue is gone.
const CatalogueEntry* ExchangeCatalogue::Find(const fs::path& file) const {
    auto key = Key(file);
    if (!key) return nullptr;
    auto it = entries_.find(*key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<int> ExchangeCatalogue::ListedUpdates(const fs::path& baseCell) const {
    std::vector<int> numbers;
    auto key = Key(baseCell);
    if (!key || key->size() < 4) return numbers;
    // Cutting three characters assumes an extension such as 000: "US4MD81M/US4MD81M.000" leaves
    // "US4MD81M/US4MD81M.".
    const std::string prefix = key->substr(0, key->size() - 3);  // "DIR/CELL."
    // The map is sorted, so the keys with this prefix stand together from lower_bound on, and
    // three-digit extensions come out in ascending number.
    for (auto it = entries_.lower_bound(prefix);
         it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const std::string ext = it->first.substr(prefix.size());
        if (ext.size() != 3 || !std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int n = std::stoi(ext);
        if (n >= 1) numbers.push_back(n);
    }
    return numbers;
}

}  // namespace chartengine
