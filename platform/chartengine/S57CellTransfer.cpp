/*
 * Packs a cell read, and the request that asks for one, into byte strings and unpacks them again,
 * so that two processes can exchange them over a stream. Writer appends values and Reader takes
 * them off the front in the same order; the bytes carry no field names, so each encoder and its
 * decoder must go through the same fields in the same sequence and widths. DecodeCellRead judges a
 * whole answer at once, while DecodeReaderRequest can be called again on a growing buffer until
 * one request is complete.
 */
#include "platform/chartengine/S57CellTransfer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace chartengine {

namespace {

// Must change whenever a field, its width or the field order changes: nothing else tells a decoder
// that the bytes follow another layout.
constexpr std::string_view kMagic = "ZVS57RD1";
constexpr std::string_view kRequestMagic = "ZVS57RQ1";
// No path of this system is longer; a longer length is a damaged request.
constexpr std::uint32_t kMaxRequestPath = 65536;

// Collects the encoded bytes in `out`. The width on the wire follows the C++ type passed to Put,
// which is why callers cast bools, enums, ints and sizes to fixed-width types first.
class Writer {
public:
    template <typename T>
    void Put(T v) {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        using U =
            std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                  std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
        // The bits move into an unsigned integer of the same size, because a floating-point value
        // cannot be shifted. On either kind of host the 32-bit value 0x01020304 goes out as 04 03
        // 02 01.
        U u;
        std::memcpy(&u, &v, sizeof u);
        if constexpr (std::endian::native == std::endian::little) {
            out.append(reinterpret_cast<const char*>(&u), sizeof u);
        } else {
            for (std::size_t i = 0; i < sizeof u; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        }
    }
    void Put(const std::string& s) {
        Put(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    void Put(const GeoRect& r) {
        Put(r.south);
        Put(r.west);
        Put(r.north);
        Put(r.east);
    }
    void Put(const UnitPoint& p) {
        Put(p.lon);
        Put(p.lat);
    }
    // A 32-bit count, then the elements. Three 32-bit numbers take 4 + 12 = 16 bytes, and both
    // branches must give the same bytes, since Reader may use the other one.
    template <typename T>
    void PutList(const std::vector<T>& list) {
        Put(static_cast<std::uint32_t>(list.size()));
        // Points ((lon, lat) int32 pairs) and 32-bit numbers lie in memory as on the
        // wire on a little-endian host: copied as one block.
        if constexpr (std::endian::native == std::endian::little &&
                      (std::is_same_v<T, UnitPoint> || std::is_same_v<T, std::uint32_t>)&&sizeof(T) ==
                          (std::is_same_v<T, UnitPoint> ? 8 : 4)) {
            if (!list.empty()) out.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(T));
        } else {
            for (const T& v : list) Put(v);
        }
    }
    // One ring of 5 points takes 4 bytes for the ring count, 4 for the point count and 40 for the
    // points: 48, the sum that polygonBytes makes in EncodeCellRead.
    void Put(const Polygon& p) {
        Put(static_cast<std::uint32_t>(p.rings.size()));
        for (const auto& ring : p.rings) PutList(ring);
    }
    std::string out;
};

// Reads from a view that it does not own, so the bytes must outlive it. A failed Get may already
// have consumed part of a compound value; decoding has to stop there, as the position no longer
// means anything.
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    template <typename T>
    bool Get(T& v) {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        using U =
            std::conditional_t<sizeof(T) == 8, std::uint64_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                  std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
        if (in_.size() < sizeof(U)) return false;
        // Starts at zero because the big-endian branch builds the value by or-ing in one byte at a
        // time.
        U u = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&u, in_.data(), sizeof u);
        } else {
            for (std::size_t i = 0; i < sizeof u; ++i)
                u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(in_[i])) << (8 * i));
        }
        in_.remove_prefix(sizeof u);
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    bool Get(std::string& s) {
        std::uint32_t n = 0;
        // The length is compared with the bytes left before the copy, so a damaged length fails
        // here instead of asking for gigabytes.
        if (!Get(n) || n > in_.size()) return false;
        s.assign(in_.data(), n);
        in_.remove_prefix(n);
        return true;
    }
    bool Get(GeoRect& r) { return Get(r.south) && Get(r.west) && Get(r.north) && Get(r.east); }
    bool Get(UnitPoint& p) { return Get(p.lon) && Get(p.lat); }
    // A count of elements of at least `minBytes` each that can still follow.
    bool Count(std::uint32_t& n, std::size_t minBytes) {
        // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 100
        // bytes left and at least 8 per element, a count of 12 passes and 13 is refused.
        return Get(n) && static_cast<std::size_t>(n) <= in_.size() / (minBytes ? minBytes : 1);
    }
    // `minBytes` is the smallest size one element can have on the wire, such as 4 for a string,
    // whose length is there even when it is empty. It bounds the resize by the bytes at hand; too
    // large a value would refuse valid lists.
    template <typename T>
    bool GetList(std::vector<T>& list, std::size_t minBytes) {
        std::uint32_t n = 0;
        if (!Count(n, minBytes)) return false;
        list.resize(n);
        if constexpr (std::endian::native == std::endian::little &&
                      (std::is_same_v<T, UnitPoint> || std::is_same_v<T, std::uint32_t>)&&sizeof(T) ==
                          (std::is_same_v<T, UnitPoint> ? 8 : 4)) {
            const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
            // Count checked against `minBytes`, which may be smaller than the element's real size,
            // so the block copy needs its own check.
            if (in_.size() < bytes) return false;
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (bytes) std::memcpy(list.data(), in_.data(), bytes);
            in_.remove_prefix(bytes);
        } else {
            for (T& v : list)
                if (!Get(v)) return false;
        }
        return true;
    }
    bool Get(Polygon& p) {
        std::uint32_t n = 0;
        if (!Count(n, 4)) return false;
        p.rings.resize(n);
        for (auto& ring : p.rings)
            if (!GetList(ring, 8)) return false;
        return true;
    }
    bool AtEnd() const { return in_.empty(); }

