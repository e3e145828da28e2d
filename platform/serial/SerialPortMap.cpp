#include "platform/serial/SerialPortMap.h"

#include <array>
#include <mutex>

#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"

namespace platform {

namespace {

std::mutex mapLock;
std::array<std::string, kSerialPortCount> mappedPaths;  // "" = default

std::string DefaultPath(int comNumber) { return "/dev/ttyS" + std::to_string(comNumber - 1); }

}  // namespace

std::string SerialDevicePath(int comNumber) {
    if (comNumber < 1 || comNumber > kSerialPortCount) return {};
    std::lock_guard<std::mutex> guard(mapLock);
    const std::string& mapped = mappedPaths[std::size_t(comNumber - 1)];
    return mapped.empty() ? DefaultPath(comNumber) : mapped;
}

bool SetSerialDevicePath(int comNumber, const std::string& devicePath) {
    if (comNumber < 1 || comNumber > kSerialPortCount) return false;
    if (!devicePath.empty() && devicePath.front() != '/') return false;
    std::lock_guard<std::mutex> guard(mapLock);
    mappedPaths[std::size_t(comNumber - 1)] = devicePath;
    return true;
}

void LoadSerialPortMap(const IniFile& ini) {
    for (int n = 1; n <= kSerialPortCount; ++n) {
        const std::string key = "COM" + std::to_string(n);
        const std::string path = ini.ReadString(kSerialPortMapSection, key, "");
        if (!SetSerialDevicePath(n, path)) {
            Trace("<LoadSerialPortMap> " + key + ": not an absolute device path, default kept");
            SetSerialDevicePath(n, "");
        }
    }
}

void ResetSerialPortMap() {
    std::lock_guard<std::mutex> guard(mapLock);
    for (std::string& p : mappedPaths) p.clear();
}

}  // namespace platform
