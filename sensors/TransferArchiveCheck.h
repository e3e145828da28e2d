#pragma once
// The check of a transfer archive received from the other station, made before it is
// restored: a zip whose entries could land outside the restore folder, or whose sizes
// could fill the disk, is never handed to the restore.
#include <cstdint>
#include <filesystem>
#include <string>

struct TransferArchiveLimits {
    std::uint64_t maxEntries = 100000;
    std::uint64_t maxEntryBytes = 1024ull * 1024 * 1024;  // uncompressed, per entry
    std::uint64_t maxTotalBytes = 2048ull * 1024 * 1024;  // uncompressed, all entries
};

// True when the archive opens as a zip and every entry has a relative name without ".."
// parts, a drive letter, a backslash or a control character, and the sizes keep within
// the limits. Otherwise false with `why` set. `totalBytes`, when given, takes what the
// entries declare together (the room their unpack needs).
bool CheckTransferArchive(const std::filesystem::path& archive, std::string& why,
                          const TransferArchiveLimits& limits = {}, std::uint64_t* totalBytes = nullptr);
