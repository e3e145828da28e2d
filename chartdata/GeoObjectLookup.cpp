#include "chartdata/GeoObjectLookup.h"

namespace chartdata {

chartengine::Guid ObjectReference(const chartengine::Dataset& dataset, const chartengine::ChartObject& object) {
    return chartengine::ObjectGuid(dataset.header.cellName, object.agency, object.featureId, object.subdivision);
}

chartengine::DatasetPtr FindDatasetPtr(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& guid) {
    if (!database) return nullptr;
    const std::vector<chartengine::DatasetPtr> found = database->DatasetsWith({guid});
    return found.empty() ? nullptr : found.front();
}

TMapGeoObject FindGeoObject(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& reference) {
    if (!database) return {};
    // The reference carries the cell code: only that dataset needs a scan.
    const std::string cell = chartengine::CellCodeFromGuid(reference);
    std::vector<chartengine::DatasetPtr> datasets = database->datasets;
    if (database->deferred)
        for (const chartengine::DatasetPtr& listed : database->deferred->Listed())
            if (listed->header.cellName == cell)
                if (chartengine::DatasetPtr d = database->deferred->Read(listed->guid)) datasets.push_back(d);
    for (const chartengine::DatasetPtr& d : datasets) {
        if (!d || d->header.cellName != cell) continue;
        for (const chartengine::ChartObject& o : d->objects)
            if (ObjectReference(*d, o) == reference) return {d, &o};
    }
    return {};
}

int SupplementaryDataSetNumber(const chartengine::DatasetHeader& header) {
    return chartengine::SupplementarySetOf(header);
}

std::string SupplementaryDatasetComment(int number, std::string_view name) {
    return chartengine::SupplementaryDatasetComment(number, name);
}

}  // namespace chartdata
