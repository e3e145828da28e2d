// Reading list files into the mariner object store and the depth grid.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mariner/MarinerObjectStore.h"
#include "mariner/exchange/ListFile.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace {

// Several indices share a code: 6 stands at 0, 6, 7 and 12. An index therefore need not survive
// reading and writing, but its colour does: index 8 gives code 2, which is written as index 2.
constexpr std::array<std::uint16_t, 14> kColourCodes = {6, 1, 2, 3, 4, 5, 6, 6, 2, 5, 1, 3, 6, 4};
// 90 degrees north in 1/600000 degree: a point there ends an object; the next starts
// another of the same kind and name.
constexpr std::int32_t kObjectBreakLat = 54000000;
// 85 degrees: objects starting there or beyond are not stored.
constexpr std::int32_t kLatitudeBound = 51000000;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A leading "+" is removed because from_chars does not accept one. Characters behind the number
// are ignored, so "12x" gives 12, while an empty field, plain text, "inf" and "nan" give 0.
double Number(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

// The whole part of a number; 0 out of the range of int.
int TruncatedInt(double v) {
    // The test comes before the cast because casting a double beyond int's range is undefined. The
    // bounds lie one outside that range since the cast drops the fraction: -2147483648.9 still
    // becomes a valid int. The negated form also catches NaN.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

// An integer as the list files write it; a decimal part is dropped, out of range gives 0.
int Integer(std::string_view s) { return TruncatedInt(Number(s)); }

// 0 for a value no int holds (NaN included): the file's number is then no number.
int RoundedInt(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    return static_cast<int>(std::lround(v));
}

// Keeps the low 16 bits, so -5 is stored as 65531; the exporter turns a stop time back through a
// signed 16-bit type.
std::uint16_t U16(int v) { return static_cast<std::uint16_t>(v); }

// A line of the file, whole and as UTF-8: a line that is not valid UTF-8 is an older
// file's, whose Æ, Ø and Å (0x92, 0x9D, 0x8F) are taken from the text fields on.
std::string DecodeLine(std::string_view raw) {
    if (platform::IsValidUtf8(raw)) return std::string(raw);
    std::string bytes(raw);
    // The three bytes are changed to the Windows-1252 codes of the same letters, because the
    // conversion below reads the line as Windows-1252. It has to happen before that call, which
    // would take 0x92 for a quotation mark.
    for (std::size_t i = 13; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x92) bytes[i] = static_cast<char>(0xC6);
        if (c == 0x9D) bytes[i] = static_cast<char>(0xD8);
        if (c == 0x8F) bytes[i] = static_cast<char>(0xC5);
    }
    return platform::Windows1252ToUtf8(bytes);
}

// What every sentence of a list file begins with.
constexpr std::string_view kSentenceFamily = "$PZNQ";

// The sentence identifier at the start of a line ("$PZNQS"), empty when the line does
// not start with one of the family (the lines read start at their sentence).
std::string_view SentenceOf(std::string_view line) {
    if (line.substr(0, kSentenceFamily.size()) != kSentenceFamily) return {};
    // The identifier runs to the first comma and is compared whole by the callers, so "$PZNQAD" is
    // not taken for another sentence that begins alike. A line without a comma is its own
    // identifier.
    return line.substr(0, line.find(','));
}

// Splits at each comma and keeps empty fields, so field numbers stay fixed: "a,,b" gives three
// fields. Field 0 is the sentence identifier. The views point into the line, which must outlive
// them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// A field past the end reads as empty, which Integer and Number turn into 0. Short lines therefore
// need no length test in the callers.
std::string_view Field(const std::vector<std::string_view>& fields, std::size_t n) {
    return n < fields.size() ? fields[n] : std::string_view();
}

// The text behind the n-th comma (commas in it kept); empty when the line has fewer.
std::string_view RestAfter(std::string_view line, int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        pos = line.find(',', pos);
        if (pos == std::string_view::npos) return {};
        ++pos;
    }
    return line.substr(pos);
}

