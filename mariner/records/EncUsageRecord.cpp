/*
 * Keeps a twelve-hour ring of chart cells in a fixed-size file and derives a text report and
 * hourly copies from it. Recording reads the whole ring, replaces the slot of the minute, marks
 * the slot after it as the end and writes everything back. The report and the copy start from that
 * file, not from memory, so they show what the last successful recording left.
 */
#include "mariner/records/EncUsageRecord.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "chartview/TMapLegendData.h"
#include "mariner/records/BackupArchive.h"
#include "mariner/records/RecordTexts.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

// QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
// previous file as it was.
bool WriteAtomically(const fs::path& file, const std::string& bytes) {
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Drops the time of day: 45000.75 becomes 45000. Zero, negative and non-finite dates give 0, and
// the cap at 65535 keeps the conversion to 16 bits defined.
std::uint16_t WholeDays(double oleDate) {
    if (!std::isfinite(oleDate) || oleDate <= 0.0) return 0;
    return static_cast<std::uint16_t>(std::min(std::floor(oleDate), 65535.0));
}

}  // namespace

// 15:07 and 03:07 both give 3 * 60 + 7 = 187; the slot's afternoon flag tells them apart.
int EncUsageSlotIndex(int hour, int minute) { return (hour % 12) * 60 + minute; }

std::vector<EncUsageSlot> ReadEncUsage(const fs::path& usageFile) {
    std::vector<EncUsageSlot> ring(kEncUsageSlots, EncUsageSlot{});
    std::ifstream in(usageFile, std::ios::binary);
    // The vector starts zeroed, so whatever a missing or short file does not supply stays 0.
    if (in) in.read(reinterpret_cast<char*>(ring.data()), static_cast<std::streamsize>(kEncUsageFileBytes));
    return ring;
}

bool RecordEncUsage(const fs::path& usageFile, const std::vector<TMapLegendData>& legend, const std::tm& local) {
    std::vector<EncUsageSlot> ring = ReadEncUsage(usageFile);
    const int n = EncUsageSlotIndex(local.tm_hour, local.tm_min);
    EncUsageSlot& slot = ring[static_cast<std::size_t>(n)];
    // Clears what the minute held before, an end mark included, even when no cell is found now.
    slot = EncUsageSlot{};
    const auto inView =
        std::find_if(legend.begin(), legend.end(), [](const TMapLegendData& e) { return e.atPosition; });
    if (inView != legend.end()) {
        slot.afternoon = local.tm_hour >= 12 ? 1 : 0;
        slot.official = inView->official ? 1 : 0;
        slot.agency = inView->agencyCode;
        std::memset(slot.cell, 0, sizeof slot.cell);
        std::memcpy(slot.cell, inView->datasetName.data(), std::min(inView->datasetName.size(), sizeof slot.cell));
        slot.edition = static_cast<std::uint16_t>(inView->editionNumber);
        slot.editionDate = WholeDays(inView->editionDate);
        slot.update = static_cast<std::uint16_t>(inView->updateNumber);
        slot.updateDate = WholeDays(inView->updateDate);
    }
    // The mark wraps: after slot 719 it goes to slot 0. Changing the agency alone is enough, as
    // the report tests it before it looks at other fields.
    ring[static_cast<std::size_t>((n + 1) % kEncUsageSlots)].agency = kEncUsageEndMark;
    std::error_code ec;
    fs::create_directories(usageFile.parent_path(), ec);
    const std::string bytes(reinterpret_cast<const char*>(ring.data()), kEncUsageFileBytes);
    if (!WriteAtomically(usageFile, bytes)) {
        platform::Trace("<RecordEncUsage> The usage file cannot be written: " + usageFile.string());
        return false;
    }
    return true;
}

bool WriteEncUsageReport(const fs::path& usageFile, const fs::path& report, const std::string& shipName,
                         const std::string& mmsi, QDate reportDate) {
    std::error_code ec;
    if (!fs::exists(usageFile, ec)) return false;
    const std::vector<EncUsageSlot> ring = ReadEncUsage(usageFile);
    std::string text = "ENC 12 hr.log " + shipName + "  mmsi:" + mmsi + "  " + LongDateText(reportDate);
    text += "\n\ntime  Agency  Cell     ENC ed. date       upd  date\n";
    // Rows come in slot order, not by age, so the mark's line shows where the newest minute ends.
    // Slot 187 with the afternoon flag prints as 15:07.
    for (int n = 0; n < kEncUsageSlots; ++n) {
        const EncUsageSlot& s = ring[static_cast<std::size_t>(n)];
        if (s.agency == 0) {
            text += "---\n";
        } else if (s.agency == kEncUsageEndMark) {
            text += "---------------------------------------------------------\n";
        } else {
            // The cell name has no terminator: at most its 8 characters.
            text += Printf("%02d:%02d %6d  %.8s", n / 60 + (s.afternoon ? 12 : 0), n % 60, s.agency, s.cell);
            text += s.official ? "  X" : "  -";
            text += Printf(" %3d  %s %3d  %s\n", s.edition, ShortDateText(DateOfDays(s.editionDate)).c_str(), s.update,
                           ShortDateText(DateOfDays(s.updateDate)).c_str());
        }
    }
    fs::create_directories(report.parent_path(), ec);
    return WriteAtomically(report, text);
}

bool ArchiveEncUsageLog(const fs::path& usageFile, const fs::path& logFolder, const std::tm& local) {
    std::string bytes(kEncUsageFileBytes, '\0');
    {
        std::ifstream in(usageFile, std::ios::binary);
        if (!in) return false;
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Unlike the report, the copy refuses a short file: all 720 * 22 = 15840 bytes must be
        // there.
        if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return false;
    }
    // The check value covers the slots alone and follows them in the machine's byte order, making
    // 15844 bytes.
    const std::uint32_t check = CheckValue(bytes.data(), bytes.size());
    bytes.append(reinterpret_cast<const char*>(&check), sizeof check);
    const fs::path copy =
        logFolder / Printf("%02d%02d%02d%02d.enc", local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour);
    std::error_code ec;
    // The first copy of the hour stays: tested by existence, which also holds for a user
    // whom the read-only attribute does not stop.
    if (fs::exists(copy, ec)) return false;
    fs::create_directories(logFolder, ec);
    if (!WriteAtomically(copy, bytes)) return false;
    // A failure here does not change the result; the copy exists by then and counts as made.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
    return true;
}
