#pragma once
// The ports and passages of the routing engine, read from two text files of the
// Routing folder. One record a line, fields separated by '|'; blank lines and lines
// starting with '#' are skipped, and so is a line that does not read (with a trace).
//   Ports.txt:    name|country|latitude|longitude|max depth m|size class|flags|web|e-mail
//                 (degrees, north and east positive; flags: bit 0 routable, bits 1..6
//                 fixed, mobile, floating cranes, pilotage, tugs, oil terminal)
//   Passages.txt: name|closed (0/1)|lat lon;lat lon;... (the outline, degrees)
#include <filesystem>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace routing {

struct RoutingPort {
    std::string name;
    std::string country;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double maxDepth = 0.0;   // metres, 0 = not given
    int sizeClass = 0;       // 0 not given, 1 very small, 2 small, 4 medium, 8 large
    int flags = 0;
    std::string web;
    std::string mail;
};

struct RoutingPassage {
    std::string name;
    bool closed = false;
    std::vector<geodesy::LatLon> outline;
};

std::vector<RoutingPort> ReadPortFile(const std::filesystem::path& file);
std::vector<RoutingPassage> ReadPassageFile(const std::filesystem::path& file);

}  // namespace routing
