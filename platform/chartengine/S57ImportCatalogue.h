#pragma once
// Writing and listing an exchange set's catalogue (CATALOG.031, ISO 8211 CATD records),
// so that tools and tests can make an exchange set of cells at hand.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/S57CellFiles.h"

namespace chartengine {

// Writes encRoot/CATALOG.031 listing every regular file below encRoot (the catalogue
// itself and README-less folders aside), each by its path relative to encRoot with '\'
// separators and its CRC-32 as 8 upper-case hex digits. The file is written atomically.
// False with a reason when the folder cannot be read or the file cannot be written.
bool WriteExchangeCatalogue(const std::filesystem::path& encRoot, std::string* error = nullptr);
// Writes a catalogue of the given entries (names as listed, CRCs where given).
bool WriteCatalogueFile(const std::filesystem::path& file, const std::vector<CatalogueEntry>& entries,
                        std::string* error = nullptr);
// The records of a catalogue file, in file order; nullopt with a reason when it cannot be read.
std::optional<std::vector<CatalogueEntry>> ListCatalogueFile(const std::filesystem::path& file,
                                                             std::string* error = nullptr);

// Whether a listed name stays inside the exchange set: no "..", no drive, no leading
// separator, no empty name.
bool IsSafeCatalogueName(const std::string& listed);

}  // namespace chartengine
