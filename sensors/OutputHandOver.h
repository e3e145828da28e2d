#pragma once
// The main window's values that an output pass needs besides the own ship and the route:
// published by the GUI thread each display tick under a lock, copied by the output thread
// at the start of a pass. The target table stays on the GUI thread: the answer to a
// bearing request is worked out there and queued here whole.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

struct OutputGuiValues {
    bool replayButtonDown = false;            // a replay runs: no sentence leaves
    std::array<std::int32_t, 12> portXmit{};  // "port_xmit_%d": output selection per COM port
    int cameraPort = 0;                       // COM number of sensor slot 26, 0 none
    bool cameraAimSet = false;                // the camera control has an aim point
    geodesy::UnitPoint cameraAim{};           // engine units
    int draught = 0;                          // "draught", whole metres
    int timeZone = 0;                         // "time_zone": (UTC - local) in 10 minutes
    int navtexPort = -1;                      // learned NAVTEX receiver port index, -1 none
};

// GUI thread: replaces the published values.
void PublishOutputGuiValues(const OutputGuiValues& values);
// Any thread: a copy of the published values.
OutputGuiValues ReadOutputGuiValues();
// The main window's current values (settings, sensor slot 26, the learned NAVTEX port and
// the replay state of the sensor input); the camera aim is left unset. GUI thread.
OutputGuiValues CurrentOutputGuiValues();

// An answer to a bearing request, ready to write to a serial port.
struct BearingAnswer {
    int port = -1;         // port index 0..11
    std::string sentence;  // with checksum and CR LF
};
// GUI thread: queues an answer for the next pass (at most a few are kept; older ones go).
void QueueBearingAnswer(BearingAnswer answer);
// Output thread: takes every queued answer.
std::vector<BearingAnswer> TakeBearingAnswers();
