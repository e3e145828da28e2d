#include "chartdata/TideStationDatabase.h"

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/TMapSupplementaryData.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/tide/TideStationExport.h"

namespace chartdata {

bool BuildTideStationDatabase(const tide::TideDatabase& harmonics, const std::filesystem::path& file,
                              std::string_view databaseName, double atUtcSeconds, std::string* error) {
    chartengine::Dataset ds;
    chartengine::DatasetHeader& h = ds.header;
    h.cellName = kTideStationCell;
    h.fileName = std::string(kTideStationCell) + ".000";
    h.edition = 1;
    h.producerName = "Tide stations of the harmonics file";
    h.intendedUsage = 1;  // overview: shown at every scale
    h.comment = SupplementaryDatasetComment(kSupplementaryTideInfo, "Tide information");
    ds.scaleBand = 1;
    ds.guid = chartengine::DatasetGuid(kTideStationCell);

    std::uint32_t id = 0;
    for (const tide::TideStationObject& station : tide::ExportTideStations(harmonics, atUtcSeconds)) {
        chartengine::ChartObject o;
        o.id = o.recordId = ++id;
        o.classCode = station.classCode;
        o.primitive = chartengine::Primitive::Point;
        o.featureId = id;  // unique long name within the dataset
        o.subdivision = 1;
        for (const tide::TideStationAttribute& a : station.attributes) o.attributes.push_back({a.code, a.value});
        o.vertices.push_back(station.position);
        o.partStarts.push_back(0);
        o.bounds.Include(station.position);
        ds.bounds.Include(station.position);
        ds.objects.push_back(std::move(o));
    }
    if (ds.objects.empty()) {
        if (error) *error = "the harmonics file has no station with a position";
        return false;
    }
    chartengine::ChartStore store;
    if (!store.Open(file, true, error, databaseName)) return false;
    const chartengine::S57Dictionary& dict = chartengine::S57Dictionary::Instance();
    if (!store.WriteDataset(ds, {}, error, [&dict](std::uint16_t c) { return dict.ValueType(c); })) return false;
    if (!store.PutSupplementary({kSupplementaryTideInfo, "Tide information", true})) {
        if (error) *error = "cannot record the tide data set";
        return false;
    }
    return true;
}

}  // namespace chartdata
