/*
 * Writes the store's symbols, routes, tracks and lines as a GPX 1.1 file and reads such files back
 * into a store. Export fetches the objects first, then streams them in three passes into a
 * QSaveFile, which replaces the target only on commit. Import has two steps: Read parses the file
 * and queues finished objects in memory, and StoreAll writes them once the parser has reported no
 * error. Lines and areas have no GPX element of their own, so they travel as trk elements told
 * apart by their type text. A time of 0 means that none is known.
 */
#include "mariner/exchange/GpxFile.h"

#include <QDateTime>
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

constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Seven decimals are enough to get the same unit back: 30000001 units become 50.0000017 degrees,
// and StoreUnits rounds 30000001.02 to 30000001 again.
QString Degrees(std::int32_t storeUnits) { return QString::number(storeUnits / 600000.0, 'f', 7); }

void WritePosition(QXmlStreamWriter& w, std::int32_t lat, std::int32_t lon) {
    w.writeAttribute("lat", Degrees(lat));
    w.writeAttribute("lon", Degrees(lon));
}

void WriteCommon(QXmlStreamWriter& w, const ExchangeObject& o) {
    const std::string name = HeaderName(o.header);
    if (!name.empty()) w.writeTextElement("name", Q(name));
    if (!o.text.empty()) w.writeTextElement("desc", Q(o.text));
}

// Looks at the first point only, so an imported area must carry the mark there at least; an object
// without points is no area.
bool IsArea(const ExchangeObject& o) {
    return !o.points.empty() && o.points.front().values[kLineClosedValue] == kLineClosedMark;
}

// Expects degrees already checked by ReadPoint: 180 degrees give 108000000 units, which fits 32
// bits, while an unchecked value might not.
std::int32_t StoreUnits(double degrees) { return static_cast<std::int32_t>(std::llround(degrees * 600000.0)); }

// One "wpt", "rtept" or "trkpt" as read.
struct GpxPoint {
    double lat = 0.0;
    double lon = 0.0;
    bool valid = false;
    std::uint32_t time = 0;
    std::string name;
    std::string desc;
    std::string sym;
};

// Reads the element the reader stands on (its start) to its end, taking position,
// time, name, desc and sym.
GpxPoint ReadPoint(QXmlStreamReader& r) {
    GpxPoint p;
    bool okLat = false, okLon = false;
    p.lat = r.attributes().value("lat").toDouble(&okLat);
    p.lon = r.attributes().value("lon").toDouble(&okLon);
    p.valid = okLat && okLon && std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90.0 &&
              std::fabs(p.lon) <= 180.0;
    // Runs for invalid points too: the reader must stand on the element's end when the caller goes
    // on to the next sibling. Unknown children are skipped whole, so a name nested inside
    // extensions is not taken for the point's own.
    while (r.readNextStartElement()) {
        const QStringView n = r.name();
        if (n == u"time")
            p.time = ParseIsoTime(r.readElementText().toStdString());
        else if (n == u"name")
            p.name = r.readElementText().toStdString();
        else if (n == u"desc")
            p.desc = r.readElementText().toStdString();
        else if (n == u"sym")
            p.sym = r.readElementText().toStdString();
        else
            r.skipCurrentElement();
    }
    return p;
}

// Turns the elements under the gpx root into queued objects. Read must come first and StoreAll
// only after the caller has found the reader free of errors. It holds references to the kinds,
// store and counts, which must outlive it.
class GpxImporter {
public:
    GpxImporter(const ExchangeKinds& kinds, ImportedObjectStore& store, ExchangeCounts& counts, std::uint32_t fileTime)
        : kinds_(kinds), store_(store), counts_(counts), fileTime_(fileTime) {}

