/*
 * Turns a chart object into an in-memory feature and packs the feature's pieces to and from byte
 * blobs. CGeoFeature::LoadWithRelations walks an object and its slaves; for each one,
 * CFeatureEntry::Load converts the attribute texts to typed values and has MetricsOfObject build
 * the geometry, which is encoded and then decoded again into the metrics entry. Metrics hold a
 * node, edges, or faces made of rings made of edges, and each level copies itself through ToBlob
 * and FromBlob, on which Pack and Unpack rest. Getters answer with HRESULTs, and the child lists
 * are walked first-then-next over a cursor kept in the parent, so one parent supports one walk of
 * a list at a time.
 */
#include "chartmaint/GeoObjectEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chartmaint/clib/Text.h"
#include "platform/geodesy/Geodesy.h"

namespace IntGeoObject {

using namespace chartengine;

namespace {
// The interface's way to hand out a value: E_POINTER without a place to put it.
template <typename T>
HRESULT Answer(T* out, const T& value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The interface's walk over a list of children: the first one, then each next, S_FALSE at
// the end; `cursor` is the walker's place.
template <typename Out, typename Items>
HRESULT FirstOf(Out** out, const Items& items, std::size_t& cursor) {
    if (!out) return E_POINTER;
    cursor = 0;
    if (items.empty()) return S_FALSE;
    *out = items[0].get();
    return S_OK;
}
// At the end the cursor stays on the last item, so further calls keep answering S_FALSE. With the
// cursor still at 0 the second item comes out, so a walk has to begin with FirstOf. The pointers
// handed out are borrowed: the list goes on owning its items.
template <typename Out, typename Items>
HRESULT NextOf(Out** out, const Items& items, std::size_t& cursor) {
    if (!out) return E_POINTER;
    if (cursor + 1 >= items.size()) return S_FALSE;
    *out = items[++cursor].get();
    return S_OK;
}

// Serves both halves of a two-call protocol: with a null buffer the writer only counts and the
// needed size comes back, with a buffer the bytes are copied there. The buffer's capacity is not
// passed in, so the caller must size it by a null call first and leave the object unchanged in
// between.
template <typename Write>
std::size_t PackWith(std::uint8_t* buffer, Write write) {
    if (!buffer) {
        BlobWriter counter;
        write(counter);
        return counter.Size();
    }
    std::vector<std::uint8_t> out;
    BlobWriter w(&out);
    write(w);
    if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
    return out.size();
}

// Gives the number of bytes read, or 0 when decoding fails. Callers take 0 as failure and leave
// the record unused, so a half-read record never reaches an entry.
template <typename Record, typename Read>
std::size_t UnpackWith(const std::uint8_t* buffer, std::size_t size, Record* record, Read read) {
    BlobReader r(buffer, size);
    if (!read(r, record)) return 0;
    return r.Consumed();
}

// Decodes by the lead byte: its high bits give the sequence length, and a sequence cut off by the
// end of the text falls through to the single-byte case.
std::u16string Utf16Of(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < text.size()) {
            // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. The 0x3F mask also strips the sign bits
            // that a negative char brings along when it widens to int.
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < text.size()) {
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < text.size()) {
            cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
            n = 4;
        } else {
            cp = c;  // not UTF-8: taken as Latin-1
        }
        // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

// Succeeds only when the number runs to the end of the text, so "12a" and "" fail. A minus sign is
// accepted, "-5" gives -5, which is why the callers check the range themselves.
bool ParseUnsigned(const std::string& text, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0) return false;
    *value = v;
    return true;
}
}  // namespace

// Latitude is a plain minimum and maximum, but longitude wraps, so each segment becomes an
// eastward arc and the bounds come from the merged arcs. Hence west may be numerically greater
// than east. The result is S_OK, or 1 when the arcs close the whole circle; failing arguments
// leave the bounds untouched.
HRESULT ComputeLineBounds(const GeoPoint* points, std::uint32_t count, GeoRect* bounds) {
    if (!points || count == 0 || !bounds) return E_INVALIDARG;
    bounds->west = bounds->east = points[0].lon;
    bounds->south = bounds->north = points[0].lat;
    if (count == 1) return S_OK;
    std::vector<geodesy::GeoCover::LonInterval> intervals;
    for (std::uint32_t i = 0; i < count; ++i) {
        bounds->south = std::min(bounds->south, points[i].lat);
        bounds->north = std::max(bounds->north, points[i].lat);
        // Segments along a meridian add no arc. If there are no others, the merged list stays
        // empty and the bounds keep the first point's longitude for both sides.
        if (i + 1 < count && points[i].lon != points[i + 1].lon) {
            const std::int32_t a = points[i].lon, b = points[i + 1].lon;
            // The short way round: eastwards when b lies less than half a circle east of a.
            const std::int32_t d =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
            // The unsigned subtraction wraps at the full circle, so a step over the seam still
            // comes out short: from 2000000000 to -2000000000 d is 294967296, and the arc runs
            // east from a to b. A negative d means b lies to the west, so the ends are swapped to
            // keep the arc eastward.
            if (d < 0)
                intervals.push_back({b, a});
            else
                intervals.push_back({a, b});
        }
    }
    std::vector<geodesy::GeoCover::LonInterval> merged;
    // No west or east edge exists on a closed circle, so both sides carry the kWholeCircle marker
    // and the return value 1 tells this apart from ordinary bounds.
    if (geodesy::GeoCover::MergeLongitudeIntervals(intervals, &merged)) {
        bounds->west = bounds->east = kWholeCircle;
        return 1;
    }
    if (merged.size() == 1) {
        bounds->west = merged[0].west;
        bounds->east = merged[0].east;
    } else if (merged.size() > 1) {
        // Apart arcs: the bounds leave out the widest gap between them.
        std::size_t widest = 0;
        std::uint32_t widestGap = 0;
        // Each arc is compared with its eastern neighbour, the last one with the first. For arcs 0
        // to 10 and 20 to 30 the gaps are 10 and, wrapped, 2^32 - 30; the second is widest, so the
        // bounds run from 0 to 30.
        for (std::size_t i = 0; i < merged.size(); ++i) {
            const auto& next = merged[(i + 1) % merged.size()];
            const std::uint32_t gap =
                static_cast<std::uint32_t>(next.west) - static_cast<std::uint32_t>(merged[i].east);
            if (gap > widestGap) {
                widestGap = gap;
                widest = i;
            }
        }
        bounds->east = merged[widest].east;
        bounds->west = merged[(widest + 1) % merged.size()].west;
    }
    return S_OK;
}

// Texts of 255 characters or more are dropped whole, not shortened, and the member then keeps its
// default. Null ids likewise leave the default ids.
CErrorListEntry::CErrorListEntry(std::int32_t code, const std::string& message, const std::string& source,
                                 std::uint8_t severity, const Guid* objectId, const Guid* secondId)
    : code(code), severity(severity) {
    if (!message.empty() && message.size() < 255) this->message = message;
    if (!source.empty() && source.size() < 255) this->source = source;
    if (objectId) this->objectId = *objectId;
    if (secondId) this->secondId = *secondId;
}

// Appends to the text already in the output, so the dumps of several attributes can be collected
// in one string. An empty string or a date adds nothing and still answers S_OK.
HRESULT CAttributeEntry::Dump(std::string* out) const {
    if (!out) return E_POINTER;
    char line[512];
    const std::uint16_t vt = value.Type();
    auto add = [&](int n) {
        // snprintf returns the length the full text would have had, which can exceed the buffer;
        // the clamp to 511 keeps the copy within what was really written.
        if (n > 0) *out += std::string(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1))) + "\r\n";
    };
    if (vt == VT_EMPTY) {
        add(std::snprintf(line, sizeof line, "  Code: %d Value: unknown", code));
    } else if (vt == VT_I2 || vt == VT_UI2) {
        add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X  Value: %d", code, vt,
                          static_cast<int>(value.AsInteger())));
    } else if (vt == VT_I4 || vt == VT_UI4 || vt == VT_INT) {
        add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: %d", code, vt,
                          static_cast<int>(value.AsInteger())));
    } else if (vt == VT_R4 || vt == VT_R8) {
        add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: %f", code, vt, value.AsReal()));
    } else if (vt == VT_I1 || vt == VT_UI1) {
        add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X  Value: %c", code, vt,
                          static_cast<char>(value.AsInteger())));
    } else if (vt == VT_BSTR) {
        const std::u16string* text = value.AsText();
        if (text && !text->empty()) {
            // As UTF-8, 127 UTF-16 units take at most 381 bytes, which leaves room for the prefix
            // in the 512-byte line.
            if (text->size() <= 127) {
                const clib::cText utf8(text->c_str());
                add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: %s", code, vt, utf8.c_str()));
            } else {
                add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: long string", code, vt));
            }
        }
    } else if (vt == VT_DATE) {
        // Dates are not written.
    } else if (value.IsArray()) {
        const TypedArray* a = value.AsArray();
        const std::uint16_t element = value.ElementType();
        if (!a || a->Count() == 0) {
            add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: empty array", code, vt));
        } else {
            add(std::snprintf(line, sizeof line, "  Code: %d  Type: %X Value: ", code, vt));
            for (std::uint32_t i = 0; i < a->Count(); ++i) {
                const std::uint64_t raw = value.ArrayElement(i);
                // The element arrives as raw 64 bits, so a real must be reinterpreted by memcpy; a
                // numeric cast would print its bit pattern as a number. The size test sends arrays
                // whose element size doesn't fit their type to the integer line below.
                if (element == VT_R8 && a->elementSize == 8) {
                    double d;
                    std::memcpy(&d, &raw, 8);
                    add(std::snprintf(line, sizeof line, "    %2d: %f", static_cast<int>(i), d));
                } else if (element == VT_R4 && a->elementSize == 4) {
                    // A four-byte real sits in the low 32 bits of the raw value, so it is narrowed
                    // before its bits are copied.
                    float f;
                    const std::uint32_t bits = static_cast<std::uint32_t>(raw);
                    std::memcpy(&f, &bits, 4);
                    add(std::snprintf(line, sizeof line, "    %2d: %f", static_cast<int>(i), static_cast<double>(f)));
                } else if (element == VT_I1 || element == VT_UI1) {
                    add(std::snprintf(line, sizeof line, "    %2d: %c", static_cast<int>(i), static_cast<char>(raw)));
                } else {
                    add(std::snprintf(line, sizeof line, "    %2d: %d", static_cast<int>(i), static_cast<int>(raw)));
                }
            }
        }
    } else {
        add(std::snprintf(line, sizeof line, "  Code: %d Unknown attribute type: %X", code, vt));
    }
    return S_OK;
}

