#pragma once
// AIS messages as a vessel's transponder sends them, for tests that feed the workstation:
// the payload built bit by bit with the simulator's encoder, in VDM sentences on channel
// A. Header only; the test links the simulator's library (tools/nmeasim).
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/nmeasim/AisTraffic.h"

namespace testsupport {

// The VDM sentences of the message `w` holds; a message of several fragments carries
// `sequenceId` (0..9).
inline std::string VdmOf(const nmeasim::AisBitWriter& w, int sequenceId = 0) {
    int fill = 0;
    const std::string payload = w.Armoured(fill);
    return nmeasim::VdmSentences(payload, fill, sequenceId, 'A');
}

// A position report: class A (message 1: under way using engine, no rate of turn) or
// class B (message 18), with time stamp 0.
struct AisPosition {
    bool classB = false;
    std::uint32_t mmsi = 0;
    double lat = 0.0;  // degrees
    double lon = 0.0;  // degrees
    double speedKn = 0.0;
    double courseDeg = 0.0;          // true
    std::uint32_t headingDeg = 511;  // true; 511: not available
};

// Speed and course go out in tenths, rounded.
inline std::string PositionReportSentences(const AisPosition& r) {
    nmeasim::AisBitWriter w;
    w.Put(r.classB ? 18 : 1, 6);
    w.Put(0, 2);
    w.Put(r.mmsi, 30);
    if (r.classB) {
        w.Put(0, 8);
    } else {
        w.Put(0, 4);
        w.Put(0x80, 8);
    }
    w.Put(static_cast<std::uint32_t>(std::lround(r.speedKn * 10.0)), 10);
    w.Put(1, 1);
    w.PutSigned(static_cast<std::int32_t>(std::lround(r.lon * 600000.0)), 28);
    w.PutSigned(static_cast<std::int32_t>(std::lround(r.lat * 600000.0)), 27);
    w.Put(static_cast<std::uint32_t>(std::lround(r.courseDeg * 10.0)), 12);
    w.Put(r.headingDeg, 9);
    w.Put(0, 6);
    w.Put(0, r.classB ? 29 : 25);
    return VdmOf(w);
}

}  // namespace testsupport
