#pragma once
// Which device stands for COM1..COM12. The mapping is a setting: section [SerialPorts]
// of an ini file, keys COM1..COM12, each a device path ("/dev/ttyUSB0"). A COM number
// without an entry is /dev/ttyS<n-1>. Read on the GUI thread at start-up; the table is
// process-wide.
#include <string>

namespace platform {

class IniFile;

constexpr int kSerialPortCount = 12;
constexpr const char* kSerialPortMapSection = "SerialPorts";

// Device path of COM `comNumber` (1..12); "" for a number outside 1..12.
std::string SerialDevicePath(int comNumber);
// Sets the device of one COM number (1..12); an empty path restores the default.
// False for a number outside 1..12 or a path that is not absolute.
bool SetSerialDevicePath(int comNumber, const std::string& devicePath);
// Loads the table from the [SerialPorts] section; entries that are missing or not
// absolute paths keep the default (a trace names the rejected entries).
void LoadSerialPortMap(const IniFile& ini);
// Back to the defaults.
void ResetSerialPortMap();

}  // namespace platform
