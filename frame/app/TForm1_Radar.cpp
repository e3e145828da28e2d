// TForm1: the radar overlay: the radar manager's creation and end, its notices, the
// display tick's radar layer and the radar correction window.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QLabel>
#include <QMetaObject>
#include <QToolButton>

#include "chartdisplay/ChartFrame.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BottomLeftStack.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RadarManagerControl.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "sensors/RadarManager3.h"

namespace {

// Where the radar button keeps its overlay caption and hint while it says that no picture
// comes.
constexpr const char* kOverlayCaption = "overlayCaption";
constexpr const char* kOverlayHint = "overlayHint";

bool ButtonDown(const QToolButton* button) { return button != nullptr && button->isChecked(); }

}  // namespace

std::int32_t OnRadarEvent(int code, std::int32_t, std::int32_t, std::int32_t, std::string) {
    // Codes 1 and 3 arrive on the link's and the chart view's threads: the main window
    // acts on them on its own thread.
    const int c = code & 0xFF;
    if ((c == radarevent::kDisconnected || c == radarevent::kCanvasLent) && Form1 != nullptr) {
        QMetaObject::invokeMethod(
            Form1,
            [c] {
                if (Form1 != nullptr) Form1->HandleRadarEvent(c);
            },
            Qt::QueuedConnection);
    }
    return 0;
}

void TForm1::HandleRadarEvent(int code) {
    if (g_RadarManager == nullptr) return;
    if (code == radarevent::kDisconnected) {
        QToolButton* radarBtn = ToolButton(QStringLiteral("RadarBtn"));
        if (ButtonDown(radarBtn)) {
            platform::Trace("<TForm1::OnRadarEvent> Radar link ended");
            radarBtn->setChecked(false);
            RadarExecute();
        }
    } else if (code == radarevent::kCanvasLent) {
        g_RadarManager->EndOverlayCanvas();
    }
}

void TForm1::CreateRadarManager() {
    if (g_RadarManager == nullptr) {
        g_RadarManager = new RadarManager3();
        g_RadarOverlay = g_RadarManager;
        g_RadarManager->SetCallback(OnRadarEvent);
        ownRadarControl_ = new RadarManagerControl(
            *g_RadarManager, [this] { return chart_ ? chart_->RadarView(ChartViewId::Main) : nullptr; });
        RadarControl = ownRadarControl_;
    }
    if (RadarDlg != nullptr) {
        // The radar network's prefix is a setting of the installation (read only).
        platform::IniFile ini(SettingsFilePath());
        RadarDlg->SetRadarNetwork(ini.ReadString("Setup", "radar_network", TRadarDlg::kDefaultRadarNetwork));
        RadarDlg->SetOwnAddress(LocalAddress);
        RadarDlg->SetOverlayOnQuery([this] { return ButtonDown(ToolButton(QStringLiteral("RadarBtn"))); });
        RadarDlg->LoadFromSettings();
    }
    // The radar switches: a stored transparency outside 4..10 becomes 10.
    if (SettingsRecord.radar_transp < 4 || SettingsRecord.radar_transp > 10) SettingsRecord.radar_transp = 10;
    const bool highlight = SettingsRecord.radar_hicol != 0;
    const int transparency = SettingsRecord.radar_transp;
    const int multiColour = SettingsRecord.radar_multicol;
    if (slRadarHiLi != nullptr && slRadarTrans != nullptr) {
        const QSignalBlocker hiLi(slRadarHiLi);
        const QSignalBlocker trans(slRadarTrans);
        slRadarHiLi->setValue(highlight ? 2 : multiColour != 0 ? 0 : 1);
        slRadarTrans->setValue(std::clamp(highlight ? transparency - 4 : transparency - 6, 0, 6));
    }
}

