/*
 * Moves the setup program's settings between the global SettingsRecord, its binary record file and
 * the keys of the settings ini file. One key table, built once, gives each key its byte offset in
 * the record, and the same walk over it serves reading and writing, so both directions agree.
 * Loading takes the record file first and lays the ini keys over it; saving writes both files and
 * then copies them from disk to a marked mirror folder. The chart selection lives partly outside
 * the record, in ChartSetNames and ChartSetSeen, which travel with the ini keys only. The
 * remaining functions derive the port tables and supply the station's addresses for display.
 */
#include "setup/SetupSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <QHostAddress>
#include <QNetworkInterface>

#include "frame/core/ChartListItems.h"
#include "frame/core/LayerSetDefaults.h"
#include "frame/core/RadarNetwork.h"
#include "frame/core/RecordFile.h"
#include "frame/core/ShipDraught.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace setup {

namespace {

namespace fs = std::filesystem;

// For an array field this is the type of one entry, so that size and sign describe a single slot;
// a plain field gives its own type.
template <typename T>
using Element = std::remove_all_extents_t<T>;

// Size and sign come from the record field itself, so a change of the field's type carries over to
// the key.
#define SK_INT(section, key, field)                                                  \
    SetupKey {                                                                       \
        section, key, SettingsKeyKind::Integer, offsetof(SettingsRecordData, field), \
            sizeof(Element<decltype(SettingsRecordData::field)>),                    \
            std::is_signed_v<Element<decltype(SettingsRecordData::field)>>           \
    }
// A flag takes one byte, whatever the field's declared type.
#define SK_FLAG(section, key, field) \
    SetupKey { section, key, SettingsKeyKind::Flag, offsetof(SettingsRecordData, field), 1, false }
// The size is fixed at 8 bytes, so the field must hold at least that much.
#define SK_DATE(section, key, field) \
    SetupKey { section, key, SettingsKeyKind::DateTime, offsetof(SettingsRecordData, field), 8, false }
// Numbered keys: slot n of an array field.
#define SK_INTS(section, key, field, n)                                                                             \
    SetupKey {                                                                                                      \
        section, key, SettingsKeyKind::Integer, offsetof(SettingsRecordData, field),                                \
            sizeof(Element<decltype(SettingsRecordData::field)>),                                                   \
            std::is_signed_v<Element<decltype(SettingsRecordData::field)>>, n, sizeof(SettingsRecordData::field[0]) \
    }
// Stride 1 requires the array's entries to be single bytes.
#define SK_FLAGS(section, key, field, n) \
    SetupKey { section, key, SettingsKeyKind::Flag, offsetof(SettingsRecordData, field), 1, false, n, 1 }

// Key names and field names are independent: "alarm_type", for example, fills AlarmSoundOutput.
// Changing a key string loses the values in existing settings files, while a field can be renamed
// freely. The order of the entries is the order in which keys are read and written.
std::vector<SetupKey> BuildKeys() {
    std::vector<SetupKey> k;
    const char* nmea = "NmeaPort";
    // Slot by slot: the three keys of sensor n before those of n + 1.
    for (int n = 1; n <= 30; ++n) {
        // Keys count from 1, array entries from 0.
        const std::size_t i = static_cast<std::size_t>(n - 1);
        k.push_back({nmea, "sensor_port", SettingsKeyKind::Integer, offsetof(SettingsRecordData, sensor_port) + i, 1,
                     false, -n});
        k.push_back(
            {nmea, "sensor_id", SettingsKeyKind::Integer, offsetof(SettingsRecordData, sensor_id) + i, 1, false, -n});
        // Each text slot is 21 bytes, so sensor_txt_3 starts 42 bytes into the field. The count -n
        // marks an entry that stands for slot n alone.
        k.push_back({nmea, "sensor_txt", SettingsKeyKind::Text, offsetof(SettingsRecordData, sensor_txt) + 21 * i, 21,
                     false, -n});
    }
    // 16 flags against 12 serial entries below: entries 13 to 16 belong to the four network
    // inputs.
    k.push_back(SK_FLAGS(nmea, "port_active", port_active, 16));
    for (int n = 1; n <= 12; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        k.push_back(
            {nmea, "port_baud", SettingsKeyKind::Integer, offsetof(SettingsRecordData, port_baud) + i, 1, false, -n});
        // Entries are four bytes wide, hence 4 * i: port_xmit_3 lies 8 bytes into the field.
        k.push_back({nmea, "port_xmit", SettingsKeyKind::Integer, offsetof(SettingsRecordData, port_xmit) + 4 * i, 4,
                     true, -n});
    }
    for (int n = 1; n <= 4; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        k.push_back(
            {nmea, "tcp_adr", SettingsKeyKind::Text, offsetof(SettingsRecordData, tcp_adr) + 16 * i, 16, false, -n});
        k.push_back(
            {nmea, "tcp_port", SettingsKeyKind::Integer, offsetof(SettingsRecordData, tcp_port) + 4 * i, 4, true, -n});
    }
    k.push_back(SK_FLAG(nmea, "conning_ip", conning_ip));
    k.push_back(SK_INT(nmea, "port_alarm", port_alarm));

    const char* ship = "ShipData";
    k.push_back(SK_INT(ship, "boat_length", boat_length));
    k.push_back(SK_INT(ship, "boat_width", boat_width));
    k.push_back(SK_INT(ship, "boat_transducer", boat_transducer));
    k.push_back(SK_INT(ship, "boat_height", boat_height));
    k.push_back(SK_INT(ship, "conn_bow", conn_bow));
    k.push_back(SK_INT(ship, "conn_stbd", conn_stbd));
    k.push_back(SK_INT(ship, "conn_height", conn_height));
    k.push_back(SK_INT(ship, "gps_bow1", gps_bow1));
    k.push_back(SK_INT(ship, "gps_stbd1", gps_stbd1));
    k.push_back(SK_INT(ship, "gps_bow2", gps_bow2));
    k.push_back(SK_INT(ship, "gps_stbd2", gps_stbd2));
    k.push_back(SK_INT(ship, "dpt_bow", dpt_bow));
    k.push_back(SK_INT(ship, "radar_bow1", radar_bow1));
    k.push_back(SK_INT(ship, "radar_stbd1", radar_stbd1));
    k.push_back(SK_INT(ship, "radar_bow2", radar_bow2));
    k.push_back(SK_INT(ship, "radar_stbd2", radar_stbd2));
    k.push_back(SK_INT(ship, "screen_size", screen_size));
    k.push_back(SK_INT(ship, "alarm_type", AlarmSoundOutput));
    k.push_back({ship, "name", SettingsKeyKind::Text, offsetof(SettingsRecordData, name),
                 sizeof(SettingsRecordData::name), false});
    k.push_back(SK_INT(ship, "mmsi", mmsi));
    k.push_back(SK_INT(ship, "language", language));
    k.push_back(SK_INT(ship, "ais_persons", ais_persons));

    const char* menu = "MenuSetup";
    k.push_back(SK_FLAGS(menu, "chartset", chartset, 20));
    k.push_back(SK_FLAG(menu, "hints", hints));
    // One key per layer set, show_1 to show_4. Each covers LayerFlagCount bytes at the start of
    // LayerSets, while the stride steps over a whole LayerSetRecord.
    k.push_back({menu, "show", SettingsKeyKind::LayerFlags, offsetof(SettingsRecordData, LayerSets), LayerFlagCount,
                 false, 4, sizeof(LayerSetRecord)});
    k.push_back(SK_INT(menu, "boat_off", boat_off));
    k.push_back(SK_INT(menu, "boat_sens", boat_sens));
    k.push_back(SK_INT(menu, "boat_vector", boat_vector));
    k.push_back(SK_FLAG(menu, "shipsign", shipsign));
    k.push_back(SK_INT(menu, "ais_range", ais_range));
    k.push_back(SK_INT(menu, "ais_track", ais_track));
    k.push_back(SK_INT(menu, "ais_track_del", ais_track_del));
    k.push_back(SK_FLAG(menu, "ais_active", ais_active));
    k.push_back(SK_INT(menu, "wp_wol", wp_wol));
    k.push_back(SK_INT(menu, "shallow_cont", shallow_cont));
    k.push_back(SK_INT(menu, "deep_cont", deep_cont));
    k.push_back(SK_INT(menu, "safe_fwd", safe_fwd));
    k.push_back(SK_INT(menu, "safe_sector", safe_sector));
    k.push_back(SK_INT(menu, "cpa_time", cpa_time));
    k.push_back(SK_INT(menu, "time_zone", time_zone));
    k.push_back(SK_INT(menu, "cpa_dist", cpa_dist));
    k.push_back(SK_FLAG(menu, "alarm_lane", alarm_lane));
    k.push_back(SK_FLAG(menu, "radar_multicol", radar_multicol));
    k.push_back(SK_FLAG(menu, "alarm_gps", alarm_gps));
    k.push_back(SK_FLAG(menu, "alarm_wp", alarm_wp));
    k.push_back(SK_FLAG(menu, "ag_world", ag_world));
    k.push_back(SK_FLAG(menu, "alarm_resare", alarm_resare));
    k.push_back(SK_FLAG(menu, "alarm_caution", alarm_caution));
    k.push_back(SK_FLAG(menu, "ais_show_cpa", ais_show_cpa));
    k.push_back(SK_FLAG(menu, "alarm_posdanger", alarm_posdanger));
    k.push_back(SK_FLAG(menu, "ais_alarm_cpa", ais_alarm_cpa));

    const char* dialogs = "Dialogs";
    k.push_back(SK_DATE(dialogs, "copy_after", copy_after));
    k.push_back(SK_DATE(dialogs, "obj_sel_from", obj_sel_from));
    k.push_back(SK_DATE(dialogs, "obj_sel_to", obj_sel_to));
    k.push_back(SK_DATE(dialogs, "obj_sel_after", obj_sel_after));
    k.push_back(SK_FLAG(dialogs, "obj_sel_fixed", obj_sel_fixed));
    k.push_back(SK_FLAG(dialogs, "symb_show", symb_show));
    k.push_back(SK_FLAG(dialogs, "line_show", line_show));
    k.push_back(SK_INT(dialogs, "symb_btn", symb_btn));
    k.push_back(SK_INTS(dialogs, "symb_imsge", symb_imsge, 17));
    k.push_back(SK_DATE(dialogs, "trk_sel_from", trk_sel_from));
    k.push_back(SK_DATE(dialogs, "trk_sel_to", trk_sel_to));
    k.push_back(SK_DATE(dialogs, "trk_sel_after", trk_sel_after));
    k.push_back(SK_FLAG(dialogs, "ship_pos2_show", ship_pos2_show));
    k.push_back(SK_FLAG(dialogs, "ship_pos_swap", ship_pos_swap));
    k.push_back(SK_INT(dialogs, "wp_t_eta", wp_t_eta));
    k.push_back(SK_FLAG(dialogs, "wp_eta_curr", wp_eta_curr));
    k.push_back(SK_FLAG(dialogs, "true_radar", true_radar));
    k.push_back(SK_INT(dialogs, "pres_mode", Int1Symbols));

    const char* set = "Setup";
    k.push_back(SK_INT(set, "draught", draught));
    k.push_back(SK_INT(set, "draught_min", draught_min));
    k.push_back(SK_INT(set, "draught_max", draught_max));
    k.push_back(SK_INT(set, "alarm_volume", AlarmVolume));
    k.push_back(SK_FLAG(set, "conning_radar", conning_radar));
    k.push_back(SK_FLAG(set, "alarm_ag", alarm_ag));
    k.push_back(SK_FLAG(set, "info_lane", info_lane));
    k.push_back(SK_FLAG(set, "backward", backward));
    k.push_back(SK_FLAG(set, "HDTalarm", HDTalarm));
    k.push_back(SK_FLAG(set, "remote_silence", remote_silence));
    k.push_back(SK_FLAG(set, "alr_ack_alarm", remoteAcknowledge));
    k.push_back(SK_FLAG(set, "radar_hicol", radar_hicol));
    k.push_back(SK_INT(set, "radar_head", radar_head));
    k.push_back(SK_INT(set, "radar_range", radar_range));
    k.push_back(SK_INT(set, "radar_transp", radar_transp));
    k.push_back(SK_INT(set, "radar_select", radar_select));
    k.push_back(SK_INT(set, "wp_spd_std", wp_spd_std));
    k.push_back(SK_INT(set, "wp_index_std", wp_index_std));
    k.push_back(SK_INT(set, "wp_turn_std", wp_turn_std));
    k.push_back(SK_INT(set, "conning", conning));
    // The macro can only make Integer keys, so the kind is replaced afterwards; offset, size and
    // sign stay those of the field.
    SetupKey navtex = SK_INT(set, "show_navtex", show_navtex);
    navtex.kind = SettingsKeyKind::OneIfNonZero;
    k.push_back(navtex);
    return k;
}

#undef SK_INT
#undef SK_FLAG
#undef SK_DATE
#undef SK_INTS
#undef SK_FLAGS

// Byte view of the global record, to which the table's offsets are added.
std::uint8_t* RecordBytes() { return reinterpret_cast<std::uint8_t*>(&SettingsRecord); }

// Calls `f(keyName, fieldPointer)` for each key of the list, in order. A negative count
// is a single slot -count of an interleaved group (sensor_port_1, sensor_id_1, ...).
template <typename F>
void ForEachKey(F f) {
    // The sign of count selects the form of the name. Count -3 for sensor_port gives only
    // "sensor_port_3" with the entry's own offset, count 0 gives the bare name, and count 16 for
    // port_active gives "port_active_1" to "port_active_16".
    for (const SetupKey& key : SetupKeys()) {
        if (key.count < 0) {
            f(key, std::string(key.name) + "_" + std::to_string(-key.count), key.offset);
        } else if (key.count == 0) {
            f(key, std::string(key.name), key.offset);
        } else {
            // Slot n lies n - 1 strides after the first, so show_3 is at offset + 2 * stride.
            for (int n = 1; n <= key.count; ++n) {
                f(key, std::string(key.name) + "_" + std::to_string(n),
                  key.offset + key.stride * static_cast<std::size_t>(n - 1));
            }
        }
    }
}

fs::path InFolder(const std::string& name) { return RecordFilePath(name); }

// The address is put into the live SettingsRecord, not into a copy, so it stays there after the
// write and goes into later ones until it is replaced.
bool WriteRecordWithAddress(const fs::path& file, const std::string& exportAddress) {
    SetRecordText(SettingsRecord.otherStationAddress, sizeof SettingsRecord.otherStationAddress, exportAddress);
    return WriteRecordFile(file, &SettingsRecord, SettingsRecordSize, "<setup::SaveSettings>");
}

}  // namespace