// Returns 0 for an acceptable value and 1 for one whose type or array layout is not. With a null
// error list only the verdict is given. New errors go to the front, so the latest is found first.
int CAttributeEntry::Validate(const Guid* objectId, CErrorList* errors) const {
    const char* source = "IntGeoObject::CAttributeEntry";
    auto push = [&](const char* message) {
        if (errors) errors->emplace_front(1, message, source, 5, objectId, nullptr);
    };
    const std::uint16_t vt = value.Type();
    switch (vt) {
        case VT_EMPTY:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_INT:
            return 0;
        case VT_BSTR:
            // An empty string is reported but still counts as acceptable, so a caller looking only
            // at the result doesn't learn of it.
            if (!value.AsText() || value.AsText()->empty()) push("Empty string attribute");
            return 0;
        default:
            break;
    }
    if (value.IsArray()) {
        const TypedArray* a = value.AsArray();
        const std::uint16_t element = value.ElementType();
        // Size 0 marks the element types refused in arrays. The test for a nonzero elementSize
        // below is needed so that a 0 on both sides can't pass as a match.
        const std::uint32_t size =
            element == VT_DATE || element == VT_BOOL || element == VT_INT ? 0 : ScalarSize(element);
        if (a && a->elementSize != 0 && a->elementSize == size) return 0;
        push("Invalid safe array value");
        return 1;
    }
    push("Invalid atrribute type");
    return 1;
}

