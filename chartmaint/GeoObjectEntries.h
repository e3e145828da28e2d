#pragma once
// The in-memory form of a chart object for chart maintenance (namespace IntGeoObject):
// the object with its class, attributes and related objects (CFeatureEntry,
// CGeoFeature), one attribute (CAttributeEntry) and its geometry (CMetricsEntry with the
// topological parts CNodeEntry, CEdgeEntry, CRingEntry, CFaceEntry). The geometry is
// read by the clipper and the boundary overlay through the interfaces CMetrics, CNode,
// CEdge, CRing and CFace, and travels as the metrics blob (platform/chartengine
// MetricsBlob), through which every entry packs and unpacks.
//
// Positions are engine units (2^30 = 90 degrees); rectangles are west, south, east,
// north. Interface results are result codes: S_FALSE means no further or no such part.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/MetricsBlob.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/TypedValue.h"
#include "platform/win/ResultCodes.h"

namespace IntGeoObject {

using chartengine::Guid;
using chartengine::TypedValue;
using GeoPoint = geodesy::UnitPoint;
using GeoRect = chartengine::BlobRect;  // west, south, east, north; whole world by default

// West and east of both an edge and a ring that close the longitude circle.
constexpr std::int32_t kWholeCircle = static_cast<std::int32_t>(0x80000000u);

// Bounds of a line: latitudes of all points, longitudes over the short way between
// consecutive points. S_OK; 1 when the line closes the longitude circle (west = east =
// 0x80000000); E_INVALIDARG without points.
HRESULT ComputeLineBounds(const GeoPoint* points, std::uint32_t count, GeoRect* bounds);

class CNode {
public:
    virtual ~CNode() = default;
    virtual HRESULT GetPosition(GeoPoint* position) = 0;
    virtual HRESULT GetId(Guid* id) = 0;
    virtual HRESULT GetExtra(void* buffer, std::uint32_t size) = 0;
};

class CEdge {
public:
    virtual ~CEdge() = default;
    virtual HRESULT GetKind(std::int32_t* kind) = 0;
    virtual HRESULT GetByteValue(std::uint8_t* value) = 0;
    virtual int IsForward() = 0;
    virtual int IsBit3Clear() = 0;
    virtual int IsBit2Clear() = 0;
    virtual HRESULT GetBounds(GeoRect* bounds) = 0;
    virtual HRESULT GetInteriorPointCount(std::uint32_t* count) = 0;
    virtual HRESULT GetFirstPoint(GeoPoint* point) = 0;
    virtual HRESULT GetLastPoint(GeoPoint* point) = 0;
    // The points behind the first (interior count of them are interior).
    virtual HRESULT GetInteriorPoints(const GeoPoint** points) = 0;
    virtual HRESULT ReservedOperation() = 0;
    virtual HRESULT GetId(Guid* id) = 0;
    virtual HRESULT GetExtra(void* buffer, std::uint32_t size) = 0;
};

class CRing {
public:
    virtual ~CRing() = default;
    virtual HRESULT GetBounds(GeoRect* bounds) = 0;
    virtual int IsFirstEdgeBit1Clear() = 0;
    virtual HRESULT GetFirstEdge(CEdge** edge) = 0;
    virtual HRESULT GetNextEdge(CEdge** edge) = 0;
    virtual HRESULT GetId(Guid* id) = 0;
};

class CFace {
public:
    virtual ~CFace() = default;
    virtual HRESULT GetBounds(GeoRect* bounds) = 0;
    virtual HRESULT GetFirstRing(CRing** ring) = 0;
    virtual HRESULT GetNextRing(CRing** ring) = 0;
    virtual HRESULT GetId(Guid* id) = 0;
};

class CMetrics {
public:
    virtual ~CMetrics() = default;
    virtual HRESULT GetKind(std::int32_t* kind) = 0;
    virtual HRESULT GetNode(CNode** node) = 0;
    virtual HRESULT GetFirstFace(CFace** face) = 0;
    virtual HRESULT GetNextFace(CFace** face) = 0;
    virtual HRESULT GetFirstEdge(CEdge** edge) = 0;
    virtual HRESULT GetNextEdge(CEdge** edge) = 0;
    virtual HRESULT Get3DPointCount(std::uint32_t* count) = 0;
    // A sounding: its position and 8 bytes that travel with it.
    virtual HRESULT GetFirst3DPoint(GeoPoint* position, std::uint8_t extra[8]) = 0;
    virtual HRESULT GetNext3DPoint(GeoPoint* position, std::uint8_t extra[8]) = 0;
};

// Entries
// One error found by a validation; lists of them are pushed at the head.
struct CErrorListEntry {
    // The texts are kept only when non-empty and shorter than 255 characters.
    CErrorListEntry(std::int32_t code, const std::string& message, const std::string& source, std::uint8_t severity,
                    const Guid* objectId = nullptr, const Guid* secondId = nullptr);
    std::int32_t code = 0;
    std::string message;
    std::string source;
    std::uint8_t severity = 0;
    Guid objectId{};
    Guid secondId{};
};
using CErrorList = std::deque<CErrorListEntry>;

class CAttributeEntry {
public:
    CAttributeEntry() = default;
    CAttributeEntry(std::int32_t code, TypedValue value) : code(code), value(std::move(value)) {}
    // Writes into buffer (or only sizes when null); bytes.
    std::size_t Pack(std::uint8_t* buffer) const;
    // Reads from buffer; bytes consumed, 0 when the record does not fit.
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
    bool operator==(const CAttributeEntry&) const = default;
    // One line per attribute (array elements a line each), each ending CR LF, appended
    // to out; E_POINTER without a place to write.
    HRESULT Dump(std::string* out) const;
    // 0 when the value is of a type the store takes; 1 (with an error pushed) for an
    // array whose element size does not fit its type or an unknown type; an empty string
    // pushes an error but stays 0. Errors carry the object's identifier when given.
    int Validate(const Guid* objectId, CErrorList* errors) const;