// The table is built on the first call and then shared; the reference stays valid until the
// program ends.
const std::vector<SetupKey>& SetupKeys() {
    static const std::vector<SetupKey> keys = BuildKeys();
    return keys;
}

// Lays the ini values over whatever the record holds now, so the record must be filled beforehand.
// It also replaces the two chart lists, which are not part of the record.
void ReadSetupKeys(const platform::IniFile& ini) {
    ForEachKey([&](const SetupKey& key, const std::string& name, std::size_t offset) {
        // A slot that would reach past the record's end is skipped, so a wrong count or stride in
        // the table cannot touch the memory behind it.
        if (offset + key.size > sizeof SettingsRecord) return;
        ReadSettingsKey(ini, key.section, name, key.kind, RecordBytes() + offset, key.size, key.isSigned);
    });
    // Runs after the table's own draught keys, so what it stores in the record has the last word.
    ReadShipDraughts(ini, SettingsRecord);
    ChartSetNames = SplitChartSetNames(ini.ReadString(kChartSetNamesSection, kChartSetNamesKey, ""));
    ChartSetSeen = ReadChartSetSeen(ini);
}

// Counterpart of ReadSetupKeys with the same steps in the same order; a value added to one needs
// its partner in the other. It changes only the ini object, and the file is written when the
// caller saves it.
void WriteSetupKeys(platform::IniFile& ini) {
    ForEachKey([&](const SetupKey& key, const std::string& name, std::size_t offset) {
        if (offset + key.size > sizeof SettingsRecord) return;
        WriteSettingsKey(ini, key.section, name, key.kind, RecordBytes() + offset, key.size, key.isSigned);
    });
    WriteShipDraughts(ini, SettingsRecord);
    ini.WriteString(kChartSetNamesSection, kChartSetNamesKey, JoinChartSetNames(ChartSetNames));
    WriteChartSetSeen(ini, ChartSetSeen);
}

