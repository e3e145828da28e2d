// The boundary overlay in a chart view that draws on its own thread: every change of
// the overlay reaches the view's shown picture, also when changes come while a pass is
// being drawn and while other threads keep the machine busy.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "chartmaint/ChartCatalogViewHost.h"
#include "chartmaint/ChartCatalogue.h"
#include "tests/chartview/MapViewTestSupport.h"
#include "tests/support/ChartOutlineProbe.h"

using namespace viewtest;

namespace {

class ChartCatalogueViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        chartmaint::InstallChartCatalogueOverlay();
        Recorder::Instance().Clear();
        Configure(view, window, engine, manager, true);
    }
    void TearDown() override { SetChartCatalogueOverlayFactory({}); }

    // The view's boundary overlay (made on the first request).
    std::shared_ptr<chartmaint::CXChartCatalogue> Overlay() {
        chartengine::EngineObjectPtr object;
        EXPECT_EQ(view.GetObject(kObjectChartCatalogue, &object), S_OK);
        return std::dynamic_pointer_cast<chartmaint::CXChartCatalogue>(object);
    }
    // An overlay change as the chart library makes it: the list, then a closed bracket.
    void Change(chartmaint::CXChartCatalogue& overlay, bool on) {
        overlay.LoadByBand(on ? engine.database : nullptr, 0xFF, -1);
        view.BeginUpdate();
        view.EndUpdate(false);
    }
    int Shown(const chartmaint::CatalogueDataset& box) {
        return testsupport::OutlinePixels(view.FrontPicture(), view, box,
                                          view.ColourTable()[kCatalogueBoundaryColourIndex]);
    }
    // Waits (bounded) until the shown picture has the outline (or has none).
    bool WaitShown(const chartmaint::CatalogueDataset& box, bool on) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < bound) {
            const int n = Shown(box);
            if (on ? n >= 8 : n == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    DemoFolder folder;
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    GatedView view;
};

// The cores the process may run on (fewer than the machine's under taskset).
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

}  // namespace

TEST_F(ChartCatalogueViewTest, EveryChangeReachesTheShownPictureUnderLoad) {
    // Busy threads of normal priority on every core this test may use, from the first
    // picture on: the view draws on its background thread all the same.
    std::atomic<bool> stop{false};
    std::vector<std::thread> burners;
    for (int i = 0; i < std::max(2, UsableCores()); ++i)
        burners.emplace_back([&] {
            volatile std::uint64_t x = 0;
            while (!stop) x = x * 6364136223846793005ull + 1;
        });
    struct StopBurners {
        std::atomic<bool>& stop;
        std::vector<std::thread>& burners;
        ~StopBurners() {
            stop = true;
            for (std::thread& t : burners) t.join();
        }
    } stopBurners{stop, burners};

    const std::shared_ptr<chartmaint::CXChartCatalogue> overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    overlay->LoadByBand(engine.database, 0xFF, -1);
    ASSERT_EQ(overlay->Snapshot()->Count(), 1u);
    const chartmaint::CatalogueDataset box = overlay->Snapshot()->Entries()[0];
    // The whole cell in view.
    const std::int32_t lon = static_cast<std::int32_t>(box.west + (box.east - box.west) / 2);
    const std::int32_t lat = box.south + (box.north - box.south) / 2;
    bool fits = false;
    for (double scale : {20000.0, 50000.0, 100000.0, 200000.0, 500000.0, 1000000.0}) {
        Recorder::Instance().Clear();
        view.SetView(scale, lon, lat, 0.0, 0);
        ASSERT_TRUE(Recorder::Instance().WaitFor(viewevent::kPicture, 1, 30000));
        WaitBackgroundIdle(view);
        // Taken to be shown, as the display does: the conversions are then this picture's.
        ASSERT_FALSE(view.FrontPicture().isNull());
        QPoint a, b;
        if (view.PositionToPixel({static_cast<std::int32_t>(box.west), box.north}, &a) &&
            view.PositionToPixel({static_cast<std::int32_t>(box.east), box.south}, &b) &&
            QRect(10, 10, 780, 580).contains(a) && QRect(10, 10, 780, 580).contains(b)) {
            fits = true;
            break;
        }
    }
    ASSERT_TRUE(fits);
    Change(*overlay, true);
    ASSERT_TRUE(WaitShown(box, true)) << Shown(box);

    int missed = 0;
    for (int round = 0; round < 40 && missed == 0; ++round) {
        const bool on = round % 2 == 1;
        if (round % 4 == 2) {
            // The change comes while a pass is held in its drawing.
            view.armed = true;
            view.Refresh();
            if (!view.entered.Wait(30000)) {
                missed = -1;
                break;
            }
            Change(*overlay, on);
            view.release.Set();
        } else {
            Change(*overlay, on);
        }
        if (!WaitShown(box, on)) missed = round + 1;
        view.entered.Reset();
        view.release.Reset();
    }
    EXPECT_EQ(missed, 0) << "change " << missed << " never reached the shown picture; outline points " << Shown(box);
}
