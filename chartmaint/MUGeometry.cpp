/*
 * Turns coordinates in chart units into a fixed 14-character position text and back, words the
 * reason when an entry is refused, and packs a list of points into an encoded geometry blob.
 * Formatting and parsing share one column layout, so a change to one must be matched in the other.
 * The refusal text repeats the parser's tests in the same order, to name the first that failed.
 * For saving, the number of points is checked, an area is closed and turned clockwise, and the
 * result is encoded last.
 */
#include "chartmaint/MUGeometry.h"

#include <algorithm>
#include <cstdlib>

#include "chartmaint/GeoObjectEntries.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"

namespace manupdate {

namespace {

constexpr char16_t kDegree = u'\u00B0';

QString FormatCoordinate(std::int32_t units, char positive, char negative) {
    // Counts in ten-thousandths of a minute, 600000 to a degree, and cuts instead of rounding:
    // 12.5125 degrees gives 7507500, shown as 12 degrees 30.750 minutes. The letter lands at index
    // 13, where ParseCommon reads it.
    const long long a = static_cast<long long>(geodesy::UnitsToDegrees(units) * 600000.0);
    const long long m = std::llabs(a);
    return QString::asprintf("%3lld", m / 600000) + QChar(kDegree) +
           QString::asprintf(" %02lld.%03lld' %c", (m % 600000) / 10000, (m % 600000 % 10000) / 10,
                             a >= 0 ? positive : negative);
}

// atol of characters from..to (counted from 1): leading blanks allowed, digits read
// up to the first other character.
long Number(const QString& text, int from, int to) {
    // Stays 0 when the columns hold no digit. The text is indexed without a test, so the caller
    // must have checked its length.
    long value = 0;
    int i = from - 1;
    while (i < to && text[i] == u' ') ++i;
    for (; i < to && text[i].isDigit(); ++i) value = value * 10 + text[i].digitValue();
    return value;
}

struct Parsed {
    bool ok = false;
    long degrees = 0, minutes = 0, thousandths = 0;
    QChar hemisphere;
};

Parsed ParseCommon(const QString& text, int degreesFrom, long limit) {
    Parsed p;
    // The length test comes first because the fixed columns are indexed directly. Indexes 2 and 6
    // hold the last digits of degrees and minutes: a blank there means an unfinished entry, while
    // leading blanks are accepted.
    if (text.size() < 14 || text[2] == u' ' || text[6] == u' ') return p;
    p.degrees = Number(text, degreesFrom, 3);
    p.minutes = Number(text, 6, 7);
    p.thousandths = Number(text, 9, 11);
    p.hemisphere = text[13];
    // The fields are already filled here, so RefusalText can still examine them when ok is false.
    if (p.degrees > limit || p.minutes > 59 || (p.degrees == limit && p.minutes > 0)) return p;
    p.ok = true;
    return p;
}

double Degrees(const Parsed& p) { return p.degrees + p.minutes / 60.0 + p.thousandths / 60000.0; }

}  // namespace

QString FormatLatitude(std::int32_t units) { return FormatCoordinate(units, 'N', 'S'); }
QString FormatLongitude(std::int32_t units) { return FormatCoordinate(units, 'E', 'W'); }

std::int32_t ParseLatitude(const QString& text) {
    const Parsed p = ParseCommon(text, 2, 90);
    // A refusal comes back as plain 0; the reason has to be asked of RefusalText.
    if (!p.ok || (p.hemisphere != u'N' && p.hemisphere != u'S')) return 0;
    // 8e-6 degrees is 0.48 thousandths of a minute, less than one displayed step. It keeps the
    // typed digits from showing one thousandth lower once FormatCoordinate cuts the value. Added
    // before the sign, it moves south latitudes away from zero too.
    const double v = Degrees(p) + 8e-6;
    return geodesy::LatToUnits(p.hemisphere == u'S' ? -v : v);
}

std::int32_t ParseLongitude(const QString& text) {
    const Parsed p = ParseCommon(text, 1, 180);
    if (!p.ok || (p.hemisphere != u'E' && p.hemisphere != u'W')) return 0;
    // 180 E and 180 W give the same negative value, without the small addition, which would carry
    // it past the half circle.
    if (p.degrees == 180) return geodesy::LonToUnits(-Degrees(p));
    const double v = Degrees(p) + 8e-6;
    return geodesy::LonToUnits(p.hemisphere == u'W' ? -v : v);
}

QString RefusalText(const QString& text, bool latitude) {
    const long limit = latitude ? 90 : 180;
    // Worded in the language in use: the Manual Update window's entries of the file.
    const auto worded = [](const char* key, std::string_view english, std::initializer_list<std::string_view> values) {
        return TextWithValues(LanguageFileText("FormMU", key, english), values);
    };
    std::string reason;
    if (text.size() < 14 || text[2] == u' ' || text[6] == u' ') {
        reason = worded("r1", "the degrees or minutes are incomplete", {});
    } else {
        const Parsed p = ParseCommon(text, latitude ? 2 : 1, limit);
        const QChar a = latitude ? u'N' : u'E', b = latitude ? u'S' : u'W';
        const std::string limitText = std::to_string(limit);
        if (p.degrees > limit)
            reason = worded("r2", "more than %1 degrees", {limitText});
        else if (p.minutes > 59)
            reason = worded("r3", "more than 59 minutes", {});
        else if (p.degrees == limit && p.minutes > 0)
            reason = worded("r4", "%1 degrees take no minutes", {limitText});
        else if (p.hemisphere != a && p.hemisphere != b)
            reason = worded("r5", "the letter must be %1 or %2", {QString(a).toStdString(), QString(b).toStdString()});
        else
            reason = worded("r6", "not a position", {});
    }
    const std::string entry = text.trimmed().toStdString();
    return QString::fromStdString(latitude ? worded("r7", "Latitude %1 refused: %2.", {entry, reason})
                                           : worded("r8", "Longitude %1 refused: %2.", {entry, reason}));
}

bool IsZeroEntry(const QString& text) {
    return text.size() > 10 && text.mid(2, 9) == QStringLiteral("0") + QChar(kDegree) + QStringLiteral(" 00.000");
}

// Both coordinates must match, so a point on the equator with another longitude counts as filled.
bool IsEmptyPoint(const GeoPoint& p) { return (p.lon == 0 && p.lat == 0) || (p.lon == 95 && p.lat == 95); }

int RingOrientation(const std::vector<GeoPoint>& ring) {
    if (ring.size() < 3) return 2;
    // Twice the signed area (x east, y north) over longitudes unwrapped from the first
    // point: positive anticlockwise.
    const std::int64_t lon0 = ring[0].lon;
    // The difference wraps in 32 bits: from 2147483000 to -2147483000 it is 1296, not about -4.29
    // billion. A ring across the wrap therefore keeps its shape.
    auto x = [&](const GeoPoint& p) {
        return static_cast<double>(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.lon) - static_cast<std::uint32_t>(lon0)));
    };
    double area = 0;
    // No closing side is added, so the last point must repeat the first, as BuildMetrics arranges.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        area += x(ring[i]) * static_cast<double>(ring[i + 1].lat) - x(ring[i + 1]) * static_cast<double>(ring[i].lat);
    // 2 means no direction, 1 clockwise, 0 anticlockwise.
    if (area == 0) return 2;
    return area < 0 ? 1 : 0;
}