// Finds the selection in three steps: by stored names, then by the record's place flags, and last
// by taking nearly everything installed. A later step runs only when the one before found nothing,
// so the result holds installed databases as long as the first two steps decide.
std::vector<std::string> InstalledChartSelection(const std::vector<std::string>& installed) {
    const auto isInstalled = [&installed](const std::string& name) {
        return std::find(installed.begin(), installed.end(), name) != installed.end();
    };
    std::vector<std::string> selection;
    // One stored name that is still installed is enough to use the names; the others are dropped
    // and the stored order is kept.
    if (std::any_of(ChartSetNames.begin(), ChartSetNames.end(), isInstalled)) {
        for (const std::string& name : ChartSetNames)
            if (isInstalled(name)) selection.push_back(name);
        return WithNewBaseCharts(std::move(selection), installed, ChartSetSeen);
    }
    int place = 0;
    for (const std::string& name : installed) {
        // Internal databases take no place number. With A, an internal one and B installed, B has
        // place 1 and is selected by chartset[1]. StoreChartSelection must count in the same way.
        if (IsInternalChartDatabase(name)) continue;
        const int k = place++;
        // Places beyond the flag array have no flag and count as not selected.
        if (k < static_cast<int>(sizeof SettingsRecord.chartset) && SettingsRecord.chartset[k] != 0)
            selection.push_back(name);
    }
    if (!selection.empty()) return WithNewBaseCharts(std::move(selection), installed, ChartSetSeen);
    // Nothing stored applies, so every database that is not internal is taken, except that "World"
    // is left out when "Professional+" is there. The filters work on the installed order.
    const bool professional = isInstalled("Professional+");
    for (const std::string& name : installed) {
        if (IsInternalChartDatabase(name) || (professional && name == "World")) continue;
        selection.push_back(name);
    }
    return selection;
}

