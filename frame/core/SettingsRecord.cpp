#include "frame/core/SettingsRecord.h"

#include "frame/core/LayerSetDefaults.h"
#include "frame/core/RecordFile.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

SettingsRecordData SettingsRecord{};

// The file layout, field by field: a moved field breaks dta4.res for both programs.
#define AT(field, offset) static_assert(offsetof(SettingsRecordData, field) == (offset), #field)
AT(PastTrackRing, 0);
AT(PastTrackIndex, 11520);
AT(RecordingTrackId, 11524);
AT(TripDistance, 11528);
AT(RecordingTrackPoints, 11532);
AT(recordedTrackLength, 11534);
AT(TripPointCount, 11538);
AT(port_active, 11542);
AT(port_baud, 11568);
AT(port_xmit, 11588);
AT(sensor_port, 11668);
AT(sensor_id, 11698);
AT(sensor_txt, 11728);
AT(tcp_adr, 12358);
AT(radarAddress, 12422);
AT(otherStationAddress, 12438);
AT(tcp_port, 12454);
AT(conning_ip, 12478);
AT(port_alarm, 12479);
AT(boat_length, 12480);
AT(dpt_bow, 12502);
AT(radar_bow1, 12506);
AT(screen_size, 12514);
AT(AlarmSoundOutput, 12516);
AT(name, 12518);
AT(mmsi, 12540);
AT(language, 12544);
AT(ais_persons, 12548);
AT(chartset, 12552);
AT(hints, 12577);
AT(LayerSets, 12578);
AT(depthScaleMultiplier, 12698);
AT(AppliedSymbolSize, 12704);
AT(OverlaySizeFactor, 12706);
AT(boat_off, 12710);
AT(boat_sens, 12714);
AT(boat_vector, 12718);
AT(shipsign, 12722);
AT(AisRangeLimit, 12724);
AT(ais_range, 12726);
AT(ais_track_del, 12732);
AT(ais_active, 12734);
AT(wp_wol, 12736);
AT(shallowContourDepth, 12742);
AT(deep_cont, 12746);
AT(deepContourDepth, 12748);
AT(safe_fwd, 12752);
AT(cpa_dist, 12764);
AT(alarm_lane, 12766);
AT(alarm_posdanger, 12774);
AT(MiniMapSpeed, 12776);
AT(DataCopyMode, 12778);
AT(DataSelectionBits, 12782);
AT(copy_after, 12786);
AT(obj_sel_after, 12810);
AT(obj_sel_fixed, 12818);
AT(symb_btn, 12821);
AT(symb_imsge, 12822);
AT(SymbolNumber, 12839);
AT(LineColour, 12842);
AT(trk_sel_from, 12844);
AT(trk_sel_after, 12860);
AT(trackFilterLastPeriod, 12868);
AT(trackTimeMarks, 12872);
AT(trackTimeLabelSpacing, 12874);
AT(showBothPositions, 12876);
AT(trackTimeLabelSetting, 12880);
AT(ship_pos2_show, 12882);
AT(courseDifferenceLimit, 12884);
AT(positionDifferenceLimit, 12894);
AT(wp_t_eta, 12895);
AT(wp_eta_curr, 12896);
AT(true_radar, 12914);
AT(Int1Symbols, 12915);
AT(aisDestinations, 12922);
AT(Screentype, 13132);
AT(ResFact, 13139);
AT(MinValue, 13140);
AT(MaxValue, 13144);
AT(draught, 13148);
AT(AlarmVolume, 13154);
AT(conning_radar, 13158);
AT(radar_hicol, 13163);
AT(radar_head, 13884);
AT(radar_transp, 13892);
AT(radar_select, 13896);
AT(F2Function, 13898);
AT(wp_spd_std, 13900);
AT(wp_turn_std, 13904);
AT(conning, 13906);
AT(PresentationBits, 13910);
AT(user_safe, 13912);
AT(maximumWheelOver, 13913);
AT(RedLevel, 13914);
AT(lopPickMode, 13917);
AT(aisLostRangeNm, 13918);
AT(ais_lost, 13920);
AT(radar_cursor2, 13922);
AT(ais_alarm_cpa, 13925);
AT(remote_silence, 13928);
AT(show_navtex, 13930);
AT(navtexStationSelected, 13932);
AT(navtexTypeBits, 14132);
AT(navtexTransmitterBits, 14136);
AT(auto_safe_haz, 14140);
AT(TrackColour, 14141);
AT(trackToRouteSetting, 14142);
AT(trackToRouteOn, 14144);
AT(ignore_bams_heartbeat, 14145);
#undef AT

