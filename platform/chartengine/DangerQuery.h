#pragma once
// The danger query of the look-ahead and the route check: the chart objects of one
// database inside a search polygon that a danger filter lets through.
#include <optional>
#include <vector>

#include "platform/chartengine/ChartQuery.h"

namespace chartengine {

// Object classes that count as caution areas rather than dangers.
bool IsCautionAreaClass(std::uint16_t classCode);

// Decides which objects count for a ship: land and coast, depth areas and dredged
// areas shallower than the safety contour, depth contours shallower than it,
// soundings and isolated dangers (rocks, wrecks, obstructions) shallower than the
// safety depth or of unknown depth, unsurveyed areas, overhead objects with a
// vertical clearance below the ship's height, and the caution areas.
class DangerFilter : public QueryFilter {
public:
    void SetSafetyContour(double metres) { safetyContour_ = metres; }
    void SetSafetyDepth(double metres) { safetyDepth_ = metres; }
    void SetShipHeight(double metres) { shipHeight_ = metres; }
    // Numbered filter properties: 2 safety depth; others are kept but not used.
    void SetFilterProperty(int number, double value);
    FilterAnswer Filter(const Dataset& dataset, const ChartObject& object) override;

private:
    double safetyContour_ = 30.0;
    double safetyDepth_ = 30.0;
    double shipHeight_ = 0.0;
};

struct DangerHit {
    Guid database{};
    DatasetPtr dataset;
    const ChartObject* object = nullptr;
};

class DangerQuery {
public:
    void SetDatabase(ChartDatabasePtr database) { database_ = std::move(database); }
    void SetFilter(QueryFilter* filter) { filter_ = filter; }
    void SetReferencePosition(const UnitPoint& p) { reference_ = p; }
    // The search polygon in engine units (closed or not; at least three points).
    void SetSearchArea(std::vector<UnitPoint> polygon) { area_ = std::move(polygon); }

    // Objects inside or crossing the search area. S_OK with the hits (possibly none);
    // E_NOINTERFACE without database; E_INVALIDARG for an area of fewer than three
    // points; E_ABORT when the filter answered stop (hits so far are kept).
    HRESULT Search(std::vector<DangerHit>& hits) const;
    // End of a look-ahead pass: nothing is kept between passes.
    void EndPass() {}

private:
    ChartDatabasePtr database_;
    QueryFilter* filter_ = nullptr;
    std::optional<UnitPoint> reference_;
    std::vector<UnitPoint> area_;
};

}  // namespace chartengine