// Records the selection twice, by name and by place, because InstalledChartSelection falls back on
// the flags when no name matches. Only memory changes here; SaveSetupSettings brings it to the
// files.
void StoreChartSelection(const std::vector<std::string>& installed, const std::vector<std::string>& selection) {
    ChartSetNames = selection;
    ChartSetSeen = AddSeenChartSets(ChartSetSeen, installed);
    // Flags of an earlier selection must go first, since the loop only sets ones. With A, B and C
    // installed and C selected, the flags become 0, 0, 1.
    std::memset(SettingsRecord.chartset, 0, sizeof SettingsRecord.chartset);
    int place = 0;
    for (const std::string& name : installed) {
        if (IsInternalChartDatabase(name)) continue;
        const int k = place++;
        if (k < static_cast<int>(sizeof SettingsRecord.chartset) &&
            std::find(selection.begin(), selection.end(), name) != selection.end())
            SettingsRecord.chartset[k] = 1;
    }
}

// The order matters: zeroed record, record file, defaults for a new installation, ini keys. Each
// step overwrites what the earlier ones left.
void LoadSetupSettings() {
    // Fields that no later step fills are then zero instead of keeping values from an earlier
    // load.
    std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
    const fs::path record = InFolder(SettingsRecordFileName);
    std::error_code ec;
    const bool newInstallation = !fs::exists(record, ec);
    ReadRecordFile(record, &SettingsRecord, SettingsRecordSize, "<setup::LoadSettings>");
    // A new installation starts from safe settings, not from a zeroed record; the
    // settings file still has the last word.
    if (newInstallation) SetNewInstallationDefaults(SettingsRecord);
    // Copied before ReadSetupKeys writes over the layer sets, because KeepUnnamedLayerSets needs
    // their state from before the ini file. Only a new installation uses the copy.
    LayerSetRecord kept[4];
    std::memcpy(kept, SettingsRecord.LayerSets, sizeof kept);
    const platform::IniFile ini(SettingsFilePath());
    ReadSetupKeys(ini);
    if (newInstallation) KeepUnnamedLayerSets(ini, kept, SettingsRecord);
}

