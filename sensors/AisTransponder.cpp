/*
 * Finishes sentences for the AIS transponder and writes them to the port it is on. Text is split
 * into lines that each get a checksum; sending then picks a serial port or a network input from
 * the port number alone. Sending adds no checksum, so finishing must come first.
 */
#include "sensors/AisTransponder.h"

#include "platform/win/Trace.h"
#include "sensors/NetworkInput.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/PortWrites.h"
#include "sensors/SerialInput.h"

std::string FinishTransponderSentences(const std::string& sentences) {
    std::string out;
    std::size_t start = 0;
    while (start < sentences.size()) {
        std::size_t end = sentences.find('\n', start);
        if (end == std::string::npos) end = sentences.size();
        std::string line = sentences.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            AppendNmeaChecksum(line);
            out += line;
        }
        start = end + 1;
    }
    return out;
}

bool SendToAisTransponder(const std::string& text, NetworkInputs* sockets) {
    const int port = AisTransponderPort;
    if (text.empty()) return false;
    if (port >= 0 && port < kComPortCount) {
        if (OpenedComPort(port) == nullptr) return false;
        if (WriteComPort(port, text)) return true;
        platform::Trace("<SendToAisTransponder> COM" + std::to_string(port + 1) + " did not take the sentence");
        return false;
    }
    // Inputs count from 1: channel 12 gives 12 - 11 = 1 and channel 15 gives 4. An unknown port,
    // -1, gives -12 and fails the range check.
    const int input = port - (kFirstNetChannel - 1);
    if (input >= 1 && input <= kNetworkInputCount && sockets != nullptr) return sockets->SendToTransponder(input, text);
    return false;
}