    std::int32_t code = -1;
    TypedValue value;

    class CList {
    public:
        CAttributeEntry* Find(std::int32_t code);
        const CAttributeEntry* Find(std::int32_t code) const;
        // Appends a missing code; replaces a present value only with one of the same type.
        void SetValue(std::int32_t code, const TypedValue& value);
        void Append(std::int32_t code, TypedValue value) { items.emplace_back(code, std::move(value)); }
        void Clear() { items.clear(); }
        std::size_t Count() const { return items.size(); }
        std::size_t Pack(std::uint8_t* buffer) const;
        std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
        chartengine::BlobAttributes ToBlob() const;
        void FromBlob(const chartengine::BlobAttributes& attributes);
        bool operator==(const CList&) const = default;
        std::vector<CAttributeEntry> items;
    };
};

class CNodeEntry : public CNode {
public:
    HRESULT GetPosition(GeoPoint* position) override;
    HRESULT GetId(Guid* id) override;
    HRESULT GetExtra(void*, std::uint32_t) override { return S_OK; }
    std::size_t Pack(std::uint8_t* buffer) const;
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
    chartengine::BlobNode ToBlob() const;
    void FromBlob(const chartengine::BlobNode& node);

    GeoPoint position;
    CAttributeEntry::CList attributes;
    Guid id{};
};

class CEdgeEntry : public CEdge {
public:
    // Copies the points; without bounds given they are computed from the points.
    CEdgeEntry(std::uint32_t flags = 0, std::uint32_t count = 0, const GeoPoint* points = nullptr,
               const Guid* id = nullptr, const GeoRect* bounds = nullptr, std::uint32_t constructionValue = 512);
    HRESULT GetKind(std::int32_t* kind) override;
    HRESULT GetByteValue(std::uint8_t* value) override;
    int IsForward() override { return (flags & 1) ? 0 : 1; }
    int IsBit3Clear() override { return (flags & 8) ? 0 : 1; }
    int IsBit2Clear() override { return (flags & 4) ? 0 : 1; }
    HRESULT GetBounds(GeoRect* out) override;
    HRESULT GetInteriorPointCount(std::uint32_t* count) override;
    HRESULT GetFirstPoint(GeoPoint* point) override;
    HRESULT GetLastPoint(GeoPoint* point) override;
    HRESULT GetInteriorPoints(const GeoPoint** out) override;
    HRESULT ReservedOperation() override { return E_NOTIMPL; }
    HRESULT GetId(Guid* out) override;
    HRESULT GetExtra(void*, std::uint32_t) override { return E_NOTIMPL; }
    void FreePoints() { points.clear(); }
    std::size_t Pack(std::uint8_t* buffer) const;
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
    chartengine::BlobEdge ToBlob() const;
    void FromBlob(const chartengine::BlobEdge& edge);

    std::uint32_t flags = 0;
    GeoRect bounds;
    std::vector<GeoPoint> points;
    CAttributeEntry::CList attributes;
    Guid id{};
    std::uint32_t constructionValue = 512;

    using CList = std::vector<std::unique_ptr<CEdgeEntry>>;
};

class CRingEntry : public CRing {
public:
    HRESULT GetBounds(GeoRect* out) override;
    int IsFirstEdgeBit1Clear() override;
    HRESULT GetFirstEdge(CEdge** edge) override;
    HRESULT GetNextEdge(CEdge** edge) override;
    HRESULT GetId(Guid* out) override;
    // Bounds over all edges as ComputeLineBounds gives them for one line; S_OK or 1
    // (whole circle). A ring without edges, or whose last edge has no points, keeps its bounds.
    HRESULT ComputeBounds();
    std::size_t Pack(std::uint8_t* buffer) const;
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
    chartengine::BlobRing ToBlob() const;
    void FromBlob(const chartengine::BlobRing& ring);

    std::uint32_t flags = 0;
    GeoRect bounds;
    CEdgeEntry::CList edges;
    Guid id{};