// A "$PZNQP" line.
struct ListPoint {
    // For a route, 8 carries the defaults, 10 is a critical point and other values are waypoints.
    // For a track, the first point's kind is the colour index.
    int kind = 0;
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    // The lane for a route's point and the depth for a track's.
    double value = 0.0;
    int turnRadius = 0;
    // On a critical point (kind 10) this field carries the index of its waypoint, not a speed.
    int speed = 0;
    int stopTime = 0;
    bool greatCircle = false;
    char warning = 'N';
    int warningValue = 0;
};

// ParseListPosition and the route fields behind it (missing ones 0, 'L', 'N').
ListPoint ParseListPoint(std::string_view line) {
    const std::vector<std::string_view> f = Fields(line);
    ListPoint p;
    p.kind = Integer(Field(f, 1));
    // The result is not tested: a coordinate that cannot be read leaves 0 in the point, and
    // TrackOrRoute skips points with a 0.
    ParseListCoordinate(Field(f, 2), Field(f, 3), 2, 5, p.lat);
    ParseListCoordinate(Field(f, 4), Field(f, 5), 3, 5, p.lon);
    p.value = Number(Field(f, 6));
    p.turnRadius = Integer(Field(f, 7));
    p.speed = Integer(Field(f, 8));
    p.stopTime = Integer(Field(f, 9));
    p.greatCircle = Trim(Field(f, 10)).substr(0, 1) == "G";
    const std::string_view warning = Trim(Field(f, 11));
    p.warning = warning.empty() ? 'N' : warning.front();
    p.warningValue = Integer(Field(f, 12));
    return p;
}

// Walks the lines by index. Symbol and TrackOrRoute get the index of a header line, consume the
// lines that belong to it and return the index of the first line they did not use. What outlives
// one object is the store's last stored id, which decides where texts go, the move-aside switch
// and the route defaults.
class ListImporter {
public:
    ListImporter(std::vector<std::string> lines, const ListImportOptions& options, ImportedObjectStore& store,
                 ExchangeCounts& counts)
        : lines_(std::move(lines)), options_(options), store_(store), counts_(counts) {}

    void ImportObjects() {
        std::size_t i = 0;
        while (i < lines_.size()) {
            const std::string& line = lines_[i];
            const std::string_view id = SentenceOf(line);
            // The switch stays on for the rest of the file, so it affects the objects behind this
            // line and not those before it.
            if (id == "$PZNQAD") moveAside_ = true;
            if (id == "$PZNQS") {
                i = Symbol(i);
            } else if (id == "$PZNQR" || id == "$PZNQT") {
                i = TrackOrRoute(i, id == "$PZNQR");
            } else {
                // A text met here stands behind a finished symbol or shape, so it joins that
                // object's own text (sequence 0). Texts inside a track or route are handled in
                // TrackOrRoute, which knows the point.
                if (id == "$PZNQI") AppendInfoText(line, 0);
                ++i;
            }
        }
    }

    void ImportDepths() {
        for (const std::string& line : lines_) {
            if (SentenceOf(line) != "$PZNQD") continue;
            const std::vector<std::string_view> f = Fields(line);
            const double depth = Number(Field(f, 1));
            std::int32_t lat = 0, lon = 0;
            if (!ParseListCoordinate(Field(f, 2), Field(f, 3), 2, 0, lat) ||
                !ParseListCoordinate(Field(f, 4), Field(f, 5), 3, 0, lon)) {
                ++counts_.errors;
                continue;
            }
            // Through degrees to engine units: the grid's positions are engine units.
            const std::int32_t latUnits = geodesy::LatToUnits(lat / 600000.0);
            const std::int32_t lonUnits = geodesy::LonToUnits(lon / 600000.0);
            // A sounding outside the area is skipped without being counted as an error. The test
            // does not wrap at the date line: with west greater than east no sounding passes.
            if (options_.limitedArea && (lonUnits < options_.areaWestLon || lonUnits > options_.areaEastLon ||
                                         latUnits < options_.areaSouthLat || latUnits > options_.areaNorthLat))
                continue;
            // Without a callback nothing can take the sounding, and it counts as an error just as
            // a refused one does.
            const bool taken =
                options_.addDepthSounding && options_.addDepthSounding(lonUnits, latUnits, static_cast<float>(depth));
            if (taken)
                ++counts_.depths;
            else
                ++counts_.errors;
        }
    }

private:
    bool IsPoint(std::size_t i) const { return i < lines_.size() && SentenceOf(lines_[i]) == "$PZNQP"; }

