#pragma once
// The radar simulator protocol over TCP (port 4567 by default): a stream of fixed-size,
// little-endian 2060-byte messages in both directions.
//
// | offset | size | field                                                    |
// |--------|------|----------------------------------------------------------|
// | 0      | 2    | message type (MessageType)                               |
// | 2      | 1024 | echo samples, one byte each; in a status or transmit     |
// |        |      | request message byte 2 is the transmit state             |
// | 1026   | 1024 | second sample array (not used)                           |
// | 2050   | 2    | sample count (at most 1024)                              |
// | 2052   | 2    | samples per range (0 = 496)                              |
// | 2054   | 2    | antenna angle, 0..8192                                   |
// | 2056   | 2    | heading in angle steps                                   |
// | 2058   | 2    | range index                                              |
//
// The simulator sends sweeps (type 1) and status messages (type 2); a client may send a
// transmit request (type 3). Unknown types are read and ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/radar/RadarLibrary.h"

namespace platform::radar {

constexpr std::size_t kMessageSize = 2060;
constexpr std::uint16_t kMaxSamples = 1024;
constexpr std::uint16_t kAngleSteps = 8192;

constexpr std::size_t kTypeOffset = 0;
constexpr std::size_t kSamplesOffset = 2;
constexpr std::size_t kSecondSamplesOffset = 1026;
constexpr std::size_t kSampleCountOffset = 2050;
constexpr std::size_t kSamplesPerRangeOffset = 2052;
constexpr std::size_t kAngleOffset = 2054;
constexpr std::size_t kHeadingOffset = 2056;
constexpr std::size_t kRangeIndexOffset = 2058;
constexpr std::size_t kTransmitStateOffset = 2;  // status and transmit request messages
constexpr std::size_t kTransmitUnitOffset = 3;   // transmit request messages

enum MessageType : std::uint16_t {
    kSweepMessage = 1,
    kStatusMessage = 2,           // byte 2: the radar's transmit state
    kTransmitRequestMessage = 3,  // byte 2: the state asked for, byte 3: the unit
};

using Message = std::array<std::uint8_t, kMessageSize>;

std::uint16_t ReadWord(const std::uint8_t* message, std::size_t offset);
void WriteWord(std::uint8_t* message, std::size_t offset, std::uint16_t value);

std::uint16_t MessageTypeOf(const std::uint8_t* message);
// The sweep fields of a message; the sample pointers point into `message`.
EchoLine DecodeSweep(const std::uint8_t* message);
// False for a line whose sample count exceeds 1024 or whose angle exceeds 8192: such a
// line would overrun a 1024-sample record or name no antenna direction.
bool IsValidSweep(const EchoLine& line);

// A sweep message of `line` (at most 1024 samples are copied; the rest stays zero).
Message EncodeSweep(const EchoLine& line);
Message EncodeStatus(std::uint8_t transmitState);
Message EncodeTransmitRequest(std::uint8_t unit, std::uint8_t transmitState);

// Cuts a TCP byte stream into whole messages, wherever the stream was split.
class MessageAssembler {
public:
    // Takes `size` bytes and calls `onMessage` for every message they complete, in order.
    void Feed(const std::uint8_t* data, std::size_t size, const std::function<void(const std::uint8_t*)>& onMessage);
    // Bytes of an incomplete message held back.
    std::size_t Pending() const { return filled_; }
    void Clear() { filled_ = 0; }

private:
    Message buffer_{};
    std::size_t filled_ = 0;
};

}  // namespace platform::radar
