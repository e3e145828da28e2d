#include "platform/win/ProgramFolder.h"

#include <pwd.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <span>
#include <vector>

#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex gFolderMutex;
fs::path gOverride;

// The known folders of the program folder, in their one spelling.
constexpr std::string_view kCanonicalFolders[] = {
    "Log",    "Temp",   "Data",   "Info",   "Screens", "Replay", "Data_A",
    "Data_B", "Data_C", "Data_D", "Data_E", "Data_F",  "Color",  "Weather",
};

fs::path DefaultProgramFolder() {
    if (const char* home = std::getenv("ZAVIVU_HOME"); home != nullptr && *home != '\0') {
        return fs::path(home);
    }
    const char* userHome = std::getenv("HOME");
    if (userHome == nullptr || *userHome == '\0') {
        if (const passwd* entry = ::getpwuid(::getuid())) userHome = entry->pw_dir;
    }
    return fs::path(userHome != nullptr ? userHome : ".") / ".local" / "share" / "zavivu";
}

// Copies one file so that a crash mid-copy never leaves a partial file that a later
// seeding would take for the user's own.
bool CopyFileAtomically(const fs::path& from, const fs::path& to) {
    std::string bytes;
    return ReadWholeFile(from, bytes) && WriteFileAtomically(to, bytes);
}

// The files the last seeding could not copy for want of room on the program folder's disk.
std::mutex gNotSeededMutex;
std::vector<fs::path> gNotSeededForRoom;

// A copy that failed because `to`'s disk has no room for the file.
bool NoRoomFor(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(from, ec);
    if (ec) return false;
    fs::path existing = to.parent_path();
    while (!existing.empty() && !fs::exists(existing, ec)) existing = existing.parent_path();
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, ec);
    // What a file takes on the disk: whole blocks, and a folder entry.
    return !ec && space.available < size + 64 * 1024;
}

// Splits a Windows-style path into its components, on both kinds of separator.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        auto end = path.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

}  // namespace

fs::path ProgramFolder() {
    fs::path folder;
    {
        std::lock_guard lock(gFolderMutex);
        folder = gOverride.empty() ? DefaultProgramFolder() : gOverride;
    }
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        if (!fs::create_directories(folder, ec) && ec) {
            Trace("<ProgramFolder> Cannot create " + folder.string() + ": " + ec.message());
        } else if (fs::is_directory(folder, ec)) {
            // A new program folder starts from the installed defaults.
            SeedProgramFolder();
        }
    }
    return folder;
}

void SetProgramFolder(const fs::path& folder) {
    std::lock_guard lock(gFolderMutex);
    gOverride = folder;
}

