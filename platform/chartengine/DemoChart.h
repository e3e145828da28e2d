#pragma once
// The demo chart: a small, fictional harbour approach (depth areas with contours,
// soundings, coast and land, a fairway with lateral buoys, a lit beacon with sectors, a
// wreck, an obstruction and a submarine cable), generated in code so that the programs
// run on a fresh machine with no charts installed. It lies in open ocean, away from
// every real chart, and is not for navigation.
#include <filesystem>
#include <string>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

constexpr const char* kDemoDatabaseName = "Demo";
constexpr const char* kDemoCellName = "ZZ5DEMO1";

// The demo dataset, built in memory.
Dataset MakeDemoDataset();
// Writes the demo dataset into a database file (created when missing).
bool BuildDemoChart(const std::filesystem::path& databaseFile, std::string* error = nullptr);
// Builds <charts folder>/Demo.db when it is missing. True when it exists afterwards.
bool EnsureDemoChart(std::string* error = nullptr);

}  // namespace chartengine
