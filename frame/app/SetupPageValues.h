#pragma once
// The rules behind the Setup page's controls, kept apart from the widgets so that they
// can be tested alone: the time-zone text and the process's time zone, the manual
// position offset as typed, the service actions and the function-key assignments.
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The ship's draught (metres) never goes above this.
constexpr int kMaxDraughtM = 50;

// The time-zone setting in steps of 10 minutes of (UTC - local time): UTC+14 .. UTC-12.
constexpr int kTimeZoneMin = -84;
constexpr int kTimeZoneMax = 72;
constexpr int kTimeZoneStepMinutes = 10;

// The text of a time-zone setting (steps of 10 minutes): hours and minutes with their
// sign, "+01:10" for 7, " -00:30" for -3, " -02:20" for -14.
std::string TimeZoneText(int timeZone);

// The process's time zone now: UTC minus local time, in minutes.
int ProcessTimeZoneBias();
// Sets the time zone of this process only (never the computer's) to a fixed bias
// (minutes, UTC minus local time); false when the zone cannot be set.
bool SetProcessTimeZone(int biasMinutes);

// A manual position offset as typed: "mm.mm' N". The first five characters are minutes
// of arc, the eighth gives the sign: N and E positive, S and W negative. Each box takes
// only its own two letters (the N/S box N and S, the E/W box E and W).
struct PositionOffsetEntry {
    bool north = true;     // true: the north offset, false: the east offset
    double degrees = 0.0;  // signed
};
std::optional<PositionOffsetEntry> ParsePositionOffset(std::string_view text, bool northBox);

// The service actions of cmbAux, by item.
enum ServiceAction : int {
    kServiceNone = 0,
    kServiceMonitorCommands,  // monitor-control commands 12 .. 18, 100 ms apart
    kServiceStatusBit0,       // toggles bit 0 of the navigation status word
    kServiceStatusBit1,       // toggles bit 1 of that word
    kServiceDatabaseExport,   // the chart database status export
    kServiceFunctionKeys,     // opens the function-key panel
};
constexpr int kFirstServiceMonitorCommand = 12;
constexpr int kLastServiceMonitorCommand = 18;
constexpr int kServiceMonitorCommandGapMs = 100;

// The functions the keys F1 and F2 of the control keyboard can be given, by index.
constexpr std::array<const char*, 17> kFunctionKeyItems = {
    "Scale W 1:100M",     "Scale W 1:20M",      "Scale A: 1:3M",     "Scale B: 1:1M",
    "Scale C: 1:300.000", "Scale D: 1:100.000", "Scale E: 1:30.000", "Scale F: 1:10.000",
    "Scale G: 1:3.000",   "Chart Legend",       "Chart Base",        "Chart selection 1",
    "Chart selection 2",  "Chart selection 3",  "ESCAPE function",   "Enter manual Position",
    "Next menu Page"};
