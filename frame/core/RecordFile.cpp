#include "frame/core/RecordFile.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

std::filesystem::path RecordFilePath(std::string_view name) {
    const std::filesystem::path folder = platform::ProgramFolder();
    if (auto found = platform::FindCaseInsensitive(folder, name)) return *found;
    return folder / std::string(name);
}

bool ReadRecordFile(const std::filesystem::path& file, void* record, std::size_t size,
                    std::string_view traceTag) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::Trace(std::string(traceTag) + " FAILURE: cannot open " + file.string());
        return false;
    }
    // Read into a buffer first, so that a read error leaves the record untouched;
    // only the record's own size is ever read, whatever the file's length.
    std::vector<char> bytes(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.bad()) {
        platform::Trace(std::string(traceTag) + " FAILURE: cannot read " + file.string());
        return false;
    }
    const auto got = static_cast<std::size_t>(in.gcount());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got),
              static_cast<char*>(record));
    if (got < size) {
        platform::Trace(std::string(traceTag) + " " + file.filename().string() + " holds " +
                        std::to_string(got) + " of " + std::to_string(size) + " bytes");
    }
    return true;
}

bool WriteRecordFile(const std::filesystem::path& file, const void* record, std::size_t size,
                     std::string_view traceTag) {
    if (platform::WriteFileAtomically(file, record, size)) return true;
    platform::Trace(std::string(traceTag) + " FAILURE: cannot write " + file.string());
    return false;
}
