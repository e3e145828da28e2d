#pragma once
// The steering sentences to the autopilot's track-control port (sensor slot 28). GUI
// thread only; each sentence is written under the port's lock.
#include <string>

// Sentence kinds of SendTrackControlSentence.
enum TrackControlKind : int {
    kTrackControlHeadingSteering = 2,  // "$IIHSC,%05.1f,T": course to steer (degrees true)
    kTrackControlRateOfTurn = 3,       // "$IIHTR,%.1f": the rate-of-turn value of the autopilot panel
};

// The course to steer set on the autopilot panel is AutopilotSetCourse (negative while
// none is set); the 1 s supervision sends it while the autopilot panel is shown.
#include "sensors/AutopilotReports.h"

// The finished sentence (with "*hh" CR LF) of a kind and value; empty for another kind
// or a value that is not a finite number. Numbers are written with a decimal point
// whatever the locale.
std::string BuildTrackControlSentence(int kind, float value);

// Writes the sentence of `kind` with `value` to the port of sensor slot 28. Does nothing
// when the slot has no port, the port is not an opened COM port, or the sentence cannot
// be built. `letter` is not used by the kinds above.
void SendTrackControlSentence(int kind, char letter, float value);
