// ExportRouteList: the route list file of the primary or the secondary route.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mariner/exchange/ListFile.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"

std::string ListCoordinateText(double degrees, bool longitude) {
    const long long thousandths = std::llround(std::fabs(degrees) * 60000.0);
    const long long whole = thousandths / 60000;
    const double minutes = static_cast<double>(thousandths % 60000) / 1000.0;
    const char hemisphere = longitude ? (degrees > 0 ? 'E' : 'W') : (degrees > 0 ? 'N' : 'S');
    return ListLine(longitude ? "%03lld%06.3f,%c" : "%02lld%06.3f,%c", whole, minutes, hemisphere);
}

const char* ListWarningLetter(int unit) {
    if (unit == 1) return "T";
    if (unit == 2) return "D";
    return "N";
}

std::string RouteListText(const R_typ& route) {
    std::string name = platform::ReadSlot(route.name, sizeof route.name);
    const std::string second = platform::ReadSlot(route.secondName, sizeof route.secondName);
    if (!second.empty()) name += "-" + second;
    std::string out = "$PZNQR,0,0," + platform::TruncateUtf8(name, 29) + "\n";

    // The index each waypoint slot has among the written waypoints: the readers count
    // critical points' waypoints that way.
    std::vector<int> writtenIndex(MaxWaypoints, 0);
    const int count = std::clamp(route.count, 0, MaxWaypoints);
    int written = 0;
    for (int slot = 0; slot < count; ++slot) {
        const WP_typ& wp = route.wp[slot];
        writtenIndex[static_cast<std::size_t>(slot)] = written;
        if ((slot == 0 && route.startPointInserted) || wp.legType > 1) continue;
        const std::string position = ListCoordinateText(geodesy::UnitsToDegrees(wp.lat), false) + "," +
                                     ListCoordinateText(geodesy::UnitsToDegrees(wp.lon), true);
        // The route's own defaults go before its first waypoint, so that a reader gets
        // them also when the provisional start point was left out.
        if (written == 0)
            out += ListLine("$PZNQP,8,%s,%d,%d,%d\n", position.c_str(), int(route.defaultLane),
                            int(route.defaultTurnRadius), int(route.defaultSpeed));
        out += ListLine("$PZNQP,9,%s,%d,%d,%d,%d,%s,%s,%d\n", position.c_str(), int(wp.lane), int(wp.turnRadius),
                        int(wp.speed), int(wp.stopTime), wp.legType != 0 ? "G" : "L", ListWarningLetter(wp.cpUnit),
                        int(wp.cpValue));
        if (!wp.text.Empty()) out += "$PZNQI," + platform::TruncateUtf8(wp.text.View(), 73) + "\n";
        ++written;
    }
    const int critical = std::clamp<int>(route.extraCount, 0, MaxCriticalPoints);
    for (int n = 0; n < critical; ++n) {
        const WP_typ& cp = route.wp[FirstCriticalPointSlot + n];
        // Each critical point as its own distance from its waypoint and that waypoint's
        // index: a reader places it from there.
        const int owner = cp.pointNumber < count ? writtenIndex[cp.pointNumber] : std::max(written - 1, 0);
        out += ListLine("$PZNQP,10,600,N,0100,E,%d,0,%d,0,L,%s,%d\n", int(cp.lane), owner, ListWarningLetter(cp.cpUnit),
                        int(cp.cpValue));
    }
    return out;
}

bool WriteRouteList(const R_typ& route, const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return platform::WriteFileAtomically(file, RouteListText(route));
}

std::filesystem::path RouteListPath(const std::filesystem::path& programFolder, int which) {
    return programFolder / "Data" / (which == 1 ? "PrimaryRoute.lst" : "SecondaryRoute.lst");
}