// A failed write is noted and the remaining steps still run, so one report can name several files.
// An empty `failed` means that each step succeeded.
SaveReport SaveSetupSettings(const std::string& exportAddress) {
    SaveReport report;
    const fs::path record = InFolder(SettingsRecordFileName);
    if (!WriteRecordWithAddress(record, exportAddress)) report.failed.push_back(record);
    platform::IniFile ini(SettingsFilePath());
    WriteSetupKeys(ini);
    if (!ini.Save()) report.failed.push_back(ini.Path());
    // Must come after both writes, because the mirror copies are read back from the files on disk.
    // A failed copy adds its target path to the same list.
    report.mirrorRoot = CopyToMirror(MirrorRoots(ini), {record, ini.Path()}, report.failed);
    return report;
}

// Writes the current record twice: as the defaults file beside the settings record, and under the
// settings record's own name in the copy folder below the program folder. The ini file is not
// touched.
SaveReport SaveDefaults(const std::string& exportAddress) {
    SaveReport report;
    const fs::path defaults = InFolder(kDefaultsFileName);
    if (!WriteRecordWithAddress(defaults, exportAddress)) report.failed.push_back(defaults);
    std::error_code ec;
    const fs::path copyFolder = platform::ProgramFolder() / kDefaultsCopyFolder;
    // The error code needs no check: if the folder cannot be made, the write below fails and is
    // reported.
    fs::create_directories(copyFolder, ec);
    const fs::path copy = copyFolder / SettingsRecordFileName;
    if (!WriteRecordWithAddress(copy, exportAddress)) report.failed.push_back(copy);
    return report;
}

