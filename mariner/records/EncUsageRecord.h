#pragma once
// The ENC usage record: for each minute of the last twelve hours, the chart cell in use on
// the main chart with its agency, edition and update, in a ring of 720 one-minute slots
// ("<program folder>/Log/ENCused.dat", rewritten every minute); its report; and its
// check-summed copy, made once an hour when the report is printed or saved. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QDate>

struct TMapLegendData;

#pragma pack(push, 1)
struct EncUsageSlot {
    std::uint8_t afternoon;  // 1 when the hour of the recording was 12 or later
    std::uint8_t official;   // 1 official data
    std::int32_t agency;     // 0 no cell recorded; kEncUsageEndMark after the newest slot
    char cell[8];            // the first 8 characters of the cell name, not terminated
    std::uint16_t edition;
    std::uint16_t editionDate;  // whole days since 30 December 1899
    std::uint16_t update;
    std::uint16_t updateDate;
};
#pragma pack(pop)
static_assert(sizeof(EncUsageSlot) == 22);

constexpr int kEncUsageSlots = 720;
constexpr std::int32_t kEncUsageEndMark = 999999;
constexpr std::size_t kEncUsageFileBytes = kEncUsageSlots * sizeof(EncUsageSlot);

// The slot of a local time: (hour mod 12) * 60 + minute.
int EncUsageSlotIndex(int hour, int minute);
// Records the minute of `local` from the first legend entry drawn at the position (the
// datasets in view); a minute without one keeps agency 0. False when the file could not
// be written.
bool RecordEncUsage(const std::filesystem::path& usageFile, const std::vector<TMapLegendData>& legend,
                    const std::tm& local);
// The 720 slots of the file (zeros where it is missing or short).
std::vector<EncUsageSlot> ReadEncUsage(const std::filesystem::path& usageFile);
// The "ENC 12 hr.log" report; false (nothing written, an older report kept) when the
// usage file cannot be read or the report not written.
bool WriteEncUsageReport(const std::filesystem::path& usageFile, const std::filesystem::path& report,
                         const std::string& shipName, const std::string& mmsi, QDate reportDate);
// The check-summed, read-only copy "<logFolder>/YYMMDDHH.enc" of the local time; the
// first copy of an hour stays (also for a user whom no permission stops). False when no
// copy was made.
bool ArchiveEncUsageLog(const std::filesystem::path& usageFile, const std::filesystem::path& logFolder,
                        const std::tm& local);
