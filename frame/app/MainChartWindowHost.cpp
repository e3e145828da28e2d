/*
 * Passes the requests of the chart information windows on to the main form, the main chart view
 * and the shared display globals. The view is looked up afresh for each request that needs it, so
 * nothing here holds a view pointer between calls. Keys, buttons and panels act on the form at
 * once, while an overlay redraw or a settings delay is only noted in a global.
 */
#include "frame/app/MainChartWindowHost.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "chartdata/MapManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/KeyShortcuts.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "platform/geodesy/Geodesy.h"

MapView* MainChartWindowHost::MainView() const {
    // The cast gives null both without a chart core and with one of another type, so callers must
    // test the result.
    auto* core = dynamic_cast<ChartCoreAdapter*>(form_.Chart());
    return core != nullptr ? core->View(ChartViewId::Main) : nullptr;
}

MapManager* MainChartWindowHost::Manager() const { return g_MapManager; }

QRect MainChartWindowHost::MainWindowRect() const { return form_.geometry(); }

// isHidden, unlike isVisible, stays false while only a parent window is hidden, so the side
// panel's edge counts even before the main window is shown.
int MainChartWindowHost::ChartPanelWidth() const {
    // The chart panel runs on under the side panel; the chart the navigator sees ends
    // where the side panel begins.
    if (form_.MainPanel != nullptr && !form_.MainPanel->isHidden()) return form_.MainPanel->x();
    return form_.MapPanel != nullptr ? form_.MapPanel->width() : 0;
}

void MainChartWindowHost::ForwardKey(QKeyEvent* event) {
    // Releases are dropped, so a key acts on its press alone; auto-repeat arrives as further
    // presses and passes.
    if (event == nullptr || event->type() != QEvent::KeyPress) return;
    // Forwarded keys come without a sender: they never take the focus from their window.
    int key = VirtualKeyOf(event->key(), event->modifiers());
    // A key may cause both calls, key down first and then its character. One without a virtual key
    // code (0) can still deliver its text, of which only the first UTF-16 unit is passed.
    if (key != 0) form_.FormKeyDown(nullptr, key, event->modifiers());
    if (!event->text().isEmpty()) form_.FormKeyPress(nullptr, event->text().at(0));
}

void MainChartWindowHost::ArrangeFloatingPanels() { form_.ArrangeFloatingPanels(); }

void MainChartWindowHost::RequestOverlayRedraw() { OverlayRedrawPending = true; }

void MainChartWindowHost::ReleaseButton(const char* name) {
    // The search covers nested children too, and an unknown name is ignored.
    auto* button = form_.findChild<QAbstractButton*>(QString::fromUtf8(name));
    if (button == nullptr) return;
    // Only the button's state: its command is what closed the window.
    const QSignalBlocker quiet(button);
    button->setChecked(false);
}

void MainChartWindowHost::SetViewSelection(const std::string& identity) {
    if (MapView* view = MainView()) view->SetActiveDatabase(identity, false);
}

// ---------------------------------------------------------------------------------------
// Object inspector.

bool MainChartWindowHost::ObjectPosition(const std::string& identity, double* latitude, double* longitude,
                                         int* kind) const {
    MapView* view = MainView();
    if (view == nullptr || latitude == nullptr || longitude == nullptr || kind == nullptr) return false;
    geodesy::UnitPoint at;
    // On failure latitude and longitude keep the caller's values; kind is handed to the view
    // directly, so do not rely on it then.
    if (!view->GetObjectPosition(identity, &at, kind)) return false;
    *latitude = geodesy::UnitsToDegrees(at.lat);
    *longitude = geodesy::UnitsToDegrees(at.lon);
    return true;
}

// ---------------------------------------------------------------------------------------
// Tide window.

double MainChartWindowHost::DisplayDateUtc() const {
    const MapView* view = MainView();
    const double utc = view != nullptr ? view->DisplayDate().second : 0.0;
    // Zero stands for no view or no date yet. The fallback is in days as well, with the time of
    // day as the fraction: epoch second 43200 gives 0.5 + 25569 = 25569.5.
    if (utc != 0.0) return utc;
    // The view is given its date once a minute; before the first, the clock's.
    return static_cast<double>(QDateTime::currentSecsSinceEpoch()) / 86400.0 + 25569.0;
}

void MainChartWindowHost::SetButtonCaption(const char* name, const std::string& caption) {
    if (auto* button = form_.findChild<QAbstractButton*>(QString::fromUtf8(name)))
        button->setText(QString::fromStdString(caption));
}

// ---------------------------------------------------------------------------------------
// Legend and INT 1 dictionary.

// ---------------------------------------------------------------------------------------
// Supplementary data and object picture.

std::vector<std::string> MainChartWindowHost::TickedChartSets() const {
    // Names come in list order, as UTF-8; without the list the result is empty, the same as with
    // nothing ticked.
    std::vector<std::string> ticked;
    if (form_.cklDataSet == nullptr) return ticked;
    for (int row = 0; row < form_.cklDataSet->count(); ++row) {
        const QListWidgetItem* item = form_.cklDataSet->item(row);
        // A partially checked row does not count as ticked.
        if (item->checkState() == Qt::Checked) ticked.push_back(item->text().toStdString());
    }
    return ticked;
}

void MainChartWindowHost::SetDisplaySettingsDelay(int seconds) { DisplaySettingsDelay = seconds; }

void MainChartWindowHost::SupplementaryDataSwitched() {
    // Reruns the window's own database-change handler so that an open window follows the switch; a
    // hidden one is not refreshed here.
    if (SupplementaryDlg != nullptr && SupplementaryDlg->isVisible()) SupplementaryDlg->cmbDatabaseChange();
}
