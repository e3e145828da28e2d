#pragma once
// The main program's settings record: one packed block of 14146 bytes, stored byte
// for byte as dta4.res in the program folder. Every subsystem reads its fields
// directly on the GUI thread; the owning subsystems write them. The setup program
// reads and writes only the first 14142 bytes (SetupSettingsRecordSize).
//
// Field names: the settings-file key where the field has one (port_active, boat_length,
// ...), else the name the other subsystems use (RecordingTrackId, OverlaySizeFactor, ...).
// Bytes named reserved* are not interpreted and are carried unchanged from file to file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "frame/core/RecordFile.h"

#pragma pack(push, 1)

// One point of the own-ship past-track ring (slot i of the ring at byte 16 x i).
struct PastTrackPoint {
    std::int32_t lon;    // longitude, engine units (2^30 = 90 degrees)
    std::int32_t lat;    // latitude, engine units
    std::int16_t cog10;  // course over ground, tenths of a degree
    std::int16_t sog10;  // speed over ground, tenths of a knot
    std::int32_t time;   // seconds since 1 January 1970
};

// One chart layer set: flag k (0..20) is item k of the chart layer list, flag 21 is
// only carried between the settings file and the record file.
struct LayerSetRecord {
    std::uint8_t flags[22];
    std::uint8_t reserved[8];
};

// Where alarm sounds go (AlarmSoundOutput, key alarm_type).
namespace soundoutput {
constexpr int kSoundCard = 0;
constexpr int kMonitorBuzzer = 1;
constexpr int kKeyboard = 2;
}  // namespace soundoutput

