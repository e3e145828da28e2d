#pragma once
// List files (".lst"): the plain-text exchange of mariner objects as proprietary
// sentences, one a line: "$PZNQT" tracks and "$PZNQR" routes with their "$PZNQP" points
// and "$PZNQI" texts, "$PZNQS" symbols, lines, areas, zones, fields, position lines and
// currents, "$PZNQD" depth soundings and "$PZNQAD" (move taken places aside).
//
// A line is read whole, and a sentence counts only at the start of its line, so that no
// text (a name, an information text) can become an object. GUI thread only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "frame/core/R_typ.h"
#include "mariner/exchange/MarinerExchange.h"

// "DDMM.mmm,N" (latitude) or "DDDMM.mmm,E" (longitude) of a position in degrees; the
// minutes are rounded to the thousandth first, so 59.9996' carries into the degrees
// instead of printing "60.000". Positive values are N and E.
std::string ListCoordinateText(double degrees, bool longitude);
// The warning letter of a warning unit: "T" (1, minutes), "D" (2, NM), else "N".
const char* ListWarningLetter(int unit);
// One line of a list file, printf-style (the "C" locale's numbers).
template <typename... Values>
std::string ListLine(const char* format, Values... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The store's colour code of a list file's colour index (symbols, tracks); an index
// outside 0..13 gives black (index 0) and a trace.
std::uint16_t ListColourCode(int index);
// The store's colour index of a colour code (for writing): the first index giving it.
int ListColourIndex(std::uint16_t colourCode);

// A "$PZNQS" code as the store keeps it (15 becomes 48 ...) and the object type it makes.
struct ListSymbolCode {
    int code = 0;  // the changed code
    std::uint16_t type = kObjectSymbol;
};
ListSymbolCode ChangeListSymbolCode(int codeInFile);

// A text field's name and time: a leading "DDMMYY HHMM " date sets the time (local,
// seconds 1; a year below 70 is 20YY), "@n" names the object "@" with the length n;
// else the whole text is the name and the time is `fileTime`.
struct ListText {
    std::string name;  // UTF-8, at most 29 bytes
    std::uint32_t time = 0;
    bool atLength = false;  // "@n": length holds n x 10
    std::uint16_t length = 0;
};
ListText ParseListText(std::string_view text, std::uint32_t fileTime);

// Degrees and decimal minutes of a list file ("DDMM.mmm" or "DDDMM.mmm" and the
// hemisphere) in 1/600000 degree; `rounding` 5 for points, 0 for symbols. False when
// the field holds no such number or one beyond 90 (180) degrees.
bool ParseListCoordinate(std::string_view field, std::string_view hemisphere, int degreeDigits, int rounding,
                         std::int32_t& value);

struct ListImportOptions {
    ExchangeKinds kinds;
    // Depth soundings only inside this area (engine units, bounds inclusive).
    bool limitedArea = false;
    std::int32_t areaWestLon = 0, areaSouthLat = 0, areaEastLon = 0, areaNorthLat = 0;
    // Takes one sounding (engine units, metres); false counts an error.
    std::function<bool(std::int32_t lon, std::int32_t lat, float depthMetres)> addDepthSounding;
    // The object time of texts without a date; 0: the file's modification time.
    std::uint32_t fileTime = 0;
};

// Imports a list file into the store (objects) or the depth grid (kinds.depths). False
// when the file cannot be read (all counts 0).
bool ImportListFile(const std::filesystem::path& file, const ListImportOptions& options, ImportedObjectStore& store,
                    ExchangeCounts& counts);

// The defaults a route list carries (route header defaults).
struct RouteListDefaults {
    int lane = 10;        // 0.01 NM
    int turnRadius = 10;  // 0.01 NM
    int speed = 100;      // 0.1 kn
};

// The text of a route's list file: the route's own defaults before its first written
// waypoint, each waypoint (great-circle pieces and a provisional start point left out)
// with its text, then each critical point with its distance from its waypoint and that
// waypoint's index among the written ones.
std::string RouteListText(const R_typ& route);
// ExportRouteList: writes `route` to `file` (replacing it whole); false when it could
// not be written.
bool WriteRouteList(const R_typ& route, const std::filesystem::path& file);
// The list file of route 1 (primary) or any other (secondary) under the program folder:
// <folder>/Data/PrimaryRoute.lst or SecondaryRoute.lst.
std::filesystem::path RouteListPath(const std::filesystem::path& programFolder, int which);

// The code a "$PZNQS" line carries for a stored symbol's count field (the inverse of
// ChangeListSymbolCode and its "less 12 above 30").
int ListFileSymbolCode(std::uint16_t storedCount);
// Writes the store's objects of the ticked kinds dated at or after `since` (0 all) as a
// list file: symbols, lines, areas, zones, fields, position lines and currents as
// "$PZNQS", tracks and routes with their points and point texts, names behind a date
// prefix so that times survive. Depth soundings are not written. False when the file
// cannot be written.
bool WriteListFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                   std::uint32_t since, ExchangeCounts& counts);
