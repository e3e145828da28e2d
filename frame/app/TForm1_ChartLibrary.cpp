// The chart library's place in the main window: the boundary overlay's factory, the
// library window over the chart manager and the main view, the status export of the
// auxiliary list, and the setup-list entry that opens the library.
#include "chartdata/MapManager.h"
#include "chartmaint/ChartCatalogViewHost.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"

void TForm1::ConnectChartLibrary() {
    // Every chart view makes its boundary overlay (kind 15) through this on first request.
    chartmaint::InstallChartCatalogueOverlay();
    auto host = std::make_unique<chartmaint::ChartCatalogViewHost>(
        [] { return g_MapManager; },
        [this]() -> MapView* {
            ChartCore* chart = Chart();
            if (!chart || !chart->IsViewInitialised(ChartViewId::Main)) return nullptr;
            return chart->RadarView(ChartViewId::Main);
        });
    host->confirm = [](const std::string& text) {
        return ShowMessageBox(text, "Chart Library", BoxIcon::Warning, BoxButtons::YesNo) == BoxAnswer::Yes;
    };
    host->message = [](const std::string& text) { ShowMessageBox(text, "Chart Library", BoxIcon::Information); };
    chartLibraryHost_ = std::move(host);
    // Auxiliary list entry 4.
    StartDatabaseExport = [] {
        if (!dlgDBexport) return;
        dlgDBexport->SetFailureHandler(
            [](const std::string& text, const std::string& caption) { ShowMessageBox(text, caption, BoxIcon::Error); });
        dlgDBexport->StartExport();
    };
}

void TForm1::ShowChartLibrary() {
    if (!FormCC) return;
    if (!chartLibraryHost_) ConnectChartLibrary();
    FormCC->SetHost(chartLibraryHost_.get());
    FormCC->show();
    FormCC->raise();
}

void TForm1::DisconnectChartLibrary() {
    // A running export and a running load end before the windows and views go.
    if (dlgDBexport) dlgDBexport->Join();
    if (FormCC) {
        FormCC->hide();
        FormCC->SetHost(nullptr);
    }
    chartLibraryHost_.reset();
}
