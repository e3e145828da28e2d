#pragma once
// The live monitor of the "Nmea Data" page: opens COM1..COM12 through the [SerialPorts]
// map, reads them every 100 ms tick, feeds the display parser, counts the caption
// lights down, keeps the monitor-control line alive, feeds the network test's text and
// writes the raw data log. No widgets: the window reads the states after each tick.
// GUI thread only.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial/SerialPort.h"
#include "setup/NmeaDisplayParser.h"

namespace setup {

// The keep-alive frame of the monitor-control line: "MAN", length 0, check byte.
constexpr std::array<std::uint8_t, 7> kMonitorKeepAlive = {0x07, 0xFF, 0x4D, 0x41, 0x4E, 0x00, 0x1D};
constexpr int kKeepAliveTicks = 10;
constexpr std::size_t kReadChunk = 1023;
constexpr std::size_t kIpTextLimit = 8192;

// Serial speed of a stored baud code: 2 9600, 3 38400, any other 4800.
int MonitorBaudRate(int code);

class PortMonitor {
public:
    using PortFactory = std::function<std::unique_ptr<platform::SerialPort>()>;
    enum class PortLight { Idle, Active, Failed };

    explicit PortMonitor(PortFactory factory = {});
    ~PortMonitor();
    PortMonitor(const PortMonitor&) = delete;
    PortMonitor& operator=(const PortMonitor&) = delete;

    NmeaDisplayParser parser;

    // One 100 ms tick. Returns true when the delayed port-view refresh is due.
    bool Tick();
    // Closes every port and makes the next tick open them again (speed change).
    void Reopen();
    void CloseAll();
    bool OpenComPort(int index);  // 0..11
    void ClosePort(int index);
    bool IsOpen(int index) const;
    bool OpenedByMonitor(int index) const { return opened_[static_cast<std::size_t>(index)]; }
    void SetOpenedByMonitor(int index, bool opened) { opened_[static_cast<std::size_t>(index)] = opened; }
    PortLight Light(int index) const { return lights_[static_cast<std::size_t>(index)]; }
    bool FirstTickDone() const { return !firstTick_; }

    // The selected port as a channel (port - 1); negative: none.
    void SetSelectedChannel(int channel) { parser.selectedChannel = channel; }
    int SelectedChannel() const { return parser.selectedChannel; }
    void SetRefreshCountdown(int ticks) { refreshCountdown_ = ticks; }

    // A network reception: 8 bytes or fewer, or a full text, are dropped; otherwise the
    // text from the first '$' or '!' on is appended. True when something was appended
    // (the network light toggles).
    bool ReceiveNetwork(const char* bytes, std::size_t count);
    void ClearNetworkText();

    // The raw data log of the selected port. `header` is written first.
    bool StartLog(const std::filesystem::path& file, const std::string& header);
    void StopLog();
    bool Logging() const { return log_ != nullptr; }

    // Writes the keep-alive frame when a monitor-control port is set and open.
    void SendMonitorKeepAlive();

private:
    bool PollComPort(int index);
    bool PollNetwork();

    PortFactory factory_;
    std::array<std::unique_ptr<platform::SerialPort>, 12> ports_;
    std::array<bool, 12> opened_{};
    std::array<PortLight, 12> lights_{};
    bool firstTick_ = true;
    int keepAlive_ = kKeepAliveTicks;
    int refreshCountdown_ = 0;
    std::string ipText_;
    std::size_t ipOffset_ = 0;
    std::FILE* log_ = nullptr;
    char buffer_[kReadChunk + 1] = {};
};

}  // namespace setup
