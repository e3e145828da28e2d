#include "sensors/TargetUpdate.h"

#include "sensors/TargetsBetweenReports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"

TargetInputRecord TargetInput;
AisInputRecord AisInput{};
TargetTableLinks TargetLinks;
int SelectedTargetSlot = -1;
bool TargetDataArrived = false;

namespace {

// Key-to-slot index, so that a message does not walk up to 2000 records of 3 KB. Slots
// are taken only here; everyone else only frees them (ageing, acknowledging, a replay
// start clearing them all) or takes one through NoteTargetSlotTaken. So the index knows
// every key in the table, and an entry is checked against its slot before use: a freed
// or cleared slot no longer matches and the key counts as unknown.
std::unordered_map<std::int32_t, int> g_keySlots;   // radar, streamer, simulated: key
std::unordered_map<std::int32_t, int> g_mmsiSlots;  // AIS kinds: ais.mmsi

// The target clock and, per slot, its count at the slot's last position report.
std::int64_t g_targetSeconds = 0;
std::array<std::int64_t, kTargetSlotCount> g_positionReported{};

void NotePositionReport(int slot) { g_positionReported[static_cast<std::size_t>(slot)] = g_targetSeconds; }

bool IsAisKind(int kind) { return kind >= kTargetAisVessel; }

bool SlotMatches(int kind, int slot, std::int32_t key) {
    const Arpa_typ& t = TargetTable[slot];
    return IsAisKind(kind) ? t.ais.mmsi == key : t.key == key;
}

EnginePosition ToEngine(const geodesy::UnitPoint& p) { return EnginePosition{p.lon, p.lat}; }
geodesy::UnitPoint ToUnit(const EnginePosition& p) { return geodesy::UnitPoint{p.lon, p.lat}; }

PixelPoint PixelOf(const EnginePosition& pos) {
    return TargetLinks.positionToPixel ? TargetLinks.positionToPixel(pos) : PixelPoint{0, 0};
}

void SetDistanceBearing(Arpa_typ& t) {
    double distance = 0.0, bearing = 0.0;
    TargetBearingDistance(distance, bearing, t.pos, OwnShipEnginePosition());
    t.distance = static_cast<float>(distance);
    t.bearing = static_cast<float>(bearing);
}

void CopyText(char* dest, std::size_t size, const char* src) {
    std::size_t n = 0;
    while (n + 1 < size && src[n] != '\0') {
        dest[n] = src[n];
        ++n;
    }
    std::memset(dest + n, 0, size - n);
}

void RefreshWindowIfShown(int slot) {
    if (slot == SelectedTargetSlot && TargetLinks.refreshTargetWindow) TargetLinks.refreshTargetWindow(slot);
}

// A new target in the first free slot; -1 when the table is full.
int TakeFreeSlot(int kind) {
    int slot = -1;
    for (int n = 0; n < kTargetSlotCount; ++n) {
        if (TargetTable[n].key == -1) {
            slot = n;
            break;
        }
    }
    if (slot < 0) {
        RaiseSensorAlarm(targetalarm::kBufferFull);
        return -1;
    }
    if (slot >= kNearlyFullSlot) RaiseSensorAlarm(targetalarm::kBufferNearlyFull);
    if (slot == SelectedTargetSlot) SelectedTargetSlot = -1;
    Arpa_typ& t = TargetTable[slot];
    const std::int32_t key = TargetInput.key;
    t.key = key;
    t.kind = static_cast<std::int8_t>(kind);
    const char* name = TargetInput.name;
    const std::size_t nameLength = strnlen(name, sizeof TargetInput.name);
    const bool noName = kind == kTargetAisVessel || std::strcmp(name, "0") == 0 || (nameLength == 2 && name[0] == '9');
    std::memset(t.name, 0, sizeof t.name);
    if (!noName) std::memcpy(t.name, name, std::min<std::size_t>(nameLength, 32));
    t.trackCount = 0;
    t.state = 0;
    t.trackColour = 3;
    t.tcpa = 0.0f;
    t.cpa = 0.0f;
    std::memset(&t.ais, 0, sizeof t.ais);
    if (key > 99999999) {
        t.stationPending = 1;
        AisStaticRecord stored{};
        if (TargetLinks.stations != nullptr && TargetLinks.stations->Find(key, stored)) {
            t.ais.stat = stored.stat;
            CopyText(t.name, sizeof t.name, stored.stat.shipName);
            AisInput.target.rot = -128;
            AisInput.target.utcSecond = 0;
        } else {
            t.ais.stat.epfd = 99;
        }
        if (AisInput.target.navStatus == 9)
            CopyText(t.ais.stat.destination, sizeof t.ais.stat.destination, "AiS class B");
    } else {
        t.stationPending = 0;
    }
    if (IsAisKind(kind)) {
        // The MMSI is the AIS match; set now so that a lookup before the copy finds it.
        t.ais.mmsi = key;
        g_mmsiSlots[key] = slot;
    } else {
        g_keySlots[key] = slot;
    }
    return slot;
}

void StoreStation(Arpa_typ& t) {
    t.stationPending = 0;
    if (TargetLinks.stations == nullptr) return;
    AisStaticRecord record{};
    record.stat = AisInput.target.stat;
    record.stat.epfd = 99;
    record.stat.storedTime = static_cast<std::int32_t>(std::time(nullptr));
    record.navStatus = t.ais.navStatus;
    record.imoLow = static_cast<std::uint16_t>(t.ais.stat.imo & 0xFFFF);
    TargetLinks.stations->Write(record);
}

void TakeStaticData(Arpa_typ& t) {
    const AisStaticData& in = AisInput.target.stat;
    AisStaticData& st = t.ais.stat;
    switch (in.imo) {
        case 1:  // class B part A: the name only
            CopyText(st.shipName, sizeof st.shipName, in.shipName);
            CopyText(t.name, sizeof t.name, in.shipName);
            break;
        case 2:  // class B part B
            std::memcpy(st.callSign, in.callSign, sizeof st.callSign);
            std::memcpy(st.destination, in.destination, sizeof st.destination);
            st.shipType = in.shipType;
            st.dimBow = in.dimBow;
            st.dimStern = in.dimStern;
            st.dimPort = in.dimPort;
            st.dimStarboard = in.dimStarboard;
            st.draught = in.draught;
            break;
        default:  // static and voyage data
            st = in;
            CopyText(t.name, sizeof t.name, in.shipName);
            break;
    }
    if (t.stationPending != 0) StoreStation(t);
}

int TakeAisPosition(int kind, int slot) {
    Arpa_typ& t = TargetTable[slot];
    const AisTargetData& in = AisInput.target;
    std::memcpy(&t.ais, &in, offsetof(AisTargetData, stat));
    t.pos = in.aisPos;
    t.prevPos = in.aisPos;
    NotePositionReport(slot);
    t.pixel = PixelOf(t.pos);
    t.sog = in.sogRaw >= 1023 ? 0.0f : static_cast<float>(in.sogRaw) * 0.1f;
    const float cog = static_cast<float>(in.cogRaw) * 0.1f;
    t.cog = cog > 360.0f ? 0.0f : cog;
    t.status = 'T';
    SetDistanceBearing(t);
    if (in.navStatus == 14) CopyText(t.name, sizeof t.name, "SART-DISTRESS");
    if (kind == kTargetAisFixedStation) {
        CopyText(t.name, sizeof t.name, in.stat.shipName);
        const std::uint8_t epfd = t.ais.stat.epfd;
        t.ais.stat = in.stat;
        if (epfd == 98 || epfd == 99) t.ais.stat.epfd = epfd;
    }
    RefreshWindowIfShown(slot);
    return 2;
}

int TakeRadarTarget(int slot) {
    Arpa_typ& t = TargetTable[slot];
    const TargetInputRecord& in = TargetInput;
    float bearing = in.bearing;
    float course = in.course;
    if (in.bearingReference == 'R') {
        bearing += CourseUsed;
        if (bearing > 360.0f) bearing -= 360.0f;
    }
    if (in.courseReference == 'R') {
        course += CourseUsed;
        if (course > 360.0f) course -= 360.0f;
    }
    const bool conning = SettingsRecord.conning_radar != 0;
    const EnginePosition own = OwnShipEnginePosition();
    const EnginePosition reference = (conning || !TargetLinks.radarAntennaKnown) ? own : TargetLinks.radarAntenna;
    if (in.distance <= 0.0f) {
        t.pos = reference;
    } else {
        const geodesy::LatLon from = geodesy::FromUnits(ToUnit(reference));
        t.pos = ToEngine(geodesy::ToUnits(geodesy::RhumbDirect(from, bearing, in.distance)));
    }
    t.pixel = PixelOf(t.pos);
    if (conning) {
        t.distance = in.distance;
        t.bearing = bearing;
    } else {
        const geodesy::Inverse inv =
            geodesy::GreatCircleInverse(geodesy::FromUnits(ToUnit(own)), geodesy::FromUnits(ToUnit(t.pos)));
        t.distance = static_cast<float>(inv.distanceNm);
        t.bearing = static_cast<float>(inv.courseDeg);
    }
    t.prevPos = t.pos;
    NotePositionReport(slot);
    t.sog = in.speed;
    t.cog = course;
    t.tcpa = in.tcpa;
    t.cpa = in.cpa;
    t.status = in.status;
    RefreshWindowIfShown(slot);
    return 2;
}

int TakeStreamer(int slot, double latDeg, double lonDeg) {
    Arpa_typ& t = TargetTable[slot];
    t.pos = EnginePosition{geodesy::LonToUnits(lonDeg), geodesy::LatToUnits(latDeg)};
    t.prevPos = t.pos;
    NotePositionReport(slot);
    t.pixel = PixelOf(t.pos);
    t.sog = TargetInput.speed;
    t.cog = TargetInput.course;
    SetDistanceBearing(t);
    t.status = 'T';
    CopyText(t.name, sizeof t.name, TargetInput.name);
    return 2;
}

}  // namespace

