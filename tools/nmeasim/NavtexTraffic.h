#pragma once
// NAVTEX messages for the simulated ship, sent as a NAVTEX receiver reports them: each
// message as NRX sentences of at most 82 characters, its text with the reserved
// characters escaped as "^hh" and line breaks as "^0D^0A". The messages name positions
// near the ship, so that the chart shows them around it.
#include <string>

#include "platform/geodesy/Geodesy.h"

namespace nmeasim {

// Station letter of the messages on 518 kHz: the station of the demo station list
// nearest to the ship's loop, which the list selects by itself.
constexpr char kNavtexStationLetter = 'N';
// Messages in one round; NavtexMessage(n) repeats after this many.
constexpr int kNavtexMessagesPerRound = 4;

// The NRX sentences (each with checksum and CR LF) of message `n` (0, 1, ...): a
// navigational warning, a gale warning, a distress relay and a light report on 4209.5
// kHz, in turn. utcSeconds: seconds since 1970, for the time and date fields.
std::string NavtexMessage(int n, const geodesy::LatLon& ship, double utcSeconds);

// A text as an NRX text field: ',', '*', '$', '!', '\', '^', '~' and control
// characters as "^hh", a line break as "^0D^0A".
std::string EscapeNavtexText(const std::string& text);

}  // namespace nmeasim
