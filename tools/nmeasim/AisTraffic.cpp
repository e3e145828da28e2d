/*
 * Turns a set of simulated vessels into AIVDM sentences, second by second. The constructor fixes
 * each vessel's circle, speed and identity from its index alone, so equal counts give equal
 * traffic. SentencesAt asks VesselState where a vessel is, packs the fields of a message with an
 * AisBitWriter, armours the bits and has VdmSentences split and frame them. The order and widths
 * of the Put calls are the message layout, so a changed width shifts every field after it. The
 * only state that moves between calls is the sequence number of the two-fragment messages.
 */
#include "tools/nmeasim/AisTraffic.h"

#include <cmath>

#include "tools/nmeasim/NmeaSimulator.h"

namespace nmeasim {

// Bits of the value above the width are dropped: Put(5, 6) appends 000101. The width may be at
// most 32, since a larger shift of a 32-bit value is undefined.
void AisBitWriter::Put(std::uint32_t value, int width) {
    for (int b = width - 1; b >= 0; --b) bits_.push_back(((value >> b) & 1u) != 0);
}

void AisBitWriter::PutSigned(std::int32_t value, int width) {
    // The mask keeps the low bits of the two's complement form: -1 in 28 bits becomes 0x0FFFFFFF.
    // For width 32 the mask is 0u - 1u, all ones, because shifting 1u by 32 would be undefined.
    Put(static_cast<std::uint32_t>(value) & ((width >= 32 ? 0u : (1u << width)) - 1u), width);
}

// Writes exactly chars * 6 bits, cutting longer text. Codes 64 to 95 map to 0 to 31 and codes 32
// to 63 stay as they are: 'N' (78) becomes 14, a space stays 32. Lower case is raised first; what
// still lies outside 32 to 95 becomes a space.
void AisBitWriter::PutText(const std::string& text, int chars) {
    for (int i = 0; i < chars; ++i) {
        char c = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : '@';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 32 || c > 95) c = ' ';
        Put(static_cast<std::uint32_t>(c >= 64 ? c - 64 : c), 6);
    }
}

char ArmourSixBit(int value) {
    const int v = value & 63;
    // 0 to 39 give '0' to 'W' and 40 to 63 give '`' to 'w'; the characters between 'W' and '`' are
    // skipped.
    return static_cast<char>(v < 40 ? v + 48 : v + 56);
}

std::string AisBitWriter::Armoured(int& fillBits) const {
    // The outer % 6 turns a full last character into 0 instead of 6. A type 5 message has 424
    // bits, remainder 4, so 2 fill bits; 168 bits need none.
    fillBits = (6 - static_cast<int>(bits_.size()) % 6) % 6;
    std::string out;
    for (std::size_t i = 0; i < bits_.size(); i += 6) {
        int v = 0;
        // Positions past the end count as 0, which supplies the fill bits at the low end of the
        // last character.
        for (std::size_t k = 0; k < 6; ++k) v = (v << 1) | (i + k < bits_.size() && bits_[i + k] ? 1 : 0);
        out.push_back(ArmourSixBit(v));
    }
    return out;
}

std::string VdmSentences(const std::string& payload, int fillBits, int sequenceId, char channel) {
    constexpr std::size_t kPerFragment = 60;
    // Rounds up: the 71 characters of a type 5 message make two sentences, of 60 and 11
    // characters. An empty payload still gives one sentence.
    const std::size_t count = payload.empty() ? 1 : (payload.size() + kPerFragment - 1) / kPerFragment;
    std::string out;
    for (std::size_t n = 0; n < count; ++n) {
        const bool last = n + 1 == count;
        std::string body = "!AIVDM," + std::to_string(count) + ',' + std::to_string(n + 1) + ',';
        // The field stays empty for a single sentence, so the callers that send one fragment can
        // pass 0.
        if (count > 1) body += std::to_string(sequenceId);
        body += ',';
        body += channel;
        body += ',';
        body += payload.substr(n * kPerFragment, kPerFragment);
        body += ',';
        // Fragments before the last hold only whole characters of the payload, so the fill bits
        // belong to the last one.
        body += std::to_string(last ? fillBits : 0);
        out += WithChecksum(body);
    }
    return out;
}

