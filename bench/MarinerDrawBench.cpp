// One drawing pass of the stored objects over a 1920 x 1080 chart: 1000 objects (800
// tracks, 150 lines, 50 routes) of 100 points each, 100 000 points in all, read from the
// store in batches, converted to pixels and drawn. Goal: median under 30 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QImage>
#include <QPainter>

#include "BenchTargets.h"
#include "LinearBenchView.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUnitsPerPixel = 1657;

struct DrawBenchStore {
    DrawBenchStore() : view(kUnitsPerPixel) {
        platform::SetTraceToStderr(false);
        std::string pattern = (fs::temp_directory_path() / "mariner-draw-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path("/tmp/mariner-draw-bench");
        store.OpenStore({folder / "Data_A", folder / "Data_A", folder / "Replay"});
        Fill();
        store.drawScene = [this](MarinerDrawScene& s) {
            s.view = &view;
            s.clientRect = QRect(0, 0, 1920, 1080);
            s.scale = view.GetScale();
            s.scaleStep = 12;
            return true;
        };
    }
    ~DrawBenchStore() {
        store.CloseStore();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Store position of a pixel of the view.
    static std::int32_t Lat(double y) {
        return StoreUnitsFromEngine(static_cast<std::int32_t>((540 - y) * kUnitsPerPixel));
    }
    static std::int32_t Lon(double x) {
        return StoreUnitsFromEngine(static_cast<std::int32_t>((x - 960) * kUnitsPerPixel));
    }

    // Meandering objects of 100 points each, 8 px apart, all over the screen, with
    // complete headers (a pass repairs nothing).
    void Fill() {
        std::uint32_t seed = 4711;
        const auto next = [&seed](std::uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % range);
        };
        id_.Begin();
        for (int k = 0; k < 1000; ++k) {
            const std::uint16_t type = k < 800 ? kObjectTrack : k < 950 ? kObjectLine : kObjectRoute;
            const std::uint32_t id = type == kObjectTrack ? 1001 + k : type == kObjectLine ? 10001 + k : 1 + k;
            double x = next(1920), y = next(1080), course = next(360) * M_PI / 180.0;
            MarinerObjectHeader h{};
            h.type = type;
            h.id = id;
            h.startLat = Lat(y);
            h.startLon = Lon(x) + k;  // no two objects of a type start at one place
            h.colour = static_cast<std::uint16_t>(1 + k % 6);
            h.count = 100;
            h.length = 200;
            h.time = 1700000000u;
            store.AddHeader(h);
            for (int n = 1; n <= 100; ++n) {
                MarinerObjectPoint p{};
                p.id = id;
                p.number = static_cast<std::uint16_t>(n);
                p.lat = Lat(y);
                p.lon = Lon(x);
                store.WritePoint(p);
                x += 8.0 * std::sin(course);
                y -= 8.0 * std::cos(course);
                if (x < 0 || x > 1920) course = -course;
                if (y < 0 || y > 1080) course = M_PI - course;
                course += 0.05;
            }
        }
        id_.Commit();
    }

    fs::path folder;
    MarinerObjectStore store;
    LinearBenchView view;
    ctree::KeyedFile& id_ = store.IdFile();
};

void BM_StoredObjectsDrawingPass(benchmark::State& state) {
    SetInitialOverlayColours();
    SettingsRecord.RecordingTrackId = 0;
    PrimaryRoute = R_typ{};
    CurrentRoute = &PrimaryRoute;
    DrawBenchStore b;
    QImage bitmap(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bitmap.fill(Qt::white);
        QPainter painter(&bitmap);
        b.store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectLine);
        b.store.DrawObjectsOfType(&painter, kObjectRoute);
        b.store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
    }
    // ZAVIVU_BENCH_PICTURE=<file>: the last picture drawn, to look at.
    if (const QByteArray file = qgetenv("ZAVIVU_BENCH_PICTURE"); !file.isEmpty())
        bitmap.save(QString::fromLocal8Bit(file));
}
BENCHMARK(BM_StoredObjectsDrawingPass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same pass without a canvas: reading the points and converting them only.
void BM_StoredObjectsReadingPass(benchmark::State& state) {
    SettingsRecord.RecordingTrackId = 0;
    PrimaryRoute = R_typ{};
    CurrentRoute = &PrimaryRoute;
    DrawBenchStore b;
    for (auto _ : state) {
        b.store.DrawObjectsOfType(nullptr, kDrawFiltered + kObjectLine);
        b.store.DrawObjectsOfType(nullptr, kObjectRoute);
        b.store.DrawObjectsOfType(nullptr, kDrawFiltered + kObjectTrack);
    }
}
BENCHMARK(BM_StoredObjectsReadingPass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
