#pragma once
// Zip archives: packing one file, extracting one named entry and listing the entries.
// Any thread; no shared state. Every function answers false (or an empty list) with a
// readable text in `*error` (when given) instead of throwing.
// (libzip's own <zip.h> cannot be included in a file that includes this header: its
// global `struct zip` clashes with the namespace.)
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zip {

// Writes `archive` anew holding only `file`, stored under `entryName` (compressed). The
// archive is replaced atomically: on failure an older archive of that name is kept.
bool PackFile(const std::filesystem::path& archive, const std::filesystem::path& file, const std::string& entryName,
              std::string* error);

// One file to pack and the entry name it is stored under.
struct PackEntry {
    std::filesystem::path file;
    std::string entryName;
};
// Writes `archive` anew holding the given files in this order; as PackFile otherwise.
bool PackFiles(const std::filesystem::path& archive, const std::vector<PackEntry>& entries, std::string* error);

// Extracts the entry named exactly `entryName` into `targetFolder` (created when
// missing), keeping the entry's relative folders. Never writes outside `targetFolder`:
// absolute names ("/x", "C:x", "\\x"), any ".." part, backslashes, control characters,
// symbolic links and folder entries are refused, and so is a target path that a link
// inside the folder would lead elsewhere. The file is written to a temporary name and
// renamed, so a failed extraction leaves no partial file.
// The entry's declared size is a claim of the archive, not a fact: an entry declaring
// more than `maxBytes` is refused before any byte is written, and the extraction stops
// (file removed) as soon as the bytes really read pass the declared size; one that ends
// short of it is refused too. At most `maxBytes` bytes are ever written, so callers pass
// a limit fit for what the entry is meant to hold. `*overLimit` (when given) tells a
// refusal for the limit from any other failure.
bool ExtractEntry(const std::filesystem::path& archive, const std::string& entryName,
                  const std::filesystem::path& targetFolder, std::uint64_t maxBytes, std::string* error,
                  bool* overLimit = nullptr);

// The names of all entries in archive order, as stored (unchecked); empty with an error
// when the archive cannot be read.
std::vector<std::string> ListEntries(const std::filesystem::path& archive, std::string* error);

// True when `entryName` is a relative path that stays inside the folder it is extracted
// to: not empty, no leading "/" or "\", no drive letter, no "." or ".." part, no empty
// part, no backslash and no control character.
bool IsSafeEntryName(const std::string& entryName);

}  // namespace zip