std::size_t CAttributeEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteAttribute(w, BlobAttribute{code, value}); });
}
// The entry changes only after a successful decode; on 0 it keeps its former code and value.
std::size_t CAttributeEntry::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobAttribute a;
    const std::size_t n = UnpackWith(buffer, size, &a, ReadAttribute);
    if (n) {
        code = a.code;
        value = std::move(a.value);
    }
    return n;
}

CAttributeEntry* CAttributeEntry::CList::Find(std::int32_t code) {
    for (CAttributeEntry& a : items)
        if (a.code == code) return &a;
    return nullptr;
}
const CAttributeEntry* CAttributeEntry::CList::Find(std::int32_t code) const {
    for (const CAttributeEntry& a : items)
        if (a.code == code) return &a;
    return nullptr;
}
// A code already present takes the new value only if the type is the same, otherwise the old value
// stays. A VT_UI1 entry, for example, isn't changed by a VT_UI2 value. Thus the first value set
// for a code fixes its type.
void CAttributeEntry::CList::SetValue(std::int32_t code, const TypedValue& value) {
    CAttributeEntry* present = Find(code);
    if (!present)
        items.emplace_back(code, value);
    else if (present->value.Type() == value.Type())
        present->value = value;
}
BlobAttributes CAttributeEntry::CList::ToBlob() const {
    BlobAttributes out;
    for (const CAttributeEntry& a : items) out.push_back({a.code, a.value});
    return out;
}
void CAttributeEntry::CList::FromBlob(const BlobAttributes& attributes) {
    items.clear();
    for (const BlobAttribute& a : attributes) items.emplace_back(a.code, a.value);
}
std::size_t CAttributeEntry::CList::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteAttributes(w, ToBlob()); });
}
// Unlike a single entry, the list is emptied before decoding, so a failure leaves it empty and not
// as it was.
std::size_t CAttributeEntry::CList::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobAttributes a;
    Clear();
    const std::size_t n = UnpackWith(buffer, size, &a, ReadAttributes);
    if (n) FromBlob(a);
    return n;
}

