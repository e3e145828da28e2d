// Priority values, priority pages, the built-in table and the display categories and
// named display settings the chart manager applies to a view.
#include "chartdata/ObjectPriorities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <QTemporaryDir>

#include "chartdata/DisplaySettingMembers.h"
#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"
#include "tests/chartdata/DemoFolderFixture.h"
#include "tests/chartdata/FakeView.h"

namespace {

namespace fs = std::filesystem;
using chartengine::PriorityEntry;

// Looks for one entry that matches class, geometry mask and priority together. A class with the
// right priority under another mask does not count.
bool Has(const std::vector<PriorityEntry>& entries, int objectClass, int mask, int priority) {
    return std::any_of(entries.begin(), entries.end(), [&](const PriorityEntry& e) {
        return e.objectClass == objectClass && e.geometryMask == mask && e.priority == priority;
    });
}

// Ignores mask and priority, so a false result means that the class has no entry of any geometry
// in the list.
bool HasClass(const std::vector<PriorityEntry>& entries, int objectClass) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const PriorityEntry& e) { return e.objectClass == objectClass; });
}

TEST(ObjectPrioritiesTest, PriorityValues) {
    // The results fit a split at the first separator: "1,2;3" leaves "2;3", which is no number,
    // and "1 , 2" parts at the blank and leaves ", 2". In "1, 2" the comma comes first and the
    // blank before the 2 does no harm. The parser does not check ranges: "3 1" and "-1,4" are
    // accepted here, and refusing such a category is left to the page reader.
    struct Case {
        const char* name;
        const char* value;
        bool ok;
        int category, priority;
    } cases[] = {
        {"comma", "0,5", true, 0, 5},
        {"semicolon", "2;7", true, 2, 7},
        {"blank", "3 1", true, 3, 1},
        {"bar", "1|24", true, 1, 24},
        {"first separator counts", "1,2;3", false, 0, 0},
        {"blanks around numbers", "1 , 2", false, 0, 0},
        {"blank after comma", "1, 2", true, 1, 2},
        {"no separator", "15", false, 0, 0},
        {"separator last", "1,", false, 0, 0},
        {"separator first", ",1", false, 0, 0},
        {"not a number", "a,b", false, 0, 0},
        {"trailing text", "1,2x", false, 0, 0},
        {"negative", "-1,4", true, -1, 4},
        {"empty", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        int category = 0, priority = 0;
        EXPECT_EQ(ParsePriorityValue(c.value, &category, &priority), c.ok) << c.name;
        // For a refused value only the result counts; what the outputs hold then is not part of
        // the contract tested here.
        if (!c.ok) continue;
        EXPECT_EQ(category, c.category) << c.name;
        EXPECT_EQ(priority, c.priority) << c.name;
    }
}

// In a page the section is the class, the key the geometry and the value the category and
// priority. Point, Line, Area and 3DPoints turn into the masks 2, 4, 8 and 64 in the entries.
TEST(ObjectPrioritiesTest, PageKeysEnterTheirCategoriesAndMalformedKeysAreSkipped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path page = fs::path(dir.path().toStdString()) / "s52.pri";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the page is read.
    std::ofstream(page) << "[DESCRIPTION]\nTopicID={X}\n"
                           "[75]\nPoint=0,5\n"
                           "[76]\nPoint=2;7\n"
                           "[77]\nPoint=3 1\n"
                           "[78]\nLine=oops\nArea=1|4\n"
                           "[79]\n3DPoints=garbage\n";
    // The page has malformed keys on purpose, so tracing to stderr is off for the read alone. It
    // is on again before the first check.
    platform::SetTraceToStderr(false);
    // The list names the classes to produce entries for, which is how class 80, absent from the
    // page, can get the defaults.
    const CategoryEntries entries = ReadPriorityPageEntries(page, {75, 76, 77, 78, 79, 80});
    platform::SetTraceToStderr(true);
    const auto& [base, standard, other] = entries;

    // A category includes the ones below it: an entry goes into the list of its own category and
    // into every later one. Category 0 of class 75 is thus in all three lists, while category 2 of
    // class 76 is just in the last.
    for (const auto* list : {&base, &standard, &other}) EXPECT_TRUE(Has(*list, 75, 2, 5));
    EXPECT_FALSE(HasClass(base, 76));
    EXPECT_FALSE(HasClass(standard, 76));
    EXPECT_TRUE(Has(other, 76, 2, 7));
    // "3 1" is ignored: class 77 has no accepted key and gets the defaults everywhere,
    // as do class 79 (its only key malformed) and class 80 (absent from the page).
    for (int code : {77, 79, 80})
        for (const auto* list : {&base, &standard, &other}) {
            EXPECT_TRUE(Has(*list, code, 2, 28)) << code;
            EXPECT_TRUE(Has(*list, code, 4, 18)) << code;
            EXPECT_TRUE(Has(*list, code, 8, 9)) << code;
            EXPECT_TRUE(Has(*list, code, 64, 20)) << code;
        }
    // "3 1" is well formed, giving category 3 and priority 1, but there are just the categories 0
    // to 2. The key is therefore dropped as a whole and its priority 1 must not show up.
    EXPECT_FALSE(Has(other, 77, 2, 1));
    // A malformed key costs only itself: the good key of the same class counts.
    EXPECT_FALSE(HasClass(base, 78));
    // "1|4" is category 1, so the area entry is in Standard and not in Base.
    EXPECT_TRUE(Has(standard, 78, 8, 4));
    // Defaults are given per class and not per geometry: because Area was accepted, the malformed
    // Line key is not filled in with the default 18.
    EXPECT_FALSE(Has(other, 78, 4, 18));
}

TEST(ObjectPrioritiesTest, BuiltInTable) {
    const CategoryEntries entries = BuiltInCategoryEntries();
    const auto& [base, standard, other] = entries;
    // Every class of the 182 rows that has an entry at all is in Other.
    std::set<int> rows{53355};
    for (int c = 1; c <= 160; ++c) rows.insert(c);
    for (int c = 300; c <= 312; ++c) rows.insert(c);
    for (int c = 500; c <= 504; ++c) rows.insert(c);
    for (int c : {24, 70, 115, 131}) rows.erase(c);  // rows without entries
    for (int c : rows) EXPECT_TRUE(HasClass(other, c)) << c;
    EXPECT_FALSE(HasClass(other, 24));
    // The tail entries end at 401, so the next number must find nothing.
    EXPECT_FALSE(HasClass(other, 402));

    // The two flags follow from the category: 0 sets both, 1 sets standard alone and 2 sets
    // neither. Other is not a column because each case must be found there. The case with priority
    // 0 makes sure that 0 counts as a real priority and not as a missing entry.
    struct Case {
        const char* name;
        int objectClass, mask, priority;
        bool base, standard;
    } cases[] = {
        {"lights point, category 1", 75, 2, 28, false, true},
        {"land area, category 0", 71, 8, 1, true, true},
        {"anchorage area, category 1", 3, 8, 5, false, true},
        {"admin area, category 2", 1, 8, 2, false, false},
        {"soundings 3D points", 129, 64, 20, true, true},
        {"unsurveyed area priority 0", 154, 8, 0, true, true},
        {"chart vendor class first row", 53355, 4, 24, true, true},
        {"tail entry 400", 400, 1, 28, true, true},
        {"tail entry 401", 401, 1, 28, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Has(other, c.objectClass, c.mask, c.priority)) << c.name;
        EXPECT_EQ(Has(standard, c.objectClass, c.mask, c.priority), c.standard) << c.name;
        EXPECT_EQ(Has(base, c.objectClass, c.mask, c.priority), c.base) << c.name;
    }
    // Row order: 53355 first, then ascending classes; the two tail entries last.
    EXPECT_EQ(other.front().objectClass, 53355);
    // A caller that walks the list meets the entries in this order, so the test fixes both ends of
    // it.
    EXPECT_EQ(other[other.size() - 2].objectClass, 400);
    EXPECT_EQ(other.back().objectClass, 401);
}

// The demo program folder with priority pages.
class DisplayCategoryTest : public DemoFolderTest {
protected:
    // A priority page for the demo database: lateral buoys (17) in Standard only.
    void InstallPage(const std::string& topicId) {
        // Two pages share the folder and differ in their TopicID, so the right one has to be found
        // by its content and not by its name. Both set class 17, with different values, so a
        // mix-up shows in the priorities. The upper-case extension must be found as well.
        const fs::path folder = platform::ProgramFolder() / "Pages";
        fs::create_directories(folder);
        std::ofstream(folder / "other.pri") << "[DESCRIPTION]\nTopicID={00000000-0000-0000-0000-000000000001}\n"
                                               "[17]\nPoint=2,1\n";
        std::ofstream(folder / "demo.PRI") << "[DESCRIPTION]\nTopicID=" << topicId << "\n[17]\nPoint=1,28\n";
        // The page folder is looked up in the registry under the topic. The stored path starts
        // with a backslash and stands for the folder Pages below the program folder created above.
        const std::string key = "SOFTWARE\\Kovire\\Topics\\" + topicId + "\\Pages";
        ASSERT_TRUE(platform::Registry().WriteString(platform::RegistryRoot::LocalMachine, key, "Path", "\\Pages"));
    }
};

TEST_F(DisplayCategoryTest, PriorityPageOfTheDatabaseGivesTheCategoryIndexes) {
    // The topic is the one of the demo database, so demo.PRI matches and other.pri does not.
    InstallPage(chartengine::GuidToString(chartengine::S52TopicGuid()));
    ASSERT_TRUE(manager_.Init(""));
    // The indexes are pointers that the following lines use directly, so the test has to stop here
    // if one is missing.
    ASSERT_TRUE(manager_.CategoryIndex(0) && manager_.CategoryIndex(1) && manager_.CategoryIndex(2));
    // The page gives class 17 category 1, so Base has no priority for it and Standard has 28. With
    // the other page Standard would have none either.
    EXPECT_FALSE(manager_.CategoryIndex(0)->PriorityOf(17, 2));
    EXPECT_EQ(manager_.CategoryIndex(1)->PriorityOf(17, 2), 28);
    // The built-in table has 1 for this area. The 9 shows that a matching page replaces the whole
    // table instead of being laid over it.
    EXPECT_EQ(manager_.CategoryIndex(0)->PriorityOf(71, 8), 9);  // not in the page: defaults
    // The lights and safety indexes have priorities of their own: 1 and 5 here, where the page
    // defaults would be 28 and 20.
    EXPECT_EQ(manager_.LightsIndex()->PriorityOf(75, 2), 1);
    EXPECT_EQ(manager_.SafetyIndex()->PriorityOf(129, 64), 5);
    // Loaded once per Init.
    const auto base = manager_.CategoryIndex(0);
    // A second load is refused with a failure code and must leave the index from Init in place,
    // since views may already refer to it.
    EXPECT_EQ(manager_.LoadPriorityPages(""), static_cast<HRESULT>(0x800704DFu));
    EXPECT_EQ(manager_.CategoryIndex(0), base);
}

TEST_F(DisplayCategoryTest, WithoutMatchingPageTheBuiltInTableCounts) {
    // Neither page carries the TopicID of the demo database, so both are passed over although the
    // registry leads to their folder.
    InstallPage("{11111111-0000-0000-0000-000000000000}");
    ASSERT_TRUE(manager_.Init(""));
    ASSERT_TRUE(manager_.CategoryIndex(0));
    // This tells the table from the page: demo.PRI would leave class 17 out of Base.
    EXPECT_EQ(manager_.CategoryIndex(0)->PriorityOf(17, 2), 28);  // buoys are Base in the table
    // Class 1 has category 2 in the table, so it is missing from Standard and appears in Other
    // with priority 2.
    EXPECT_FALSE(manager_.CategoryIndex(1)->PriorityOf(1, 8));
    EXPECT_EQ(manager_.CategoryIndex(2)->PriorityOf(1, 8), 2);
}

TEST_F(DisplayCategoryTest, CategoriesAndNamedSettingsOfAView) {
    ASSERT_TRUE(manager_.Init(""));
    FakeView view(27);
    ASSERT_TRUE(manager_.AddView(&view, nullptr));
    // This is the store the manager itself works on, so settings changed here are seen by the next
    // call, and settings the manager writes can be read back.
    auto& store = manager_.SettingStore()->Store();

    // Full display: no setting, the Other index, category 2, own class filter on.
    for (const char* name : {"", "S52 Other"}) {
        // An old setting is put on the view before each call, so the empty pointer afterwards
        // proves that the manager cleared it.
        view.displaySetting = std::make_shared<chartengine::EngineObject>();
        EXPECT_EQ(manager_.ApplyDisplaySetting(&view, name), S_OK) << name;
        EXPECT_FALSE(view.displaySetting) << name;
        EXPECT_EQ(view.property10, 2);
        EXPECT_EQ(view.categoryIndex, manager_.CategoryIndex(2));
        EXPECT_TRUE(view.ownClassFilter);
    }

    // A category without viewing groups attaches the store's setting of that name.
    EXPECT_EQ(manager_.SetDisplayCategory(&view, 0, ""), S_OK);
    // The view holds its setting as a general engine object. The cast gives null for any other
    // kind, which the next line catches.
    auto setting = std::dynamic_pointer_cast<DisplaySettingObject>(view.displaySetting);
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->Name(), "S52 Base");
    EXPECT_EQ(view.property10, 0);
    EXPECT_EQ(view.categoryIndex, manager_.CategoryIndex(0));
    EXPECT_FALSE(view.ownClassFilter);
    // Back at 0, the depth shows that each update begun on the view was also ended. It is checked
    // again after the fallback, which takes another path.
    EXPECT_EQ(view.updateDepth, 0);

    // An unknown name is not left in the store; the view falls back to the full display.
    EXPECT_EQ(manager_.ApplyDisplaySetting(&view, "Nobody's setting"), S_FALSE);
    EXPECT_FALSE(store.Exists("Nobody's setting"));
    EXPECT_FALSE(view.displaySetting);
    EXPECT_EQ(view.property10, 2);
    EXPECT_EQ(view.updateDepth, 0);

    // With viewing groups the members go into the view's own setting.
    view.groups = {{71, -1}, {17, 1}};
    auto standard = store.Get("S52 Standard");
    // Both flags need something to change: class 71 has to be in the named setting for its removal
    // to show, and class 17 is erased first so that its addition shows. Put stores the change.
    ASSERT_TRUE(standard && standard->members.count(71));
    standard->members.erase(17);
    ASSERT_TRUE(store.Put("S52 Standard", *standard));
    EXPECT_EQ(manager_.SetDisplayCategory(&view, 1, ""), S_OK);
    setting = std::dynamic_pointer_cast<DisplaySettingObject>(view.displaySetting);
    ASSERT_TRUE(setting);
    // The name ends with the number of the view, 27, so views with different numbers do not share
    // their own settings.
    EXPECT_EQ(setting->Name(), "Vezevo Current 27");
    EXPECT_EQ(view.property10, 1);
    EXPECT_EQ(view.categoryIndex, manager_.CategoryIndex(1));
    const auto own = store.Get("Vezevo Current 27");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->members.count(71), 0u);                        // removed by its flag -1
    EXPECT_EQ(own->members.count(17), 1u);                        // added by its flag 1
    EXPECT_EQ(store.Get("S52 Standard")->members.count(71), 1u);  // the named setting is untouched

    // The categories used here are 0 to 2; 4 is refused as an argument and does not fall back to
    // the full display.
    EXPECT_EQ(manager_.SetDisplayCategory(&view, 4, ""), E_INVALIDARG);
    // This comes last because the view stays uninitialized from here on. The setting name is a
    // valid one, so the refusal is due to the view alone.
    view.initialized = false;
    EXPECT_EQ(manager_.ApplyDisplaySetting(&view, "S52 Base"), E_INVALIDARG);
}

