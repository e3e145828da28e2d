/*
 * Converts geometry and attribute records to and from a packed little-endian byte form. The Write
 * functions nest from blob down to attribute and send their bytes through BlobWriter::Bytes, which
 * can also just count, so sizes come from the same code as the data. The Read functions mirror
 * them field by field through BlobReader, which checks each read and each record count against the
 * bytes left. A change of layout must therefore be made in the writer, the reader and the minimum
 * sizes together. ReadMetrics clears its result when a nested reader fails, so no half-read
 * geometry gets out.
 */
#include "platform/chartengine/MetricsBlob.h"

#include <cstring>

namespace chartengine {

namespace {
// Smallest encoded sizes, used by BlobReader::Count to refuse impossible counts. An attribute is
// code 4 + type 2. An edge is id 16 + flags 4 + bounds 16 + point count 4, then one point of 8 and
// an attribute count of 4, together 52. A ring is 36 + 4 + 52 = 92, because it must hold an edge,
// while a face may have no rings and needs 20.
constexpr std::size_t kAttributeMin = 6;
constexpr std::size_t kEdgeMin = 40 + 8 + 4;
constexpr std::size_t kRingMin = 36 + 4 + kEdgeMin;
constexpr std::size_t kFaceMin = 16 + 4;

// Element size an array of this element type is written and skipped with; 0 when the
// blob cannot carry it.
std::uint32_t StoredElementSize(std::uint16_t elementVt) { return ScalarSize(elementVt); }

void WriteScalar(BlobWriter& w, std::uint16_t vt, const TypedValue& v) {
    switch (vt) {
        case VT_R4: {
            const float f = static_cast<float>(v.AsReal());
            // The bit pattern is copied with memcpy, so the value goes through U32 and gets the
            // same byte order as the integers.
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            w.U32(bits);
            return;
        }
        case VT_R8:
        case VT_DATE: {
            const double d = v.AsReal();
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            w.U64(bits);
            return;
        }
        default:
            break;
    }
    // Integers are cut to the width of their type, keeping the low bytes: -1 in a 2-byte type is
    // written as FF FF, and ReadScalar restores the sign from the type.
    const std::uint64_t i = static_cast<std::uint64_t>(v.AsInteger());
    switch (ScalarSize(vt)) {
        case 1:
            w.U8(static_cast<std::uint8_t>(i));
            break;
        case 2:
            w.U16(static_cast<std::uint16_t>(i));
            break;
        case 4:
            w.U32(static_cast<std::uint32_t>(i));
            break;
        default:
            break;
    }
}

bool ReadScalar(BlobReader& r, std::uint16_t vt, TypedValue* out) {
    switch (vt) {
        case VT_R4: {
            std::uint32_t bits;
            if (!r.U32(&bits)) return false;
            float f;
            std::memcpy(&f, &bits, 4);
            *out = TypedValue::Real(vt, f);
            return true;
        }
        case VT_R8:
        case VT_DATE: {
            std::uint64_t bits;
            if (!r.U64(&bits)) return false;
            double d;
            std::memcpy(&d, &bits, 8);
            *out = TypedValue::Real(vt, d);
            return true;
        }
        default:
            break;
    }
    // The type decides how the top bit is read. Byte 0xFF is -1 for VT_I1 and 255 for other 1-byte
    // types; 0xFFFF is 65535 for VT_UI2 and -1 for other 2-byte types; 4-byte values follow the
    // same pattern with VT_UI4.
    switch (ScalarSize(vt)) {
        case 1: {
            std::uint8_t v;
            if (!r.U8(&v)) return false;
            *out = TypedValue::Integer(vt, vt == VT_I1 ? static_cast<std::int8_t>(v) : v);
            return true;
        }
        case 2: {
            std::uint16_t v;
            if (!r.U16(&v)) return false;
            *out = TypedValue::Integer(vt, vt == VT_UI2 ? v : static_cast<std::int16_t>(v));
            return true;
        }
        case 4: {
            std::uint32_t v;
            if (!r.U32(&v)) return false;
            *out = TypedValue::Integer(vt, vt == VT_UI4 ? static_cast<std::int64_t>(v) : static_cast<std::int32_t>(v));
            return true;
        }
        default:
            return false;
    }
}

// Tells WriteAttribute whether a value can go out under its own type; when it cannot, the record
// is written as VT_EMPTY.
bool WritableAsIs(const TypedValue& v) {
    const std::uint16_t vt = v.Type();
    if (vt == VT_EMPTY) return false;
    if (vt == VT_BSTR) return v.AsText() && !v.AsText()->empty();
    if (v.IsArray()) {
        const TypedArray* a = v.AsArray();
        const std::uint32_t size = StoredElementSize(v.ElementType());
        // Array bytes are copied raw, so the element size held in memory must equal the one the
        // reader will derive from the type.
        return a && a->elementSize != 0 && a->Count() > 0 && size == a->elementSize;
    }
    return ScalarSize(vt) != 0;
}
}  // namespace

bool BlobEdge::operator==(const BlobEdge& o) const {
    // The point counts are compared before the loop, which lets it index both lists.
    if (id != o.id || flags != o.flags || !(bounds == o.bounds) || points.size() != o.points.size() ||
        !(attributes == o.attributes))
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].lon != o.points[i].lon || points[i].lat != o.points[i].lat) return false;
    return true;
}