void TargetBearingDistance(double& distanceNm, double& bearingDeg, const EnginePosition& target,
                           const EnginePosition& observer) {
    constexpr double kUnitsPerDegree = static_cast<double>(geodesy::kUnitsPer90Degrees) / 90.0;
    constexpr double kNear = 1.0 * kUnitsPerDegree;
    const double dLat = static_cast<double>(target.lat) - observer.lat;
    const double dLon = static_cast<double>(target.lon) - observer.lon;
    if (std::fabs(dLat) > kNear || std::fabs(dLon) > kNear) {
        BearingDistance(distanceNm, bearingDeg, ToUnit(target), ToUnit(observer));
        return;
    }
    if (dLat == 0.0 && dLon == 0.0) {
        distanceNm = 0.0;
        bearingDeg = 0.0;
        return;
    }
    // Within a degree the rhumb line is the straight line on the ellipsoid's local plane
    // at the mid latitude (WGS 84 radii of curvature); its length agrees with the full
    // rhumb-line solution to metres and costs a fraction of it.
    constexpr double kA = 6378137.0;
    constexpr double kE2 = 0.00669437999014;
    const double midLat = geodesy::DegreesToRadians((observer.lat + dLat / 2.0) / kUnitsPerDegree);
    const double s = std::sin(midLat);
    const double w2 = 1.0 - kE2 * s * s;
    const double w = std::sqrt(w2);
    const double nu = kA / w;                        // prime vertical
    const double rho = kA * (1.0 - kE2) / (w2 * w);  // meridian
    const double radiansPerUnit = geodesy::DegreesToRadians(1.0 / kUnitsPerDegree);
    const double north = rho * dLat * radiansPerUnit;
    const double east = nu * std::cos(midLat) * dLon * radiansPerUnit;
    distanceNm = std::hypot(north, east) / geodesy::kMetresPerNauticalMile;
    // The bearing as BearingDistance takes it, so that near and far targets agree.
    bearingDeg = geodesy::RadiansToDegrees(std::atan2(dLon * std::cos(midLat), dLat));
    if (bearingDeg <= 0.0) bearingDeg += 360.0;  // due north is 360, as BearingDistance gives it
}

