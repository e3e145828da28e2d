// Fuzz driver of what a backup or a transfer from the other station goes through before
// anything is stored: the input is read as the archive (the transfer check, the bounded
// unpack of its data file, whose blocks are then decoded) and as a data file itself
// (block after block, and as a depth dump).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "mariner/records/BackupArchive.h"
#include "platform/win/Trace.h"
#include "platform/zip/ZipArchive.h"
#include "sensors/TransferArchiveCheck.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr std::uint64_t kUnpackLimit = 16u << 20;

void DecodeAll(const std::string& data) {
    std::size_t offset = 0;
    for (;;) {
        const std::size_t before = offset;
        BackupBlock block;
        const BlockRead read = DecodeBackupBlock(data, offset, block);
        if (read != BlockRead::Ok) break;
        // A block that reads Ok always moves on, so a restore ends.
        if (offset <= before || offset > data.size()) std::abort();
    }
    ReadDepthDump(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DecodeAll(bytes);

    const auto archive = fuzz::ScratchFolder() / "TransferData.zip";
    const auto folder = fuzz::ScratchFolder() / "unpacked";
    fuzz::WriteBytes(archive, data, size);
    std::string why;
    CheckTransferArchive(archive, why);
    std::string error;
    for (const std::string& name : zip::ListEntries(archive, &error)) zip::IsSafeEntryName(name);
    bool overLimit = false;
    if (UnpackBackupData(archive, folder, kUnpackLimit, why, &overLimit)) {
        const auto file = folder / "zavivuv.dat";
        if (std::filesystem::file_size(file) > kUnpackLimit) std::abort();
        std::ifstream in(file, std::ios::binary);
        DecodeAll(std::string(std::istreambuf_iterator<char>(in), {}));
    } else {
        // A refusal leaves nothing behind.
        std::error_code ec;
        if (std::filesystem::exists(folder / "zavivuv.dat", ec)) std::abort();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
