#pragma once
// The serial input ports COM1..COM12: the port table, opening and closing, the display
// tick's poll of one port, the alarm relay port's remote button, and what the polls do
// with the parser's result flags. GUI thread only, apart from the port locks that the
// output side takes around its writes.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/serial/SerialPort.h"
#include "sensors/InputChannels.h"

constexpr int kComPortCount = 12;
// One poll reads at most this many bytes of a port into its 1036-byte receive buffer;
// the rest waits in the driver queue for the next tick.
constexpr std::size_t kSerialReceiveBufferSize = 1036;
constexpr std::size_t kSerialPollLimit = 1023;

// One entry of the port table; index 0..11 is COM1..COM12.
struct ComPortEntry {
    std::unique_ptr<platform::SerialPort> port;  // the opened device with its lock, or null
    bool opened = false;                         // polled and written only while set
};
extern std::array<ComPortEntry, kComPortCount> ComPorts;

// Port indices the output side learned (AIS transponder from VDO, NAVTEX receiver from
// NRX); -1 none.
extern int AisTransponderPort;
extern int NavtexReceiverPort;

// Alarms are reported and acknowledged by alarm sentences on the alarm port instead of a
// relay: the setup program's "ALR/ACK" box, which the program reads from the settings
// record only.
bool AlrAckMode();

// Creates the port object for a COM port; termios by default, tests put an in-memory
// port here.
using SerialPortFactory = std::function<std::unique_ptr<platform::SerialPort>(int index)>;
extern SerialPortFactory MakeSerialPort;

// What the polls need of the main window, the alarm manager and the control keyboard.
// Unset hooks are skipped (an unset silenceAllAlarms means no alarm manager exists).
struct InputPollHooks {
    std::function<void()> silenceAllAlarms;        // AlarmManager::SilenceAll
    std::function<void()> monitorBuzzerOff;        // the monitor's buzzer-off command
    std::function<bool()> controlKeyboardPresent;  // library loaded and keyboard present
    std::function<void(const char*)> controlKeyboardPutString;
    std::function<bool(bool showList, bool acknowledgeAll, int alarmNumber)> acknowledgeAlarm;
    std::function<void()> positionFixTaken;  // hide the dead-reckoning panel if shown
    std::function<void()> headingTaken;      // send the heading to the NMEA TCP clients
};
extern InputPollHooks InputHooks;

// Requests of the display tick set by the polls; the display tick clears what it handled.
struct InputPollRequests {
    bool newPositionPending = false;  // a fix was taken: draw the own ship anew
    bool positionReceived = false;    // radar targets may be accepted (cleared each second)
    bool targetRedrawPending = false;
    bool depthRefreshPending = false;
};
extern InputPollRequests InputRequests;

// Opens COM index+1 (index 0..11) at the speed of its "port_baud" code (a code outside
// 1..4 is stored as 1, 4800 baud), 8N1. The alarm relay port gets DTR dropped unless the
// ALR/ACK mode is on. Sets the opened flag to the result. False when the index is out of range or the device cannot be
// opened.
bool OpenComPort(int index);
// Clears the opened flags, purges and closes every port, forgets the learned ports.
void CloseComPorts();
// True when `index` is the alarm relay port (and the ALR/ACK mode is off): its input is the
// remote button, not sentences.
bool IsAlarmRelayPort(int index);
// A press of the remote silence or acknowledge button on the alarm relay port; the bytes
// waiting are dropped, so that a burst within one tick is one press.
void PressRemoteButton(platform::SerialPort& port);
// The opened port of an index, for the output side (take its Lock() around writes);
// null when not opened.
platform::SerialPort* OpenedComPort(int index);
