#pragma once
// One supplementary data set of a chart database (tide information, routing data and
// other optional layers), as the chart manager lists them.
#include <cstdint>
#include <string>

struct TMapSupplementaryData {
    std::string database;      // name of the database it belongs to
    std::string name;          // the data set's name as the database gives it
    std::string description;   // the data set's second text (empty when the database has none)
    std::uint32_t number = 0;  // 0..255
    bool on = false;           // switched on
};

// The data set numbers the system acts on.
constexpr int kSupplementaryTideInfo = 183;
constexpr int kSupplementaryDataSet189 = 189;
