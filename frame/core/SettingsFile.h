#pragma once
// The settings file Zavivu.ini in the program folder: the text form of the configuration
// held in SettingsRecord (and one field of DisplayStateRecord). At start every key is read
// with the field's current value as its default, so a key in the file overrides the
// record file and a missing key keeps the record's value; at every save all keys except
// the read-only ones are written back from the records. GUI thread only.
//
// Sections NmeaPort, ShipData, MenuSetup, Dialogs and Setup; keys are lower case with
// underscores, numbered keys carry a 1-based "_N" suffix. Integers are decimal, flags
// 1 or 0 (read: 0 false, any other number true), date-times as "YYYY-MM-DD hh:mm:ss"
// (a number of days since 30 December 1899 where that text would not give the value
// back exactly), texts as they stand (cut to their record slot at a character boundary).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/core/DisplayStateRecord.h"

namespace platform {
class IniFile;
}

constexpr const char* SettingsFileName = "Zavivu.ini";
constexpr int LayerFlagCount = 22;

// The standard option set (key show_std): 22 flags that live only in the settings file.
extern std::uint8_t StandardOptionSet[LayerFlagCount];
// The monitor-control alarm is wanted (key monitor_alarm, read only; default true).
extern bool MonitorAlarm;
// Names of the chart databases the navigator loaded (key chartset_names of MenuSetup, the
// names joined by '|'). The chartset_N flags name the databases by their place in the
// list, which moves when a database is installed or removed; when one of these names is
// installed, the names decide at start. A missing key leaves the list empty.
extern std::vector<std::string> ChartSetNames;
constexpr const char* kChartSetNamesSection = "MenuSetup";
constexpr const char* kChartSetNamesKey = "chartset_names";
// The chart databases that were installed when the selection was last stored (key
// chartset_seen of MenuSetup, joined like ChartSetNames); nullopt while the key is missing
// (settings stored before it was kept): then every installed database counts as seen.
extern std::optional<std::vector<std::string>> ChartSetSeen;
constexpr const char* kChartSetSeenKey = "chartset_seen";
// `selection` with the base charts ("Professional+", else "World") of `installed` that are
// not in `seen`: a base chart installed after the selection was made was never offered to
// the navigator, and without it the sea outside the cells stays blank. One that was seen
// and left unticked stays off. An empty selection is left empty (nothing selected means
// all installed databases are shown).
std::vector<std::string> WithNewBaseCharts(std::vector<std::string> selection,
                                           const std::vector<std::string>& installed,
                                           const std::optional<std::vector<std::string>>& seen);
std::optional<std::vector<std::string>> ReadChartSetSeen(const platform::IniFile& ini);
void WriteChartSetSeen(platform::IniFile& ini, const std::optional<std::vector<std::string>>& seen);
// `seen` (none: empty) with the names of `listed` it lacks, for the chartset_seen key.
std::vector<std::string> AddSeenChartSets(const std::optional<std::vector<std::string>>& seen,
                                          const std::vector<std::string>& listed);
// Keyboard: service mode and the place-name program
// Service functions are allowed: only where the configuration says so (key service_mode
// of Setup, read only; default off).
extern bool ServiceMode;
// The place-name program that F3 starts (keys place_name_program and place_name_args of
// Setup, read only): its path and its arguments, the key's text split at '|'. An empty
// path: there is none and F3 does nothing.
extern std::string PlaceNameProgram;
extern std::vector<std::string> PlaceNameArguments;
// The key's text of a list of names and back; empty names are left out.
std::string JoinChartSetNames(const std::vector<std::string>& names);
std::vector<std::string> SplitChartSetNames(std::string_view text);

// <program folder>/Zavivu.ini (an existing file of that name in any letter case).
std::filesystem::path SettingsFilePath();

// Applies the keys of `ini` to SettingsRecord, DisplayStateRecord, StandardOptionSet and
// MonitorAlarm, in the order of the file's sections.
void ReadSettingsFile(const platform::IniFile& ini);
// Reads the program folder's settings file (a missing file changes nothing but the keys
// whose default is fixed: the show_* sets, ignore_bams_heartbeat, monitor_alarm).
void ReadSettingsFile();

// Writes every key that the main program owns into `ini` (the read-only keys
// remote_silence, ignore_bams_heartbeat and monitor_alarm are left as
// they are). Does not save the file.
void WriteSettingsFile(platform::IniFile& ini);

// Date-time text of the settings file. Parse accepts what Format writes (both forms);
// nullopt for anything else.
std::string FormatSettingsDateTime(double days);
std::optional<double> ParseSettingsDateTime(std::string_view text);

// What SaveSettings takes from the main window at the moment of saving.
struct SettingsSaveContext {
    bool startupComplete = false;  // the deferred start-up has finished
    std::int32_t ownLon = 0;       // own position for the past-track slot, engine units
    std::int32_t ownLat = 0;
    double copyAfter = 0.0;        // date-time of the data-copy date picker
    std::int32_t conningMode = 0;  // its two low bits are stored in `conning`
    // Selection flags of the 200 NAVTEX stations; empty keeps the record's flags.
    std::span<const std::uint8_t> navtexSelection;
    // The 3D viewer's window as the 2D/3D link reports it, when the link is on.
    std::optional<Viewer3DWindow> viewer3D;
    int screenWidth = 0;  // pixels, for limiting the viewer window
    int screenHeight = 0;
    // Restores the desktop colours saved at start; called when the flag of SaveSettings is set.
    std::function<void()> restoreSystemColours;
};

struct SaveSettingsResult {
    bool refused = false;  // start-up unfinished or MMSI marker: nothing written
    bool displayStateWritten = false;
    bool settingsRecordWritten = false;
    bool settingsFileWritten = false;
};

// Writes dta42.res, dta4.res and Zavivu.ini into the program folder, each atomically:
// a failure keeps that file's previous content and the other files are still written.
// Refuses to write anything before start-up has finished or while the MMSI is the
// "no settings loaded" marker, so that a failed start cannot overwrite good settings.
SaveSettingsResult SaveSettings(bool restoreSystemColours, const SettingsSaveContext& context);

// Setup program
// One settings-file key over one record field, for a program that keeps its own key list
// (the setup program): read with the field's current value as default and written from
// it, by exactly the rules of the main program's keys above.
enum class SettingsKeyKind {
    Integer,       // decimal, stored keeping the field's low bytes; signed when `isSigned`
    Flag,          // 1/0; read as set when the number is not 0
    OneIfNonZero,  // integer read, stored as 1 when not 0
    Text,          // zero-terminated slot of `size` bytes, cut at a character boundary
    DateTime,      // 8-byte double day count
    LayerFlags,    // 22 flags as a text of "1" and "0"; a missing key clears all
};
void ReadSettingsKey(const platform::IniFile& ini, const char* section, const std::string& key, SettingsKeyKind kind,
                     std::uint8_t* field, std::size_t size, bool isSigned);
void WriteSettingsKey(platform::IniFile& ini, const char* section, const std::string& key, SettingsKeyKind kind,
                      const std::uint8_t* field, std::size_t size, bool isSigned);
