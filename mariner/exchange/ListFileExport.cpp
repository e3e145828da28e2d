// Writing the store's objects as a list file.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "mariner/MarinerObjectStore.h"
#include "mariner/StoredRoutes.h"
#include "mariner/exchange/ListFile.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace {

// "DDMM.mmm,N,DDDMM.mmm,E" of a store position.
std::string Position(std::int32_t lat, std::int32_t lon) {
    // Store positions count 1/600000 degree, so 35 700 000 divided by 600 000 is 59.5 degrees and
    // prints as "5930.000,N".
    return ListCoordinateText(lat / 600000.0, false) + "," + ListCoordinateText(lon / 600000.0, true);
}

// The text field: the object's time as a date prefix, then its name ("@n" for "@").
std::string TextField(const MarinerObjectHeader& h) {
    // An object named "@" carries its length where others carry a name: length 125 gives "@12.5",
    // which ParseListText multiplies by ten again. No date goes with it, so the reader gives such
    // an object the file's time.
    const std::string name = HeaderName(h);
    char text[64];
    if (name == "@") {
        std::snprintf(text, sizeof text, "@%.1f", h.length / 10.0);
        return text;
    }
    // The prefix is exactly 12 characters, "010203 0405 " for 1 February 2003 04:05 local time.
    // ParseListText tests digits at fixed places and cuts the name at 12, so a change of this
    // format must be made there too.
    const std::time_t t = h.time;
    std::tm local{};
    localtime_r(&t, &local);
    std::snprintf(text, sizeof text, "%02d%02d%02d %02d%02d ", local.tm_mday, local.tm_mon + 1, local.tm_year % 100,
                  local.tm_hour, local.tm_min);
    return text + name;
}

// One line per text; line ends inside a text would start new sentences.
std::string InfoLine(const std::string& text) {
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = ' ';
    return "$PZNQI," + flat + "\n";
}

// Takes the tens off a stored line colour: 16 and 26 both give 6, while 10 and 20 give 10. An
// area's colour is stored 10 higher by the importer, so the plain number has to go into the file.
int ColourNumber(std::uint16_t lineColour) {
    int c = lineColour;
    if (c > 20) c -= 20;
    if (c > 10) c -= 10;
    return c;
}

int ShapeCode(std::uint16_t type) {
    switch (type) {
        case kObjectField:
            return 21;
        case kObjectZone:
            return 22;
        case kObjectPositionLine:
            return 23;
        case kObjectPredictedCurrent:
            return 24;
        case kObjectActualCurrent:
            return 25;
        default:
            return 20;
    }
}

}  // namespace

// Works back from the stored count by trying file codes through ChangeListSymbolCode, so a change
// to that table is followed here without a second table. Count 10 maps to itself and is returned
// at once; count 36 does not, and the search finds 15, since 15 becomes 48 and 48 less 12 is 36.
int ListFileSymbolCode(std::uint16_t storedCount) {
    auto countOf = [](int fileCode) {
        const int changed = ChangeListSymbolCode(fileCode).code;
        return changed > 30 ? changed - 12 : changed;
    };
    if (ChangeListSymbolCode(storedCount).type == kObjectSymbol && countOf(storedCount) == storedCount)
        return storedCount;
    // The lowest matching code wins. Codes that make lines, zones or currents are passed over by
    // the type test, so count 20 is written as 32 and not as the line code 20.
    for (int code = 0; code < 1000; ++code)
        if (ChangeListSymbolCode(code).type == kObjectSymbol && countOf(code) == storedCount) return code;
    return storedCount;
}

