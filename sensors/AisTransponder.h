#pragma once
// The link to the own AIS transponder: the port its VDO sentences arrive on
// (AisTransponderPort, sensors/SerialInput.h) is also where the workstation's sentences
// for it go (voyage data, text messages, alarm acknowledgements). GUI thread only; a
// serial write takes the port's lock, as the output thread's writes do.
#include <string>

class NetworkInputs;

// Each line of `sentences` (sentences without checksum, '\n' between them) finished with
// its checksum and CR LF, joined into one text.
std::string FinishTransponderSentences(const std::string& sentences);

// Writes finished text to the transponder port: COM1..COM12 (port 0..11) through the
// port's write, a network input 1..4 (channels 12..15) through its TCP connection when
// it is connected (a failed send closes that socket), or, on a UDP input, as a datagram
// to where the transponder's VDO reports came from (`sockets`: the main window's network
// inputs). Nothing is sent while the port is not known (-1) or is anything else (a radar
// channel, a closed port). True when the text was written.
bool SendToAisTransponder(const std::string& text, NetworkInputs* sockets);
