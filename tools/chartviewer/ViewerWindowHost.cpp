/*
 * Serves the chart information windows from one view, one manager and one parent widget. Each
 * window is created when first asked for, with the parent widget as its Qt parent, which deletes
 * it. The inspector and the tide window are remembered in members, whereas the legend and the
 * dictionary are looked up among the widget's children. Data is fetched from the view or the
 * manager at each opening, so a reopened window shows the current chart and not the one it was
 * created on.
 */
#include "ViewerWindowHost.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "chartdata/MapManager.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartview/MapView.h"
#include "platform/geodesy/Geodesy.h"

// Sends a copy with the same key, modifiers, text and repeat count. sendEvent delivers before it
// returns, so a copy on the stack is enough.
void ViewerWindowHost::ForwardKey(QKeyEvent* event) {
    if (event == nullptr) return;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<quint16>(event->count()));
    QCoreApplication::sendEvent(&window_, &copy);
}

void ViewerWindowHost::SetViewSelection(const std::string& identity) {
    view_.SetActiveDatabase(identity, false);
    window_.update();
}

// ---------------------------------------------------------------------------------------
// Object inspector.

bool ViewerWindowHost::ObjectPosition(const std::string& identity, double* latitude, double* longitude,
                                      int* kind) const {
    // All three outputs are required. Latitude and longitude are written only on success, after
    // conversion from chart units to degrees.
    if (latitude == nullptr || longitude == nullptr || kind == nullptr) return false;
    geodesy::UnitPoint at;
    if (!view_.GetObjectPosition(identity, &at, kind)) return false;
    *latitude = geodesy::UnitsToDegrees(at.lat);
    *longitude = geodesy::UnitsToDegrees(at.lon);
    return true;
}

// Turns the pixel into a chart position and picks around that. If either step fails the list is
// emptied, and the inspector still opens, showing nothing picked.
void ViewerWindowHost::InspectObjectsAt(QPoint pixel) {
    // A few pixels around the click, as a finger or a rolling ship needs.
    constexpr int kPickRadius = 6;
    geodesy::UnitPoint at;
    std::vector<std::uint8_t> picked;
    if (!view_.PixelToPosition(pixel.x(), pixel.y(), &at) || !view_.PickObjects(at, kPickRadius, &picked))
        picked.clear();
    if (inspector_ == nullptr) inspector_ = new TKV93Inspector(&window_);
    inspector_->ShowPickedObjects(view_, picked);
    inspector_->show();
    inspector_->raise();
    // The topmost object's attributes at once: here the click is the question.
    inspector_->XObjectInspector1->SelectFirstObject();
}

// ---------------------------------------------------------------------------------------
// Tide window.

#include <cstdio>

#include <QApplication>
#include <QDateTime>

#include "chartdata/MapManager.h"
#include "chartdata/windows/TTideWin.h"

// A date of 0 means the view has none. The clock's seconds then become days counted from 30
// December 1899, where 25569 is 1 January 1970: 129600 s gives 1.5 + 25569 = 25570.5.
double ViewerWindowHost::DisplayDateUtc() const {
    const double utc = view_.DisplayDate().second;
    if (utc != 0.0) return utc;
    return static_cast<double>(QDateTime::currentSecsSinceEpoch()) / 86400.0 + 25569.0;
}

// A visible window is only hidden. Otherwise the ports are made available, the one nearest the
// view centre is found and its station is handed to the window.
void ViewerWindowHost::ToggleTideWindow() {
    auto* window = static_cast<TTideWin*>(tideWindow_);
    if (window == nullptr) {
        window = new TTideWin(&window_);
        tideWindow_ = window;
        // Before the manager goes: the tide data set the window switched on goes off again.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { window->ReleaseForExit(); });
    }
    if (window->isVisible()) {
        window->hide();
        return;
    }
    // The tide stations come with the tide-capable product; add it when it is installed.
    if (manager_.TidePorts().empty()) {
        // The loop does not stop at the first hit: each product that can be opened is added.
        for (const char* product : {"Professional+", "KovireRENC"})
            if (manager_.CanOpenDatabase(product, nullptr)) manager_.AddBase(product);
    }
    std::int32_t lon = 0, lat = 0;
    view_.GetView(nullptr, &lon, &lat, nullptr, nullptr);
    chartengine::Guid reference{};
    std::string name;
    std::int32_t highs = 0, lows = 0;
    TMapGeoObject station;
    // The first call supplies the reference the second one looks up, so their order matters. If
    // either fails the window stays hidden.
    if (!manager_.FindNearestTidePort({lon, lat}, &reference, &name, &highs, &lows) ||
        !manager_.GetTideStation(&reference, &station)) {
        std::fprintf(stderr, "chartviewer: no tide station near the view centre\n");
        return;
    }
    window->ShowTideInfo(station);
}

// ---------------------------------------------------------------------------------------
// Legend and INT 1 dictionary.

#include "chartdata/windows/TInt1Dic.h"
#include "chartdata/windows/TLegend.h"
#include "chartview/TMapLegendData.h"

void ViewerWindowHost::ToggleLegend() {
    auto* legend = window_.findChild<TLegend*>();
    if (legend == nullptr) legend = new TLegend(&window_);
    if (legend->isVisible()) {
        legend->hide();
        return;
    }
    // A result of 0 means no legend data; clearing keeps entries of an earlier picture from
    // staying on show.
    if (view_.GetLegendData(&legend->LegendData(), nullptr) == 0) legend->LegendData().clear();
    legend->show();
    legend->raise();
}

// A hidden or missing legend is skipped at no loss, because ToggleLegend fetches the data afresh
// when it opens. The tabs are rebuilt after the data they are filled from.
void ViewerWindowHost::RefreshLegend() {
    auto* legend = window_.findChild<TLegend*>();
    if (legend == nullptr || !legend->isVisible()) return;
    if (view_.GetLegendData(&legend->LegendData(), nullptr) == 0) legend->LegendData().clear();
    legend->FillDatasetTabs();
}

// Unlike the legend this never hides: a repeated call brings the same dictionary to the front.
void ViewerWindowHost::ShowInt1Dictionary() {
    auto* dictionary = window_.findChild<TInt1Dic*>();
    if (dictionary == nullptr) dictionary = new TInt1Dic(&window_);
    dictionary->show();
    dictionary->raise();
}

// ---------------------------------------------------------------------------------------
// Supplementary data and object picture.

std::vector<std::string> ViewerWindowHost::TickedChartSets() const {
    std::vector<std::string> names;
    for (const TMapGeoDatabase& database : manager_.Databases()) names.push_back(database.name);
    return names;
}

// Negative delays count as 0, so -5 redraws as soon as the event loop runs and 3 waits 3000 ms.
// Each call starts its own timer and does not cancel an earlier one. The callback holds the view
// and not this host, so it does not depend on the host still existing.
void ViewerWindowHost::SetDisplaySettingsDelay(int seconds) {
    MapView* view = &view_;
    // Tied to the window: a delay still running when the viewer closes does nothing.
    QTimer::singleShot(std::max(0, seconds) * 1000, &window_, [view] { view->Refresh(); });
}
