// The queries of each database with its symbolization, and the drawing properties of
// a pass, both over the view's copied state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chartview/MapViewPropertyCodes.h"
#include "chartview/MapViewState.h"

using namespace chartengine;

namespace {

Guid GuidOf(std::uint8_t n) {
    Guid g{};
    g[0] = n;
    return g;
}

TMapViewSymb SymbolizationFor(std::uint8_t database) {
    return {std::make_shared<Symbolization>("S52", GuidOf(database), 1, 1), "S52", GuidOf(database)};
}

// Queries without a database: the helper neither reads nor executes them unless asked.
ChartQueryPtr Query() { return std::make_shared<ChartQuery>(nullptr); }

TEST(ForEachSymbolizedQueriesTest, VisitsEachSymbolizedDatabaseInListOrder) {
    TMapViewQueries list;
    const ChartQueryPtr a1 = Query(), a2 = Query(), b = Query(), c = Query();
    list.AddWithGuid(GuidOf(1), a1);
    list.AddWithGuid(GuidOf(2), b);
    list.AddWithGuid(GuidOf(1), a2);
    list.AddWithGuid(GuidOf(3), c);
    TMapViewSymb withoutSymbolization = SymbolizationFor(3);
    withoutSymbolization.symbolization = nullptr;

    struct Case {
        const char* name;
        std::vector<TMapViewSymb> symbolizations;
        int stopAfter;  // visits before the visitor stops; 0: never
        std::vector<std::vector<const ChartQuery*>> expected;
    } cases[] = {
        {"every database symbolized, in list order (not symbolization order)",
         {SymbolizationFor(2), SymbolizationFor(1)},
         0,
         {{a1.get(), a2.get()}, {b.get()}}},
        {"a database without a symbolization is left out", {SymbolizationFor(2)}, 0, {{b.get()}}},
        {"an entry whose symbolization is missing is left out", {withoutSymbolization}, 0, {}},
        {"a symbolization of a database not in the list changes nothing", {SymbolizationFor(9)}, 0, {}},
        {"the visitor stops the walk", {SymbolizationFor(1), SymbolizationFor(2)}, 1, {{a1.get(), a2.get()}}},
    };
    for (const Case& k : cases) {
        std::vector<std::vector<const ChartQuery*>> visited;
        ForEachSymbolizedQueries(list, k.symbolizations, false,
                                 [&](const TMapViewSymb& symb, const std::vector<const ChartQuery*>& queries) {
                                     EXPECT_TRUE(symb.symbolization) << k.name;
                                     visited.push_back(queries);
                                     return k.stopAfter == 0 || static_cast<int>(visited.size()) < k.stopAfter;
                                 });
        EXPECT_EQ(visited, k.expected) << k.name;
    }
}

TEST(ForEachSymbolizedQueriesTest, AnEmptyListVisitsNothing) {
    int visits = 0;
    ForEachSymbolizedQueries(
        TMapViewQueries(), {SymbolizationFor(1)}, true,
        [&](const TMapViewSymb&, const std::vector<const ChartQuery*>&) { return ++visits, true; });
    EXPECT_EQ(visits, 0);
}

TEST(PassPropertiesTest, NamesFollowTheTextItemWhateverTheSnapshotsTextSwitchSays) {
    // The pass snapshot still sets property 15 from the text switch, the scales and the
    // category; the names and light descriptions follow property 22 (0: the Text item is
    // ticked) in every category and at a single scale too.
    struct Case {
        const char* name;
        bool textSwitch;
        int category;
        bool mixed;
        std::int32_t noText;  // property 22
        bool expected;
    } cases[] = {
        {"text ticked, mixed scales, standard", true, 1, true, 0, true},
        {"text ticked, single scale", true, 1, false, 0, true},
        {"text ticked, base category", true, 0, true, 0, true},
        {"text ticked, property 15 off", false, 2, false, 0, true},
        {"text unticked", true, 2, true, 1, false},
    };
    for (const Case& k : cases) {
        MapViewState state;
        state.textSwitch = k.textSwitch;
        state.displayCategory = k.category;
        state.properties = {{drawprop::kShowText, std::int32_t{1}}, {22, k.noText}, {drawprop::kSafetyDepth, 12.5}};
        const DrawProperties p = PassProperties(state, k.mixed);
        EXPECT_EQ(p.showText, k.expected) << k.name;
        EXPECT_EQ(p.safetyDepth, 12.5) << k.name;
    }
}

}  // namespace
