#pragma once
// One round trip of a weather document file: read it into its record with the program's
// reader and write it again with the program's writer and file layout.
#include <filesystem>
#include <string>

struct WeatherDocRoundTripResult {
    bool ok = false;
    int classCode = 0;    // the root's class code (7807, 7812, 7813, 7814 or 7818)
    std::string message;  // why it failed
};

WeatherDocRoundTripResult RoundTripWeatherDocument(const std::filesystem::path& in, const std::filesystem::path& out);