HRESULT CNodeEntry::GetPosition(GeoPoint* out) { return Answer(out, position); }
HRESULT CNodeEntry::GetId(Guid* out) { return Answer(out, id); }
BlobNode CNodeEntry::ToBlob() const { return BlobNode{id, position.lon, position.lat, attributes.ToBlob()}; }
void CNodeEntry::FromBlob(const BlobNode& node) {
    id = node.id;
    position = {node.lon, node.lat};
    attributes.FromBlob(node.attributes);
}
std::size_t CNodeEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteNode(w, ToBlob()); });
}
std::size_t CNodeEntry::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobNode node;
    const std::size_t n = UnpackWith(buffer, size, &node, ReadNode);
    if (n) FromBlob(node);
    return n;
}

// Given bounds are taken as they are, without a check against the points; otherwise they are
// computed. Without points or given bounds they keep their default. The construction value has no
// place in the blob, so it doesn't survive a Pack and Unpack.
CEdgeEntry::CEdgeEntry(std::uint32_t flags, std::uint32_t count, const GeoPoint* pts, const Guid* identifier,
                       const GeoRect* givenBounds, std::uint32_t construction)
    : flags(flags), constructionValue(construction) {
    if (pts && count) points.assign(pts, pts + count);
    if (identifier) id = *identifier;
    if (givenBounds)
        bounds = *givenBounds;
    else if (!points.empty())
        ComputeLineBounds(points.data(), static_cast<std::uint32_t>(points.size()), &bounds);
}
// Answers the same number that CMetricsEntry uses as the kind for edges.
HRESULT CEdgeEntry::GetKind(std::int32_t* kind) {
    if (!kind) return E_POINTER;
    *kind = 2;
    return S_OK;
}
HRESULT CEdgeEntry::GetByteValue(std::uint8_t* value) {
    if (!value) return E_POINTER;
    *value = 0;
    return S_OK;
}
HRESULT CEdgeEntry::GetBounds(GeoRect* out) {
    if (!out) return E_POINTER;
    *out = bounds;
    return S_OK;
}
// The end points are handed out separately by GetFirstPoint and GetLastPoint, so five points give
// 3 here, and two points or fewer give 0.
HRESULT CEdgeEntry::GetInteriorPointCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = points.size() < 3 ? 0 : static_cast<std::uint32_t>(points.size() - 2);
    return S_OK;
}
HRESULT CEdgeEntry::GetFirstPoint(GeoPoint* point) {
    if (!point) return E_POINTER;
    if (points.empty()) return E_FAIL;
    *point = points.front();
    return S_OK;
}
HRESULT CEdgeEntry::GetLastPoint(GeoPoint* point) {
    if (!point) return E_POINTER;
    if (points.empty()) return E_FAIL;
    *point = points.back();
    return S_OK;
}
// Points into the edge's own storage, so the pointer holds only until the points change or the
// edge goes away. Its length comes from GetInteriorPointCount.
HRESULT CEdgeEntry::GetInteriorPoints(const GeoPoint** out) {
    if (!out) return E_POINTER;
    if (points.size() < 3) {
        *out = nullptr;
        return S_FALSE;
    }
    *out = points.data() + 1;
    return S_OK;
}
HRESULT CEdgeEntry::GetId(Guid* out) { return Answer(out, id); }
BlobEdge CEdgeEntry::ToBlob() const { return BlobEdge{id, flags, bounds, points, attributes.ToBlob()}; }
// The bounds come from the blob and are not recomputed, so whoever builds a BlobEdge must fill
// them to fit the points.
void CEdgeEntry::FromBlob(const BlobEdge& edge) {
    id = edge.id;
    flags = edge.flags;
    bounds = edge.bounds;
    points = edge.points;
    attributes.FromBlob(edge.attributes);
}
std::size_t CEdgeEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteEdge(w, ToBlob()); });
}
std::size_t CEdgeEntry::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobEdge edge;
    const std::size_t n = UnpackWith(buffer, size, &edge, ReadEdge);
    if (n) FromBlob(edge);
    return n;
}

