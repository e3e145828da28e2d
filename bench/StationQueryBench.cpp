// Station link: the answer to a Q 1 query for a 1920 x 1080 screen, as port 2006 gives
// it: the window grabbed (offscreen platform), encoded as JPEG and framed with its
// "$SCDMP,n" header. The window holds a full-screen picture with chart-like detail
// (areas, lines, text), so the encoder works on realistic content.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>

#include "sensors/ScreenJpeg.h"
#include "sensors/StationLink.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "StationQueryBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

QPixmap ChartLikePicture(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(201, 237, 252));
    QPainter p(&pixmap);
    QRandomGenerator random(42);
    for (int i = 0; i < 400; ++i) {
        const QColor colour = i % 3 == 0 ? QColor(244, 228, 176) : QColor(151, 199, 242);
        p.setBrush(colour);
        p.setPen(QColor(80, 80, 80));
        const int x = static_cast<int>(random.bounded(width)), y = static_cast<int>(random.bounded(height));
        p.drawEllipse(x, y, 20 + static_cast<int>(random.bounded(200)), 20 + static_cast<int>(random.bounded(120)));
    }
    p.setPen(Qt::black);
    for (int i = 0; i < 600; ++i) {
        p.drawText(static_cast<int>(random.bounded(width)), static_cast<int>(random.bounded(height)),
                   QString::number(random.bounded(100.0), 'f', 1));
    }
    return pixmap;
}

class WindowHost : public IStationLinkHost {
public:
    explicit WindowHost(QWidget& window) : window_(window) {}
    bool GrabScreenJpeg(std::string& jpeg) override { return EncodeJpeg(window_.grab().toImage(), jpeg); }
    void RestoreTransferArchive(const std::filesystem::path&, std::function<void(RestoreEnd)> done) override {
        done(RestoreEnd::NotRestored);
    }

private:
    QWidget& window_;
};

void BM_StationQueryScreen(benchmark::State& state) {
    App();
    QLabel window;
    window.resize(1920, 1080);
    window.setPixmap(ChartLikePicture(1920, 1080));
    window.show();
    QApplication::processEvents();
    WindowHost host(window);
    StationLink link(host, nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> answer = link.ServerSocket3ClientRead("$PZNQQ,1");
        if (!answer || answer->empty()) {
            state.SkipWithError("no picture");
            break;
        }
        bytes = answer->size();
        benchmark::DoNotOptimize(answer->data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StationQueryScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
