#pragma once
// The setup program's settings: the record image (the frame's SettingsRecord, the whole
// 14146 bytes) loaded from dta4.res and overridden by every key of Zavivu.ini, written
// back whole with the keys of the setup program's own list; the saved defaults
// (dta4.setup, Data/dta4.res); the mirror copies; the derived port tables; the local
// addresses of the caption. Paths are relative to the program folder. GUI thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"

namespace platform {
class IniFile;
}

namespace setup {

constexpr const char* kDefaultsFileName = "dta4.setup";
constexpr const char* kDefaultsCopyFolder = "Data";
constexpr const char* kMirrorMarkerFileName = "vezevo.xxx";
// Section and key of the mirror roots: absolute folders separated by '|'. Without the
// key the mounted volumes under /media and /mnt are tried, sorted by path.
constexpr const char* kMirrorRootsSection = "Setup";
constexpr const char* kMirrorRootsKey = "mirror_roots";

// One key of the settings file over one field of the record (slot n of a numbered key
// at `offset` + (n - 1) x `stride`).
struct SetupKey {
    const char* section;
    const char* name;  // without the "_N" suffix of a numbered key
    SettingsKeyKind kind;
    std::size_t offset;
    std::size_t size;
    bool isSigned;
    int count = 0;  // 0: a plain key, else keys name_1 .. name_count
    std::size_t stride = 0;
};

// The keys in the order they are read and written.
const std::vector<SetupKey>& SetupKeys();

// Load at show: zero the record, lay dta4.res over it (a shorter file leaves the rest
// zero, a missing one gives a new installation's settings), then every key of Zavivu.ini
// overrides its field; the exact draughts come from their decimetre keys.
void LoadSetupSettings();
// Every key of the list into `ini` from the record (keys not in the list stay).
void WriteSetupKeys(platform::IniFile& ini);
void ReadSetupKeys(const platform::IniFile& ini);

// What a save could not write: the paths of the files that failed (empty: all written).
struct SaveReport {
    std::vector<std::filesystem::path> failed;
    std::filesystem::path mirrorRoot;  // where the mirror copies went (empty: none)
};
// Save at close: the record (with the second-station address `exportAddress`) to
// dta4.res and the keys to Zavivu.ini, each atomically, then the mirror copies.
SaveReport SaveSetupSettings(const std::string& exportAddress);
// "Save setup default values": the record to dta4.setup and Data/dta4.res.
SaveReport SaveDefaults(const std::string& exportAddress);
// "Restore saved default values": lays dta4.setup over the record; false when it does
// not open (the record is then unchanged).
bool RestoreDefaults();

// The chart databases the workstation is to load, of `installed` (their names in the
// chart list's order): those of ChartSetNames when one of them is installed, else those
// the chartset flags tick by place; when that ticks none, every installed database (a new
// installation sees its charts), World left out beside Professional+, whose shorelines
// are the same.
std::vector<std::string> InstalledChartSelection(const std::vector<std::string>& installed);
// Stores `selection` as the workstation reads it: ChartSetNames and the chartset flags by
// place in `installed`.
void StoreChartSelection(const std::vector<std::string>& installed, const std::vector<std::string>& selection);

// The roots that may take the mirror copies, in the order they are tried.
std::vector<std::filesystem::path> MirrorRoots(const platform::IniFile& ini);
// Copies the two files to the first root holding the marker file; returns that root
// (empty when none has it). Failures of the copy are added to `failed`.
std::filesystem::path CopyToMirror(const std::vector<std::filesystem::path>& roots,
                                   const std::vector<std::filesystem::path>& files,
                                   std::vector<std::filesystem::path>& failed);

// The derived port tables of a store (after the controls have been read into the
// record): clears each sensor port's external-input flag, control ports lose their
// output flags, port_active from the rows, the alarm port and the outputs, network inputs
// without a port number unused, and the control ports' baud, use and output. Ports above
// 12 never index the 12-entry tables.
void DerivePortTables(SettingsRecordData& record);

// Text of the addresses appended to the caption: each address in list order ("127.0.0.1"
// becomes "No network connection!" and sets `noNetwork`), no separator, ending after the
// first address holding the radar network's prefix.
std::string CaptionAddressText(const std::vector<std::string>& addresses, bool* noNetwork);
// The IPv4 addresses of this station's running network interfaces, in interface order;
// "127.0.0.1" alone when it has none.
std::vector<std::string> LocalHostAddresses();

// Record text slots as shown and stored by the pages (character-boundary cut).
std::string RecordText(const char* slot, std::size_t size);
void SetRecordText(char* slot, std::size_t size, const std::string& text);

}  // namespace setup
