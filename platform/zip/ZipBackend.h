#pragma once
// The libzip side of ZipArchive.h. libzip declares a global `struct zip`, which clashes
// with namespace zip, so the calls into it live in their own translation unit behind
// these declarations (same meaning as the functions of ZipArchive.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zipbackend {

bool IsSafeEntryName(const std::string& entryName);
bool PackFile(const std::filesystem::path& archive, const std::filesystem::path& file, const std::string& entryName,
              std::string* error);
bool PackFiles(const std::filesystem::path& archive,
               const std::vector<std::pair<std::filesystem::path, std::string>>& entries, std::string* error);
bool ExtractEntry(const std::filesystem::path& archive, const std::string& entryName,
                  const std::filesystem::path& targetFolder, std::uint64_t maxBytes, std::string* error,
                  bool* overLimit = nullptr);
std::vector<std::string> ListEntries(const std::filesystem::path& archive, std::string* error);

}  // namespace zipbackend
