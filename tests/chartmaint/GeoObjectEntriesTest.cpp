/*
 * Checks the stored form of chart objects: attributes and geometry are packed into byte blobs,
 * read back and compared. Packing takes two passes, a first call without a buffer that returns the
 * size and a second that writes. Reading returns the number of bytes used, or 0 for a blob it
 * refuses. Further tests cover bounds across the 180th meridian, the loading of related objects,
 * and the validation and text dump of attributes. One test imports a real cell and sends its
 * objects through loading, packing, unpacking and clipping, and it is skipped when the cell or the
 * import tool is not available.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chartmaint/GeoClipper.h"
#include "chartmaint/GeoObjectEntries.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"

using namespace IntGeoObject;
using namespace chartengine;
namespace fs = std::filesystem;

namespace {
// Without a buffer Pack writes nothing and only returns the size.
std::size_t PackedSize(const CAttributeEntry& a) { return a.Pack(nullptr); }

// The buffer has exactly the measured size, so a first pass that disagrees with the second shows
// up here. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
CAttributeEntry RoundTrip(const CAttributeEntry& a) {
    std::vector<std::uint8_t> bytes(a.Pack(nullptr));
    a.Pack(bytes.data());
    CAttributeEntry back;
    EXPECT_EQ(back.Unpack(bytes.data(), bytes.size()), bytes.size());
    return back;
}
}  // namespace

TEST(GeoObjectEntriesTest, AttributeRecordsPackToTheirSizes) {
    const std::u16string text = u"Port hand \u00f8";
    struct Case {
        const char* name;
        TypedValue value;
        std::size_t size;
        // Differs from the input where a value cannot be kept: an empty string, a type outside the
        // table, an empty array and an array of dates all come back empty.
        TypedValue readBack;
    };
    // Each record starts with 6 bytes, and a value that is not stored takes no more than these.
    // Scalars add their own width, so a byte makes 7 and a real 14. Strings and arrays add a
    // 4-byte length and then their elements: the 11 characters of the text make 6 + 4 + 22 = 32,
    // and two dates make 6 + 4 + 16 = 26.
    const std::vector<Case> cases = {
        {"BSTR of L characters", TypedValue::Text(text), 10 + 2 * text.size(), TypedValue::Text(text)},
        {"empty string", TypedValue::Text(u""), 6, TypedValue()},
        {"type outside the table", TypedValue::Integer(VT_VARIANT, 1), 6, TypedValue()},
        {"empty array", TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{}), 6, TypedValue()},
        {"byte", TypedValue::Integer(VT_UI1, 200), 7, TypedValue::Integer(VT_UI1, 200)},
        {"short", TypedValue::Integer(VT_I2, -2), 8, TypedValue::Integer(VT_I2, -2)},
        {"real", TypedValue::Real(VT_R8, 2.5), 14, TypedValue::Real(VT_R8, 2.5)},
        {"list of bytes", TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{1, 3}), 12,
         TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{1, 3})},
        {"list of words", TypedValue::ArrayOf(VT_UI2, std::vector<std::uint16_t>{300}), 12,
         TypedValue::ArrayOf(VT_UI2, std::vector<std::uint16_t>{300})},
        // Dates in an array are packed with their element size but never decoded.
        {"array of dates", TypedValue::ArrayOf(VT_DATE, std::vector<double>{1.0, 2.0}), 26, TypedValue()},
    };
    for (const Case& c : cases) {
        const CAttributeEntry a(7, c.value);
        EXPECT_EQ(PackedSize(a), c.size) << c.name;
        const CAttributeEntry back = RoundTrip(a);
        EXPECT_EQ(back.code, 7) << c.name;
        EXPECT_TRUE(back.value == c.readBack) << c.name;
    }

    // A list reads the record behind an undecoded array correctly.
    CAttributeEntry::CList list;
    // The date array takes 6 + 4 + 8 = 18 bytes. The reader has to step over all of them although
    // it drops the value, or the integer behind would be read from the wrong place.
    list.Append(1, TypedValue::ArrayOf(VT_DATE, std::vector<double>{1.0}));
    list.Append(2, TypedValue::Integer(VT_I4, 42));
    std::vector<std::uint8_t> bytes(list.Pack(nullptr));
    list.Pack(bytes.data());
    CAttributeEntry::CList back;
    ASSERT_EQ(back.Unpack(bytes.data(), bytes.size()), bytes.size());
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_TRUE(back.items[0].value.IsEmpty());
    EXPECT_EQ(back.items[1].value.AsInteger(), 42);

    // Replacing a value needs the same type.
    CAttributeEntry::CList values;
    values.SetValue(5, TypedValue::Text(u"keep"));
    // The stored value is text, so this integer is ignored without any error.
    values.SetValue(5, TypedValue::Integer(VT_I4, 1));
    EXPECT_EQ(*values.Find(5)->value.AsText(), u"keep");
    values.SetValue(5, TypedValue::Text(u"new"));
    EXPECT_EQ(*values.Find(5)->value.AsText(), u"new");
}

TEST(GeoObjectEntriesTest, MetricsPackToTheGivenSizes) {
    const GeoPoint line[2] = {{10, 20}, {30, 40}};
    CMetricsEntry m(2);
    m.edges.push_back(std::make_unique<CEdgeEntry>(8, 2, line));
    // The 72 bytes are 8 for the blob header, 4 for the edge count, 36 for the fixed part of the
    // edge, 4 for the point count, 16 for two points and 4 for an empty attribute list.
    EXPECT_EQ(m.Pack(nullptr), 72u);
    const std::vector<std::uint8_t> bytes = m.PackToVector();
    CMetricsEntry back;
    EXPECT_EQ(back.Unpack(bytes.data(), bytes.size()), 72u);
    ASSERT_EQ(back.edges.size(), 1u);
    EXPECT_EQ(back.edges[0]->flags, 8u);
    EXPECT_EQ(back.edges[0]->points[1].lat, 40);

    CMetricsEntry five(5);
    // A kind without geometry is still written, as the bare header, so that the kind survives the
    // round trip.
    EXPECT_EQ(five.Pack(nullptr), 8u);
    const std::vector<std::uint8_t> fiveBytes = five.PackToVector();
    CMetricsEntry fiveBack;
    EXPECT_EQ(fiveBack.Unpack(fiveBytes.data(), fiveBytes.size()), 8u);
    EXPECT_EQ(fiveBack.kind, 5);

    std::vector<std::uint8_t> foreign = bytes;
    foreign[0] = 1;  // not a blob of ours
    CMetricsEntry empty(2);
    // A refused blob also resets the entry: its kind goes from 2 to 0, so nothing of the former
    // state remains.
    EXPECT_EQ(empty.Unpack(foreign.data(), foreign.size()), 0u);
    EXPECT_EQ(empty.kind, 0);

    CMetricsEntry node(1);
    node.node->position = {5, 6};
    EXPECT_EQ(node.Pack(nullptr), 8u + 28u);
    CMetricsEntry area(3);
    auto face = std::make_unique<CFaceEntry>();
    auto ring = std::make_unique<CRingEntry>();
    ring->edges.push_back(std::make_unique<CEdgeEntry>(24, 2, line));
    ring->edges.push_back(std::make_unique<CEdgeEntry>(24, 0, nullptr));  // empty: never written
    face->rings.push_back(std::move(ring));
    area.faces.push_back(std::move(face));
    // The last bracket is the edge with two points. The empty edge adds no bytes, and the stored
    // edge count must leave it out as well, or the reader would look for an edge that is not
    // there. The total is 132.
    EXPECT_EQ(area.Pack(nullptr), 8u + 4 + (16 + 4) + (36 + 4) + (40 + 16 + 4u));
    const std::vector<std::uint8_t> areaBytes = area.PackToVector();
    CMetricsEntry areaBack;
    ASSERT_EQ(areaBack.Unpack(areaBytes.data(), areaBytes.size()), areaBytes.size());
    EXPECT_EQ(areaBack.faces[0]->rings[0]->edges.size(), 1u);
}

TEST(GeoObjectEntriesTest, BlobReadersRefuseWhatDoesNotFit) {
    const GeoPoint line[3] = {{10, 20}, {30, 40}, {50, 60}};
    CMetricsEntry m(2);
    m.edges.push_back(std::make_unique<CEdgeEntry>(0, 3, line));
    m.edges[0]->attributes.Append(1, TypedValue::Text(u"name"));
    // One line of three points with a four-letter name makes 8 + 4 + 40 + 24 + 4 + 18 = 98 bytes.
    // The cuts below run from the bare header, 8 bytes, to one byte short of the whole.
    const std::vector<std::uint8_t> bytes = m.PackToVector();
    // Every cut of the blob is refused and leaves the metrics empty.
    for (std::size_t n = 8; n < bytes.size(); ++n) {
        CMetricsEntry back;
        // Preset to success, so that E_FAIL below can only have been set by the reader.
        HRESULT error = S_OK;
        EXPECT_EQ(back.Unpack(bytes.data(), n, &error), 0u) << n;
        EXPECT_EQ(error, E_FAIL) << n;
        EXPECT_EQ(back.kind, 0) << n;
    }
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    // The offsets follow the layout: the edge count is behind the header, the point count at byte
    // 48, and the string length at byte 86, behind the points, the attribute count and the
    // record's first 6 bytes. The point count 0x40000000 times 8 bytes is 2^33, which becomes 0 in
    // 32 bits, so a size check done in 32 bits would let it through. A count of zero is refused
    // too, matching the writer, which leaves out empty edges.
    const Case cases[] = {
        {"edge count", 8, 0x10000000},
        {"point count", 8 + 4 + 36, 0x40000000},
        {"no points", 8 + 4 + 36, 0},
        {"string length", 8 + 4 + 40 + 24 + 4 + 6, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = bytes;
        // Numbers in the blob are stored with the lowest byte first.
        for (int i = 0; i < 4; ++i) bad[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        CMetricsEntry back;
        EXPECT_EQ(back.Unpack(bad.data(), bad.size()), 0u) << c.name;
    }
}

TEST(GeoObjectEntriesTest, LineBoundsTakeTheShortWayRound) {
    using geodesy::LonToUnits;
    IntGeoObject::GeoRect b;
    // The step is 20 degrees eastward over the meridian, so the box has its west above its east as
    // plain numbers.
    const GeoPoint across[2] = {{LonToUnits(170), 0}, {LonToUnits(-170), 100}};
    EXPECT_EQ(ComputeLineBounds(across, 2, &b), S_OK);
    EXPECT_EQ(b.west, LonToUnits(170));
    EXPECT_EQ(b.east, LonToUnits(-170));
    EXPECT_EQ(b.south, 0);
    EXPECT_EQ(b.north, 100);

    // Three steps of 120 degrees east go once round the globe. There is no west or east end then,
    // which is told by the result 1 and the same value, 0x80000000, on both sides.
    const GeoPoint circle[4] = {{0, 0}, {LonToUnits(120), 5}, {LonToUnits(-120), 9}, {0, 0}};
    EXPECT_EQ(ComputeLineBounds(circle, 4, &b), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(b.west), 0x80000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(b.east), 0x80000000u);

    // A single point gives a box without extent, while no points at all are an invalid argument.
    const GeoPoint one[1] = {{7, 8}};
    EXPECT_EQ(ComputeLineBounds(one, 1, &b), S_OK);
    EXPECT_EQ(b.west, 7);
    EXPECT_EQ(ComputeLineBounds(nullptr, 0, &b), E_INVALIDARG);

    CRingEntry ring;
    ring.edges.push_back(std::make_unique<CEdgeEntry>(0, 3, circle));
    // This edge starts at the last point of the one before. They span 240 and 120 degrees, so
    // neither is a full circle alone, and the ring has to follow the longitude from edge to edge
    // to find it.
    ring.edges.push_back(std::make_unique<CEdgeEntry>(0, 2, circle + 2));
    EXPECT_EQ(ring.ComputeBounds(), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(ring.bounds.west), 0x80000000u);
}

TEST(GeoObjectEntriesTest, RelationsLoadEachObjectOnceWithinTheDepthLimit) {
    S57Dictionary dictionary;
    Dataset dataset;
    dataset.header.cellName = "TEST";
    for (std::uint32_t id = 1; id <= 12; ++id) {
        ChartObject o;
        o.id = id;
        o.featureId = id;
        o.classCode = 75;
        o.primitive = Primitive::Point;
        o.vertices = {{static_cast<std::int32_t>(id), 0}};
        // Object 12 names an object 13 that does not exist, but the depth limit ends the walk long
        // before that.
        o.slaves = {id + 1, 1};  // the next one, and back to the first: a cycle
        dataset.objects.push_back(o);
    }
    CGeoFeature feature;
    ASSERT_EQ(feature.LoadWithRelations(dataset, dataset.objects[0], dictionary, 4), S_OK);
    int depth = 0;
    const CGeoFeature* walk = &feature;
    while (!walk->children.empty()) {
        // Each object also refers to object 1. Loading it again would give a second child here, so
        // a size of one shows that the cycle is cut.
        ASSERT_EQ(walk->children.size(), 1u);
        walk = walk->children[0].get();
        ++depth;
    }
    // The chain of references could go 11 levels down, so the 4 comes from the limit passed to the
    // load.
    EXPECT_EQ(depth, 4);
    EXPECT_EQ(feature.children[0]->classCode, 75);
}

namespace {
fs::path SharedData() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return env ? fs::path(env) : fs::path(ZAVIVU_SHARED_DATA_DEFAULT);
}

// Imports the cell into a temporary chart store with the chartdb tool; empty when the
// cell or the tool is missing.
std::shared_ptr<const Dataset> ImportedCell(const fs::path& folder) {
#ifndef CHARTDB_TOOL
    (void)folder;
    // Built without the tool, this gives no dataset and the real-cell test is skipped.
    return nullptr;
#else
    const fs::path cell = SharedData() / "enc" / "US4MD81M";
    if (!fs::exists(cell / "US4MD81M.000")) return nullptr;
    fs::create_directories(folder);
    const fs::path db = folder / "cell.db";
    // The variable set in front applies to this one command, so the tool takes the temporary
    // folder as its home. Its output is discarded and only the exit status counts.
    const std::string command = "ZAVIVU_HOME='" + folder.string() + "' '" + std::string(CHARTDB_TOOL) + "' import '" +
                                cell.string() + "' --db '" + db.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
    ChartStore store;
    if (!store.Open(db, false)) return nullptr;
    const auto sets = store.Datasets();
    if (sets.empty()) return nullptr;
    // The store is closed when this function returns, so the dataset has to remain usable without
    // it.
    return store.LoadDatasetUncached(sets[0].guid);
#endif
}
}  // namespace

TEST(GeoObjectEntriesTest, EveryObjectOfARealCellPacksAndUnpacksToAnEqualEntry) {
    const fs::path folder = fs::temp_directory_path() / ("chartmaint-cell-" + std::to_string(::getpid()));
    const auto dataset = ImportedCell(folder);
    if (!dataset) {
        // A failed import may already have created the folder, so it is removed before skipping
        // too.
        fs::remove_all(folder);
        GTEST_SKIP() << "US4MD81M or the chartdb tool is not available";
    }
    const S57Dictionary& dictionary = S57Dictionary::Instance();
    std::size_t loaded = 0, withStrings = 0, clipped = 0;
    // The clip: the middle of the cell, at a harbour scale.
    const geodesy::GeoRect& all = dataset->bounds;
    geodesy::GeoRect middle;
    // A quarter is cut off on each side. For bounds from 0 to 100 the clip covers 25 to 75.
    middle.south = all.south + (all.north - all.south) / 4;
    middle.north = all.north - (all.north - all.south) / 4;
    middle.west = all.west + (all.east - all.west) / 4;
    middle.east = all.east - (all.east - all.west) / 4;
    geodesy::GeoCover cover;
    cover.rects.push_back(middle);
    TGeoProjectionInit init;
    init.scale = 20000;
    // Halving before adding keeps the sum within the range of the coordinates themselves.
    init.centreLon = middle.west / 2 + middle.east / 2;
    init.centreLat = middle.south / 2 + middle.north / 2;
    init.densityX = init.densityY = 4000;
    GeoProjection geoProjection;
    geoProjection.SetParameters(init);
    ChartProjection projection(geoProjection);
    ProjRect clipRect;
    projection.RectToProjected(FromGeodesy(middle), &clipRect);
    for (const ChartObject& object : dataset->objects) {
        CFeatureEntry entry;
        const HRESULT hr = entry.Load(*dataset, object, dictionary);
        // S_FALSE marks an object that gives no entry. It is passed over without counting as
        // loaded or as a failure.
        if (hr == S_FALSE) continue;
        ASSERT_EQ(hr, S_OK) << object.id;
        ++loaded;
        EXPECT_EQ(entry.classCode, object.classCode);
        std::vector<std::uint8_t> metrics;
        ASSERT_EQ(entry.GetMetricsArray(&metrics), S_OK);
        std::vector<std::uint8_t> attributes(entry.attributes.Pack(nullptr));
        entry.attributes.Pack(attributes.data());

        CFeatureEntry back;
        // Geometry and attributes are packed as two separate blobs, so the copy needs both before
        // it can equal the original.
        ASSERT_EQ(back.SetMetricsArray(&metrics), S_OK) << object.id;
        ASSERT_EQ(back.attributes.Unpack(attributes.data(), attributes.size()), attributes.size());
        EXPECT_TRUE(back.metrics.ToBlob() == entry.metrics.ToBlob()) << object.id;
        EXPECT_TRUE(back.attributes == entry.attributes) << object.id;
        for (const auto& a : entry.attributes.items) withStrings += a.value.Type() == VT_BSTR;

        TMapMetrics out;
        // The unpacked copy is clipped, not the original, so geometry damaged by the round trip
        // would show here as well. S_FALSE means the object lies outside the middle of the cell.
        const HRESULT clip = back.metrics.Clip(projection, cover, &out, 0);
        ASSERT_TRUE(clip == S_OK || clip == S_FALSE) << object.id << " " << clip;
        if (clip != S_OK) continue;
        ++clipped;
        std::int32_t total = 0;
        for (const TMapPoly& poly : out.polys) total += poly.pointCount;
        // The counts have to divide the point list without gap or rest, because readers find each
        // poly by adding up the counts before it.
        ASSERT_EQ(static_cast<std::size_t>(total), out.points.size());
        for (const ProjPoint& p : out.points) {
            // One unit of slack on each side allows for rounding in the projection.
            ASSERT_GE(p.x, clipRect.xmin - 1) << object.id;
            ASSERT_LE(p.x, clipRect.xmax + 1) << object.id;
            ASSERT_GE(p.y, clipRect.ymin - 1) << object.id;
            ASSERT_LE(p.y, clipRect.ymax + 1) << object.id;
        }
    }
    // Without these lower limits, a cell whose objects were all passed over would count as a
    // success.
    EXPECT_GT(clipped, 50u);
    EXPECT_GT(loaded, 1000u);
    EXPECT_GT(withStrings, 10u);
    fs::remove_all(folder);
}

TEST(GeoObjectEntriesTest, ValidateAndDump) {
    struct Case {
        const char* name;
        TypedValue value;
        int result;
        const char* error;  // null: none
        // Null means the text is not checked, as for the array of dates.
        const char* dump;
    };
    // The result and the error list are separate: an empty string adds an error but still returns
    // 0, while an array of dates or an unknown type returns 1. The dump prints types in
    // hexadecimal, so a byte array, 0x2000 combined with 0x11, shows as 2011 and VT_VARIANT, 12,
    // as C. Bytes in a list are shown as characters, 65 as A.
    const std::vector<Case> cases = {
        {"integer", TypedValue::Integer(VT_I4, 7), 0, nullptr, "  Code: 9  Type: 3 Value: 7\r\n"},
        {"empty string", TypedValue::Text(u""), 0, "Empty string attribute", ""},
        {"text", TypedValue::Text(u"Buoy"), 0, nullptr, "  Code: 9  Type: 8 Value: Buoy\r\n"},
        {"byte list", TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{65}), 0, nullptr,
         "  Code: 9  Type: 2011 Value: \r\n     0: A\r\n"},
        {"array of dates", TypedValue::ArrayOf(VT_DATE, std::vector<double>{1.0}), 1, "Invalid safe array value",
         nullptr},
        {"unknown type", TypedValue::Integer(VT_VARIANT, 1), 1, "Invalid atrribute type",
         "  Code: 9 Unknown attribute type: C\r\n"},
        {"empty", TypedValue(), 0, nullptr, "  Code: 9 Value: unknown\r\n"},
    };
    const Guid object = chartengine::GuidFromName("object");
    for (const Case& c : cases) {
        const CAttributeEntry a(9, c.value);
        CErrorList errors;
        EXPECT_EQ(a.Validate(&object, &errors), c.result) << c.name;
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(errors.front().message, c.error);
            EXPECT_EQ(errors.front().source, "IntGeoObject::CAttributeEntry");
            EXPECT_EQ(errors.front().severity, 5);
            EXPECT_EQ(errors.front().objectId, object);
        } else {
            EXPECT_TRUE(errors.empty()) << c.name;
        }
        if (c.dump) {
            std::string out;
            EXPECT_EQ(a.Dump(&out), S_OK);
            EXPECT_EQ(out, c.dump) << c.name;
        }
    }
    EXPECT_EQ(CAttributeEntry().Dump(nullptr), E_POINTER);
}
