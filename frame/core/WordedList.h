#pragma once
// Lists of input names in the words of the language in use, for the texts of the alarm
// list: "position 1, heading 1 and depth". The alarm list's rewording at a language switch
// (RewordedAlarmText) words such a list anew when every item is an input name.
#include <string>
#include <string_view>
#include <vector>

namespace alarmtext {
// Entry 46 (kSerialPortNotOpened) takes %1 "COM<n>", %2 its device, %3 the inputs that
// go without data; entry 52 is the same port with no input assigned.
constexpr int kSerialPortNotOpenedNoInput = 52;  // %1: "COM<n>", %2: its device
constexpr int kListNext = 50;                    // %1, %2: a list and its next item
constexpr int kListLast = 51;                    // %1, %2: a list and its last item
}  // namespace alarmtext

// The name of an input fed by a port ("position 1"), section "SensorName" of the language
// file in use: key the sensor slot's number (1 to 30) or "alarm" for the alarm control.
std::string SensorName(const std::string& key, std::string_view english);
// The items as one list in the language in use: "a", "a and b", "a, b and c".
std::string WordedList(const std::vector<std::string>& items);
