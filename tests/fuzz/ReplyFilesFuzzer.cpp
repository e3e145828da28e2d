// Fuzz driver of "Load Reply Files": the input is a reply file (*.jwp) of the e-mail
// transport, taken as a piece of a request and, when the pieces are all in, joined and
// its delivered files extracted. Nothing may land outside the staging folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/weatherdl/ReplyFiles.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const fs::path root = fuzz::ScratchFolder() / "reply";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "in", ec);
    const fs::path file = root / "in" / "Reply_1of1.jwp";
    fuzz::WriteBytes(file, data, size);
    const fs::path pieces = root / "pieces", staging = root / "staging";
    weatherdl::ReplyPart part;
    if (weatherdl::TakeReplyPart(file, pieces, "{FUZZ}", part) != S_OK) return 0;
    int parts = 0;
    const int have = weatherdl::CountReplyPieces(pieces, &parts);
    if (have < 0 || (have > 0 && parts <= 0)) std::abort();
    std::string report;
    if (have == parts) weatherdl::JoinReply(pieces, parts, staging, report);
    // Everything written stays below the reply's own folders.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink(ec)) std::abort();
    return 0;
}
