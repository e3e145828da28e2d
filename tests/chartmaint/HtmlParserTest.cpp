/*
 * Checks a parser that turns nested HTML lists into tables of tables, and the class look-up, rule
 * matching, feature preparation and value lists built on the result. A test feeds text to
 * ParseText or a file to Parse, then walks the tables through cRow cursors, going from an item's
 * row to its child list or its class table. A small dictionary stands in for the chart dictionary,
 * and a recording control stands in for the combo box. The rule readers can also be run on a
 * single hand-built row, with no HTML parsed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chartmaint/HtmlParser.h"

using namespace manupdate;
using chartengine::TypedValue;
using namespace chartengine;

namespace {
// A small dictionary: classes BOYLAT 17, LIGHTS 75, WRECKS 159; attributes CATLAM 36
// (E), COLOUR 75 (L), VALSOU 179 (F), OBJNAM 116 (A), CATWRK 71 (E, texts for 2 and 4).
class FakeDictionary : public GeoDictionary {
public:
    HRESULT ClassCode(std::string_view acronym, int* code) const override { return Find(classes_, acronym, code); }
    HRESULT AttributeCode(std::string_view acronym, int* code) const override {
        return Find(attributes_, acronym, code);
    }
    // The table is keyed by acronym, so going from code to name takes a linear search. The codes
    // are distinct, so at most one entry can match.
    bool Acronym(int classCode, std::size_t, std::string* text) const override {
        for (const auto& [name, code] : classes_)
            if (code == classCode) {
                *text = name;
                return true;
            }
        return false;
    }
    // Gives each attribute the variant type its values are stored in. COLOUR is a byte array, so
    // tests that store a colour wrap it with ArrayOf, while CATLAM takes a plain VT_UI1. An
    // unknown code fails and leaves the output untouched.
    HRESULT AttributeType(int code, std::uint16_t* vt) const override {
        const std::map<int, std::uint16_t> types = {
            {36, VT_UI1}, {75, VT_ARRAY | VT_UI1}, {179, VT_R8}, {116, VT_BSTR}, {71, VT_UI1}};
        const auto it = types.find(code);
        if (it == types.end()) return E_FAIL;
        *vt = it->second;
        return S_OK;
    }
    // Texts exist only for attribute 71 with values 2 and 4. Value 3 has none on purpose: the rule
    // 2-4 then covers a value that cannot be shown, and the value list test relies on that gap.
    bool ValueText(int code, int value, std::size_t, std::string* text) const override {
        if (code != 71 || (value != 2 && value != 4)) return false;
        *text = value == 2 ? "dangerous wreck" : "wreck showing mast";
        return true;
    }

private:
    // Upper-cases a copy of the acronym before the look-up, so "boylat" and "BOYLAT" give the same
    // code. On failure the caller's code keeps its old value.
    static HRESULT Find(const std::map<std::string, int>& table, std::string_view acronym, int* code) {
        std::string upper(acronym);
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto it = table.find(upper);
        if (it == table.end()) return E_FAIL;
        *code = it->second;
        return S_OK;
    }
    std::map<std::string, int> classes_ = {{"BOYLAT", 17}, {"LIGHTS", 75}, {"WRECKS", 159}};
    std::map<std::string, int> attributes_ = {
        {"CATLAM", 36}, {"COLOUR", 75}, {"VALSOU", 179}, {"OBJNAM", 116}, {"CATWRK", 71}};
};

// Records what is put into the list so that a test can compare texts, attached data and selection
// directly. As with a real combo box, AddString returns the new entry's index and -1 means nothing
// is selected.
class FakeCombo : public IValueListControl {
public:
    void ResetContent() override {
        items.clear();
        selection = -1;
    }
    int AddString(const std::string& text, std::intptr_t data) override {
        items.push_back({text, data});
        return static_cast<int>(items.size()) - 1;
    }
    void SetCurSel(int index) override { selection = index; }
    int Count() const override { return static_cast<int>(items.size()); }
    std::vector<std::pair<std::string, std::intptr_t>> items;
    int selection = -1;
};

// One group holding one class entry. The entry's table names its class in the row labelled
// "acronim", the spelling used throughout these texts.
const char* kBuoys =
    "<ul>\n<li>Buoys\n<ul>\n<li>Lateral buoy\n<table>\n<tr><td>acronim</td><td>BOYLAT</td></tr>\n</table>\n"
    "</ul>\n</ul>\n";

// A class table row cursor over one rule, for the rule readers.
struct RuleRow {
    // Lays the row out like a catalogue row: label in column 0, attribute acronym in column 4 and
    // the rule in column 6, with column 5 left unset. The three Value columns must be added before
    // the texts that go into them.
    explicit RuleRow(const char* rule) : table(cHtmlParser::kSchema), row(&table) {
        table.AddColumn(0, "Value1", "Value1", 0);
        table.AddColumn(0, "Value2", "Value2", 0);
        table.AddColumn(0, "Value3", "Value3", 0);
        row.AddText(0, "label");
        row.SetText(4, 0, "CATWRK");
        row.SetText(6, 0, rule);
        row.MoveFirst();
    }
    // Must stay declared before row: members are initialised in declaration order, and row is
    // built from this table's address.
    clib::cTable table;
    cRow row;
};
}  // namespace

TEST(HtmlParserTest, NestedListsAndTables) {
    cHtmlParser parser;
    parser.ParseText(kBuoys);
    cRow root(parser.Root());
    ASSERT_EQ(root.RowCount(), 1);
    EXPECT_STREQ(root.TextAt(cHtmlParser::kName).c_str(), "Buoys");
    // The layer is the depth of the list, 1 for the outermost and 2 for the list inside it. Rows
    // of a class table carry 255 instead, as checked below.
    EXPECT_EQ(root.ByteAt(cHtmlParser::kLayer), 1);
    cRow child(root.TableAt(cHtmlParser::kChild));
    ASSERT_EQ(child.RowCount(), 1);
    EXPECT_STREQ(child.TextAt(cHtmlParser::kName).c_str(), "Lateral buoy");
    EXPECT_EQ(child.ByteAt(cHtmlParser::kLayer), 2);
    cRow classTable(child.TableAt(cHtmlParser::kTable));
    ASSERT_EQ(classTable.RowCount(), 1);
    EXPECT_STREQ(classTable.TextAt(cHtmlParser::kName).c_str(), "acronim");
    // The first cell of a table row becomes its name and the second goes to Value1, so the class
    // acronym is read from Value1 of the "acronim" row.
    EXPECT_STREQ(classTable.TextAt(classTable.ColumnByName("Value1")).c_str(), "BOYLAT");
    EXPECT_EQ(classTable.ByteAt(cHtmlParser::kLayer), 255);

    int row = -1;
    // The result is the list that contains the matching item, not the item's class table; the item
    // itself is given by the row index. The acronym is matched whatever its case.
    EXPECT_EQ(parser.FindClass("boylat", &row), root.TableAt(cHtmlParser::kChild));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(parser.FindClass("LIGHTS", &row), nullptr);

    std::vector<std::unique_ptr<TMUTreeItem>> tree;
    parser.BuildClassTree(&tree);
    ASSERT_EQ(tree.size(), 1u);
    // The group Buoys comes out as kind 0 and the class entry below it as kind 2.
    EXPECT_EQ(tree[0]->kind, 0u);
    ASSERT_EQ(tree[0]->children.size(), 1u);
    EXPECT_EQ(tree[0]->children[0]->kind, 2u);
    EXPECT_STREQ(tree[0]->children[0]->c_str(), "Lateral buoy");
}

TEST(HtmlParserTest, TagsByPrefixAndCase) {
    struct Case {
        const char* name;
        const char* text;
        int tag;
    };
    // Tags are recognised by their first letters, in either case. "<thead>" therefore begins like
    // "<th" and counts as a cell, and "<link" begins like "<li" and counts as an item, while
    // "<tbody>" fits no known prefix. A tag without its closing bracket gives kNone, the same as
    // plain text.
    const Case cases[] = {
        {"item in capitals", "<LI>x", cHtmlParser::kItemOpen},
        {"cell written Td", "<Td>x", cHtmlParser::kCellOpen},
        {"table head counts as a cell", "<thead>", cHtmlParser::kCellOpen},
        {"link counts as an item", "<link rel=x>", cHtmlParser::kItemOpen},
        {"ordered list ignored", "<ol>", cHtmlParser::kOtherTag},
        {"table body ignored", "<tbody>", cHtmlParser::kOtherTag},
        {"closing list", "</ul>", cHtmlParser::kListClose},
        {"closing table", "</TABLE>", cHtmlParser::kTableClose},
        {"cut tag", "<ul", cHtmlParser::kNone},
        {"no tag", "plain", cHtmlParser::kNone},
    };
    for (const Case& c : cases) {
        int position = 0;
        EXPECT_EQ(cHtmlParser::ScanTag(c.text, static_cast<int>(std::strlen(c.text)), &position), c.tag) << c.name;
    }

    cHtmlParser parser;
    parser.ParseText(
        "<table><tr><td>dropped</td></tr></table><li>dropped\n"
        "<ul>\n<LI><b>Bold</b>\n<li>Name</li>\n<li>  Spaced\n"
        "<table><tr><td>a</td><td>b</td><td>c</td></tr>\n<tr><td>d</td><td>e</td></tr></table>\n"
        "<table><tr><Td>acronim</td><td>LIGHTS</td></tr></table>\n</ul>\n<ul>\n<li>late\n</ul>\n");
    cRow root(parser.Root());
    // The table and the item ahead of the first list are dropped, which leaves the three items
    // inside it.
    ASSERT_EQ(root.RowCount(), 3);
    // A name runs from the item tag to the next tag. In "<LI><b>Bold</b>" another tag follows at
    // once, so the name is empty and "Bold" is not picked up.
    EXPECT_STREQ(root.TextAt(0).c_str(), "");
    ASSERT_TRUE(root.MoveNext());
    EXPECT_STREQ(root.TextAt(0).c_str(), "Name");
    ASSERT_TRUE(root.MoveNext());
    EXPECT_STREQ(root.TextAt(0).c_str(), "  Spaced");
    int row = -1;
    // Stored names keep their leading spaces, but the search ignores them along with case:
    // "spaced" finds "  Spaced" in row 2.
    EXPECT_EQ(parser.FindName("spaced", &row), parser.Root());
    EXPECT_EQ(row, 2);
    // The second table replaced the first.
    cRow classes(root.TableAt(cHtmlParser::kTable));
    ASSERT_EQ(classes.RowCount(), 1);
    EXPECT_STREQ(classes.TextAt(classes.ColumnByName("Value1")).c_str(), "LIGHTS");
    // A list after the outermost one closed continues the last item's child list.
    cRow late(root.TableAt(cHtmlParser::kChild));
    ASSERT_TRUE(late.MoveFirst());
    EXPECT_EQ(late.RowCount(), 1);
    EXPECT_STREQ(late.TextAt(0).c_str(), "late");
    EXPECT_EQ(late.ByteAt(1), 2);

    // A list opened where the current list has no item yet keeps none of its items.
    cHtmlParser orphan;
    orphan.ParseText("<ul>\n<ul><li>lost\n</ul>\n");
    // The root table exists as soon as the outer list opens, so a text whose items are all lost
    // gives an empty table, not a null one.
    ASSERT_NE(orphan.Root(), nullptr);
    EXPECT_EQ(orphan.Root()->RowCount(), 0);
}

TEST(HtmlParserTest, RowsWithFewerCellsAndLongLines) {
    cHtmlParser parser;
    parser.ParseText(
        "<ul><li>x\n<table>\n<tr><td>a</td><td>b</td><td>c</td></tr>\n<tr><td>d</td><td>e</td></tr>\n</table>\n</"
        "ul>\n");
    cRow root(parser.Root());
    cRow t(root.TableAt(cHtmlParser::kTable));
    ASSERT_EQ(t.RowCount(), 2);
    const int v1 = t.ColumnByName("Value1"), v2 = t.ColumnByName("Value2");
    // The cells a, b, c land in the name, Value1 and Value2. The second row has only d and e, so
    // its Value2 reads as an empty string.
    EXPECT_STREQ(t.TextAt(v2).c_str(), "c");
    ASSERT_TRUE(t.MoveNext());
    EXPECT_STREQ(t.TextAt(v1).c_str(), "e");
    EXPECT_STREQ(t.TextAt(v2).c_str(), "");

    // A 1500-character line arrives in two pieces; a tag cut at the boundary is lost.
    std::string line =
        "<ul><li>first" + std::string(1023 - 13 - 2, ' ') + "<li>cut" + std::string(460, ' ') + "<li>after\n";
    // The opening "<ul><li>first" is 13 characters and 1008 spaces follow, which makes 1021. The
    // next tag's "<l" then fills characters 1022 and 1023, the end of the first piece, and "i>cut"
    // starts the second. Changing the text before that tag means recomputing the padding, or the
    // tag is no longer split.
    const std::string path = testing::TempDir() + "longline.htm";
    {
        // The inner block closes the stream, so the line is on disk before Parse opens the file.
        std::ofstream f(path);
        f << line;
    }
    cHtmlParser file;
    ASSERT_TRUE(file.Parse(path.c_str()));
    cRow items(file.Root());
    // Two items, not three: neither half of the split tag is recognised. The first name ends
    // before the stray "<l" and keeps all its 1008 spaces.
    ASSERT_EQ(items.RowCount(), 2);
    EXPECT_STREQ(items.TextAt(0).c_str(), std::string("first" + std::string(1023 - 13 - 2, ' ')).c_str());
    ASSERT_TRUE(items.MoveNext());
    EXPECT_STREQ(items.TextAt(0).c_str(), "after");
    std::remove(path.c_str());
    // A failed Parse also discards the earlier result: the two items read before are gone and the
    // root is null.
    EXPECT_FALSE(file.Parse("/nonexistent/ManUpdate.htm"));
    EXPECT_EQ(file.Root(), nullptr);
}

TEST(HtmlParserTest, RulesReadAndMatchValues) {
    struct Case {
        const char* rule;
        TypedValue value;
        bool matches;
    };
    // A rule is a range "1-5", a list "1,3" or a single number, with an optional default after
    // "#". The default is accepted even outside the range, so "1-5#0" takes 0 but not 7. A list is
    // read up to the first part that is not a number, so "1,3,x,9" accepts 3 but not 9. An empty
    // rule accepts 77, and text passes a numeric rule. Reals are compared unrounded: 2.5 lies
    // outside 0-2.
    const Case cases[] = {
        {"1-5#0", TypedValue(), true},
        {"1-5#0", TypedValue::Integer(VT_UI1, 0), true},
        {"1-5#0", TypedValue::Integer(VT_UI1, 3), true},
        {"1-5#0", TypedValue::Integer(VT_UI1, 7), false},
        {"4", TypedValue::Integer(VT_I4, 4), true},
        {"4", TypedValue::Integer(VT_I4, 5), false},
        {"1,3,x,9", TypedValue::Integer(VT_UI1, 3), true},
        {"1,3,x,9", TypedValue::Integer(VT_UI1, 9), false},
        {"", TypedValue::Integer(VT_UI1, 77), true},
        {"1", TypedValue::Text(u"text"), true},
        {"0-2", TypedValue::Real(VT_R8, 2.5), false},
        {"0-2", TypedValue::Real(VT_R8, 1.5), true},
        {"1,3", TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{3, 1}), true},
        {"1,3#0", TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{0}), true},
    };
    for (const Case& c : cases) {
        RuleRow r(c.rule);
        EXPECT_EQ(cHtmlParser::ValueMatches(c.value, r.row), c.matches) << c.rule;
    }
    RuleRow range("1-5#0");
    // The default starts at -1 because the rule's own default is 0; starting at 0 would hide a
    // reader that writes nothing.
    int low = 0, high = 0, d = -1;
    EXPECT_TRUE(cHtmlParser::GetValueRange(range.row, &low, &high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 5);
    EXPECT_TRUE(cHtmlParser::GetDefaultValue(range.row, &d));
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(cHtmlParser::AllowsEmpty(range.row));
    RuleRow list("1,3,x,9");
    std::vector<std::uint32_t> values;
    EXPECT_TRUE(cHtmlParser::GetValueList(list.row, &values));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_FALSE(cHtmlParser::GetDefaultValue(list.row, &d));
}

namespace {
// Both buoy entries share the class BOYLAT, and only "Port buoy" adds a CATLAM row, marked " +"
// and limited to 1. That entry also has its own child list with a light. Spaces around "Any
// lateral buoy", an unknown acronym and an empty rule for VALSOU are part of the test data.
const char* kCatalogue =
    "<ul>\n<li>Buoys\n<ul>\n"
    "<li>  Any lateral buoy \n<table>\n<tr><td>acronim</td><td>BOYLAT</td></tr>\n"
    "<tr><td>Colour</td><td>COLOUR</td><td></td><td>1,2,3#0</td></tr>\n</table>\n"
    "<li>Port buoy\n<table>\n<tr><td>acronim</td><td>BOYLAT</td></tr>\n"
    "<tr><td>Category</td><td>CATLAM</td><td> +</td><td>1</td></tr>\n"
    "<tr><td>Colour</td><td>COLOUR</td><td></td><td>1,2,3#0</td></tr>\n"
    "<tr><td>Unknown</td><td>ZZZZZZ</td><td></td><td>1#0</td></tr>\n</table>\n"
    "<ul>\n<li>light\n<table>\n<tr><td>acronim</td><td>LIGHTS</td></tr>\n</table>\n</ul>\n"
    "</ul>\n<li>Dangers\n<ul>\n<li>Wreck\n<table>\n<tr><td>acronim</td><td>WRECKS</td></tr>\n"
    "<tr><td>Category of wreck</td><td>CATWRK</td><td></td><td>2-4#0</td></tr>\n"
    "<tr><td>Depth</td><td>VALSOU</td><td></td><td></td></tr>\n</table>\n</ul>\n</ul>\n";
}  // namespace

// The class alone cannot separate the two buoy entries, so the attributes decide. With no
// attributes, or with CATLAM 2, the general entry is returned; CATLAM 1 satisfies the extra row
// and selects "Port buoy".
TEST(HtmlParserTest, MatchClassPrefersTheFullyIdentifiedEntry) {
    cHtmlParser parser;
    parser.ParseText(kCatalogue);
    FakeDictionary dictionary;
    IntGeoObject::CFeatureEntry buoy;
    buoy.classCode = 17;
    cText name;
    clib::cTable* first = parser.MatchClass(&name, buoy, dictionary);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(name.c_str(), "Any lateral buoy");

    buoy.attributes.Append(36, TypedValue::Integer(VT_UI1, 1));
    clib::cTable* port = parser.MatchClass(&name, buoy, dictionary);
    EXPECT_STREQ(name.c_str(), "Port buoy");
    // Both entries sit in the same list, so different pointers show that the result is the entry's
    // own class table.
    EXPECT_NE(port, first);

    buoy.attributes.items[0].value = TypedValue::Integer(VT_UI1, 2);
    EXPECT_EQ(parser.MatchClass(&name, buoy, dictionary), first);

    IntGeoObject::CFeatureEntry light;
    light.classCode = 75;
    // The search covers what lies below the named item. The light belongs to the child list of
    // "Port buoy", so it is found there but not under "Dangers".
    EXPECT_NE(parser.MatchClassInGroup(&name, "Port buoy", light, dictionary), nullptr);
    EXPECT_STREQ(name.c_str(), "light");
    EXPECT_EQ(parser.MatchClassInGroup(&name, "Dangers", light, dictionary), nullptr);

    IntGeoObject::CFeatureEntry unknown;
    unknown.classCode = 999;
    EXPECT_EQ(parser.MatchClass(&name, unknown, dictionary), nullptr);
    // The name last checked was "light"; after look-ups that find nothing it is empty, so a caller
    // never sees a stale name.
    EXPECT_STREQ(name.c_str(), "");
}

TEST(HtmlParserTest, NewFeaturesGetTheirAttributes) {
    cHtmlParser parser;
    parser.ParseText(kCatalogue);
    FakeDictionary dictionary;
    IntGeoObject::CFeatureEntry feature;
    ASSERT_TRUE(parser.PrepareFeature("Buoys", "Port buoy", &feature, dictionary));
    EXPECT_EQ(feature.classCode, 17);
    ASSERT_EQ(feature.attributes.Count(), 2u);  // the unknown acronym is left out
    EXPECT_TRUE(feature.attributes.items[0].value.IsEmpty());

    IntGeoObject::CFeatureEntry defaults;
    defaults.attributes.Append(75, TypedValue::ArrayOf(VT_UI1, std::vector<std::uint8_t>{3}));
    // Called twice to show that repeating it is harmless: COLOUR was there beforehand and keeps
    // its 3, CATLAM is added once, and the count stays at 2. With a null second name, the first
    // one names the entry itself.
    ASSERT_TRUE(parser.AddDefaultAttributes("Port buoy", nullptr, &defaults, dictionary));
    ASSERT_TRUE(parser.AddDefaultAttributes("Port buoy", nullptr, &defaults, dictionary));
    ASSERT_EQ(defaults.attributes.Count(), 2u);
    EXPECT_EQ(defaults.attributes.Find(75)->value.ArrayElement(0), 3u);  // kept, not added again
    // The rule for CATLAM is just "1", with no default after "#", and that single value is what
    // gets filled in.
    EXPECT_EQ(defaults.attributes.Find(36)->value, TypedValue::Integer(VT_UI1, 1));
    EXPECT_FALSE(parser.PrepareFeature("", nullptr, &feature, dictionary));
    EXPECT_FALSE(parser.PrepareFeature("Nothing", nullptr, &feature, dictionary));
}

TEST(HtmlParserTest, ValueListsOfARule) {
    cHtmlParser parser;
    parser.ParseText(kCatalogue);
    FakeDictionary dictionary;
    FakeCombo combo;
    ASSERT_TRUE(parser.FillValueList("Wreck", nullptr, "CATWRK", &combo, true, -1, dictionary));
    // The rule 2-4 covers three values, but 3 has no text and is skipped. With "not defined" in
    // front, the list holds the data -1, 2 and 4.
    ASSERT_EQ(combo.Count(), 3);
    EXPECT_EQ(combo.items[0], (std::pair<std::string, std::intptr_t>{"not defined", -1}));
    EXPECT_EQ(combo.items[1].first, "dangerous wreck");
    EXPECT_EQ(combo.items[1].second, 2);
    EXPECT_EQ(combo.items[2].second, 4);
    EXPECT_EQ(combo.selection, 0);

    ASSERT_TRUE(parser.FillValueList("Wreck", nullptr, "CATWRK", &combo, true, 4, dictionary));
    // The selection is an index, not a value: the current value 4 is the third entry, index 2.
    EXPECT_EQ(combo.selection, 2);
    // The Wreck entry has no OBJNAM row, so there is no rule to build a list from.
    EXPECT_FALSE(parser.FillValueList("Wreck", nullptr, "OBJNAM", &combo, true, 4, dictionary));
}