private:
    std::string_view in_;
};

}  // namespace

// The order of the Puts is the format: DecodeCellRead repeats it field by field. `readerFailed` is
// not written, so a decoded read has it false.
std::string EncodeCellRead(const CellRead& read) {
    Writer w;
    // Room for the whole answer at once: a cell's answer runs to megabytes, and growing
    // the string would copy it again and again.
    // Every part is counted: an estimate short by one byte copies the whole answer once more.
    std::size_t estimate = 4096;
    for (const std::vector<std::string>* list : {&read.errors, &read.warnings, &read.updateFiles})
        for (const std::string& text : *list) estimate += 4 + text.size();
    estimate += read.failedUpdateFile.size() + read.updateFailure.size() + read.dataset.header.comment.size();
    for (const ChartObject& o : read.dataset.objects) {
        // 64 covers an object's fixed fields and list counts, whose smallest total is the 63 that
        // DecodeCellRead checks against. Vertices take 8 bytes each, part starts and links 4, and
        // an attribute 6 (code and text length) plus its text.
        estimate += 64 + 8 * o.vertices.size() + 4 * (o.partStarts.size() + o.slaves.size() + o.masters.size());
        for (const Attribute& a : o.attributes) estimate += 6 + a.value.size();
    }
    const auto polygonBytes = [](const Polygon& p) {
        std::size_t bytes = 4;
        for (const auto& ring : p.rings) bytes += 4 + 8 * ring.size();
        return bytes;
    };
    for (const Polygon& p : read.dataset.coverage) estimate += polygonBytes(p);
    for (const QualityArea& q : read.dataset.quality) estimate += 4 + polygonBytes(q.area);
    w.out.reserve(estimate);
    w.out += kMagic;
    w.Put(static_cast<std::uint8_t>(read.ok));
    w.Put(static_cast<std::uint8_t>(read.cancelled));
    w.PutList(read.errors);
    w.PutList(read.warnings);
    w.PutList(read.updateFiles);
    w.Put(read.failedUpdateFile);
    w.Put(read.updateFailure);

    const Dataset& d = read.dataset;
    const DatasetHeader& h = d.header;
    // No count goes before these bytes, so both ends depend on `guid` having the same size.
    for (std::uint8_t b : d.guid) w.Put(b);
    w.Put(d.databaseName);
    for (const std::string* s : {&h.cellName, &h.fileName, &h.updateDate, &h.issueDate, &h.producerName, &h.comment})
        w.Put(*s);
    // The decoder has a matching list of pointers; a number added or moved here must be added or
    // moved there too, or the values land in the wrong fields without any error.
    for (int v : {h.edition, h.update, h.producingAgency, h.intendedUsage, h.compilationScale, h.depthUnits,
                  h.heightUnits, h.positionUnits, h.horizontalDatum, h.verticalDatum, h.soundingDatum,
                  h.coordinateFactor, h.soundingFactor, d.scaleBand})
        w.Put(static_cast<std::int32_t>(v));
    w.Put(d.bounds);
    w.PutList(d.coverage);
    w.Put(static_cast<std::uint32_t>(d.quality.size()));
    for (const QualityArea& q : d.quality) {
        w.Put(q.area);
        w.Put(static_cast<std::int32_t>(q.catzoc));
    }
    w.Put(static_cast<std::uint32_t>(d.objects.size()));
    for (const ChartObject& o : d.objects) {
        w.Put(o.id);
        w.Put(o.recordId);
        w.Put(o.classCode);
        w.Put(static_cast<std::uint8_t>(o.primitive));
        w.Put(o.agency);
        w.Put(o.featureId);
        w.Put(o.subdivision);
        w.Put(static_cast<std::uint32_t>(o.attributes.size()));
        for (const Attribute& a : o.attributes) {
            w.Put(a.code);
            w.Put(a.value);
        }
        w.PutList(o.vertices);
        w.PutList(o.partStarts);
        w.Put(o.depth);
        w.Put(o.bounds);
        w.PutList(o.slaves);
        w.PutList(o.masters);
    }
    // `out` is a member of a local, which a plain return would copy; the move hands over the
    // megabytes without copying.
    return std::move(w.out);
}

