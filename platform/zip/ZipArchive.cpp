/*
 * Passes each call of namespace zip on to its namesake in zipbackend, which does the work and
 * reports through the same error and overLimit pointers.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/zip/ZipBackend.h"

namespace zip {

bool PackFile(const std::filesystem::path& archive, const std::filesystem::path& file, const std::string& entryName,
              std::string* error) {
    return zipbackend::PackFile(archive, file, entryName, error);
}

bool PackFiles(const std::filesystem::path& archive, const std::vector<PackEntry>& entries, std::string* error) {
    // The backend takes path and name pairs rather than PackEntry, so the entries are copied over
    // one by one. Their order is kept, because it becomes the order of the entries in the archive.
    std::vector<std::pair<std::filesystem::path, std::string>> list;
    for (const PackEntry& e : entries) list.emplace_back(e.file, e.entryName);
    return zipbackend::PackFiles(archive, list, error);
}

bool ExtractEntry(const std::filesystem::path& archive, const std::string& entryName,
                  const std::filesystem::path& targetFolder, std::uint64_t maxBytes, std::string* error,
                  bool* overLimit) {
    return zipbackend::ExtractEntry(archive, entryName, targetFolder, maxBytes, error, overLimit);
}

std::vector<std::string> ListEntries(const std::filesystem::path& archive, std::string* error) {
    return zipbackend::ListEntries(archive, error);
}

bool IsSafeEntryName(const std::string& entryName) { return zipbackend::IsSafeEntryName(entryName); }

}  // namespace zip
