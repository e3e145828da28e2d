/*
 * Stands in for the sound mixer so that volume code can be tested without a sound device. The test
 * owns a plain state struct, sets the answers in it beforehand and reads afterwards what was asked
 * of the mixer. The fake holds only a reference to that struct, so the results remain readable
 * after the mixer itself is destroyed.
 */
#pragma once
// A mixer whose device, line, control and results a test sets; records what was written.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sound/IMixer.h"

struct FakeMixerState {
    bool device = true;
    bool openOk = true;
    bool closeOk = true;
    bool lineOk = true;
    bool controlOk = true;
    platform::MixerControl control{7, "Master", false, 0, 65535, 2};
    std::vector<long> values{0, 0};
    bool getOk = true;
    int setResult = 0;
    std::vector<long> written;  // every value SetAllValues was given
    std::optional<platform::MixerLine> line;
    std::function<void(std::uint32_t)> handler;
    bool closed = false;
};

class FakeMixer : public platform::IMixer {
public:
    // The state must outlive the mixer, which keeps a reference and no copy.
    explicit FakeMixer(FakeMixerState& state) : s_(state) {}
    bool DevicePresent() override { return s_.device; }
    bool Open() override { return s_.openOk; }
    bool Close() override {
        s_.closed = true;
        return s_.closeOk;
    }
    bool FindLine(platform::MixerLine line) override {
        s_.line = line;
        return s_.lineOk;
    }
    // On failure the caller's control is left as it was, whereas GetValues fills its output even
    // when it reports failure.
    bool VolumeControl(platform::MixerControl& control) override {
        if (s_.controlOk) control = s_.control;
        return s_.controlOk;
    }
    bool GetValues(std::vector<long>& values) override {
        values = s_.values;
        return s_.getOk;
    }
    // The value is recorded before the result is looked at, so refused writes appear in written
    // too. The stored values change only when setResult is 0.
    int SetAllValues(long value) override {
        s_.written.push_back(value);
        if (s_.setResult == 0) {
            for (long& v : s_.values) v = value;
        }
        return s_.setResult;
    }
    void SetChangeHandler(std::function<void(std::uint32_t)> handler) override { s_.handler = std::move(handler); }

private:
    FakeMixerState& s_;
};

// Each call of the factory makes a new mixer on the same state, so a reopened mixer sees the
// earlier settings and adds to the same record.
inline platform::MixerFactory FakeMixerFactory(FakeMixerState& state) {
    return [&state] { return std::make_unique<FakeMixer>(state); };
}
