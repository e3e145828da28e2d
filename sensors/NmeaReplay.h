#pragma once
// Replays a captured sentence log through the framing and the sentence handlers as if
// it came from serial port COM1 (channel 0), and reports each position that the
// own-ship rules accept. Used by tools/nmeareplay and the log tests.
//
// Lines starting with "#!" set up the replay; like every '#' line they are no sentence:
//   "#! position2 GGA|GLL|GNS|RMC"  the log's sentences of that type feed Position 2
//                                   (read before the replay starts);
//   "#! tick N"                     N seconds of the sensor supervision pass at this point,
//                                   so that alive counters run out as they would in time;
//                                   all of them together run at most the time the log's
//                                   sentences span plus 60 s, the rest is skipped.
#include <string>
#include <string_view>
#include <vector>

struct ReplayOptions {
    // Sentence codes of the slots on COM1; -1 picks from what the log holds
    // (position RMC, GGA, GNS, GLL; course RMC, VTG; heading HDT, THS, VHW).
    int positionCode = -1;
    int courseCode = -1;
    int headingCode = -1;
};

struct ReplayFix {
    std::string sentence;  // the log line that produced the fix
    double fixTime = 0.0;  // UTC, fraction of a day
    double lat = 0.0;      // degrees north
    double lon = 0.0;      // degrees east
    bool courseKnown = false;
    float sog = 0.0f;  // knots
    float cog = 0.0f;  // degrees true
    bool headingKnown = false;
    float heading = 0.0f;  // degrees true
};

// Resets the sensor input, configures the slots for the log and replays it line by
// line. Comment lines ('#') are skipped; a bare LF line end is sent as CR LF, the way
// a serial device ends its sentences.
std::vector<ReplayFix> ReplayNmeaLog(std::string_view logText, const ReplayOptions& options = {});

// As ReplayNmeaLog, formatted: one FormatReplayFix line per fix and, in between, one line
// "ALARM code raised" or "ALARM code cleared" each time a sensor alarm changes its state.
// Every line ends with '\n'.
std::string ReplayNmeaLogText(std::string_view logText, const ReplayOptions& options = {});

// "hh:mm:ss.sss,lat,lon,sog,cog,heading" with 7 decimals for the position, 2 for speed
// and course and 1 for the heading; unknown values are left empty.
std::string FormatReplayFix(const ReplayFix& fix);
