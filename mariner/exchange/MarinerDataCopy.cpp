/*
 * Moves navigation objects between the mariner object store and exchange files, with the file's
 * extension choosing the reader or writer. On the way in, CopyFileIntoStore passes the file to the
 * matching importer, which works through an ImportedObjectStore; that store's running counters
 * then give the replaced, already present, refused and failed figures. ImportListFileForDataCopy
 * wraps this path for the voyage records: it sets up the store's callbacks and filter before the
 * read and adds the counts to a shared result afterwards. On the way out, CopyStoreToFile makes
 * the same choice among the writers. CopyClosingText turns the counts of a copy into text.
 */
#include "mariner/exchange/MarinerDataCopy.h"

#include <cstdio>
#include <ctime>

#include "frame/core/TextFormat.h"
#include "mariner/exchange/GpxFile.h"
#include "mariner/exchange/ListFile.h"
#include "mariner/exchange/RtzFile.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

// Only the last extension decides: "a.gpx.zip" is an Archive, and a name without an extension is
// Unknown.
ExchangeFileKind ExchangeFileKindOf(const std::filesystem::path& file) {
    const std::string ext = platform::ToLowerAscii(file.extension().string());
    if (ext == ".lst") return ExchangeFileKind::List;
    if (ext == ".gpx") return ExchangeFileKind::Gpx;
    if (ext == ".rtz") return ExchangeFileKind::Rtz;
    if (ext == ".zip") return ExchangeFileKind::Archive;
    return ExchangeFileKind::Unknown;
}

namespace {

// The GPX and RTZ importers receive `error` to fill in themselves; the list importer has no such
// parameter, so its message is made here.
CopyResult ReadFileIntoStore(const std::filesystem::path& file, const DataCopyIn& options, ImportedObjectStore& store,
                             ExchangeCounts& counts, std::string* error) {
    switch (ExchangeFileKindOf(file)) {
        case ExchangeFileKind::List: {
            ListImportOptions list;
            list.kinds = options.kinds;
            list.addDepthSounding = options.addDepthSounding;
            // This area is handed to the list importer with the sounding callback; objects are
            // filtered separately, by the store's `accept`.
            list.limitedArea = options.limitedArea;
            list.areaWestLon = options.areaWestLon;
            list.areaSouthLat = options.areaSouthLat;
            list.areaEastLon = options.areaEastLon;
            list.areaNorthLat = options.areaNorthLat;
            if (ImportListFile(file, list, store, counts)) return CopyResult::Done;
            if (error != nullptr) *error = "cannot read " + file.string();
            return CopyResult::Failed;
        }
        case ExchangeFileKind::Gpx:
            return ImportGpxFile(file, options.kinds, store, counts, error) ? CopyResult::Done : CopyResult::Failed;
        case ExchangeFileKind::Rtz:
            return ImportRtzFile(file, options.kinds, store, counts, error) ? CopyResult::Done : CopyResult::Failed;
        // Archive lands here together with Unknown.
        default:
            if (error != nullptr) *error = "no exchange file: " + file.string();
            return CopyResult::Unsupported;
    }
}

}  // namespace

CopyResult CopyFileIntoStore(const std::filesystem::path& file, const DataCopyIn& options, ImportedObjectStore& store,
                             ExchangeCounts& counts, std::string* error) {
    counts = ExchangeCounts{};
    // The store's counters run on over its whole life, so their values are kept here and only the
    // difference is this file's share: refused at 2 before and 5 after gives 3.
    const int failedBefore = store.failed, replacedBefore = store.replaced;
    const int presentBefore = store.alreadyPresent, refusedBefore = store.refused;
    const CopyResult result = ReadFileIntoStore(file, options, store, counts, error);
    counts.replaced = store.replaced - replacedBefore;
    counts.alreadyPresent = store.alreadyPresent - presentBefore;
    counts.refused = store.refused - refusedBefore;
    // An object the store could not take is an error of the file's copy, said and counted.
    const int failed = store.failed - failedBefore;
    if (failed > 0) {
        counts.errors += failed;
        counts.notes.push_back(std::to_string(failed) + " object(s) could not be stored");
    }
    // Objects that could not be stored do not change the result: a file can be Done and still have
    // errors in `counts`.
    return result;
}

