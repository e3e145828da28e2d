#include "frame/core/SkinArchive.h"

#include <QImage>
#include <QPixmap>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/win/Trace.h"

namespace {

bool ReadExact(std::ifstream& in, void* buffer, std::size_t size) {
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

bool ReadInt32(std::ifstream& in, std::int32_t& value) {
    std::uint8_t b[4];
    if (!ReadExact(in, b, 4)) return false;
    value = static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                      std::uint32_t{b[3]} << 24);
    return true;
}

bool ReadInt64(std::ifstream& in, std::int64_t& value) {
    std::uint8_t b[8];
    if (!ReadExact(in, b, 8)) return false;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    value = static_cast<std::int64_t>(v);
    return true;
}

}  // namespace

std::vector<std::uint8_t> ScrambleSkinName(std::string_view name) {
    std::vector<std::uint8_t> out(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = static_cast<std::uint8_t>(name[i]) ^ kSkinNameKey;
    return out;
}

int ReadSkinEntry(const std::filesystem::path& archive, std::string_view entryName, std::vector<std::uint8_t>& data) {
    data.clear();
    if (archive.empty()) return kSkinArchiveNotFound;
    std::error_code ec;
    const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(archive, ec));
    std::ifstream in(archive, std::ios::binary);
    if (ec || !in) return kSkinArchiveNotFound;

    std::int32_t magic = 0;
    if (!ReadInt32(in, magic) || magic != kSkinArchiveMagic) return kSkinInvalidData;
    if (entryName.empty()) return kSkinEntryNotFound;

    // Counts, lengths and offsets come from the file: each is checked against the
    // file size before use, so a damaged archive cannot make us allocate or seek wildly.
    std::int32_t count = 0;
    if (!ReadInt32(in, count) || count < 0 || 8 + std::int64_t{count} * 8 > fileSize) {
        platform::Trace("<ReadSkinEntry> Entry table runs past the end of the archive");
        return kSkinEntryNotFound;
    }
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    for (std::int64_t& offset : offsets) {
        if (!ReadInt64(in, offset)) return kSkinEntryNotFound;
    }

    for (const std::int64_t offset : offsets) {
        // Compared without adding to the offset: one near the top of the range would overflow.
        if (offset < 0 || offset > fileSize - 8) break;
        in.clear();
        in.seekg(offset);
        std::int32_t dataLength = 0, nameLength = 0;
        if (!ReadInt32(in, dataLength) || !ReadInt32(in, nameLength)) break;
        const std::int64_t nameEnd = offset + 8 + std::int64_t{nameLength};
        if (nameLength < 0 || nameEnd > fileSize) break;
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        if (!ReadExact(in, name.data(), name.size())) break;
        for (char& c : name) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ kSkinNameKey);
        if (name != entryName) continue;

        // A truncated or oversized data part is damage, not a missing entry.
        if (dataLength < 0 || nameEnd + dataLength > fileSize) {
            platform::Trace("<ReadSkinEntry> Entry " + name + " is truncated");
            return kSkinInvalidData;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dataLength));
        if (!ReadExact(in, bytes.data(), bytes.size())) return kSkinInvalidData;
        data = std::move(bytes);
        return kSkinOk;
    }
    return kSkinEntryNotFound;
}

namespace {

template <class Target>
int LoadSkin(Target* target, const std::filesystem::path& archive, std::string_view entryName) {
    if (target == nullptr) return kSkinNoTarget;
    if (archive.empty()) return kSkinArchiveNotFound;
    if (entryName.empty()) return kSkinEntryNotFound;
    std::vector<std::uint8_t> bytes;
    const int result = ReadSkinEntry(archive, entryName, bytes);
    if (result != kSkinOk) return result;
    Target loaded;
    if (!loaded.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "BMP")) {
        platform::Trace("<LoadSkin> Entry " + std::string(entryName) + " is not a readable bitmap");
        return kSkinInvalidData;
    }
    *target = loaded;
    return kSkinOk;
}

}  // namespace

int LoadSkinBitmap(QImage* target, const std::filesystem::path& archive, std::string_view entryName) {
    return LoadSkin(target, archive, entryName);
}

int LoadSkinPicture(QPixmap* target, const std::filesystem::path& archive, std::string_view entryName) {
    return LoadSkin(target, archive, entryName);
}