    void Read(QXmlStreamReader& r) {
        if (!r.readNextStartElement() || r.name() != u"gpx") {
            // An error the parser has already raised keeps its own message; only a well-formed
            // file with another root gets this one.
            if (!r.hasError()) r.raiseError(QStringLiteral("no gpx element"));
            return;
        }
        while (r.readNextStartElement()) {
            const QStringView n = r.name();
            if (n == u"wpt")
                Waypoint(r);
            else if (n == u"rte")
                Route(r);
            else if (n == u"trk")
                Track(r);
            else
                r.skipCurrentElement();
        }
        // Whatever follows the root must still be well-formed.
        while (!r.atEnd() && !r.hasError()) r.readNext();
    }

private:
    MarinerObjectPoint Point(const GpxPoint& p, int number) {
        MarinerObjectPoint point{};
        point.number = static_cast<std::uint16_t>(number);
        point.lat = StoreUnits(p.lat);
        point.lon = StoreUnits(p.lon);
        point.time = p.time;
        return point;
    }

    // Objects are stored once the whole file has been read: a damaged file stores nothing.
    // An object the store cannot hold whole is kept in parts (said in the counts' notes).
    void Store(ExchangeObject& o, int idClass) {
        // The object is moved from here, so callers fill in everything, name and time included,
        // before calling Store.
        for (ExchangeObject& part : SplitExchangeObject(std::move(o), counts_))
            pending_.emplace_back(std::move(part), idClass);
    }

public:
    void StoreAll() {
        // Only objects the store accepted are counted, and a split object counts once for each
        // stored part.
        for (auto& [o, idClass] : pending_)
            if (StoreExchangeObject(store_, o, idClass)) CountObject(counts_, o.header.type);
        pending_.clear();
    }

private:
    void Waypoint(QXmlStreamReader& r) {
        // The point is read before the kind is checked, because the reader has to leave the
        // element either way. An unwanted waypoint then returns before its validity is looked at
        // and adds no error.
        const GpxPoint p = ReadPoint(r);
        if (!kinds_.symbols) return;
        if (!p.valid) {
            ++counts_.errors;
            return;
        }
        ExchangeObject o;
        o.header.type = kObjectSymbol;
        o.header.startLat = StoreUnits(p.lat);
        o.header.startLon = StoreUnits(p.lon);
        o.header.time = p.time != 0 ? p.time : fileTime_;
        o.header.colour = 6;
        bool numeric = false;
        const int code = QString::fromStdString(p.sym).toInt(&numeric);
        // The symbol code travels in the header's count, written by the export as sym. A numeric
        // sym from 1 to 999 is kept, so "12" gives 12; a text such as "Anchor", or "1000", gives
        // symbol 1.
        o.header.count = static_cast<std::uint16_t>(numeric && code > 0 && code < 1000 ? code : 1);
        platform::CopyToSlot(o.header.name, sizeof o.header.name, p.name);
        o.text = p.desc;
        Store(o, kIdClassImported);
    }

    void Route(QXmlStreamReader& r) {
        ExchangeObject o;
        // A GPX route point has a place and a name, no leg values (those of the first
        // point are the program's defaults).
        o.carriedValues = 0;
        o.header.type = kObjectRoute;
        o.header.colour = kRouteColourOrdinary;
        std::string name;
        while (r.readNextStartElement()) {
            const QStringView n = r.name();
            if (n == u"name") {
                name = r.readElementText().toStdString();
            } else if (n == u"desc") {
                o.text = r.readElementText().toStdString();
            } else if (n == u"rtept") {
                const GpxPoint p = ReadPoint(r);
                if (!p.valid) {
                    ++counts_.errors;
                    continue;
                }
                if (o.points.size() >= kMaxObjectPoints) {
                    ++counts_.errors;  // numbered beyond what a point number holds
                    continue;
                }
                // Numbers follow the accepted points, not the elements read: with a bad second
                // rtept, the third one becomes point 2 and no gap arises.
                MarinerObjectPoint point = Point(p, static_cast<int>(o.points.size()) + 1);
                if (o.points.empty()) {
                    const RouteListDefaults d;
                    point.values[kRouteDefaultLane] = static_cast<std::uint16_t>(d.lane);
                    point.values[kRouteTurnRadius] = static_cast<std::uint16_t>(d.turnRadius);
                    point.values[kRouteDefaultSpeed] = static_cast<std::uint16_t>(d.speed);
                }
                // Keyed by point number, the same key under which the export looks up the name of
                // an rtept.
                if (!p.name.empty()) o.pointTexts[point.number] = p.name;
                if (o.header.time == 0) o.header.time = p.time;
                o.points.push_back(point);
            } else {
                r.skipCurrentElement();
            }
        }
        // Tested only after the loop, so that the whole element has been consumed. Bad points of
        // an unwanted route have therefore already been counted as errors.
        if (!kinds_.routes || o.points.empty()) return;
        platform::CopyToSlot(o.header.name, sizeof o.header.name, name);
        if (o.header.time == 0) o.header.time = fileTime_;
        Store(o, kObjectRoute);
    }

