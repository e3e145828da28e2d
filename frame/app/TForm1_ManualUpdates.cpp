// The setup list of the Setup page and the Manual Update window's connections to the
// main window: the chart data set list, the chart click, the chart panel's width.
#include <cstring>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QMessageBox>

#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartmaint/ManualUpdateManager.h"
#include "chartview/MapView.h"
#include "chartview/goGUID.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TForm1.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsFile.h"

namespace {
// How far from the click (pixels) a chart object is picked.
constexpr int kObjectPickReach = 10;
enum SetupEntry {
    kSetupHeading = 0,
    kSetupChartLibrary,
    kSetupManualUpdates,
    kSetupDatabaseUpdate,
    kSetupInt1,
    kSetupRadar
};
}  // namespace

void TForm1::BuildManualUpdateSetup() {
    cmbSetup = new QComboBox(TabSetup);
    cmbSetup->setObjectName(QStringLiteral("cmbSetup"));
    // The entries' texts come from the language file; these are the built-in ones.
    cmbSetup->addItems({QStringLiteral("Setup"), QStringLiteral("Chart library"), QStringLiteral("Manual updates"),
                        QStringLiteral("Chart database update"), QStringLiteral("INT 1 symbols")});
    if (Options.radarOverlay) cmbSetup->addItem(QStringLiteral("Radar overlay correction"));
    cmbSetup->setMaxVisibleItems(6);
    cmbSetup->setGeometry(4, 276, 244, 22);
    connect(cmbSetup, &QComboBox::activated, this, [this] { cmbSetupChange(); });
    // While the Manual Update window shows, a chart click may give a point of its grid.
    // On its first page the click picks the chart object that Modify and Delete act on.
    TakeMetricsPosition = [](const geodesy::UnitPoint& position) {
        if (FormMU == nullptr || !FormMU->isVisible()) return false;
        if (FormMU->SetMetricsPointFromChart(position)) return true;
        MapView* view = ChartWindowHost().MainView();
        if (FormMU->ActivePage() != TFormMU::kInitial || view == nullptr) return false;
        std::vector<std::uint8_t> picked;
        if (!view->PickObjects(position, kObjectPickReach, &picked) || picked.size() < sizeof(goGUID)) return false;
        goGUID first;
        std::memcpy(&first, picked.data(), sizeof first);
        return FormMU->Manager()->HighlightPickedObject(first.dataset, first.objectId);
    };
}

void TForm1::cmbSetupChange() {
    const int entry = cmbSetup->currentIndex();
    {
        const QSignalBlocker back(cmbSetup);
        cmbSetup->setCurrentIndex(kSetupHeading);
    }
    switch (entry) {
        case kSetupManualUpdates:
            if (FormMU == nullptr) return;
            // The maintenance windows take the same place over the chart.
            CloseChartLibrary();
            CheckReplicationFlag();
            FormMU->SetShownHook([this](bool shown) {
                if (cklDataSet) cklDataSet->setEnabled(!shown);
            });
            // As wide as the chart the navigator sees: the side panel and its banner stay in view.
            FormMU->SetChartPanelWidth([] { return ChartWindowHost().ChartPanelWidth(); });
            FormMU->SetOverlayRedrawHook([] { OverlayRedrawPending = true; });
            // Reject is offered while the program runs normally.
            FormMU->reviewFlag = ExitToDesktop;
            FormMU->show();
            FormMU->raise();
            break;
        case kSetupInt1:
            if (Int1Dic != nullptr) Int1Dic->show();
            break;
        case kSetupRadar:
            if (RadarDlg == nullptr) return;
            if (RadarDlg->isVisible()) {
                RadarDlg->hide();
            } else if (ServiceMode) {
                RadarDlg->show();
            } else {
                QMessageBox box(
                    QMessageBox::Warning, QString::fromStdString(LanguageFileText("MenuSetup", "n1", "Note !")),
                    QString::fromStdString(LanguageFileText("MenuSetup", "n2", "Option only allowed in Servicemode!")),
                    QMessageBox::Ok, this);
                box.setWindowFlag(Qt::WindowStaysOnTopHint);
                box.exec();
                QCursor::setPos(cmbSetup->mapToGlobal(cmbSetup->rect().center()));
            }
            break;
        case kSetupChartLibrary:
            ShowChartLibrary();
            break;
        case kSetupDatabaseUpdate:
            CloseChartLibrary();
            ShowDatabaseUpdate();
            break;
        default:
            break;
    }
}
