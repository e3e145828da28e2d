/*
 * Runs twelve serial ports and a network text buffer from one periodic call. The first Tick opens
 * the ports; each Tick then polls the open ones, drains the network text, counts the lights down
 * and sends the keep-alive when it is due. Bytes read pass through one shared buffer to the
 * parser, or to the log while one is open, so logging suspends the display. Reopen closes the
 * ports and re-arms the first-tick branch, where the baud codes are read again.
 */
#include "setup/PortMonitor.h"

#include <cstring>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/SerialPortMap.h"
#include "platform/win/Trace.h"

namespace setup {

int MonitorBaudRate(int code) {
    if (code == 2) return 9600;
    if (code == 3) return 38400;
    return 4800;
}

PortMonitor::PortMonitor(PortFactory factory) : factory_(std::move(factory)) {
    // An empty factory is replaced here so that OpenComPort can call it without a test.
    if (!factory_) factory_ = [] { return std::make_unique<platform::TermiosSerialPort>(); };
    lights_.fill(PortLight::Idle);
}

PortMonitor::~PortMonitor() {
    StopLog();
    CloseAll();
}

bool PortMonitor::OpenComPort(int index) {
    if (index < 0 || index >= 12) return false;
    auto port = factory_();
    if (!port || !port->Open(platform::SerialDevicePath(index + 1), MonitorBaudRate(SettingsRecord.port_baud[index]))) {
        ports_[static_cast<std::size_t>(index)].reset();
        return false;
    }
    if (SettingsRecord.port_alarm == index) port->SetDtr(false);
    ports_[static_cast<std::size_t>(index)] = std::move(port);
    return true;
}

// The index is not checked, so it must be 0..11. A slot already empty is passed over, which lets
// CloseAll run at any time.
void PortMonitor::ClosePort(int index) {
    auto& port = ports_[static_cast<std::size_t>(index)];
    if (!port) return;
    port->Purge(true, true);
    port->Close();
    port.reset();
}

void PortMonitor::CloseAll() {
    for (int i = 0; i < 12; ++i) ClosePort(i);
}

void PortMonitor::Reopen() {
    CloseAll();
    firstTick_ = true;
}

bool PortMonitor::IsOpen(int index) const {
    return index >= 0 && index < 12 && ports_[static_cast<std::size_t>(index)] &&
           ports_[static_cast<std::size_t>(index)]->IsOpen();
}

bool PortMonitor::PollComPort(int index) {
    platform::SerialPort& port = *ports_[static_cast<std::size_t>(index)];
    platform::SerialLineStatus status;
    std::uint32_t errors = 0;
    if (port.ClearErrors(status)) {
        if (status.bufferOverrun) errors |= kErrRxOver;
        if (status.overrun) errors |= kErrOverrun;
        if (status.parity) errors |= kErrParity;
        if (status.framing) errors |= kErrFrame;
        if (status.lineBreak) errors |= kErrBreak;
    }
    // Overwritten on each poll, so it holds the errors of the latest poll and not a sum; a failed
    // status query stores 0.
    parser.lineErrors[static_cast<std::size_t>(index)] = errors;
    if (index == SettingsRecord.port_alarm) {
        // Nothing is read from the alarm-control port: any line activity lights its label.
        if ((errors & 0x1F) != 0 || status.bytesWaiting > 0) {
            parser.lights[kAlarmLight] = kLightFresh;
            port.Purge(true, false);
            return true;
        }
        return false;
    }
    const long n = port.Read(buffer_, kReadChunk);
    if (n <= 0) return false;
    // buffer_ is one byte longer than kReadChunk, so the terminator fits even after a full read of
    // 1023 bytes.
    buffer_[n] = '\0';
    // While a log is open the ports are still read, but bytes of unselected ones are dropped, and
    // returning false keeps the lights from turning Active.
    if (log_ != nullptr) {
        if (index == parser.selectedChannel) {
            std::fwrite(buffer_, 1, static_cast<std::size_t>(n), log_);
            std::fflush(log_);
        }
        return false;
    }
    return parser.Parse(index, buffer_, static_cast<std::size_t>(n)) == 1;
}

bool PortMonitor::PollNetwork() {
    const int channel = parser.selectedChannel;
    if (channel < 12 || channel > 15 || ipText_.empty()) return false;
    if (log_ != nullptr) {
        std::fwrite(ipText_.data(), 1, ipText_.size(), log_);
        std::fflush(log_);
        return false;
    }
    if (ipOffset_ >= ipText_.size()) return false;
    const std::size_t n = std::min(kReadChunk, ipText_.size() - ipOffset_);
    std::memcpy(buffer_, ipText_.data() + ipOffset_, n);
    buffer_[n] = '\0';
    ipOffset_ += n;
    parser.Parse(channel, buffer_, n);
    // A text of 3000 bytes goes out as 1023, 1023 and 954: the first two calls return true and the
    // third false, which ends the loop in Tick.
    return ipOffset_ < ipText_.size();
}

bool PortMonitor::Tick() {
    if (firstTick_) {
        firstTick_ = false;
        for (int i = 0; i < 12; ++i) {
            if (SettingsRecord.sensor_port[27] == i + 1) {
                opened_[static_cast<std::size_t>(i)] = false;  // left to the keyboard driver
            } else {
                opened_[static_cast<std::size_t>(i)] = OpenComPort(i);
            }
            lights_[static_cast<std::size_t>(i)] =
                opened_[static_cast<std::size_t>(i)] ? PortLight::Idle : PortLight::Failed;
        }
    }
    for (auto& light : lights_) {
        // Active lasts one tick unless the poll below sets it again; Failed stays until the ports
        // are next opened.
        if (light == PortLight::Active) light = PortLight::Idle;
    }
    for (int i = 0; i < 12; ++i) {
        if (!opened_[static_cast<std::size_t>(i)] || !IsOpen(i)) continue;
        if (PollComPort(i)) lights_[static_cast<std::size_t>(i)] = PortLight::Active;
    }
    while (PollNetwork()) {
    }
    // Cleared even when no network channel is selected, so that text for an unwatched input does
    // not pile up to kIpTextLimit.
    ClearNetworkText();
    for (int& count : parser.lights) {
        // A count of 2 goes to 1, 0 and -1 and then rests there.
        if (count >= 0) --count;
    }
    if (--keepAlive_ <= 0) {
        keepAlive_ = kKeepAliveTicks;
        SendMonitorKeepAlive();
    }
    // 0 means no refresh is pending; a countdown of 3 returns true on the third tick and not
    // again.
    if (refreshCountdown_ > 0 && --refreshCountdown_ == 0) return true;
    return false;
}

void PortMonitor::SendMonitorKeepAlive() {
    const int com = SettingsRecord.sensor_port[29];
    if (com < 1 || com > 12 || !IsOpen(com - 1)) return;
    ports_[static_cast<std::size_t>(com - 1)]->Write(kMonitorKeepAlive.data(), kMonitorKeepAlive.size(), 200);
}

bool PortMonitor::ReceiveNetwork(const char* bytes, std::size_t count) {
    if (count <= 8 || ipText_.size() >= kIpTextLimit) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '$' || bytes[i] == '!') {
            ipText_.append(bytes + i, count - i);
            return true;
        }
    }
    return false;
}

void PortMonitor::ClearNetworkText() {
    ipText_.clear();
    ipOffset_ = 0;
}

bool PortMonitor::StartLog(const std::filesystem::path& file, const std::string& header) {
    StopLog();
    log_ = std::fopen(file.c_str(), "ab");
    if (log_ == nullptr) return false;
    std::fwrite(header.data(), 1, header.size(), log_);
    std::fflush(log_);
    return true;
}

void PortMonitor::StopLog() {
    if (log_ != nullptr) {
        std::fclose(log_);
        log_ = nullptr;
    }
}

}  // namespace setup