// Restores the record in memory only. The ini file keeps its values and would override the
// restored ones at the next load, unless SaveSetupSettings runs first. ChartSetNames and
// ChartSetSeen stay as they are.
bool RestoreDefaults() {
    return ReadRecordFile(InFolder(kDefaultsFileName), &SettingsRecord, SettingsRecordSize, "<setup::RestoreDefaults>");
}

// Gives the folders to search for a mirror, in the order in which CopyToMirror tries them.
std::vector<fs::path> MirrorRoots(const platform::IniFile& ini) {
    std::vector<fs::path> roots;
    const std::string configured = ini.ReadString(kMirrorRootsSection, kMirrorRootsKey, "");
    // The presence of the key decides, not its content: once it exists, the mount points are not
    // searched, even if its list yields no usable root.
    if (ini.ValueExists(kMirrorRootsSection, kMirrorRootsKey)) {
        for (const std::string& root : SplitChartSetNames(configured)) {
            // A relative path would depend on the current folder, so it is left out.
            if (fs::path(root).is_absolute()) roots.emplace_back(root);
        }
        return roots;
    }
    // The mount points under /media and /mnt, as the mount table lists them.
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    // Takes the first two words of a line and lets getline consume the rest, so that the next
    // round starts on a new line. From "/dev/sdb1 /media/usb vfat rw 0 0" the point is
    // "/media/usb". If the table cannot be opened, the loop does not run and the list stays empty.
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        // rfind with position 0 tests for a prefix. The closing slash excludes "/media" and "/mnt"
        // themselves.
        if (point.rfind("/media/", 0) == 0 || point.rfind("/mnt/", 0) == 0) roots.emplace_back(point);
    }
    // unique removes only neighbouring duplicates, so the sort must come first; it also makes the
    // search order independent of the mount order.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

