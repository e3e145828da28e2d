#pragma once
// The notification function through which the managers and chart views report to
// the main window. The main window installs one after constructing a manager and
// never changes it; a manager whose callback is null sends nothing.
#include <cstdint>
#include <string>

// code: event code (the low byte is used); value1..3: event values; text: UTF-8 text,
// the handler works on its own copy. Every handler of the main window returns 0.
using ManagerCallback = std::int32_t (*)(int code, std::int32_t value1, std::int32_t value2, std::int32_t value3,
                                         std::string text);
