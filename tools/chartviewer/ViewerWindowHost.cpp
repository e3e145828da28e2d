#include "ViewerWindowHost.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "chartdata/MapManager.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartview/MapView.h"
#include "platform/geodesy/Geodesy.h"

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
    if (latitude == nullptr || longitude == nullptr || kind == nullptr) return false;
    geodesy::UnitPoint at;
    if (!view_.GetObjectPosition(identity, &at, kind)) return false;
    *latitude = geodesy::UnitsToDegrees(at.lat);
    *longitude = geodesy::UnitsToDegrees(at.lon);
    return true;
}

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
}

// ---- end of the object inspector ----

// ---------------------------------------------------------------------------------------
// Tide window.

// ---- end of the tide window ----

// ---------------------------------------------------------------------------------------
// Legend and INT 1 dictionary.

// ---- end of the legend and INT 1 dictionary ----

// ---------------------------------------------------------------------------------------
// Supplementary data and object picture.

std::vector<std::string> ViewerWindowHost::TickedChartSets() const {
    std::vector<std::string> names;
    for (const TMapGeoDatabase& database : manager_.Databases()) names.push_back(database.name);
    return names;
}

void ViewerWindowHost::SetDisplaySettingsDelay(int seconds) {
    MapView* view = &view_;
    // Tied to the window: a delay still running when the viewer closes does nothing.
    QTimer::singleShot(std::max(0, seconds) * 1000, &window_, [view] { view->Refresh(); });
}

// ---- end of the supplementary data and object picture ----