HRESULT CRingEntry::GetBounds(GeoRect* out) { return Answer(out, bounds); }
// Tests the bit of value 2 in the first edge's flags: flags 2 give 0, flags 5 give 1. A ring
// without edges also gives 1.
int CRingEntry::IsFirstEdgeBit1Clear() { return (!edges.empty() && (edges.front()->flags & 2)) ? 0 : 1; }
HRESULT CRingEntry::GetFirstEdge(CEdge** edge) { return FirstOf(edge, edges, cursor_); }
HRESULT CRingEntry::GetNextEdge(CEdge** edge) { return NextOf(edge, edges, cursor_); }
HRESULT CRingEntry::GetId(Guid* out) { return Answer(out, id); }
// Must be called after the edges are in place, since adding one doesn't update the bounds. With no
// edges, or no points in the last edge, the former bounds stay and S_OK is returned; 1 means the
// whole circle, as in ComputeLineBounds.
HRESULT CRingEntry::ComputeBounds() {
    if (edges.empty() || edges.back()->points.empty()) return S_OK;
    // Intervals are taken within each edge, never between the end of one and the next.
    GeoRect result;
    // The starting point is also visited in the loop, so it can't widen the latitudes. Its
    // longitude remains the answer when no segment moves east or west.
    const GeoPoint start = edges.back()->points.back();
    result.west = result.east = start.lon;
    result.south = result.north = start.lat;
    std::vector<geodesy::GeoCover::LonInterval> intervals;
    for (const auto& e : edges) {
        const auto& p = e->points;
        for (std::size_t i = 0; i < p.size(); ++i) {
            result.south = std::min(result.south, p[i].lat);
            result.north = std::max(result.north, p[i].lat);
            if (i + 1 < p.size() && p[i].lon != p[i + 1].lon) {
                const std::int32_t a = p[i].lon, b = p[i + 1].lon;
                const std::int32_t d =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
                intervals.push_back(d < 0 ? geodesy::GeoCover::LonInterval{b, a}
                                          : geodesy::GeoCover::LonInterval{a, b});
            }
        }
    }
    std::vector<geodesy::GeoCover::LonInterval> merged;
    HRESULT hr = S_OK;
    if (geodesy::GeoCover::MergeLongitudeIntervals(intervals, &merged)) {
        result.west = result.east = kWholeCircle;
        hr = 1;
    } else if (!merged.empty()) {
        // The same choice as for one line: the arcs without their widest gap.
        if (merged.size() == 1) {
            result.west = merged[0].west;
            result.east = merged[0].east;
        } else {
            // The arcs of different edges need not touch, so several can remain after merging. The
            // widest open stretch between neighbours is taken as the outside of the ring.
            std::size_t widest = 0;
            std::uint32_t widestGap = 0;
            for (std::size_t i = 0; i < merged.size(); ++i) {
                const auto& next = merged[(i + 1) % merged.size()];
                const std::uint32_t gap =
                    static_cast<std::uint32_t>(next.west) - static_cast<std::uint32_t>(merged[i].east);
                if (gap > widestGap) {
                    widestGap = gap;
                    widest = i;
                }
            }
            result.east = merged[widest].east;
            result.west = merged[(widest + 1) % merged.size()].west;
        }
    }
    bounds = result;
    return hr;
}
BlobRing CRingEntry::ToBlob() const {
    BlobRing r{id, flags, bounds, {}};
    for (const auto& e : edges) r.edges.push_back(e->ToBlob());
    return r;
}
// Replaces the edges, which invalidates pointers got from an earlier walk, and puts the cursor
// back so that it can't point past the new list.
void CRingEntry::FromBlob(const BlobRing& ring) {
    id = ring.id;
    flags = ring.flags;
    bounds = ring.bounds;
    edges.clear();
    for (const BlobEdge& e : ring.edges) {
        auto entry = std::make_unique<CEdgeEntry>();
        entry->FromBlob(e);
        edges.push_back(std::move(entry));
    }
    cursor_ = 0;
}
std::size_t CRingEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteRing(w, ToBlob()); });
}
std::size_t CRingEntry::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobRing ring;
    const std::size_t n = UnpackWith(buffer, size, &ring, ReadRing);
    if (n) FromBlob(ring);
    return n;
}

