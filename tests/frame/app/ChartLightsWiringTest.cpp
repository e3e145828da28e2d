// The chart lights on the shipped chart: what the chart view finds is labelled as the
// navigator reads it, and an own ship in each sector of the sectored light off Thomas
// Point is inside that sector only.
#include <gtest/gtest.h>
#include <QCursor>
#include <functional>

#include <chrono>
#include <set>
#include <thread>

#include <QListWidget>
#include <QRadioButton>

#include "AppTestSupport.h"
#include "BundledChartWindowTest.h"
#include "chartdata/MapManager.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/OverlayColors.h"
#include "chartview/MapView.h"
#include "chartview/TMapLightDisplay.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MapViewForDisplay.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/BundledChartFolder.h"

namespace {

std::int32_t NoEvents(int, std::int32_t, std::int32_t, std::int32_t, std::string) { return 0; }

// The sectored light (Fl 5 s, white and red; S-57 limits 11, 51.5, 96.5, 202 degrees).
const geodesy::LatLon kSectorLight{38.8990101, -76.4358149};
// A morse light (A) farther south.
const geodesy::LatLon kMorseLight{38.6492945, -76.4149556};

class ChartLightsShippedChartTest : public BundledChartFolderTest {
protected:
    void SetUp() override {
        EnsureTestApplication();
        BundledChartFolderTest::SetUp();
    }
    // The lights of a view centred on `centre` at 1:`scale`, waiting (bounded) until the
    // view can answer.
    std::vector<ChartLight> LightsAround(const geodesy::LatLon& centre, double scale) {
        MapManager manager;
        EXPECT_TRUE(manager.Init(testsupport::kBundledChartName));
        MapWindow window(800, 600);
        std::vector<ChartLight> result;
        {
            MapView view;
            view.SetCallback(NoEvents);
            view.BeginUpdate();
            EXPECT_EQ(view.Init(&window, 27), 1);
            TMapViewInitialValues values;
            EXPECT_TRUE(manager.AddView(&view, &values));
            view.CenterOnPosition(geodesy::ToUnits(centre));
            view.SetScale(scale, 0);
            view.EndUpdate(false);
            std::vector<TMapLightDisplay> raw;
            std::vector<std::string> names;
            std::vector<geodesy::UnitPoint> positions;
            int count = 0, nameCount = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < until) {
                if (view.GetLights(&raw, &count, &names, &positions, &nameCount, 2.0f) && count > 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            result = ToChartLights(raw, count);
            const std::function<QCursor(int)> noCursor = [](int) { return QCursor(); };
            MapViewForDisplay display(view, noCursor);
            // Pixels of positions, taken while the view exists, on the picture the lights
            // were found in: the host shows it, as the display tick does.
            EXPECT_FALSE(view.FrontPicture().isNull());
            for (const geodesy::LatLon& p : probes) {
                IntPoint pixel;
                display.PositionToPixel(geodesy::ToUnits(p), pixel);
                probePixels.push_back(pixel);
            }
            manager.RemoveView(27);
            view.UnInit();
        }
        manager.UnInit();
        return result;
    }

    std::vector<geodesy::LatLon> probes;
    std::vector<IntPoint> probePixels;
};

std::set<std::string> Labels(const std::vector<ChartLight>& lights) {
    std::set<std::string> labels;
    for (const ChartLight& l : lights) labels.insert(LightLabelText(l));
    return labels;
}

TEST_F(ChartLightsShippedChartTest, TheCellsLightsAreLabelledAsOnThePaperChart) {
    std::set<std::string> labels = Labels(LightsAround(kSectorLight, 40000.0));
    EXPECT_EQ(labels.count("Fl W 5s"), 1u);
    EXPECT_EQ(labels.count("Fl R 5s"), 1u);
    labels = Labels(LightsAround(kMorseLight, 40000.0));
    EXPECT_EQ(labels.count("Mo(A) W 8s"), 1u);
}

TEST_F(ChartLightsShippedChartTest, AShipInEachSectorOfTheFlashingLightIsInsideThatSectorOnly) {
    // The ship 1 NM from the light in the middle of each sector (bearings from the light:
    // the S-57 limits turned by 180 degrees).
    const struct Sector {
        double bearing;
        std::int32_t start;
    } sectors[] = {{254.0, 2315}, {335.0, 2765}, {106.0, 220}, {211.0, 1910}};
    const geodesy::UnitPoint light = geodesy::ToUnits(kSectorLight);
    probes.push_back(kSectorLight);
    for (const Sector& s : sectors) probes.push_back(geodesy::RhumbDirect(kSectorLight, s.bearing, 1.0));
    const std::vector<ChartLight> all = LightsAround(kSectorLight, 40000.0);
    ASSERT_EQ(probePixels.size(), 5u);
    std::vector<ChartLight> four;
    for (const ChartLight& l : all)
        if (std::abs(l.position.lon - light.lon) < 2 && std::abs(l.position.lat - light.lat) < 2) four.push_back(l);
    ASSERT_EQ(four.size(), 4u) << "the light's four sectors";

    // A view standing in for the chart's: each position known to the test at its pixel.
    struct ProbeView : ProjectionOnlyView {
        const std::vector<geodesy::LatLon>* positions = nullptr;
        const std::vector<IntPoint>* pixels = nullptr;
        bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
            for (std::size_t i = 0; i < positions->size(); ++i) {
                const geodesy::UnitPoint u = geodesy::ToUnits((*positions)[i]);
                if (u.lon == p.lon && u.lat == p.lat) {
                    pixel = (*pixels)[i];
                    return true;
                }
            }
            return false;
        }
        float GetScale() const override { return 40000.0f; }
    } view;
    view.positions = &probes;
    view.pixels = &probePixels;