TEST(DisplaySettingMembersTest, ReadAndWrite) {
    auto storeObject = std::make_shared<chartengine::DisplaySettingStoreObject>();
    auto& store = storeObject->Store();
    // Opening a name creates it in the store. "empty" thus exists without members, which is
    // different from "missing" below, a name never opened.
    store.Open("empty");
    store.Open("full");
    chartengine::DisplaySetting full;
    full.members = {{75, 2}, {71, 8}};
    full.mode = 1;
    full.text = "full text";
    store.Put("full", full);
    auto empty = std::make_shared<DisplaySettingObject>(storeObject, "empty");
    auto named = std::make_shared<DisplaySettingObject>(storeObject, "full");

    // The outputs start with values that no setting here holds, so the empty map after the first
    // read shows that old members are cleared and not added to.
    DisplayMemberMap members{{1, 1}};
    std::int32_t mode = -1;
    std::string text;
    EXPECT_EQ(ReadDisplaySetting(empty, &members, &mode, &text), 0);
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(ReadDisplaySetting(named, &members, &mode, &text), 0);
    EXPECT_EQ(members, (DisplayMemberMap{{71, 8}, {75, 2}}));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(text, "full text");
    // The results tell two kinds of failure apart: 1 for a setting that is not in the store or a
    // null member map, E_INVALIDARG for an object that is no display setting at all, such as the
    // store itself.
    EXPECT_EQ(
        ReadDisplaySetting(std::make_shared<DisplaySettingObject>(storeObject, "missing"), &members, &mode, &text), 1);
    EXPECT_EQ(ReadDisplaySetting(storeObject, &members, &mode, &text), E_INVALIDARG);
    EXPECT_EQ(ReadDisplaySetting(named, nullptr, &mode, &text), 1);

    // Mode 2: members only.
    const std::string other = "other text";
    // The text is passed along but must be ignored in mode 2, so the stored "full text" stays.
    EXPECT_EQ(WriteDisplaySetting(named, &members, 2, &other), 0);
    EXPECT_EQ(store.Get("full")->text, "full text");
    const DisplayMemberMap replacement{{5, 2}};
    // Mode 0 writes everything: the new map replaces the old members instead of joining them, and
    // the text and the mode are stored too.
    EXPECT_EQ(WriteDisplaySetting(named, &replacement, 0, &other), 0);
    EXPECT_EQ(store.Get("full")->members, (DisplayMemberMap{{5, 2}}));
    EXPECT_EQ(store.Get("full")->text, "other text");
    EXPECT_EQ(store.Get("full")->mode, 0);
    // Writing uses the same two results as reading: E_INVALIDARG for the wrong kind of object and
    // 1 for a null member map.
    EXPECT_EQ(WriteDisplaySetting(storeObject, &members, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(WriteDisplaySetting(named, nullptr, 0, nullptr), 1);
}

}  // namespace
