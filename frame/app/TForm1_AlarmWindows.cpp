// The main window's side of the alarm list, the anti-grounding alerts window and the
// alarm volume.
#include <QToolButton>

#include "alarms/AlarmWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainAlarmWindowHost.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"

namespace {
constexpr int kDangerImage = 4;
constexpr int kCheckPendingImage = 15;
}  // namespace

platform::MixerFactory TForm1::VolumeMixerFactory = platform::CreateAlsaMixer;

TForm1::AlarmWindowHostRelease::~AlarmWindowHostRelease() { SetAlarmWindowHost(nullptr); }

void TForm1::CreateAlarmWindowServices() {
    SetAlarmWindowHost(std::make_unique<MainAlarmWindowHost>(*this));
    Volume = std::make_unique<VolumeManager>(VolumeMixerFactory);
    // The slider's positions are the managers' 0..65535, whatever the card's range.
    SetWaveVolume = [this](int position) {
        if (Volume && position >= 0) Volume->SetVolume(static_cast<unsigned>(position));
    };
    // The wave source starts in the middle of its range; the slider sets the master line.
    SetWaveVolumeToMiddle(VolumeMixerFactory);
}

void TForm1::AlarmWindowsTick() {
    if (AlarmDlg == nullptr) return;
    if (RouteCheckResultsPending) {
        RouteCheckResultsPending = false;
        // The route whose check is being shown reported; the primary unless only the
        // secondary is counting down.
        const bool secondary = SecondaryRoute.checkTimer > 0 && PrimaryRoute.checkTimer <= 0;
        AlarmDlg->AlertsWindowMode = secondary ? TAlarmDlg::kSecondaryRouteMode : TAlarmDlg::kPrimaryRouteMode;
        AlarmDlg->FormLoad(true);
        OverlayRedrawPending = true;
    }
    // A route without waypoints has nothing checked (a new route is still unstored, id 0,
    // and keeps its results).
    if (PrimaryRoute.count <= 0) AlarmDlg->Route1ResultRows = 0;
    if (SecondaryRoute.count <= 0) AlarmDlg->Route2ResultRows = 0;
    const int rows = CurrentRoute == &SecondaryRoute ? AlarmDlg->Route2ResultRows : AlarmDlg->Route1ResultRows;
    RouteDangerImage = rows != 0 ? kDangerImage : kCheckPendingImage;
    if (auto* danger = findChild<QToolButton*>(QStringLiteral("btnRtDng")))
        danger->setProperty("image", RouteDangerImage);
}
