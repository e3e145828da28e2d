/*
 * Moves the configuration between an ini text file and the in-memory records, driven by one table
 * that ties a key to a range of bytes. KeyTable supplies the entries, SlotBytes turns an entry and
 * a slot number into an address, and ReadKey and WriteKey convert between text and bytes by kind.
 * ReadSettingsFile and WriteSettingsFile walk the same table and then handle the values kept
 * outside it. SaveSettings copies the window's current state into the records before it writes
 * them out, so the files agree. ReadSettingsKey and WriteSettingsKey apply the same conversions to
 * a field that the caller supplies.
 */
#include "frame/core/SettingsFile.h"

#include "frame/core/DisplayStateRecord.h"
#include "frame/core/LayerSetDefaults.h"
#include "frame/core/OutputSettings.h"
#include "frame/core/RecordFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

std::uint8_t StandardOptionSet[LayerFlagCount] = {};
bool MonitorAlarm = true;
std::vector<std::string> ChartSetNames;
std::optional<std::vector<std::string>> ChartSetSeen;
bool ServiceMode = false;
std::string PlaceNameProgram;
std::vector<std::string> PlaceNameArguments;

namespace {

// ---------------------------------------------------------------------------
// The key table: which key of which section mirrors which bytes of which record.

enum class Kind {
    Integer,       // decimal; stored keeping the low-order bytes of the field's width
    Flag,          // 1/0; read as 0 false, any other number true
    OneIfNonZero,  // integer read, stored as 1 when not 0
    Text,          // zero-terminated slot of `size` bytes
    DateTime,      // double, days since 30 December 1899
    LayerFlags,    // 22 flags as a text of "1" and "0"; missing key clears all
};

// Selects the memory that a key's offset counts from; StoreBytes maps each value to an address and
// a size, so a new store needs a case there.
enum class Store { Settings, DisplayState, StandardOptions, MonitorAlarmFlag };

// ReadOnly keys are applied by ReadSettingsFile and skipped by WriteSettingsFile, so a save does
// not touch their text in the file.
enum class Access { ReadWrite, ReadOnly };

// Entries are filled by position, here and in the SR_ macros, so a new member belongs at the end
// with a default value.
struct KeySpec {
    const char* name;  // without the "_N" suffix of a numbered key
    Kind kind;
    Store store;
    std::size_t offset;  // of slot 1
    std::size_t size;    // bytes of one slot
    bool isSigned;
    Access access = Access::ReadWrite;
    // Only the integer and flag kinds look at this. Because -1 means "none", a negative fixed
    // default cannot be expressed.
    int fixedDefault = -1;  // >= 0: default of a read instead of the field's value
};

// Keys read and written together for each N = 1..count (count 0: a plain key).
struct KeyGroup {
    const char* section;
    // Must not exceed the length of the arrays behind the keys: SlotBytes checks against the end
    // of the whole record, so a larger count would reach into the fields that follow.
    int count;
    std::vector<KeySpec> keys;
};

// Strips the array bounds, so that for a numbered key the slot size and signedness are those of
// one element and not of the whole array.
template <typename T>
using Element = std::remove_all_extents_t<T>;

// Width and signedness are taken from the field's declaration, so changing the field's type in the
// record changes the conversion without an edit here.
#define SR_INT(key, field)                                                        \
    KeySpec {                                                                     \
        key, Kind::Integer, Store::Settings, offsetof(SettingsRecordData, field), \
            sizeof(Element<decltype(SettingsRecordData::field)>),                 \
            std::is_signed_v<Element<decltype(SettingsRecordData::field)>>        \
    }
// The size is fixed at one byte, so the field must be a one-byte type or an array of one.
#define SR_FLAG(key, field) \
    KeySpec { key, Kind::Flag, Store::Settings, offsetof(SettingsRecordData, field), 1, false }
// Text arrays: one slot per N.
#define SR_TEXT(key, field)                                                                                          \
    KeySpec {                                                                                                        \
        key, Kind::Text, Store::Settings, offsetof(SettingsRecordData, field), sizeof(SettingsRecordData::field[0]), \
            false                                                                                                    \
    }
#define SR_DATE(key, field) \
    KeySpec { key, Kind::DateTime, Store::Settings, offsetof(SettingsRecordData, field), 8, false }

// Built on the first call and shared afterwards. Reading and writing both follow the order of this
// table, and a key's name, kind and field are stated here once for both directions.
const std::vector<KeyGroup>& KeyTable() {
    static const std::vector<KeyGroup> table = [] {
        std::vector<KeyGroup> t;
        // NmeaPort
        t.push_back(
            {"NmeaPort",
             30,
             {SR_INT("sensor_port", sensor_port), SR_INT("sensor_id", sensor_id), SR_TEXT("sensor_txt", sensor_txt)}});
        // The section is split into several groups because the arrays differ in length; a group
        // applies one count to all its keys.
        t.push_back({"NmeaPort", 16, {SR_FLAG("port_active", port_active)}});
        t.push_back({"NmeaPort", 12, {SR_INT("port_baud", port_baud), SR_INT("port_xmit", port_xmit)}});
        t.push_back({"NmeaPort", 4, {SR_TEXT("tcp_adr", tcp_adr), SR_INT("tcp_port", tcp_port)}});
        t.push_back({"NmeaPort", 0, {SR_FLAG("conning_ip", conning_ip), SR_INT("port_alarm", port_alarm)}});
        // ShipData
        t.push_back({"ShipData",
                     0,
                     {SR_INT("boat_length", boat_length),
                      SR_INT("boat_width", boat_width),
                      SR_INT("boat_transducer", boat_transducer),
                      SR_INT("boat_height", boat_height),
                      SR_INT("conn_bow", conn_bow),
                      SR_INT("conn_stbd", conn_stbd),
                      SR_INT("conn_height", conn_height),
                      SR_INT("gps_bow1", gps_bow1),
                      SR_INT("gps_stbd1", gps_stbd1),
                      SR_INT("gps_bow2", gps_bow2),
                      SR_INT("gps_stbd2", gps_stbd2),
                      SR_INT("dpt_bow", dpt_bow),
                      SR_INT("radar_bow1", radar_bow1),
                      SR_INT("radar_stbd1", radar_stbd1),
                      SR_INT("radar_bow2", radar_bow2),
                      SR_INT("radar_stbd2", radar_stbd2),
                      SR_INT("screen_size", screen_size),
                      SR_INT("alarm_type", AlarmSoundOutput),
                      KeySpec{"name", Kind::Text, Store::Settings, offsetof(SettingsRecordData, name),
                              sizeof(SettingsRecordData::name), false},
                      SR_INT("mmsi", mmsi),
                      SR_INT("language", language),
                      SR_INT("ais_persons", ais_persons)}});
        // MenuSetup
        t.push_back({"MenuSetup", 20, {SR_FLAG("chartset", chartset)}});
        t.push_back({"MenuSetup", 0, {SR_FLAG("hints", hints)}});
        // The step from one set to the next is the whole LayerSetRecord, while ReadKey and
        // WriteKey touch just the first LayerFlagCount bytes of each.
        t.push_back({"MenuSetup",
                     4,
                     {KeySpec{"show", Kind::LayerFlags, Store::Settings, offsetof(SettingsRecordData, LayerSets),
                              sizeof(LayerSetRecord), false}}});
        t.push_back({"MenuSetup",
                     0,
                     {KeySpec{"show_std", Kind::LayerFlags, Store::StandardOptions, 0, sizeof StandardOptionSet, false},
                      SR_INT("boat_off", boat_off),
                      SR_INT("boat_sens", boat_sens),
                      SR_INT("boat_vector", boat_vector),
                      SR_FLAG("shipsign", shipsign),
                      SR_FLAG("shipoutline", shipoutline),
                      SR_FLAG("curved_vector", curved_vector),
                      SR_INT("ais_range", ais_range),
                      SR_INT("ais_track", ais_track),
                      SR_INT("ais_lost", ais_lost),
                      SR_INT("ais_track_del", ais_track_del),
                      SR_FLAG("ais_active", ais_active),
                      SR_FLAG("ais_hideB", ais_hideB),
                      SR_INT("wp_wol", wp_wol),
                      SR_INT("shallow_cont", shallow_cont),
                      SR_INT("deep_cont", deep_cont),
                      SR_INT("safe_fwd", safe_fwd),
                      SR_INT("safe_sector", safe_sector),
                      SR_INT("auto_safe_haz", auto_safe_haz),
                      SR_INT("cpa_time", cpa_time),
                      SR_INT("time_zone", time_zone),
                      SR_INT("cpa_dist", cpa_dist),
                      SR_INT("user_safe", user_safe),
                      SR_INT("safety", safety),
                      SR_FLAG("alarm_lane", alarm_lane)}});
        const KeySpec aisAlarmCpa = SR_FLAG("ais_alarm_cpa", ais_alarm_cpa);
        t.push_back(
            {"MenuSetup",
             0,
             {aisAlarmCpa,
              KeySpec{"ais_hideHDG", Kind::Flag, Store::DisplayState, offsetof(DisplayStateRecordData, ais_hideHDG), 1,
                      false},
              SR_FLAG("radar_multicol", radar_multicol), SR_FLAG("alarm_gps", alarm_gps), SR_FLAG("alarm_wp", alarm_wp),
              SR_FLAG("ag_world", ag_world), SR_FLAG("alarm_resare", alarm_resare),
              SR_FLAG("alarm_caution", alarm_caution), SR_FLAG("ais_lost_alarm", ais_lost_alarm),
              SR_FLAG("ais_show_cpa", ais_show_cpa), SR_FLAG("alarm_posdanger", alarm_posdanger)}});
        // Dialogs
        t.push_back({"Dialogs",
                     0,
                     {SR_DATE("copy_after", copy_after), SR_DATE("obj_sel_from", obj_sel_from),
                      SR_DATE("obj_sel_to", obj_sel_to), SR_DATE("obj_sel_after", obj_sel_after),
                      SR_FLAG("obj_sel_fixed", obj_sel_fixed), SR_FLAG("symb_show", symb_show),
                      SR_FLAG("line_show", line_show), SR_INT("symb_btn", symb_btn)}});
        t.push_back({"Dialogs", 17, {SR_INT("symb_imsge", symb_imsge)}});
        t.push_back({"Dialogs",
                     0,
                     {SR_DATE("trk_sel_from", trk_sel_from), SR_DATE("trk_sel_to", trk_sel_to),
                      SR_DATE("trk_sel_after", trk_sel_after), SR_FLAG("ship_pos2_show", ship_pos2_show),
                      SR_FLAG("ship_pos_swap", ship_pos_swap), SR_INT("wp_t_eta", wp_t_eta),
                      SR_FLAG("wp_eta_curr", wp_eta_curr), SR_FLAG("true_radar", true_radar),
                      SR_INT("pres_mode", Int1Symbols)}});
        // Setup
        KeySpec remoteSilence = SR_FLAG("remote_silence", remote_silence);
        remoteSilence.access = Access::ReadOnly;
        KeySpec radarCursor2 = SR_INT("radar_cursor2", radar_cursor2);
        // SR_INT supplies the field's offset and width; only the kind is replaced, so the
        // full-width field ends up holding 0 or 1 after a read.
        radarCursor2.kind = Kind::OneIfNonZero;
        KeySpec showNavtex = SR_INT("show_navtex", show_navtex);
        showNavtex.kind = Kind::OneIfNonZero;
        KeySpec ignoreHeartbeat = SR_FLAG("ignore_bams_heartbeat", ignore_bams_heartbeat);
        ignoreHeartbeat.access = Access::ReadOnly;
        // With a fixed default of 0, a missing key turns this flag off even if the record held it
        // on.
        ignoreHeartbeat.fixedDefault = 0;
        // Backed by MonitorAlarmByte, which is refreshed from MonitorAlarm at the start of a read
        // and not before a write. Making this key writable would need the same copy in
        // WriteSettingsFile.
        const KeySpec monitorAlarm{"monitor_alarm",  Kind::Flag, Store::MonitorAlarmFlag, 0, 1, false,
                                   Access::ReadOnly, 1};
        t.push_back({"Setup",
                     0,
                     {SR_INT("draught", draught),
                      SR_INT("draught_min", draught_min),
                      SR_INT("draught_max", draught_max),
                      SR_INT("alarm_volume", AlarmVolume),
                      SR_FLAG("conning_radar", conning_radar),
                      SR_FLAG("alarm_ag", alarm_ag),
                      SR_FLAG("info_lane", info_lane),
                      SR_FLAG("backward", backward),
                      SR_FLAG("HDTalarm", HDTalarm),
                      remoteSilence,
                      SR_FLAG("radar_hicol", radar_hicol),
                      SR_INT("radar_head", radar_head),
                      SR_INT("radar_range", radar_range),
                      SR_INT("radar_transp", radar_transp),
                      SR_INT("radar_select", radar_select),
                      SR_INT("wp_spd_std", wp_spd_std),
                      SR_INT("wp_index_std", wp_index_std),
                      SR_INT("wp_turn_std", wp_turn_std),
                      SR_INT("conning", conning),
                      radarCursor2,
                      showNavtex,
                      ignoreHeartbeat,
                      monitorAlarm}});
        return t;
    }();
    return table;
}

#undef SR_INT
#undef SR_FLAG
#undef SR_TEXT
#undef SR_DATE

// ---------------------------------------------------------------------------
// Field access by byte offset. Every offset and size comes from the table above and
// lies inside its record (checked once, so a table typo cannot write outside it).

std::uint8_t MonitorAlarmByte = 1;

// Returns the start of the store and reports its size through storeSize, which SlotBytes uses for
// its bounds check.
std::uint8_t* StoreBytes(Store store, std::size_t& storeSize) {
    switch (store) {
        case Store::Settings:
            storeSize = sizeof SettingsRecord;
            return reinterpret_cast<std::uint8_t*>(&SettingsRecord);
        case Store::DisplayState:
            storeSize = sizeof DisplayStateRecord;
            return reinterpret_cast<std::uint8_t*>(&DisplayStateRecord);
        case Store::StandardOptions:
            storeSize = sizeof StandardOptionSet;
            return StandardOptionSet;
        case Store::MonitorAlarmFlag:
            storeSize = 1;
            return &MonitorAlarmByte;
    }
    storeSize = 0;
    return nullptr;
}

// Computes the address of one slot, counted from 0. For a 2-byte array at offset 100, slot 3 (the
// key ending in "_4") starts at 100 + 2 * 3 = 106. Returns null after a trace when the slot would
// pass the end of the store, and callers then skip the key.
std::uint8_t* SlotBytes(const KeySpec& spec, int slot) {
    std::size_t storeSize = 0;
    std::uint8_t* base = StoreBytes(spec.store, storeSize);
    const std::size_t offset = spec.offset + spec.size * static_cast<std::size_t>(slot);
    if (base == nullptr || offset + spec.size > storeSize) {
        platform::Trace(std::string("<SettingsFile> FAILURE: key ") + spec.name + " lies outside its record");
        return nullptr;
    }
    return base + offset;
}

// Assembles the value from little-endian bytes, so one routine serves fields of 1 to 8 bytes
// without alignment demands.
std::int64_t LoadInteger(const std::uint8_t* p, std::size_t size, bool isSigned) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    // Extends the sign of a narrow field. Bytes FE FF in a signed 2-byte field give 0xFFFE; bit 15
    // is set, so the upper 48 bits are filled and the result is -2. The size test comes first
    // because shifting a 64-bit value by 64 is undefined.
    if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1u) v |= ~std::uint64_t{0} << (8 * size);
    return static_cast<std::int64_t>(v);
}