struct SettingsRecordData {
    PastTrackPoint PastTrackRing[720];
    std::int32_t PastTrackIndex;         // slot written next, 0..719
    std::uint32_t RecordingTrackId;      // mariner-store id of the own track being recorded, 0 none
    float TripDistance;                  // nautical miles sailed since the trip was reset (trip log)
    std::uint16_t RecordingTrackPoints;  // points written to the recorded own track
    std::int32_t recordedTrackLength;    // running length of the recorded own track
    std::uint16_t TripPointCount;        // past-track points added to the trip since it was reset
    std::uint8_t reserved11540[2];
    std::uint8_t port_active[16];  // 1..12 COM1..COM12, 13..16 network inputs 1..4
    std::uint8_t reserved11558[10];
    std::uint8_t port_baud[12];  // 1 4800, 2 9600, 3 38400, 4 19200 (see BaudRateForCode)
    std::uint8_t reserved11580[8];
    std::int32_t port_xmit[12];  // output selection per COM port
    std::uint8_t reserved11636[32];
    std::uint8_t sensor_port[30];  // input port of sensor slot N
    std::uint8_t sensor_id[30];    // sentence code of sensor slot N
    char sensor_txt[30][21];       // description of sensor slot N
    char tcp_adr[4][16];           // dotted IPv4 address of network input N
    char radarAddress[16];
    char otherStationAddress[16];  // shorter than 7 characters = no other station
    std::int32_t tcp_port[4];
    std::uint8_t reserved12470[8];
    std::uint8_t conning_ip;
    std::uint8_t port_alarm;   // serial port of the alarm relay (0 = COM1), 255 none
    std::int16_t boat_length;  // metres
    std::int16_t boat_width;   // metres
    std::int16_t boat_transducer;
    std::int16_t boat_height;
    std::int16_t conn_bow;
    std::int16_t conn_stbd;
    std::int16_t conn_height;
    std::int16_t gps_bow1;
    std::int16_t gps_stbd1;
    std::int16_t gps_bow2;
    std::int16_t gps_stbd2;
    std::int16_t dpt_bow;
    std::uint8_t reserved12504[2];
    std::int16_t radar_bow1;
    std::int16_t radar_stbd1;
    std::int16_t radar_bow2;
    std::int16_t radar_stbd2;
    std::int16_t screen_size;       // 19..23
    std::int16_t AlarmSoundOutput;  // key alarm_type: 0 sound card, 1 monitor buzzer, 2 keyboard buzzer
    char name[22];                  // ship name
    std::int32_t mmsi;              // MmsiNotLoadedMarker = no settings loaded
    std::int32_t language;
    std::int32_t ais_persons;
    std::uint8_t chartset[20];
    std::uint8_t reserved12572[5];
    std::uint8_t hints;
    LayerSetRecord LayerSets[4];  // keys show_1..show_4: Base, Full 1, Full 2, Full 3
    std::int32_t depthScaleMultiplier;
    std::uint8_t reserved12702[2];
    std::int16_t AppliedSymbolSize;
    float OverlaySizeFactor;
    std::int32_t boat_off;
    std::int32_t boat_sens;
    std::int16_t boat_vector;
    std::int16_t vectorTime;  // derived from boat_vector
    std::uint8_t shipsign;
    std::uint8_t reserved12723;
    std::int16_t AisRangeLimit;  // NM, derived from ais_range
    std::int16_t ais_range;
    std::int16_t aisTrackMinutes;  // derived from ais_track
    std::int16_t ais_track;
    std::int16_t ais_track_del;
    std::uint8_t ais_active;
    std::uint8_t reserved12735;
    std::int16_t wp_wol;
    std::int16_t safety;  // safety contour, metres
    std::int16_t shallow_cont;
    std::int32_t shallowContourDepth;  // derived
    std::int16_t deep_cont;
    std::int32_t deepContourDepth;  // derived
    std::int16_t safe_fwd;
    std::int16_t lookAheadSeconds;  // derived
    std::int16_t safe_sector;
    std::int16_t lookAheadHalfAngle;  // degrees, derived
    std::int16_t cpa_time;
    std::int16_t time_zone;  // (UTC - local) / 10 minutes
    std::int16_t cpa_dist;
    std::uint8_t alarm_lane;
    std::uint8_t radar_multicol;
    std::uint8_t alarm_gps;
    std::uint8_t alarm_wp;
    std::uint8_t ag_world;
    std::uint8_t alarm_resare;
    std::uint8_t alarm_caution;
    std::uint8_t ais_show_cpa;
    std::uint8_t alarm_posdanger;
    std::uint8_t reserved12775;
    std::int16_t MiniMapSpeed;
    std::int32_t DataCopyMode;
    std::int32_t DataSelectionBits;
    double copy_after;  // date-times: days since 30 December 1899
    double obj_sel_from;
    double obj_sel_to;
    double obj_sel_after;
    std::uint8_t obj_sel_fixed;
    std::uint8_t symb_show;
    std::uint8_t line_show;
    std::uint8_t symb_btn;
    std::uint8_t symb_imsge[17];
    std::uint8_t SymbolNumber;
    std::uint8_t SymbolColour;
    std::uint8_t LineType;
    std::uint8_t LineColour;
    std::uint8_t reserved12843;
    double trk_sel_from;
    double trk_sel_to;
    double trk_sel_after;
    std::int16_t trackFilterLastPeriod;
    std::uint8_t trackFilterLastOn;
    std::uint8_t reserved12871;
    std::uint8_t trackTimeMarks;
    std::uint8_t reserved12873;
    std::int16_t trackTimeLabelSpacing;
    std::uint8_t showBothPositions;
    std::uint8_t reserved12877[3];
    std::int16_t trackTimeLabelSetting;
    std::uint8_t ship_pos2_show;
    std::uint8_t ship_pos_swap;
    std::uint8_t courseDifferenceLimit;    // clamped 5..60
    std::uint8_t laneDifference;           // clamped 0..5
    std::uint8_t minimumSpeed;             // clamped 0..5
    std::uint8_t defaultLegSpeed;          // knots, clamped 5..60
    std::uint8_t defaultLaneIndex;         // clamped 5..100
    std::uint8_t defaultTurnRadius;        // tenths of a mile, clamped 1..10
    std::uint8_t minimumTurnRadius;        // clamped 1..100
    std::uint8_t maximumRateOfTurn;        // clamped 2..35
    std::uint8_t waypointWarningClass;     // clamped 0..4
    std::uint8_t headingDifferenceLimit;   // degrees, clamped 1..30
    std::uint8_t positionDifferenceLimit;  // clamped 1..100
    std::int8_t wp_t_eta;
    std::uint8_t wp_eta_curr;
    std::uint8_t reserved12897[17];
    std::uint8_t true_radar;
    std::uint8_t Int1Symbols;  // key pres_mode: 0 S-52, 1 INT 1
    std::uint8_t reserved12916[6];
    char aisDestinations[10][21];  // newest first
    std::uint8_t Screentype;       // monitor colour file values
    std::uint8_t BackDay;
    std::uint8_t BackDusk;
    std::uint8_t BackNight;
    std::uint8_t Brightness;
    std::uint8_t Contrast;
    std::uint8_t Coltemp;
    std::uint8_t ResFact;
    std::int32_t MinValue;
    std::int32_t MaxValue;
    std::int16_t draught;
    std::int16_t draught_min;
    std::int16_t draught_max;
    std::int32_t AlarmVolume;  // key alarm_volume
    std::uint8_t conning_radar;
    std::uint8_t alarm_ag;
    std::uint8_t info_lane;
    std::uint8_t backward;
    std::uint8_t HDTalarm;
    std::uint8_t radar_hicol;
    std::uint8_t reserved13164[720];
    std::int32_t radar_head;
    std::int32_t radar_range;
    std::int32_t radar_transp;
    std::uint8_t radar_select;  // radar 1..8
    std::uint8_t F1Function;
    std::uint8_t F2Function;
    std::uint8_t reserved13899;
    std::int16_t wp_spd_std;    // tenths of a knot, clamped 5..500
    std::int16_t wp_index_std;  // clamped 0..100
    std::int16_t wp_turn_std;   // hundredths of a mile, clamped 0..100
    std::int32_t conning;       // two low bits of the conning mode
    std::uint8_t PresentationBits;
    std::uint8_t SymbolSizeFactor;
    std::uint8_t user_safe;
    std::uint8_t maximumWheelOver;  // clamped 10..100
    std::uint8_t RedLevel;
    std::uint8_t GreenLevel;
    std::uint8_t BlueLevel;
    std::uint8_t lopPickMode;
    std::int16_t aisLostRangeNm;  // derived from ais_lost
    std::int16_t ais_lost;
    std::uint8_t radar_cursor2;
    std::uint8_t ais_hideB;
    std::uint8_t ais_lost_alarm;
    std::uint8_t ais_alarm_cpa;
    std::uint8_t shipoutline;
    std::uint8_t curved_vector;
    std::uint8_t remote_silence;
    std::uint8_t remoteAcknowledge;
    std::uint8_t show_navtex;
    std::uint8_t navtexShowAll;
    std::uint8_t navtexStationSelected[200];
    std::int32_t navtexTypeBits;
    std::int32_t navtexTransmitterBits;
    std::uint8_t auto_safe_haz;
    std::uint8_t TrackColour;  // 1..6
    std::int16_t trackToRouteSetting;
    std::uint8_t trackToRouteOn;
    std::uint8_t ignore_bams_heartbeat;
};