void BlobWriter::U16(std::uint16_t v) {
    // Shifting puts the low byte first on any host: 0x1234 becomes 34 12.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Bytes(b, 2);
}
void BlobWriter::U32(std::uint32_t v) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    Bytes(b, 4);
}
void BlobWriter::U64(std::uint64_t v) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    Bytes(b, 8);
}
void BlobWriter::Bytes(const void* data, std::size_t n) {
    if (out_)
        out_->insert(out_->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    // Counted with or without an output vector; MetricsSize and AttributeSize rely on this.
    size_ += n;
}

bool BlobReader::Bytes(void* out, std::size_t n) {
    // A failure is lasting: once a read does not fit, each later one fails too, even one of zero
    // bytes, and the position stays where it was.
    if (!ok_ || n > left_) {
        ok_ = false;
        return false;
    }
    // An empty read skips memcpy, since the pointers may then be null.
    if (n) std::memcpy(out, data_, n);
    data_ += n;
    left_ -= n;
    consumed_ += n;
    return true;
}
bool BlobReader::U16(std::uint16_t* v) {
    std::uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}
bool BlobReader::U32(std::uint32_t* v) {
    std::uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return true;
}
bool BlobReader::I32(std::int32_t* v) {
    std::uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<std::int32_t>(u);
    return true;
}
bool BlobReader::U64(std::uint64_t* v) {
    std::uint8_t b[8];
    if (!Bytes(b, 8)) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i) *v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return true;
}
bool BlobReader::Count(std::uint32_t* count, std::size_t minBytes) {
    if (!U32(count)) return false;
    // Dividing the bytes left avoids the overflow that count * minBytes could cause. With 100
    // bytes left and a minimum of 52, a count of 1 passes and 2 is refused. This runs before
    // callers allocate, so a wild count cannot ask for huge memory. A minBytes of 0 turns the
    // check off.
    if (minBytes && *count > left_ / minBytes) {
        ok_ = false;
        return false;
    }
    return true;
}

std::size_t AttributeSize(const BlobAttribute& attribute) {
    BlobWriter w;
    WriteAttribute(w, attribute);
    return w.Size();
}

