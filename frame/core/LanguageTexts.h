#pragma once
// Named entries of the language texts (LanguageTexts, filled by the language switch from
// the language file's "AuxText" section) and their reading with an English fallback.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
}

namespace langtext {
constexpr int kOffTrackCaption = 18;        // caption of the off-track question
constexpr int kOffTrackQuestion = 19;       // the off-track question
constexpr int kAreaQuestion = 27;           // start of the area selection of a data copy
constexpr int kAlertsLookAhead = 34;        // alerts window title: look-ahead results
constexpr int kAlertsRouteCheck = 35;       // alerts window title: route check results
constexpr int kDropMonitoredRoute = 37;     // question before the monitored route is dropped
constexpr int kRouteEnd = 42;               // ETA button while the last waypoint is the target
constexpr int kRouteCaption = 45;           // caption of the route questions
constexpr int kActivateRouteQuestion = 48;  // question before a route is monitored
constexpr int kReceivedRouteQuestion = 49;  // question before a received route is monitored
}  // namespace langtext

// The language text of an entry; `fallback` while the entry is empty or the language file
// lacks it ("!"). A '|' in the file's text is a line break.
std::string LanguageTextOr(int entry, std::string_view fallback);

// Texts of the alarm list's entries that the program words itself (the kinds' own banner
// words come from the "Alarms" section): section "AlarmText" of the language file in use.
namespace alarmtext {
constexpr int kNewWaypoint = 1;              // the next waypoint is the target
constexpr int kFinalWaypoint = 2;            // the last waypoint is passed
constexpr int kOffTrack = 3;                 // the ship left the route's lane
constexpr int kCriticalPointAtWaypoint = 4;  // %1: the waypoint's number
constexpr int kCriticalPoint = 5;            // %1: the critical point's number
constexpr int kDangerCpa = 6;                // %1: the target's name
constexpr int kMarinerDanger = 7;            // a mariner's danger object ahead
constexpr int kReceivedRouteRefused = 8;     // %1: the route's name, %2: why
constexpr int kSettingsSetAside = 9;         // %1: the files set aside
constexpr int kNo3DView = 10;                // the 2D/3D link is not installed
constexpr int kNoChartSelected = 11;         // none of the installed charts was ticked
constexpr int kSelectedChartsRefused = 12;   // %1: the chart shown instead
constexpr int kChartsLeftOut = 13;           // %1: the databases left out, each with why
constexpr int kStationLoginLockout = 14;     // %1: the address, %2: minutes
constexpr int kStationShippedPassword = 15;  // the station link's shipped FTP password
constexpr int kStationArchiveRefused = 16;   // %1: the archive's name, %2: why
constexpr int kStationFtpPort = 17;          // %1: the port, %2: why (18, 19 or the error), %3: 20 or nothing
constexpr int kStationFtpPortHeld = 18;      // another program holds the port
constexpr int kStationFtpPortDenied = 19;    // the program may not open the port
constexpr int kStationFtpPortAllow = 20;     // %1: the port (below 1024)
constexpr int kWeatherDownloads = 21;        // %1: the download manager's error
constexpr int kStationRouteNotStored = 22;   // %1: the route's name
constexpr int kStationData = 23;             // %1: the caption, %2: the text of a copy step
}  // namespace alarmtext

// The language file the alarm texts are read from (read now; empty path: English only).
// The language switch sets it.
void SetAlarmTextFile(const std::filesystem::path& file);
// The file set last (empty: none yet, the texts were the English ones).
std::filesystem::path AlarmTextFile();
// Counts the files set: a text kept from AlarmText is worded anew when this has moved.
unsigned AlarmTextGeneration();
// Alarm text `number` in the language in use, `english` where the file has none; "%1" to
// "%9" take `values` in order. Any thread.
std::string AlarmText(int number, std::string_view english, std::initializer_list<std::string_view> values = {});
// `text` worded by an "AlarmText" entry of `from` (its names and numbers taken from the
// places of that entry), worded again by the same entry of `to`; `text` as it is when no
// entry of `from` words it or `to` lacks that entry. The language switch rewords the
// alarms listed before it.
std::string RewordedAlarmText(const platform::IniFile& from, const platform::IniFile& to, const std::string& text);
