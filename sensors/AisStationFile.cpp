/*
 * Keeps AIS static records in a keyed file, turning names, numbers and call signs into
 * fixed-length byte keys for its indexes. Each operation takes the file pointer afresh and gives
 * up when it is null or not open. Reads that follow an index order depend on the store's current
 * record, so a lookup by key or a seek has to come first.
 */
#include "sensors/AisStationFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/Trace.h"
#include "sensors/AisFiles.h"

namespace {

constexpr std::size_t kNameKeyLength = 12;
constexpr std::size_t kCallSignKeyLength = 8;

// The key has exactly `length` bytes whatever the input: longer text is cut and shorter text keeps
// the zero fill. "OSLO" as a name gives 4 letters and 8 zeros.
ctree::Key TextKey(std::string_view text, std::size_t length) {
    ctree::Key key(length, 0);
    std::copy_n(text.begin(), std::min(text.size(), length), key.begin());
    return key;
}

ctree::KeyedFile* OpenStationFile() {
    ctree::KeyedFile* file = AisFiles.stationFile;
    return file != nullptr && file->IsOpen() ? file : nullptr;
}

bool IsStationIndex(int index) { return index >= kAisNameIndex && index <= kAisCallSignIndex; }

// Reads into a scratch record first: a failed read leaves `out` as it was.
template <typename Read>
bool ReadRecord(AisStaticRecord& out, Read read) {
    AisStaticRecord record{};
    if (read(&record, sizeof record) != ctree::kOk) return false;
    out = record;
    return true;
}

}  // namespace

ctree::Key AisNameKey(std::string_view name) { return TextKey(name, kNameKeyLength); }

ctree::Key AisNumberKey(std::int32_t number) {
    // Unsigned, so that the shifts also work on the bit pattern of a negative number. The bytes go
    // lowest first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
    const auto u = static_cast<std::uint32_t>(number);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

ctree::Key AisCallSignKey(std::string_view callSign) { return TextKey(callSign, kCallSignKeyLength); }

bool AisStationFile::Find(std::int32_t mmsi, AisStaticRecord& out) {
    ctree::KeyedFile* file = OpenStationFile();
    if (file == nullptr) return false;
    return ReadRecord(out,
                      [&](void* r, std::size_t n) { return file->ReadByKey(kAisMmsiIndex, AisNumberKey(mmsi), r, n); });
}

void AisStationFile::Write(const AisStaticRecord& record) {
    ctree::KeyedFile* file = OpenStationFile();
    if (file == nullptr) return;
    AisStaticRecord stored{};
    // The read makes the station's record the current one, which the rewrite replaces.
    const bool known =
        file->ReadByKey(kAisMmsiIndex, AisNumberKey(record.stat.mmsi), &stored, sizeof stored) == ctree::kOk;
    const int rc = known ? file->Rewrite(&record, sizeof record) : file->Add(&record, sizeof record);
    if (rc != ctree::kOk) {
        platform::Trace("<AisStationFile::Write> MMSI " + std::to_string(record.stat.mmsi) +
                        " not stored: " + std::to_string(rc));
    }
}

bool AisStationFile::Seek(int index, const ctree::Key& key, bool up, AisStaticRecord& out) {
    ctree::KeyedFile* file = OpenStationFile();
    if (file == nullptr || !IsStationIndex(index)) return false;
    // Both searches exclude `key` itself, so seeking with a station's own key skips that station
    // and others with an equal key.
    return ReadRecord(out, [&](void* r, std::size_t n) {
        return up ? file->FirstAfter(index, key, r, n) : file->LastBefore(index, key, r, n);
    });
}

bool AisStationFile::Step(int index, std::int32_t mmsi, bool up, AisStaticRecord& out) {
    ctree::KeyedFile* file = OpenStationFile();
    if (file == nullptr || !IsStationIndex(index)) return false;
    AisStaticRecord here{};
    // This read is done for its position: it makes the station current, and Next or Previous below
    // moves on from there in `index`. The contents of `here` are not used.
    if (file->ReadByKey(kAisMmsiIndex, AisNumberKey(mmsi), &here, sizeof here) != ctree::kOk) {
        return ReadRecord(
            out, [&](void* r, std::size_t n) { return file->FirstAfter(kAisMmsiIndex, AisNumberKey(mmsi), r, n); });
    }
    return ReadRecord(
        out, [&](void* r, std::size_t n) { return up ? file->Next(index, r, n) : file->Previous(index, r, n); });
}
