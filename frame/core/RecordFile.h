#pragma once
// Size-checked reading and atomic writing of the fixed record files (dta4.res, dta42.res),
// the field rules that tell a damaged record from one the program wrote, and setting a
// damaged file aside. GUI thread (start-up and saving).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// <program folder>/<name>, using an existing file of that name in any letter case.
std::filesystem::path RecordFilePath(std::string_view name);

// Lays up to `size` bytes of the file over `record` from its start; a shorter file
// leaves the rest of the record as it was, bytes beyond `size` are ignored. Returns
// false when the file does not exist or cannot be read (the record is then untouched).
// `traceTag` starts the trace line of a read failure. `bytesRead`, when given, receives
// how many bytes were laid over the record (0 to `size`).
bool ReadRecordFile(const std::filesystem::path& file, void* record, std::size_t size, std::string_view traceTag,
                    std::size_t* bytesRead = nullptr);

// Replaces the file atomically with the `size` bytes of `record`. On failure the old
// file stays as it was and a trace is written.
bool WriteRecordFile(const std::filesystem::path& file, const void* record, std::size_t size,
                     std::string_view traceTag);

// How a record load ended.
enum class RecordLoad {
    Loaded,    // the file was read and every checked field holds a value the program writes
    Missing,   // no file (or it could not be read): the defaults
    SetAside,  // the file was damaged: renamed aside, the defaults
};

// Which values one field of a record may hold. Integers are little-endian, 1, 2 or 4
// bytes; an array field is `count` elements of `size` bytes from `offset`, `stride`
// bytes apart (0: one after the other).
struct RecordFieldRule {
    enum class Kind {
        Flag,   // 0 or 1
        Range,  // integer in low..high, or one of `alsoAllowed`
        OneOf,  // integer equal to one of `alsoAllowed`
        Real,   // IEEE single (size 4) or double (size 8): finite and in low..high
        Text,   // zero-terminated within its slot of `size` bytes
    };
    const char* name;
    Kind kind;
    std::size_t offset;
    std::size_t size;
    std::size_t count = 1;
    std::size_t stride = 0;
    bool isSigned = false;
    double low = 0.0;
    double high = 0.0;
    std::span<const std::int64_t> alsoAllowed = {};
};

// The first rule that the record's bytes break, as "name[element] = value"; nullopt
// when every rule holds. A rule reaching past `size` bytes counts as broken.
std::optional<std::string> FirstBrokenRule(const void* record, std::size_t size,
                                           std::span<const RecordFieldRule> rules);

// Renames the file to "<name>.corrupt-<local time YYYYmmdd-HHMMSS>" in its folder, with
// "-2", "-3", ... added when that name is taken (an earlier file set aside is never
// replaced). Returns the new path, or nullopt (with a trace) when it cannot be renamed.
std::optional<std::filesystem::path> SetFileAside(const std::filesystem::path& file);

// Reads the file over `record` (as ReadRecordFile) and checks the bytes read with `fault`,
// which names what is wrong or returns nullopt. A damaged file is set aside (SetFileAside)
// with a trace starting with `traceTag`. Returns Loaded only when the file was read and
// found sound; otherwise the caller takes its defaults (`record` may then hold the
// damaged file's bytes).
RecordLoad ReadCheckedRecordFile(const std::filesystem::path& file, void* record, std::size_t size,
                                 std::string_view traceTag,
                                 std::optional<std::string> (*fault)(const void* bytes, std::size_t size));
