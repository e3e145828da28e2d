#pragma once
// One record of the target table (3110 bytes): a radar, AIS, fixed-station, streamer or
// simulated target with its history track and AIS data. Slot 2000 of the table holds
// the own ship's AIS data. Positions are engine units (2^30 = 90 degrees). GUI thread only.
#include <cstdint>

#pragma pack(push, 1)

struct EnginePosition {
    std::int32_t lon;
    std::int32_t lat;
};

struct PixelPoint {
    std::int32_t x;
    std::int32_t y;
};

// AIS static and voyage data; the same layout in Arpa_typ, AisInput and the station file.
struct AisStaticData {
    std::int32_t mmsi;
    std::int32_t imo;
    char callSign[8];
    char shipName[21];
    char destination[21];
    std::uint8_t shipType;
    std::uint8_t etaMonth;
    std::uint8_t etaDay;
    std::uint8_t etaHour;
    std::uint8_t etaMinute;
    std::uint8_t reserved63;
    std::int16_t dimBow;  // metres from the reference point
    std::int16_t dimStern;
    std::uint8_t dimPort;
    std::uint8_t dimStarboard;
    std::uint8_t draught;     // tenths of a metre; 255 class B
    std::uint8_t epfd;        // 98 met/hydro data stored, 99 no static data since the slot was taken
    std::int32_t storedTime;  // ClockSeconds when written to the station file
    std::uint8_t dte;
    std::uint8_t reserved77;
};

struct AisTargetData {
    std::int32_t mmsi;
    std::uint8_t navStatus;
    std::int32_t lonRaw;  // 1/10000 minute
    std::int32_t latRaw;
    EnginePosition aisPos;
    std::uint16_t cogRaw;   // 0.1 degree, 3600 not available
    std::uint16_t sogRaw;   // 0.1 knot, 1023 not available
    std::uint16_t heading;  // degrees, 511 not available
    std::int8_t rot;        // -128 not available
    std::uint8_t utcSecond;
    std::uint8_t posAccuracy;
    std::uint8_t extra;
    AisStaticData stat;
};

struct Arpa_typ {
    PixelPoint trackPixel[120];
    std::uint16_t trackCog[120];   // 0.1 degree
    std::uint16_t trackSog[120];   // 0.1 knot
    std::int32_t trackTime[121];   // ClockSeconds; element 120 start time of a simulated target
    EnginePosition trackPos[121];  // element 120 start position of a simulated target
    EnginePosition prevPos;
    EnginePosition pos;
    PixelPoint pixel;
    std::int16_t trackCount;  // 0..119
    std::uint8_t trackMinute;
    std::int32_t key;  // -1 = free slot
    std::uint8_t trackColour;
    std::uint8_t trackShown;
    std::int32_t age;  // seconds since the last update
    std::uint8_t activated;
    std::uint8_t stationPending;
    float distance;     // NM
    float bearing;      // degrees true
    float sog;          // knots
    float cog;          // degrees
    float tcpa;         // minutes
    float cpa;          // NM
    char status;        // 'T' tracking, 'L' lost, 'X' remove, 'R' reference
    std::int8_t kind;   // TargetKind
    std::int8_t state;  // CPA and lost state
    std::int8_t cpaHold;
    char name[34];
    AisTargetData ais;
    std::uint8_t reserved[8];  // pads the record to its stated 3110 bytes
};

#pragma pack(pop)

static_assert(sizeof(AisStaticData) == 78);
static_assert(sizeof(AisTargetData) == 109);
static_assert(sizeof(Arpa_typ) == 3110);
