/*
 * Reads storm tracks from XML and answers where a storm is at a given time and which one is
 * nearest to a position. Load fetches the bytes and hands them to Parse, which validates them
 * against the embedded schema, converts attributes to numbers and UTC dates, and sorts each track
 * by time. PositionAt depends on that order when it interpolates between neighbouring points, and
 * Find runs it for each storm and compares great-circle angles. A single impossible value refuses
 * the whole document, so a returned set holds complete tracks.
 */
#include "platform/weatherengine/CycloneSet.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace weatherengine {

namespace {

constexpr std::string_view kSchema = R"XSD(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:element name="cyclones">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="cyclone" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="point" minOccurs="1" maxOccurs="unbounded">
                <xs:complexType>
                  <xs:attribute name="observation" type="xs:short"/>
                  <xs:attribute name="time" type="xs:dateTime" use="required"/>
                  <xs:attribute name="lat" type="xs:double" use="required"/>
                  <xs:attribute name="lon" type="xs:double" use="required"/>
                  <xs:attribute name="course" type="xs:double"/>
                  <xs:attribute name="speed" type="xs:double"/>
                  <xs:attribute name="wind" type="xs:double"/>
                  <xs:attribute name="gust" type="xs:double"/>
                </xs:complexType>
              </xs:element>
            </xs:sequence>
            <xs:attribute name="name" type="xs:string" use="required"/>
            <xs:attribute name="wmoHeader" type="xs:string"/>
            <xs:attribute name="category" type="xs:short"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)XSD";

// Installed as error handler so that libxml2 prints nothing; success is judged from return values
// alone.
void IgnoreErrorMutable(void*, xmlErrorPtr) {}

// The schema is parsed once; validation contexts are made per document.
xmlSchemaPtr SharedSchema() {
    // A function-local static is initialised once even when several threads arrive together. A
    // failed parse leaves null here for the rest of the run, which Parse reports as a missing
    // component.
    static xmlSchemaPtr schema = [] {
        xmlInitParser();
        xmlSchemaParserCtxtPtr pc = xmlSchemaNewMemParserCtxt(kSchema.data(), static_cast<int>(kSchema.size()));
        if (!pc) return static_cast<xmlSchemaPtr>(nullptr);
        xmlSchemaSetParserStructuredErrors(pc, IgnoreErrorMutable, nullptr);
        xmlSchemaPtr s = xmlSchemaParse(pc);
        xmlSchemaFreeParserCtxt(pc);
        return s;
    }();
    return schema;
}

// Tells an absent attribute (nullopt) from an empty one. xmlGetProp returns an allocated copy, so
// it has to be released with xmlFree after the text is taken over.
std::optional<std::string> Attr(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// xs:double text, already checked by the schema; INF and NaN are refused later.
std::optional<double> Number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = *text;
    // The schema type allows blanks around a number, but from_chars does not skip them. It refuses
    // a leading "+" too, hence the erase further down.
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    if (t == "INF") return HUGE_VAL;
    if (t == "-INF") return -HUGE_VAL;
    if (t == "NaN") return std::nan("");
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // A number too large for a double, such as 1e999, ends here as NaN and is refused by the
    // caller's finite check.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nan("");
    return v;
}

// An xs:short value; nullopt when absent.
std::optional<std::int16_t> Short(const std::optional<std::string>& text) {
    const auto v = Number(text);
    if (!v || !std::isfinite(*v) || *v < -32768 || *v > 32767) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

// xs:dateTime ("2026-12-13T06:00:00", optional fraction, "Z" or "+hh:mm") to UTC.
std::optional<double> DateTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    // %n stores how many characters were read but does not count as a conversion, so a full match
    // returns 6.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6) return std::nullopt;
    if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || s > 60)
        return std::nullopt;
    const char* rest = text.c_str() + consumed;
    double fraction = 0.0;
    if (*rest == '.') {
        const char* start = rest;
        ++rest;
        while (*rest >= '0' && *rest <= '9') ++rest;
        fraction = std::strtod(std::string(start, rest).c_str(), nullptr);
    }
    // Without an offset the time is taken as UTC. An offset is subtracted: 06:00 at "+02:00" gives
    // 120 minutes, which moves the result back to 04:00 UTC.
    double offsetMinutes = 0.0;
    if (*rest == '+' || *rest == '-') {
        int oh = 0, om = 0;
        if (std::sscanf(rest + 1, "%d:%d", &oh, &om) != 2) return std::nullopt;
        offsetMinutes = (*rest == '-' ? -1.0 : 1.0) * (oh * 60 + om);
    }
    return OleDateFromCalendar(y, mo, d, h, mi, s) + (fraction - offsetMinutes * 60.0) / 86400.0;
}

