#pragma once
// The display tick's polling of the input channels: every opened serial port in index
// order, then the network sockets and the network text buffers, each chunk handed to the
// sentence parser with the poll's result flags acted on. While the replay button is down
// (SensorFrame.replayButtonDown) the text is still read and framed, but no sentence is
// handled. GUI thread only.
class NetworkInputs;

// Reads what waits on one opened port (at most kSerialPollLimit bytes) and parses it; on
// the alarm relay port (ALR/ACK mode off) any byte or line error is one press of the
// remote button.
void PollComPort(int index);
// Parses the next piece (at most kNetPieceLength characters) of channel 12 + n; true while
// text remains in that channel's buffer.
bool PollNetChannel(int n);
// Each network channel once and again while text remains, with five further pieces for all
// channels together. Text not parsed in this tick stays for the next one (the buffer limit
// bounds it).
void PollNetChannels();
// The whole input part of the display tick: the serial ports, then (when `sockets` is set)
// what the sockets hold into the text buffers, then the network channels.
void PollInputChannels(NetworkInputs* sockets = nullptr);
// Acts on the result flags of ParseNmeaChannel.
void ApplyParseResult(int flags);
