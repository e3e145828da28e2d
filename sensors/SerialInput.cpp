#include "sensors/SerialInput.h"

#include <mutex>
#include <string>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/SerialPortMap.h"
#include "platform/win/Trace.h"

std::array<ComPortEntry, kComPortCount> ComPorts;
int AisTransponderPort = -1;
int NavtexReceiverPort = -1;
InputPollHooks InputHooks;
InputPollRequests InputRequests;

SerialPortFactory MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<platform::TermiosSerialPort>();
};

namespace {

constexpr std::uint8_t kNoAlarmPort = 255;

}  // namespace

bool AlrAckMode() { return SettingsRecord.remoteAcknowledge != 0; }

bool IsAlarmRelayPort(int index) {
    return SettingsRecord.port_alarm != kNoAlarmPort && SettingsRecord.port_alarm == index && !AlrAckMode();
}

void PressRemoteButton(platform::SerialPort& port) {
    if (SettingsRecord.remote_silence != 0) {
        if (InputHooks.silenceAllAlarms) {
            InputHooks.silenceAllAlarms();
            if (SettingsRecord.AlarmSoundOutput == 1) {
                if (InputHooks.monitorBuzzerOff) InputHooks.monitorBuzzerOff();
            } else if (SettingsRecord.AlarmSoundOutput == 2) {
                if (InputHooks.controlKeyboardPresent && InputHooks.controlKeyboardPutString &&
                    InputHooks.controlKeyboardPresent())
                    InputHooks.controlKeyboardPutString("A02,60");
            }
        }
    } else if (InputHooks.acknowledgeAlarm) {
        InputHooks.acknowledgeAlarm(true, true, 0);
    }
    // Drop the bytes unread: a burst within one tick is one press.
    std::lock_guard<std::mutex> guard(port.Lock());
    port.Purge(true, false);
}

bool OpenComPort(int index) {
    if (index < 0 || index >= kComPortCount) return false;
    ComPortEntry& entry = ComPorts[std::size_t(index)];
    entry.opened = false;
    entry.port.reset();
    std::uint8_t& code = SettingsRecord.port_baud[index];
    if (code < 1 || code > 4) code = 1;
    std::unique_ptr<platform::SerialPort> port = MakeSerialPort ? MakeSerialPort(index) : nullptr;
    if (port == nullptr) return false;
    const std::string device = platform::SerialDevicePath(index + 1);
    if (!port->Open(device, BaudRateForCode(code))) {
        platform::Trace("<OpenComPort> COM" + std::to_string(index + 1) + " (" + device + ") cannot be opened");
        return false;
    }
    // The relay rests released; the alarm outputs drive it.
    if (IsAlarmRelayPort(index)) port->SetDtr(false);
    entry.port = std::move(port);
    entry.opened = true;
    return true;
}

void CloseComPorts() {
    AisTransponderPort = -1;
    NavtexReceiverPort = -1;
    for (ComPortEntry& entry : ComPorts) {
        entry.opened = false;
        if (entry.port != nullptr) {
            {
                std::lock_guard<std::mutex> guard(entry.port->Lock());
                entry.port->Purge(true, true);
                entry.port->Close();
            }
            entry.port.reset();
        }
    }
}

platform::SerialPort* OpenedComPort(int index) {
    if (index < 0 || index >= kComPortCount) return nullptr;
    ComPortEntry& entry = ComPorts[std::size_t(index)];
    return entry.opened ? entry.port.get() : nullptr;
}