void WriteAttribute(BlobWriter& w, const BlobAttribute& a) {
    // The code is written even when the value cannot be, so the record still exists and the list
    // count in WriteAttributes stays right.
    w.I32(a.code);
    if (!WritableAsIs(a.value)) {
        w.U16(VT_EMPTY);
        return;
    }
    const std::uint16_t vt = a.value.Type();
    w.U16(vt);
    if (vt == VT_BSTR) {
        const std::u16string& s = *a.value.AsText();
        // The length counts UTF-16 units, not bytes: "AB" takes 4 + 2 + 4 + 4 = 14 bytes as a
        // whole record.
        w.U32(static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s) w.U16(static_cast<std::uint16_t>(c));
    } else if (a.value.IsArray()) {
        const TypedArray& arr = *a.value.AsArray();
        w.U32(arr.Count());
        w.Bytes(arr.bytes.data(), static_cast<std::size_t>(arr.Count()) * arr.elementSize);
    } else {
        WriteScalar(w, vt, a.value);
    }
}

void WriteAttributes(BlobWriter& w, const BlobAttributes& attributes) {
    w.U32(static_cast<std::uint32_t>(attributes.size()));
    for (const BlobAttribute& a : attributes) WriteAttribute(w, a);
}

void WriteNode(BlobWriter& w, const BlobNode& node) {
    w.Bytes(node.id.data(), 16);
    w.I32(node.lon);
    w.I32(node.lat);
    // An empty list still writes its zero count, so a node without attributes takes 28 bytes.
    WriteAttributes(w, node.attributes);
}

namespace {
void WriteRect(BlobWriter& w, const BlobRect& r) {
    w.I32(r.west);
    w.I32(r.south);
    w.I32(r.east);
    w.I32(r.north);
}
bool ReadRect(BlobReader& r, BlobRect* rect) {
    return r.I32(&rect->west) && r.I32(&rect->south) && r.I32(&rect->east) && r.I32(&rect->north);
}
// Must leave out exactly the edges that WriteEdge leaves out; otherwise the stored count and the
// records that follow would disagree.
std::uint32_t CountWritten(const std::vector<BlobEdge>& edges) {
    std::uint32_t n = 0;
    for (const BlobEdge& e : edges) n += e.points.empty() ? 0 : 1;
    return n;
}
// A ring counts when at least one of its edges has points, which is the test WriteRing makes
// before writing.
std::uint32_t CountWritten(const std::vector<BlobRing>& rings) {
    std::uint32_t n = 0;
    for (const BlobRing& ring : rings) n += CountWritten(ring.edges) ? 1 : 0;
    return n;
}
}  // namespace

void WriteEdge(BlobWriter& w, const BlobEdge& edge) {
    if (edge.points.empty()) return;
    w.Bytes(edge.id.data(), 16);
    w.U32(edge.flags);
    WriteRect(w, edge.bounds);
    w.U32(static_cast<std::uint32_t>(edge.points.size()));
    for (const UnitPoint& p : edge.points) {
        w.I32(p.lon);
        w.I32(p.lat);
    }
    WriteAttributes(w, edge.attributes);
}

void WriteRing(BlobWriter& w, const BlobRing& ring) {
    // The count says what is written: empty edges are left out.
    const std::uint32_t edges = CountWritten(ring.edges);
    if (edges == 0) return;
    w.Bytes(ring.id.data(), 16);
    w.U32(ring.flags);
    WriteRect(w, ring.bounds);
    w.U32(edges);
    for (const BlobEdge& e : ring.edges) WriteEdge(w, e);
}

void WriteFace(BlobWriter& w, const BlobFace& face) {
    w.Bytes(face.id.data(), 16);
    // A face without a writable ring still writes its id and a zero count. That is why
    // WriteMetrics can take the plain number of faces but needs CountWritten for edges.
    w.U32(CountWritten(face.rings));
    for (const BlobRing& ring : face.rings) WriteRing(w, ring);
}

