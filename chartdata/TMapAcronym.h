#pragma once
// One chart object class as the INT 1 dictionary window lists it.
#include <cstdint>
#include <string>

struct TMapAcronym {
    std::int32_t objectClass = -1;  // -1 in a record that was not filled
    std::string acronym;            // read into a buffer of 10 characters
    std::string description;        // read into a buffer of 100 characters
};

// Buffer sizes the dictionary texts are read into (the text keeps one less).
constexpr std::size_t kAcronymBufferSize = 10;
constexpr std::size_t kDescriptionBufferSize = 100;