// The first ring's bounds stand for the whole face and later rings are not looked at, so the ring
// that encloses the others has to come first. Without rings the output is left untouched.
HRESULT CFaceEntry::GetBounds(GeoRect* out) {
    if (!out) return E_POINTER;
    if (rings.empty()) return S_FALSE;
    *out = rings.front()->bounds;
    return S_OK;
}
HRESULT CFaceEntry::GetFirstRing(CRing** ring) { return FirstOf(ring, rings, cursor_); }
HRESULT CFaceEntry::GetNextRing(CRing** ring) { return NextOf(ring, rings, cursor_); }
HRESULT CFaceEntry::GetId(Guid* out) { return Answer(out, id); }
BlobFace CFaceEntry::ToBlob() const {
    BlobFace f{id, {}};
    for (const auto& r : rings) f.rings.push_back(r->ToBlob());
    return f;
}
void CFaceEntry::FromBlob(const BlobFace& face) {
    id = face.id;
    rings.clear();
    for (const BlobRing& r : face.rings) {
        auto entry = std::make_unique<CRingEntry>();
        entry->FromBlob(r);
        rings.push_back(std::move(entry));
    }
    cursor_ = 0;
}
std::size_t CFaceEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteFace(w, ToBlob()); });
}
std::size_t CFaceEntry::Unpack(const std::uint8_t* buffer, std::size_t size) {
    BlobFace face;
    const std::size_t n = UnpackWith(buffer, size, &face, ReadFace);
    if (n) FromBlob(face);
    return n;
}

// Sets the kind and creates the node at once for kind 1, since FromBlob writes into it without a
// check. Edges (kind 2) and faces (kind 3) start as empty lists.
void CMetricsEntry::Reset(std::int32_t newKind) {
    Clear();
    kind = newKind;
    if (kind == 1) node = std::make_unique<CNodeEntry>();
}
// Drops the geometry but leaves the kind, so kind 1 can be left without a node. GetNode and ToBlob
// test the pointer for that reason.
void CMetricsEntry::Clear() {
    node.reset();
    edges.clear();
    faces.clear();
    faceCursor_ = edgeCursor_ = 0;
}
HRESULT CMetricsEntry::GetKind(std::int32_t* out) {
    if (!out) return E_POINTER;
    *out = kind;
    return S_OK;
}
HRESULT CMetricsEntry::GetNode(CNode** out) {
    if (!out) return E_POINTER;
    if (kind != 1 || !node) return E_NOTIMPL;
    *out = node.get();
    return S_OK;
}
HRESULT CMetricsEntry::GetFirstFace(CFace** out) {
    // A null output passes this test on purpose of order: FirstOf then answers E_POINTER, which
    // takes precedence over E_NOTIMPL for the wrong kind.
    if (out && kind != 3) return E_NOTIMPL;
    return FirstOf(out, faces, faceCursor_);
}
HRESULT CMetricsEntry::GetNextFace(CFace** out) {
    if (out && kind != 3) return E_NOTIMPL;
    return NextOf(out, faces, faceCursor_);
}
HRESULT CMetricsEntry::GetFirstEdge(CEdge** out) {
    if (out && kind != 2) return E_NOTIMPL;
    return FirstOf(out, edges, edgeCursor_);
}
HRESULT CMetricsEntry::GetNextEdge(CEdge** out) {
    if (out && kind != 2) return E_NOTIMPL;
    return NextOf(out, edges, edgeCursor_);
}
MetricsBlob CMetricsEntry::ToBlob() const {
    MetricsBlob b;
    b.kind = kind;
    if (kind == 1 && node) b.node = node->ToBlob();
    for (const auto& e : edges) b.edges.push_back(e->ToBlob());
    for (const auto& f : faces) b.faces.push_back(f->ToBlob());
    return b;
}
// Takes only the part of the blob that belongs to its kind; edges in a blob of kind 3, for
// instance, are ignored.
void CMetricsEntry::FromBlob(const MetricsBlob& blob) {
    Reset(blob.kind);
    if (kind == 1) node->FromBlob(blob.node);
    if (kind == 2)
        for (const BlobEdge& e : blob.edges) {
            auto entry = std::make_unique<CEdgeEntry>();
            entry->FromBlob(e);
            edges.push_back(std::move(entry));
        }
    if (kind == 3)
        for (const BlobFace& f : blob.faces) {
            auto entry = std::make_unique<CFaceEntry>();
            entry->FromBlob(f);
            faces.push_back(std::move(entry));
        }
}
std::size_t CMetricsEntry::Pack(std::uint8_t* buffer) const {
    return PackWith(buffer, [&](BlobWriter& w) { WriteMetrics(w, ToBlob()); });
}
std::vector<std::uint8_t> CMetricsEntry::PackToVector() const { return EncodeMetrics(ToBlob()); }
// A failed decode doesn't keep the old geometry: the entry goes back to kind 0, 0 is returned and
// the optional error is E_FAIL.
std::size_t CMetricsEntry::Unpack(const std::uint8_t* buffer, std::size_t size, HRESULT* error) {
    if (error) *error = S_OK;
    MetricsBlob blob;
    std::size_t consumed = 0;
    if (!DecodeMetrics(buffer, size, &blob, &consumed)) {
        Reset(0);
        if (error) *error = E_FAIL;
        return 0;
    }
    FromBlob(blob);
    return consumed;
}