// Keeps the low-order bytes of the value, as the narrower field holds them.
void StoreInteger(std::uint8_t* p, std::size_t size, std::int64_t value) {
    // Converted to unsigned so that the shifts are well defined for negative values. There is no
    // range check: 70000 (0x11170) stored in 2 bytes becomes 0x1170, which is 4464.
    const auto v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Slots count from 0 in memory and from 1 in the file, so slot 0 of "sensor_port" is
// "sensor_port_1". A count of 0 gives the bare name.
std::string KeyName(const KeySpec& spec, int count, int slot) {
    if (count == 0) return spec.name;
    return std::string(spec.name) + "_" + std::to_string(slot + 1);
}

// Converts one key's text into the bytes at p. The caller must supply enough room for the kind:
// Flag touches 1 byte, DateTime 8 and LayerFlags 22, whatever spec.size says.
void ReadKey(const platform::IniFile& ini, const char* section, const KeySpec& spec, const std::string& key,
             std::uint8_t* p) {
    switch (spec.kind) {
        case Kind::Integer:
        case Kind::OneIfNonZero: {
            // The field's present value is loaded first to serve as the default, so a missing key
            // stores back what was already there.
            const std::int64_t current = LoadInteger(p, spec.size, spec.isSigned);
            std::int64_t v = ini.ReadInteger(section, key, spec.fixedDefault >= 0 ? spec.fixedDefault : current);
            // Applied after the default has been chosen, so a record value of 5 becomes 1 even
            // when the key is missing.
            if (spec.kind == Kind::OneIfNonZero && v != 0) v = 1;
            StoreInteger(p, spec.size, v);
            break;
        }
        case Kind::Flag: {
            // Any non-zero byte counts as 1 here, so a flag byte is normalised to 0 or 1 by a read
            // even without a key in the file.
            const std::int64_t current = spec.fixedDefault >= 0 ? spec.fixedDefault : (*p != 0);
            *p = ini.ReadInteger(section, key, current) != 0 ? 1 : 0;
            break;
        }
        case Kind::Text: {
            // The slot's text passes through ExternalToUtf8 here as it does in WriteKey, so the
            // default has the same form as text taken from the file.
            const std::string current =
                platform::ExternalToUtf8(platform::ReadSlot(reinterpret_cast<const char*>(p), spec.size));
            const std::string value = ini.ReadString(section, key, current);
            // Cut at a character boundary: a half character would corrupt the name on screen.
            platform::CopyToSlot(reinterpret_cast<char*>(p), spec.size, value);
            break;
        }
        case Kind::DateTime: {
            // A missing key leaves the field untouched, and so does text that
            // ParseSettingsDateTime rejects; a damaged date therefore does not replace the
            // record's value.
            if (!ini.ValueExists(section, key)) break;
            if (auto v = ParseSettingsDateTime(ini.ReadString(section, key, ""))) {
                std::memcpy(p, &*v, sizeof(double));
            }
            break;
        }
        case Kind::LayerFlags: {
            // This kind does not fall back on the current bytes. Text shorter than 22 characters
            // clears the remaining flags, and characters past the 22nd are ignored: "101" sets
            // flags 0 and 2 and clears the other twenty.
            const std::string value = ini.ReadString(section, key, "");
            for (int k = 0; k < LayerFlagCount; ++k) {
                p[k] = (static_cast<std::size_t>(k) < value.size() && value[k] == '1') ? 1 : 0;
            }
            break;
        }
    }
}

// The reverse of ReadKey, one case per kind. A new kind needs a case in both, or its keys would be
// read and not written, or the other way round.
void WriteKey(platform::IniFile& ini, const char* section, const KeySpec& spec, const std::string& key,
              const std::uint8_t* p) {
    switch (spec.kind) {
        case Kind::Integer:
        case Kind::OneIfNonZero:
            // OneIfNonZero is normalised on reading only; the number in the field is written as it
            // stands.
            ini.WriteInteger(section, key, LoadInteger(p, spec.size, spec.isSigned));
            break;
        case Kind::Flag:
            ini.WriteInteger(section, key, *p != 0 ? 1 : 0);
            break;
        case Kind::Text:
            ini.WriteString(section, key,
                            platform::ExternalToUtf8(platform::ReadSlot(reinterpret_cast<const char*>(p), spec.size)));
            break;
        case Kind::DateTime: {
            double v = 0.0;
            // Copied rather than read through a cast pointer, because the bytes at p need not be
            // aligned for a double.
            std::memcpy(&v, p, sizeof v);
            ini.WriteString(section, key, FormatSettingsDateTime(v));
            break;
        }
        case Kind::LayerFlags: {
            // Starts as 22 zeros, so the text has its full length whichever flags are set.
            std::string text(LayerFlagCount, '0');
            for (int k = 0; k < LayerFlagCount; ++k) {
                if (p[k] != 0) text[k] = '1';
            }
            ini.WriteString(section, key, text);
            break;
        }
    }
}

// Days from 1 January 1970 to the settings file's day 0, 30 December 1899.
constexpr int DateTimeEpochOffset = -25569;
constexpr double MsPerDay = 86400000.0;

// Reads exactly count digits starting at pos; signs and spaces fail. On failure value may hold a
// partial number, so callers must test the result before using it.
bool ParseDigits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Also separates the place-name program's arguments, which go through SplitChartSetNames too. A
// name that contains this character would come back as two names.
constexpr char kChartSetNameSeparator = '|';

}  // namespace

