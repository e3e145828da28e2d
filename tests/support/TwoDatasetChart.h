#pragma once
// A chart database of two datasets, the demo chart's ZZ5DEMO1 and a copy of it named
// ZZ5DEMO2: what a dataset removal needs (one dataset must stay). Header only; link
// platform_chartengine.
#include <filesystem>
#include <string>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"

namespace testsupport {

// Builds the database file; false with the reason in `error`.
inline bool BuildTwoDatasetChart(const std::filesystem::path& databaseFile, std::string* error) {
    if (!chartengine::BuildDemoChart(databaseFile, error)) return false;
    chartengine::Dataset second = chartengine::MakeDemoDataset();
    second.header.cellName = "ZZ5DEMO2";
    second.header.fileName = "ZZ5DEMO2.000";
    second.guid = chartengine::DatasetGuid("ZZ5DEMO2");
    chartengine::ChartStore store;
    return store.Open(databaseFile, false, error) && store.WriteDataset(second, {}, error);
}

}  // namespace testsupport
