#include "frame/core/SkinArchiveWriter.h"

#include <fstream>
#include <iterator>
#include <limits>

#include "frame/core/SkinArchive.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/Trace.h"

namespace {

constexpr std::int64_t kMaxLength = std::numeric_limits<std::int32_t>::max();

void PutInt32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

void PutInt64(std::string& out, std::int64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
}

std::int64_t GetInt(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

}  // namespace

int ReadSkinArchive(const std::filesystem::path& archive, std::vector<SkinArchiveEntry>& entries) {
    entries.clear();
    std::ifstream in(archive, std::ios::binary);
    if (archive.empty() || !in) return kSkinArchiveNotFound;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto size = static_cast<std::int64_t>(bytes.size());
    auto damaged = [&](const char* what) {
        platform::Trace(std::string("<ReadSkinArchive> ") + what + ": " + archive.string());
        entries.clear();
        return kSkinInvalidData;
    };
    if (size < 8 || GetInt(bytes, 0, 4) != kSkinArchiveMagic) return damaged("No skin archive");
    const std::int64_t count = GetInt(bytes, 4, 4);
    if (count < 0 || 8 + count * 8 > size) return damaged("Entry table runs past the end");
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t offset = GetInt(bytes, static_cast<std::size_t>(8 + i * 8), 8);
        if (offset < 0 || offset > size - 8) return damaged("Entry offset outside the archive");
        const std::int64_t dataLength = GetInt(bytes, static_cast<std::size_t>(offset), 4);
        const std::int64_t nameLength = GetInt(bytes, static_cast<std::size_t>(offset + 4), 4);
        if (dataLength < 0 || nameLength < 0 || nameLength > size - offset - 8 ||
            dataLength > size - offset - 8 - nameLength)
            return damaged("Entry runs past the end");
        SkinArchiveEntry e;
        const auto nameAt = static_cast<std::size_t>(offset + 8);
        for (std::int64_t k = 0; k < nameLength; ++k)
            e.name += static_cast<char>(bytes[nameAt + static_cast<std::size_t>(k)] ^ kSkinNameKey);
        const auto dataAt = nameAt + static_cast<std::size_t>(nameLength);
        e.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataAt),
                      bytes.begin() + static_cast<std::ptrdiff_t>(dataAt + static_cast<std::size_t>(dataLength)));
        entries.push_back(std::move(e));
    }
    return kSkinOk;
}

void PutSkinEntry(std::vector<SkinArchiveEntry>& entries, SkinArchiveEntry entry) {
    bool placed = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->name != entry.name) {
            ++it;
        } else if (!placed) {
            it->data = std::move(entry.data);
            placed = true;
            ++it;
        } else {
            // The reader finds only the first of a name; a second would be dead weight.
            it = entries.erase(it);
        }
    }
    if (!placed) entries.push_back(std::move(entry));
}

bool WriteSkinArchive(const std::filesystem::path& archive, const std::vector<SkinArchiveEntry>& entries) {
    if (static_cast<std::int64_t>(entries.size()) > kMaxLength) return false;
    std::string out;
    PutInt32(out, kSkinArchiveMagic);
    PutInt32(out, static_cast<std::int32_t>(entries.size()));
    std::int64_t offset = 8 + 8 * static_cast<std::int64_t>(entries.size());
    for (const SkinArchiveEntry& e : entries) {
        if (static_cast<std::int64_t>(e.name.size()) > kMaxLength ||
            static_cast<std::int64_t>(e.data.size()) > kMaxLength) {
            platform::Trace("<WriteSkinArchive> Entry too large: " + e.name);
            return false;
        }
        PutInt64(out, offset);
        offset += 8 + static_cast<std::int64_t>(e.name.size() + e.data.size());
    }
    for (const SkinArchiveEntry& e : entries) {
        PutInt32(out, static_cast<std::int32_t>(e.data.size()));
        PutInt32(out, static_cast<std::int32_t>(e.name.size()));
        for (const std::uint8_t b : ScrambleSkinName(e.name)) out += static_cast<char>(b);
        out.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
    }
    return platform::WriteFileAtomically(archive, out);
}
