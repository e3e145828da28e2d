#pragma once
// The alarm kind record and the listed alarm record.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "alarms/AlarmCode.h"

// The chart engine's 16-byte identity of a chart object (same layout as the engine's
// Guid); all zero when an alarm has no chart object behind it.
using ObjectKey = std::array<std::uint8_t, 16>;

// One alarm kind: a row of the kind table owned by the alarm manager.
struct TAlarmBoxMsg {
    AlarmCode code = 0;
    std::string shortName;
    bool condition = false;            // true: stays until acknowledged and cleared; false: event
    std::int32_t bannerFontSize = 32;  // points: 32, 28 or 15
    std::string bannerText;            // may hold one line feed
};

// The kind table in table order (the order the manager lists it in after a reset).
const std::vector<TAlarmBoxMsg>& AlarmKindTable();

// One listed alarm, held by value in the manager's list and in the copies it hands out.
struct TAlarm {
    std::int32_t key = 0;
    std::int32_t sequence = 0;  // 1..999; the alarm number of the alarm sentence
    AlarmCode code = 0;
    double time = 0.0;       // local date-time of listing (days since 30 Dec 1899)
    std::string bannerText;  // from the kind; "Unknown Alarm" without a kind
    std::int32_t bannerFontSize = 15;
    std::string text;                        // raiser's text, or the banner text without line feeds
    std::int32_t repeats = 1;                // notices this entry stands for (RaiseCounted)
    std::array<std::int32_t, 2> position{};  // engine units (longitude, latitude)
    bool hasPosition = false;
    bool isAlarm = false;       // code & 0x100
    bool isIndication = false;  // code & 0x400
    bool isEvent = false;       // event kind, or a code without a kind
    bool active = false;        // the condition is present
    bool acknowledged = false;
    bool audible = false;         // sounds while unacknowledged
    ObjectKey objectId{};         // chart object behind a caution-area alarm
    bool restrictedArea = false;  // that object is a restricted area
    std::string extraText;        // chart database holding that object
    // Order of listing, increasing. The list is kept in this order rather than by
    // the wall-clock time, which steps when the ship's clock or time zone is changed.
    std::uint64_t listing = 0;
};