namespace {

const char* const kNames[] = {"NORDIC STAR",  "BAY PILOT",  "CHESAPEAKE TRADER", "SEVERN LADY",   "OCEAN BREEZE",
                              "ANNA MARIA",   "BLUE HERON", "CAPE ST CLAIRE",    "EASTERN SHORE", "KENT ISLAND",
                              "THOMAS POINT", "SANDY HOOK", "MARYLAND",          "POTOMAC",       "PATAPSCO"};

}  // namespace

AisTraffic::AisTraffic(int count) {
    for (int i = 0; i < count; ++i) {
        AisVessel v;
        v.mmsi = 366000001u + static_cast<std::uint32_t>(i);
        // Vessels 2, 5, 8 and so on are class B, the others class A.
        v.classB = i % 3 == 2;
        // Ten radii 0.35 miles apart, moved out by 0.1 for each further ten vessels: vessel 23
        // gets 0.6 + 1.05 + 0.2 = 1.85. The pattern repeats after 50 vessels.
        v.radiusNm = 0.6 + 0.35 * (i % 10) + 0.1 * (i / 10 % 5);
        // The large step scatters neighbours around the ship: 0, 137.5, 275, then 52.5 degrees.
        v.startBearing = std::fmod(i * 137.5, 360.0);
        // 3 to 14 knots along the circle, alternately clockwise and anticlockwise.
        const double speedKn = 3.0 + (i * 7 % 12);
        const double circumferenceNm = 2.0 * geodesy::kPi * v.radiusNm;
        // Knots / 3600 is miles a second, and dividing by the circumference gives turns a second.
        // Vessel 0 makes 3 knots on a circle of 3.77 miles, about 0.08 degrees a second or 75
        // minutes a turn. The sign holds the direction, which VesselState reads back.
        v.degreesPerSecond = (i % 2 == 0 ? 1.0 : -1.0) * 360.0 * speedKn / 3600.0 / circumferenceNm;
        v.name = kNames[i % (sizeof kNames / sizeof kNames[0])];
        // Once the fifteen names are used up the number keeps them apart: vessel 15 is "NORDIC
        // STAR 16".
        if (i >= static_cast<int>(sizeof kNames / sizeof kNames[0])) v.name += " " + std::to_string(i + 1);
        v.callSign = "WS" + std::to_string(1000 + i);
        v.shipType = v.classB ? 37 : (i % 2 == 0 ? 70 : 60);
        v.reportSeconds = v.classB ? 5 : 3;
        vessels_.push_back(v);
    }
}

void AisTraffic::VesselState(std::size_t i, double seconds, const geodesy::LatLon& own, geodesy::LatLon& position,
                             double& courseDeg, double& speedKn) const {
    // The index is not checked; it must be below Vessels().size().
    const AisVessel& v = vessels_[i];
    const double bearing = geodesy::NormalizeCourse(v.startBearing + v.degreesPerSecond * seconds);
    position = geodesy::RhumbDirect(own, bearing, v.radiusNm);
    // The course is the tangent of the circle: a vessel due north of the ship heads 90 when it
    // goes clockwise and 270 otherwise.
    courseDeg = geodesy::NormalizeCourse(bearing + (v.degreesPerSecond >= 0 ? 90.0 : -90.0));
    // Reverses the constructor's formula, so it returns the speed chosen there.
    speedKn = std::fabs(v.degreesPerSecond) * 3600.0 / 360.0 * 2.0 * geodesy::kPi * v.radiusNm;
}

