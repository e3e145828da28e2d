/*
 * Turns fixed-size radar messages into echo lines and back, and cuts a received byte stream into
 * such messages. Words are put together byte by byte, so the result does not depend on the
 * processor's byte order or on alignment. The decoders read at fixed offsets without a length
 * check and so need a whole message, which is what MessageAssembler hands out.
 */
#include "platform/radar/RadarProtocol.h"

#include <algorithm>
#include <cstring>

namespace platform::radar {

std::uint16_t ReadWord(const std::uint8_t* message, std::size_t offset) {
    // Low byte first: 0x0C followed by 0x08 gives 0x080C, which is 2060.
    return std::uint16_t(message[offset] | (message[offset + 1] << 8));
}

void WriteWord(std::uint8_t* message, std::size_t offset, std::uint16_t value) {
    message[offset] = std::uint8_t(value & 0xFF);
    message[offset + 1] = std::uint8_t(value >> 8);
}

std::uint16_t MessageTypeOf(const std::uint8_t* message) { return ReadWord(message, kTypeOffset); }

// Copies no samples and checks no field: the line is usable only while `message` lives, and
// IsValidSweep has to pass before sampleCount is relied on.
EchoLine DecodeSweep(const std::uint8_t* message) {
    EchoLine line;
    line.type = MessageTypeOf(message);
    line.samples = message + kSamplesOffset;
    line.secondSamples = message + kSecondSamplesOffset;
    line.sampleCount = ReadWord(message, kSampleCountOffset);
    line.samplesPerRange = ReadWord(message, kSamplesPerRangeOffset);
    line.angle = ReadWord(message, kAngleOffset);
    line.heading = ReadWord(message, kHeadingOffset);
    line.rangeIndex = ReadWord(message, kRangeIndexOffset);
    return line;
}

bool IsValidSweep(const EchoLine& line) { return line.sampleCount <= kMaxSamples && line.angle <= kAngleSteps; }

Message EncodeSweep(const EchoLine& line) {
    Message message{};
    WriteWord(message.data(), kTypeOffset, kSweepMessage);
    // Keeps the copy out of the second sample array. The count itself is written as given: for
    // 1500, 1024 samples are copied but the field says 1500, which IsValidSweep refuses.
    const std::size_t copied = std::min<std::size_t>(line.sampleCount, kMaxSamples);
    if (line.samples != nullptr && copied > 0) std::memcpy(message.data() + kSamplesOffset, line.samples, copied);
    WriteWord(message.data(), kSampleCountOffset, line.sampleCount);
    WriteWord(message.data(), kSamplesPerRangeOffset, line.samplesPerRange);
    WriteWord(message.data(), kAngleOffset, line.angle);
    WriteWord(message.data(), kHeadingOffset, line.heading);
    WriteWord(message.data(), kRangeIndexOffset, line.rangeIndex);
    return message;
}

Message EncodeStatus(std::uint8_t transmitState) {
    Message message{};
    WriteWord(message.data(), kTypeOffset, kStatusMessage);
    message[kTransmitStateOffset] = transmitState;
    return message;
}

Message EncodeTransmitRequest(std::uint8_t unit, std::uint8_t transmitState) {
    Message message{};
    WriteWord(message.data(), kTypeOffset, kTransmitRequestMessage);
    message[kTransmitStateOffset] = transmitState;
    message[kTransmitUnitOffset] = unit;
    return message;
}

// With nothing held, 3000 bytes give one message straight from the input and leave 940 in buffer_;
// the next call then first takes the 1120 that complete it. The pointer passed on is good only
// during the callback, as the memory is reused.
void MessageAssembler::Feed(const std::uint8_t* data, std::size_t size,
                            const std::function<void(const std::uint8_t*)>& onMessage) {
    while (size > 0) {
        // Whole messages straight from the input when nothing is held back.
        if (filled_ == 0 && size >= kMessageSize) {
            onMessage(data);
            data += kMessageSize;
            size -= kMessageSize;
            continue;
        }
        const std::size_t take = std::min(size, kMessageSize - filled_);
        std::memcpy(buffer_.data() + filled_, data, take);
        filled_ += take;
        data += take;
        size -= take;
        if (filled_ == kMessageSize) {
            // Reset before the callback, so that Pending() no longer counts the message being
            // delivered.
            filled_ = 0;
            onMessage(buffer_.data());
        }
    }
}

}  // namespace platform::radar