// Haversine formula, which stays accurate for small angles. Rounding can push the root slightly
// above 1, where asin would return NaN, hence the min.
double AngleDegrees(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180.0;
    const double a = std::sin((lat2 - lat1) * r / 2), b = std::sin((lon2 - lon1) * r / 2);
    const double h = a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b;
    return 2.0 * std::asin(std::min(1.0, std::sqrt(h))) / r;
}

// Result lies in [-180, 180): 190 becomes -170, -190 becomes 170 and 180 becomes -180. Also used
// on differences, where it yields the shorter way round.
double WrapLongitude(double lon) {
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0) l += 360.0;
    return l - 180.0;
}

}  // namespace

std::string_view CycloneSet::Schema() { return kSchema; }

std::shared_ptr<const CycloneSet> CycloneSet::Load(const std::filesystem::path& path, HRESULT* result) {
    HRESULT dummy = S_OK;
    HRESULT& hr = result ? *result : dummy;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        hr = WE_E_FILE_NOT_FOUND;
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as a stream can succeed on POSIX systems, so the stream state alone does
    // not settle this.
    if (!in || std::filesystem::is_directory(path, ec)) {
        hr = WE_E_NO_ACCESS;
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), result);
}

std::shared_ptr<const CycloneSet> CycloneSet::Parse(std::string_view text, HRESULT* result) {
    HRESULT dummy = S_OK;
    HRESULT& hr = result ? *result : dummy;
    // Set up front so that the early returns below report a format error without repeating it.
    hr = WE_E_CYCLONE_FORMAT;
    xmlSchemaPtr schema = SharedSchema();
    // The size limit also keeps the later cast of the length to int in range.
    if (!schema || text.size() > 64u * 1024u * 1024u) {
        if (!schema) hr = WE_E_NO_COMPONENT;
        return nullptr;
    }
    // No network, no external DTD, no entity substitution: the file is data, not a program.
    xmlParserCtxtPtr pctx = xmlNewParserCtxt();
    if (!pctx) return nullptr;
    xmlDocPtr doc = xmlCtxtReadMemory(pctx, text.data(), static_cast<int>(text.size()), "cyclones.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeParserCtxt(pctx);
    if (!doc) return nullptr;
    // The document lives on after its parser context is freed; from here on this guard releases it
    // on each return path.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> docGuard(doc, xmlFreeDoc);
    // A document type declaration has no place in our files; refusing it keeps entity
    // definitions (and their expansion) out altogether.
    if (doc->intSubset || doc->extSubset) return nullptr;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) return nullptr;
    xmlSchemaSetValidStructuredErrors(vctx, IgnoreErrorMutable, nullptr);
    // Zero means valid; positive values are schema errors and negative ones internal failures, and
    // both refuse the document.
    const int valid = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    if (valid != 0) return nullptr;

    auto set = std::make_shared<CycloneSet>();
    bool impossible = false;
    // Seeds for the running minimum and maximum, which relies on kNoValue lying above any real
    // date.
    double first = kNoValue, last = -kNoValue;
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        Cyclone storm;
        storm.name = Attr(c, "name").value_or("");
        storm.wmoHeader = Attr(c, "wmoHeader").value_or("");
        storm.category = Short(Attr(c, "category"));
        for (xmlNodePtr p = c->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) continue;
            CyclonePoint pt;
            pt.observation = Short(Attr(p, "observation")).value_or(0);
            const auto time = DateTime(Attr(p, "time").value_or(""));
            const auto lat = Number(Attr(p, "lat"));
            const auto lon = Number(Attr(p, "lon"));
            pt.course = Number(Attr(p, "course"));
            pt.speed = Number(Attr(p, "speed"));
            pt.wind = Number(Attr(p, "wind"));
            pt.gust = Number(Attr(p, "gust"));
            auto nonNegative = [](const std::optional<double>& v) { return !v || (std::isfinite(*v) && *v >= 0); };
            // Finite checks come before the range checks because comparisons with NaN are false
            // and would let it pass. Longitudes may follow either convention: 200 is accepted and
            // stored as -160.
            if (!time || !lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon) || std::fabs(*lat) > 90.0 ||
                *lon < -180.0 || *lon > 360.0 || !nonNegative(pt.speed) || !nonNegative(pt.wind) ||
                !nonNegative(pt.gust) ||
                (pt.course && (!std::isfinite(*pt.course) || *pt.course < 0.0 || *pt.course >= 360.0))) {
                impossible = true;
                continue;
            }
            pt.time = *time;
            pt.latitude = *lat;
            pt.longitude = WrapLongitude(*lon);
            first = std::min(first, pt.time);
            last = std::max(last, pt.time);
            storm.points.push_back(pt);
        }
        // Points with equal times keep their order in the document.
        std::stable_sort(storm.points.begin(), storm.points.end(),
                         [](const CyclonePoint& a, const CyclonePoint& b) { return a.time < b.time; });
        set->storms_.push_back(std::move(storm));
    }
    if (impossible) {
        hr = WE_E_CYCLONE_VALUES;
        return nullptr;
    }
    if (set->storms_.empty()) {
        hr = WE_S_NO_CYCLONES;
        return nullptr;
    }
    // Both times are real by now: the schema demands a point in each storm, and a skipped point
    // would have refused the document above.
    set->first_ = first;
    set->last_ = last;
    hr = S_OK;
    return set;
}

