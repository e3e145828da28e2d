#include "mariner/exchange/MarinerDataCopy.h"

#include <cstdio>

#include "mariner/exchange/GpxFile.h"
#include "mariner/exchange/ListFile.h"
#include "mariner/exchange/RtzFile.h"
#include "platform/win/TextCodec.h"

ExchangeFileKind ExchangeFileKindOf(const std::filesystem::path& file) {
    const std::string ext = platform::ToLowerAscii(file.extension().string());
    if (ext == ".lst") return ExchangeFileKind::List;
    if (ext == ".gpx") return ExchangeFileKind::Gpx;
    if (ext == ".rtz") return ExchangeFileKind::Rtz;
    if (ext == ".zip") return ExchangeFileKind::Archive;
    return ExchangeFileKind::Unknown;
}

CopyResult CopyFileIntoStore(const std::filesystem::path& file, const DataCopyIn& options, ImportedObjectStore& store,
                             ExchangeCounts& counts, std::string* error) {
    counts = ExchangeCounts{};
    switch (ExchangeFileKindOf(file)) {
        case ExchangeFileKind::List: {
            ListImportOptions list;
            list.kinds = options.kinds;
            list.addDepthSounding = options.addDepthSounding;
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
        default:
            if (error != nullptr) *error = "no exchange file: " + file.string();
            return CopyResult::Unsupported;
    }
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
            const std::uint32_t id = kinds.routes ? NewestRouteId(store, since) : 0;
            if (id == 0) {
                if (error != nullptr) *error = "no route to write";
                return CopyResult::Failed;
            }
            ok = WriteRtzFile(store, id, file);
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
    char text[128];
    if (depths)
        std::snprintf(text, sizeof text, "depths:%d error:%d", c.depths, c.errors);
    else
        std::snprintf(text, sizeof text, "tracks:%d routes:%d symbols:%d lines:%d error:%d", c.tracks, c.routes,
                      c.symbols, c.lines, c.errors);
    std::string closing = text;
    for (const std::string& note : c.notes) closing += "\n" + note;
    return closing;
}