namespace {

using Kind = RecordFieldRule::Kind;
template <typename T>
using Element = std::remove_all_extents_t<T>;

// Name, offset, element size, element count and signedness of a field, for the rules.
#define FIELD(f)                                                                            \
#f, offsetof(SettingsRecordData, f), sizeof(Element <decltype(SettingsRecordData::f)>), \
        sizeof(SettingsRecordData::f) / sizeof(Element <decltype(SettingsRecordData::f)>),  \
        std::is_signed_v < Element < decltype(SettingsRecordData::f)>>
// A text slot, or an array of text slots.
#define TEXT(f) \
    RecordFieldRule { #f, Kind::Text, offsetof(SettingsRecordData, f), sizeof(SettingsRecordData::f) }
#define TEXTS(f)                                                                           \
    RecordFieldRule {                                                                      \
#f, Kind::Text, offsetof(SettingsRecordData, f), sizeof(SettingsRecordData::f[0]), \
            sizeof(SettingsRecordData::f) / sizeof(SettingsRecordData::f[0])               \
    }

RecordFieldRule Flag(const char* name, std::size_t offset, std::size_t size, std::size_t count, bool) {
    return {name, Kind::Flag, offset, size, count};
}

RecordFieldRule Range(const char* name, std::size_t offset, std::size_t size, std::size_t count, bool isSigned,
                      double low, double high, std::span<const std::int64_t> also = {}) {
    return {name, Kind::Range, offset, size, count, 0, isSigned, low, high, also};
}

RecordFieldRule OneOf(const char* name, std::size_t offset, std::size_t size, std::size_t count, bool isSigned,
                      std::span<const std::int64_t> values) {
    return {name, Kind::OneOf, offset, size, count, 0, isSigned, 0.0, 0.0, values};
}

RecordFieldRule Real(const char* name, std::size_t offset, std::size_t size, std::size_t count, bool,
                     double low = std::numeric_limits<double>::lowest(),
                     double high = std::numeric_limits<double>::max()) {
    return {name, Kind::Real, offset, size, count, 0, true, low, high};
}

// Entries of the lists that the stored indexes choose from (the boxes of the tool pages).
constexpr int kCourseVectorEntries = 13;     // boat_vector
constexpr int kLookAheadTimeEntries = 13;    // safe_fwd
constexpr int kLookAheadSectorEntries = 11;  // safe_sector
constexpr int kSafetyContourEntries = 18;    // user_safe
constexpr int kAisRangeEntries = 8;          // ais_range
constexpr int kAisLostEntries = 6;           // ais_lost
constexpr int kComPorts = 12;
constexpr std::uint8_t kNoAlarmPort = 255;
// 2^30 engine units = 90 degrees.
constexpr double kQuarterCircle = 1073741824.0;

constexpr std::int64_t kNoAlarmPortValue[] = {kNoAlarmPort};
// Zero is what a record never set by the setup program (or written by a test) holds in
// the fields that start-up clamps or sets; it is accepted beside the clamped range.
constexpr std::int64_t kUnset[] = {0};
constexpr std::int64_t kDataCopyModes[] = {0, 1, 3};  // out, in, delete

const std::vector<RecordFieldRule>& Rules() {
    static const std::vector<RecordFieldRule> rules = [] {
        std::vector<RecordFieldRule> r = {
            // Only the latitude of a ring point has a bound: any longitude fits in 32 bits.
            RecordFieldRule{"PastTrackRing.lat", Kind::Range,
                            offsetof(SettingsRecordData, PastTrackRing) + offsetof(PastTrackPoint, lat), 4,
                            PastTrackSlots, sizeof(PastTrackPoint), true, -kQuarterCircle, kQuarterCircle},
            Flag(FIELD(port_active)),
            TEXTS(sensor_txt),
            TEXTS(tcp_adr),
            TEXT(radarAddress),
            TEXT(otherStationAddress),
            Flag(FIELD(conning_ip)),
            Range(FIELD(port_alarm), 0, kComPorts - 1, kNoAlarmPortValue),
            Range(FIELD(AlarmSoundOutput), 0, 2),
            TEXT(name),
            Flag(FIELD(chartset)),
            Flag(FIELD(hints)),
            Real(FIELD(OverlaySizeFactor), 0.0, 100.0),
            Range(FIELD(boat_off), 0, 10),
            Range(FIELD(boat_sens), 0, 10),
            Range(FIELD(boat_vector), 0, kCourseVectorEntries - 1),
            Flag(FIELD(shipsign)),
            Range(FIELD(ais_range), 0, kAisRangeEntries - 1),
            Flag(FIELD(ais_active)),
            Range(FIELD(safe_fwd), 0, kLookAheadTimeEntries - 1),
            Range(FIELD(safe_sector), 0, kLookAheadSectorEntries - 1),
            Flag(FIELD(alarm_lane)),
            Flag(FIELD(radar_multicol)),
            Flag(FIELD(alarm_gps)),
            Flag(FIELD(alarm_wp)),
            Flag(FIELD(ag_world)),
            Flag(FIELD(alarm_resare)),
            Flag(FIELD(alarm_caution)),
            Flag(FIELD(ais_show_cpa)),
            Flag(FIELD(alarm_posdanger)),
            Range(FIELD(MiniMapSpeed), 1, 6, kUnset),
            OneOf(FIELD(DataCopyMode), kDataCopyModes),
            Range(FIELD(DataSelectionBits), 0, 7),
            Real(FIELD(copy_after)),
            Real(FIELD(obj_sel_from)),
            Real(FIELD(obj_sel_to)),
            Real(FIELD(obj_sel_after)),
            Flag(FIELD(obj_sel_fixed)),
            Flag(FIELD(symb_show)),
            Flag(FIELD(line_show)),
            Range(FIELD(SymbolColour), 1, 6, kUnset),
            Range(FIELD(LineType), 0, 6),
            Range(FIELD(LineColour), 1, 6, kUnset),
            Real(FIELD(trk_sel_from)),
            Real(FIELD(trk_sel_to)),
            Real(FIELD(trk_sel_after)),
            Flag(FIELD(trackTimeMarks)),
            Flag(FIELD(showBothPositions)),
            Flag(FIELD(ship_pos2_show)),
            Flag(FIELD(ship_pos_swap)),
            Range(FIELD(courseDifferenceLimit), 5, 60, kUnset),
            Range(FIELD(laneDifference), 0, 5),
            // The setup program offers 2..12; the start clamps to 0..5, so a setup value
            // never sets the record aside.
            Range(FIELD(minimumSpeed), 0, 12),
            Range(FIELD(defaultLegSpeed), 5, 60, kUnset),
            Range(FIELD(defaultLaneIndex), 5, 100, kUnset),
            Range(FIELD(defaultTurnRadius), 1, 10, kUnset),
            Range(FIELD(minimumTurnRadius), 1, 100, kUnset),
            Range(FIELD(maximumRateOfTurn), 2, 35, kUnset),
            Range(FIELD(waypointWarningClass), 0, 4),
            Range(FIELD(headingDifferenceLimit), 1, 30, kUnset),
            Range(FIELD(positionDifferenceLimit), 1, 100, kUnset),
            Flag(FIELD(wp_eta_curr)),
            Flag(FIELD(true_radar)),
            Range(FIELD(Int1Symbols), 0, 1),
            TEXTS(aisDestinations),
            Flag(FIELD(conning_radar)),
            Flag(FIELD(alarm_ag)),
            Flag(FIELD(info_lane)),
            Flag(FIELD(backward)),
            Flag(FIELD(HDTalarm)),
            Flag(FIELD(radar_hicol)),
            Range(FIELD(radar_select), 1, 8, kUnset),
            // Start-up derives the leg speed as ten times the leg speed in knots (up to 60).
            Range(FIELD(wp_spd_std), 0, 600),
            Range(FIELD(wp_index_std), 0, 100),
            Range(FIELD(wp_turn_std), 0, 100),
            Range(FIELD(conning), 0, 3),
            Range(FIELD(PresentationBits), 0, 7),
            Range(FIELD(user_safe), 0, kSafetyContourEntries - 1),
            Range(FIELD(maximumWheelOver), 10, 100, kUnset),
            Range(FIELD(ais_lost), 0, kAisLostEntries - 1),
            Flag(FIELD(radar_cursor2)),
            Flag(FIELD(ais_hideB)),
            Flag(FIELD(ais_lost_alarm)),
            Flag(FIELD(ais_alarm_cpa)),
            Flag(FIELD(shipoutline)),
            Flag(FIELD(curved_vector)),
            Flag(FIELD(remote_silence)),
            Flag(FIELD(remoteAcknowledge)),
            Flag(FIELD(show_navtex)),
            Flag(FIELD(navtexShowAll)),
            Flag(FIELD(navtexStationSelected)),
            Range(FIELD(TrackColour), 1, 6, kUnset),
            Flag(FIELD(trackToRouteOn)),
            Flag(FIELD(ignore_bams_heartbeat)),
        };
        // Flags 0..21 of each layer set; its 8 last bytes are carried, not interpreted.
        static const char* const names[] = {"LayerSets[0].flags", "LayerSets[1].flags", "LayerSets[2].flags",
                                            "LayerSets[3].flags"};
        for (std::size_t k = 0; k < 4; ++k) {
            r.push_back({names[k], Kind::Flag, offsetof(SettingsRecordData, LayerSets) + k * sizeof(LayerSetRecord), 1,
                         sizeof(LayerSetRecord::flags)});
        }
        return r;
    }();
    return rules;
}

#undef FIELD
#undef TEXT
#undef TEXTS

}  // namespace

LayerSetRecord StandardLayerSet() {
    // Items of the chart layer list: 0 text, 1 soundings, 2 isolated dangers, 3 danger
    // outlines, 4 wrecks, 5 depth contours, 6 buoys and beacons, 10 light texts, 11 light
    // labels, 12 flashing lights, 13 light sectors, 17 landmarks.
    LayerSetRecord set{};
    for (int item : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 17}) set.flags[item] = 1;
    return set;
}