EnginePosition OwnShipEnginePosition() {
    return EnginePosition{geodesy::LonToUnits(OwnShipState.position1Lon),
                          geodesy::LatToUnits(OwnShipState.position1Lat)};
}

int FindTargetSlot(int kind, std::int32_t key) {
    auto& index = IsAisKind(kind) ? g_mmsiSlots : g_keySlots;
    const auto hit = index.find(key);
    if (hit == index.end()) return -1;
    if (SlotMatches(kind, hit->second, key)) return hit->second;
    index.erase(hit);
    return -1;
}

void NoteTargetSlotTaken(int slot) {
    if (slot < 0 || slot >= kTargetSlotCount) return;
    // The table's records are packed: the keys are read by value, since the maps bind
    // their keys to references.
    const std::int32_t key = TargetTable[slot].key;
    const std::int32_t mmsi = TargetTable[slot].ais.mmsi;
    if (key != -1) g_keySlots[key] = slot;
    if (mmsi != 0) g_mmsiSlots[mmsi] = slot;
}

void ClearTargetTable() {
    for (int n = 0; n < kTargetSlotCount; ++n) {
        TargetTable[n].key = -1;
        TargetTable[n].ais.mmsi = 0;
        TargetTable[n].state = 0;
    }
    g_keySlots.clear();
    g_mmsiSlots.clear();
    SelectedTargetSlot = -1;
    // Data of targets that are gone: left set, the next history pass would take this
    // minute with nothing to record, and the new targets' first points would wait for
    // the next one.
    TargetDataArrived = false;
}