    void SetText(MarinerObjectHeader& h, std::string_view text) {
        const ListText t = ParseListText(text, options_.fileTime);
        platform::CopyToSlot(h.name, sizeof h.name, t.name);
        h.time = t.time;
        // An "@n" text overrides the length already in the header. TrackOrRoute must therefore set
        // the length from its own field before it calls SetText, or the "@n" would be lost.
        if (t.atLength) h.length = t.length;
    }

    std::size_t Symbol(std::size_t i) {
        const std::string& line = lines_[i];
        const std::vector<std::string_view> f = Fields(line);
        MarinerObjectHeader h{};
        h.type = kObjectSymbol;
        SetText(h, RestAfter(line, 7));
        const int codeInFile = Integer(Field(f, 1));
        if (!ParseListCoordinate(Field(f, 3), Field(f, 4), 2, 0, h.startLat) ||
            !ParseListCoordinate(Field(f, 5), Field(f, 6), 3, 0, h.startLon)) {
            // No position, no object: its point lines are skipped as lines of no object.
            ++counts_.errors;
            return i + 1;
        }
        h.colour = ListColourCode(Integer(Field(f, 2)));
        const ListSymbolCode code = ChangeListSymbolCode(codeInFile);
        h.type = code.type;
        // Codes above 30 are stored less 12. File code 15 is changed to 48 and so stored as 36;
        // ListFileSymbolCode undoes both steps when writing.
        h.count = U16(code.code > 30 ? code.code - 12 : code.code);
        // Done before the store call: if this object is not stored, because its kind is not ticked
        // or the store refuses it, the text lines behind it must not join the object stored before
        // it.
        store_.ForgetLastStored();
        ++i;
        // The first point line only has to be there; the second gives the end position. With fewer
        // than two the object is not stored, and reading goes on at the line that broke the pair.
        if (code.code >= 21 && code.code <= 25) {
            // Two point lines follow; the second gives the second position.
            if (!IsPoint(i)) return i;
            ++i;
            if (!IsPoint(i)) return i;
            const ListPoint second = ParseListPoint(lines_[i]);
            h.endLat = second.lat;
            h.endLon = second.lon;
            ++i;
        }
        const bool lineLike = code.code >= 20 && code.code <= 30;
        bool stored = false;
        if (lineLike ? options_.kinds.lines : options_.kinds.symbols) {
            // An area's colour is kept 10 above the line colour, 6 becoming 16. The exporter's
            // ColourNumber takes the 10 off again.
            if (code.code == 30) h.colour = U16(h.colour + 10);
            stored = store_.StoreMovingAside(h, kIdClassImported, moveAside_ ? 19 : 0);
            if (stored) ++(lineLike ? counts_.lines : counts_.symbols);
        }
        if (code.code != 20 && code.code != 30) return i;
        int number = 0;
        // The point lines are consumed even when the object was not stored. Points are written
        // after the header because they carry its id, and they are numbered from 1.
        for (; IsPoint(i); ++i) {
            if (!stored) continue;
            const ListPoint p = ParseListPoint(lines_[i]);
            MarinerObjectPoint point{};
            point.id = h.id;
            point.number = U16(++number);
            point.time = h.time;
            point.lat = p.lat;
            point.lon = p.lon;
            if (code.code == 30) point.values[kLineClosedValue] = kLineClosedMark;
            store_.Store().WritePoint(point);
        }
        return i;
    }

