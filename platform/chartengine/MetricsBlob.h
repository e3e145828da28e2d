#pragma once
// The flat byte form of a chart object's geometry (the metrics blob) and of its
// attribute records, shared by the manual-update store and the geo object entries.
// All values little-endian, packed:
//
//   blob:      u32 reserved (0), i32 kind (1 node, 2 line, 3 area; other: nothing follows)
//   node:      id[16], i32 lon, i32 lat, attribute list
//   edge:      id[16], u32 flags, bounds (i32 west, south, east, north), u32 N >= 1,
//              N x (i32 lon, i32 lat), attribute list
//   ring:      id[16], u32 flags, bounds, edge list (at least one edge)
//   face:      id[16], ring list
//   list:      u32 count, then count records
//   attribute: i32 code, u16 type, then by type: 1, 2, 4 or 8 bytes for scalars;
//              VT_BSTR: u32 L, L UTF-16LE characters; VT_ARRAY|t: u32 N, N elements
//
// Readers check every count and length against the bytes left and refuse a blob that
// does not fit; they never read past the buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/TypedValue.h"

namespace chartengine {

// A rectangle of an entry in engine units, in blob order.
struct BlobRect {
    std::int32_t west = static_cast<std::int32_t>(0x80000001u);
    std::int32_t south = static_cast<std::int32_t>(0xC0000000u);
    std::int32_t east = 0x7FFFFFFF;
    std::int32_t north = 0x40000000;
    bool operator==(const BlobRect&) const = default;
};

struct BlobAttribute {
    std::int32_t code = -1;
    TypedValue value;
    bool operator==(const BlobAttribute&) const = default;
};
using BlobAttributes = std::vector<BlobAttribute>;

struct BlobNode {
    Guid id{};
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    BlobAttributes attributes;
    bool operator==(const BlobNode&) const = default;
};

struct BlobEdge {
    Guid id{};
    std::uint32_t flags = 0;
    BlobRect bounds;
    std::vector<UnitPoint> points;
    BlobAttributes attributes;
    bool operator==(const BlobEdge& o) const;
};

struct BlobRing {
    Guid id{};
    std::uint32_t flags = 0;
    BlobRect bounds;
    std::vector<BlobEdge> edges;
    bool operator==(const BlobRing&) const = default;
};

struct BlobFace {
    Guid id{};
    std::vector<BlobRing> rings;
    bool operator==(const BlobFace&) const = default;
};

struct MetricsBlob {
    std::int32_t kind = 0;
    BlobNode node;                // kind 1
    std::vector<BlobEdge> edges;  // kind 2
    std::vector<BlobFace> faces;  // kind 3
    bool operator==(const MetricsBlob&) const = default;
};

// Appends little-endian values to a byte vector, or only counts them (no vector).
class BlobWriter {
public:
    explicit BlobWriter(std::vector<std::uint8_t>* out = nullptr) : out_(out) {}
    void U8(std::uint8_t v) { Bytes(&v, 1); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v);
    void Bytes(const void* data, std::size_t n);
    std::size_t Size() const { return size_; }

private:
    std::vector<std::uint8_t>* out_;
    std::size_t size_ = 0;
};

// Reads little-endian values from a buffer; a read beyond the end fails and leaves the
// reader failed.
class BlobReader {
public:
    BlobReader(const std::uint8_t* data, std::size_t size) : data_(data), left_(data ? size : 0) {}
    bool U8(std::uint8_t* v) { return Bytes(v, 1); }
    bool U16(std::uint16_t* v);
    bool U32(std::uint32_t* v);
    bool I32(std::int32_t* v);
    bool U64(std::uint64_t* v);
    bool Bytes(void* out, std::size_t n);
    // A count of records of at least minBytes each that the bytes left can hold.
    bool Count(std::uint32_t* count, std::size_t minBytes);
    std::size_t Left() const { return left_; }
    std::size_t Consumed() const { return consumed_; }
    bool Ok() const { return ok_; }

private:
    const std::uint8_t* data_;
    std::size_t left_;
    std::size_t consumed_ = 0;
    bool ok_ = true;
};

// Writers: an empty text, a type the blob does not store and an array without elements
// (or of an element type without a known size) are written as type 0 without data.
void WriteAttribute(BlobWriter& w, const BlobAttribute& attribute);
void WriteAttributes(BlobWriter& w, const BlobAttributes& attributes);
void WriteNode(BlobWriter& w, const BlobNode& node);
// An edge without points and a ring without edges write nothing.
void WriteEdge(BlobWriter& w, const BlobEdge& edge);
void WriteRing(BlobWriter& w, const BlobRing& ring);
void WriteFace(BlobWriter& w, const BlobFace& face);
void WriteMetrics(BlobWriter& w, const MetricsBlob& blob);
std::vector<std::uint8_t> EncodeMetrics(const MetricsBlob& blob);
std::size_t MetricsSize(const MetricsBlob& blob);
std::size_t AttributeSize(const BlobAttribute& attribute);

// Readers: false for a record that does not fit the bytes left or breaks the invariants
// (an edge without points, a ring without edges). An attribute of a type that is not
// decoded (a code of 0 or less, an array of VT_DATE) keeps its code with an empty value.
bool ReadAttribute(BlobReader& r, BlobAttribute* attribute);
bool ReadAttributes(BlobReader& r, BlobAttributes* attributes);
bool ReadNode(BlobReader& r, BlobNode* node);
bool ReadEdge(BlobReader& r, BlobEdge* edge);
bool ReadRing(BlobReader& r, BlobRing* ring);
bool ReadFace(BlobReader& r, BlobFace* face);
// A blob whose first word is not 0 decodes as kind 0 with nothing consumed (true).
bool ReadMetrics(BlobReader& r, MetricsBlob* blob);
bool DecodeMetrics(const std::uint8_t* data, std::size_t size, MetricsBlob* blob, std::size_t* consumed = nullptr);

}  // namespace chartengine
