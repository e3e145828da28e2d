#pragma once
// The entry through which single soundings (a depth restore, a list-file import, a sonar
// profile) reach the depth grid. GUI thread only.
#include <cstdint>

// Adds a sounding at (lon, lat) in engine units with `depthM` metres to the four levels
// of the depth grid, changing the tile in memory when the sounding lies in another. False
// (nothing added) for a position beyond 180 degrees of longitude or 90 of latitude, or a
// depth below 0 or above 6500 m.
bool AddDepthSounding(std::int32_t lon, std::int32_t lat, float depthM);
// Before a depth restore: the live recording stays off until the program restarts and
// the sums of the accumulation levels are cleared.
void BeginDepthImport();
// Set by BeginDepthImport.
extern bool DepthImportDone;