    std::size_t TrackOrRoute(std::size_t i, bool route) {
        const std::string& line = lines_[i];
        const std::vector<std::string_view> f = Fields(line);
        MarinerObjectHeader h{};
        h.type = route ? kObjectRoute : kObjectTrack;
        // Lengths are stored in tenths: "12.5" becomes 125. The point count in the next field is
        // taken as the file states it and not compared with the points that follow.
        h.length = U16(TruncatedInt(Number(Field(f, 1)) * 10.0));
        h.count = U16(Integer(Field(f, 2)));
        SetText(h, RestAfter(line, 3));
        const bool wanted = route ? options_.kinds.routes : options_.kinds.tracks;
        bool stored = false;
        // The object's first point has been met: a later point never starts it again, so a
        // refused or misplaced start leaves no partial copy from its second point on.
        bool started = false;
        // Counts the points written so far, so the next point's number is index + 1. After a point
        // is written, index equals that point's number, which is why a text line can use it as its
        // sequence; before the first point it is 0, the object's own text.
        int index = 0;
        store_.ForgetLastStored();
        for (++i; i < lines_.size(); ++i) {
            const std::string& l = lines_[i];
            const std::string_view id = SentenceOf(l);
            if (id == "$PZNQI") {
                if (stored) AppendInfoText(l, index);
                continue;
            }
            if (id != "$PZNQP") break;
            const ListPoint p = ParseListPoint(l);
            // 90 degrees north ends the object (written "9000.000,N", read with the
            // points' rounding as up to 5 units above).
            if (p.lat >= kObjectBreakLat && p.lat <= kObjectBreakLat + 5) {
                // The header is kept, so the next point starts a new object with the same name and
                // time but with its own start position and points numbered from 1 again.
                index = 0;
                stored = false;
                started = false;
                store_.ForgetLastStored();
                continue;
            }
            // A 0 here means an unreadable coordinate. A real point on the equator is not lost,
            // because the points' rounding of 5 makes "0000.000,N" read as 5 and "0000.000,S" as
            // -5.
            const bool inside = p.lat != 0 && p.lon != 0 && std::abs(p.lat) < kLatitudeBound;
            if (index == 0 && wanted && !started) {
                h.startLat = p.lat;
                h.startLon = p.lon;
                if (route) {
                    h.colour = store_.routeReplication ? kRouteColourChanged : kRouteColourOrdinary;
                    if (store_.routeReplication) store_.SetTransferCountdown(60);
                } else {
                    // A track's header line has no colour, so the kind field of its first point
                    // gives the index.
                    h.colour = ListColourCode(p.kind);
                }
                if (inside && !defaultsPending_) {
                    stored = store_.StoreMovingAside(h, route ? kObjectRoute : kIdClassImported, moveAside_ ? 99 : 0);
                    if (stored) ++(route ? counts_.routes : counts_.tracks);
                }
                started = true;
            }
            // A skipped point does not advance index, so the numbers of the stored points have no
            // gaps.
            if (!stored || !inside) continue;
            // Point numbers above 500 are the critical points of a route, and a number
            // holds 65 535 at most: a route with more waypoints is refused whole (its
            // waypoints would take the critical points' numbers), a track cut.
            const bool critical = route && p.kind == 10;
            if (route && !critical && p.kind != 8 && index >= static_cast<int>(kMaxRoutePoints)) {
                // The header and the waypoints already written must go together with the count
                // made when the route was stored. With stored false and started still true, the
                // rest of its points and texts are read past and do not begin a new route.
                store_.Store().DeleteObject(h.type, h.id);
                store_.ForgetLastStored();
                --counts_.routes;
                ++counts_.errors;
                // strnlen keeps the read inside the name slot, even if the name fills it with no
                // terminating zero.
                counts_.notes.push_back("route " + std::string(h.name, strnlen(h.name, sizeof h.name)) +
                                        ": refused, more than " + std::to_string(kMaxRoutePoints) + " waypoints");
                stored = false;
                continue;
            }
            if (!route && index >= static_cast<int>(kMaxObjectPoints)) {
                if (index == static_cast<int>(kMaxObjectPoints)) {
                    ++counts_.errors;
                    counts_.notes.push_back("track " + std::string(h.name, strnlen(h.name, sizeof h.name)) +
                                            ": points after the first " + std::to_string(kMaxObjectPoints) +
                                            " not stored");
                    // Going one past the limit makes the note and the error appear once: later
                    // points still meet the outer test but no longer the equality.
                    ++index;
                }
                continue;
            }
            MarinerObjectPoint point{};
            point.id = h.id;
            point.time = h.time;
            point.lat = p.lat;
            point.lon = p.lon;
            if (!route) {
                // Depths are stored in tenths: 12.34 becomes 123. The same number goes into the
                // scale slot because a value other than 0 there tells the exporter to divide by 10
                // and not by 100; for depth 0 the choice makes no difference.
                const int depth = RoundedInt(p.value * 10.0);
                point.values[kTrackDepth] = U16(depth);
                point.values[kTrackDepthScale] = U16(depth);
                point.number = U16(index + 1);
                store_.Store().WritePoint(point);
                ++index;
                continue;
            }
            point.values[0] = U16(RoundedInt(p.value));  // lane
            // A defaults line makes no point. Index stays 0, so the waypoint behind it becomes
            // number 1 and takes these values.
            if (p.kind == 8) {
                defaults_.lane = RoundedInt(p.value);
                defaults_.turnRadius = p.turnRadius;
                defaults_.speed = p.speed;
                defaultsPending_ = true;
                continue;
            }
            // The first waypoint's record holds the route defaults in slots 7, 3 and 8 instead of
            // a radius and warning of its own. Until a kind 8 line sets others, the values of
            // RouteListDefaults apply: 10, 10 and 100.
            if (index == 0) {
                point.values[7] = U16(defaults_.lane);
                point.values[3] = U16(defaults_.turnRadius);
                point.values[8] = U16(defaults_.speed);
                defaultsPending_ = false;
            } else {
                point.values[3] = U16(p.turnRadius);
                point.values[5] = U16(p.speed);
                point.values[2] = U16(p.stopTime);
                point.values[8] = U16(p.warningValue);
                // The reverse of ListWarningLetter. With "N" or another letter the slot stays 0,
                // which is written as "N" again.
                if (p.warning == 'T') point.values[7] = 1;
                if (p.warning == 'D') point.values[7] = 2;
            }
            if (p.kind == 10) {
                // The first critical point jumps to index 500 and so gets number 501, the next
                // 502. This keeps them apart from the waypoints, whatever the number of waypoints
                // before them.
                if (index < 500) index = 500;
                point.values[1] = U16(p.speed);  // the waypoint's index
            }
            if (p.greatCircle) point.values[6] = 1;
            point.number = U16(index + 1);
            store_.Store().WritePoint(point);
            ++index;
        }
        // The line at i is neither a point nor a text, or the file has ended. ImportObjects
        // examines it next, so a header that follows directly is not lost.
        return i;
    }