std::string JoinChartSetNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // Empty names are dropped so that no doubled separator appears; SplitChartSetNames would
        // skip it anyway.
        if (name.empty()) continue;
        if (!text.empty()) text += kChartSetNameSeparator;
        text += name;
    }
    return text;
}

// Cuts names off the front until nothing is left. "A||B|" gives A and B: the empty piece between
// the bars is skipped and the trailing bar adds nothing.
std::vector<std::string> SplitChartSetNames(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        // Without a further separator find returns npos, which min turns into the text's length,
        // so the last name takes the rest.
        const std::size_t end = std::min(text.find(kChartSetNameSeparator), text.size());
        if (end > 0) names.emplace_back(text.substr(0, end));
        // Removes the name together with its separator. The limit matters for the last name, where
        // end + 1 would pass the end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return names;
}

std::vector<std::string> WithNewBaseCharts(std::vector<std::string> selection,
                                           const std::vector<std::string>& installed,
                                           const std::optional<std::vector<std::string>>& seen) {
    // An empty selection must stay empty: adding one base chart to it would turn "show everything"
    // into "show only this one".
    if (selection.empty() || !seen) return selection;
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Professional+ holds World's shorelines: the two are never loaded together.
    for (const char* base : {"Professional+", "World"}) {
        if (!has(installed, base) || has(*seen, base) || has(selection, base)) continue;
        // Relies on Professional+ coming first in the loop, because it may have been added a
        // moment ago. With both newly installed and a selection of one other chart, Professional+
        // is added and World is then skipped.
        if (std::string(base) == "World" && has(selection, "Professional+")) continue;
        selection.emplace_back(base);
    }
    return selection;
}