#pragma pack(pop)

static_assert(sizeof(PastTrackPoint) == 16);
static_assert(sizeof(LayerSetRecord) == 30);
static_assert(sizeof(SettingsRecordData) == 14146);

constexpr std::size_t SettingsRecordSize = 14146;
// The setup program's copy of the layout ends before the track-to-route settings.
constexpr std::size_t SetupSettingsRecordSize = 14142;
constexpr int PastTrackSlots = 720;
// MMSI value meaning "no settings were loaded": saving is refused while it is set.
constexpr std::int32_t MmsiNotLoadedMarker = 27071947;
constexpr const char* SettingsRecordFileName = "dta4.res";

extern SettingsRecordData SettingsRecord;

// Reads <program folder>/dta4.res into SettingsRecord: the record is cleared, the MMSI
// set to the marker, then up to 14146 bytes of the file are laid over it (the setup
// program's 14142 bytes fill the record from its start, the rest stays zero). Without
// the file a new installation's settings apply (SetNewInstallationDefaults). A damaged file
// (see SettingsRecordFault) is set aside under a new name (SetFileAside) and the
// defaults of a missing file apply. A ring index outside 0..719 is reset to 0.
// Returns true when the file was read and accepted; `outcome`, when given, also tells
// a missing file from one set aside.
bool LoadSettingsRecord(RecordLoad* outcome = nullptr);
bool LoadSettingsRecord(const std::filesystem::path& file, RecordLoad* outcome = nullptr);

