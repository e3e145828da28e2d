/*
 * Keeps queries in one entry per database GUID and splits and reorders their datasets for drawing.
 * The ordering step flattens the datasets of the input queries into records that remember their
 * query's index, sorts them, and cuts the sorted list into runs of one index. Each run becomes a
 * new query on the same database, so one database can appear several times in the result. When the
 * sorted indexes never step back, the input queries are handed on unchanged.
 */
#include "chartview/TMapViewQueries.h"

#include <algorithm>

#include "chartview/MapViewHelpers.h"

void TMapViewQueryEntry::ReleaseQueries() {
    for (ChartQueryPtr& q : queries) {
        // Close comes before the reset because the pointer is shared: another holder could keep
        // the query alive, and dropping this reference alone would not finish it.
        if (q) q->Close();
        q.reset();
    }
    queries.clear();
}

void TMapViewQueries::Add(ChartQueryPtr query) {
    if (!query || !query->Database()) return;
    AddWithGuid(query->Database()->guid, std::move(query));
}

void TMapViewQueries::AddWithGuid(const chartengine::Guid& databaseGuid, ChartQueryPtr query) {
    if (!query) return;
    // A GUID has one entry at most, found by linear search, so entries stay in the order in which
    // their databases first appeared.
    for (auto& entry : entries_) {
        if (entry->databaseGuid == databaseGuid) {
            entry->queries.push_back(std::move(query));
            return;
        }
    }
    auto entry = std::make_unique<TMapViewQueryEntry>();
    entry->databaseGuid = databaseGuid;
    entry->queries.push_back(std::move(query));
    entries_.push_back(std::move(entry));
}

// The class has no destructor of its own, so a list dropped without this call frees its pointers
// without calling Close.
void TMapViewQueries::ReleaseAll() {
    for (auto& entry : entries_)
        if (entry) entry->ReleaseQueries();
    entries_.clear();
}

namespace {

bool Official(const KV93v3_QueriesShuffle_dataset& d) {
    // The field has 32 bits, so 65535 and -1 are different values and both have to be excluded.
    return d.value44 == 0 && d.value52 != 0xFFFF && d.value52 != -1;
}

// Rank of a dataset: twice its level, plus 3 when official. Between datasets that are
// each official or below the threshold this gives exactly the pairwise rules: levels
// two or more apart go by level, closer ones put official data first, then level.
int Rank(const KV93v3_QueriesShuffle_dataset& d) { return static_cast<int>(d.scaleLevel) * 2 + (Official(d) ? 3 : 0); }

}  // namespace

int CompareShuffleDatasets(const KV93v3_QueriesShuffle_dataset& l, const KV93v3_QueriesShuffle_dataset& r,
                           std::uint32_t threshold) {
    const bool lLate = !Official(l) && l.compilationScale >= threshold;
    const bool rLate = !Official(r) && r.compilationScale >= threshold;
    // This split must precede the ranking: it takes the datasets that would make the pairwise
    // rules circular out of the comparison.
    if (lLate != rLate) return lLate ? 1 : -1;
    if (lLate) {
        // Both non-official and large-scale-denominator: the higher level first.
        if (l.scaleLevel != r.scaleLevel) return l.scaleLevel > r.scaleLevel ? -1 : 1;
    } else if (Rank(l) != Rank(r)) {
        // Below the threshold, official level 5 (rank 13) precedes non-official level 6 (12), but
        // non-official level 7 (14) precedes both.
        return Rank(l) > Rank(r) ? -1 : 1;
    }
    // Ties follow the input order; 0 is left for datasets of the same query, which then fall into
    // the same run.
    if (l.queryIndex != r.queryIndex) return l.queryIndex < r.queryIndex ? -1 : 1;
    return 0;
}

HRESULT KV93v3_QueriesShuffle(const std::vector<ChartQueryPtr>& in, std::vector<ChartQueryPtr>* out,
                              std::uint32_t threshold, bool* scalesDiffer, std::uint32_t referenceScale,
                              std::uint32_t displayScale) {
    if (in.empty()) return S_FALSE;
    if (!out) return E_POINTER;
    // The input and output must be different vectors, because this would empty the input too.
    out->clear();
    auto noReorder = [&] {
        *out = in;
        return S_FALSE;
    };
    if (in.size() == 1) return noReorder();

    std::vector<KV93v3_QueriesShuffle_dataset> datasets;
    for (std::uint32_t qi = 0; qi < in.size(); ++qi) {
        if (!in[qi]) continue;
        for (const chartengine::DatasetPtr& ds : in[qi]->Datasets()) {
            if (!ds) continue;
            const mapview::DatasetRecord rec = mapview::RecordOf(*ds);
            datasets.push_back({qi, rec.scaleLevel, rec.compilationScale, rec.value44, rec.value52, ds});
        }
    }
    if (datasets.empty()) return E_FAIL;

    // The flag is written only when a dataset has the display scale and a reference scale is
    // given. With two or more datasets it is only ever raised to true, so the caller must set its
    // starting value.
    if (scalesDiffer && displayScale != 0) {
        bool sawDisplay = false;
        std::vector<std::uint32_t> scales;
        for (const auto& d : datasets) {
            scales.push_back(d.compilationScale);
            sawDisplay = sawDisplay || d.compilationScale == displayScale;
        }
        if (sawDisplay && referenceScale != 0) {
            if (scales.size() >= 2) {
                for (std::uint32_t s : scales)
                    if (s != referenceScale) *scalesDiffer = true;
            } else {
                *scalesDiffer = false;
            }
        }
    }

    std::sort(datasets.begin(), datasets.end(),
              [threshold](const auto& l, const auto& r) { return CompareShuffleDatasets(l, r, threshold) < 0; });
    // Sorted indexes 0, 0, 1 need no new queries, whereas 0, 1, 0 give three, the first and last
    // on the same database.
    bool ordered = true;
    for (std::size_t i = 1; i < datasets.size(); ++i)
        if (datasets[i].queryIndex < datasets[i - 1].queryIndex) ordered = false;
    if (ordered) return noReorder();

    std::size_t i = 0;
    while (i < datasets.size()) {
        const std::uint32_t qi = datasets[i].queryIndex;
        std::vector<chartengine::Guid> selection;
        for (; i < datasets.size() && datasets[i].queryIndex == qi; ++i) selection.push_back(datasets[i].dataset->guid);
        const chartengine::ChartDatabasePtr& database = in[qi]->Database();
        if (!database) {
            // Queries already built are dropped, so a failure never leaves a partial drawing
            // order.
            out->clear();
            return E_FAIL;
        }
        auto query = std::make_shared<chartengine::ChartQuery>(database);
        query->SelectDatasets(std::move(selection));
        out->push_back(std::move(query));
    }
    return S_OK;
}