std::vector<std::string> AddSeenChartSets(const std::optional<std::vector<std::string>>& seen,
                                          const std::vector<std::string>& listed) {
    // Existing names keep their places and new ones go to the end. Names are never removed here,
    // so a database that is uninstalled for a while still counts as seen when it returns.
    std::vector<std::string> names = seen.value_or(std::vector<std::string>{});
    for (const std::string& name : listed)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

std::optional<std::vector<std::string>> ReadChartSetSeen(const platform::IniFile& ini) {
    // Keeps two cases apart: a missing key gives nullopt, while a key with empty text gives an
    // empty list, meaning that nothing has been seen. WithNewBaseCharts adds charts only in the
    // second case.
    if (!ini.ValueExists(kChartSetNamesSection, kChartSetSeenKey)) return std::nullopt;
    return SplitChartSetNames(ini.ReadString(kChartSetNamesSection, kChartSetSeenKey, ""));
}

void WriteChartSetSeen(platform::IniFile& ini, const std::optional<std::vector<std::string>>& seen) {
    // With nullopt nothing is written, so the key is not created and the next read reports it as
    // missing again.
    if (seen) ini.WriteString(kChartSetNamesSection, kChartSetSeenKey, JoinChartSetNames(*seen));
}

std::filesystem::path SettingsFilePath() { return RecordFilePath(SettingsFileName); }

// Produces the readable form only when ParseSettingsDateTime would return exactly the same double.
// For example, 45000.5 gives "2023-03-15 12:00:00", while a value with a fraction of a millisecond
// is written as a plain number.
std::string FormatSettingsDateTime(double days) {
    auto asNumber = [days] {
        char buffer[64];
        // Without a precision argument to_chars gives the shortest text that from_chars reads back
        // to the same double, so the number form loses nothing.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, days);
        return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
    };
    // Years 1899 to 9999; anything else (and NaN) keeps the exact number.
    if (!(days >= 0.0 && days < 2958466.0)) return asNumber();
    auto whole = static_cast<long long>(std::floor(days));
    auto ms = std::llround((days - static_cast<double>(whole)) * MsPerDay);
    // A fraction just below 1 can round up to 86400000 ms. Carrying it into the day keeps the hour
    // from being printed as 24.
    if (ms >= static_cast<long long>(MsPerDay)) {
        ++whole;
        ms -= static_cast<long long>(MsPerDay);
    }
    // Adding the negative offset turns the file's day count into days since 1970: 45000 becomes
    // 19431, which is 15 March 2023.
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{whole + DateTimeEpochOffset}}};
    char buffer[48];
    const int secondsOfDay = static_cast<int>(ms / 1000);
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secondsOfDay / 3600,
                          secondsOfDay / 60 % 60, secondsOfDay % 60);
    // Milliseconds are appended only when present, which gives the two lengths that the parser
    // accepts: 19 characters without them and 23 with them.
    if (ms % 1000 != 0 && n > 0) {
        std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), ".%03d", static_cast<int>(ms % 1000));
    }
    std::string text(buffer);
    // The text form holds milliseconds; a finer value is written as its exact number.
    const auto back = ParseSettingsDateTime(text);
    // The comparison is deliberately exact. A tolerance would let a value change slightly with
    // each save and read.
    if (!back || *back != days) return asNumber();
    return text;
}