// On failure `read` is left as a fresh CellRead, not half filled, and `error` holds the reason.
// `error` may be null.
bool DecodeCellRead(std::string_view bytes, CellRead& read, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    read = CellRead{};
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        *error = "not an answer of the S-57 reader";
        return false;
    }
    Reader r(bytes.substr(kMagic.size()));
    auto fail = [&] {
        read = CellRead{};
        *error = "the S-57 reader's answer is cut short or damaged";
        return false;
    };
    // The flags are read as bytes and compared with 0, because copying an arbitrary byte into a
    // bool would be undefined.
    std::uint8_t ok = 0, cancelled = 0;
    if (!r.Get(ok) || !r.Get(cancelled) || !r.GetList(read.errors, 4) || !r.GetList(read.warnings, 4) ||
        !r.GetList(read.updateFiles, 4) || !r.Get(read.failedUpdateFile) || !r.Get(read.updateFailure))
        return fail();
    read.ok = ok != 0;
    read.cancelled = cancelled != 0;

    Dataset& d = read.dataset;
    DatasetHeader& h = d.header;
    for (std::uint8_t& b : d.guid)
        if (!r.Get(b)) return fail();
    if (!r.Get(d.databaseName)) return fail();
    for (std::string* s : {&h.cellName, &h.fileName, &h.updateDate, &h.issueDate, &h.producerName, &h.comment})
        if (!r.Get(*s)) return fail();
    for (int* v : {&h.edition, &h.update, &h.producingAgency, &h.intendedUsage, &h.compilationScale, &h.depthUnits,
                   &h.heightUnits, &h.positionUnits, &h.horizontalDatum, &h.verticalDatum, &h.soundingDatum,
                   &h.coordinateFactor, &h.soundingFactor, &d.scaleBand}) {
        std::int32_t value = 0;
        if (!r.Get(value)) return fail();
        *v = value;
    }
    if (!r.Get(d.bounds) || !r.GetList(d.coverage, 4)) return fail();
    std::uint32_t n = 0;
    // The smallest quality area is an empty polygon (a ring count of 4 bytes) and a 4-byte catzoc,
    // hence 8.
    if (!r.Count(n, 8)) return fail();
    d.quality.resize(n);
    for (QualityArea& q : d.quality) {
        std::int32_t catzoc = 0;
        if (!r.Get(q.area) || !r.Get(catzoc)) return fail();
        q.catzoc = catzoc;
    }
    // Must not exceed what an object with no attributes, vertices or links takes on the wire: a
    // larger number would refuse valid answers. Adjust it when an object's fields change.
    if (!r.Count(n, 63)) return fail();  // the smallest object
    d.objects.resize(n);
    for (ChartObject& o : d.objects) {
        std::uint8_t primitive = 0;
        std::uint32_t attributes = 0;
        if (!r.Get(o.id) || !r.Get(o.recordId) || !r.Get(o.classCode) || !r.Get(primitive) || !r.Get(o.agency) ||
            !r.Get(o.featureId) || !r.Get(o.subdivision) || !r.Count(attributes, 6))
            return fail();
        // A number outside the enum becomes None instead of refusing the answer.
        o.primitive = primitive <= 3 ? static_cast<Primitive>(primitive) : Primitive::None;
        o.attributes.resize(attributes);
        for (Attribute& a : o.attributes)
            if (!r.Get(a.code) || !r.Get(a.value)) return fail();
        if (!r.GetList(o.vertices, 8) || !r.GetList(o.partStarts, 4) || !r.Get(o.depth) || !r.Get(o.bounds) ||
            !r.GetList(o.slaves, 4) || !r.GetList(o.masters, 4))
            return fail();
        // Parts must lie inside the vertices: the drawing code indexes by them.
        std::uint32_t previous = 0;
        for (std::uint32_t start : o.partStarts) {
            // With 10 vertices the starts 0, 4 pass, while 0, 10 and 4, 2 are refused. A start is
            // also refused when there are no vertices at all.
            if (start < previous || start >= o.vertices.size()) return fail();
            previous = start;
        }
    }
    // Bytes left over mean that the two ends disagree about the layout, so the answer is refused
    // even though each field could be read.
    if (!r.AtEnd()) return fail();
    return true;
}

