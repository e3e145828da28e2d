#pragma once
// The JSON object of one decoded AIS message, from AisInput and the decoder's report:
// key names and units as gpsd's JSON output has them ("speed" and "course" raw x 0.1,
// "draught" in metres, positions in degrees, met values converted).
#include <cstddef>
#include <functional>
#include <string>

#include "sensors/AisDecoder.h"

namespace aisdump {

std::string MessageJson(const AisDecodedMessage& message);

// Sets up the sensor input for dumping: the AIS port on network input 1 (channel 12),
// an own position known, the AIS range unlimited, `ownMmsi` as the own MMSI, and the
// decoder's report going to `sink`.
void PrepareDecoding(int ownMmsi, std::function<void(const std::string& json)> sink);
// Feeds text of a log to the AIS port's channel.
void FeedText(const char* text, std::size_t length);

}  // namespace aisdump
