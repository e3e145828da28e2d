#include "chartdata/GeoObjectLookup.h"

#include <charconv>

namespace chartdata {

namespace {
constexpr std::string_view kMarker = "Supplementary data set ";
}  // namespace

chartengine::Guid ObjectReference(const chartengine::Dataset& dataset, const chartengine::ChartObject& object) {
    return chartengine::ObjectGuid(dataset.header.cellName, object.agency, object.featureId, object.subdivision);
}

chartengine::DatasetPtr FindDatasetPtr(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& guid) {
    if (!database) return nullptr;
    for (const chartengine::DatasetPtr& d : database->datasets)
        if (d && d->guid == guid) return d;
    return nullptr;
}

TMapGeoObject FindGeoObject(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& reference) {
    if (!database) return {};
    // The reference carries the cell code: only that dataset needs a scan.
    const std::string cell = chartengine::CellCodeFromGuid(reference);
    for (const chartengine::DatasetPtr& d : database->datasets) {
        if (!d || d->header.cellName != cell) continue;
        for (const chartengine::ChartObject& o : d->objects)
            if (ObjectReference(*d, o) == reference) return {d, &o};
    }
    return {};
}

int SupplementaryDataSetNumber(const chartengine::DatasetHeader& header) {
    const std::string& c = header.comment;
    if (c.compare(0, kMarker.size(), kMarker) != 0) return 0;
    int number = 0;
    const char* first = c.data() + kMarker.size();
    const char* last = c.data() + c.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end == first || number < 1 || number > 255) return 0;
    if (end != last && *end != ':') return 0;
    return number;
}

std::string SupplementaryDatasetComment(int number, std::string_view name) {
    std::string text(kMarker);
    text += std::to_string(number);
    if (!name.empty()) {
        text += ": ";
        text += name;
    }
    return text;
}

}  // namespace chartdata