void SetLayerSetDefaults(SettingsRecordData& record) {
    constexpr std::uint8_t kInt1Bit = 0x04;
    constexpr std::uint8_t kFirstUserSet = 1;
    record.LayerSets[0] = LayerSetRecord{};
    for (int k = 1; k < 4; ++k) record.LayerSets[k] = StandardLayerSet();
    record.PresentationBits = static_cast<std::uint8_t>(kFirstUserSet | (record.PresentationBits & kInt1Bit));
}

namespace {
// Sentence codes of a new installation by sensor slot (slots 0 to 6 and 12; the others are
// fed by port only): the sentences nearly every device of its kind sends (positions GGA,
// course and speed RMC, heading HDT, water speed VHW, depth DBT), so that the installer
// names only the ports.
constexpr std::uint8_t kNewInstallationSentences[13] = {1, 1, 11, 11, 20, 20, 40, 0, 0, 0, 0, 0, 31};
}  // namespace

void SetNewInstallationDefaults(SettingsRecordData& s) {
    s.boat_length = 100;
    s.boat_width = 25;
    s.boat_transducer = 0;
    std::memcpy(s.sensor_id, kNewInstallationSentences, sizeof kNewInstallationSentences);
    SetLayerSetDefaults(s);
    s.shallow_cont = kNewInstallationShallowContour;
    s.safety = kNewInstallationSafetyMetres;
    s.user_safe = kNewInstallationSafetyContour;
    s.deep_cont = kNewInstallationDeepContour;
    s.cpa_dist = kNewInstallationCpaDistance;
    s.cpa_time = kNewInstallationCpaTime;
    s.ais_alarm_cpa = 1;
    // The danger search runs from the first start: nobody has yet chosen to silence it.
    s.alarm_ag = 1;
    s.alarm_posdanger = 1;
    // Vessels approaching from beyond a few miles are shown; the smallest range (3 NM)
    // would hide them and keep the range notice listed.
    s.ais_range = kNewInstallationAisRange;
    s.AisRangeLimit = kNewInstallationAisRangeNm;
    s.safe_fwd = kNewInstallationLookAhead;
    s.safe_sector = kNewInstallationSector;
    s.AlarmVolume = kNewInstallationVolume;
    // The own ship as its symbol with its outline and heading line: without them a small
    // ship is a bare heading line at the scales a first watch starts on.
    s.shipsign = 1;
    s.shipoutline = 1;
    // The alarm relay is wired by the installer, who names its port: a new installation
    // opens no serial port of its own accord (a port the computer lacks is a box at start).
    s.port_alarm = kNoAlarmPort;
}