void ImportListFileForDataCopy(MarinerObjectStore& store, const DataCopyOptions& o, const DataCopyInputs& in,
                               const DataCopyHost& host, DataCopyResult& r) {
    DataCopyIn options;
    options.kinds.tracks = o.tracks;
    options.kinds.routes = o.routes;
    options.kinds.symbols = o.symbols;
    options.kinds.lines = o.lines;
    options.kinds.depths = o.depths;
    options.addDepthSounding = host.addDepthSounding;
    options.limitedArea = o.limitedArea;
    // The soundings have their own rectangle (sound...), apart from the one the `accept` filter
    // below applies to object starts.
    options.areaWestLon = in.soundWest;
    options.areaSouthLat = in.soundSouth;
    options.areaEastLon = in.soundEast;
    options.areaNorthLat = in.soundNorth;
    if (o.depths && host.beginDepthImport) host.beginDepthImport();
    // The store lives for this one call, so a "yes to all" or "no to all" answer holds for this
    // file only.
    ImportedObjectStore imported(store);
    imported.askReplace = host.askReplace;
    imported.routeReplication = in.routeReplication;
    imported.setTransferCountdown = host.setTransferCountdown;
    // DateToUnixTime takes a pointer, so it gets a copy and `in` stays untouched.
    double date = in.copyFromDate;
    // A copy-from date of zero or less gives 0, which switches the date test off.
    const std::time_t from = in.copyFromDate > 0.0 ? DateToUnixTime(&date) : 0;
    // StoreImportedObject asks this before it looks for a stored version, so an object turned away
    // here raises none of the store's counters. The bounds are inclusive, and an object dated
    // exactly `from` is taken. The lambda holds references to this function's variables and must
    // not outlive the call.
    imported.accept = [&](const MarinerObjectHeader& h) {
        if (from > 0 && static_cast<std::time_t>(h.time) < from) return false;
        return !o.limitedArea || (h.startLat >= in.southLat && h.startLat <= in.northLat && h.startLon >= in.westLon &&
                                  h.startLon <= in.eastLon);
    };
    ExchangeCounts counts;
    std::string error;
    // Unsupported counts as an error just as Failed does. The counts are added below in either
    // case, so objects taken before a failure still show.
    if (CopyFileIntoStore(in.file, options, imported, counts, &error) != CopyResult::Done) {
        platform::Trace("<ImportListFileForDataCopy> " + error);
        ++r.errors;
    }
    r.tracks += counts.tracks;
    r.routes += counts.routes;
    r.symbols += counts.symbols;
    r.lines += counts.lines;
    r.depths += counts.depths;
    r.errors += counts.errors;
    r.alreadyPresent += counts.alreadyPresent;
    r.refused += counts.refused;
    r.replaced += counts.replaced;
}

CopyResult CopyStoreToFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                           std::uint32_t since, ExchangeCounts& counts, std::string* error) {
    counts = ExchangeCounts{};
    bool ok = false;
    switch (ExchangeFileKindOf(file)) {
        case ExchangeFileKind::List:
            ok = WriteListFile(store, file, kinds, since, counts);
            break;
        case ExchangeFileKind::Gpx:
            ok = WriteGpxFile(store, file, kinds, since, counts);
            break;
        case ExchangeFileKind::Rtz: {
            // Id 0 stands for "no route", so unticked routes and an empty selection end the same
            // way, before WriteRtzFile is called.
            const std::uint32_t id = kinds.routes ? NewestRouteId(store, since) : 0;
            if (id == 0) {
                if (error != nullptr) *error = "no route to write";
                return CopyResult::Failed;
            }
            ok = WriteRtzFile(store, id, file);
            // WriteRtzFile gets no counts; one file holds one route, so the count is set here.
            if (ok) counts.routes = 1;
            break;
        }
        default:
            if (error != nullptr) *error = "no exchange file: " + file.string();
            return CopyResult::Unsupported;
    }
    if (!ok && error != nullptr) *error = "cannot write " + file.string();
    return ok ? CopyResult::Done : CopyResult::Failed;
}

std::string CopyClosingText(const ExchangeCounts& c, bool depths) {
    // Five 32-bit numbers of up to 11 characters and the labels need at most 94 bytes, so neither
    // format is cut.
    char text[128];
    if (depths)
        std::snprintf(text, sizeof text, "depths:%d error:%d", c.depths, c.errors);
    else
        std::snprintf(text, sizeof text, "tracks:%d routes:%d symbols:%d lines:%d error:%d", c.tracks, c.routes,
                      c.symbols, c.lines, c.errors);
    std::string closing = text;
    // As a restore says it: the stored objects replaced, and why nothing was taken.
    std::string versions;
    if (c.replaced > 0) versions = std::to_string(c.replaced) + " replaced";
    // One object taken is enough to leave these reasons out. With nothing taken, 3 present and 1
    // refused, the line reads "3 already present, 1 refused".
    if (c.tracks + c.routes + c.symbols + c.lines + c.depths == 0) {
        if (c.alreadyPresent > 0)
            versions += (versions.empty() ? "" : ", ") + std::to_string(c.alreadyPresent) + " already present";
        if (c.refused > 0) versions += (versions.empty() ? "" : ", ") + std::to_string(c.refused) + " refused";
    }
    if (!versions.empty()) closing += "\n" + versions;
    for (const std::string& note : c.notes) closing += "\n" + note;
    return closing;
}