    for (std::size_t k = 0; k < 4; ++k) {
        ChartLights cl;
        cl.view = &view;
        cl.clientRect = QRect(0, 0, 800, 600);
        cl.testPoint = {400, 300};
        cl.layers.sectors = true;
        cl.observer = geodesy::ToUnits(probes[k + 1]);
        cl.SetLights(four, {}, {});
        cl.UpdateLightSectorVisibility();
        int inside = 0;
        for (const ChartLight& l : cl.FLights) {
            if (l.observerInSector == 0) continue;
            ++inside;
            EXPECT_EQ(l.sectorStart, sectors[k].start) << "ship at " << sectors[k].bearing;
        }
        EXPECT_EQ(inside, 1) << "ship at " << sectors[k].bearing;
    }
}

// The workstation over the shipped chart: the light off Thomas Point seen from its white
// sector (the view centre stands for the own ship before the first position).
class ChartLightsWorkstationTest : public BundledChartWindowTest {
protected:
    void Tick(int item, bool on) { form->cklChart->item(item)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    // The flash ring all round the light's pixel in the white light colour.
    static bool RingAt(const QImage& image, const IntPoint& p) {
        const QColor white = OverlayColour(30);
        for (const QPoint d : {QPoint(4, 0), QPoint(-3, 0), QPoint(0, 3), QPoint(0, -4)})
            if (QColor(image.pixel(p.x + d.x(), p.y + d.y())) != white) return false;
        return true;
    }
};

TEST_F(ChartLightsWorkstationTest, TheSectorLightShowsLitFromItsWhiteSectorAndFlashesInItsRhythm) {
    TForm1& f = Start();
    // The full display (the base display shows no lights), buoys, beacons and lights.
    f.rbFull1->click();
    Tick(6, true);
    Tick(12, false);
    Tick(13, true);
    IChartViewForDisplay* view = f.Chart()->DisplayView(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    const geodesy::UnitPoint light = geodesy::ToUnits(kSectorLight);
    // Half a mile east-south-east of the light: in its white sector (22 to 191 degrees).
    const geodesy::UnitPoint observer = geodesy::ToUnits(geodesy::RhumbDirect(kSectorLight, 106.0, 0.5));
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();  // start-up's own requests first
    view->BeginUpdate();
    view->CenterOnPosition(observer);
    view->EndUpdate(false);
    f.Scale.scaleStep = 7;  // 1:30 000
    f.ApplyChartScale(false);
    IntPoint pixel;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer3();  // the 1 s supervision sends the changed display settings
        f.iTimers1Timer1();
        return view->PositionToPixel(light, pixel) && f.Frame().clientRect.contains(pixel.x, pixel.y) &&
               RingAt(f.Frame().ChartBitmap(), pixel);
    })) << "the white sector's light drawn lit on the chart at "
        << pixel.x << ", " << pixel.y;
    EXPECT_LT(f.Frame().scaleStep, 13);
    EXPECT_TRUE(RingAt(f.Frame().FrameBitmap(), pixel));

    // Flashing: the light goes dark and lit again on the frame in its 5 s rhythm.
    Tick(12, true);
    bool seenDark = false, seenLit = false;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer3();
        f.iThreadTimers1Timer2();
        f.iTimers1Timer1();
        const bool lit = RingAt(f.Frame().FrameBitmap(), pixel);
        seenDark = seenDark || !lit;
        seenLit = seenLit || (seenDark && lit);
        return seenLit;
    })) << "dark "
        << seenDark << ", lit again " << seenLit;
}

}  // namespace