std::optional<std::string> SettingsRecordFault(const void* bytes, std::size_t size) {
    // The setup program writes its shorter copy; anything else short is a cut file.
    if (size < SetupSettingsRecordSize || (size > SetupSettingsRecordSize && size < SettingsRecordSize)) {
        return "holds " + std::to_string(size) + " of " + std::to_string(SettingsRecordSize) + " bytes";
    }
    SettingsRecordData image{};
    std::memcpy(&image, bytes, std::min(size, sizeof image));
    return FirstBrokenRule(&image, sizeof image, Rules());
}

bool LoadSettingsRecord(RecordLoad* outcome) {
    return LoadSettingsRecord(RecordFilePath(SettingsRecordFileName), outcome);
}

bool LoadSettingsRecord(const std::filesystem::path& file, RecordLoad* outcome) {
    std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
    SettingsRecord.mmsi = MmsiNotLoadedMarker;
    // The file is read into a copy: a damaged one must not leave its values in the record.
    SettingsRecordData image = SettingsRecord;
    const RecordLoad result =
        ReadCheckedRecordFile(file, &image, sizeof image, "<LoadSettingsRecord>", SettingsRecordFault);
    if (result == RecordLoad::Loaded) SettingsRecord = image;
    if (result != RecordLoad::Loaded) SetNewInstallationDefaults(SettingsRecord);
    // The index addresses the ring directly: a damaged file must not send writes past it.
    if (SettingsRecord.PastTrackIndex < 0 || SettingsRecord.PastTrackIndex >= PastTrackSlots) {
        SettingsRecord.PastTrackIndex = 0;
    }
    if (outcome != nullptr) *outcome = result;
    return result == RecordLoad::Loaded;
}

