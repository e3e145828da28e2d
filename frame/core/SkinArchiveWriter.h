#pragma once
// Writing the skin archive osv2.dat (layout in SkinArchive.h): the whole archive is read
// into entries, changed, and written back in one atomic replacement, so that a failed
// write never leaves half an archive in place of a good one.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SkinArchiveEntry {
    std::string name;  // plain (unscrambled), compared with case
    std::vector<std::uint8_t> data;
};

// Every entry of the archive, in archive order. kSkinOk, kSkinArchiveNotFound when there
// is no such file, or kSkinInvalidData when it is damaged (then `entries` is empty).
int ReadSkinArchive(const std::filesystem::path& archive, std::vector<SkinArchiveEntry>& entries);

// Replaces the entry of the same name (the first one; later ones of that name are
// dropped) or appends a new one.
void PutSkinEntry(std::vector<SkinArchiveEntry>& entries, SkinArchiveEntry entry);

// Writes the entries as a complete archive; false when the file could not be written or
// an entry does not fit the format's 32-bit lengths.
bool WriteSkinArchive(const std::filesystem::path& archive, const std::vector<SkinArchiveEntry>& entries);
