#pragma once
// RTZ 1.0 route files, the route exchange format of ECDIS equipment: one route per file,
// its waypoints with their turn radii and the legs between them (rhumb line or great
// circle, planned speed, the lane as equal cross-track distances to port and starboard).
// A leg element belongs to the waypoint at its end. Critical points and stop times have
// no RTZ form and are left out.
//
// Files are read with QXmlStreamReader, which loads no external entity. GUI thread only.
#include <filesystem>
#include <string>

#include "mariner/exchange/MarinerExchange.h"

// Writes stored route `routeId` as RTZ; false when there is no such route or the file
// cannot be written.
bool WriteRtzFile(MarinerObjectStore& store, std::uint32_t routeId, const std::filesystem::path& file);
// The route an RTZ export takes from a selection: the newest route dated at or after
// `since`; 0 when there is none.
std::uint32_t NewestRouteId(MarinerObjectStore& store, std::uint32_t since);
// Reads the route of an RTZ file into the store (when routes are ticked). False with
// `error` when the file is no readable RTZ.
bool ImportRtzFile(const std::filesystem::path& file, const ExchangeKinds& kinds, ImportedObjectStore& store,
                   ExchangeCounts& counts, std::string* error = nullptr);