// Tries the date form first and then a plain number, ignoring spaces at both ends. Returns nullopt
// for empty or malformed text, which ReadKey treats as "keep the field".
std::optional<double> ParseSettingsDateTime(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    // The length test must stay first, because the fixed positions up to index 18 are read after
    // it. Beyond 19 characters only a full ".mmm" is accepted, so "12:00:00.5" is not a date form.
    const bool dateForm = text.size() >= 19 && ParseDigits(text, 0, 4, year) && text[4] == '-' &&
                          ParseDigits(text, 5, 2, month) && text[7] == '-' && ParseDigits(text, 8, 2, day) &&
                          text[10] == ' ' && ParseDigits(text, 11, 2, hour) && text[13] == ':' &&
                          ParseDigits(text, 14, 2, minute) && text[16] == ':' && ParseDigits(text, 17, 2, second) &&
                          (text.size() == 19 || (text.size() == 23 && text[19] == '.' && ParseDigits(text, 20, 3, ms)));
    if (dateForm) {
        const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                              std::chrono::day{static_cast<unsigned>(day)}};
        // Text in the right shape with impossible values, such as 30 February or hour 24, is
        // rejected here and is not tried as a number.
        if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
        // Subtracting the negative offset adds 25569, so 1 January 1970 gives day 25569.
        const long long whole = std::chrono::sys_days{ymd}.time_since_epoch().count() - DateTimeEpochOffset;
        const long long msOfDay = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
        // The time becomes a fraction of a day: 06:00:00 is 21600000 ms, and divided by 86400000
        // that adds 0.25.
        return static_cast<double>(whole) + static_cast<double>(msOfDay) / MsPerDay;
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" fails. The isfinite test is needed because
    // from_chars also accepts "inf" and "nan".
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void ReadSettingsFile(const platform::IniFile& ini) {
    // MonitorAlarm is a bool outside the records, while the table works on bytes, so it travels
    // through this byte and is copied back after the loop.
    MonitorAlarmByte = MonitorAlarm ? 1 : 0;
    for (const KeyGroup& group : KeyTable()) {
        // A group of plain keys has a count of 0 and still needs one pass; KeyName then leaves the
        // suffix off.
        const int slots = std::max(group.count, 1);
        for (int slot = 0; slot < slots; ++slot) {
            for (const KeySpec& spec : group.keys) {
                if (std::uint8_t* p = SlotBytes(spec, slot)) {
                    ReadKey(ini, group.section, spec, KeyName(spec, group.count, slot), p);
                }
            }
        }
    }
    MonitorAlarm = MonitorAlarmByte != 0;
    ReadShipDraughts(ini, SettingsRecord);
    // Unlike most table keys, the values from here to PlaceNameArguments do not fall back on what
    // is in memory: a missing key resets them.
    ChartSetNames = SplitChartSetNames(ini.ReadString(kChartSetNamesSection, kChartSetNamesKey, ""));
    ChartSetSeen = ReadChartSetSeen(ini);
    ServiceMode = ini.ReadInteger("Setup", "service_mode", 0) != 0;
    PlaceNameProgram = ini.ReadString("Setup", "place_name_program", "");
    // Empty pieces are dropped by the split, so an empty argument cannot be passed this way.
    PlaceNameArguments = SplitChartSetNames(ini.ReadString("Setup", "place_name_args", ""));
    ReadNetworkOutputSettings(ini);
}

void ReadSettingsFile() { ReadSettingsFile(false); }

void ReadSettingsFile(bool newRecord) {
    const platform::IniFile ini(SettingsFilePath());
    // The copy has to be taken before the read, because reading a missing show_N key clears that
    // set.
    LayerSetRecord kept[4];
    std::memcpy(kept, SettingsRecord.LayerSets, sizeof kept);
    ReadSettingsFile(ini);
    if (newRecord) KeepUnnamedLayerSets(ini, kept, SettingsRecord);
}

// Puts back the saved sets whose show_N key is absent from the file; the sets that the file does
// name keep what was just read.
void KeepUnnamedLayerSets(const platform::IniFile& ini, const LayerSetRecord (&kept)[4], SettingsRecordData& record) {
    // Serves as a default that marks the key as missing. A key that is present but empty does not
    // match it, so its set stays cleared.
    constexpr const char* kMissing = "\x01";
    for (int k = 0; k < 4; ++k) {
        if (ini.ReadString("MenuSetup", "show_" + std::to_string(k + 1), kMissing) == kMissing)
            record.LayerSets[k] = kept[k];
    }
}

// Uses the same loops and key names as the read, so a written key is found again under the same
// name. The values outside the table follow; service_mode and the place-name keys are not written
// here.
void WriteSettingsFile(platform::IniFile& ini) {
    for (const KeyGroup& group : KeyTable()) {
        const int slots = std::max(group.count, 1);
        for (int slot = 0; slot < slots; ++slot) {
            for (const KeySpec& spec : group.keys) {
                if (spec.access == Access::ReadOnly) continue;
                if (const std::uint8_t* p = SlotBytes(spec, slot)) {
                    WriteKey(ini, group.section, spec, KeyName(spec, group.count, slot), p);
                }
            }
        }
    }
    WriteShipDraughts(ini, SettingsRecord);
    ini.WriteString(kChartSetNamesSection, kChartSetNamesKey, JoinChartSetNames(ChartSetNames));
    WriteChartSetSeen(ini, ChartSetSeen);
}

// Writes three files in turn and reports each separately; a failed write does not stop the ones
// after it. Once past the refusal test, the records in memory are changed even if a write fails.
SaveSettingsResult SaveSettings(bool restoreSystemColours, const SettingsSaveContext& context) {
    SaveSettingsResult result;
    // Tested before any record is touched, so a refusal leaves memory as well as the files
    // unchanged. The early return also skips the colour restore at the end.
    if (!context.startupComplete || SettingsRecord.mmsi == MmsiNotLoadedMarker) {
        result.refused = true;
        return result;
    }

    // The files go to the program folder by name; the process's current folder is left alone.
    if (context.viewer3D) {
        // The window must be limited before the casts below, because the record holds its position
        // and size in 16 bits.
        const Viewer3DWindow w = LimitViewer3DWindow(*context.viewer3D, context.screenWidth, context.screenHeight);
        DisplayStateRecord.viewer3DLeft = static_cast<std::int16_t>(w.left);
        DisplayStateRecord.viewer3DTop = static_cast<std::int16_t>(w.top);
        DisplayStateRecord.viewer3DWidth = static_cast<std::int16_t>(w.width);
        DisplayStateRecord.viewer3DHeight = static_cast<std::int16_t>(w.height);
    }
    result.displayStateWritten = WriteDisplayStateRecord(RecordFilePath(DisplayStateRecordFileName));

    PastTrackPoint& slot = CurrentPastTrackSlot();
    slot.lon = context.ownLon;
    slot.lat = context.ownLat;
    // These fields must be set before both writes below: copy_after and conning are stored in the
    // record file and are also keys of the settings file.
    SettingsRecord.copy_after = context.copyAfter;
    // Keeps the two low bits, so a mode of 6 (binary 110) is stored as 2.
    SettingsRecord.conning = context.conningMode & 3;
    // Limited by both the span and the record's array. A shorter span updates only the first
    // flags, and an empty one leaves them all as they are.
    const std::size_t stations = std::min(context.navtexSelection.size(), sizeof SettingsRecord.navtexStationSelected);
    for (std::size_t i = 0; i < stations; ++i) {
        SettingsRecord.navtexStationSelected[i] = context.navtexSelection[i];
    }
    result.settingsRecordWritten = WriteSettingsRecord(RecordFilePath(SettingsRecordFileName));

    // The whole file is composed in memory and replaced in one step: a failure part way
    // keeps the previous file instead of one that lost its later keys.
    platform::IniFile ini(SettingsFilePath());
    // Composed from the records after they were updated above, so the text file carries the same
    // values as the record file.
    WriteSettingsFile(ini);
    result.settingsFileWritten = ini.Save();
    if (!result.settingsFileWritten) {
        platform::Trace("<SaveSettings> FAILURE: cannot write " + ini.Path().string());
    }

    // Runs whether or not the writes succeeded. The callback may be empty, and calling an empty
    // std::function would throw.
    if (restoreSystemColours && context.restoreSystemColours) context.restoreSystemColours();
    return result;
}

namespace {
// Builds a table entry for a field given by address. Store and offset are placeholders, because
// ReadKey and WriteKey work on the pointer they are given and SlotBytes is not involved.
KeySpec SetupKeySpec(const std::string& key, SettingsKeyKind kind, std::size_t size, bool isSigned) {
    // Indexed by the value of SettingsKeyKind, so the order must match that enum's; a new kind has
    // to be added at the same place in both.
    static constexpr Kind kKinds[] = {Kind::Integer, Kind::Flag,     Kind::OneIfNonZero,
                                      Kind::Text,    Kind::DateTime, Kind::LayerFlags};
    // The name points into the caller's string, so the entry must not outlive key. Both callers
    // use it within a single call.
    return KeySpec{key.c_str(), kKinds[static_cast<int>(kind)], Store::Settings, 0, size, isSigned};
}
}  // namespace

// The field's bounds are not checked here: field must have room for size bytes, or for the kind's
// fixed width where ReadKey ignores size, such as 22 bytes for LayerFlags.
void ReadSettingsKey(const platform::IniFile& ini, const char* section, const std::string& key, SettingsKeyKind kind,
                     std::uint8_t* field, std::size_t size, bool isSigned) {
    ReadKey(ini, section, SetupKeySpec(key, kind, size, isSigned), key, field);
}

// Only changes ini in memory; as with WriteSettingsFile, the caller has to save it.
void WriteSettingsKey(platform::IniFile& ini, const char* section, const std::string& key, SettingsKeyKind kind,
                      const std::uint8_t* field, std::size_t size, bool isSigned) {
    WriteKey(ini, section, SetupKeySpec(key, kind, size, isSigned), key, field);
}