void WriteMetrics(BlobWriter& w, const MetricsBlob& blob) {
    // ReadMetrics recognises a blob by this zero word.
    w.U32(0);
    w.I32(blob.kind);
    switch (blob.kind) {
        case 1:
            WriteNode(w, blob.node);
            break;
        case 2:
            w.U32(CountWritten(blob.edges));
            for (const BlobEdge& e : blob.edges) WriteEdge(w, e);
            break;
        case 3:
            w.U32(static_cast<std::uint32_t>(blob.faces.size()));
            for (const BlobFace& f : blob.faces) WriteFace(w, f);
            break;
        // Other kinds end after the 8-byte head.
        default:
            break;
    }
}

std::vector<std::uint8_t> EncodeMetrics(const MetricsBlob& blob) {
    std::vector<std::uint8_t> out;
    // The blob is walked twice, first to count and then to write, so the vector is allocated once
    // at its final size.
    out.reserve(MetricsSize(blob));
    BlobWriter w(&out);
    WriteMetrics(w, blob);
    return out;
}

std::size_t MetricsSize(const MetricsBlob& blob) {
    BlobWriter w;
    WriteMetrics(w, blob);
    return w.Size();
}

bool ReadAttribute(BlobReader& r, BlobAttribute* a) {
    std::uint16_t vt = 0;
    if (!r.I32(&a->code) || !r.U16(&vt)) return false;
    a->value = TypedValue();
    if (vt == VT_EMPTY) return true;
    // Data under a code of 0 or less is still read in full, because the next record starts right
    // behind it; just the value is dropped.
    const bool decode = a->code > 0;
    if (vt == VT_BSTR) {
        std::uint32_t length;
        // Each character takes 2 bytes, so the length is checked against the bytes left before the
        // string is allocated.
        if (!r.Count(&length, 2)) return false;
        std::u16string s(length, u'\0');
        for (std::uint32_t i = 0; i < length; ++i) {
            std::uint16_t c;
            if (!r.U16(&c)) return false;
            s[i] = static_cast<char16_t>(c);
        }
        if (decode) a->value = TypedValue::Text(std::move(s));
        return true;
    }
    if (vt & VT_ARRAY) {
        const std::uint16_t element = static_cast<std::uint16_t>(vt & ~VT_ARRAY);
        const std::uint32_t size = StoredElementSize(element);
        std::uint32_t count;
        if (size == 0) {
            // Elements of unknown size cannot be stepped over: only an empty one fits.
            return r.U32(&count) && count == 0;
        }
        if (!r.Count(&count, size)) return false;
        TypedArray arr;
        arr.elementSize = size;
        arr.bytes.resize(static_cast<std::size_t>(count) * size);
        if (!r.Bytes(arr.bytes.data(), arr.bytes.size())) return false;
        // An element type that can be stepped over but not decoded leaves the value empty, with
        // the reader already past its bytes.
        if (decode && DecodedElementSize(element) != 0) a->value = TypedValue::Array(element, std::move(arr));
        return true;
    }
    if (ScalarSize(vt) == 0) return true;  // a type without data in the blob: kept empty
    TypedValue v;
    if (!ReadScalar(r, vt, &v)) return false;
    if (decode) a->value = std::move(v);
    return true;
}

bool ReadAttributes(BlobReader& r, BlobAttributes* attributes) {
    attributes->clear();
    std::uint32_t count;
    if (!r.Count(&count, kAttributeMin)) return false;
    // Count has limited this to a sixth of the bytes left.
    attributes->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        BlobAttribute a;
        if (!ReadAttribute(r, &a)) {
            attributes->clear();
            return false;
        }
        attributes->push_back(std::move(a));
    }
    return true;
}

bool ReadNode(BlobReader& r, BlobNode* node) {
    // The chain stops at the first field that fails and may leave the node partly filled;
    // ReadMetrics resets it in that case.
    return r.Bytes(node->id.data(), 16) && r.I32(&node->lon) && r.I32(&node->lat) &&
           ReadAttributes(r, &node->attributes);
}