    // AppendInfoText: the text behind the line's first comma joins the record of the
    // object stored last (sequence 0 its own, k its point k), cut to 4800 bytes.
    void AppendInfoText(std::string_view line, int sequence) {
        const std::uint32_t owner = store_.LastStoredId();
        if (owner == 0) return;
        const std::string_view text = RestAfter(line, 1);
        if (text.empty()) return;
        MarinerObjectStore& s = store_.Store();
        const std::uint16_t seq = U16(sequence);
        // Several text lines for one object or point build one long text: the stored record is
        // read, extended and written back. The cut comes after joining, so the limit holds for the
        // whole record and not for a single line.
        std::string joined = s.ReadText(owner, seq);
        joined.append(text);
        s.WriteText(owner, seq, platform::TruncateUtf8(joined, kInfoTextBytes));
    }

    std::vector<std::string> lines_;
    // The options, store and counts are held by reference and must outlive the importer; the lines
    // are its own, and views into them stay valid while it runs.
    const ListImportOptions& options_;
    ImportedObjectStore& store_;
    ExchangeCounts& counts_;
    bool moveAside_ = false;
    // True from a kind 8 line until the first waypoint has taken the defaults.
    bool defaultsPending_ = false;
    RouteListDefaults defaults_;
};

}  // namespace