std::optional<fs::path> AssetsFolder() {
    std::vector<fs::path> candidates;
    std::error_code ec;
    // An installed program finds its defaults in <prefix>/share/zavivu beside <prefix>/bin.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "zavivu");
#ifdef ZAVIVU_SOURCE_ASSETS
    // A build tree uses the source tree's assets.
    candidates.emplace_back(ZAVIVU_SOURCE_ASSETS);
#endif
    for (const auto& candidate : candidates) {
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

namespace {

// Top-level asset folders that seeding leaves out. charts/ holds the bundled chart
// cells: they are the source of a chart import into Charts/, not files the programs
// read from their folder, and a copy would only take space in every program folder.
constexpr std::string_view kNotSeeded[] = {"charts"};

// CopyMissingFiles, leaving out the top-level folders named in `skip`.
bool CopyMissing(const fs::path& from, const fs::path& to, std::span<const std::string_view> skip,
                 std::vector<fs::path>* noRoom = nullptr) {
    bool ok = true;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        Trace("<CopyMissingFiles> Cannot read " + from.string() + ": " + ec.message());
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            Trace("<CopyMissingFiles> Cannot read " + from.string() + ": " + ec.message());
            return false;
        }
        const fs::path relative = it->path().lexically_relative(from);
        const fs::path destination = to / relative;
        std::error_code fileEc;
        if (it.depth() == 0 && it->is_directory(fileEc) &&
            std::find(skip.begin(), skip.end(), relative.string()) != skip.end()) {
            it.disable_recursion_pending();
        } else if (it->is_directory(fileEc)) {
            fs::create_directories(destination, fileEc);
            if (fileEc) {
                Trace("<CopyMissingFiles> Cannot create " + destination.string());
                ok = false;
            }
        } else if (it->is_regular_file(fileEc) && !fs::exists(fs::symlink_status(destination, fileEc))) {
            if (!CopyFileAtomically(it->path(), destination)) {
                const bool room = NoRoomFor(it->path(), destination);
                Trace("<CopyMissingFiles> Cannot copy " + relative.string() + (room ? ": the disk is full" : ""));
                if (room && noRoom != nullptr) noRoom->push_back(relative);
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

bool SeedProgramFolder() {
    const std::optional<fs::path> assets = AssetsFolder();
    if (!assets) return true;  // nothing to seed from
    std::vector<fs::path> noRoom;
    const bool ok = CopyMissing(*assets, ProgramFolder(), kNotSeeded, &noRoom);
    std::lock_guard lock(gNotSeededMutex);
    gNotSeededForRoom = std::move(noRoom);
    return ok;
}

std::vector<fs::path> FilesNotSeededForRoom() {
    std::lock_guard lock(gNotSeededMutex);
    return gNotSeededForRoom;
}

fs::path ProgramFileOrShipped(std::string_view windowsPath) {
    const fs::path inFolder = MapPath(windowsPath);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(inFolder, ec))) return inFolder;
    if (const std::optional<fs::path> assets = AssetsFolder()) {
        const fs::path shipped = *assets / inFolder.lexically_relative(ProgramFolder());
        if (fs::is_regular_file(shipped, ec)) return shipped;
    }
    return inFolder;
}

bool CopyMissingFiles(const fs::path& from, const fs::path& to) { return CopyMissing(from, to, {}); }

std::string CanonicalFolderName(std::string_view name) {
    for (std::string_view known : kCanonicalFolders) {
        if (EqualsNoCase(known, name)) return std::string(known);
    }
    return std::string(name);
}

std::optional<fs::path> FindCaseInsensitive(const fs::path& folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;

    // Of several spellings, take the first in name order so that the answer is stable.
    std::optional<fs::path> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        const std::string candidateName = candidate.filename().string();
        if (EqualsNoCase(candidateName, name) && (!best || candidateName < best->filename().string())) {
            best = candidate;
        }
    }
    return best;
}

fs::path MapPath(std::string_view windowsPath) {
    // A C string ends at its first zero.
    windowsPath = windowsPath.substr(0, std::min(windowsPath.find('\0'), windowsPath.size()));
    fs::path root = ProgramFolder();
    if (!root.has_filename()) root = root.parent_path();  // "/x/zavivu/" -> "/x/zavivu"

    // A path that already lies in the program folder is taken relative to it, so that
    // mapping twice gives the same file.
    const std::string rootText = root.string();
    if (!rootText.empty() && windowsPath.starts_with(rootText) &&
        (windowsPath.size() == rootText.size() || windowsPath[rootText.size()] == '/')) {
        windowsPath.remove_prefix(rootText.size());
    }
    // "C:" and "C:\" are dropped: every drive is the program folder.
    if (windowsPath.size() >= 2 && windowsPath[1] == ':' &&
        ((windowsPath[0] >= 'A' && windowsPath[0] <= 'Z') || (windowsPath[0] >= 'a' && windowsPath[0] <= 'z'))) {
        windowsPath.remove_prefix(2);
    }

    std::vector<std::string> parts;
    for (std::string& part : SplitComponents(windowsPath)) {
        if (part == ".") continue;
        if (part == "..") {
            // Up, but never above the program folder.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    fs::path result = root;
    for (const std::string& part : parts) {
        // Known folders take their canonical spelling, unless only another spelling exists
        // (a folder copied over from elsewhere); other names match existing entries.
        const std::string canonical = CanonicalFolderName(part);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(result / canonical, ec))) {
            result /= canonical;
        } else if (auto found = FindCaseInsensitive(result, part)) {
            result = *found;
        } else {
            result /= canonical;
        }
    }
    return result;
}

}  // namespace platform
