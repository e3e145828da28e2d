// The radar simulator protocol: field offsets, the sweep checks and the reassembly of a
// TCP stream cut anywhere.
#include "platform/radar/RadarProtocol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::radar;

namespace {

Message SweepWith(std::uint16_t angle, std::uint16_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> samples(kMaxSamples);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(seed + i * 7);
    EchoLine line;
    line.samples = samples.data();
    line.sampleCount = count;
    line.samplesPerRange = 496;
    line.angle = angle;
    line.heading = 300;
    line.rangeIndex = 9;
    return EncodeSweep(line);
}

}  // namespace

TEST(RadarProtocol, SweepFieldsSitAtTheirOffsetsLittleEndian) {
    const Message m = SweepWith(0x1234, 0x0400, 5);
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t low, high;
    };
    const Case cases[] = {
        {"type", 0, 0x01, 0x00},
        {"sample count", 2050, 0x00, 0x04},
        {"samples per range", 2052, 0xF0, 0x01},
        {"angle", 2054, 0x34, 0x12},
        {"heading", 2056, 0x2C, 0x01},
        {"range index", 2058, 0x09, 0x00},
        {"first samples", 2, 5, 12},
        {"last sample", 1025, std::uint8_t(5 + 1023 * 7), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m[c.offset], c.low);
        // The last sample has no second byte of its own.
        if (c.offset != 1025) {
            EXPECT_EQ(m[c.offset + 1], c.high);
        }
    }
    const EchoLine line = DecodeSweep(m.data());
    EXPECT_EQ(line.type, kSweepMessage);
    EXPECT_EQ(line.samples, m.data() + 2);
    EXPECT_EQ(line.secondSamples, m.data() + 1026);
    EXPECT_EQ(line.sampleCount, 1024);
    EXPECT_EQ(line.samplesPerRange, 496);
    EXPECT_EQ(line.angle, 0x1234);
    EXPECT_EQ(line.heading, 300);
    EXPECT_EQ(line.rangeIndex, 9);

    const Message status = EncodeStatus(1);
    EXPECT_EQ(MessageTypeOf(status.data()), kStatusMessage);
    EXPECT_EQ(status[2], 1);
    const Message request = EncodeTransmitRequest(1, 2);
    EXPECT_EQ(MessageTypeOf(request.data()), kTransmitRequestMessage);
    EXPECT_EQ(request[2], 2);
    EXPECT_EQ(request[3], 1);
}

TEST(RadarProtocol, SweepsBeyondARecordOrAnAngleAreInvalid) {
    struct Case {
        const char* name;
        std::uint16_t count, angle;
        bool valid;
    };
    const Case cases[] = {
        {"full line", 1024, 100, true},  {"one sample too many", 1025, 100, false},
        {"angle 8192", 512, 8192, true}, {"angle 8193", 512, 8193, false},
        {"empty line", 0, 0, true},      {"largest words", 0xFFFF, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoLine line;
        line.sampleCount = c.count;
        line.angle = c.angle;
        EXPECT_EQ(IsValidSweep(line), c.valid);
    }
}

// Every cut of a two-message stream into two pieces, and byte by byte, gives the two
// messages whole and in order.
TEST(RadarProtocol, AStreamCutAtEveryByteGivesWholeMessages) {
    const Message first = SweepWith(100, 1024, 1), second = SweepWith(104, 512, 99);
    std::vector<std::uint8_t> stream(first.begin(), first.end());
    stream.insert(stream.end(), second.begin(), second.end());
    const auto check = [&](const std::vector<Message>& got, std::size_t cut) {
        ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
        EXPECT_TRUE(got[0] == first) << "cut at " << cut;
        EXPECT_TRUE(got[1] == second) << "cut at " << cut;
    };
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        MessageAssembler assembler;
        std::vector<Message> got;
        const auto collect = [&](const std::uint8_t* m) {
            Message copy;
            std::copy(m, m + kMessageSize, copy.begin());
            got.push_back(copy);
        };
        assembler.Feed(stream.data(), cut, collect);
        assembler.Feed(stream.data() + cut, stream.size() - cut, collect);
        check(got, cut);
        EXPECT_EQ(assembler.Pending(), 0u);
        if (HasFailure()) return;
    }
    MessageAssembler assembler;
    std::vector<Message> got;
    for (const std::uint8_t byte : stream)
        assembler.Feed(&byte, 1, [&](const std::uint8_t* m) {
            Message copy;
            std::copy(m, m + kMessageSize, copy.begin());
            got.push_back(copy);
        });
    check(got, 1);
    // A piece of the next message waits for the rest.
    assembler.Feed(first.data(), 100, [](const std::uint8_t*) { FAIL() << "incomplete message passed on"; });
    EXPECT_EQ(assembler.Pending(), 100u);
}