int UpdateTargetTable(int kind, double streamerLatDeg, double streamerLonDeg) {
    if (!TargetLinks.ownPositionKnown || !TargetLinks.ownPositionKnown()) return 0;
    const std::int32_t key = TargetInput.key;
    if (IsAisKind(kind)) {
        if (key == SettingsRecord.mmsi) return 0;
        // MMSI 0 would match every slot whose AIS data are cleared (radar targets, free
        // slots) and take it over.
        if (key <= 0) return 0;
    }
    int slot = FindTargetSlot(kind, key);
    if (slot >= 0 && IsAisKind(kind) && TargetTable[slot].key == -1) {
        // A returning vessel gets its old slot back, with its history and static data.
        TargetTable[slot].key = key;
    }
    if (kind < kTargetAisVessel && TargetInput.status == 'L') {
        if (slot < 0) return 0;
        TargetTable[slot].age = 61;  // the next ageing step marks it lost
        return 2;
    }
    if (slot < 0) {
        if (kind == kTargetAisStatic) return 0;  // static data never create a target
        slot = TakeFreeSlot(kind);
        if (slot < 0) return 0;
    }
    Arpa_typ& t = TargetTable[slot];
    t.age = 0;
    if (t.state == 2) t.state = 0;
    if (t.state == 3 || t.state == -2) t.state = 1;
    TargetDataArrived = true;
    switch (kind) {
        case kTargetAisVessel:
        case kTargetAisFixedStation:
            return TakeAisPosition(kind, slot);
        case kTargetAisStatic:
            TakeStaticData(t);
            return 0;
        case kTargetStreamer:
            return TakeStreamer(slot, streamerLatDeg, streamerLonDeg);
        default:
            return TakeRadarTarget(slot);
    }
}

