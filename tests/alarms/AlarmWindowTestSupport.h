#pragma once
// A recording host for the alarm windows, the one QApplication of the test program and
// pixel probes of a grabbed grid.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTableWidget>

#include "alarms/AlarmWindowHost.h"

namespace alarmwindowtest {

inline void EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "alarm_windows_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class FakeHost : public IAlarmWindowHost {
public:
    bool GetDangerObjectInfo(bool lookAheadView, const TDangerObject& object, TMapObjectInfo& info) override {
        askedLookAheadView = lookAheadView;
        if (!objectsFound) return false;
        info.databaseName = object.databaseName;
        std::copy(object.key.begin(), object.key.end(), info.key.begin());
        return true;
    }
    bool GetAlarmObjectInfo(const TAlarm& alarm, TMapObjectInfo& info) override {
        if (!objectsFound) return false;
        info.databaseName = alarm.extraText;
        std::copy(alarm.objectId.begin(), alarm.objectId.end(), info.key.begin());
        return true;
    }
    void SelectChartObject(const ObjectKey& key) override { selected.push_back(key); }
    void ClearChartSelection() override { ++selectionCleared; }
    void SetDangerHighlight(bool on) override { highlight.push_back(on); }
    void ShowInspector(const TMapObjectInfo& info) override {
        inspectorVisible = true;
        inspected.push_back(info);
    }
    void HideInspector() override { inspectorVisible = false; }
    bool InspectorVisible() const override { return inspectorVisible; }
    void SetInspectorHeight(int pixels) override { inspectorHeight = pixels; }
    bool AlertButtonDown() const override { return alertDown; }
    void ReleaseAlertButton() override { alertDown = false; }
    void ReleaseRouteDangerButton() override { ++routeDangerReleased; }
    bool MayCentreOnWaypoint() const override { return mayCentre; }
    bool PixelInChartArea(std::int32_t, std::int32_t) const override { return pixelInChart; }
    void CentreOn(std::int32_t lon, std::int32_t lat) override { centred.push_back({lon, lat}); }
    void CopyRouteCheckResults(DangerList& dangers, DangerList& cautions) override {
        dangers = routeDangers;
        cautions = routeCautions;
    }
    void ShowTarget(int slot) override { targets.push_back(slot); }
    int ChartPanelWidth() const override { return chartPanelWidth; }
    int MainWindowHeight() const override { return mainWindowHeight; }

    bool objectsFound = true;
    int chartPanelWidth = 0;   // 0: no chart, the windows grow as their texts need
    int mainWindowHeight = 0;  // 0: the windows keep their top edge where they are put
    bool askedLookAheadView = false;
    std::vector<ObjectKey> selected;
    int selectionCleared = 0;
    std::vector<bool> highlight;
    bool inspectorVisible = false;
    std::vector<TMapObjectInfo> inspected;
    int inspectorHeight = 0;
    bool alertDown = false;
    int routeDangerReleased = 0;
    bool mayCentre = true;
    bool pixelInChart = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> centred;
    DangerList routeDangers, routeCautions;
    std::vector<int> targets;
};

// Installs a fresh fake host for the scope and takes it out again. Also makes sure the
// application exists: declared first in a fixture, it precedes the windows.
struct InstalledHost {
    FakeHost* host;
    InstalledHost() {
        EnsureApplication();
        auto made = std::make_unique<FakeHost>();
        host = made.get();
        SetAlarmWindowHost(std::move(made));
    }
    ~InstalledHost() { SetAlarmWindowHost(nullptr); }
};

// Presses the left button in the middle of a cell (table row, column), as the navigator does.
inline void PressCell(QTableWidget* grid, int row, int column) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPointF at = cell.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
}

// The colour of a cell's background: the colour most of its pixels have.
inline QColor CellBackground(QTableWidget* grid, const QImage& picture, int row, int column) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column)).intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (const auto& [colour, count] : counts)
        if (count > mostCount) std::tie(most, mostCount) = std::tie(colour, count);
    return QColor::fromRgb(most);
}

// Whether any pixel of the cell has exactly this colour (the glyphs' cores do).
inline bool CellHasColour(QTableWidget* grid, const QImage& picture, int row, int column, const QColor& colour) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column)).intersected(picture.rect());
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (picture.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

}  // namespace alarmwindowtest
