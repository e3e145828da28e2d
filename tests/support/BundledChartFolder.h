#pragma once
// The chart that the project ships (assets/charts/US4MD81M, NOAA's Chesapeake Bay cell
// off Annapolis) installed in a test's program folder as the chart database "US4MD81M",
// the file <program folder>/Charts/US4MD81M.db, as `chartdb import <cell folder> --name
// US4MD81M` leaves it.
//
// The cell is imported through the chart engine's importer once per test process, into
// a temporary folder that is removed when the process ends; every install copies that
// database file, so a test that builds many program folders pays for one import only.
// Link the CMake target test_bundled_charts.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/chartengine/ChartStore.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace testsupport {

constexpr const char* kBundledChartName = "US4MD81M";

// The folder of the bundled cell in the source tree (base cell, updates, text files).
std::filesystem::path BundledChartCellFolder();

// Installs the bundled chart into programFolder/Charts (created when missing), replacing
// a database of that name already there. False with the reason in `error` when the cell
// cannot be imported (the first failure is kept: later calls fail the same way) or the
// file cannot be written. Safe to call from several threads.
bool InstallBundledChart(const std::filesystem::path& programFolder, std::string* error = nullptr);

}  // namespace testsupport

// A program folder in a temporary directory with the bundled chart installed, set as the
// process's program folder for the test; derive from it like DemoFolderTest.
class BundledChartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::SetProgramFolder(Folder());
        platform::SetTraceToStderr(false);
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(Folder(), &error)) << error;
    }
    void TearDown() override {
        chartengine::ChartStore::PurgeCache();
        platform::SetProgramFolder({});
        platform::SetTraceToStderr(true);
    }

    std::filesystem::path Folder() const { return dir_.path().toStdString(); }

    QTemporaryDir dir_;
};
