// The store's drawing of stored objects as the main window feeds it: the chart view, the
// tool buttons and the filters of the past tracks and mariner objects windows, read
// anew before every pass. GUI thread only.
#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/app/TrackSymbolWiring.h"  // past tracks and mariner objects windows
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerDrawing.h"
#include "routes/RouteState.h"

bool TForm1::FillMarinerDrawScene(MarinerDrawScene& scene) {
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (view == nullptr) return false;
    const auto down = [this](const char* name) {
        const QToolButton* button = ToolButton(QString::fromLatin1(name));
        return button != nullptr && button->isChecked();
    };
    scene.view = view;
    scene.symbols = &symbols_;
    scene.clientRect = chartFrame_->clientRect;
    scene.scale = view->GetScale();
    scene.scaleStep = Scale.scaleStep;
    scene.chartRotation = chartFrame_->chartRotation;
    scene.presMode = SettingsRecord.Int1Symbols;
    const QPalette palette = QApplication::palette();
    scene.routeEditingColour = DayMode == 0 && scene.presMode == 0 ? palette.color(QPalette::Disabled, QPalette::Text)
                                                                   : palette.color(QPalette::Button);
    scene.drawLimit = ChartExtentWide;
    scene.trackButton = down("TrackBtn");
    scene.symbolButton = down("SymbolBtn");
    scene.queryButton = down("QueryBtn");
    FillTrackAndSymbolScene(scene);
    scene.trackTimeChoice = SettingsRecord.trackFilterLastPeriod;
    scene.trackUseSelection = scene.trackTimeChoice == 8;
    scene.objectFilter = SettingsRecord.obj_sel_fixed != 0;
    scene.pastTracksShown = TrackDlg != nullptr && TrackDlg->isVisible();
    scene.recordingTrackColour =
        SettingsRecord.TrackColour >= 1 && SettingsRecord.TrackColour <= 6 ? SettingsRecord.TrackColour : 1;
    scene.lineColour = SettingsRecord.LineColour;
    scene.weatherWindowShown = WeatherDlg2 != nullptr && WeatherDlg2->isVisible();
    scene.monitorMarkSlot = RouteMonitor.lastWarnedCriticalPoint;
    return true;
}

void TForm1::ConnectMarinerDrawing() {
    MarinerObjectStore& store = ObjectStore();
    store.drawScene = [](MarinerDrawScene& scene) { return Form1 != nullptr && Form1->FillMarinerDrawScene(scene); };
    // The drawing finds this while a picture is painted: the box opens afterwards.
    store.showMessage = [](const std::string& text) {
        QTimer::singleShot(0, [text] { ShowMessageBox(text, "Route", BoxIcon::Information); });
    };
}
