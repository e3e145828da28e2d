// The main window's side of the alarm list, the anti-grounding alerts window and the
// alarm volume.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>

#include "alarms/AlarmWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BarPictures.h"
#include "frame/app/MainAlarmWindowHost.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteCheckResults.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"

namespace {
constexpr int kDangerImage = 4;
constexpr int kCheckPendingImage = 15;
constexpr int kPictureSize = 20;  // pixels, the route bar's button height

// The route-danger button's two pictures, drawn as masters in the route bar's source
// colours (each colour scheme recolours them; a white pixel is clear): a red warning triangle with a yellow mark when
// the check of the route found dangers, a magnifier over a blue route line when the route is to be checked. Drawn
// without smoothing, so that every pixel takes a scheme colour.
QImage RouteDangerPicture(int image) {
    QImage picture(kPictureSize, kPictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    if (image == kDangerImage) {
        const QPolygon triangle({QPoint(10, 1), QPoint(19, 18), QPoint(1, 18)});
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.setBrush(QColor(255, 0, 0));
        p.drawPolygon(triangle);
        p.fillRect(QRect(9, 6, 3, 7), QColor(255, 255, 0));
        p.fillRect(QRect(9, 14, 3, 2), QColor(255, 255, 0));
    } else {
        p.setPen(QPen(QColor(0, 0, 255), 2, Qt::DashLine));
        p.drawLine(QPoint(1, 18), QPoint(8, 12));
        p.setPen(QPen(QColor(0, 0, 0), 2));
        p.setBrush(QColor(0, 255, 255));
        p.drawEllipse(QPoint(12, 7), 5, 5);
        p.setPen(QPen(QColor(0, 0, 0), 3));
        p.drawLine(QPoint(8, 12), QPoint(4, 16));
    }
    return picture;
}

// The button's hint, in the language in use: the button's own hint while a click checks
// the route, and that dangers were found while a click lists them.
QString RouteDangerHint(int image) {
    return QString::fromStdString(
        image == kDangerImage
            ? LanguageFileText("BtnHint", "23d", "Route check: dangers found on the route. Click to list them")
            : LanguageFileText("BtnHint", "23", "Check"));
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
    ShowBarPicture(danger, RouteDangerPicture(form.RouteDangerImage));
    danger->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    danger->setToolTip(RouteDangerHint(form.RouteDangerImage));
}

void WordRouteDangerButton(TForm1& form) {
    QToolButton* danger = form.findChild<QToolButton*>(QStringLiteral("btnRtDng"));
    if (danger == nullptr || danger->icon().isNull()) return;
    danger->setToolTip(RouteDangerHint(danger->property("image").toInt()));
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