bool ReadEdge(BlobReader& r, BlobEdge* edge) {
    std::uint32_t n;
    if (!r.Bytes(edge->id.data(), 16) || !r.U32(&edge->flags) || !ReadRect(r, &edge->bounds) || !r.Count(&n, 8))
        return false;
    // WriteEdge never writes an edge without points, so a zero here means a broken record. The
    // reader itself is not marked failed, so callers have to pass the false on.
    if (n == 0) return false;
    edge->points.resize(n);
    for (UnitPoint& p : edge->points)
        if (!r.I32(&p.lon) || !r.I32(&p.lat)) return false;
    return ReadAttributes(r, &edge->attributes);
}

namespace {
bool ReadEdges(BlobReader& r, std::vector<BlobEdge>* edges, bool atLeastOne) {
    edges->clear();
    std::uint32_t count;
    if (!r.Count(&count, kEdgeMin)) return false;
    // Rings ask for at least one edge, while a line blob may be empty, as WriteMetrics writes it
    // when no edge has points.
    if (atLeastOne && count == 0) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        BlobEdge e;
        if (!ReadEdge(r, &e)) {
            edges->clear();
            return false;
        }
        edges->push_back(std::move(e));
    }
    return true;
}
}  // namespace

bool ReadRing(BlobReader& r, BlobRing* ring) {
    return r.Bytes(ring->id.data(), 16) && r.U32(&ring->flags) && ReadRect(r, &ring->bounds) &&
           ReadEdges(r, &ring->edges, true);
}

bool ReadFace(BlobReader& r, BlobFace* face) {
    std::uint32_t count;
    face->rings.clear();
    if (!r.Bytes(face->id.data(), 16) || !r.Count(&count, kRingMin)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        BlobRing ring;
        if (!ReadRing(r, &ring)) {
            // Rings read so far are dropped, so a failed face never shows part of its outline.
            face->rings.clear();
            return false;
        }
        face->rings.push_back(std::move(ring));
    }
    return true;
}

bool ReadMetrics(BlobReader& r, MetricsBlob* blob) {
    *blob = MetricsBlob();
    // The zero word and the kind take 8 bytes, so anything shorter cannot be a blob.
    if (r.Left() < 8) return false;
    std::uint32_t reserved;
    // The first word is read on a copy, so that r has not moved when the data turns out to be
    // something else.
    BlobReader peek = r;
    if (!peek.U32(&reserved)) return false;
    if (reserved != 0) return true;  // not a blob of ours: empty metrics
    r.U32(&reserved);
    if (!r.I32(&blob->kind)) return false;
    bool ok = true;
    switch (blob->kind) {
        case 1:
            ok = ReadNode(r, &blob->node);
            break;
        case 2:
            ok = ReadEdges(r, &blob->edges, false);
            break;
        case 3: {
            std::uint32_t count;
            // If the count is refused, ok is false and the loop does not start.
            ok = r.Count(&count, kFaceMin);
            for (std::uint32_t i = 0; ok && i < count; ++i) {
                BlobFace f;
                ok = ReadFace(r, &f);
                if (ok) blob->faces.push_back(std::move(f));
            }
            break;
        }
        // An unknown kind is kept and accepted, with nothing read after the head.
        default:
            break;
    }
    if (!ok) {
        *blob = MetricsBlob();
        return false;
    }
    return true;
}

bool DecodeMetrics(const std::uint8_t* data, std::size_t size, MetricsBlob* blob, std::size_t* consumed) {
    BlobReader r(data, size);
    const bool ok = ReadMetrics(r, blob);
    // On success this is where the blob ended, and bytes behind it are no error: a blob of kind 0
    // gives 8 however long the buffer is. Zero comes with a failure, but also with true when the
    // first word was not 0.
    if (consumed) *consumed = ok ? r.Consumed() : 0;
    return ok;
}

}  // namespace chartengine