bool WriteSettingsRecord(const std::filesystem::path& file) {
    return WriteRecordFile(file, &SettingsRecord, sizeof SettingsRecord, "<WriteSettingsRecord>");
}

namespace {
// By value: a reference to a field of the packed record may be misaligned.
template <typename T>
T Clamped(T value, int low, int high) {
    return static_cast<T>(std::clamp(static_cast<int>(value), low, high));
}
}  // namespace

void ClampSettingsRecord() {
    SettingsRecordData& s = SettingsRecord;
    // The trip log of a record that never held one, or of a damaged file, starts again.
    const float trip = s.TripDistance;
    if (!std::isfinite(trip) || trip < 0.0f) s.TripDistance = 0.0f;
    s.wp_spd_std = Clamped(s.wp_spd_std, 5, 500);
    s.wp_index_std = Clamped(s.wp_index_std, 0, 100);
    s.wp_turn_std = Clamped(s.wp_turn_std, 0, 100);
    s.courseDifferenceLimit = Clamped(s.courseDifferenceLimit, 5, 60);
    s.laneDifference = Clamped(s.laneDifference, 0, 5);
    s.minimumSpeed = Clamped(s.minimumSpeed, 0, 5);
    s.defaultLegSpeed = Clamped(s.defaultLegSpeed, 5, 60);
    s.defaultLaneIndex = Clamped(s.defaultLaneIndex, 5, 100);
    s.defaultTurnRadius = Clamped(s.defaultTurnRadius, 1, 10);
    s.minimumTurnRadius = Clamped(s.minimumTurnRadius, 1, 100);
    s.maximumWheelOver = Clamped(s.maximumWheelOver, 10, 100);
    s.maximumRateOfTurn = Clamped(s.maximumRateOfTurn, 2, 35);
    s.waypointWarningClass = Clamped(s.waypointWarningClass, 0, 4);
    s.headingDifferenceLimit = Clamped(s.headingDifferenceLimit, 1, 30);
    s.positionDifferenceLimit = Clamped(s.positionDifferenceLimit, 1, 100);
    // Values the settings file may set to anything: without this a hand-edited key would
    // be saved into dta4.res and the record refused as damaged at the next start.
    s.AlarmSoundOutput = Clamped(s.AlarmSoundOutput, 0, 2);
    if (s.port_alarm >= kComPorts) s.port_alarm = kNoAlarmPort;
    s.boat_off = Clamped(s.boat_off, 0, 10);
    s.boat_sens = Clamped(s.boat_sens, 0, 10);
    s.boat_vector = Clamped(s.boat_vector, 0, kCourseVectorEntries - 1);
    s.ais_range = Clamped(s.ais_range, 0, kAisRangeEntries - 1);
    s.ais_lost = Clamped(s.ais_lost, 0, kAisLostEntries - 1);
    s.safe_fwd = Clamped(s.safe_fwd, 0, kLookAheadTimeEntries - 1);
    s.safe_sector = Clamped(s.safe_sector, 0, kLookAheadSectorEntries - 1);
    s.user_safe = Clamped(s.user_safe, 0, kSafetyContourEntries - 1);
    s.radar_select = Clamped(s.radar_select, 0, 8);
    s.Int1Symbols = Clamped(s.Int1Symbols, 0, 1);
    s.conning = s.conning & 3;  // only the two low bits of the conning mode are kept
}

int BaudRateForCode(std::uint8_t code) {
    switch (code) {
        case 2:
            return 9600;
        case 3:
            return 38400;
        case 4:
            return 19200;
        default:
            return 4800;
    }
}

PastTrackPoint& CurrentPastTrackSlot() {
    if (SettingsRecord.PastTrackIndex < 0 || SettingsRecord.PastTrackIndex >= PastTrackSlots) {
        SettingsRecord.PastTrackIndex = 0;
    }
    return SettingsRecord.PastTrackRing[SettingsRecord.PastTrackIndex];
}
