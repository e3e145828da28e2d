// Drawing the static overlay layer over a 1920 x 1080 chart picture with 2000 AIS
// target trails of 120 points each and a 500-waypoint route with its corridors and
// turn corners. Goal: median under 20 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include <QGuiApplication>
#include <QPainter>

#include "BenchTargets.h"
#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/RouteLegs.h"
#include "chartdisplay/TargetDrawing.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"

namespace {

Arpa_typ Table[2000];

void FillTrails() {
    std::memset(static_cast<void*>(Table), 0, sizeof Table);
    std::uint32_t seed = 4711;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int slot = 0; slot < 2000; ++slot) {
        Arpa_typ& t = Table[slot];
        t.key = 200000000 + slot;
        t.kind = 4;
        t.activated = 1;
        t.trackColour = 3;
        t.distance = 3.0f;
        t.trackCount = 120;
        // A gently curving trail of 120 points, 6 px apart, ending somewhere on screen.
        double x = next(1920), y = next(1080);
        double course = next(360) * M_PI / 180.0;
        for (int i = 119; i >= 0; --i) {
            t.trackPos[i] = {static_cast<std::int32_t>((x - 960) * 1657), static_cast<std::int32_t>((540 - y) * 1657)};
            x -= 6.0 * std::sin(course);
            y += 6.0 * std::cos(course);
            course += 0.01;
        }
    }
}

// A serpentine route over the whole screen: rows of waypoints 90 px apart, 50 px between
// the rows, lanes of 0.1 NM and turns of 0.3 NM at 120 px per mile.
void FillRoute(R_typ& route, const LinearBenchView& view) {
    route.id = 1;
    route.mode = 1;
    route.count = 500;
    route.defaultLane = 10;
    route.defaultTurnRadius = 30;
    route.defaultSpeed = 120;
    for (int i = 0; i < 500; ++i) {
        const int row = i / 21, col = row % 2 == 0 ? i % 21 : 20 - i % 21;
        geodesy::UnitPoint p;
        view.PixelToPosition({60 + 90 * col, 40 + 42 * row}, p);
        route.wp[i].lon = p.lon;
        route.wp[i].lat = p.lat;
    }
    for (int i = 0; i + 1 < 500; ++i) {
        const geodesy::Inverse leg =
            geodesy::RhumbInverse(geodesy::FromUnits({route.wp[i].lon, route.wp[i].lat}),
                                  geodesy::FromUnits({route.wp[i + 1].lon, route.wp[i + 1].lat}));
        route.wp[i].legCourse = static_cast<float>(leg.courseDeg);
        route.wp[i].legDistance = static_cast<float>(leg.distanceNm);
    }
    CurrentRoute = &route;
    for (int i = 0; i < 500; ++i) CalcWaypointTurn(i, {});
}

// The leg painters as the main window hands them to the store's route drawing.
class BenchLegs : public IRouteLegDrawing {
public:
    RouteLegScene scene;
    void DrawRouteLeg(QPainter* canvas, int n, bool withCorridor, bool queueForCheck) override {
        ::DrawRouteLeg(canvas, scene, n, withCorridor, queueForCheck);
    }
    bool DrawGreatCircleLeg(QPainter* canvas, int n, int width) override {
        return ::DrawGreatCircleLeg(canvas, scene, n, width);
    }
};

void BM_StaticLayerWithTrailsAndRoute(benchmark::State& state) {
    SetInitialOverlayColours();
    ApplySchemeOverlayColours(kSchemeDay, false);
    LinearBenchView view(1657);
    QImage bitmap(1920, 1080, kFrameFormat);
    FillTrails();
    TargetTrailOptions options;
    options.aisShown = true;
    options.trailPointLimit = 120;
    static R_typ route;
    FillRoute(route, view);
    BenchLegs legs;
    legs.scene.route = &route;
    legs.scene.view = &view;
    legs.scene.pixelsPerMile = 120.0f;
    legs.scene.clientRect = QRect(0, 0, 1920, 1080);
    legs.scene.lanesShown = true;
    legs.scene.infoLane = true;
    for (auto _ : state) {
        bitmap.fill(QColor(180, 210, 230));
        QPainter painter(&bitmap);
        const int shown = DrawTargetTrails(painter, view, Table, 2000, options);
        for (int i = 0; i < route.count; ++i) {
            IntPoint pixel;
            view.PositionToPixel({route.wp[i].lon, route.wp[i].lat}, pixel);
            route.wp[i].screenX = pixel.x;
            route.wp[i].screenY = pixel.y;
        }
        DrawCurrentRouteLegs(&painter, route, 0, -1, legs);
        benchmark::DoNotOptimize(shown);
    }
    // ZAVIVU_BENCH_PICTURE=<file>: the last layer drawn, to look at.
    if (const QByteArray file = qgetenv("ZAVIVU_BENCH_PICTURE"); !file.isEmpty())
        bitmap.save(QString::fromLocal8Bit(file));
}
BENCHMARK(BM_StaticLayerWithTrailsAndRoute)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv, "median of BM_StaticLayerWithTrailsAndRoute under 20 ms");
}
