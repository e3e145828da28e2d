#include "platform/weatherdl/ReplyFiles.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "platform/weatherdl/WeatherServiceLink.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/zip/ZipArchive.h"

namespace weatherdl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIniEntry = "reply.ini";
constexpr const char* kReportEntry = "report.xml";
constexpr const char* kPieceEntry = "part.bin";
constexpr int kMaxParts = 100000;
// reply.ini holds three short keys.
constexpr std::uint64_t kMaxReplyIni = 4096;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool IsPlainEntry(const std::string& name) { return zip::IsSafeEntryName(name) && IsSafeDeliveredName(name); }

// A folder of our own for one unpacking, removed by the caller.
fs::path FreshFolder(const fs::path& parent, const std::string& name) {
    const fs::path folder = parent / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    return folder;
}

std::string Header(const std::string& text, const std::string& name, std::size_t end) {
    const std::string key = name + ": ";
    std::size_t at = 0;
    while (at < end) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos || eol > end) eol = end;
        if (text.compare(at, key.size(), key) == 0) return text.substr(at + key.size(), eol - at - key.size());
        at = eol + 1;
    }
    return {};
}

}  // namespace

std::string FormatMailRequest(const MailRequestHeader& h, const std::string& text) {
    return "System: " + h.systemId + "\nClient: " + h.clientName + "\nVersion: " + h.clientVersion +
           "\nRequest: " + h.requestId + "\nAttachment-Size: " + std::to_string(h.attachmentKb) + "\n\n" + text;
}

bool ParseMailRequest(const std::string& file, MailRequestHeader& h, std::string& text) {
    const std::size_t end = file.find("\n\n");
    if (end == std::string::npos) return false;
    h.systemId = Header(file, "System", end);
    h.clientName = Header(file, "Client", end);
    h.clientVersion = Header(file, "Version", end);
    h.requestId = Header(file, "Request", end);
    const std::string size = Header(file, "Attachment-Size", end);
    h.attachmentKb = size.empty() ? 1000 : std::atoi(size.c_str());
    text = file.substr(end + 2);
    return !h.systemId.empty() && !h.requestId.empty() && !text.empty();
}

bool WriteReplyFiles(const fs::path& folder, const std::string& stem, const std::string& requestId,
                     const std::string& report, const std::vector<DeliveredFile>& files, int attachmentKb,
                     std::vector<fs::path>* written, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path work = FreshFolder(folder, ".reply");
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{work};
    // The whole reply first.
    std::vector<zip::PackEntry> entries;
    if (!platform::WriteFileAtomically(work / kReportEntry, report)) {
        SetError(error, "cannot write the report");
        return false;
    }
    entries.push_back({work / kReportEntry, kReportEntry});
    fs::create_directories(work / "files", ec);
    for (const auto& [name, bytes] : files) {
        if (!IsPlainEntry(name) || name == kReportEntry) {
            SetError(error, "file name not allowed: " + name);
            return false;
        }
        if (!platform::WriteFileAtomically(work / "files" / name, bytes)) {
            SetError(error, "cannot write " + name);
            return false;
        }
        entries.push_back({work / "files" / name, name});
    }
    const fs::path whole = work / "reply.zip";
    if (!zip::PackFiles(whole, entries, error)) return false;
    std::string bytes;
    if (!platform::ReadWholeFile(whole, bytes)) {
        SetError(error, "cannot read the reply back");
        return false;
    }
    // Then its pieces, each in a reply file of its own.
    const std::size_t size = static_cast<std::size_t>(std::max(1, attachmentKb)) * 1024;
    const int parts = static_cast<int>(std::max<std::size_t>(1, (bytes.size() + size - 1) / size));
    if (parts > kMaxParts) {
        SetError(error, "the reply needs too many files");
        return false;
    }
    for (int k = 1; k <= parts; ++k) {
        const std::string piece = bytes.substr(static_cast<std::size_t>(k - 1) * size, size);
        platform::IniFile ini;
        ini.WriteString("Reply", "RequestId", requestId);
        ini.WriteInteger("Reply", "Part", k);
        ini.WriteInteger("Reply", "Parts", parts);
        if (!platform::WriteFileAtomically(work / kIniEntry, ini.ToText()) ||
            !platform::WriteFileAtomically(work / kPieceEntry, piece)) {
            SetError(error, "cannot write a reply piece");
            return false;
        }
        const fs::path out = folder / (stem + "_" + std::to_string(k) + "of" + std::to_string(parts) + ".jwp");
        if (!zip::PackFiles(
                out,
                {{work / kIniEntry, kIniEntry}, {work / kReportEntry, kReportEntry}, {work / kPieceEntry, kPieceEntry}},
                error))
            return false;
        if (written) written->push_back(out);
    }
    return true;
}

