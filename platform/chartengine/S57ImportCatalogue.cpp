/*
 * Builds an exchange set's catalogue as ISO 8211 bytes and reads such files back into entries.
 * Writing from a folder collects its files, sorts them, takes their checksums and passes the
 * entries to WriteCatalogueFile, which puts one descriptive record before a data record per entry.
 * Reading parses the whole file first and then picks out the name and checksum of each usable
 * record. Failures come back as the return value, with a reason if the caller passed a string for
 * it.
 */
#include "platform/chartengine/S57ImportCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/chartengine/Iso8211.h"
#include "platform/win/AtomicFile.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

constexpr char kUnit = '\x1f';   // ends a subfield
constexpr char kField = '\x1e';  // ends a field

// Pads with zeros to a minimum width, so 57 at width 3 gives "057". A value with more digits is
// not cut and would shift what follows, so it must fit.
std::string Digits(std::size_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*zu", width, value);
    return text;
}

// One ISO 8211 record: 24-byte leader, directory entries (tag 4, length 3, position 4),
// field area. The data descriptive record (ddr) carries the field definitions.
std::string MakeRecord(bool ddr, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string entries, area;
    for (const auto& [tag, data] : fields) {
        entries += tag;
        entries += Digits(data.size(), 3);
        // Taken before the data is appended, so it is the field's offset within the field area. In
        // a data record the first field is 3 bytes long, so CATD gets "0003".
        entries += Digits(area.size(), 4);
        area += data;
    }
    entries += kField;
    const std::size_t fieldStart = 24 + entries.size();
    std::string leader = Digits(fieldStart + area.size(), 5);
    leader += ddr ? "3LE1 09" : " D     ";
    leader += Digits(fieldStart, 5);
    // The leader pieces add up to 5 + 7 + 5 + 7 = 24 characters, the size counted in fieldStart.
    // The final 3404 declares the directory's widths (length 3, position 4, tag 4) and must change
    // together with the Digits calls above.
    leader += ddr ? " ! 3404" : "   3404";
    return leader + entries + area;
}

// The CATD names and formats here fix the order and widths that DataRecord must write; change both
// together.
std::string DescriptiveRecord() {
    const std::string u(1, kUnit), f(1, kField);
    return MakeRecord(true, {{"0000", "0000;&   CATALOG" + u + "0001CATD" + f},
                             {"0001", "0100;&   DDF RECORD IDENTIFIER" + u + u + f},
                             {"CATD", "1600;&   Catalogue Directory field" + u +
                                          "RCNM!RCID!FILE!LFIL!VOLM!IMPL!SLAT!WLON!NLAT!ELON!CRCS!COMT" + u +
                                          "(A(2),I(10),3A,A(3),4R,2A)" + f}});
}

std::string DataRecord(std::size_t id, const CatalogueEntry& entry) {
    const std::string u(1, kUnit), f(1, kField);
    std::string rid;
    // Low byte first: id 258 becomes the bytes 02 01.
    rid += static_cast<char>(id & 0xFF);
    rid += static_cast<char>((id >> 8) & 0xFF);
    std::string crc;
    // Without a checksum the subfield stays empty, which ListCatalogueFile reads back as no
    // checksum.
    if (entry.crc) {
        char text[12];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(*entry.crc));
        crc = text;
    }
    const bool cell = entry.file.size() > 4 && entry.file[entry.file.size() - 4] == '.';
    // RCNM, RCID, FILE, LFIL, VOLM, IMPL (fixed width: no terminator), four
    // coordinates, CRCS, COMT.
    const std::string catd = "CD" + Digits(id, 10) + entry.file + u + u + "V01X01" + u + (cell ? "BIN" : "ASC") + u +
                             u + u + u + crc + u + u + f;
    return MakeRecord(false, {{"0001", rid + f}, {"CATD", catd}});
}

}  // namespace

bool IsSafeCatalogueName(const std::string& listed) {
    if (listed.empty()) return false;
    if (listed.front() == '\\' || listed.front() == '/') return false;
    if (listed.size() >= 2 && listed[1] == ':') return false;  // a drive
    std::string piece;
    // Runs one step past the end so that the last piece is compared too: "A\.." is refused, while
    // "A..B" passes because only a whole piece counts.
    for (std::size_t i = 0; i <= listed.size(); ++i) {
        if (i == listed.size() || listed[i] == '\\' || listed[i] == '/') {
            if (piece == "..") return false;
            piece.clear();
        } else {
            piece += listed[i];
        }
    }
    return true;
}

bool WriteCatalogueFile(const fs::path& file, const std::vector<CatalogueEntry>& entries, std::string* error) {
    std::string bytes = DescriptiveRecord();
    std::size_t id = 1;
    for (const CatalogueEntry& e : entries) bytes += DataRecord(id++, e);
    if (!platform::WriteFileAtomically(file, bytes)) {
        if (error) *error = file.string() + " cannot be written";
        return false;
    }
    return true;
}

bool WriteExchangeCatalogue(const fs::path& encRoot, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(encRoot, ec)) {
        if (error) *error = encRoot.string() + " is not a folder";
        return false;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(encRoot, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // The catalogue is written after the checksums are taken, so an entry for itself would be
        // out of date at once.
        if (upper == "CATALOG.031" || upper == "CATALOG.030") continue;
        files.push_back(it->path());
    }
    // A failed walk also ends the loop, and without this check a partial list would be written as
    // if complete.
    if (ec) {
        if (error) *error = encRoot.string() + " cannot be read: " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same files the same record numbers on each
    // run.
    std::sort(files.begin(), files.end());
    std::vector<CatalogueEntry> entries;
    for (const fs::path& p : files) {
        CatalogueEntry e;
        std::string listed = fs::relative(p, encRoot, ec).generic_string();
        std::replace(listed.begin(), listed.end(), '/', '\\');
        e.file = listed;
        e.crc = FileCrc32(p);
        // One unreadable file gives up the whole catalogue before anything is written.
        if (!e.crc) {
            if (error) *error = p.string() + " cannot be read";
            return false;
        }
        entries.push_back(std::move(e));
    }
    return WriteCatalogueFile(encRoot / "CATALOG.031", entries, error);
}

std::optional<std::vector<CatalogueEntry>> ListCatalogueFile(const fs::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + " cannot be read";
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    iso8211::Module module;
    std::string why;
    if (!module.Parse(bytes, &why)) {
        if (error) *error = file.filename().string() + " is damaged: " + why;
        return std::nullopt;
    }
    std::vector<CatalogueEntry> out;
    for (const iso8211::Record& r : module.Records()) {
        const iso8211::Field* catd = r.Find("CATD");
        // Records without a CATD field or a FILE subfield are passed over, not treated as damage.
        if (!catd) continue;
        auto listed = iso8211::Subfield(*catd, "FILE");
        if (!listed) continue;
        CatalogueEntry e;
        e.file = listed->text;
        if (auto crcs = iso8211::Subfield(*catd, "CRCS")) {
            std::string t = crcs->text;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            char* end = nullptr;
            const unsigned long v = t.empty() ? 0 : std::strtoul(t.c_str(), &end, 16);
            // The checksum counts only if all of the trimmed text is hexadecimal: "12XY" stops at
            // X, and the entry is still listed, but without one.
            if (!t.empty() && end && *end == '\0') e.crc = static_cast<std::uint32_t>(v);
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace chartengine