// Why the first `size` bytes of a dta4.res file are not a settings record the programs
// write: shorter than the setup program's 14142 bytes or between 14142 and 14146 bytes
// ("holds 100 of 14146 bytes"), or a field outside its values ("hints = 7"): flags 0 or
// 1, choices and table indexes within their lists, texts ending inside their slots,
// numbers finite and within range. nullopt for a good record; bytes beyond 14146 are
// not looked at.
std::optional<std::string> SettingsRecordFault(const void* bytes, std::size_t size);

// What a new installation starts with, whichever program makes it, as a careful officer
// would set it: a ship of 100 x 25 m, CPA 1.0 NM and TCPA 10 min with the CPA alarm on,
// the anti-grounding and possible-danger alarms on, AIS targets shown out to 20 NM,
// a look-ahead of 6 minutes within 5 degrees either side, the alarm volume at the top of
// its range (the workstation lowers it to the monitor file's MaxValue), the chart on
// layer set 1 with the standard display (StandardLayerSet), and the depth contours in
// order: shallow 2 m, safety 5 m, deep 10 m. No draught: it is the installer's to give.
constexpr std::int16_t kNewInstallationCpaDistance = 7;     // entry of 1.0 NM
constexpr std::int16_t kNewInstallationCpaTime = 6;         // entry of 10 min
constexpr std::int16_t kNewInstallationLookAhead = 8;       // entry of 6 min
constexpr std::int16_t kNewInstallationSector = 2;          // entry of 5 degrees
constexpr std::int32_t kNewInstallationVolume = 50000;      // the sound card's highest
constexpr std::int16_t kNewInstallationShallowContour = 2;  // entry of 2 m
constexpr std::int16_t kNewInstallationSafetyMetres = 5;
constexpr std::uint8_t kNewInstallationSafetyContour = 3;  // entry of 5 m
constexpr std::int16_t kNewInstallationDeepContour = 2;    // entry of 10 m
constexpr std::int16_t kNewInstallationAisRange = 3;       // entry of 20 NM
constexpr std::int16_t kNewInstallationAisRangeNm = 20;
void SetNewInstallationDefaults(SettingsRecordData& s);

// Writes the whole record atomically. Returns false (old file kept) on failure.
bool WriteSettingsRecord(const std::filesystem::path& file);

// Forces the setup program's route and track-control values into their ranges, and the
// table indexes and choices that the settings file may set (alarm_type, port_alarm,
// boat_vector, ais_range, ais_lost, safe_fwd, safe_sector, user_safe, radar_select,
// pres_mode, boat_off, boat_sens, conning) into theirs: an index outside its list takes
// the nearest entry, a port_alarm outside the ports means none (255), conning keeps its
// two low bits. Start-up calls it after the settings file, so that a hand-edited key
// cannot make the next saved record fail SettingsRecordFault.
void ClampSettingsRecord();

// Serial speed for a stored baud code (1 4800, 2 9600, 3 38400, 4 19200); any other
// code is taken as 1.
int BaudRateForCode(std::uint8_t code);

// The ring slot at the index, with an out-of-range index reset to 0 first.
PastTrackPoint& CurrentPastTrackSlot();
