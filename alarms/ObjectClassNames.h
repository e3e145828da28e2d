#pragma once
// Names of chart object class codes in the language in use (section "ObjectClass" of the
// language file), the English names fixed in the program where the file has none.
#include <cstdint>
#include <string>

// The name of an object class code (S-57, Inland ENC and the chart vendor's own
// classes); "Unknown object" (key "0") for every other code, including the special codes
// -1 and -27000 of the danger records. Some names are cut at 34 characters.
std::string GetObjectClassName(std::int32_t classCode);