    using CList = std::vector<std::unique_ptr<CRingEntry>>;

private:
    std::size_t cursor_ = 0;
};

class CFaceEntry : public CFace {
public:
    HRESULT GetBounds(GeoRect* out) override;
    HRESULT GetFirstRing(CRing** ring) override;
    HRESULT GetNextRing(CRing** ring) override;
    HRESULT GetId(Guid* out) override;
    std::size_t Pack(std::uint8_t* buffer) const;
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size);
    chartengine::BlobFace ToBlob() const;
    void FromBlob(const chartengine::BlobFace& face);

    Guid id{};
    CRingEntry::CList rings;

    using CList = std::vector<std::unique_ptr<CFaceEntry>>;

private:
    std::size_t cursor_ = 0;
};

class CGeoClipper;
class IGeoProjection;
struct TMapMetrics;

class CMetricsEntry : public CMetrics {
public:
    explicit CMetricsEntry(std::int32_t kind = 0) { Reset(kind); }
    // Deletes the content, sets the kind and makes its empty content.
    void Reset(std::int32_t kind);
    // Deletes the content and keeps the kind.
    void Clear();

    HRESULT GetKind(std::int32_t* kind) override;
    HRESULT GetNode(CNode** node) override;
    HRESULT GetFirstFace(CFace** face) override;
    HRESULT GetNextFace(CFace** face) override;
    HRESULT GetFirstEdge(CEdge** edge) override;
    HRESULT GetNextEdge(CEdge** edge) override;
    HRESULT Get3DPointCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetFirst3DPoint(GeoPoint*, std::uint8_t*) override { return E_NOTIMPL; }
    HRESULT GetNext3DPoint(GeoPoint*, std::uint8_t*) override { return E_NOTIMPL; }

    // The blob (header and content); bytes written or needed.
    std::size_t Pack(std::uint8_t* buffer) const;
    std::vector<std::uint8_t> PackToVector() const;
    // Reads a blob; bytes consumed. A blob whose first word is not 0 leaves the metrics
    // empty (0). A blob that does not fit leaves them empty and gives E_FAIL in `error`.
    std::size_t Unpack(const std::uint8_t* buffer, std::size_t size, HRESULT* error = nullptr);
    chartengine::MetricsBlob ToBlob() const;
    void FromBlob(const chartengine::MetricsBlob& blob);

    // Clips into the view's drawing container (see CGeoClipper).
    HRESULT Clip(IGeoProjection& projection, const geodesy::GeoCover& cover, TMapMetrics* target, std::uint32_t option,
                 CGeoClipper* clipper = nullptr);

    std::int32_t kind = 0;
    std::unique_ptr<CNodeEntry> node;  // kind 1
    CEdgeEntry::CList edges;           // kind 2
    CFaceEntry::CList faces;           // kind 3

private:
    std::size_t faceCursor_ = 0;
    std::size_t edgeCursor_ = 0;
};

// The attribute values and codes handed to the manual-update store, in list order.
struct AttributeArrays {
    std::vector<TypedValue> values;
    std::vector<std::int32_t> codes;
    std::uint32_t count = 0;
    void Release() { *this = AttributeArrays(); }
};

class CFeatureEntry {
public:
    virtual ~CFeatureEntry() = default;
    // Loads a chart object of a loaded dataset: its reference, class, attributes (typed
    // by the dictionary: E as VT_UI1, L as a VT_UI1 array (VT_UI2 when a value exceeds
    // 255), F as VT_R8, I as VT_I4, A and S as VT_BSTR) and its geometry, which goes
    // through the metrics blob. S_OK; S_FALSE for an object without geometry.
    HRESULT Load(const chartengine::Dataset& dataset, const chartengine::ChartObject& object,
                 const chartengine::S57Dictionary& dictionary);
    HRESULT SetMetricsArray(const std::vector<std::uint8_t>* blob);
    HRESULT GetMetricsArray(std::vector<std::uint8_t>* blob) const;
    HRESULT GetAttributeArrays(AttributeArrays* arrays) const;

    Guid id{};
    std::int32_t classCode = -1;
    CAttributeEntry::CList attributes;
    CMetricsEntry metrics;
};

class CGeoFeature : public CFeatureEntry {
public:
    // Loads the object and, recursively, the objects it relates to (its slaves in the
    // dataset), each once and at most maxDepth levels deep.
    HRESULT LoadWithRelations(const chartengine::Dataset& dataset, const chartengine::ChartObject& object,
                              const chartengine::S57Dictionary& dictionary, int maxDepth = 8);
    void ClearChildren() { children.clear(); }

    std::vector<std::unique_ptr<CGeoFeature>> children;

private:
    HRESULT LoadRelated(const chartengine::Dataset& dataset, const chartengine::ChartObject& object,
                        const chartengine::S57Dictionary& dictionary, int depthLeft, std::set<std::uint32_t>* loaded);
};

// The metrics blob of a chart object's geometry (kind 1 point, 2 line parts, 3 area rings).
chartengine::MetricsBlob MetricsOfObject(const chartengine::ChartObject& object);
// A stored attribute text as the typed value of its dictionary type letter.
TypedValue AttributeValueOf(char typeLetter, const std::string& text);

}  // namespace IntGeoObject
