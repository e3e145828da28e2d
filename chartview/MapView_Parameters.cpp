// MapView: the overlay switches set at once and the highlighted dangers that the
// look-ahead parameters clear. The numbered parameters themselves: MapView.cpp.
#include "chartview/MapView.h"

int MapView::SetOverlayFlags(const TMapViewOverlayFlags& f) {
    // modeC outranks the other two and gives 2. Without it, modeA alone gives 1, modeA with modeB
    // gives 5, and modeB alone gives 0.
    const std::int32_t mode = f.modeC ? 2 : (f.modeA ? 1 + (f.modeB ? 4 : 0) : 0);
    using namespace viewparam;
    // Two entries are inverted: kNoDataFillOff becomes 1 when noDataFill is 0, and
    // kOverlayOption45 becomes 1 when parameter45Off is 0.
    const std::pair<std::int8_t, std::int32_t> values[] = {{kCoverageQueries, f.coverageQueries != 0},
                                                           {kNorthArrow, f.northArrow != 0},
                                                           {kNoDataFillOff, f.noDataFill == 0},
                                                           {kDatabaseBoundaries, f.databaseBoundaries != 0},
                                                           {kScaleBoundRegions, f.scaleBoundRegions != 0},
                                                           {kOverlayOption45, f.parameter45Off == 0},
                                                           {kEraseWindow, f.eraseWindow != 0},
                                                           {kOverlayMode, mode}};
    {
        // One lock spans the whole loop, so a reader holding sceneLock_ never sees half of the
        // switches changed.
        std::lock_guard lock(sceneLock_);
        for (const auto& [number, value] : values) {
            bool found = false;
            for (auto& [n, v] : parameters_)
                if (n == number) v = value, found = true;
            // A number is appended only when it is absent, so repeated calls do not lengthen the
            // list.
            if (!found) parameters_.emplace_back(number, value);
        }
    }
    BeginUpdate();
    return EndUpdate(false);
}

void MapView::AddHighlightedDanger(chartengine::EngineObjectPtr object) {
    std::lock_guard lock(lookAheadResultsLock_);
    highlightedDangers_.push_back(std::move(object));
}

std::size_t MapView::HighlightedDangerCount() const {
    std::lock_guard lock(lookAheadResultsLock_);
    return highlightedDangers_.size();
}

void MapView::ClearHighlights() {
    std::vector<chartengine::EngineObjectPtr> released;
    {
        std::lock_guard lock(lookAheadResultsLock_);
        // The swap empties the shared list under the lock; the references are dropped after it, so
        // no object is destroyed while lookAheadResultsLock_ is held.
        released.swap(highlightedDangers_);
    }
    // Nothing was highlighted, so the picture needs no update.
    if (released.empty()) return;
    released.clear();
    BeginUpdate();
    EndUpdate(false);
}
