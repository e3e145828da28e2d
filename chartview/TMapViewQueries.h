#pragma once
// The draw queries of one pass or one search, grouped by chart database, and the
// ordering step that regroups the datasets of several databases into queries in the
// order they must be drawn. A list belongs to one pass and one thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/win/ResultCodes.h"

using ChartQueryPtr = std::shared_ptr<chartengine::ChartQuery>;

struct TMapViewQueryEntry {
    chartengine::Guid databaseGuid{};
    std::vector<ChartQueryPtr> queries;  // in the order they were added

    // Each query's finishing call, then its release.
    void ReleaseQueries();
};

class TMapViewQueries {
public:
    // Stores the query under its database's GUID; a query without database is dropped.
    void Add(ChartQueryPtr query);
    // Stores the query in the entry for the GUID, creating the entry at the end.
    void AddWithGuid(const chartengine::Guid& databaseGuid, ChartQueryPtr query);
    // Releases every query and deletes every entry.
    void ReleaseAll();

    bool Empty() const { return entries_.empty(); }
    const std::vector<std::unique_ptr<TMapViewQueryEntry>>& Entries() const { return entries_; }

private:
    std::vector<std::unique_ptr<TMapViewQueryEntry>> entries_;
};

// One dataset found by the ordering step.
struct KV93v3_QueriesShuffle_dataset {
    std::uint32_t queryIndex = 0;
    std::uint32_t scaleLevel = 0;
    std::uint32_t compilationScale = 0;
    std::int32_t value44 = 0;
    std::int32_t value52 = 0;
    chartengine::DatasetPtr dataset;
};

// Drawing order of two datasets: negative when l comes first, 0 when equal.
// Official data comes before other data and higher scale levels before lower ones;
// two datasets whose levels differ by 2 or more and that are each official or of a
// compilation scale below the threshold go by level alone. Made a strict weak
// ordering (the plain pairwise rules can give a < b < c < a): non-official data of a
// compilation scale at or above the threshold comes after all other data.
int CompareShuffleDatasets(const KV93v3_QueriesShuffle_dataset& l, const KV93v3_QueriesShuffle_dataset& r,
                           std::uint32_t threshold);

// Regroups the datasets of the input queries (one per database, executed) into
// queries that each select one run of datasets of one database, in drawing order.
// S_OK reordered; S_FALSE nothing to reorder (out = the input queries, or nothing for
// an empty input); E_POINTER for no out; E_FAIL when no dataset is found.
// `scalesDiffer` (may be none) tells whether datasets of differing compilation scales
// are drawn beside one of the display scale.
HRESULT KV93v3_QueriesShuffle(const std::vector<ChartQueryPtr>& in, std::vector<ChartQueryPtr>* out,
                              std::uint32_t threshold, bool* scalesDiffer, std::uint32_t referenceScale,
                              std::uint32_t displayScale);
