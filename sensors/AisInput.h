#pragma once
// The records through which one target at a time is handed to the target table: the
// AIS decoder and the sentence handlers fill TargetInput and AisInput, then call
// UpdateTargetTable (sensors/TargetUpdate.h). GUI thread only.
#include <cstdint>

#include "frame/core/Arpa_typ.h"

#pragma pack(push, 1)

// Meteorological and hydrographic report of one station (50 bytes: it is stored as the
// variable part of an info file record, so its layout is fixed). Raw values as received;
// the display converts them.
struct AisMetHydroData {
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t reserved3;
    std::uint16_t windDirection;  // degrees
    std::uint16_t gustDirection;
    std::uint16_t airTemperature;  // raw
    std::uint16_t dewPoint;        // raw
    std::uint16_t airPressure;     // raw
    std::uint16_t waterLevel;      // raw
    std::uint16_t current2Direction;
    std::uint16_t surfaceCurrentDirection;
    std::uint16_t current3Direction;
    std::uint16_t waveDirection;
    std::uint16_t swellDirection;
    std::uint16_t waterTemperature;  // raw
    std::uint16_t salinity;          // raw
    std::uint8_t windSpeed;          // knots
    std::uint8_t windGust;
    std::uint8_t humidity;  // percent
    std::uint8_t pressureTendency;
    std::uint8_t visibility;  // raw
    std::uint8_t waterLevelTrend;
    std::uint8_t surfaceCurrentSpeed;  // raw
    std::uint8_t current2Speed;
    std::uint8_t current2Depth;
    std::uint8_t current3Speed;
    std::uint8_t current3Depth;
    std::uint8_t waveHeight;  // raw
    std::uint8_t wavePeriod;
    std::uint8_t swellHeight;  // raw
    std::uint8_t swellPeriod;
    std::uint8_t seaState;
    std::uint8_t precipitation;
    std::uint8_t ice;
    char channel;  // channel character of the sentence
    std::uint8_t reserved49;
};

// What the AIS decoder hands to the target table: the target's dynamic and static data
// followed by the last met/hydro report. Fields a message does not carry keep the
// values of earlier messages.
struct AisInputRecord {
    AisTargetData target;
    AisMetHydroData met;
};

// The record of the AIS station file (84 bytes): the first two bytes belong to the
// store, so that the MMSI lies at 2, the IMO number at 6, the call sign at 10 and the
// name at 18, where the store's keys expect them.
struct AisStaticRecord {
    std::uint8_t storeBytes[2];
    AisStaticData stat;
    std::uint8_t navStatus;
    std::uint8_t reserved81;
    std::uint16_t imoLow;  // low half of the target's imo
};

#pragma pack(pop)

static_assert(sizeof(AisMetHydroData) == 50);
static_assert(sizeof(AisStaticRecord) == 84);

// The target being handed over (radar, streamer and AIS targets).
struct TargetInputRecord {
    std::int32_t key = 0;
    float distance = 0.0f;        // NM
    float bearing = 0.0f;         // degrees
    float speed = 0.0f;           // knots
    float course = 0.0f;          // degrees
    float cpa = 0.0f;             // NM
    float tcpa = 0.0f;            // minutes
    char bearingReference = 'T';  // 'R' relative, else true
    char courseReference = 'T';
    char status = 'T';
    char name[33] = {};
};

extern TargetInputRecord TargetInput;
extern AisInputRecord AisInput;
