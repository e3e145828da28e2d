// The dataset ordering of several chart databases and the query list.
#include <gtest/gtest.h>

#include <memory>

#include "chartview/TMapViewQueries.h"

using namespace chartengine;

namespace {

using Item = KV93v3_QueriesShuffle_dataset;

// A 0 in value44 marks the item as official, 1 as non-official. value52 is the same for all items,
// so it cannot decide a comparison.
Item Make(std::uint32_t query, std::uint32_t level, bool official, std::uint32_t cscl) {
    Item d;
    d.queryIndex = query;
    d.scaleLevel = level;
    d.compilationScale = cscl;
    d.value44 = official ? 0 : 1;
    d.value52 = 550;
    return d;
}

// A negative result puts the first item in front. Both argument orders are checked, so a rule that
// answers the same way round for swapped items fails. The scales 99999 and 100000 pin the
// threshold: the non-official level 5 item leads official level 1 at 99999 and follows it at
// 100000.
TEST(CompareShuffleDatasetsTest, ListedCases) {
    const std::uint32_t threshold = 100000;
    struct Case {
        const char* name;
        Item first, second;  // expected order
    } cases[] = {
        {"official levels 3 and 4: level 4 first", Make(1, 4, true, 22000), Make(0, 3, true, 50000)},
        {"official level 1 before non-official level 5 at or above the threshold", Make(1, 1, true, 3000000),
         Make(0, 5, false, 100000)},
        {"non-official level 5 below the threshold before official level 1", Make(1, 5, false, 99999),
         Make(0, 1, true, 3000000)},
        {"same level: official first", Make(1, 4, true, 50000), Make(0, 4, false, 20000)},
        {"adjacent levels: official first", Make(1, 3, true, 50000), Make(0, 4, false, 20000)},
        {"equal rank: smaller query index first", Make(0, 4, true, 50000), Make(1, 4, true, 50000)},
    };
    for (const Case& k : cases) {
        EXPECT_LT(CompareShuffleDatasets(k.first, k.second, threshold), 0) << k.name;
        EXPECT_GT(CompareShuffleDatasets(k.second, k.first, threshold), 0) << k.name;
    }
    // With query index, level and official state equal, a different compilation scale (1 against
    // 9) leaves the items equal.
    EXPECT_EQ(CompareShuffleDatasets(Make(2, 4, true, 1), Make(2, 4, true, 9), threshold), 0);
}

TEST(CompareShuffleDatasetsTest, IsAStrictWeakOrdering) {
    // The pairwise rules alone give N3 (small scale) < O1 < N4 (large scale) < N3.
    std::vector<Item> items;
    // Eight levels, two official states, two scales and two query indexes give 64 items. The
    // scales 5000 and 500000 lie on either side of the threshold, so both forms of the
    // non-official rule take part.
    for (std::uint32_t level = 0; level <= 7; ++level)
        for (bool official : {false, true})
            for (std::uint32_t cscl : {5000u, 500000u})
                for (std::uint32_t q : {0u, 1u}) items.push_back(Make(q, level, official, cscl));
    const std::uint32_t threshold = 100000;
    auto less = [&](const Item& a, const Item& b) { return CompareShuffleDatasets(a, b, threshold) < 0; };
    // Neither item before the other means equal rank. Standard sorting needs this relation to be
    // transitive as well as the order itself; otherwise the result of a sort is undefined.
    auto equiv = [&](const Item& a, const Item& b) { return !less(a, b) && !less(b, a); };
    for (const Item& a : items) {
        EXPECT_FALSE(less(a, a));
        for (const Item& b : items)
            for (const Item& c : items) {
                // Assertions stop the test at the first broken triple; 64 items make 262144
                // triples, which could otherwise flood the log.
                if (less(a, b) && less(b, c)) {
                    ASSERT_TRUE(less(a, c));
                }
                if (equiv(a, b) && equiv(b, c)) {
                    ASSERT_TRUE(equiv(a, c));
                }
            }
    }
}

// The bounds are the same for all datasets made here, so the tests vary just the name, the scale
// band and the compilation scale.
DatasetPtr MakeDataset(const std::string& cell, int band, int cscl) {
    auto d = std::make_shared<Dataset>();
    d->guid = DatasetGuid(cell);
    d->header.cellName = cell;
    d->header.compilationScale = cscl;
    d->header.producingAgency = 550;
    d->scaleBand = band;
    d->bounds = {0, 0, 1000, 1000};
    return d;
}

// Runs the query before returning it, so the shuffle is given queries that already hold their
// datasets.
ChartQueryPtr ExecutedQuery(const std::string& name, std::vector<DatasetPtr> sets) {
    auto db = std::make_shared<ChartDatabaseView>();
    db->name = name;
    db->guid = GuidFromName(name);
    db->datasets = std::move(sets);
    auto q = std::make_shared<ChartQuery>(db);
    q->Execute();
    return q;
}

TEST(QueriesShuffleTest, OrderingAcrossDatabases) {
    std::vector<ChartQueryPtr> out;
    // S_FALSE is a success code: it is returned here for no input and below where the queries keep
    // their order. S_OK comes back when the list had to be rearranged.
    EXPECT_EQ(KV93v3_QueriesShuffle({}, &out, 1000, nullptr, 0, 0), S_FALSE);

    auto a = ExecutedQuery("A", {MakeDataset("A1", 5, 12000)});
    EXPECT_EQ(KV93v3_QueriesShuffle({a}, &out, 1000, nullptr, 0, 0), S_FALSE);
    ASSERT_EQ(out.size(), 1u);
    // Compares pointers: a single query is passed through as the same object, not rebuilt.
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(KV93v3_QueriesShuffle({a}, nullptr, 1000, nullptr, 0, 0), E_POINTER);

    // Already in order: database 0's harbour data before database 1's overview.
    auto b = ExecutedQuery("B", {MakeDataset("B1", 2, 1000000)});
    EXPECT_EQ(KV93v3_QueriesShuffle({a, b}, &out, 1000, nullptr, 0, 0), S_FALSE);
    EXPECT_EQ(out, (std::vector<ChartQueryPtr>{a, b}));

    // Interleaved: database 1, database 0, database 1.
    auto c = ExecutedQuery("C", {MakeDataset("C1", 3, 200000)});
    auto d = ExecutedQuery("D", {MakeDataset("D1", 5, 10000), MakeDataset("D2", 1, 3000000)});
    // C1 in band 3 belongs between D1 in band 5 and D2 in band 1, so database D is split into two
    // queries and two inputs become three outputs.
    ASSERT_EQ(KV93v3_QueriesShuffle({c, d}, &out, 1000, nullptr, 0, 0), S_OK);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->Database(), d->Database());
    EXPECT_EQ(out[1]->Database(), c->Database());
    EXPECT_EQ(out[2]->Database(), d->Database());
    // The split queries are executed before their datasets are read. The first must hold D1 alone;
    // D2 turning up here too would mean it is drawn from both parts.
    ASSERT_EQ(out[0]->Execute(), S_OK);
    ASSERT_EQ(out[0]->Datasets().size(), 1u);
    EXPECT_EQ(out[0]->Datasets()[0]->header.cellName, "D1");
    ASSERT_EQ(out[2]->Execute(), S_OK);
    EXPECT_EQ(out[2]->Datasets()[0]->header.cellName, "D2");

    auto empty = ExecutedQuery("E", {});
    // Queries that hold no datasets are a failure, unlike the empty query list above, which gives
    // S_FALSE.
    EXPECT_EQ(KV93v3_QueriesShuffle({empty, empty}, &out, 1000, nullptr, 0, 0), E_FAIL);
}

TEST(TMapViewQueriesTest, EntriesByDatabase) {
    TMapViewQueries list;
    const Guid g = GuidFromName("X");
    auto q1 = std::make_shared<ChartQuery>(nullptr);
    auto q2 = std::make_shared<ChartQuery>(nullptr);
    list.AddWithGuid(g, q1);
    list.AddWithGuid(g, q2);
    // Two queries added under the same guid share one entry, in which both are kept.
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0]->queries.size(), 2u);
    list.Add(std::make_shared<ChartQuery>(nullptr));  // no database: dropped
    EXPECT_EQ(list.Entries().size(), 1u);
    list.ReleaseAll();
    EXPECT_TRUE(list.Empty());
}

}  // namespace
