/*
 * Checks how a clib table builds typed columns from a schema text, stores values by column and
 * row, and copies, deletes and searches them. A cRow is a cursor over a table it is given by
 * pointer: it reads and writes cells there, and once sorted it walks the rows through an order
 * that maps positions to row numbers. Searches answer with a row number, or -1 when nothing fits.
 * The "next" searches go on from the previous hit, so their calls depend on order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chartmaint/clib/Row.h"

using namespace clib;

TEST(TableTest, SchemasGiveColumnTypes) {
    struct Case {
        const char* schema;
        std::vector<std::uint32_t> types;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"T,name;B,layer;Tb,child;Tb,table", {0, 1, 4, 4}, {"name", "layer", "child", "table"}},
        {"T,sample", {0}, {"sample"}},
        {"U,a;Un,b;W,c;Wt,d", {3, 10, 2, 7}, {"a", "b", "c", "d"}},
        {" T,blank;X,x;T;;Text,t;Double,d;Array,a", {0, 9, 11}, {"t", "d", "a"}},
    };
    // The last schema has seven entries but yields three columns: the one with a leading blank,
    // the unknown type X, the T without a name and the empty entry are dropped. Text, Double and
    // Array are accepted as type words.
    for (const Case& c : cases) {
        cTable t(c.schema);
        ASSERT_EQ(t.ColumnCount(), static_cast<int>(c.types.size())) << c.schema;
        for (int i = 0; i < t.ColumnCount(); ++i) {
            EXPECT_EQ(t.ColumnType(i), c.types[i]) << c.schema << " " << i;
            EXPECT_STREQ(t.ColumnName(i).c_str(), c.names[i].c_str());
            // Without a caption part the name serves as caption, and a missing width reads as 0.
            EXPECT_STREQ(t.ColumnCaption(i).c_str(), c.names[i].c_str());
            EXPECT_EQ(t.ColumnWidth(i), 0);
        }
    }
    cTable widths("T,a,A,12;T,b,,abc");
    EXPECT_EQ(widths.ColumnWidth(0), 12);
    EXPECT_STREQ(widths.ColumnCaption(0).c_str(), "A");
    // A width that is no number, here "abc", counts as 0.
    EXPECT_EQ(widths.ColumnWidth(1), 0);
    EXPECT_STREQ(widths.ColumnName(-1).c_str(), "");
    // Type 3 is the answer for a column that does not exist, but also the type of a U column, so
    // it does not prove a column is missing.
    EXPECT_EQ(widths.ColumnType(99), 3u);
    EXPECT_FALSE(widths.SetSchema(nullptr));
}

TEST(TableTest, ValuesRowsAndDeletion) {
    cTable t("T,a;U,b");
    // AddValue lengthens one column only. Column 0 gets three values and column 1 gets one, and
    // the row count follows the longer column.
    for (const char* v : {"x", "y", "z"}) t.AddValue(0, v);
    const std::uint32_t one = 1;
    t.AddValue(1, &one);
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.GetValue(1, 2), nullptr);
    // Returns the rows left. The rows behind close up, so "z" moves from row 2 to row 1; a row
    // number past the end changes nothing.
    EXPECT_EQ(t.DeleteRow(1), 2);
    EXPECT_STREQ(static_cast<const char*>(t.GetValue(0, 1)), "z");
    EXPECT_EQ(t.DeleteRow(3), 2);

    cTable s("T,a");
    int rows = 0;
    // Writing to row 5 of an empty table makes six rows, and the five skipped ones read as null.
    EXPECT_TRUE(s.SetValue(0, 5, "v", &rows));
    EXPECT_EQ(rows, 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.GetValue(0, i), nullptr);

    t.SetName("tbl", nullptr);
    // -1 removes all columns at once, after which the name reads empty too.
    t.RemoveColumn(-1);
    EXPECT_EQ(t.ColumnCount(), 0);
    EXPECT_STREQ(t.Name().c_str(), "");

    // A copy owns its own nested tables and texts.
    cTable tree("T,name;Tb,child");
    cRow row(&tree);
    row.AddText(0, "root");
    cTable* child = new cTable("T,leaf");
    child->AddValue(0, "leaf");
    // The cell holds a table pointer, so the address of that pointer is passed, as with the number
    // above.
    row.Set(1, 0, &child);
    cTable copy;
    ASSERT_TRUE(copy.CopyFrom(&tree));
    cRow c(&copy);
    ASSERT_TRUE(c.MoveFirst());
    EXPECT_NE(c.TableAt(1), child);
    // Clearing the source after the copy shows that nothing is shared: a shared text or nested
    // table would be gone by the checks below.
    tree.ClearRows();
    EXPECT_STREQ(c.TextAt(0).c_str(), "root");
    EXPECT_STREQ(static_cast<const char*>(c.TableAt(1)->GetValue(0, 0)), "leaf");
}

TEST(TableTest, ColumnSearches) {
    cTable t("U,n;T,s");
    for (std::uint32_t v : {12u, 5u, 12u}) t.AddValue(0, &v);
    for (const char* v : {"Lights", "LIG,A", "lig"}) t.AddValue(1, v);
    // On a number column, a search text that is not all digits finds nothing.
    EXPECT_EQ(t.IncrementalFind(0, "12a", nullptr), -1);
    EXPECT_EQ(t.IncrementalFind(0, "12", nullptr), 0);
    EXPECT_EQ(t.IncrementalFindNext(0, "12", nullptr), 2);
    EXPECT_EQ(t.IncrementalFindNext(0, "12", nullptr), 0);  // after the last, the first again
    // Matches the start of the text without regard to case, so "li" finds "Lights" and then
    // "LIG,A".
    EXPECT_EQ(t.IncrementalFind(1, "li", nullptr), 0);
    EXPECT_EQ(t.IncrementalFindNext(1, "li", nullptr), 1);
    // The word must end at the separator or the text's end: "Lights" fails and "LIG,A" fits.
    // FindValue compares the whole text, so only "lig" in row 2 fits.
    EXPECT_EQ(t.FindWord(1, "LIG", ',', nullptr), 1);
    EXPECT_EQ(t.FindValue(1, "LIG"), 2);
    // The value is compared as raw bytes: 0x0c, two zeros and the literal's own terminator make
    // the four bytes of 12, low byte first. Unlike the incremental search, FindNext does not start
    // over after the last hit.
    EXPECT_EQ(t.FindFirst(0, "\x0c\0\0"), 0);
    EXPECT_EQ(t.FindNext(0, "\x0c\0\0"), 2);
    EXPECT_EQ(t.FindNext(0, "\x0c\0\0"), -1);
    EXPECT_EQ(t.FindUint(0, 5, nullptr), 1);
}

TEST(RowTest, CursorMovesSortsAndFinds) {
    // A cursor without a table is allowed, and its calls fail quietly instead of crashing.
    cRow none(nullptr);
    EXPECT_FALSE(none.MoveFirst());
    EXPECT_EQ(none.ColumnType(0), 3u);
    EXPECT_EQ(none.Add(0, "x"), -1);

    cTable t("T,name;D,value;B,b;G,g");
    cRow row(&t);
    for (const char* v : {"delta", "Alpha", "charlie"}) row.AddText(0, v);
    row.SortBy(0);
    std::vector<int> walked;
    for (bool ok = row.MoveFirst(); ok; ok = row.MoveNext()) walked.push_back(row.CurrentRow());
    // Sorted, the rows read Alpha (1), charlie (2), delta (0), so row 0 stands at position 2.
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(row.Order()->PositionOf(0), 2);

    ASSERT_TRUE(row.MoveTo(1));  // position 1 = row 2
    row.DeleteRow();
    // Deleting leaves the cursor on no row, so it has to be moved before the next read. The sort
    // order survives without the deleted row.
    EXPECT_EQ(row.CurrentRow(), -1);
    walked.clear();
    for (bool ok = row.MoveFirst(); ok; ok = row.MoveNext()) walked.push_back(row.CurrentRow());
    EXPECT_EQ(walked, (std::vector<int>{1, 0}));

    row.SortBy(1);  // a double column has no order
    EXPECT_EQ(row.Order(), nullptr);
    EXPECT_FALSE(row.MoveTo(row.RowCount()));
    EXPECT_FALSE(row.MoveNext());

    EXPECT_TRUE(row.SetFromText(2, 0, "12"));
    ASSERT_TRUE(row.MoveFirst());
    EXPECT_EQ(row.ByteAt(2), 12);
    EXPECT_TRUE(row.SetFromText(1, 0, "0.5"));
    EXPECT_STREQ(row.ValueAsText(1).c_str(), "0.5");
    EXPECT_TRUE(row.SetFromText(3, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}"));
    EXPECT_STREQ(row.ValueAsText(3).c_str(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // The first group, 01234567, is stored low byte first, so the leading byte is 0x67.
    EXPECT_EQ(row.GUIDAt(3)[0], 0x67);
    // Column names are matched with regard to case, unlike cell texts in the searches.
    EXPECT_EQ(row.ColumnByName("NAME"), -1);
    EXPECT_EQ(row.ColumnByName("name"), 0);

    cTable nested("Tb,t");
    cRow n(&nested);
    // A nested table has no text form, so both setting and adding from text are refused.
    EXPECT_FALSE(n.SetFromText(0, 0, "12"));
    EXPECT_EQ(n.AddFromText(0, "12"), -1);
}

TEST(RowTest, FindByKeyAndPair) {
    cTable t("T,a;T,b");
    cRow row(&t);
    const char* rows[][2] = {{"A", "x"}, {"a", "B"}, {"C", "B"}};
    for (auto& r : rows) {
        // AddText returns the new row's number, which puts the second text into the same row.
        const int at = row.AddText(0, r[0]);
        row.SetText(1, at, r[1]);
    }
    // Key parts are matched to the columns from the left, ignoring case: row 0 fails on "x" and
    // row 1 ("a", "B") fits. Fewer parts than columns will do, but more parts than columns find
    // nothing.
    EXPECT_EQ(row.FindByKey("A;B"), 1);
    EXPECT_EQ(row.FindByKey("A"), 0);
    EXPECT_EQ(row.FindByKey("A;B;C"), -1);
    EXPECT_EQ(row.FindByKey("Z;B"), -1);
    EXPECT_EQ(row.FindPair(0, "a", 1, "b"), 1);
    // A second column of -1 drops the second condition.
    EXPECT_EQ(row.FindPair(0, "c", -1, nullptr), 2);
}
