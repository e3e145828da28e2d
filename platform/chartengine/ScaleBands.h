#pragma once
// Scale bands: the built-in table of the chart views' draw queries and the rule by
// which a dataset of a navigational purpose is drawn at a display scale.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

// One band as a database describes it: band code and the scale denominators it
// spans (largest = the most detailed end, smallest = the least detailed end).
struct LevelDescription {
    std::uint32_t bandCode = 0;
    std::uint32_t largestScale = 0;   // 1:n at the detailed end, e.g. 5 000
    std::uint32_t smallestScale = 0;  // 1:n at the overview end, e.g. 10 000
};

// The built-in table, level 0 (world overview, band code 7) to level 7 (berthing,
// band code 6). The band code of level i is i + 7 below 2, else i - 1.
struct BuiltInLevel {
    std::uint32_t bandCode;
    std::uint32_t from;        // 1:n from (detailed end)
    std::uint32_t to;          // 1:n to (overview end)
    std::uint32_t chosenFrom;  // the level is chosen for display scales n >= this
};
const std::array<BuiltInLevel, 8>& BuiltInScaleLevels();
// The built-in table in the form a database reports its bands.
std::vector<LevelDescription> BuiltInLevelDescriptions();

// The band code for a scale denominator: the first level whose "chosen from" is at
// most n (level 7, band 6, takes every n that no earlier level took).
std::uint32_t ScaleBandCode(std::uint32_t n);

// n clamped into the band of a level. With bands from a database: the band whose
// code is the level's band code (n unchanged when none has it). Without: level above
// 7 gives `currentScale`, otherwise the built-in row.
std::uint32_t ScaleBandLimit(const std::vector<LevelDescription>& bands, int level, std::uint32_t n,
                             std::uint32_t currentScale);

// The least detailed display scale (largest denominator) at which a dataset of a
// navigational purpose (1 overview .. 6 berthing) is still drawn; 0 or unknown
// purposes are drawn at every scale.
std::uint32_t ZoomOutLimit(int navigationalPurpose);

// The least detailed display scale (largest denominator) at which an object without a
// minimum scale of its own (no SCAMIN) is still drawn, for a dataset of a navigational
// purpose (1 overview .. 6 berthing): the far end of the display range of the next less
// detailed purpose, whose charts show that water from there on (an approach chart's
// objects to 1:350 000, a harbour chart's to 1:90 000). 0: at every scale (overview and
// general charts, unknown purposes).
std::uint32_t ImpliedMinimumScale(int navigationalPurpose);

// The band code a dataset belongs to: its navigational purpose 1..6, 0 when unknown.
inline std::uint32_t DatasetBandCode(const Dataset& d) {
    return d.scaleBand >= 1 && d.scaleBand <= 6 ? static_cast<std::uint32_t>(d.scaleBand) : 0u;
}

}  // namespace chartengine