// Copies the files into the first root that holds the marker file and returns that root, even when
// some copies failed. An empty path means that no root was marked.
fs::path CopyToMirror(const std::vector<fs::path>& roots, const std::vector<fs::path>& files,
                      std::vector<fs::path>& failed) {
    std::error_code ec;
    for (const fs::path& root : roots) {
        if (!fs::exists(root / kMirrorMarkerFileName, ec)) continue;
        for (const fs::path& file : files) {
            std::string bytes;
            // Only the file name is kept, so the files land side by side in the root and need
            // different names.
            const fs::path target = root / file.filename();
            // When the source cannot be read, the write is not tried and an existing target stays
            // unchanged. Either failure reports the target, not the source.
            if (!platform::ReadWholeFile(file, bytes) || !platform::WriteFileAtomically(target, bytes)) {
                failed.push_back(target);
            }
        }
        // Roots after the first marked one are not looked at.
        return root;
    }
    return {};
}

// Rebuilds port_active from the sensor rows, control ports and network ports, and clears port_xmit
// bits that conflict with them. The transmit bits must be settled first, because part of
// port_active is derived from them.
void DerivePortTables(SettingsRecordData& r) {
    // A port that feeds a sensor row is no external input.
    for (int row = 0; row < 15; ++row) {
        const int port = r.sensor_port[row];
        // Clears only bit 0x80 and keeps the others: 0x83 becomes 0x03.
        if (port >= 1 && port <= 12) r.port_xmit[port - 1] &= ~0x80;
    }
    // port_alarm counts from 0 with 255 for none, while the sensor rows count from 1 with 0 for
    // none. Index 4 becomes port 5, and 255 becomes 0, which matches no port in the loop.
    const int alarmPort = r.port_alarm == 255 ? 0 : r.port_alarm + 1;
    const int controlPorts[] = {alarmPort, r.sensor_port[26], r.sensor_port[27], r.sensor_port[28], r.sensor_port[29]};
    for (int n = 1; n <= 12; ++n) {
        for (int control : controlPorts) {
            // A control port loses all its transmit bits, so the test of the low bits further down
            // cannot mark it as used on their account.
            if (control == n) r.port_xmit[n - 1] = 0;
        }
    }
    // The table is built afresh; flags from an earlier port choice must not survive.
    std::fill(std::begin(r.port_active), std::end(r.port_active), 0);
    for (int row = 0; row < 15; ++row) {
        const int port = r.sensor_port[row];
        // Goes up to 16, not 12, because a sensor row may also name a network input.
        if (port >= 1 && port <= 16) r.port_active[port - 1] = 1;
    }
    // Control ports are COM numbers: the keyboard's and camera's 13..25 (and an alarm
    // index beyond COM12) have no entry in the 12-entry tables and must not mark a
    // network input (entries 13..16 of port_active) as used.
    auto inUse = [&r](int port) {
        if (port >= 1 && port <= 12) r.port_active[port - 1] = 1;
    };
    auto noOutput = [&r](int port) {
        if (port >= 1 && port <= 12) r.port_xmit[port - 1] = 0;
    };
    auto baud = [&r](int port, std::uint8_t code) {
        if (port >= 1 && port <= 12) r.port_baud[port - 1] = code;
    };
    if (r.port_alarm != 255 && alarmPort <= 12) {
        inUse(alarmPort);
        noOutput(alarmPort);
    }
    for (int n = 1; n <= 12; ++n) {
        // Only the low four bits count; a port with nothing but 0x80 set is not marked here.
        if (r.port_xmit[n - 1] & 0x0F) r.port_active[n - 1] = 1;
    }
    for (int i = 0; i < 4; ++i) {
        // Overrides the sensor rows: a sensor on port 14 sets port_active[13], which is cleared
        // again when tcp_port[1] is 0.
        if (r.tcp_port[i] == 0) r.port_active[12 + i] = 0;
    }
    // These four blocks run in a fixed order, so if two devices share a port, the later block's
    // baud code stays. With monitor and keyboard both on port 3, code 4 replaces 2.
    if (const int monitor = r.sensor_port[29]; monitor != 0) {
        baud(monitor, 2);
        inUse(monitor);
        noOutput(monitor);
    }
    // No noOutput here, but the port is among controlPorts, so its transmit bits are already zero.
    if (const int track = r.sensor_port[28]; track != 0) {
        baud(track, 1);
        inUse(track);
    }
    if (const int keyboard = r.sensor_port[27]; keyboard != 0) {
        baud(keyboard, 4);
        inUse(keyboard);
        noOutput(keyboard);
    }
    if (const int camera = r.sensor_port[26]; camera != 0) {
        baud(camera, 1);
        inUse(camera);
        noOutput(camera);
    }
}

