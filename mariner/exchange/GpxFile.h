#pragma once
// GPX 1.1 files: routes as "rte", own-ship and target tracks as "trk", lines and areas as
// "trk" of "type" "line" or "area", symbols as "wpt" whose "sym" is the symbol code.
// Names and "desc" texts travel with them (a route point's text is its "name"). Zones,
// fields, position lines and currents have no GPX form and are left out.
//
// Files are read with QXmlStreamReader, which loads no external entity. GUI thread only.
#include <filesystem>
#include <string>

#include "mariner/exchange/MarinerExchange.h"

// Writes the store's objects of the ticked kinds dated at or after `since` (0 all) as
// GPX; false when the file cannot be written. `counts` tells what was written.
bool WriteGpxFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                  std::uint32_t since, ExchangeCounts& counts);
// Reads a GPX file (any version that keeps GPX's element names) into the store; objects
// of kinds not ticked are skipped, points outside -90..90 / -180..180 counted as errors.
// False with `error` when the file is no readable XML.
bool ImportGpxFile(const std::filesystem::path& file, const ExchangeKinds& kinds, ImportedObjectStore& store,
                   ExchangeCounts& counts, std::string* error = nullptr);

// ISO 8601 UTC text of a Unix time ("2003-02-01T04:05:01Z"), and back (0 when unreadable).
std::string IsoTime(std::uint32_t unixTime);
std::uint32_t ParseIsoTime(const std::string& text);