BuiltMetrics BuildMetrics(const std::vector<GeoPoint>& points, int geometryKind) {
    BuiltMetrics out;
    if (points.empty()) {
        out.message = "Sorry, but it's impossible to save object without coordinates";
        return out;
    }
    chartengine::MetricsBlob m;
    // Any geometryKind other than 1 or 2 is built as a point, from the first entry of the list
    // alone.
    m.kind = geometryKind == 1 ? 2 : geometryKind == 2 ? 3 : 1;
    auto edgeOf = [](std::vector<GeoPoint> pts, std::uint32_t flags) {
        chartengine::BlobEdge e;
        e.flags = flags;
        IntGeoObject::GeoRect bounds;
        if (IntGeoObject::ComputeLineBounds(pts.data(), static_cast<std::uint32_t>(pts.size()), &bounds) >= 0)
            e.bounds = bounds;
        // Moved only after the bounds are computed, since the move empties pts.
        e.points = std::move(pts);
        return e;
    };
    if (m.kind == 1) {
        m.node.lon = points[0].lon;
        m.node.lat = points[0].lat;
    } else if (m.kind == 2) {
        if (points.size() < 2) {
            out.message = "Sorry, but it's impossible to save line object with less than two coordinates";
            return out;
        }
        m.edges.push_back(edgeOf(points, 8));
    } else {
        if (points.size() < 3) {
            out.message = "Sorry, but it's impossible to save area object with less than three coordinates";
            return out;
        }
        // Closed on a copy: the grid's list stays as typed, so a second save adds nothing.
        std::vector<GeoPoint> ring = points;
        ring.push_back(points.front());
        // Corners (0,0), (10,0), (10,10) sum to +100, so the ring is reversed; being closed, it
        // still starts and ends at the same point.
        if (RingOrientation(ring) == 0) std::reverse(ring.begin(), ring.end());
        chartengine::BlobRing r;
        r.edges.push_back(edgeOf(ring, 24));
        r.bounds = r.edges.front().bounds;
        chartengine::BlobFace f;
        f.rings.push_back(std::move(r));
        m.faces.push_back(std::move(f));
    }
    out.kind = m.kind;
    out.blob = chartengine::EncodeMetrics(m);
    out.ok = true;
    return out;
}

}  // namespace manupdate
