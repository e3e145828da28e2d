#include "platform/serial/MemorySerialPort.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool MemorySerialPort::Open(const std::string& devicePath, int baud) {
    if (failOpen || !IsSupportedBaudRate(baud)) return false;
    open_ = true;
    openedPath = devicePath;
    openedBaud = baud;
    return true;
}

bool MemorySerialPort::ClearErrors(SerialLineStatus& status) {
    status = SerialLineStatus{};
    if (!open_) return false;
    status = pendingErrors_;
    status.bytesWaiting = input_.size();
    pendingErrors_ = SerialLineStatus{};
    return true;
}

long MemorySerialPort::Read(void* buffer, std::size_t maxBytes) {
    if (!open_) return -1;
    const std::size_t n = std::min(maxBytes, input_.size());
    std::memcpy(buffer, input_.data(), n);
    input_.erase(0, n);
    return long(n);
}

long MemorySerialPort::Write(const void* data, std::size_t length, int) {
    if (!open_) return -1;
    written.append(static_cast<const char*>(data), length);
    return long(length);
}

bool MemorySerialPort::Purge(bool input, bool output) {
    if (!open_) return false;
    if (input) {
        input_.clear();
        ++purgeInputCount;
    }
    if (output) ++purgeOutputCount;
    return true;
}

bool MemorySerialPort::SetBreak(bool on) {
    if (!open_) return false;
    if (breakOn != on) ++breakChanges;
    breakOn = on;
    return true;
}

bool MemorySerialPort::SetDtr(bool on) {
    if (!open_ || !dtrSupported) return false;
    if (dtrOn != on) ++dtrChanges;
    dtrOn = on;
    return true;
}

}  // namespace platform