std::uint16_t ListColourCode(int index) {
    if (index < 0 || index >= static_cast<int>(kColourCodes.size())) {
        platform::Trace("<ImportListFile> Colour index " + std::to_string(index) + " outside 0..13: black");
        index = 0;
    }
    return kColourCodes[static_cast<std::size_t>(index)];
}

// The search starts at 1, so black (6) is written as index 6 although index 0 gives it too. Index
// 0 is returned for a code that is not in the table, which then reads back as black.
int ListColourIndex(std::uint16_t colourCode) {
    for (std::size_t i = 1; i < kColourCodes.size(); ++i)
        if (kColourCodes[i] == colourCode) return static_cast<int>(i);
    return 0;
}

// The changes overlap: 15 becomes 48, 48 becomes 17 and 17 becomes 15. The function must therefore
// be applied once to a code from the file and not to its own result. A code not listed stays as it
// is and makes a symbol.
ListSymbolCode ChangeListSymbolCode(int codeInFile) {
    switch (codeInFile) {
        case 15:
            return {48, kObjectSymbol};
        case 16:
            return {10, kObjectSymbol};
        case 17:
            return {15, kObjectSymbol};
        case 18:
            return {16, kObjectSymbol};
        case 19:
            return {72, kObjectSymbol};
        case 48:
            return {17, kObjectSymbol};
        case 62:
            return {18, kObjectSymbol};
        case 66:
            return {62, kObjectSymbol};
        case 20:
            return {20, kObjectLine};
        case 30:
            return {30, kObjectLine};
        case 21:
            return {21, kObjectField};
        case 22:
            return {22, kObjectZone};
        case 23:
            return {23, kObjectPositionLine};
        case 24:
            return {24, kObjectPredictedCurrent};
        case 25:
            return {25, kObjectActualCurrent};
        default:
            return {codeInFile, kObjectSymbol};
    }
}

ListText ParseListText(std::string_view text, std::uint32_t fileTime) {
    ListText t;
    t.time = fileTime;
    // A single blank stands for no name: the name stays empty and the time is the file's.
    if (text == " ") return t;
    if (!text.empty() && text.front() == '@') {
        t.name = "@";
        t.atLength = true;
        t.length = U16(TruncatedInt(Number(text.substr(1)) * 10.0));
        return t;
    }
    const std::string cut = platform::TruncateUtf8(text, 29);
    auto digits = [&cut](std::size_t at) {
        return at + 1 < cut.size() && std::isdigit(static_cast<unsigned char>(cut[at])) &&
               std::isdigit(static_cast<unsigned char>(cut[at + 1]));
    };
    // The digit pairs are tested at fixed places; what stands at 6 and 11, where the blanks
    // belong, is not looked at. "010203 0405 Harbour" gives 1 February 2003 04:05 and the name
    // "Harbour".
    if (cut.size() >= 12 && digits(0) && digits(2) && digits(4) && digits(7) && digits(9)) {
        auto two = [&cut](std::size_t at) { return (cut[at] - '0') * 10 + (cut[at + 1] - '0'); };
        const int day = two(0), month = two(2), year = two(4), hour = two(7), minute = two(9);
        // Day, month, year: "010203" is 1 February 2003.
        const std::int64_t local = LocalTimeSeconds1(year < 70 ? 2000 + year : 1900 + year, month, day, hour, minute);
        // Digits that make no usable date are treated as part of the name: "000000 0000 X" fails
        // on day 0 and is kept whole, with the file's time.
        if (day > 0 && month >= 1 && local >= 0) {
            t.time = static_cast<std::uint32_t>(local);
            t.name = cut.substr(12);
            return t;
        }
    }
    t.name = cut;
    return t;
}

