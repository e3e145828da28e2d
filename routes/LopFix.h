#pragma once
// The automatic fix of the lines of position: up to three bearing lines (slots 0..2, each
// a segment from its reference point to a second point) and three range circles (slots
// 3..5, centre = reference point, radius = the distance to the second point), all in
// pixels of the main chart. Pure computation; the calculator turns the fix into a
// position and an EP symbol.
#include <array>

#include "frame/core/PlaneGeometry.h"

struct LopFixInput {
    std::array<bool, 6> ticked{};
    std::array<IntPoint, 6> first{};
    std::array<IntPoint, 6> second{};
    IntPoint ownShip{};  // the own ship's pixel: of two cuts the nearer one is taken
};

struct LopFixResult {
    bool found = false;
    IntPoint fix{};
    // Bearing intersections used, or for a fix from ranges its distance |dx| + |dy| from
    // the own ship.
    int measure = 0;
    // The ticks after the fix: ranges not used (or all three after a close fix) are cleared.
    std::array<bool, 6> ticked{};
};

// Tolerances (pixels) of a line touching a circle and of two circles touching.
constexpr double kLopLineCircleTolerance = 10.0;
constexpr double kLopCirclesTolerance = 20.0;

// Three bearings: the mean of their pairwise intersections on both segments (none: no
// fix). Two: their intersection on both segments. One bearing and a range: the cut
// nearer the own ship. Else two ranges: their cut nearer the own ship.
LopFixResult ComputeLopFix(const LopFixInput& in);
