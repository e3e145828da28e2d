/*
 * Makes and reads the 16-byte references of datasets and objects, looks things up in a loaded
 * dataset, and marks and recognises supplementary datasets by their comment. Dataset and object
 * references share one layout for the last 8 bytes, the cell name, so one function reads the cell
 * code back from both. The lookups change nothing and depend on how the dataset was loaded:
 * objects sorted by id, and an index, when there is one, built over the same list.
 */
#include "platform/chartengine/ChartModel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <QCryptographicHash>

#include "platform/chartengine/SpatialIndex.h"

namespace chartengine {

// The Windows form prints the first three groups as little-endian integers (the GUID
// structure's layout in memory) and the last 8 bytes in order.
std::string GuidToString(const Guid& g) {
    // The printed form has 38 characters, which leaves room for the terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

// Accepts the form with or without braces and digits in either case; anything else gives nothing.
std::optional<Guid> GuidFromString(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::uint8_t bytes[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // The groups have 8, 4, 4, 4 and 12 digits, so reading two at a time lands exactly on the
        // hyphens, and the 32 digits fill bytes[] to 16 and no further.
        int hi = hex(text[i]), lo = i + 1 < text.size() ? hex(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    if (n != 16) return std::nullopt;
    // The same order as in GuidToString, so a printed GUID reads back to the same bytes: the first
    // pair of digits goes to g[3].
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    Guid g{};
    for (int i = 0; i < 16; ++i) g[kOrder[i]] = bytes[i];
    return g;
}

Guid GuidFromName(std::string_view name) {
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())),
                                                       QCryptographicHash::Sha1);
    Guid g{};
    for (int i = 0; i < 16; ++i) g[i] = static_cast<std::uint8_t>(digest[i]);
    // Mark it as a name-based (version 5, RFC 4122 variant) identifier.
    g[7] = static_cast<std::uint8_t>((g[7] & 0x0F) | 0x50);
    // Two fixed bits and six of the hash: 0xFF becomes 0xBF. The version sits in g[7], not g[6],
    // because the third group is printed with its bytes swapped.
    g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
    return g;
}

// Names beyond 8 characters are cut; shorter ones are filled up with zeros, which is where
// CellCodeFromGuid stops.
static void PutCellName(Guid& g, std::string_view cellName) {
    for (std::size_t i = 0; i < 8; ++i) g[8 + i] = i < cellName.size() ? static_cast<std::uint8_t>(cellName[i]) : 0;
}

Guid DatasetGuid(std::string_view cellName) {
    Guid g = GuidFromName(std::string("dataset:") + std::string(cellName));
    // This overwrites the second half of the hash, variant bits included. Two names alike in their
    // first 8 characters still differ through the hash bytes in front.
    PutCellName(g, cellName);
    return g;
}

Guid ObjectGuid(std::string_view cellName, std::uint16_t agency, std::uint32_t featureId, std::uint16_t subdivision) {
    Guid g{};
    g[0] = static_cast<std::uint8_t>(agency);
    g[1] = static_cast<std::uint8_t>(agency >> 8);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01 in g[2] to g[5].
    for (int i = 0; i < 4; ++i) g[2 + i] = static_cast<std::uint8_t>(featureId >> (8 * i));
    g[6] = static_cast<std::uint8_t>(subdivision);
    g[7] = static_cast<std::uint8_t>(subdivision >> 8);
    PutCellName(g, cellName);
    return g;
}

std::string CellCodeFromGuid(const Guid& guid) {
    std::string code;
    // A name of 8 characters has no zero behind it, so the end of the GUID must stop the loop too.
    for (std::size_t i = 8; i < 16 && guid[i] != 0; ++i) code.push_back(static_cast<char>(guid[i]));
    return code;
}

const Attribute* ChartObject::FindAttribute(std::uint16_t code) const {
    for (const Attribute& a : attributes)
        if (a.code == code) return &a;
    return nullptr;
}

// The range is half open, and the last part runs to the end of the vertices. With part starts 0
// and 5 and 9 vertices, part 0 is {0, 5} and part 1 is {5, 9}. A part number out of range, or
// starts that run backwards, give an empty range, not one outside the vertices.
std::pair<std::size_t, std::size_t> ChartObject::PartRange(std::size_t i) const {
    if (i >= partStarts.size()) return {vertices.size(), vertices.size()};
    const std::size_t begin = std::min<std::size_t>(partStarts[i], vertices.size());
    const std::size_t end =
        i + 1 < partStarts.size() ? std::min<std::size_t>(partStarts[i + 1], vertices.size()) : vertices.size();
    return {begin, std::max(begin, end)};
}

const ChartObject* Dataset::FindObject(std::uint32_t id) const {
    // A binary search, so objects out of id order would be missed.
    auto it = std::lower_bound(objects.begin(), objects.end(), id,
                               [](const ChartObject& o, std::uint32_t v) { return o.id < v; });
    if (it != objects.end() && it->id == id) return &*it;
    return nullptr;
}

std::vector<std::uint32_t> Dataset::ObjectsIn(const GeoRect& rect) const {
    // The index answers with positions in `objects`, so the list must keep its order once the
    // index is built. Without an index the whole list is scanned.
    if (index) return index->Query(rect);
    std::vector<std::uint32_t> result;
    for (std::uint32_t i = 0; i < objects.size(); ++i)
        if (!objects[i].bounds.IsEmpty() && rect.Intersects(objects[i].bounds)) result.push_back(i);
    return result;
}

namespace {
constexpr std::string_view kSupplementaryMarker = "Supplementary data set ";
}  // namespace

int SupplementarySetOf(const DatasetHeader& header) {
    const std::string& c = header.comment;
    if (c.compare(0, kSupplementaryMarker.size(), kSupplementaryMarker) != 0) return 0;
    int number = 0;
    const char* first = c.data() + kSupplementaryMarker.size();
    const char* last = c.data() + c.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end == first || number < 1 || number > 255) return 0;
    // The number must end the comment or be followed by a colon: "183" and "183: Tide information"
    // give 183, while "183 Tide" gives 0.
    if (end != last && *end != ':') return 0;
    return number;
}

// The number is written unchecked; outside 1 to 255 the text would read back as 0, that is, as
// chart data.
std::string SupplementaryDatasetComment(int number, std::string_view name) {
    std::string text(kSupplementaryMarker);
    text += std::to_string(number);
    if (!name.empty()) {
        text += ": ";
        text += name;
    }
    return text;
}

}  // namespace chartengine