std::optional<CyclonePoint> CycloneSet::PositionAt(const Cyclone& storm, double utc) {
    const auto& pts = storm.points;
    constexpr double eps = 1e-7;
    if (pts.empty() || utc < pts.front().time - eps || utc > pts.back().time + eps) return std::nullopt;
    // Ends at the last point not later than utc, with eps (about 9 ms) of tolerance. Among points
    // of equal time the last one is taken.
    size_t k = 0;
    while (k + 1 < pts.size() && pts[k + 1].time <= utc + eps) ++k;
    // At a recorded time the point is returned as it was read, with its own observation code. A
    // storm with a single point ends here too.
    if (std::fabs(pts[k].time - utc) <= eps || k + 1 >= pts.size()) return pts[k];
    const CyclonePoint& a = pts[k];
    const CyclonePoint& b = pts[k + 1];
    // The divisor is positive, since the loop stopped because b is later than utc plus eps.
    const double w = (utc - a.time) / (b.time - a.time);
    CyclonePoint p;
    p.observation = 4;
    p.time = utc;
    p.latitude = a.latitude + (b.latitude - a.latitude) * w;
    // Goes the shorter way across the date line: from 179 to -179 the difference of -358 wraps to
    // 2, so halfway is 180, stored as -180.
    p.longitude = WrapLongitude(a.longitude + WrapLongitude(b.longitude - a.longitude) * w);
    // When just one neighbour has the value it is used unchanged rather than dropped.
    auto mix = [&](const std::optional<double>& x, const std::optional<double>& y) -> std::optional<double> {
        if (x && y) return *x + (*y - *x) * w;
        return x ? x : y;
    };
    p.speed = mix(a.speed, b.speed);
    p.wind = mix(a.wind, b.wind);
    p.gust = mix(a.gust, b.gust);
    if (a.course && b.course) {
        // Turns through the smaller angle: from 350 to 10 the difference wraps to 20, so halfway
        // the course is 0 and not 180.
        const double d = WrapLongitude(*b.course - *a.course);
        double c = std::fmod(*a.course + d * w + 360.0, 360.0);
        p.course = c;
    } else {
        p.course = a.course ? a.course : b.course;
    }
    return p;
}

// The limit shrinks to the best distance so far. A storm exactly at the radius counts, and on a
// tie the later one in the list wins. The result points into storms_, so the set has to outlive
// it.
std::optional<CycloneFix> CycloneSet::Find(double utc, double lat, double lon, double radius) const {
    std::optional<CycloneFix> best;
    double bestDistance = radius;
    for (const auto& storm : storms_) {
        const auto p = PositionAt(storm, utc);
        if (!p) continue;
        const double d = AngleDegrees(lat, lon, p->latitude, p->longitude);
        if (d <= bestDistance) {
            bestDistance = d;
            best = CycloneFix{&storm, *p};
        }
    }
    return best;
}

}  // namespace weatherengine
