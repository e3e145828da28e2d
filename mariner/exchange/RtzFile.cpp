/*
 * Converts stored routes to and from RTZ route files, and picks the newest stored route. Export
 * resolves the defaults held in a route's first point and streams the XML. Import parses the whole
 * file into waypoint records first, and only then builds a route, cuts it if it is too long and
 * hands the parts to the store. The two sides place legs differently: in the file a leg belongs to
 * the waypoint it arrives at, in the store its values sit in the point it leaves, so both
 * directions shift legs by one. A stored 0 means "use the route default", and both directions keep
 * to that.
 */
#include "mariner/exchange/RtzFile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

#include "mariner/MarinerObjectStore.h"
#include "mariner/StoredRoutes.h"
#include "mariner/exchange/ListFile.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace {

// Used for writing only: the import compares local element names, so a file with another namespace
// is read too.
constexpr const char* kRtzNamespace = "http://www.cirm.org/RTZ/1/0";

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Stored hundredths as file text: 25 becomes "0.25".
QString Hundredths(int v) { return QString::number(v / 100.0, 'f', 2); }
// Stored tenths as file text: 125 becomes "12.5".
QString Tenths(int v) { return QString::number(v / 10.0, 'f', 1); }

// Rounds, then clamps before the cast, because converting an out-of-range double to an integer is
// undefined. With factor 100, 0.25 gives 25 and 700 gives 65535. Callers pass finite values only;
// NaN would go through the clamp.
std::uint16_t Scaled(double value, double factor) {
    const double v = std::round(value * factor);
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// A route point's value, or the route default where it holds 0.
int Effective(std::uint16_t own, int fallback) { return own != 0 ? own : fallback; }

struct RtzLeg {
    bool present = false;
    double xtd = -1.0;  // NM, the wider of port and starboard; -1 none
    double speed = -1.0;
    bool greatCircle = false;
};

// A waypoint as the file gives it, in file units. A negative radius means the file had none, so
// that a given 0 can be told from a missing value.
struct RtzWaypoint {
    double lat = 0.0;
    double lon = 0.0;
    bool positioned = false;
    double radius = -1.0;
    std::string name;
    RtzLeg leg;
};

// Expects the reader on the leg's start tag and leaves it on the matching end tag, as the loop in
// ReadWaypoint needs.
RtzLeg ReadLeg(QXmlStreamReader& r) {
    RtzLeg leg;
    leg.present = true;
    const QXmlStreamAttributes a = r.attributes();
    bool ok = false;
    // "portXTD" is what files written before the RTZ names were used carry.
    for (const char* side : {"portsideXTD", "portXTD", "starboardXTD"}) {
        const double v = a.value(QLatin1String(side)).toDouble(&ok);
        // The store has one lane value for both sides, so the wider one wins: port 0.10 and
        // starboard 0.25 give 0.25. Starting from -1 keeps "none" when no side is usable.
        if (ok && std::isfinite(v) && v >= 0.0) leg.xtd = std::max(leg.xtd, v);
    }
    const double speed = a.value(QLatin1String("speedMax")).toDouble(&ok);
    if (ok && std::isfinite(speed) && speed >= 0.0) leg.speed = speed;
    leg.greatCircle = a.value(QLatin1String("geometryType")) == u"Orthodrome";
    r.skipCurrentElement();
    return leg;
}

// Also reads defaultWaypoint, which has the same radius and leg but needs no position. Each child
// must be consumed to its end tag, or readNextStartElement would descend into it and lose the
// level.
RtzWaypoint ReadWaypoint(QXmlStreamReader& r) {
    RtzWaypoint w;
    bool ok = false;
    const double radius = r.attributes().value(QLatin1String("radius")).toDouble(&ok);
    if (ok && std::isfinite(radius) && radius >= 0.0) w.radius = radius;
    w.name = r.attributes().value(QLatin1String("name")).toString().toStdString();
    while (r.readNextStartElement()) {
        if (r.name() == u"position") {
            bool okLat = false, okLon = false;
            w.lat = r.attributes().value(QLatin1String("lat")).toDouble(&okLat);
            w.lon = r.attributes().value(QLatin1String("lon")).toDouble(&okLon);
            w.positioned = okLat && okLon && std::isfinite(w.lat) && std::isfinite(w.lon) && std::fabs(w.lat) <= 90.0 &&
                           std::fabs(w.lon) <= 180.0;
            r.skipCurrentElement();
        } else if (r.name() == u"leg") {
            w.leg = ReadLeg(r);
        } else {
            r.skipCurrentElement();
        }
    }
    return w;
}

}  // namespace