void TForm1::DeleteRadarManager() {
    if (g_RadarManager == nullptr) return;
    if (RadarControl == ownRadarControl_) RadarControl = nullptr;
    delete ownRadarControl_;
    ownRadarControl_ = nullptr;
    // Joins the link and the redraw thread: both use the main chart view.
    g_RadarManager->Stop();
    RadarManager3* manager = g_RadarManager;
    g_RadarManager = nullptr;
    if (g_RadarOverlay == manager) g_RadarOverlay = nullptr;
    delete manager;
}

void TForm1::ShowRadarPictureMissing(bool missing) {
    if (missing == radarPictureMissingShown_) return;
    radarPictureMissingShown_ = missing;
    // The words come from the language switch: the panel's line holds the missing
    // picture's words, the button the overlay's caption and hint it had.
    const QString missingWords = lbRadarPicture != nullptr && !lbRadarPicture->text().isEmpty()
                                     ? lbRadarPicture->text()
                                     : QStringLiteral("No radar picture");
    if (QToolButton* radarBtn = ToolButton(QStringLiteral("RadarBtn"))) {
        if (missing) {
            radarBtn->setProperty(kOverlayCaption, radarBtn->text());
            radarBtn->setProperty(kOverlayHint, radarBtn->toolTip());
        }
        // The missing picture's words in two lines, broken at the blank nearest the middle.
        QString twoLines = missingWords;
        int best = -1;
        const int size = static_cast<int>(twoLines.size());
        for (int i = 0; i < size; ++i)
            if (twoLines[i] == QLatin1Char(' ') && (best < 0 || std::abs(2 * i - size) < std::abs(2 * best - size)))
                best = i;
        if (best >= 0) twoLines[best] = QLatin1Char('\n');
        const QString overlay = radarBtn->property(kOverlayCaption).toString();
        radarBtn->setText(missing ? twoLines : (overlay.isEmpty() ? QStringLiteral("Overlay") : overlay));
        radarBtn->setToolTip(missing ? missingWords : radarBtn->property(kOverlayHint).toString());
        // Two lines of words under the picture do not fit the tool bar's height: the words
        // take the picture's place while they are shown.
        if (missing && radarBtn->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            radarBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
        else if (!missing && radarBtn->toolButtonStyle() == Qt::ToolButtonTextOnly && !radarBtn->icon().isNull())
            radarBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    if (lbRadarPicture != nullptr) lbRadarPicture->setVisible(missing);
}

void TForm1::RadarCorrectionClick() {
    if (RadarDlg == nullptr) return;
    RadarDlg->setVisible(!RadarDlg->isVisible());
    if (RadarDlg->isVisible()) {
        StackAtBottomLeft(RadarDlg);
        RadarDlg->raise();
    }
}

void TForm1::RadarTick(bool newPicture, bool overlayRedrawn) {
    if (g_RadarManager == nullptr) return;
    const bool radarOn = ButtonDown(ToolButton(QStringLiteral("RadarBtn")));
    if (radarOn && (newPicture || overlayRedrawn)) RadarLayerStale = true;
    if (!radarOn) RadarLayerStale = false;
    g_RadarManager->SetAntennaPosition(OwnPositionKnown, chartFrame_->ownShip.radarAntenna);
    // A lost radar may keep its link (the radar libraries never end it): the officer is
    // told while no revolution comes.
    ShowRadarPictureMissing(radarOn && g_RadarManager->PictureMissing());
    if (RadarLayerStale && !ChartPictureReady && StartupComplete) {
        // The overlays of the chart picture go onto the lent layer, above the echoes.
        RadarLayerStale = false;
        if (QPainter* canvas = g_RadarManager->BeginOverlayCanvas()) DrawStaticLayer(*canvas);
        g_RadarManager->EndOverlayCanvas();
    }
    if (RadarDlg != nullptr && RadarDlg->isVisible())
        RadarDlg->ShowStatistics(g_RadarManager->CompositionTimeMs(), g_RadarManager->SkippedRevolutions());
}
