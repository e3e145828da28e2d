#pragma once
// Bearing requests of an optical bearing device ($POLOP with the flag letter 'D'): the
// sentence handler records the request; the display tick answers it on the GUI thread
// with the target nearest in bearing, as "$POAIS" with the target's identity.
//
// An answer goes back the way the request came: a serial port's answer is handed to the
// output thread for that port, a TCP network input's answer is sent on that input's
// socket, and a request from a UDP input (or the radar network channels) gets none: it
// has no return path, and a network channel number is never taken as a serial port.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The channel of the last unanswered bearing request (0..11 serial, 12..17 network),
// -1 none. GUI thread.
extern int BearingRequestChannel;
// The request's device number and the true bearing it asks about (heading plus the
// relative bearing, 0 <= bearing < 360). GUI thread.
extern int BearingRequestDevice;
extern float BearingRequestBearing;

// A target within this many degrees of the requested bearing answers (strictly less).
constexpr float kBearingRequestTolerance = 5.0f;

// The slot (0..1999) of the target in use whose bearing differs least from `bearingDeg`
// (difference folded into 0..180) and by less than the tolerance; of equal differences the
// lower slot. None when no target qualifies. GUI thread (reads the target table).
std::optional<int> FindTargetAtBearing(float bearingDeg);

// "$POAIS,%2d,M,%d,%s,%s,%s,%.1f" with checksum for the target in `slot`: device number,
// MMSI, call sign, name, destination (first 15 characters) and distance (NM). Characters
// that would break the sentence (',', '*', '$', '!', control characters) become blanks.
std::string BuildBearingAnswer(int deviceNumber, int slot);

// Answers a pending request and clears it. A serial channel's answer is queued for the
// output thread; for a network channel `sendOnNetworkInput` is called with the input
// number (1..4) and the sentence and decides (TCP inputs send, UDP ones do not). Returns
// true when an answer was made.
bool AnswerBearingRequest(const std::function<bool(int input, std::string_view sentence)>& sendOnNetworkInput);

// Keeps only printable characters a sentence field may hold.
std::string NmeaFieldText(std::string_view text);
