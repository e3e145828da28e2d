#pragma once
// English names of chart object class codes, fixed in the program.
#include <cstdint>
#include <string>

// The name of an object class code (S-57, Inland ENC and the chart vendor's own
// classes); "Unknown object" for every other code, including the special codes
// -1 and -27000 of the danger records. Some names are cut at 34 characters.
std::string GetObjectClassName(std::int32_t classCode);
