// The chart library's place in the main window: the boundary overlay's factory, the
// library window over the chart manager and the main view, the status export of the
// auxiliary list, and the setup-list entry that opens the library.
#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartmaint/ChartCatalogViewHost.h"
#include "chartmaint/TKv93Update.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "languages/LanguageMessages.h"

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
    host->releaseAuto = [this] { ReleaseButton("AutoBtn"); };
    chartLibraryHost_ = std::move(host);
    // Auxiliary list entry 4.
    StartDatabaseExport = [] {
        if (!dlgDBexport) return;
        dlgDBexport->SetFailureHandler(
            [](const std::string& text, const std::string& caption) { ShowMessageBox(text, caption, BoxIcon::Error); });
        dlgDBexport->StartExport();
    };
}

void TForm1::CloseChartLibrary() {
    // Through the window's own close rule: refused while an import runs.
    if (FormCC && FormCC->isVisible()) FormCC->close();
}

void TForm1::ShowChartLibrary() {
    if (!FormCC) return;
    if (!chartLibraryHost_) ConnectChartLibrary();
    FormCC->SetHost(chartLibraryHost_.get());
    FormCC->show();
    FormCC->raise();
}

void TForm1::ShowDatabaseUpdate() {
    if (!chartLibraryHost_) ConnectChartLibrary();
    TKv93Update::Hooks hooks;
    hooks.showLanguageMessage = [](const std::string& section, int number, int icon) {
        languages::ShowLanguageMessage(section, number, static_cast<unsigned>(icon));
    };
    hooks.messageBox = [](const std::string& text, const std::string& caption) {
        ShowMessageBox(text, caption, BoxIcon::Warning);
    };
    hooks.updateMessage = [](const std::string& text) {
        return UpdateMsgDlg != nullptr ? UpdateMsgDlg->Ask(QString::fromStdString(text)) : TUpdateMsgDlg::kUpdateStop;
    };
    hooks.chartPanelWidth = [this] {
        const int panel = ChartWindowHost().ChartPanelWidth();
        return panel > 0 ? panel : width();
    };
    hooks.chartPictureReady = [] { ChartPictureReady = true; };
    auto* window = new TKv93Update(chartLibraryHost_.get(), std::move(hooks), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    Kv93Update = window;
    window->show();
    window->raise();
}

void TForm1::DisconnectChartLibrary() {
    // A running update run ends with its window, before the host goes.
    if (Kv93Update) delete Kv93Update.data();
    // A running import, export and load end before the windows and views go.
    if (FormCC) FormCC->StopImport();
    if (dlgDBexport) dlgDBexport->Join();
    if (FormCC) {
        FormCC->hide();
        FormCC->SetHost(nullptr);
    }
    chartLibraryHost_.reset();
}
