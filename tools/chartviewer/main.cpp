// chartviewer [--db FILE] [--lat DEG --lon DEG] [--scale N]: shows the default chart
// database of the program folder (<program folder>/Charts; the demo chart is made when
// none is installed), and with --db also the chart database in FILE, in one chart view,
// centred on --lat/--lon (degrees) at 1:--scale when given.
// Drag to pan, wheel to zoom, keys 0..4 choose the palette; the chart information windows
// open on the keys below.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "ViewerWindowHost.h"
#include "chartdata/MapManager.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "chartview/MapView.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/Trace.h"

namespace {

std::atomic<bool> g_pictureReady{false};

// Runs on the view's drawing thread: only records.
std::int32_t OnViewEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    if (code == 0 || code == 1) g_pictureReady = true;
    return 0;
}

class ChartViewer : public QWidget {
public:
    ChartViewer(MapManager& manager, MapView& view, MapWindow& window)
        : manager_(manager), view_(view), window_(window) {
        setMinimumSize(320, 240);
        setFocusPolicy(Qt::StrongFocus);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (g_pictureReady.exchange(false)) update();
        });
        timer_.start(100);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.Paint(&painter);
    }
    void resizeEvent(QResizeEvent*) override {
        window_.SetClientSize(width(), height());
        view_.Refresh();
    }
    void mousePressEvent(QMouseEvent* e) override {
        last_ = e->position().toPoint();
        // ---- Shift+click: object inspector ----
        if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier)) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) host->InspectObjectsAt(last_);
            return;
        }
        // ---- end of Shift+click ----
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint now = e->position().toPoint();
        const QPoint delta = now - last_;
        last_ = now;
        window_.SetCursorPosition(now);
        view_.CenterOnPixel(width() / 2 - delta.x(), height() / 2 - delta.y());
    }
    void wheelEvent(QWheelEvent* e) override {
        const double factor = e->angleDelta().y() > 0 ? 1.0 / 1.25 : 1.25;
        double scale = 0;
        std::uint32_t second = 0;
        view_.GetView(&scale, nullptr, nullptr, nullptr, &second);
        view_.SetScale(scale * factor, second);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_4) {
            manager_.SetPalette(e->key() - Qt::Key_0, true);
            return;
        }
        // ---- key T: tide window ----
        if (e->key() == Qt::Key_T) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) host->ToggleTideWindow();
            return;
        }
        // ---- end of key T ----
        // ---- keys L and I: legend and INT 1 dictionary ----
        if (e->key() == Qt::Key_L || e->key() == Qt::Key_I) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) {
                if (e->key() == Qt::Key_L)
                    host->ToggleLegend();
                else
                    host->ShowInt1Dictionary();
            }
            return;
        }
        // ---- end of keys L and I ----
        // ---- key S: supplementary data ----
        if (e->key() == Qt::Key_S) {
            auto* supplementary = findChild<TSupplementaryDlg*>();
            if (supplementary == nullptr) supplementary = new TSupplementaryDlg(this);
            supplementary->setVisible(!supplementary->isVisible());
            return;
        }
        // ---- end of key S ----
        QWidget::keyPressEvent(e);
    }

private:
    MapManager& manager_;
    MapView& view_;
    MapWindow& window_;
    QTimer timer_;
    QPoint last_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string extra;
    double lat = 0, lon = 0, scale = 0;
    bool centreGiven = false;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db")
            extra = argv[++i];
        else if (arg == "--lat") {
            lat = std::atof(argv[++i]);
            centreGiven = true;
        } else if (arg == "--lon") {
            lon = std::atof(argv[++i]);
            centreGiven = true;
        } else if (arg == "--scale")
            scale = std::atof(argv[++i]);
    }

    std::string error;
    if (!chartengine::EnsureDemoChart(&error)) std::fprintf(stderr, "chartviewer: no demo chart: %s\n", error.c_str());
    MapManager manager;
    if (!manager.Init("")) {
        std::fprintf(stderr, "chartviewer: no chart database could be opened\n");
        return 1;
    }
    MapWindow window(1024, 768);
    int result = 0;
    {
        MapView view;
        view.SetCallback(OnViewEvent);
        view.BeginUpdate();
        view.Init(&window, 27);
        TMapViewInitialValues values;
        if (!manager.AddView(&view, &values)) {
            std::fprintf(stderr, "chartviewer: the view could not be attached\n");
            view.EndUpdate(true);
            return 1;
        }
        if (!extra.empty()) {
            auto database = std::make_shared<chartengine::GeoDatabase>();
            if (SUCCEEDED(database->OpenFile(extra, &error))) {
                view.LoadDatabases("0", database, database->Info(), false);
            } else {
                std::fprintf(stderr, "chartviewer: %s: %s\n", extra.c_str(), error.c_str());
            }
        }
        if (centreGiven) view.CenterOnPosition(geodesy::ToUnits({lat, lon}));
        if (scale > 0) view.SetScale(scale, 0);
        view.EndUpdate(false);

        ChartViewer viewer(manager, view, window);
        viewer.setWindowTitle("chartviewer");
        viewer.resize(1024, 768);
        SetChartWindowHost(std::make_unique<ViewerWindowHost>(viewer, view, manager));
        viewer.show();
        result = app.exec();
        SetChartWindowHost(nullptr);
        manager.RemoveView(27);
        view.UnInit();
    }
    manager.UnInit();
    return result;
}
