#pragma once
// The text of the chart's weather read-out at the pointer, from the values that
// WeatherManager2::GetValuesAt gives and the panel's "Cursor Info" mode (0 none,
// 1 cyclone only, 2 visible parameters, 3 all, 4 detailed).
#include <string>
#include <vector>

#include "weather/WeatherManager2.h"

// Lines joined by "\n"; empty when nothing is to be shown. A lone cyclone value shows its
// description in every mode above 0.
std::string WeatherReadoutText(const std::vector<TWValue>& values, int mode, bool hasData);
