#pragma once
// A test of the main window over the demo chart through the real chart core, with a
// program folder of its own and the traces and message boxes recorded. Skipped when the
// demo chart cannot be made. The test opens the window itself (OpenMainWindow or
// OpenAndStartMainWindow into `form`).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/TForm1.h"
#include "platform/chartengine/DemoChart.h"
#include "sensors/TargetUpdate.h"

class DemoChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        // A new start has no targets: none left by a test before, nor the note that their
        // data arrived, which would take this minute's history pass with nothing to record.
        ClearTargetTable();
        std::string error;
        if (!chartengine::EnsureDemoChart(&error)) GTEST_SKIP() << "no demo chart: " << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};