// The type letter decides how the text is read; text that can't be read that way gives a default
// TypedValue and no error. Letters without a case of their own are kept as text.
TypedValue AttributeValueOf(char typeLetter, const std::string& text) {
    switch (typeLetter) {
        case 'E': {
            long v = 0;
            if (!ParseUnsigned(text, &v) || v < 0 || v > 65535) return TypedValue();
            // The narrowest type is chosen by value: 255 is stored as VT_UI1, 256 as VT_UI2, while
            // 65536 has already been refused above.
            return TypedValue::Integer(v > 255 ? VT_UI2 : VT_UI1, v);
        }
        case 'L': {
            std::vector<long> values;
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = text.find(',', start);
                long v = 0;
                // Items that aren't numbers from 0 to 65535 are skipped and the rest kept:
                // "3,,300" gives 3 and 300.
                if (ParseUnsigned(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                                  &v) &&
                    v >= 0 && v <= 65535)
                    values.push_back(v);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (values.empty()) return TypedValue();
            bool wide = false;
            // An array has one element type, so a single value above 255 makes all of it VT_UI2; 3
            // and 300 are both stored in 16 bits, whereas 3 and 5 stay bytes.
            for (long v : values) wide = wide || v > 255;
            if (wide) {
                std::vector<std::uint16_t> w(values.begin(), values.end());
                return TypedValue::ArrayOf(VT_UI2, w);
            }
            std::vector<std::uint8_t> b(values.begin(), values.end());
            return TypedValue::ArrayOf(VT_UI1, b);
        }
        case 'F': {
            char* end = nullptr;
            // Only a leading number is needed here, so "12.5m" reads as 12.5, unlike the cases
            // above, which refuse trailing characters.
            const double d = std::strtod(text.c_str(), &end);
            if (text.empty() || end == text.c_str()) return TypedValue();
            return TypedValue::Real(VT_R8, d);
        }
        case 'I': {
            char* end = nullptr;
            const long v = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || end == text.c_str()) return TypedValue();
            return TypedValue::Integer(VT_I4, static_cast<std::int32_t>(v));
        }
        default:
            if (text.empty()) return TypedValue();
            return TypedValue::Text(Utf16Of(text));
    }
}

