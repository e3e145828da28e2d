/*
 * Stores text messages and met/hydro reports as records of one info file, under one index of id
 * and sequence. A message takes its storage time as id and the first free sequence; a report takes
 * the MMSI and sequence 0, so a newer one replaces it. Listing walks back from the present, drops
 * expired messages on the way and stops at an id floor. The keys it returns serve to read one
 * message in full.
 */
#include "sensors/AisMessageStore.h"

#include <algorithm>
#include <cstring>

#include "platform/ctree/KeyedFile.h"
#include "sensors/AisFiles.h"
#include "sensors/AisMessages.h"

namespace {

// Sequence numbers tried for messages of one second before giving up.
constexpr int kSequencesPerSecond = 1000;
constexpr std::int32_t kMaxMmsi = 999999999;

bool Usable(ctree::KeyedFile* file) { return file != nullptr && file->IsOpen(); }

// Least significant byte first, as KeyOf reads them back: id 1000 with sequence 1 gives E8 03 00
// 00 01 00.
ctree::Key MakeKey(std::int32_t id, std::int16_t sequence) {
    const auto u = static_cast<std::uint32_t>(id);
    const auto s = static_cast<std::uint16_t>(sequence);
    return {static_cast<std::uint8_t>(u),       static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(s),      static_cast<std::uint8_t>(s >> 8)};
}

std::vector<std::uint8_t> MakeRecord(std::int32_t id, std::int16_t sequence, const void* data, std::size_t size) {
    std::vector<std::uint8_t> record(kInfoFixedPart + size, 0);
    const ctree::Key key = MakeKey(id, sequence);
    std::copy(key.begin(), key.end(), record.begin() + 2);
    if (size > 0) std::memcpy(record.data() + kInfoFixedPart, data, size);
    return record;
}

StoredMessageKey KeyOf(const std::uint8_t* record) {
    StoredMessageKey key;
    // The top byte is widened before its shift, since as a plain int a value from 128 up would
    // reach the sign bit.
    const std::uint32_t id = record[2] | (record[3] << 8) | (record[4] << 16) | (std::uint32_t{record[5]} << 24);
    key.id = static_cast<std::int32_t>(id);
    key.sequence = static_cast<std::int16_t>(record[6] | (record[7] << 8));
    return key;
}

// The bytes of the current record that a read of `capacity` bytes filled.
std::size_t ReadLength(ctree::KeyedFile* file, std::size_t capacity) {
    // CurrentLength can exceed what was read, as listing fetches just the start of a record;
    // uncapped, SplitText would run past the buffer.
    return std::min(file->CurrentLength(), capacity);
}

// The variable part of a text record split at its first line feed.
void SplitText(const std::uint8_t* record, std::size_t length, std::string& header, std::string* text) {
    header.clear();
    if (text != nullptr) text->clear();
    if (length <= kInfoFixedPart) return;
    const std::string_view body(reinterpret_cast<const char*>(record) + kInfoFixedPart, length - kInfoFixedPart);
    const std::size_t lf = body.find('\n');
    // Without a line feed the whole body becomes the header and the text stays empty.
    header = std::string(body.substr(0, lf));
    if (text != nullptr && lf != std::string_view::npos) *text = std::string(body.substr(lf + 1));
}

}  // namespace

int StoreTextMessage(ctree::KeyedFile* file, std::int32_t now, std::string_view header, std::string_view text,
                     StoredMessageKey* key) {
    if (!Usable(file)) return ctree::kNotOpen;
    std::string body(header);
    body += '\n';
    // Header, line feed and text share kInfoTextLimit: a 99-character header leaves 4700 for text.
    // The inner min keeps the unsigned subtraction from wrapping.
    body.append(text.substr(0, kInfoTextLimit - std::min(kInfoTextLimit, body.size())));
    int rc = ctree::kKeyExists;
    // A second message in the same second finds sequence 0 taken and gets 1. Any result but
    // kKeyExists ends the loop; after 1000 collisions that code is returned and key stays
    // untouched.
    for (int sequence = 0; sequence < kSequencesPerSecond && rc == ctree::kKeyExists; ++sequence) {
        const std::vector<std::uint8_t> record =
            MakeRecord(now, static_cast<std::int16_t>(sequence), body.data(), body.size());
        rc = file->Add(record.data(), record.size());
        if (rc == ctree::kOk && key != nullptr) *key = {now, static_cast<std::int16_t>(sequence)};
    }
    return rc;
}

