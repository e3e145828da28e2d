#pragma once
// Helpers of the NAVTEX tests: NRX sentences as a receiver sends them, an empty message
// ring and a small station list with the own ship beside station 'H'.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/core/Navtex.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/NavtexReception.h"
#include "sensors/NmeaChecksum.h"

namespace navtextest {

struct Nrx {
    int count = 1;
    int number = 1;
    int id = 7;
    std::string code = "HA12";
    int frequency = 2;  // 518 kHz
    std::string time = "135600";
    int day = 27, month = 6, year = 2024;
    char status = 'A';
    std::string text;  // the text field as sent: blanks as they are, escapes with '^'
};

// The finished sentence with checksum and CR LF.
inline std::string Sentence(const Nrx& n) {
    char head[160];
    std::snprintf(head, sizeof head, "$CRNRX,%03d,%03d,%02d,%s,%d,%s,%02d,%02d,%04d,%zu,0,%c,", n.count, n.number, n.id,
                  n.code.c_str(), n.frequency, n.time.c_str(), n.day, n.month, n.year, n.text.size(), n.status);
    return WithNmeaChecksum(head + n.text);
}

// Station 0 'H' (490 and 518 kHz) at 59 N 18 E, station 1 'B' far away and not
// selected, station 2 'K' (518 kHz only) marked by the navigator; own ship beside 'H'.
inline void SetUpStations() {
    std::memset(NavtexStations, 0, sizeof NavtexStations);
    auto put = [](int i, const char* name, const char* country, double lat, double lon, char l490, char l518,
                  std::uint8_t selected) {
        NavtexStation& s = NavtexStations[i];
        std::strncpy(s.name, name, sizeof s.name - 1);
        std::strncpy(s.text2, country, sizeof s.text2 - 1);
        s.lat = geodesy::LatToUnits(lat);
        s.lon = geodesy::LonToUnits(lon);
        s.idLetter1 = static_cast<std::uint8_t>(l490);
        s.idLetter2 = static_cast<std::uint8_t>(l518);
        s.selected = selected;
    };
    put(0, "Stockholm", "Sweden", 59.0, 18.0, 'H', 'H', 0);
    put(1, "Cape Town", "South Africa", -34.0, 18.5, 'B', 'B', 0);
    put(2, "Tallinn", "Estonia", 59.5, 24.5, ' ', 'K', 1);
    OwnShipState.position1Lat = 59.2;
    OwnShipState.position1Lon = 18.3;
}

// The ring, the reception record and the reception state empty; NAVTEX input on.
inline void ResetMessages() {
    for (navtexmsgtyp& m : NavtexMessages) m = navtexmsgtyp{};
    NavtexRingPosition = 0;
    ResetNavtexReception();
    SettingsRecord.show_navtex = 1;
}

}  // namespace navtextest