    void Track(QXmlStreamReader& r) {
        ExchangeObject o;
        // A track point has a place and a time; a line or area only whether it is closed.
        o.carriedValues = 0;
        std::string name, type;
        while (r.readNextStartElement()) {
            const QStringView n = r.name();
            if (n == u"name") {
                name = r.readElementText().toStdString();
            } else if (n == u"desc") {
                o.text = r.readElementText().toStdString();
            } else if (n == u"type") {
                type = r.readElementText().toStdString();
            } else if (n == u"trkseg") {
                // All segments of a trk are joined into one object with running numbers: segments
                // of three and two points give points 1 to 5, and the break between them is not
                // kept.
                while (r.readNextStartElement()) {
                    if (r.name() != u"trkpt") {
                        r.skipCurrentElement();
                        continue;
                    }
                    const GpxPoint p = ReadPoint(r);
                    if (!p.valid) {
                        ++counts_.errors;
                        continue;
                    }
                    if (o.header.time == 0) o.header.time = p.time;
                    o.points.push_back(Point(p, static_cast<int>(o.points.size()) + 1));
                }
            } else {
                r.skipCurrentElement();
            }
        }
        // Decided after the loop, since the whole element has then been read wherever type stood
        // in it. These are the exact words the export writes; any other type, or none, makes a
        // track.
        const bool line = type == "line" || type == "area";
        if (!(line ? kinds_.lines : kinds_.tracks) || o.points.empty()) return;
        o.header.type = line ? kObjectLine : kObjectTrack;
        // Lines in blue (areas filled), tracks in red: colours that mark no danger.
        o.header.colour = line ? (type == "area" ? 12 : 2) : 1;
        if (line) o.carriedValues = 1u << kLineClosedValue;
        if (type == "area")
            for (MarinerObjectPoint& p : o.points) p.values[kLineClosedValue] = kLineClosedMark;
        // Must follow the loop above, where the header has already taken its time from the first
        // timed point.
        if (line)
            for (MarinerObjectPoint& p : o.points) p.time = 0;
        platform::CopyToSlot(o.header.name, sizeof o.header.name, name);
        if (o.header.time == 0) o.header.time = fileTime_;
        Store(o, kIdClassImported);
    }

    const ExchangeKinds& kinds_;
    ImportedObjectStore& store_;
    ExchangeCounts& counts_;
    std::uint32_t fileTime_;
    // Each object waits here with the id class it is to be stored under; routes use their object
    // type as that class.
    std::vector<std::pair<ExchangeObject, int>> pending_;
};

}  // namespace

