// Fuzz driver of the skin archive reader: the input is laid down as osv2.dat, and every
// name its entry table seems to hold (plus a missing and an empty name) is looked up,
// read and decoded as a bitmap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>

#include "frame/core/SkinArchive.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::int64_t LittleEndian(const std::uint8_t* data, std::size_t size, std::size_t at, int bytes) {
    if (at > size || size - at < std::size_t(bytes)) return -1;
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data[at + std::size_t(i)];
    return bytes == 4 ? std::int64_t(std::int32_t(std::uint32_t(v))) : std::int64_t(v);
}

// The entry names as far as the table can be followed; a fault here only means fewer names.
std::vector<std::string> NamesIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    const std::int64_t count = std::clamp<std::int64_t>(LittleEndian(data, size, 4, 4), 0, 32);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t offset = LittleEndian(data, size, 8 + std::size_t(i) * 8, 8);
        if (offset < 0 || std::uint64_t(offset) > size) continue;
        const std::int64_t length = LittleEndian(data, size, std::size_t(offset) + 4, 4);
        const std::size_t nameAt = std::size_t(offset) + 8;
        if (length <= 0 || length > 256 || nameAt > size || size - nameAt < std::size_t(length)) continue;
        std::string name;
        for (std::int64_t k = 0; k < length; ++k) name += char(data[nameAt + std::size_t(k)] ^ kSkinNameKey);
        names.push_back(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = fuzz::ScratchFolder() / kSkinArchiveName;
    fuzz::WriteBytes(archive, data, size);

    std::vector<std::string> names = NamesIn(data, size);
    names.push_back("missing.bmp");
    names.push_back("");
    for (const std::string& name : names) {
        std::vector<std::uint8_t> bytes;
        const int result = ReadSkinEntry(archive, name, bytes);
        if (result != kSkinOk && !bytes.empty()) {
            std::fprintf(stderr, "skin fuzz: a failed read (%d) returned data\n", result);
            std::abort();
        }
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(0x123456);
        const int loaded = LoadSkinBitmap(&image, archive, name);
        if (loaded != kSkinOk && (image.width() != 1 || image.pixel(0, 0) != 0xFF123456u)) {
            std::fprintf(stderr, "skin fuzz: a failed load (%d) changed the target\n", loaded);
            std::abort();
        }
    }
    LoadSkinBitmap(nullptr, archive, "missing.bmp");
    return 0;
}
