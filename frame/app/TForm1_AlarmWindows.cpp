// The main window's side of the alarm list, the anti-grounding alerts window and the
// alarm volume.
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include "alarms/AlarmWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainAlarmWindowHost.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteCheckResults.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"

namespace {
constexpr int kDangerImage = 4;
constexpr int kCheckPendingImage = 15;
constexpr int kPictureSize = 20;  // pixels, the route bar's button height

// The route-danger button's two pictures, drawn here: a red warning triangle when the
// check of the route found dangers, a magnifier over a route line when it is to be checked.
QPixmap RouteDangerPicture(int image) {
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (image == kDangerImage) {
        QPainterPath triangle;
        triangle.moveTo(10, 1);
        triangle.lineTo(19, 18);
        triangle.lineTo(1, 18);
        triangle.closeSubpath();
        p.fillPath(triangle, QColor(220, 0, 0));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 6.5), QPointF(10, 12));
        p.drawPoint(QPointF(10, 15.2));
    } else {
        p.setPen(QPen(QColor(0, 90, 180), 1.6, Qt::DashLine));
        p.drawLine(QPointF(1, 18), QPointF(9, 11));
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(12, 7.5), 5.5, 5.5);
        p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 12), QPointF(3.5, 16.5));
    }
    return picture;
}
}  // namespace

void ShowRouteDangerState(TForm1& form) {
    int rows = 0;
    if (AlarmDlg != nullptr) {
        rows = CurrentRoute == &SecondaryRoute ? AlarmDlg->Route2ResultRows : AlarmDlg->Route1ResultRows;
    } else {
        rows = static_cast<int>(form.RouteCheckDangers.size() + form.RouteCheckCautions.size());
    }
    form.RouteDangerImage = rows != 0 ? kDangerImage : kCheckPendingImage;
    QToolButton* danger = form.findChild<QToolButton*>(QStringLiteral("btnRtDng"));
    if (danger == nullptr) return;
    if (danger->property("image").toInt() == form.RouteDangerImage && !danger->icon().isNull()) return;
    danger->setProperty("image", form.RouteDangerImage);
    danger->setIcon(QIcon(RouteDangerPicture(form.RouteDangerImage)));
    danger->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    danger->setToolTip(
        form.RouteDangerImage == kDangerImage
            ? QStringLiteral("Route check: dangers found on the route. Click to list them")
            : QStringLiteral("Route check: no dangers listed. Click to check the route against the chart"));
}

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
        // secondary is counting down. Its check is over: the panel goes and its time-out
        // stops.
        const bool secondary = SecondaryRoute.checkTimer > 0 && PrimaryRoute.checkTimer <= 0;
        R_typ& reported = secondary ? SecondaryRoute : PrimaryRoute;
        if (reported.checkTimer > 0) reported.checkTimer = 0;
        AlarmDlg->AlertsWindowMode = secondary ? TAlarmDlg::kSecondaryRouteMode : TAlarmDlg::kPrimaryRouteMode;
        AlarmDlg->FormLoad(true);
        if (CheckPanel != nullptr) CheckPanel->hide();
        if (WpDlg != nullptr && WpDlg->isVisible()) RouteTableRefreshDelay = 1;
        OverlayRedrawPending = true;
        StartPendingRouteChecks(*this);
    }
    // A route without waypoints has nothing checked (a new route is still unstored, id 0,
    // and keeps its results).
    if (PrimaryRoute.count <= 0) AlarmDlg->Route1ResultRows = 0;
    if (SecondaryRoute.count <= 0) AlarmDlg->Route2ResultRows = 0;
    ShowRouteDangerState(*this);
}
