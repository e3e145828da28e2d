#pragma once
// The files of one S-57 cell and what can be checked in them before they are read:
// the update files beside a base cell, each file's own record counts (DSSI) against the
// records it really holds, the update sequence, and the exchange-set catalogue with its
// file checksums. Nothing here calls GDAL, so a damaged file cannot crash it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chartengine {

// The update files found beside a base cell: number (1..999) and path, ascending.
// Files of any case of the base name are found; numbers may have gaps.
std::vector<std::pair<int, std::filesystem::path>> FindUpdateFiles(const std::filesystem::path& baseCell);

// What one cell file (base or update) says about itself.
struct CellFileHeader {
    std::string datasetName;  // DSNM, e.g. "US4MD81M.000"
    std::string edition;      // EDTN
    int update = -1;          // UPDN
};

// Reads a cell file and checks it: an ISO 8211 file with a DSID record whose record
// counts (NOMR, NOCR, NOGR, NOLR, NOIN, NOCN, NOED, NOFA) match the records in the file.
// False with a sentence naming the file (e.g. "US4MD81M.000 is incomplete: ...") when
// the file is empty, damaged or holds fewer records than it counts.
bool CheckCellFile(const std::filesystem::path& file, CellFileHeader& header, std::string* error);

// CRC-32 (the one of zip and Ethernet) of a file's bytes; nullopt when it cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::filesystem::path& file);
std::uint32_t Crc32(std::string_view bytes);

// The files an exchange-set catalogue (CATALOG.031) lists, by their path relative to
// the catalogue's folder (upper case, '/' separated), with the checksum when given.
struct CatalogueEntry {
    std::string file;                  // as listed, e.g. "US4MD81M\US4MD81M.000"
    std::optional<std::uint32_t> crc;  // CRCS
};
class ExchangeCatalogue {
public:
    // Reads folder/CATALOG.031 (or .030). False with a reason when it cannot be read.
    bool Load(const std::filesystem::path& folder, std::string* error);
    const std::filesystem::path& Folder() const { return folder_; }
    // The entry of a file below the catalogue's folder, or null when it is not listed.
    const CatalogueEntry* Find(const std::filesystem::path& file) const;
    // Update numbers the catalogue lists for a base cell's name (beside it).
    std::vector<int> ListedUpdates(const std::filesystem::path& baseCell) const;
    // Every listed file, keyed by its upper-case '/'-separated name as listed.
    const std::map<std::string, CatalogueEntry>& Entries() const { return entries_; }

private:
    std::optional<std::string> Key(const std::filesystem::path& file) const;
    std::filesystem::path folder_;
    std::map<std::string, CatalogueEntry> entries_;
};

}  // namespace chartengine