bool WriteListFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                   std::uint32_t since, ExchangeCounts& counts) {
    counts = ExchangeCounts{};
    std::string out;
    for (const ExchangeObject& o : ReadExchangeObjects(store, kinds, since)) {
        const MarinerObjectHeader& h = o.header;
        const std::string position = Position(h.startLat, h.startLon);
        if (h.type == kObjectSymbol) {
            // The text field goes last because a name may hold commas: the reader takes everything
            // behind the seventh comma as text.
            out +=
                ListLine("$PZNQS,%d,%d,%s,", ListFileSymbolCode(h.count), ListColourIndex(h.colour), position.c_str()) +
                TextField(h) + "\n";
            if (!o.text.empty()) out += InfoLine(o.text);
            ++counts.symbols;
        } else if (h.type == kObjectLine) {
            // An area differs from a line by the mark on its points, and the first point decides.
            // An object without points is written as a line.
            const bool area = !o.points.empty() && o.points.front().values[kLineClosedValue] == kLineClosedMark;
            out += ListLine("$PZNQS,%d,%d,%s,", area ? 30 : 20, ListColourIndex(ColourNumber(h.colour)),
                            position.c_str()) +
                   TextField(h) + "\n";
            for (const MarinerObjectPoint& p : o.points)
                out += ListLine("$PZNQP,0,%s,0\n", Position(p.lat, p.lon).c_str());
            // The information text has to follow the points. The reader collects point lines
            // directly behind the "$PZNQS" line and stops at the first other sentence, so a text
            // placed earlier would cut the points off.
            if (!o.text.empty()) out += InfoLine(o.text);
            ++counts.lines;
        } else if (h.type >= kObjectZone && h.type <= kObjectActualCurrent) {
            out += ListLine("$PZNQS,%d,%d,%s,", ShapeCode(h.type), ListColourIndex(ColourNumber(h.colour)),
                            position.c_str()) +
                   TextField(h) + "\n";
            // The reader wants two point lines for these shapes and takes the end position from
            // the second. The first repeats the start position to fill its place.
            out += ListLine("$PZNQP,0,%s,0\n", position.c_str());
            out += ListLine("$PZNQP,0,%s,0\n", Position(h.endLat, h.endLon).c_str());
            if (!o.text.empty()) out += InfoLine(o.text);
            ++counts.lines;
        } else if (h.type == kObjectTrack) {
            out += ListLine("$PZNQT,%.1f,%d,", h.length / 10.0, int(o.points.size())) + TextField(h) + "\n";
            bool first = true;
            for (const MarinerObjectPoint& p : o.points) {
                const double depth = p.values[kTrackDepth] / (p.values[kTrackDepthScale] != 0 ? 10.0 : 100.0);
                // A "$PZNQT" line has no colour field, so the colour index travels in the kind
                // field of the first point, where the importer looks for it.
                out += ListLine("$PZNQP,%d,%s,%.2f\n", first ? ListColourIndex(h.colour) : 0,
                                Position(p.lat, p.lon).c_str(), depth);
                first = false;
                const auto text = o.pointTexts.find(p.number);
                if (text != o.pointTexts.end()) out += InfoLine(text->second);
            }
            ++counts.tracks;
        } else if (h.type == kObjectRoute) {
            out += ListLine("$PZNQR,%.1f,%d,", h.length / 10.0, int(o.points.size())) + TextField(h) + "\n";
            bool first = true;
            for (const MarinerObjectPoint& p : o.points) {
                const std::string at = Position(p.lat, p.lon);
                const char* leg = (p.values[kRouteLegType] & 0xFF) == 1 ? "G" : "L";
                if (p.number >= kFirstExtraPointNumber) {
                    out += ListLine("$PZNQP,10,%s,%d,0,%d,0,L,%s,%d\n", at.c_str(), int(p.values[kRouteLane]),
                                    int(p.values[kRouteCheckValue]), ListWarningLetter(p.values[kRouteDefaultLane]),
                                    int(p.values[kRouteDefaultSpeed]));
                } else if (first) {
                    // The first waypoint's record holds the route defaults, so it yields two lines
                    // at one position: kind 8 with the defaults and kind 9 for the waypoint
                    // itself. The importer keeps the kind 8 values and puts them back into the
                    // waypoint that follows.
                    out += ListLine("$PZNQP,8,%s,%d,%d,%d\n", at.c_str(), int(p.values[kRouteDefaultLane]),
                                    int(p.values[kRouteTurnRadius]), int(p.values[kRouteDefaultSpeed]));
                    out += ListLine("$PZNQP,9,%s,%d,0,0,0,%s,N,0\n", at.c_str(), int(p.values[kRouteLane]), leg);
                } else {
                    // From the second waypoint on, the default lane and default speed slots hold
                    // the warning unit and warning value instead. The stop time goes through a
                    // signed 16-bit type so that a stored 65531 prints as -5.
                    out += ListLine("$PZNQP,9,%s,%d,%d,%d,%d,%s,%s,%d\n", at.c_str(), int(p.values[kRouteLane]),
                                    int(p.values[kRouteTurnRadius]), int(p.values[kRouteSpeed]),
                                    int(static_cast<std::int16_t>(p.values[kRouteStopTime])), leg,
                                    ListWarningLetter(p.values[kRouteDefaultLane]), int(p.values[kRouteDefaultSpeed]));
                }
                first = first && p.number >= kFirstExtraPointNumber;
                const auto text = o.pointTexts.find(p.number);
                if (text != o.pointTexts.end()) out += InfoLine(text->second);
            }
            ++counts.routes;
        }
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!platform::WriteFileAtomically(file, out)) {
        platform::Trace("<WriteListFile> Cannot write " + file.string());
        return false;
    }
    return true;
}
