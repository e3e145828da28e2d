#pragma once
// Named entries of the language texts (LanguageTexts, filled by the language switch from
// the language file's "AuxText" section) and their reading with an English fallback.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/IniFile.h"

namespace langtext {
constexpr int kOwnAisCaption = 6;           // target window title: the own ship's AIS data
constexpr int kRadarTargetCaption = 7;      // target window title: a radar target
constexpr int kAisTargetCaption = 8;        // target window title: an AIS station
constexpr int kPrimaryRouteReplaced = 11;   // the monitored route was replaced by a restore
constexpr int kTransferFailed = 12;         // a transfer to the other station got no answer in time
constexpr int kBackupExists = 22;           // question before an existing archive is replaced
constexpr int kUnknownRecord = 24;          // a restored file holds a record of unknown kind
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
constexpr int kNewWaypoint = 1;               // the next waypoint is the target
constexpr int kFinalWaypoint = 2;             // the last waypoint is passed
constexpr int kOffTrack = 3;                  // the ship left the route's lane
constexpr int kCriticalPointAtWaypoint = 4;   // %1: the waypoint's number
constexpr int kCriticalPoint = 5;             // %1: the critical point's number
constexpr int kDangerCpa = 6;                 // %1: the target's name
constexpr int kMarinerDanger = 7;             // a mariner's danger object ahead
constexpr int kReceivedRouteRefused = 8;      // %1: the route's name, %2: why
constexpr int kSettingsSetAside = 9;          // %1: the files set aside
constexpr int kNo3DView = 10;                 // the 2D/3D link is not installed
constexpr int kNoChartSelected = 11;          // none of the installed charts was ticked
constexpr int kSelectedChartsRefused = 12;    // %1: the chart shown instead
constexpr int kChartsLeftOut = 13;            // %1: the databases left out, each with why
constexpr int kStationLoginLockout = 14;      // %1: the address, %2: minutes
constexpr int kStationShippedPassword = 15;   // the station link's shipped FTP password
constexpr int kStationArchiveRefused = 16;    // %1: the archive's name, %2: why
constexpr int kStationFtpPort = 17;           // %1: the port, %2: why (18, 19 or the error), %3: 20 or nothing
constexpr int kStationFtpPortHeld = 18;       // another program holds the port
constexpr int kStationFtpPortDenied = 19;     // the program may not open the port
constexpr int kStationFtpPortAllow = 20;      // %1: the port (below 1024)
constexpr int kWeatherDownloads = 21;         // %1: the download manager's error
constexpr int kStationRouteNotStored = 22;    // %1: the route's name
constexpr int kStationData = 23;              // %1: the caption, %2: the text of a copy step
constexpr int kAntigrounding = 43;            // a danger ahead of the ship
constexpr int kPossibleDangers = 44;          // possibly dangerous objects ahead
constexpr int kAntigroundingNotWorking = 45;  // a step of the danger search failed
constexpr int kSerialPortNotOpened = 46;      // %1: "COM<n>", %2: its device, %3: the inputs it feeds
// What a restore of the other station's archive did besides storing what it held.
constexpr int kArchiveObjectsNotStored = 47;      // %1: objects of the archive not stored
constexpr int kArchiveObjectsReplaced = 48;       // %1: stored objects replaced
constexpr int kArchiveNotStoredAndReplaced = 49;  // %1: not stored, %2: replaced
constexpr int kStationArchiveNoRoom = 53;         // %1: the archive waiting for room on the disk
// %1: MB needed, %2: a folder on the disk, %3: MB the disk holds beside its reserve.
constexpr int kArchiveLargerThanDisk = 54;
constexpr int kStoreDiskFull = 55;            // %1: the store's folder
constexpr int kStoreOpenedAgain = 56;         // the store opened once the disk had room
constexpr int kStationTransferNotTaken = 57;  // the other station did not take a transfer of route changes
// A save refused for want of room while the workstation runs, and the room back.
constexpr int kSaveRefusedForRoom = 58;  // %1: what is saved there (60..62), %2: its folder
constexpr int kSavedAgain = 59;          // %1: what is saved there (60..62), %2: its folder
constexpr int kSavedObjects = 60;        // what the mariner store holds
constexpr int kSavedAisStations = 61;    // what the AIS station file holds
constexpr int kSavedDepths = 62;         // what the depth sounding file holds
// %1: how many shipped files seeding left out for want of room, %2: the program folder, %3: their names.
constexpr int kSeedingNoRoom = 63;
constexpr int kStationTransferRefused = 64;  // %1: the other station's reason (its 552 reply)
// The reasons the program words itself that go into the texts above: a reason that comes
// from outside (a library's or a server's own message) stays as it came.
constexpr int kWaypointIdNotNumber = 24;     // %1: the id as received, %2: the highest number
constexpr int kWaypointNeverReceived = 25;   // %1: the waypoint's number
constexpr int kArchiveNotZip = 26;           // %1: the zip library's text
constexpr int kArchiveTooManyEntries = 27;   // the archive holds more entries than are taken
constexpr int kArchiveEntryUnreadable = 28;  // %1: the entry's place
constexpr int kArchiveEntryName = 29;        // %1: the entry's name
constexpr int kArchiveEntryTooLarge = 30;    // %1: the entry's name
constexpr int kArchiveTooLarge = 31;         // the entries together are too large
constexpr int kArchiveMoreThan = 32;         // %1: the one data file an archive may hold
constexpr int kArchiveNotCopied = 33;        // %1: the system's text
constexpr int kChartManagerRefuses = 34;     // the chart manager does not start with the database
constexpr int kChartNotAdded = 35;           // the database cannot be added to the open ones
constexpr int kNoChartManager = 36;          // the chart manager is missing
constexpr int kChartNotInstalled = 37;       // the database is not installed
constexpr int kNoSystemId = 38;              // weather downloads: the system's identifier is missing
constexpr int kNoDownloadSettings = 39;      // weather downloads: no settings file and none from the service
constexpr int kDownloadStartFailed = 40;     // weather downloads: start-up failed with an exception
constexpr int kDownloadStartUnknown = 41;    // weather downloads: start-up failed, no reason given
constexpr int kUnexpectedError = 42;         // %1: the text of an exception
}  // namespace alarmtext

