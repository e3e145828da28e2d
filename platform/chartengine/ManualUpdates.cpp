/*
 * Applies stored update rows to the chart objects of a loaded dataset, and answers attribute and
 * property queries on a single row. ApplyManualUpdates drives the work: it sorts the rows by id,
 * finds each target through a map from an 8-byte name to a position in dataset.objects, and uses
 * GeometryFromMetrics for the shape and SetAttributes for the attribute texts. Deletions are just
 * flagged during the pass and carried out after it, because the positions in the map must hold
 * until the last row is done.
 */
#include "platform/chartengine/ManualUpdates.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>
#include <unordered_map>

#include <QString>

namespace chartengine {

std::uint32_t UpdateFlagOf(int operation) {
    switch (operation) {
        case kUpdateAdd:
            return kUpdateFlagAdded;
        case kUpdateDelete:
            return kUpdateFlagDeleted;
        case kUpdateModify:
            return kUpdateFlagModified;
        case kUpdateMove:
            return kUpdateFlagMoved;
        default:
            // Zero adds no bit when ApplyManualUpdates ORs the result into updateFlags.
            return 0;
    }
}

TypedValue ManualUpdateRow::Attribute(int code) const {
    // The date and the type are answered before the list is searched, so an entry stored under
    // 45001 or 45005 is never returned. Among entries with the same code the first one wins.
    if (code == kAttrUpdateDate) return TypedValue::Real(VT_DATE, date);
    if (code == kAttrUpdateType) return TypedValue::Integer(VT_I4, 0);
    for (const BlobAttribute& a : attributes)
        if (a.code == code) return a.value;
    return {};
}

TypedValue ManualUpdateRow::Property(int index) const {
    switch (index) {
        case 0:
            return TypedValue::Integer(VT_I4, static_cast<std::int32_t>(Flags()));
        case 2:
            return TypedValue::Text(QString::fromStdString(GuidToString(object)).toStdU16String());
        case 3:
            return TypedValue::Integer(VT_I4, orphan ? 1 : 0);
        default:
            return {};
    }
}

// Counts in whole seconds: 43200 seconds after the 1970 epoch, which is noon, gives 0.5 + 25569 =
// 25569.5.
double NowAsVariantDate() {
    // 25569 days from 1899-12-30 to 1970-01-01.
    return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
}

std::string AttributeText(const TypedValue& value) {
    if (const std::u16string* text = value.AsText()) return QString::fromStdU16String(*text).toStdString();
    if (value.IsArray()) {
        std::string out;
        const TypedArray* array = value.AsArray();
        // A null array runs no iteration and gives an empty text; elements 4, 7 and 9 give
        // "4,7,9".
        for (std::uint32_t i = 0; array && i < array->Count(); ++i) {
            if (i) out += ',';
            out += std::to_string(value.ArrayElement(i));
        }
        return out;
    }
    if (IsIntegerType(value.Type())) return std::to_string(value.AsInteger());
    if (IsRealType(value.Type())) {
        char buffer[32];
        // Without a precision argument to_chars writes the shortest text that reads back as the
        // same double, whatever the locale, so 2.5 becomes "2.5".
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.AsReal());
        return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    return {};
}

namespace {

bool Same(const UnitPoint& a, const UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

void ComputeBounds(ChartObject& o) {
    o.bounds = GeoRect::Empty();
    if (o.vertices.empty()) return;
    GeoRect& b = o.bounds;
    // All four sides start at the first vertex, so a single point gets a box of zero size and the
    // loop can only widen it.
    b = {o.vertices[0].lat, o.vertices[0].lon, o.vertices[0].lat, o.vertices[0].lon};
    for (const UnitPoint& p : o.vertices) {
        b.south = std::min(b.south, p.lat);
        b.north = std::max(b.north, p.lat);
        b.west = std::min(b.west, p.lon);
        b.east = std::max(b.east, p.lon);
    }
}

void SetAttributes(ChartObject& o, const BlobAttributes& attributes) {
    // The row's list replaces the object's list and is not merged with it: an attribute that the
    // row omits, or carries with an empty value, is gone afterwards. Codes above 0xFFFF are
    // skipped because the object keeps them in 16 bits.
    o.attributes.clear();
    for (const BlobAttribute& a : attributes) {
        // The update metadata describes the record, not the chart object.
        if (a.code <= 0 || a.code > 0xFFFF || IsUpdateMetadataCode(a.code) || a.value.IsEmpty()) continue;
        o.attributes.push_back({static_cast<std::uint16_t>(a.code), AttributeText(a.value)});
    }
}

}  // namespace

bool GeometryFromMetrics(const MetricsBlob& metrics, ChartObject* object) {
    // The geometry is built in locals and moved into the object at the end, so each return of
    // false leaves the object as it was.
    std::vector<UnitPoint> vertices;
    std::vector<std::uint32_t> parts;
    Primitive primitive = Primitive::None;
    // Appends an edge's points, backwards when bit 0 of its flags is set, and drops a point equal
    // to the one before it. Consecutive edges of a ring share their end point, so A-B followed by
    // B-C gives A, B, C.
    auto appendEdge = [&](const BlobEdge& e, std::vector<UnitPoint>& ring) {
        if (e.flags & 1u) {
            for (auto it = e.points.rbegin(); it != e.points.rend(); ++it)
                if (ring.empty() || !Same(ring.back(), *it)) ring.push_back(*it);
        } else {
            for (const UnitPoint& p : e.points)
                if (ring.empty() || !Same(ring.back(), p)) ring.push_back(p);
        }
    };
    switch (metrics.kind) {
        case 1:
            primitive = Primitive::Point;
            vertices.push_back({metrics.node.lon, metrics.node.lat});
            parts.push_back(0);
            break;
        case 2:
            primitive = Primitive::Line;
            for (const BlobEdge& e : metrics.edges) {
                std::vector<UnitPoint> line;
                appendEdge(e, line);
                if (line.size() < 2) continue;
                // A part starts at the vertex count before its points are appended: lines of 3 and
                // 2 points start at 0 and 3.
                parts.push_back(static_cast<std::uint32_t>(vertices.size()));
                vertices.insert(vertices.end(), line.begin(), line.end());
            }
            break;
        case 3:
            primitive = Primitive::Area;
            for (const BlobFace& f : metrics.faces)
                for (const BlobRing& r : f.rings) {
                    std::vector<UnitPoint> ring;
                    for (const BlobEdge& e : r.edges) appendEdge(e, ring);
                    // Closes an open ring by repeating its first point, so a triangle of 3 points
                    // is stored as 4. A ring that still has fewer than 4, such as A, B, A,
                    // encloses nothing and is dropped.
                    if (ring.size() >= 3 && !Same(ring.front(), ring.back())) ring.push_back(ring.front());
                    if (ring.size() < 4) continue;
                    parts.push_back(static_cast<std::uint32_t>(vertices.size()));
                    vertices.insert(vertices.end(), ring.begin(), ring.end());
                }
            break;
        default:
            return false;
    }
    if (vertices.empty()) return false;
    object->primitive = primitive;
    object->vertices = std::move(vertices);
    object->partStarts = std::move(parts);
    ComputeBounds(*object);
    return true;
}

void ApplyManualUpdates(Dataset& dataset, std::vector<ManualUpdateRow>& rows) {
    if (rows.empty()) return;
    // Later rows build on earlier ones, for example a move of an object that an earlier row added,
    // so writing order matters. The caller's vector stays sorted this way.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // Objects by the long name kept in the first 8 bytes of their reference.
    auto longName = [](const Guid& g) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | g[i];
        return v;
    };
    // The same long name straight from an object's fields (agency, feature id and
    // subdivision, little-endian), without making each object's whole reference.
    auto objectLongName = [](const ChartObject& o) {
        // Must give the same number as longName for the same object: agency 1, feature id 2 and
        // subdivision 3 give 0x0003000000020001, stored as bytes 01 00 02 00 00 00 03 00.
        return std::uint64_t{o.agency} | (std::uint64_t{o.featureId} << 16) | (std::uint64_t{o.subdivision} << 48);
    };
    // Holds positions, not pointers, because push_back below may move the objects. If two objects
    // share a name, emplace keeps the first.
    std::unordered_map<std::uint64_t, std::size_t> byName;
    byName.reserve(dataset.objects.size() + rows.size());
    for (std::size_t i = 0; i < dataset.objects.size(); ++i) byName.emplace(objectLongName(dataset.objects[i]), i);
    bool added = false;
    for (ManualUpdateRow& row : rows) {
        if (!row.committed) continue;
        auto it = byName.find(longName(row.object));
        // An add whose name is already present creates no second object; the existing one keeps
        // its shape and attributes and just gains the added flag.
        if (row.operation == kUpdateAdd) {
            if (it == byName.end()) {
                ChartObject o;
                o.agency = static_cast<std::uint16_t>(row.object[0] | (row.object[1] << 8));
                for (int i = 3; i >= 0; --i) o.featureId = (o.featureId << 8) | row.object[2 + i];
                o.subdivision = static_cast<std::uint16_t>(row.object[6] | (row.object[7] << 8));
                o.id = o.featureId;
                o.recordId = o.featureId;
                o.classCode = static_cast<std::uint16_t>(row.classCode);
                if (!GeometryFromMetrics(row.metrics, &o)) {
                    row.orphan = true;  // an added object without a usable geometry cannot be drawn
                    continue;
                }
                SetAttributes(o, row.attributes);
                o.updateFlags = kUpdateFlagAdded;
                dataset.objects.push_back(std::move(o));
                // Registers the new object at once, so that later rows in this pass can change,
                // move, delete or relate to it.
                it = byName.emplace(longName(row.object), dataset.objects.size() - 1).first;
                added = true;
            }
        } else if (it == byName.end()) {
            // Also reached by rows that follow an add refused for its geometry, since that object
            // never entered the map.
            row.orphan = true;
            continue;
        }
        ChartObject& o = dataset.objects[it->second];
        switch (row.operation) {
            case kUpdateModify:
                SetAttributes(o, row.attributes);
                // Kind 0 keeps the present shape, and so does a blob that GeometryFromMetrics
                // refuses.
                if (row.metrics.kind != 0) GeometryFromMetrics(row.metrics, &o);
                break;
            case kUpdateMove:
                GeometryFromMetrics(row.metrics, &o);
                break;
            default:
                break;
        }
        // Kinds accumulate: an add followed by a move gives 0x5000000. No row clears a bit, so an
        // object once flagged as deleted is removed below even if later rows change it.
        o.updateFlags |= row.Flags();
        if (row.related) {
            auto master = byName.find(longName(*row.related));
            // A related object that is not in the dataset is passed over without marking the row
            // as orphan, and an object is never made its own slave.
            if (master != byName.end() && master->second != it->second) {
                ChartObject& m = dataset.objects[master->second];
                if (std::find(m.slaves.begin(), m.slaves.end(), o.id) == m.slaves.end()) m.slaves.push_back(o.id);
            }
        }
    }
    const std::size_t before = dataset.objects.size();
    // From here on the positions in byName no longer match the objects, so the map must not be
    // used any more.
    dataset.objects.erase(
        std::remove_if(dataset.objects.begin(), dataset.objects.end(),
                       [](const ChartObject& o) { return (o.updateFlags & kUpdateFlagDeleted) != 0; }),
        dataset.objects.end());
    // Added objects sit at the end of the vector and have to be sorted into place.
    if (added || before != dataset.objects.size())
        std::sort(dataset.objects.begin(), dataset.objects.end(),
                  [](const ChartObject& a, const ChartObject& b) { return a.id < b.id; });
}

}  // namespace chartengine
