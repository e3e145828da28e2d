#pragma once
// Shared pieces of the radar overlay tests: a flat projection of a picture around a
// position (FlatRadarProjection.h), sweeps built from a few samples, and a recorder of
// the manager's callback.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QSize>

#include "platform/geodesy/Geodesy.h"
#include "sensors/RadarManager3.h"
#include "tests/sensors/FlatRadarProjection.h"

namespace radartest {

// A sweep whose samples live in the object.
struct Sweep {
    std::vector<std::uint8_t> samples;
    RadarSweepDescriptor descriptor;

    Sweep(int angle, std::vector<std::uint8_t> s = {}, int rangeIndex = 8, int samplesPerRange = 0)
        : samples(std::move(s)) {
        descriptor.angle = static_cast<std::uint16_t>(angle);
        descriptor.samples = samples.data();
        descriptor.sampleCount = static_cast<std::uint16_t>(samples.size());
        descriptor.rangeIndex = static_cast<std::uint16_t>(rangeIndex);
        descriptor.samplesPerRange = static_cast<std::uint16_t>(samplesPerRange);
    }
};

inline void Feed(RadarManager3& m, int angle, std::vector<std::uint8_t> samples = {}, int rangeIndex = 8,
                 int samplesPerRange = 0) {
    Sweep s(angle, std::move(samples), rangeIndex, samplesPerRange);
    m.AddSweep(s.descriptor);
}

// The manager's callback: a plain function, so the record is process-wide.
struct CallbackRecord {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> events;
    std::vector<std::int32_t> values;
    static CallbackRecord& Instance() {
        static CallbackRecord r;
        return r;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        events.clear();
        values.clear();
    }
    int Count(int code) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& e : events) n += e.first == code;
        return n;
    }
    std::vector<std::pair<int, std::string>> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
};

inline std::int32_t RecordRadarEvent(int code, std::int32_t v1, std::int32_t, std::int32_t, std::string text) {
    CallbackRecord& r = CallbackRecord::Instance();
    std::lock_guard lock(r.mutex);
    r.events.emplace_back(code, std::move(text));
    r.values.push_back(v1);
    return 0;
}

// A link that does nothing (the manager's link threads are not under test).
class IdleLink : public IRadarLinkHandle {
public:
    void Configure(const std::string&, const std::string&, const std::string&, bool) override {}
    bool Stop(int) override { return true; }
    int GetTransmitState() const override { return -1; }
};

inline RadarLinkFactory IdleLinkFactory() {
    return [](IRadarLinkOwner&) -> std::unique_ptr<IRadarLinkHandle> { return std::make_unique<IdleLink>(); };
}

}  // namespace radartest

#include "tests/support/WidgetApplication.h"

namespace radartest {

// The test program's application, with widgets (made before anything else asks for one).
struct WidgetApplication {
    WidgetApplication() { testsupport::EnsureWidgetApplication(); }
};

}  // namespace radartest