// The language file the alarm texts are read from (read now; empty path: English only).
// The language switch sets it.
void SetAlarmTextFile(const std::filesystem::path& file);
// The file set last (empty: none yet, the texts were the English ones).
std::filesystem::path AlarmTextFile();
// The words the alarm texts are read from now, as they were read when the file was set;
// nullopt while none is set. The listed texts were worded by these, whatever has become
// of the file on the disk since.
std::optional<platform::IniFile> AlarmTextsInUse();
// Counts the files set: a text kept from AlarmText is worded anew when this has moved.
unsigned AlarmTextGeneration();
// Alarm text `number` in the language in use, `english` where the file has none; "%1" to
// "%9" take `values` in order. Any thread.
std::string AlarmText(int number, std::string_view english, std::initializer_list<std::string_view> values = {});
// The text of `key` in `section` of the language file in use; `english` while none is set
// or the file lacks the key. Any thread.
std::string LanguageFileText(const char* section, const std::string& key, std::string_view english);
// `text` worded by an "AlarmText" entry of `from` (its names and numbers taken from the
// places of that entry), worded again by the same entry of `to`; `text` as it is when no
// entry of `from` words it or `to` lacks that entry. A value that an entry words itself
// (a reason inside a refusal) is worded anew too, and so is a chart object's class name
// (section "ObjectClass"). The language switch rewords the alarms
// listed before it.
std::string RewordedAlarmText(const platform::IniFile& from, const platform::IniFile& to, const std::string& text);
