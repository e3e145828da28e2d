// chartviewer [--db FILE] [--lat DEG --lon DEG] [--scale N] [--weather FILE]: shows the default chart
// database of the program folder (<program folder>/Charts; the demo chart is made when
// none is installed), and with --db also the chart database in FILE, in one chart view,
// centred on --lat/--lon (degrees) at 1:--scale when given. --weather loads the forecast
// FILE through the weather manager and shows the weather panel beside the chart.
// Drag to pan, wheel to zoom, keys 0..4 choose the palette; the chart information windows
// open on the keys below. F shows the lights flashing in their rhythm, seen from the view
// centre (narrow white sectors holding it drawn); Ctrl+click picks a light (left: its
// white sectors, right: all sectors) and shows its visibility circle. C opens the chart
// library window (dataset tree and boundaries of the default database), B then marks
// all its boundary bands.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <QScreen>
#include "ViewerWindowHost.h"

#include "ViewerWeather.h"
#include "chartdata/MapManager.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/OverlayColors.h"
#include "chartmaint/ChartCatalogViewHost.h"
#include "chartmaint/TFormCC.h"
#include "chartview/MapView.h"
#include "chartview/TMapLightDisplay.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/Trace.h"

namespace {

std::atomic<bool> g_pictureReady{false};

// Runs on the view's drawing thread: only records.
std::int32_t OnViewEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    if (code == 0 || code == 1) g_pictureReady = true;
    return 0;
}

// The view as the light drawing converts positions; nothing else of it is used.
class LightsViewAdapter : public ProjectionOnlyView {
public:
    explicit LightsViewAdapter(MapView& view) : view_(view) {}
    bool PositionToPixel(const geodesy::UnitPoint& position, IntPoint& pixel) const override {
        QPoint p;
        if (!view_.PositionToPixel(position, &p)) return false;
        pixel = {p.x(), p.y()};
        return true;
    }
    float GetScale() const override { return 0.0f; }

private:
    MapView& view_;
};