std::vector<StoredMessageHeader> ListTextMessages(ctree::KeyedFile* file, std::int32_t now, bool all,
                                                  std::int32_t mmsi) {
    std::vector<StoredMessageHeader> list;
    if (!Usable(file)) return list;
    std::uint8_t record[kInfoFixedPart + kMessageListReadBytes];
    // Starting below (now + 1, 0) takes in every sequence of the current second; the list runs
    // newest first.
    int rc = file->LastBefore(kInfoIndex, MakeKey(now + 1, 0), record, sizeof record);
    while (rc == ctree::kOk) {
        const StoredMessageKey key = KeyOf(record);
        // Ids fall from here on, so nothing further down is a message. Without this stop, the age
        // test below could delete met/hydro reports.
        if (key.id <= kInfoMessageIdFloor) break;
        // Expired messages go whatever the MMSI filter says; one exactly at the limit stays.
        if (now - key.id > kAisMessageKeepSeconds) {
            file->DeleteCurrent();
        } else {
            StoredMessageHeader entry;
            entry.key = key;
            SplitText(record, ReadLength(file, sizeof record), entry.header, nullptr);
            if (all || HeaderMmsi(entry.header) == mmsi) list.push_back(std::move(entry));
        }
        rc = file->Previous(kInfoIndex, record, sizeof record);
    }
    return list;
}

bool ReadTextMessage(ctree::KeyedFile* file, const StoredMessageKey& key, std::string& header, std::string& text) {
    header.clear();
    text.clear();
    if (!Usable(file)) return false;
    std::vector<std::uint8_t> record(kInfoFixedPart + kInfoTextLimit);
    if (file->ReadByKey(kInfoIndex, MakeKey(key.id, key.sequence), record.data(), record.size()) != ctree::kOk)
        return false;
    SplitText(record.data(), ReadLength(file, record.size()), header, &text);
    return true;
}

int StoreMetHydroReport(ctree::KeyedFile* file, std::int32_t mmsi, const AisMetHydroData& report) {
    if (!Usable(file)) return ctree::kNotOpen;
    // A larger id could land among the time-based message keys.
    if (mmsi <= 0 || mmsi > kMaxMmsi) return ctree::kBadLength;
    const std::vector<std::uint8_t> record = MakeRecord(mmsi, 0, &report, sizeof report);
    std::uint8_t old[kInfoFixedPart + sizeof(AisMetHydroData)];
    // The read also makes the old report the current record, which Rewrite then replaces.
    if (file->ReadByKey(kInfoIndex, MakeKey(mmsi, 0), old, sizeof old) == ctree::kOk)
        return file->Rewrite(record.data(), record.size());
    return file->Add(record.data(), record.size());
}

// On false the caller's report is left unchanged.
bool ReadMetHydroReport(ctree::KeyedFile* file, std::int32_t mmsi, AisMetHydroData& report) {
    if (!Usable(file) || mmsi <= 0 || mmsi > kMaxMmsi) return false;
    std::uint8_t record[kInfoFixedPart + sizeof(AisMetHydroData)] = {};
    if (file->ReadByKey(kInfoIndex, MakeKey(mmsi, 0), record, sizeof record) != ctree::kOk) return false;
    // A record cut short (not ours) leaves the rest of the report at zero.
    std::memset(&report, 0, sizeof report);
    const std::size_t length = ReadLength(file, sizeof record);
    if (length > kInfoFixedPart) std::memcpy(&report, record + kInfoFixedPart, length - kInfoFixedPart);
    return true;
}
