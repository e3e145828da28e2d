#include "frame/core/SettingsRecord.h"

#include "frame/core/RecordFile.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

#include <algorithm>
#include <cstring>

SettingsRecordData SettingsRecord{};

// The file layout, field by field: a moved field breaks dta4.res for both programs.
#define AT(field, offset) static_assert(offsetof(SettingsRecordData, field) == (offset), #field)
AT(PastTrackRing, 0);
AT(PastTrackIndex, 11520);
AT(RecordingTrackId, 11524);
AT(RecordingTrackPoints, 11532);
AT(recordedTrackLength, 11534);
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

bool LoadSettingsRecord() {
    return LoadSettingsRecord(RecordFilePath(SettingsRecordFileName));
}

bool LoadSettingsRecord(const std::filesystem::path& file) {
    std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
    SettingsRecord.mmsi = MmsiNotLoadedMarker;
    const bool loaded = ReadRecordFile(file, &SettingsRecord, sizeof SettingsRecord,
                                       "<LoadSettingsRecord>");
    if (!loaded) {
        SettingsRecord.boat_length = 100;
        SettingsRecord.boat_width = 25;
        SettingsRecord.boat_transducer = 0;
    }
    // The index addresses the ring directly: a damaged file must not send writes past it.
    if (SettingsRecord.PastTrackIndex < 0 || SettingsRecord.PastTrackIndex >= PastTrackSlots) {
        SettingsRecord.PastTrackIndex = 0;
    }
    return loaded;
}

bool WriteSettingsRecord(const std::filesystem::path& file) {
    return WriteRecordFile(file, &SettingsRecord, sizeof SettingsRecord, "<WriteSettingsRecord>");
}

namespace {
template <typename T>
void Clamp(T& field, int low, int high) {
    field = static_cast<T>(std::clamp(static_cast<int>(field), low, high));
}
}  // namespace

void ClampSettingsRecord() {
    SettingsRecordData& s = SettingsRecord;
    Clamp(s.wp_spd_std, 5, 500);
    Clamp(s.wp_index_std, 0, 100);
    Clamp(s.wp_turn_std, 0, 100);
    Clamp(s.courseDifferenceLimit, 5, 60);
    Clamp(s.laneDifference, 0, 5);
    Clamp(s.minimumSpeed, 0, 5);
    Clamp(s.defaultLegSpeed, 5, 60);
    Clamp(s.defaultLaneIndex, 5, 100);
    Clamp(s.defaultTurnRadius, 1, 10);
    Clamp(s.minimumTurnRadius, 1, 100);
    Clamp(s.maximumWheelOver, 10, 100);
    Clamp(s.maximumRateOfTurn, 2, 35);
    Clamp(s.waypointWarningClass, 0, 4);
    Clamp(s.headingDifferenceLimit, 1, 30);
    Clamp(s.positionDifferenceLimit, 1, 100);
}

int BaudRateForCode(std::uint8_t code) {
    switch (code) {
        case 2: return 9600;
        case 3: return 38400;
        case 4: return 19200;
        default: return 4800;
    }
}

PastTrackPoint& CurrentPastTrackSlot() {
    if (SettingsRecord.PastTrackIndex < 0 || SettingsRecord.PastTrackIndex >= PastTrackSlots) {
        SettingsRecord.PastTrackIndex = 0;
    }
    return SettingsRecord.PastTrackRing[SettingsRecord.PastTrackIndex];
}