std::string EncodeReaderRequest(const std::filesystem::path& cell, const CellReadOptions& options) {
    Writer w;
    w.out += kRequestMagic;
    w.Put(static_cast<std::uint8_t>(options.keepUpdatesBeforeFailure));
    w.Put(static_cast<std::int32_t>(options.lastUpdate));
    w.Put(cell.string());
    return std::move(w.out);
}

// `cell`, `options` and `buffer` change only when 1 is returned, so after 0 the caller can append
// more bytes and call again.
int DecodeReaderRequest(std::string& buffer, std::filesystem::path& cell, CellReadOptions& options) {
    // Magic, keep flag, last update and path length: 8 + 1 + 4 + 4 = 17 bytes. A path of 10 bytes
    // makes a request of 27.
    const std::size_t head = kRequestMagic.size() + 1 + 4 + 4;
    // A short buffer is compared with as much of the magic as it has, so wrong input is refused at
    // its first wrong byte instead of waiting for more. An empty buffer gives 0.
    if (buffer.size() < kRequestMagic.size())
        return std::string_view(buffer) == kRequestMagic.substr(0, buffer.size()) ? 0 : -1;
    if (std::string_view(buffer).substr(0, kRequestMagic.size()) != kRequestMagic) return -1;
    if (buffer.size() < head) return 0;
    Reader r(std::string_view(buffer).substr(kRequestMagic.size()));
    std::uint8_t keep = 0;
    std::int32_t last = 0;
    std::uint32_t length = 0;
    // These cannot fail, since the buffer holds at least `head` bytes.
    r.Get(keep);
    r.Get(last);
    r.Get(length);
    // Checked before waiting for the path: a damaged length would otherwise keep the caller
    // waiting for bytes that never come.
    if (length > kMaxRequestPath || last < 0 || last > 999 || keep > 1) return -1;
    if (buffer.size() < head + length) return 0;
    cell = buffer.substr(head, length);
    options.keepUpdatesBeforeFailure = keep != 0;
    options.lastUpdate = last;
    // Only this request is removed; bytes of a following one stay at the front for the next call.
    buffer.erase(0, head + length);
    return 1;
}

// A length of 300 gives 2C 01 and six zero bytes.
std::string AnswerLengthBytes(std::uint64_t length) {
    Writer w;
    w.Put(length);
    return std::move(w.out);
}

std::uint64_t FramedAnswerLength(std::string_view bytes) {
    // With fewer than 8 bytes the Get fails and the result is 0, the same as for an empty answer,
    // so the caller must have all 8 first.
    Reader r(bytes.substr(0, kAnswerLengthBytes));
    std::uint64_t length = 0;
    r.Get(length);
    return length;
}

}  // namespace chartengine