// The UTC time spec gives the text a trailing Z: 86400 becomes 1970-01-02T00:00:00Z.
std::string IsoTime(std::uint32_t unixTime) {
    return QDateTime::fromSecsSinceEpoch(unixTime, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Returns 0 for unreadable text and for times outside the unsigned 32-bit range, which callers
// treat as no time. Fractions of a second are dropped, and a text without a zone is read as local
// time.
std::uint32_t ParseIsoTime(const std::string& text) {
    const QDateTime t = QDateTime::fromString(QString::fromStdString(text).trimmed(), Qt::ISODateWithMs);
    if (!t.isValid()) return 0;
    const qint64 s = t.toSecsSinceEpoch();
    return s > 0 && s < 4294967296LL ? static_cast<std::uint32_t>(s) : 0;
}

bool WriteGpxFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                  std::uint32_t since, ExchangeCounts& counts) {
    counts = ExchangeCounts{};
    const std::vector<ExchangeObject> objects = ReadExchangeObjects(store, kinds, since);
    // Data goes to a temporary file first, so leaving this function without a successful commit
    // keeps an existing file as it was.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) {
        platform::Trace("<WriteGpxFile> Cannot write " + file.string());
        return false;
    }
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement("gpx");
    // Namespace and attributes belong to the start tag just opened, so they must be written before
    // the first child element.
    w.writeDefaultNamespace(kGpxNamespace);
    w.writeAttribute("version", "1.1");
    w.writeAttribute("creator", "zavivu");
    // The schema's order: waypoints, routes, tracks.
    for (const ExchangeObject& o : objects) {
        if (o.header.type != kObjectSymbol) continue;
        w.writeStartElement("wpt");
        WritePosition(w, o.header.startLat, o.header.startLon);
        if (o.header.time != 0) w.writeTextElement("time", Q(IsoTime(o.header.time)));
        WriteCommon(w, o);
        w.writeTextElement("sym", QString::number(o.header.count));
        w.writeEndElement();
        ++counts.symbols;
    }
    for (const ExchangeObject& o : objects) {
        if (o.header.type != kObjectRoute) continue;
        w.writeStartElement("rte");
        WriteCommon(w, o);
        for (const MarinerObjectPoint& p : o.points) {
            if (p.number >= kFirstExtraPointNumber) continue;  // critical points have no GPX form
            w.writeStartElement("rtept");
            WritePosition(w, p.lat, p.lon);
            const auto text = o.pointTexts.find(p.number);
            if (text != o.pointTexts.end()) w.writeTextElement("name", Q(text->second));
            w.writeEndElement();
        }
        w.writeEndElement();
        ++counts.routes;
    }
    for (const ExchangeObject& o : objects) {
        if (o.header.type != kObjectTrack && o.header.type != kObjectLine) continue;
        w.writeStartElement("trk");
        WriteCommon(w, o);
        // Without this text the import would take the line for a track. The schema wants type
        // before trkseg.
        if (o.header.type == kObjectLine) w.writeTextElement("type", IsArea(o) ? "area" : "line");
        w.writeStartElement("trkseg");
        for (const MarinerObjectPoint& p : o.points) {
            w.writeStartElement("trkpt");
            WritePosition(w, p.lat, p.lon);
            if (o.header.type == kObjectTrack && p.time != 0) w.writeTextElement("time", Q(IsoTime(p.time)));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        ++(o.header.type == kObjectTrack ? counts.tracks : counts.lines);
    }
    w.writeEndElement();
    w.writeEndDocument();
    // A writer error skips the commit, so a half-written document never replaces the target.
    if (w.hasError() || !out.commit()) {
        platform::Trace("<WriteGpxFile> Writing failed: " + file.string());
        return false;
    }
    return true;
}

bool ImportGpxFile(const std::filesystem::path& file, const ExchangeKinds& kinds, ImportedObjectStore& store,
                   ExchangeCounts& counts, std::string* error) {
    counts = ExchangeCounts{};
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        if (error != nullptr) *error = "cannot read " + file.string();
        return false;
    }
    QXmlStreamReader r(&in);
    // The file's own time stands in for objects that bring no time of their own.
    GpxImporter importer(kinds, store, counts, FileTimeToMinute(file));
    importer.Read(r);
    // Returning here drops the queued objects with the importer, so the store stays untouched,
    // though errors counted so far remain in counts.
    if (r.hasError()) {
        const std::string why = r.errorString().toStdString() + " at line " + std::to_string(r.lineNumber());
        platform::Trace("<ImportGpxFile> " + file.string() + ": " + why);
        if (error != nullptr) *error = why;
        return false;
    }
    importer.StoreAll();
    return true;
}
