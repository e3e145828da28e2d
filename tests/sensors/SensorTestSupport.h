#pragma once
// Helpers of the sensor tests: sentences with checksums, a fake alarm manager, a fake
// computer clock and a fresh sensor state per test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"
#include "sensors/SystemClock.h"

// "$GPGGA,..." -> "$GPGGA,...*hh\r\n" with the right checksum.
inline std::string Nmea(const std::string& body) {
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

class FakeAlarms : public ISensorAlarms {
public:
    struct Call {
        bool raise;
        int key;
        int code;
        std::string text;
    };
    std::vector<Call> calls;
    void RaiseAlarm(int key, int code, const std::string& text) override { calls.push_back({true, key, code, text}); }
    void ClearAlarm(int key, int code) override { calls.push_back({false, key, code, {}}); }
    bool Raised(int code) const {
        for (const Call& c : calls)
            if (c.raise && c.code == code) return true;
        return false;
    }
    bool Cleared(int code) const {
        for (const Call& c : calls)
            if (!c.raise && c.code == code) return true;
        return false;
    }
};

class FakeClock : public ISystemClock {
public:
    SystemTimeUtc now{2024, 5, 6, 12, 0, 0};
    std::vector<SystemTimeUtc> sets;
    SystemTimeUtc Now() const override { return now; }
    bool SetTime(const SystemTimeUtc& t) override {
        sets.push_back(t);
        now = t;
        return true;
    }
};

// Fresh sensor state, a fake alarm manager and a fake clock for every test.
class SensorTest : public ::testing::Test {
protected:
    FakeAlarms alarms;
    FakeClock clock;

    void SetUp() override {
        ResetSensorInput();
        SensorSlot.fill(SensorSlotEntry{});
        SensorSettings = SensorSettingsValues{};
        SensorAlarmSink = &alarms;
        SensorSystemClock = &clock;
        ReceivedRouteSink = nullptr;
        SensorHooks = SensorSupervisionHooks{};
    }
    void TearDown() override {
        SensorAlarmSink = nullptr;
        SensorSystemClock = nullptr;
        ReceivedRouteSink = nullptr;
        SensorHooks = SensorSupervisionHooks{};
    }

    static void Slot(int slot, int port, int code = 0) {
        SensorSlot[std::size_t(slot)].port = std::uint8_t(port);
        SensorSlot[std::size_t(slot)].code = std::uint8_t(code);
    }
    // Feeds text on a channel (default COM1) and returns the parse result.
    static int Feed(const std::string& text, int channel = 0) {
        return ParseNmeaChannel(channel, text.data(), text.size());
    }
    static int FeedBody(const std::string& body, int channel = 0) { return Feed(Nmea(body), channel); }
};