// Takes a fixed number of degree digits and reads the rest as minutes. "5930.500" with 2 digits
// and rounding 5 gives 59 x 600000 + 30.5 x 10000 + 5 = 35 705 005. The value is written on
// success alone, so a caller's starting value survives a failure.
bool ParseListCoordinate(std::string_view field, std::string_view hemisphere, int degreeDigits, int rounding,
                         std::int32_t& value) {
    field = Trim(field);
    const std::size_t n = static_cast<std::size_t>(degreeDigits);
    if (field.size() < n) return false;
    int degrees = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(field[k]))) return false;
        degrees = degrees * 10 + (field[k] - '0');
    }
    const std::string_view rest = field.substr(n);
    double minutes = 0.0;
    if (!rest.empty()) {
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), minutes);
        // The minutes must fill the rest of the field, so "5930.5x" is refused. A field that ends
        // after the degrees is accepted with 0 minutes.
        if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return false;
    }
    if (!(minutes >= 0.0 && minutes < 60.0)) return false;
    const double units = degrees * 600000.0 + minutes * 10000.0 + rounding;
    // Beyond the pole or the date line is no position.
    if (units > (degreeDigits == 2 ? 90.0 : 180.0) * 600000.0 + rounding) return false;
    std::int32_t v = static_cast<std::int32_t>(std::trunc(units));
    const std::string_view h = Trim(hemisphere);
    // The sign is set after the rounding, so southern and western values move away from zero like
    // the others. A hemisphere that is empty or another letter counts as north or east.
    if (!h.empty() && (h.front() == 'S' || h.front() == 'W')) v = -v;
    value = v;
    return true;
}

bool ImportListFile(const std::filesystem::path& file, const ListImportOptions& options, ImportedObjectStore& store,
                    ExchangeCounts& counts) {
    counts = ExchangeCounts{};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::Trace("<ImportListFile> Cannot read " + file.string());
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    std::vector<std::string> lines;
    // Lines that hold no sentence of the family (blank ones aside): said in the result.
    int withoutSentence = 0;
    std::size_t start = 0;
    // A UTF-8 byte order mark is stepped over, so it does not become part of the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view raw(bytes.data() + start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line = DecodeLine(raw);
        // A sentence counts wherever it stands in its line: what comes before it goes.
        if (const std::size_t at = line.find(kSentenceFamily); at != std::string::npos) {
            // SentenceOf looks at the start of a line only, so the sentence is moved there.
            line.erase(0, at);
        } else if (!Trim(line).empty()) {
            ++withoutSentence;
        }
        // Lines without a sentence are kept as well. One standing among the points of an object
        // ends that object's run, and the points behind it are then read past.
        lines.push_back(std::move(line));
        start = end + 1;
    }
    ListImportOptions effective = options;
    // The options are copied because the file time is filled in here. The importer keeps a
    // reference to this copy, which therefore has to stay alive until the import is done.
    if (effective.fileTime == 0) effective.fileTime = FileTimeToMinute(file);
    ListImporter importer(std::move(lines), effective, store, counts);
    // One run reads either soundings or objects: with depths ticked, the object sentences of the
    // file are left alone.
    if (options.kinds.depths)
        importer.ImportDepths();
    else
        importer.ImportObjects();
    counts.errors += withoutSentence;
    return true;
}
