#pragma once
// What a new installation holds once a program has saved it, whichever program made it
// (the setup program closed on an empty folder, the workstation's first exit): one table
// that both programs are checked against, so that their new-installation values cannot
// drift apart. Each value is read as the workstation reads the folder at its next start
// (dta4.res, then Zavivu.ini over it). Header only; the test must link frame_core.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"

namespace testsupport {

struct NewInstallationValue {
    const char* what;
    std::function<std::string(const SettingsRecordData&)> read;
    std::string expected;
};

inline std::string LayerSetText(const LayerSetRecord& set) {
    std::string text;
    for (std::size_t k = 0; k < 22; ++k) text += set.flags[k] != 0 ? '1' : '0';
    return text;
}

// The alarm volume is left out: the setup program stores the sound card's highest, the
// workstation lowers it to the monitor's highest.
inline const std::vector<NewInstallationValue>& NewInstallationValues() {
    using S = const SettingsRecordData&;
    const auto number = [](auto value) { return std::to_string(value); };
    static const std::vector<NewInstallationValue> values = {
        {"chosen layer set", [=](S s) { return number(s.PresentationBits & 3); }, "1"},
        {"show_1 (Base)", [](S s) { return LayerSetText(s.LayerSets[0]); }, "0000000000000000000000"},
        // Text, soundings, dangers, contours, buoys and beacons, the light items, landmarks.
        {"show_2", [](S s) { return LayerSetText(s.LayerSets[1]); }, "1111111000111100010000"},
        {"show_3", [](S s) { return LayerSetText(s.LayerSets[2]); }, "1111111000111100010000"},
        {"show_4", [](S s) { return LayerSetText(s.LayerSets[3]); }, "1111111000111100010000"},
        // Shallow 2 m <= safety 5 m <= deep 10 m.
        {"shallow_cont", [=](S s) { return number(s.shallow_cont); }, "2"},
        {"user_safe", [=](S s) { return number(s.user_safe); }, "3"},
        {"safety", [=](S s) { return number(s.safety); }, "5"},
        {"deep_cont", [=](S s) { return number(s.deep_cont); }, "2"},
        {"cpa_dist", [=](S s) { return number(s.cpa_dist); }, "7"},
        {"port_alarm (no alarm relay)", [=](S s) { return number(int{s.port_alarm}); }, "255"},
        {"cpa_time", [=](S s) { return number(s.cpa_time); }, "6"},
        {"ais_alarm_cpa", [=](S s) { return number(s.ais_alarm_cpa); }, "1"},
        // The danger search is on from the first start, as on a seeded folder.
        {"alarm_ag (anti-grounding)", [=](S s) { return number(int{s.alarm_ag}); }, "1"},
        {"alarm_posdanger (possible danger)", [=](S s) { return number(int{s.alarm_posdanger}); }, "1"},
        // Targets out to 20 NM: the smallest range hid the vessels approaching from afar.
        {"ais_range (20 NM)", [=](S s) { return number(s.ais_range); }, "3"},
        {"safe_fwd", [=](S s) { return number(s.safe_fwd); }, "8"},
        {"safe_sector", [=](S s) { return number(s.safe_sector); }, "2"},
        {"shipsign", [=](S s) { return number(int{s.shipsign}); }, "1"},
        {"shipoutline", [=](S s) { return number(int{s.shipoutline}); }, "1"},
        {"boat_length", [=](S s) { return number(s.boat_length); }, "100"},
        {"boat_width", [=](S s) { return number(s.boat_width); }, "25"},
        // No draught is made up: the installer gives it.
        {"draught", [=](S s) { return number(s.draught); }, "0"},
        // The sentences most devices send: a port named for a row is read at once.
        {"Position 1 sentence (GGA)", [=](S s) { return number(int{s.sensor_id[0]}); }, "1"},
        {"Position 2 sentence (GGA)", [=](S s) { return number(int{s.sensor_id[1]}); }, "1"},
        {"COG/SOG 1 sentence (RMC)", [=](S s) { return number(int{s.sensor_id[2]}); }, "11"},
        {"Heading 1 sentence (HDT)", [=](S s) { return number(int{s.sensor_id[4]}); }, "20"},
        {"Water speed sentence (VHW)", [=](S s) { return number(int{s.sensor_id[6]}); }, "40"},
        {"Depth sentence (DBT)", [=](S s) { return number(int{s.sensor_id[12]}); }, "31"},
    };
    return values;
}

// The settings the workstation starts with from `folder`: its dta4.res with its
// Zavivu.ini over it. Changes SettingsRecord.
inline const SettingsRecordData& SavedInstallation(const std::filesystem::path& folder) {
    LoadSettingsRecord(folder / "dta4.res");
    ReadSettingsFile(platform::IniFile(folder / "Zavivu.ini"));
    return SettingsRecord;
}

// Checks `saved` against the table; `program` names who saved it in the failures.
inline void ExpectNewInstallation(const SettingsRecordData& saved, const char* program) {
    for (const NewInstallationValue& v : NewInstallationValues()) {
        EXPECT_EQ(v.read(saved), v.expected) << program << ": " << v.what;
    }
}

}  // namespace testsupport