// Walks the type-and-id index from the first route until the type changes. Returns 0 when no route
// is dated at or after `since`; of routes with equal times, the one met last wins.
std::uint32_t NewestRouteId(MarinerObjectStore& store, std::uint32_t since) {
    ExchangeKinds routes;
    routes.routes = true;
    std::uint32_t id = 0, newest = 0;
    ctree::KeyedFile& ids = store.IdFile();
    MarinerObjectHeader h{};
    for (int rc = ids.FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(kObjectRoute, 0), &h, sizeof h);
         rc == ctree::kOk && h.type == kObjectRoute; rc = ids.Next(kIdByTypeIndex, &h, sizeof h)) {
        if (h.time >= since && (id == 0 || h.time >= newest)) {
            id = h.id;
            newest = h.time;
        }
    }
    return id;
}

bool WriteRtzFile(MarinerObjectStore& store, std::uint32_t routeId, const std::filesystem::path& file) {
    MarinerObjectHeader header{};
    if (!store.ReadHeader(routeId, header) || header.type != kObjectRoute) {
        platform::Trace("<WriteRtzFile> No route " + std::to_string(routeId));
        return false;
    }
    std::vector<MarinerObjectPoint> points;
    // Numbers from kFirstExtraPointNumber up are not waypoints of the track line and would
    // otherwise be written as such.
    for (const MarinerObjectPoint& p : store.ReadPoints(routeId))
        if (p.number < kFirstExtraPointNumber) points.push_back(p);
    RouteListDefaults d;
    if (!points.empty()) {
        // The first point carries the route's defaults; where it holds 0, the RouteListDefaults
        // value stays.
        const MarinerObjectPoint& first = points.front();
        d.lane = Effective(first.values[kRouteDefaultLane], d.lane);
        d.turnRadius = Effective(first.values[kRouteTurnRadius], d.turnRadius);
        d.speed = Effective(first.values[kRouteDefaultSpeed], d.speed);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an earlier file untouched.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) {
        platform::Trace("<WriteRtzFile> Cannot write " + file.string());
        return false;
    }
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("route");
    w.writeDefaultNamespace(kRtzNamespace);
    w.writeAttribute("version", "1.0");
    // An empty element stays open for attributes until the next element is written and takes no
    // writeEndElement; the end calls below close only the elements begun with writeStartElement.
    w.writeEmptyElement("routeInfo");
    std::string name = HeaderName(header);
    if (name.empty()) name = "Route " + std::to_string(routeId);
    w.writeAttribute("routeName", Q(name));
    w.writeStartElement("waypoints");
    w.writeStartElement("defaultWaypoint");
    w.writeAttribute("radius", Hundredths(d.turnRadius));
    w.writeEmptyElement("leg");
    w.writeAttribute("portsideXTD", Hundredths(d.lane));
    w.writeAttribute("starboardXTD", Hundredths(d.lane));
    w.writeAttribute("speedMax", Tenths(d.speed));
    w.writeEndElement();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MarinerObjectPoint& p = points[i];
        w.writeStartElement("waypoint");
        // The id counts written waypoints from 1, while the text is looked up by the stored point
        // number.
        w.writeAttribute("id", QString::number(i + 1));
        const std::string text = store.ReadText(routeId, p.number);
        if (!text.empty()) w.writeAttribute("name", Q(text));
        // The first point's turn-radius field is the route's default.
        w.writeAttribute("radius",
                         Hundredths(i == 0 ? d.turnRadius : Effective(p.values[kRouteTurnRadius], d.turnRadius)));
        w.writeEmptyElement("position");
        // Positions are stored in 1/600000 degree, about 0.0000017, so seven decimals are fine
        // enough for an import to round back to the same unit.
        w.writeAttribute("lat", QString::number(p.lat / 600000.0, 'f', 7));
        w.writeAttribute("lon", QString::number(p.lon / 600000.0, 'f', 7));
        if (i > 0) {
            // The leg arriving here starts at the previous point, whose values describe it.
            const MarinerObjectPoint& from = points[i - 1];
            const int lane = Effective(from.values[kRouteLane], d.lane);
            w.writeEmptyElement("leg");
            w.writeAttribute("starboardXTD", Hundredths(lane));
            w.writeAttribute("portsideXTD", Hundredths(lane));
            // Only the low byte holds the leg type; 1 is a great circle, anything else is written
            // as a rhumb line.
            w.writeAttribute("geometryType", (from.values[kRouteLegType] & 0xFF) == 1 ? "Orthodrome" : "Loxodrome");
            w.writeAttribute("speedMax", Tenths(Effective(from.values[kRouteSpeed], d.speed)));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // After a write error commit() is not reached, and the temporary file is discarded when `out`
    // is destroyed.
    if (w.hasError() || !out.commit()) {
        platform::Trace("<WriteRtzFile> Writing failed: " + file.string());
        return false;
    }
    return true;
}

bool ImportRtzFile(const std::filesystem::path& file, const ExchangeKinds& kinds, ImportedObjectStore& store,
                   ExchangeCounts& counts, std::string* error) {
    // Cleared before anything can fail, so the caller never sees counts of an earlier run.
    counts = ExchangeCounts{};
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        if (error != nullptr) *error = "cannot read " + file.string();
        return false;
    }
    QXmlStreamReader r(&in);
    std::string name;
    RtzWaypoint defaults;
    std::vector<RtzWaypoint> waypoints;
    if (r.readNextStartElement() && r.name() == u"route") {
        while (r.readNextStartElement()) {
            if (r.name() == u"routeInfo") {
                name = r.attributes().value(QLatin1String("routeName")).toString().toStdString();
                r.skipCurrentElement();
            } else if (r.name() == u"waypoints") {
                while (r.readNextStartElement()) {
                    if (r.name() == u"defaultWaypoint")
                        defaults = ReadWaypoint(r);
                    else if (r.name() == u"waypoint")
                        waypoints.push_back(ReadWaypoint(r));
                    else
                        r.skipCurrentElement();
                }
            } else {
                r.skipCurrentElement();
            }
        }
        while (!r.atEnd() && !r.hasError()) r.readNext();
    } else if (!r.hasError()) {
        r.raiseError(QStringLiteral("no route element"));
    }
    // The reading loops simply stop at an XML error, so it is caught here, before anything is
    // stored. The rest of the document was read as well, so damage after the route element also
    // refuses the file.
    if (r.hasError()) {
        const std::string why = r.errorString().toStdString() + " at line " + std::to_string(r.lineNumber());
        platform::Trace("<ImportRtzFile> " + file.string() + ": " + why);
        if (error != nullptr) *error = why;
        return false;
    }
    // The file is still checked in full when routes are not ticked; it then succeeds with zero
    // counts.
    if (!kinds.routes) return true;

    RouteListDefaults d;
    if (defaults.radius >= 0.0) d.turnRadius = Scaled(defaults.radius, 100.0);
    if (defaults.leg.xtd >= 0.0) d.lane = Scaled(defaults.leg.xtd, 100.0);
    if (defaults.leg.speed >= 0.0) d.speed = Scaled(defaults.leg.speed, 10.0);
    ExchangeObject o;
    o.header.type = kObjectRoute;
    o.header.colour = kRouteColourOrdinary;
    // The route is dated by the file's modification time, which the store's time rule compares
    // with a stored version.
    o.header.time = FileTimeToMinute(file);
    platform::CopyToSlot(o.header.name, sizeof o.header.name, name);
    // A value equal to the route's default is stored as 0: "use the default".
    auto own = [](std::uint16_t value, int fallback) {
        // With a default speed of 120, a leg of 12.0 scales to 120 and is stored as 0; 12.5 is
        // stored as 125.
        return static_cast<std::uint16_t>(value == fallback ? 0 : value);
    };
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const RtzWaypoint& w = waypoints[i];
        if (!w.positioned) {
            // One bad waypoint costs only itself; the others are still imported.
            ++counts.errors;
            continue;
        }
        MarinerObjectPoint p{};
        // Numbered by the points kept, so a dropped waypoint leaves no gap.
        p.number = static_cast<std::uint16_t>(o.points.size() + 1);
        p.lat = static_cast<std::int32_t>(std::llround(w.lat * 600000.0));
        p.lon = static_cast<std::int32_t>(std::llround(w.lon * 600000.0));
        // The leg leaving this waypoint is the next waypoint's.
        const RtzLeg next = i + 1 < waypoints.size() ? waypoints[i + 1].leg : RtzLeg{};
        if (next.xtd >= 0.0) p.values[kRouteLane] = own(Scaled(next.xtd, 100.0), d.lane);
        if (next.speed >= 0.0) p.values[kRouteSpeed] = own(Scaled(next.speed, 10.0), d.speed);
        if (next.greatCircle) p.values[kRouteLegType] = 1;
        if (o.points.empty()) {
            // The defaults go in as they are, not through `own`, since they are what a 0 elsewhere
            // refers to. The turn-radius field is taken by the default here, so the first
            // waypoint's own radius is not kept.
            p.values[kRouteDefaultLane] = static_cast<std::uint16_t>(d.lane);
            p.values[kRouteTurnRadius] = static_cast<std::uint16_t>(d.turnRadius);
            p.values[kRouteDefaultSpeed] = static_cast<std::uint16_t>(d.speed);
        } else if (w.radius >= 0.0) {
            p.values[kRouteTurnRadius] = own(Scaled(w.radius, 100.0), d.turnRadius);
        }
        if (!w.name.empty()) o.pointTexts[p.number] = w.name;
        o.points.push_back(p);
    }
    // Nothing usable is no failure: the file was read, and `counts.errors` tells how many
    // waypoints were dropped.
    if (o.points.empty()) return true;
    // A route of more waypoints than the store holds is kept in parts (said in the notes).
    for (ExchangeObject& part : SplitExchangeObject(std::move(o), counts))
        if (StoreExchangeObject(store, part, kObjectRoute)) CountObject(counts, kObjectRoute);
    // True means the file was read, not that a route was stored; `counts.routes` counts the stored
    // parts, and the store object keeps its own tallies of those present, refused or failed.
    return true;
}
