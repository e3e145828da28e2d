#pragma once
// The dead-reckoning log: one text file a day ("Log/DR<yy><mm><dd>.txt" in the working
// folder, local date), one entry for each EP marked or fixed, each DR start from an EP
// and each end of DR. Every entry ends with its check value: CRC-32 (Crc32Update) from
// kCheckValueStart without a final inversion over the entry's texts, so that it equals
// the complement of the usual (zlib) CRC-32 of the same bytes. Course and speed enter
// the check as the entry prints them ("%.1f"), so an entry can be verified from its text.
//
// Each entry is written with one append, so a crash never leaves half an entry.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

enum class DrLogEvent {
    ManualEp = 1,     // "Manual positioned EP symbol"
    EpDrStart = 2,    // "EP symbol selected DR start"
    AutoDrStart = 3,  // "Auto DR start from LOP's"
    DrCancelled = 4,  // "DR cancelled"
};

// A line of position listed in an entry (events 1 and 3).
struct DrLogLine {
    std::string name;               // "EBL 1".."EBL 3", "VRM 1".."VRM 3"
    geodesy::UnitPoint firstPoint;  // engine units
    std::string value;              // the value panel's text
    std::string age;                // the age panel's text
};

struct DrLogEntry {
    DrLogEvent event = DrLogEvent::ManualEp;
    geodesy::UnitPoint position;  // the EP, or own ship at the end of DR (engine units)
    double cog = 0.0;             // own ship, degrees
    double sog = 0.0;             // knots
    std::vector<DrLogLine> lines;
    geodesy::UnitPoint sensorPosition;  // event 4: the position sensor's last position
    std::tm local{};                    // local date and time of the entry
};

// The whole entry, its check line and blank line included.
std::string DrLogEntryText(const DrLogEntry& entry);
// The check value of an entry (the number of its "%X" line).
std::uint32_t DrLogCheckValue(const DrLogEntry& entry);
// <folder>/Log/DR<yy><mm><dd>.txt for the local date.
std::filesystem::path DrLogPath(const std::filesystem::path& workingFolder, const std::tm& local);
// Appends `text` to `file` in one write (the folder is made when missing). False with
// the reason in `error`.
bool AppendDrLogEntry(const std::filesystem::path& file, const std::string& text, std::string* error);
