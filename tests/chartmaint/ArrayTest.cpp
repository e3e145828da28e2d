/*
 * Pins down how the clib arrays store, order, search and own their elements. Elements are handed
 * over by address, also when the element is itself a pointer. The plain arrays are checked for
 * growth, gaps and sorted searches, the text arrays for their shared character pool and
 * case-insensitive comparison, and the owning arrays for deep copies and release. One test limits
 * allocation through a program-wide setting and must set it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chartmaint/clib/Table.h"
#include "chartmaint/clib/TextArray.h"

using namespace clib;

TEST(ArrayTest, GrowthAndResizeFollowPowersOfTwo) {
    cUintArray a;
    EXPECT_EQ(a.Capacity(), 16);
    EXPECT_EQ(a.Count(), 0);
    // Capacity counts bytes: four 4-byte elements fill 16, the fifth needs 20 and gets 32, the
    // ninth needs 36 and gets 64. Resize takes bytes too, so 20 gives 32.
    const int expected[] = {16, 16, 16, 16, 32, 32, 32, 32, 64};
    for (std::uint32_t i = 0; i < 9; ++i) {
        a.Add(&i);
        EXPECT_EQ(a.Capacity(), expected[i]) << "after element " << i + 1;
    }
    a.Resize(20);
    EXPECT_EQ(a.Capacity(), 32);
    a.Resize(5);
    EXPECT_EQ(a.Capacity(), 16);

    cUintArray gap;
    const std::uint32_t nine = 9;
    // Inserting past the end fills slots 0 to 4 with zeros and returns the new count, not the
    // position.
    EXPECT_EQ(gap.InsertAt(&nine, 5), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gap.ValueAt(i), 0u);
    EXPECT_EQ(gap.ValueAt(5), 9u);
    gap.RemoveAt(-1);
    gap.RemoveAt(gap.Count());
    EXPECT_EQ(gap.Count(), 6);
    EXPECT_EQ(gap.GetAt(-1), nullptr);
    EXPECT_EQ(gap.InsertAt(&nine, 1 << 30), 6);  // beyond any storage: nothing changes
}

TEST(ArrayTest, SortedSearchesCompareWholeElements) {
    cUintArray a;
    for (std::uint32_t v : {1u, 3u, 7u}) a.Add(&v);
    struct Case {
        std::uint32_t value;
        int position;
        bool notFound;
    };
    for (const Case& c : {Case{5, 2, true}, Case{3, 1, false}, Case{0, 0, true}, Case{9, 3, true}}) {
        // Starts as the opposite of the expected value, so the check fails if the search leaves
        // the flag unwritten.
        bool flag = !c.notFound;
        EXPECT_EQ(a.FindSorted(&c.value, &flag), c.position) << c.value;
        EXPECT_EQ(flag, c.notFound) << c.value;
    }
    const std::uint32_t five = 5, three = 3, big = 0xFFFFFFFFu;
    // Without a flag to report a miss, the search returns -1 instead of the insertion position 2.
    EXPECT_EQ(a.FindSorted(&five, nullptr), -1);
    EXPECT_EQ(a.InsertSorted(&three), 1);
    EXPECT_EQ(a.InsertSorted(&big), 4);  // unsigned: the largest value sorts last

    // Byte, word and point arrays compare their own element size, not 32-bit words.
    cByteArray bytes;
    for (std::uint8_t v : {2, 4, 200}) bytes.InsertSorted(&v);
    const std::uint8_t b = 4;
    bool flag = true;
    EXPECT_EQ(bytes.FindSorted(&b, &flag), 1);
    EXPECT_FALSE(flag);
    cWordArray words;
    // 40000 must sort last. Read as a signed 16-bit number it would be negative and sort first,
    // moving 300 from position 1 to 2.
    for (std::uint16_t v : {40000, 7, 300}) words.InsertSorted(&v);
    const std::uint16_t w = 300;
    EXPECT_EQ(words.FindSorted(&w, &flag), 1);
    cPointArray points;
    for (cPoint p : {cPoint{1, 9}, cPoint{1, 2}, cPoint{-4, 0}}) points.InsertSorted(&p);
    EXPECT_EQ(points.ValueAt(0), (cPoint{-4, 0}));
    EXPECT_EQ(points.ValueAt(1), (cPoint{1, 2}));
    // Reading past the end yields a zero element.
    EXPECT_EQ(points.ValueAt(7), (cPoint{0, 0}));
    cDoubleArray doubles;
    EXPECT_EQ(doubles.ValueAt(0), 0.0);

    cGUIDArray guids;
    cGuid g1{}, g2{};
    g1[0] = 9;
    g1[15] = 2;
    g2[0] = 1;
    g2[15] = 1;
    guids.InsertSorted(g1.data());
    guids.InsertSorted(g2.data());
    cGuid tail{};
    tail[15] = 1;
    EXPECT_EQ(guids.FindSortedByTail(tail, &flag), 0);  // g2, whatever its first bytes
    EXPECT_FALSE(flag);
    EXPECT_EQ(guids.TypeCode(), 8);
}

TEST(ArrayTest, TextPoolsGrowCompactAndSearch) {
    cTextArray t;
    EXPECT_EQ(t.PoolCapacity(), 256);
    const std::string hundred(99, 'x');
    // Each text takes 100 bytes with its terminator; two fit into 256, the third needs 300 and
    // doubles the pool.
    for (int i = 0; i < 3; ++i) t.Add(hundred.c_str());
    EXPECT_EQ(t.PoolCapacity(), 512);

    cTextArray s;
    for (const char* v : {"Beta", "alpha", "Gamma"}) s.InsertSorted(v);
    EXPECT_STREQ(s.TextAt(0), "alpha");
    EXPECT_STREQ(s.TextAt(1), "Beta");
    EXPECT_STREQ(s.TextAt(2), "Gamma");
    bool flag = true;
    EXPECT_EQ(s.FindSorted("ALPHA", &flag), 0);
    EXPECT_FALSE(flag);

    cTextArray gap;
    gap.Add("a");
    gap.Add("b");
    // Skipped positions 2 and 3 hold null entries, which the later search has to pass over.
    EXPECT_EQ(gap.SetAt("e", 4), 5);
    EXPECT_EQ(gap.GetAt(2), nullptr);
    EXPECT_EQ(gap.GetAt(3), nullptr);
    EXPECT_EQ(gap.Find("E"), 4);

    cTextArray three;
    for (const char* v : {"one", "two", "three"}) three.Add(v);
    const int oldOffset = three.OffsetAt(2);
    three.RemoveAt(1);
    EXPECT_STREQ(three.TextAt(1), "three");
    // Removing "two" closes its 4 bytes in the pool, terminator included, so the text behind it
    // moves down.
    EXPECT_EQ(three.OffsetAt(1), oldOffset - 4);
    const int lastOffset = three.OffsetAt(1);
    three.RemoveAt(1);
    three.Add("four");
    EXPECT_EQ(three.OffsetAt(1), lastOffset);

    cTextArray words;
    for (const char* v : {"LIGHTS", "LIG,A"}) words.Add(v);
    EXPECT_EQ(words.FindPrefix("lig", 0, -1, nullptr), 0);
    // A word must end at the separator, so "LIGHTS" matches as a prefix but not as a word.
    EXPECT_EQ(words.FindWord("LIG", 0, -1, ',', nullptr), 1);

    cWTextArray wide;
    wide.Add(u"Zulu");
    wide.Add(u"alpha");
    EXPECT_EQ(wide.Find(u"ALPHA"), 1);  // by text, not by pool offsets
    EXPECT_EQ(wide.Find(u"beta"), -1);
    EXPECT_EQ(wide.TypeCode(), 7);
}

TEST(ArrayTest, PoolThatCannotGrowStoresNothing) {
    cTextArray t;
    t.Add("keep");
    const std::string big(300, 'b');
    // The text needs 301 bytes, more than the pool's 256 and more than the limit allows. The limit
    // goes back to 0 before the checks, so it cannot affect later tests.
    SetAllocationLimit(300);
    const int result = t.Add(big.c_str());
    SetAllocationLimit(0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_STREQ(t.TextAt(0), "keep");
    EXPECT_EQ(t.PoolUsed(), 5);
}

namespace {
// Starts with one reference and does not delete itself at zero, so the count can still be read
// afterwards.
struct CountedUnknown : cUnknown {
    int refs = 1;
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
};
}  // namespace

TEST(ArrayTest, OwningArraysReleaseAndCopyDeeply) {
    cTableArray tables;
    for (int i = 0; i < 3; ++i) {
        cTable* t = new cTable("T,x");
        t->AddValue(0, "v");
        tables.Add(&t);
    }
    cTableArray copy;
    ASSERT_TRUE(copy.Assign(tables));
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_NE(copy.TableAt(0), tables.TableAt(0));
    EXPECT_STREQ(static_cast<const char*>(copy.TableAt(2)->GetValue(0, 0)), "v");
    // On this owning array -1 removes everything and shrinks the storage, whereas the integer
    // array above ignores it.
    tables.RemoveAt(-1);
    EXPECT_EQ(tables.Count(), 0);
    EXPECT_EQ(tables.Capacity(), 16);
    EXPECT_STREQ(static_cast<const char*>(copy.TableAt(0)->GetValue(0, 0)), "v");

    CountedUnknown a, b;
    {
        cIUnknownArray ifaces;
        cUnknown* pa = &a;
        cUnknown* pb = &b;
        ifaces.Add(&pa);
        // Add took over the caller's reference without adding one, so replacing the element brings
        // a's count from 1 to 0. The second array adds its own reference to b, and both are given
        // back at the end of the block.
        ifaces.SetAt(&pb, 0);
        EXPECT_EQ(a.refs, 0);
        EXPECT_EQ(ifaces.InterfaceAt(5), nullptr);
        cIUnknownArray shared;
        shared.Assign(ifaces);
        EXPECT_EQ(b.refs, 2);
    }
    EXPECT_EQ(b.refs, 0);

    cArrayArray arrays;
    cArray* inner = new cUintArray;
    const std::uint32_t v = 5;
    inner->Add(&v);
    arrays.Add(&inner);
    cArrayArray arraysCopy;
    ASSERT_TRUE(arraysCopy.Assign(arrays));
    EXPECT_NE(arraysCopy.ArrayAt(0), inner);
    // The cast relies on the copy creating an inner array of the same concrete type.
    EXPECT_EQ(static_cast<cUintArray*>(arraysCopy.ArrayAt(0))->ValueAt(0), 5u);
    EXPECT_EQ(arrays.TypeCode(), 12);
}