void AddTargetHistoryPoints(std::int32_t now, int minute, int& lastMinute) {
    if (minute == lastMinute || !TargetDataArrived) return;
    lastMinute = minute;
    TargetDataArrived = false;
    const int spacing = SettingsRecord.ais_track_del;
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        Arpa_typ& t = TargetTable[slot];
        if (t.key == -1) continue;
        t.pixel = PixelOf(t.pos);
        const bool due = t.trackCount <= 0 || minute < t.trackMinute || minute - t.trackMinute > spacing;
        if (!due) continue;
        const int i = std::clamp<int>(t.trackCount, 0, 119);
        t.trackPixel[i] = t.pixel;
        t.trackPos[i] = t.pos;
        t.trackCog[i] = static_cast<std::uint16_t>(std::max(0.0f, t.cog * 10.0f));
        t.trackSog[i] = static_cast<std::uint16_t>(std::max(0.0f, t.sog * 10.0f));
        t.trackTime[i] = now;
        t.trackMinute = static_cast<std::uint8_t>(minute);
        if (i < 119) {
            t.trackCount = static_cast<std::int16_t>(i + 1);
        } else {
            // Full: the oldest point goes, the newest ends at 118.
            std::memmove(&t.trackPixel[0], &t.trackPixel[1], 119 * sizeof t.trackPixel[0]);
            std::memmove(&t.trackPos[0], &t.trackPos[1], 119 * sizeof t.trackPos[0]);
            std::memmove(&t.trackCog[0], &t.trackCog[1], 119 * sizeof t.trackCog[0]);
            std::memmove(&t.trackSog[0], &t.trackSog[1], 119 * sizeof t.trackSog[0]);
            std::memmove(&t.trackTime[0], &t.trackTime[1], 119 * sizeof t.trackTime[0]);
            t.trackCount = 119;
        }
    }
}

void RefreshTargetPixels() {
    if (!TargetLinks.positionToPixel) return;
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        Arpa_typ& t = TargetTable[slot];
        if (t.key != -1) t.pixel = TargetLinks.positionToPixel(t.pos);
    }
}

void CountTargetSecond() { ++g_targetSeconds; }

int TargetPositionAge(int slot) {
    if (slot < 0 || slot >= kTargetSlotCount) return std::numeric_limits<int>::max();
    const std::int64_t age = g_targetSeconds - g_positionReported[static_cast<std::size_t>(slot)];
    return static_cast<int>(std::clamp<std::int64_t>(age, 0, std::numeric_limits<int>::max()));
}

void MoveTargetFromReport(int slot, double seconds) {
    if (slot < 0 || slot >= kTargetSlotCount) return;
    Arpa_typ& t = TargetTable[slot];
    if (t.key == -1 || t.kind == kTargetSimulatedKind) return;
    const double distance = static_cast<double>(t.sog) * seconds / 3600.0;
    // A speed or course from a broken report leaves the target where it was reported.
    if (distance > 0.0 && std::isfinite(distance) && std::isfinite(t.cog)) {
        t.pos =
            ToEngine(geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(ToUnit(t.prevPos)), t.cog, distance)));
    } else {
        t.pos = t.prevPos;
    }
    t.pixel = PixelOf(t.pos);
}

void MoveSimulatedTargets(std::int32_t now) {
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        Arpa_typ& t = TargetTable[slot];
        if (t.key == -1 || t.kind != kTargetSimulatedKind) continue;
        const double hours = static_cast<double>(now - t.trackTime[120]) / 3600.0;
        const geodesy::LatLon start = geodesy::FromUnits(ToUnit(t.trackPos[120]));
        const double distance = static_cast<double>(t.sog) * hours;
        t.prevPos = t.pos;
        t.pos =
            distance > 0.0 ? ToEngine(geodesy::ToUnits(geodesy::RhumbDirect(start, t.cog, distance))) : t.trackPos[120];
        t.pixel = PixelOf(t.pos);
        SetDistanceBearing(t);
    }
}