class ChartViewer : public QWidget {
public:
    ChartViewer(MapManager& manager, MapView& view, MapWindow& window)
        : manager_(manager), view_(view), window_(window) {
        setMinimumSize(320, 240);
        setFocusPolicy(Qt::StrongFocus);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (g_pictureReady.exchange(false)) {
                if (lightsOn_) RefreshLights();
                if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) host->RefreshLegend();
                update();
            }
        });
        timer_.start(100);
        SetInitialOverlayColours();
        OverlayColors[30] = RgbToTColor(255, 240, 0);
        OverlayColors[31] = RgbToTColor(255, 0, 0);
        OverlayColors[32] = RgbToTColor(0, 200, 0);
        connect(&flashTimer_, &QTimer::timeout, this, [this] {
            lights_.Phases.Advance();
            if (lightsOn_) update();
        });
        flashTimer_.start(200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.Paint(&painter);
        if (lightsOn_) {
            // The whole widget is painted each time: every light's state is drawn anew.
            const QImage none;
            lights_.UpdateLightSectorVisibility();
            lights_.DrawSelectedLightSectors(painter);
            for (int i = 0; i < lights_.LightCount; ++i) {
                const ChartLight& l = lights_.FLights[static_cast<std::size_t>(i)];
                const bool allRound = l.sectorStart == 1800 && l.sectorEnd == 1800;
                const bool shown = l.character == 1 || (l.rhythmClass <= 8 && lights_.Phases.PatternLit(l));
                if (shown && (l.observerInSector != 0 || allRound))
                    lights_.DrawLightFlash(painter, none, true, rect(), i);
                if (l.rhythmClass > 8 && l.character != 1) lights_.DrawLightLabel(painter, i, false);
            }
        }
    }
    void resizeEvent(QResizeEvent*) override {
        window_.SetClientSize(width(), height());
        view_.Refresh();
    }
    void mousePressEvent(QMouseEvent* e) override {
        last_ = e->position().toPoint();
        if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier)) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) host->InspectObjectsAt(last_);
            return;
        }
        if (lightsOn_ && (e->modifiers() & Qt::ControlModifier)) {
            if (lights_.SelectLightAt(e->button() == Qt::RightButton ? 1 : 0, last_.x(), last_.y(), 10, false))
                update();
            return;
        }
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
        if (e->key() == Qt::Key_T) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) host->ToggleTideWindow();
            return;
        }
        if (e->key() == Qt::Key_L || e->key() == Qt::Key_I) {
            if (auto* host = dynamic_cast<ViewerWindowHost*>(&ChartWindowHost())) {
                if (e->key() == Qt::Key_L)
                    host->ToggleLegend();
                else
                    host->ShowInt1Dictionary();
            }
            return;
        }
        if (e->key() == Qt::Key_F) {
            lightsOn_ = !lightsOn_;
            if (lightsOn_) RefreshLights();
            update();
            return;
        }
        if (e->key() == Qt::Key_S) {
            auto* supplementary = findChild<TSupplementaryDlg*>();
            if (supplementary == nullptr) supplementary = new TSupplementaryDlg(this);
            supplementary->setVisible(!supplementary->isVisible());
            return;
        }
        if (e->key() == Qt::Key_C) {
            if (!libraryHost_) {
                libraryHost_ = std::make_unique<chartmaint::ChartCatalogViewHost>([this] { return &manager_; },
                                                                                  [this] { return &view_; });
                library_ = new TFormCC(this);
                library_->SetHost(libraryHost_.get());
            }
            library_->setVisible(!library_->isVisible());
            return;
        }
        // B: the library's "Mark All" (every band's boundaries), for checks without a mouse.
        if (e->key() == Qt::Key_B && library_ && library_->isVisible()) {
            if (auto* all = library_->findChild<QPushButton*>(QStringLiteral("BtnCCBMarkAll"))) all->click();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    void RefreshLights() {
        std::vector<TMapLightDisplay> raw;
        std::vector<std::string> names;
        std::vector<geodesy::UnitPoint> positions;
        int count = 0, nameCount = 0;
        if (!view_.GetLights(&raw, &count, &names, &positions, &nameCount, 1.0f)) count = 0;
        names.resize(static_cast<std::size_t>(std::max(0, std::min<int>(nameCount, static_cast<int>(names.size())))));
        positions.resize(std::min(positions.size(), names.size()));
        lights_.SetLights(ToChartLights(raw, count), std::move(names), std::move(positions));
        lights_.view = &lightsView_;
        lights_.clientRect = rect();
        lights_.layers.flashing = lights_.layers.sectors = true;
        lights_.testPoint = {width() / 2, height() / 2};
        std::int32_t lon = 0, lat = 0;
        view_.GetView(nullptr, &lon, &lat, nullptr, nullptr);
        lights_.observer = {lon, lat};
        // Pixels per mile at the centre, for the visibility circles (height of eye 10 m).
        IntPoint a, b;
        const geodesy::LatLon centre = geodesy::FromUnits(lights_.observer);
        if (lightsView_.PositionToPixel(lights_.observer, a) &&
            lightsView_.PositionToPixel(geodesy::ToUnits(geodesy::RhumbDirect(centre, 0.0, 1.0)), b))
            lights_.pixelsPerMile = std::abs(a.y - b.y);
        lights_.eyeHeightM = 10.0;
    }

    MapManager& manager_;
    MapView& view_;
    MapWindow& window_;
    QTimer timer_;
    QPoint last_;
    ChartLights lights_;
    LightsViewAdapter lightsView_{view_};
    bool lightsOn_ = false;
    QTimer flashTimer_;
    std::unique_ptr<chartmaint::ChartCatalogViewHost> libraryHost_;
    TFormCC* library_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string extra;
    double lat = 0, lon = 0, scale = 0;
    bool centreGiven = false;
    std::string weatherFile;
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
        else if (arg == "--weather")
            weatherFile = argv[++i];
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
        chartmaint::InstallChartCatalogueOverlay();
        MapView view;
        view.SetCallback(OnViewEvent);
        view.BeginUpdate();
        view.Init(&window, 27);
        TMapViewInitialValues values;
        // The chart as the workstation's standard layers show it: soundings, buoys and
        // beacons, landmarks (6, 9, 14 on); no names and no seabed texts (22, 74 on).
        for (int property : {6, 9, 14, 22, 74})
            for (std::size_t k = 0; k < kDisplaySettingI4aProperties.size(); ++k)
                if (kDisplaySettingI4aProperties[k] == property) values.displaySettings.i4a[k] = 1;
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
        std::unique_ptr<ViewerWeather> weather;
        if (!weatherFile.empty()) {
            const QScreen* screen = viewer.screen();
            weather = std::make_unique<ViewerWeather>(view, weatherFile,
                                                      screen != nullptr ? screen->size() : QSize(1024, 768));
        }
        result = app.exec();
        weather.reset();
        SetChartWindowHost(nullptr);
        manager.RemoveView(27);
        view.UnInit();
    }
    manager.UnInit();
    return result;
}
