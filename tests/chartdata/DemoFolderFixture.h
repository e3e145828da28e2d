#pragma once
// A program folder in a temporary directory with the demo database installed as
// Charts/Demo.db, and a chart manager on it that is shut down after each test.
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

class DemoFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::SetProgramFolder(dir_.path().toStdString());
        platform::SetTraceToStderr(false);
        std::string error;
        ASSERT_TRUE(chartengine::BuildDemoChart(chartengine::ChartsFolder() / "Demo.db", &error)) << error;
    }
    void TearDown() override {
        manager_.UnInit();
        chartengine::ChartStore::PurgeCache();
        platform::SetProgramFolder({});
        platform::SetTraceToStderr(true);
    }

    QTemporaryDir dir_;
    MapManager manager_;
};
