#pragma once
// AIS vessels of nmeasim: N vessels moving around the simulated ship, each on a circle
// of its own about the ship's current position, reported in VDM sentences: position
// reports (type 1 for class A, 18 for class B) every few seconds and static data (type 5,
// or type 24 parts A and B) every 30 seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace nmeasim {

// Builds a payload bit by bit and armours it in six-bit characters.
class AisBitWriter {
public:
    void Put(std::uint32_t value, int width);  // the low `width` bits, most significant first
    void PutSigned(std::int32_t value, int width);
    // `chars` six-bit characters of upper-case text, padded with '@'.
    void PutText(const std::string& text, int chars);
    int BitCount() const { return static_cast<int>(bits_.size()); }
    // The armoured payload; fillBits: bits added to complete the last character.
    std::string Armoured(int& fillBits) const;

private:
    std::vector<bool> bits_;
};

// The armoured character of a six-bit value (0..63).
char ArmourSixBit(int value);

// The VDM sentences (with checksum and CR LF) of one payload: one fragment of up to 60
// characters each; multi-fragment messages carry `sequenceId` (0..9).
std::string VdmSentences(const std::string& payload, int fillBits, int sequenceId, char channel);

struct AisVessel {
    std::uint32_t mmsi = 0;
    bool classB = false;
    double radiusNm = 1.0;      // distance from the ship
    double startBearing = 0.0;  // degrees true at the start
    double degreesPerSecond = 0.0;
    std::string name;
    std::string callSign;
    int shipType = 70;
    int reportSeconds = 3;  // position report interval
};

class AisTraffic {
public:
    // `count` vessels with names and orbits derived from their number.
    explicit AisTraffic(int count);
    // The sentences due at whole second `second` for a ship at `own` (degrees); utcSecond
    // goes into the reports.
    std::string SentencesAt(long second, const geodesy::LatLon& own, int utcSecond);
    const std::vector<AisVessel>& Vessels() const { return vessels_; }

    // Position, course and speed of vessel `i` `seconds` after the start.
    void VesselState(std::size_t i, double seconds, const geodesy::LatLon& own, geodesy::LatLon& position,
                     double& courseDeg, double& speedKn) const;

private:
    std::vector<AisVessel> vessels_;
    int sequenceId_ = 0;
};

}  // namespace nmeasim
