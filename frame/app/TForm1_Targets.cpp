// The target table and the AIS decoder connected to the main window: what they read of
// the window (own position known, main-view pixels, chart orientation) and the target
// work of the 1 s tick.
#include <ctime>

#include <QComboBox>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"

namespace {
// Where a target lies when the main view cannot place it: far off any screen.
constexpr int kOffScreenPixel = 30000;
}  // namespace

void TForm1::ConnectTargetTable() {
    TargetLinks.ownPositionKnown = [] { return OwnPositionKnown; };
    // Through Form1, which is null once the window is gone.
    TargetLinks.positionToPixel = [](const EnginePosition& pos) {
        int x = 0, y = 0;
        ChartCore* chart = Form1 != nullptr ? Form1->Chart() : nullptr;
        if (chart == nullptr ||
            !chart->ViewPositionToPixel(ChartViewId::Main, geodesy::UnitPoint{pos.lon, pos.lat}, x, y))
            return PixelPoint{kOffScreenPixel, kOffScreenPixel};
        return PixelPoint{x, y};
    };
    AisRadarHooks.chartOrientationEntry = [] {
        return Form1 != nullptr && Form1->DispMode != nullptr ? Form1->DispMode->currentIndex() : 0;
    };
    // The radar's range scale or rotation changed: a radar-slaved chart follows it at the
    // next display tick.
    AisRadarHooks.radarDisplayChanged = [] {
        if (Form1 == nullptr) return;
        Form1->Scale.radarRangeChanged = true;
        Form1->Scale.radarRangeNm = RadarRangeScale;
        if (Form1->ExternalOrientation) ChartPictureReady = true;
    };
}

void TForm1::TargetsSecond() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    MoveSimulatedTargets(static_cast<std::int32_t>(now));
    // The chart follows the ship: the targets' pixels go with it.
    RefreshTargetPixels();
    AddTargetHistoryPoints(static_cast<std::int32_t>(now), local.tm_min, targetHistoryMinute_);
    // Radar targets are placed only in a second in which a position fix arrived.
    InputRequests.positionReceived = false;
}