std::string AisTraffic::SentencesAt(long second, const geodesy::LatLon& own, int utcSecond) {
    std::string out;
    for (std::size_t i = 0; i < vessels_.size(); ++i) {
        const AisVessel& v = vessels_[i];
        // Spread the reports of the vessels over the interval.
        const long phase = second + static_cast<long>(i);
        const char channel = i % 2 == 0 ? 'A' : 'B';
        // Vessel 0 reports at seconds 0, 3, 6, vessel 1 at 2, 5, 8, and vessel 2, class B, at 3,
        // 8, 13.
        if (phase % v.reportSeconds == 0) {
            geodesy::LatLon p;
            double course = 0, speed = 0;
            VesselState(i, static_cast<double>(second), own, p, course, speed);
            // Positions go out in 1/10000 minute, 600000 to the degree: 38.875 becomes 23325000.
            // West and south are negative, hence PutSigned below.
            const auto lon = static_cast<std::int32_t>(std::lround(p.lon * 600000.0));
            const auto lat = static_cast<std::int32_t>(std::lround(p.lat * 600000.0));
            // The remainder is taken after rounding: 359.96 degrees rounds to 3600 tenths and has
            // to go out as 0. The heading below wraps at 360 in the same way.
            const auto cog = static_cast<std::uint32_t>(std::lround(course * 10.0)) % 3600u;
            const auto sog = static_cast<std::uint32_t>(std::lround(speed * 10.0));
            const auto heading = static_cast<std::uint32_t>(std::lround(course)) % 360u;
            AisBitWriter w;
            if (!v.classB) {
                w.Put(1, 6);
                w.Put(0, 2);
                w.Put(v.mmsi, 30);
                w.Put(0, 4);  // under way using engine
                w.Put(0, 8);  // not turning
                w.Put(sog, 10);
                w.Put(1, 1);
                w.PutSigned(lon, 28);
                w.PutSigned(lat, 27);
                w.Put(cog, 12);
                w.Put(heading, 9);
                w.Put(static_cast<std::uint32_t>(utcSecond), 6);
                w.Put(0, 25);  // manoeuvre, spare, RAIM, radio status
            } else {
                w.Put(18, 6);
                w.Put(0, 2);
                w.Put(v.mmsi, 30);
                w.Put(0, 8);
                w.Put(sog, 10);
                w.Put(1, 1);
                w.PutSigned(lon, 28);
                w.PutSigned(lat, 27);
                w.Put(cog, 12);
                w.Put(heading, 9);
                w.Put(static_cast<std::uint32_t>(utcSecond), 6);
                // Both position reports come to 168 bits, that is 28 characters without fill bits
                // in one sentence.
                w.Put(0, 29);
            }
            int fill = 0;
            const std::string payload = w.Armoured(fill);
            out += VdmSentences(payload, fill, 0, channel);
        }
        // 30 is a multiple of both report intervals, so static data follows a position report of
        // the same vessel in the same second.
        if (phase % 30 == 0) {
            if (!v.classB) {
                AisBitWriter w;
                w.Put(5, 6);
                w.Put(0, 2);
                w.Put(v.mmsi, 30);
                w.Put(0, 2);
                w.Put(9000000u + static_cast<std::uint32_t>(i), 30);
                w.PutText(v.callSign, 7);
                w.PutText(v.name, 20);
                w.Put(static_cast<std::uint32_t>(v.shipType), 8);
                w.Put(90, 9);
                w.Put(20, 9);
                w.Put(8, 6);
                w.Put(8, 6);
                w.Put(1, 4);  // GPS
                w.Put(12, 4);
                w.Put(31, 5);
                w.Put(18, 5);
                w.Put(0, 6);
                w.Put(55, 8);  // 5.5 m
                w.PutText("BALTIMORE", 20);
                w.Put(0, 1);
                w.Put(0, 1);
                int fill = 0;
                const std::string payload = w.Armoured(fill);
                out += VdmSentences(payload, fill, sequenceId_, channel);
                // Only type 5 needs two fragments and so uses up a number; stepping it lets a
                // receiver tell the fragments of successive messages apart.
                sequenceId_ = (sequenceId_ + 1) % 10;
            } else {
                // Parts A and B are separate messages of 168 bits, tied together by the MMSI.
                for (int part = 0; part < 2; ++part) {
                    AisBitWriter w;
                    w.Put(24, 6);
                    w.Put(0, 2);
                    w.Put(v.mmsi, 30);
                    w.Put(static_cast<std::uint32_t>(part), 2);
                    if (part == 0) {
                        w.PutText(v.name, 20);
                        w.Put(0, 8);
                    } else {
                        w.Put(static_cast<std::uint32_t>(v.shipType), 8);
                        w.PutText("SIMRX01", 7);
                        w.PutText(v.callSign, 7);
                        w.Put(6, 9);
                        w.Put(4, 9);
                        w.Put(2, 6);
                        w.Put(2, 6);
                        w.Put(0, 6);
                    }
                    int fill = 0;
                    const std::string payload = w.Armoured(fill);
                    out += VdmSentences(payload, fill, 0, channel);
                }
            }
        }
    }
    return out;
}

}  // namespace nmeasim
