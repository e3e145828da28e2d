#include "platform/win/LanguageFileRefresh.h"

#include <string>

#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace platform {

namespace fs = std::filesystem;

bool RefreshLanguageFiles() {
    const std::optional<fs::path> assets = AssetsFolder();
    if (!assets) return true;
    const fs::path folder = ProgramFolder();
    bool ok = true;
    std::error_code ec;
    for (fs::directory_iterator it(*assets, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& shipped = it->path();
        const std::string name = shipped.filename().string();
        std::error_code fileEc;
        if (name.size() <= 4 || !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".lng") ||
            !it->is_regular_file(fileEc))
            continue;
        const fs::path inFolder = folder / name;
        const auto folderTime = fs::last_write_time(inFolder, fileEc);
        if (fileEc) continue;  // missing: seeding copies it
        const auto shippedTime = fs::last_write_time(shipped, fileEc);
        if (fileEc || shippedTime <= folderTime) continue;
        std::string bytes;
        if (!ReadWholeFile(shipped, bytes) || !WriteFileAtomically(inFolder, bytes)) {
            Trace("<RefreshLanguageFiles> Cannot replace " + inFolder.string());
            ok = false;
            continue;
        }
        // The copy carries the shipped file's time, so that only a later change of
        // either side counts as newer.
        fs::last_write_time(inFolder, shippedTime, fileEc);
        Trace("<RefreshLanguageFiles> " + name + " replaced by the newer shipped one");
    }
    return ok;
}

}  // namespace platform
