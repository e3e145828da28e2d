#pragma once
// Size-checked reading and atomic writing of the fixed record files (dta4.res, dta42.res).
#include <cstddef>
#include <filesystem>
#include <string_view>

// <program folder>/<name>, using an existing file of that name in any letter case.
std::filesystem::path RecordFilePath(std::string_view name);

// Lays up to `size` bytes of the file over `record` from its start; a shorter file
// leaves the rest of the record as it was, bytes beyond `size` are ignored. Returns
// false when the file does not exist or cannot be read (the record is then untouched).
// `traceTag` starts the trace line of a read failure.
bool ReadRecordFile(const std::filesystem::path& file, void* record, std::size_t size,
                    std::string_view traceTag);

// Replaces the file atomically with the `size` bytes of `record`. On failure the old
// file stays as it was and a trace is written.
bool WriteRecordFile(const std::filesystem::path& file, const void* record, std::size_t size,
                     std::string_view traceTag);