// Builds the caption from the addresses in their given order. A loopback address is replaced by
// the message and sets the flag; `noNetwork` may be null when the caller needs only the text.
std::string CaptionAddressText(const std::vector<std::string>& addresses, bool* noNetwork) {
    std::string text;
    if (noNetwork) *noNetwork = false;
    for (const std::string& address : addresses) {
        if (address.find("127.0.0.1") != std::string::npos) {
            text += "No network connection!";
            if (noNetwork) *noNetwork = true;
        } else {
            text += address;
        }
        // Tested after appending, so the first address containing the radar prefix is still shown
        // and the ones behind it are left out.
        if (address.find(kRadarNetworkPrefix) != std::string::npos) break;
    }
    return text;
}

std::vector<std::string> LocalHostAddresses() {
    // The addresses of the interfaces that are up, not a look-up of the host name: on Linux
    // the name usually resolves to a loopback address from the hosts file, which would
    // report a connected station as having no network.
    std::vector<std::string> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // An interface must be both up and running: one that is enabled but has no cable attached
        // is typically up without running.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress& address = entry.ip();
            // IPv6 addresses are passed over, so a station that has only those is reported with
            // the loopback address.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                addresses.push_back(address.toString().toStdString());
            }
        }
    }
    // Without a network the station's only address is the loopback one.
    if (addresses.empty()) addresses.push_back("127.0.0.1");
    return addresses;
}

// `size` is the slot's full size in the record, not the text's length. The bytes are converted to
// UTF-8 only after they are taken from the slot.
std::string RecordText(const char* slot, std::size_t size) {
    return platform::ExternalToUtf8(platform::ReadSlot(slot, size));
}

// Pass the sizeof of the field itself, as WriteRecordWithAddress does; on a pointer, sizeof would
// give the pointer's size.
void SetRecordText(char* slot, std::size_t size, const std::string& text) { platform::CopyToSlot(slot, size, text); }

}  // namespace setup
