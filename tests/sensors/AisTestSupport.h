/*
 * Builds AIS messages field by field, wraps them in VDM sentences and feeds them to the simulated
 * AIS port, so that tests drive the real parser and decoder. A test fills a PositionReport or
 * calls StaticPayload, passes the result to the feed methods of AisTest and then looks at the
 * target table or at the messages the decoder hook has collected. The tables, settings and hooks
 * involved are global, so the fixture resets them before each test and drops its hooks afterwards.
 */
#pragma once
// Helpers of the AIS and target tests: payloads built bit by bit (the simulator's
// encoder), VDM sentences on the AIS port, and a fresh target table with a known own
// position for every test.
#include <cstring>
#include <string>
#include <vector>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/AisDecoder.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"
#include "tests/sensors/SensorTestSupport.h"
#include "tools/nmeasim/AisTraffic.h"

constexpr int kOwnMmsi = 211000000;
constexpr double kOwnLat = 38.97;
constexpr double kOwnLon = -76.45;

// The defaults put a vessel 0.02 degrees, or 1.2 nautical miles, north of the own ship, heading
// east. Speed and course are in raw tenths: 100 is 10.0 knots and 900 is 90.0 degrees.
struct PositionReport {
    int type = 1;
    std::uint32_t mmsi = 366000001;
    double lat = kOwnLat + 0.02;
    double lon = kOwnLon;
    std::uint32_t sogRaw = 100;
    std::uint32_t cogRaw = 900;
    std::uint32_t navStatus = 0;
    std::uint32_t heading = 90;
};

// The armoured payload of a position report (type 1-3 or 18).
inline std::string PositionPayload(const PositionReport& r, int& fill) {
    nmeasim::AisBitWriter w;
    w.Put(static_cast<std::uint32_t>(r.type), 6);
    w.Put(0, 2);
    w.Put(r.mmsi, 30);
    // Type 18 has 8 reserved bits where types 1 to 3 have 12 bits of status and rate of turn. The
    // longer tail of 29 bits instead of 25 makes up for it, so both come to 168 bits.
    if (r.type == 18) {
        w.Put(0, 8);
    } else {
        w.Put(r.navStatus, 4);
        w.Put(0x80, 8);  // no rate of turn
    }
    w.Put(r.sogRaw, 10);
    w.Put(1, 1);
    // Positions go out in 1/10000 minute, 600000 to the degree: -76.45 becomes -45870000. Rounding
    // avoids losing a unit to truncation.
    w.PutSigned(static_cast<std::int32_t>(std::lround(r.lon * 600000.0)), 28);
    w.PutSigned(static_cast<std::int32_t>(std::lround(r.lat * 600000.0)), 27);
    w.Put(r.cogRaw, 12);
    w.Put(r.heading, 9);
    w.Put(30, 6);
    w.Put(0, r.type == 18 ? 29 : 25);
    return w.Armoured(fill);
}

// The payload of static and voyage data (type 5).
inline std::string StaticPayload(std::uint32_t mmsi, const std::string& name, int& fill) {
    // The field widths add up to 424 bits and their order is fixed by the message. Just the MMSI
    // and name vary; tests compare against the constant IMO number, call sign and destination.
    nmeasim::AisBitWriter w;
    w.Put(5, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 2);
    w.Put(9123456, 30);
    w.PutText("CALL", 7);
    w.PutText(name, 20);
    w.Put(70, 8);
    w.Put(100, 9);
    w.Put(20, 9);
    w.Put(10, 6);
    w.Put(10, 6);
    w.Put(1, 4);
    w.Put(12, 4);
    w.Put(31, 5);
    w.Put(23, 5);
    w.Put(0, 6);
    w.Put(88, 8);
    w.PutText("HAMBURG", 20);
    w.Put(1, 1);
    w.Put(0, 1);
    return w.Armoured(fill);
}

class AisTest : public SensorTest {
protected:
    std::vector<AisDecodedMessage> decoded;
    std::vector<std::string> texts;

    void SetUp() override {
        SensorTest::SetUp();
        Slot(kSlotAis, 1);  // the transponder on COM1 (channel 0)
        SettingsRecord.mmsi = kOwnMmsi;
        SettingsRecord.AisRangeLimit = 9999;
        SettingsRecord.conning_radar = 1;
        SettingsRecord.ais_track_del = 0;
        OwnShipState.position1Lat = kOwnLat;
        OwnShipState.position1Lon = kOwnLon;
        ClearTargetTable();
        for (Arpa_typ& t : TargetTable) std::memset(&t, 0, sizeof t);
        // Called again after the zeroing, so a test starts from the state this function leaves and
        // not from bare zero bytes.
        ClearTargetTable();
        TargetInput = TargetInputRecord{};
        std::memset(&AisInput, 0, sizeof AisInput);
        // Replaces all links at once, so a derived fixture has to set its own, such as the station
        // file, after this SetUp.
        TargetLinks = TargetTableLinks{};
        TargetLinks.ownPositionKnown = [] { return true; };
        AisHooks = AisDecoderHooks{};
        AisHooks.decoded = [this](const AisDecodedMessage& m) {
            decoded.push_back(m);
            // Kept as a string of its own, at the same index as in decoded, with a null text
            // stored as an empty one.
            texts.push_back(m.text != nullptr ? m.text : "");
        };
        AisShortPayloads = 0;
        AisOverlongPayloads = 0;
        InputRequests = InputPollRequests{};
    }
    void TearDown() override {
        // The decoded hook holds this fixture's address, so it must go before the fixture is
        // destroyed.
        AisHooks = AisDecoderHooks{};
        TargetLinks = TargetTableLinks{};
        SensorTest::TearDown();
    }

    // The VDM sentences of a payload on the AIS port.
    static int FeedVdm(const std::string& payload, int fill, int sequenceId = 0, char channel = 'A') {
        return Feed(nmeasim::VdmSentences(payload, fill, sequenceId, channel));
    }
    static int FeedPosition(const PositionReport& r) {
        int fill = 0;
        const std::string payload = PositionPayload(r, fill);
        return FeedVdm(payload, fill);
    }
    // Gives the first slot with this key, or -1, which callers must check before indexing the
    // table.
    static int SlotOf(std::int32_t key) {
        for (int n = 0; n < kTargetSlotCount; ++n)
            if (TargetTable[n].key == key) return n;
        return -1;
    }
};
