#pragma once
// Chart objects and datasets found again by their references, and the supplementary
// data set a dataset belongs to.
//
// A dataset of a supplementary data set names its data set in its description (the
// header comment): "Supplementary data set 183: Tide information". Every other dataset
// is chart data (data set 0).
#include <string>
#include <string_view>

#include "chartdata/TMapTidePort.h"
#include "platform/chartengine/ChartQuery.h"

namespace chartdata {

// The 16-byte reference of an object of a dataset (its S-57 long name and cell).
chartengine::Guid ObjectReference(const chartengine::Dataset& dataset, const chartengine::ChartObject& object);
// The object with that reference in a database; empty when none has it.
TMapGeoObject FindGeoObject(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& reference);
// The dataset with that reference; null when none has it.
chartengine::DatasetPtr FindDatasetPtr(const chartengine::ChartDatabasePtr& database, const chartengine::Guid& guid);

// The supplementary data set number a dataset belongs to; 0 for chart data.
int SupplementaryDataSetNumber(const chartengine::DatasetHeader& header);
// The description that marks a dataset as part of a supplementary data set.
std::string SupplementaryDatasetComment(int number, std::string_view name);

}  // namespace chartdata