HRESULT TakeReplyPart(const fs::path& file, const fs::path& pieces, const std::string& requestId, ReplyPart& out) {
    std::string error;
    const std::vector<std::string> names = zip::ListEntries(file, &error);
    if (names.empty()) return E_INVALIDARG;
    for (const std::string& name : names)
        if (!IsPlainEntry(name)) return WDL_E_BAD_NAME;
    const std::set<std::string> present(names.begin(), names.end());
    if (!present.count(kIniEntry) || !present.count(kReportEntry) || !present.count(kPieceEntry)) return E_INVALIDARG;
    std::error_code ec;
    fs::create_directories(pieces, ec);
    const fs::path work = FreshFolder(pieces, ".incoming");
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{work};
    // Each entry is held to a limit fit for what it carries, whatever its headers claim.
    const std::pair<const char*, std::uint64_t> limits[] = {
        {kIniEntry, kMaxReplyIni}, {kReportEntry, kMaxReport}, {kPieceEntry, kMaxDeliveredFile}};
    for (const auto& [entry, limit] : limits) {
        bool overLimit = false;
        if (!zip::ExtractEntry(file, entry, work, limit, &error, &overLimit))
            return overLimit ? WDL_E_TOO_LARGE : E_INVALIDARG;
    }
    std::string iniText;
    if (!platform::ReadWholeFile(work / kIniEntry, iniText)) return E_INVALIDARG;
    platform::IniFile ini;
    ini.LoadFromText(iniText);
    const int part = static_cast<int>(ini.ReadInteger("Reply", "Part", 0));
    const int parts = static_cast<int>(ini.ReadInteger("Reply", "Parts", 0));
    if (ini.ReadString("Reply", "RequestId", "") != requestId || parts < 1 || parts > kMaxParts || part < 1 ||
        part > parts)
        return E_INVALIDARG;
    int declared = 0;
    if (CountReplyPieces(pieces, &declared) > 0 && declared != parts) return E_INVALIDARG;
    if (fs::file_size(work / kReportEntry, ec) > kMaxReport || ec) return WDL_E_TOO_LARGE;
    if (!platform::ReadWholeFile(work / kReportEntry, out.report)) return E_INVALIDARG;
    fs::rename(work / kPieceEntry, pieces / ("part-" + std::to_string(part) + ".bin"), ec);
    if (ec) return E_FAIL;
    if (declared == 0) platform::WriteFileAtomically(pieces / kIniEntry, ini.ToText());
    out.part = part;
    out.parts = parts;
    return S_OK;
}

int CountReplyPieces(const fs::path& pieces, int* parts) {
    platform::IniFile ini(pieces / kIniEntry);
    const int declared = static_cast<int>(ini.ReadInteger("Reply", "Parts", 0));
    if (parts) *parts = declared;
    int count = 0;
    std::error_code ec;
    for (int k = 1; k <= declared; ++k)
        if (fs::is_regular_file(pieces / ("part-" + std::to_string(k) + ".bin"), ec)) ++count;
    return count;
}

HRESULT JoinReply(const fs::path& pieces, int parts, const fs::path& staging, std::string& report) {
    const fs::path whole = pieces / "reply.zip";
    {
        std::ofstream out(whole, std::ios::binary | std::ios::trunc);
        if (!out) return E_FAIL;
        std::uint64_t total = 0;
        for (int k = 1; k <= parts; ++k) {
            std::string bytes;
            if (!platform::ReadWholeFile(pieces / ("part-" + std::to_string(k) + ".bin"), bytes)) return E_FAIL;
            total += bytes.size();
            if (total > kMaxDeliveredFile) return WDL_E_TOO_LARGE;
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (!out.flush()) return E_FAIL;
    }
    std::string error;
    const std::vector<std::string> names = zip::ListEntries(whole, &error);
    if (names.empty()) return E_FAIL;
    for (const std::string& name : names)
        if (!IsPlainEntry(name)) return WDL_E_BAD_NAME;
    if (std::find(names.begin(), names.end(), kReportEntry) == names.end()) return E_FAIL;
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    // The delivered files together are held to the limit of one delivered file: the
    // joined archive was, and a deflated entry can claim any size.
    std::uint64_t left = kMaxDeliveredFile;
    for (const std::string& name : names) {
        const std::uint64_t limit = name == kReportEntry ? std::min(kMaxReport, left) : left;
        bool overLimit = false;
        if (!zip::ExtractEntry(whole, name, staging, limit, &error, &overLimit)) {
            fs::remove_all(staging, ec);
            return overLimit ? WDL_E_TOO_LARGE : E_FAIL;
        }
        left -= std::min(left, static_cast<std::uint64_t>(fs::file_size(staging / name, ec)));
    }
    const bool read = fs::file_size(staging / kReportEntry, ec) <= kMaxReport && !ec &&
                      platform::ReadWholeFile(staging / kReportEntry, report);
    fs::remove(staging / kReportEntry, ec);
    return read ? S_OK : E_FAIL;
}

std::string WithProgress(const std::string& report, int state, int percent) {
    static const std::regex kPercent(R"((\s)Percentage="[^"]*")");
    static const std::regex kState(R"((\s)(DORO_State|State)="[^"]*")");
    std::string out = std::regex_replace(report, kPercent, "$1Percentage=\"" + std::to_string(percent) + "\"");
    return std::regex_replace(out, kState, "$1$2=\"" + std::to_string(state) + "\"");
}

}  // namespace weatherdl