// Builds temporary entries so that their constructors and ComputeBounds work out the bounds, then
// copies them into the blob. Without vertices the default blob is returned; Load takes kind 0 to
// mean no geometry.
MetricsBlob MetricsOfObject(const ChartObject& object) {
    MetricsBlob blob;
    if (object.vertices.empty()) return blob;
    auto part = [&](std::size_t i) {
        const auto [from, to] = object.PartRange(i);
        return std::vector<UnitPoint>(object.vertices.begin() + static_cast<std::ptrdiff_t>(from),
                                      object.vertices.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // An object without a part table counts as one part holding all its vertices; partOrAll makes
    // the same distinction, so PartRange isn't asked in that case.
    const std::size_t parts = object.PartCount() ? object.PartCount() : 1;
    auto partOrAll = [&](std::size_t i) { return object.PartCount() ? part(i) : object.vertices; };
    switch (object.primitive) {
        case Primitive::Point:
            blob.kind = 1;
            blob.node.lon = object.vertices[0].lon;
            blob.node.lat = object.vertices[0].lat;
            break;
        case Primitive::Line:
            blob.kind = 2;
            for (std::size_t i = 0; i < parts; ++i) {
                const std::vector<UnitPoint> pts = partOrAll(i);
                if (pts.empty()) continue;
                // The edge works out its own bounds from the points, which is why it is built as
                // an entry first and not written straight into a BlobEdge.
                CEdgeEntry edge(0, static_cast<std::uint32_t>(pts.size()), pts.data());
                blob.edges.push_back(edge.ToBlob());
            }
            break;
        case Primitive::Area: {
            blob.kind = 3;
            CFaceEntry face;
            for (std::size_t i = 0; i < parts; ++i) {
                const std::vector<UnitPoint> pts = partOrAll(i);
                if (pts.empty()) continue;
                auto ring = std::make_unique<CRingEntry>();
                ring->edges.push_back(
                    std::make_unique<CEdgeEntry>(0, static_cast<std::uint32_t>(pts.size()), pts.data()));
                // ToBlob below copies the stored bounds, so they must be computed after the edge
                // is added and before the face is copied. The first part that isn't empty becomes
                // the first ring, whose bounds the face reports.
                ring->ComputeBounds();
                face.rings.push_back(std::move(ring));
            }
            blob.faces.push_back(face.ToBlob());
            break;
        }
        default:
            break;
    }
    return blob;
}

// Clears the previous object's data first, so the entry can be reused. S_FALSE means the object
// has no geometry; its id, class code and attributes are loaded all the same.
HRESULT CFeatureEntry::Load(const Dataset& dataset, const ChartObject& object, const S57Dictionary& dictionary) {
    metrics.Reset(0);
    attributes.Clear();
    classCode = -1;
    id = Guid{};
    id = ObjectGuid(dataset.header.cellName, object.agency, object.featureId, object.subdivision);
    classCode = object.classCode;
    for (const Attribute& a : object.attributes) {
        const char type = dictionary.ValueType(a.code);
        attributes.SetValue(a.code, AttributeValueOf(type, a.value));
    }
    const MetricsBlob blob = MetricsOfObject(object);
    if (blob.kind == 0) return S_FALSE;
    const std::vector<std::uint8_t> bytes = EncodeMetrics(blob);
    // The geometry goes through its encoded form, so a loaded feature is filled by the same
    // decoding as one given a stored blob.
    return SetMetricsArray(&bytes);
}

// A null blob just removes the geometry and answers S_FALSE. The byte count from Unpack isn't
// needed, because the outcome arrives in the error value.
HRESULT CFeatureEntry::SetMetricsArray(const std::vector<std::uint8_t>* blob) {
    metrics.Clear();
    if (!blob) return S_FALSE;
    HRESULT error = S_OK;
    metrics.Unpack(blob->data(), blob->size(), &error);
    return error;
}

HRESULT CFeatureEntry::GetMetricsArray(std::vector<std::uint8_t>* blob) const {
    if (!blob) return E_POINTER;
    if (metrics.Pack(nullptr) == 0) return S_FALSE;
    *blob = metrics.PackToVector();
    return S_OK;
}

// Values and codes are parallel arrays: index i in one belongs to index i in the other.
HRESULT CFeatureEntry::GetAttributeArrays(AttributeArrays* arrays) const {
    if (!arrays) return E_POINTER;
    // Released before the test for an empty list, so the caller doesn't keep the arrays of an
    // earlier call alongside S_FALSE.
    arrays->Release();
    if (attributes.items.empty()) return S_FALSE;
    for (const CAttributeEntry& a : attributes.items) {
        arrays->values.push_back(a.value);
        arrays->codes.push_back(a.code);
    }
    arrays->count = static_cast<std::uint32_t>(attributes.items.size());
    return S_OK;
}

// One set of loaded ids serves the whole walk, so an object appears once in the tree. A maxDepth
// of 0 loads the object alone, 1 adds its direct slaves.
HRESULT CGeoFeature::LoadWithRelations(const Dataset& dataset, const ChartObject& object,
                                       const S57Dictionary& dictionary, int maxDepth) {
    std::set<std::uint32_t> loaded;
    return LoadRelated(dataset, object, dictionary, maxDepth, &loaded);
}

// Goes depth first, so an object reachable in two ways hangs where it is met first. If A names B
// and C, and B also names C, a depth of 2 puts C under B, provided B has geometry; a depth of 1
// puts it under A.
HRESULT CGeoFeature::LoadRelated(const Dataset& dataset, const ChartObject& object, const S57Dictionary& dictionary,
                                 int depthLeft, std::set<std::uint32_t>* loaded) {
    children.clear();
    // Entered before the slaves are visited, so that a slave naming this object finds it already
    // present.
    loaded->insert(object.id);
    const HRESULT hr = Load(dataset, object, dictionary);
    // S_FALSE stops here too: an object without geometry gets no children, and its slaves stay out
    // of the loaded set.
    if (hr != S_OK) return hr;
    // Relations may form cycles (a slave naming its master): every object is loaded
    // once, and the walk stops at a depth limit.
    if (depthLeft <= 0) return S_OK;
    for (std::uint32_t slave : object.slaves) {
        if (loaded->count(slave)) continue;
        const ChartObject* related = dataset.FindObject(slave);
        // A slave id with no object in this dataset is passed over and doesn't fail the load.
        if (!related) continue;
        auto child = std::make_unique<CGeoFeature>();
        // The child's result is not looked at, so a child without geometry is still added and
        // doesn't change what the parent returns.
        child->LoadRelated(dataset, *related, dictionary, depthLeft - 1, loaded);
        children.push_back(std::move(child));
    }
    return S_OK;
}

}  // namespace IntGeoObject
