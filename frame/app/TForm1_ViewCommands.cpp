// Display and view commands of the main window: day, dusk and night, chart orientation,
// the conning, weather and radar overlays, the query and target switches, the window
// buttons of the tool bar, hiding the tool bar area and the side panel, the alarm banner
// and list, the own-ship readouts, the close request and the screen-shot hot key.
// GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/TargetDrawing.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RadarControl.h"
#include "frame/app/TForm1.h"
#include "frame/app/WeatherControl.h"
#include "frame/core/AlarmState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/Trace.h"
#include "sensors/MonitorOutput.h"
#include "sensors/OwnShipState.h"

namespace {

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }

// Hands the events of one widget (or of the whole application) to a function; the
// function returns true when it took the event.
class EventHook : public QObject {
public:
    EventHook(QObject* owner, std::function<bool(QObject*, QEvent*)> hook) : QObject(owner), hook_(std::move(hook)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return hook_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> hook_;
};

// The control of a tool window or page by its name, wherever it was made; null when none.
QWidget* FindProgramWidget(const char* name) {
    const QString wanted = QString::fromUtf8(name);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == wanted) return top;
        if (auto* found = top->findChild<QWidget*>(wanted)) return found;
    }
    return nullptr;
}

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// The "Delete" data-copy mode of the Data page (DataCopyMode).
constexpr std::int32_t kDataCopyModeDelete = 3;

}  // namespace

void TForm1::BuildViewControls() {
    // Orientation: north up, course up, head up and the two orientations of the
    // connected equipment (the second with the second radar cursor).
    DispMode->blockSignals(true);
    DispMode->clear();
    DispMode->addItems({QStringLiteral("North up"), QStringLiteral("Course up"), QStringLiteral("Head up"),
                        QStringLiteral("Radar"), QStringLiteral("Radar 2")});
    DispMode->setCurrentIndex(0);
    DispMode->blockSignals(false);
    connect(DispMode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DispModeChange(); });

    struct Switch {
        const char* name;
        const char* caption;  // null: keep the bar's caption
        void (TForm1::*handler)();
    };
    const Switch switches[] = {
        {"ConningBtn", nullptr, &TForm1::ConningBtnClick}, {"WeatherBtn", nullptr, &TForm1::WeatherExecute},
        {"RadarBtn", nullptr, &TForm1::RadarExecute},      {"QueryBtn", nullptr, &TForm1::QueryExecute},
        {"Arpa1Btn", nullptr, &TForm1::Arpa1Execute},      {"Arpa2Btn", nullptr, &TForm1::Arpa2Execute},
        {"AisBtn", nullptr, &TForm1::AisExecute},          {"CalcBtn", nullptr, &TForm1::CalcBtnClick},
        {"NavtexBtn", nullptr, &TForm1::NavtexBtnClick},   {"ToolBtn", nullptr, &TForm1::ToolsExecute},
    };
    for (const Switch& s : switches) {
        QToolButton* b = ToolButton(QString::fromUtf8(s.name));
        if (b == nullptr) continue;
        b->setCheckable(true);
        if (s.caption != nullptr) b->setText(QString::fromUtf8(s.caption));
        connect(b, &QToolButton::clicked, this, [this, h = s.handler] { (this->*h)(); });
    }

    // The radar panel: colour mark, colour switch and transparency.
    pnRadarCol = new QFrame(pnRadar);
    pnRadarCol->setObjectName(QStringLiteral("pnRadarCol"));
    pnRadarCol->setGeometry(4, 4, 16, 72);
    pnRadarCol->setAutoFillBackground(true);
    slRadarHiLi = new QSlider(Qt::Horizontal, pnRadar);
    slRadarHiLi->setObjectName(QStringLiteral("slRadarHiLi"));
    slRadarHiLi->setRange(0, 2);
    slRadarHiLi->setValue(1);
    slRadarHiLi->setGeometry(24, 4, 172, 32);
    slRadarTrans = new QSlider(Qt::Horizontal, pnRadar);
    slRadarTrans->setObjectName(QStringLiteral("slRadarTrans"));
    slRadarTrans->setRange(0, 6);
    slRadarTrans->setGeometry(24, 44, 172, 32);
    // Names over the two sliders; the hints say what they do.
    for (const auto& [slider, name, text, hint] : {std::tuple{slRadarHiLi, "lbRadarHiLi", "Echo colours",
                                                              "Radar echoes in one colour, in several or highlighted"},
                                                   std::tuple{slRadarTrans, "lbRadarTrans", "Transparency",
                                                              "Transparency of the radar picture over the chart"}}) {
        auto* label = new QLabel(QString::fromUtf8(text), pnRadar);
        label->setObjectName(QString::fromUtf8(name));
        label->setGeometry(slider->x(), slider->y() - 2, slider->width(), 14);
        slider->setGeometry(slider->x(), slider->y() + 12, slider->width(), slider->height() - 12);
        slider->setToolTip(QString::fromUtf8(hint));
    }
    connect(slRadarHiLi, &QSlider::valueChanged, this, [this] { slRadarHiLiPositionChangeUser(); });
    // The transparency is passed on when the slider comes to rest.
    connect(slRadarTrans, &QSlider::valueChanged, this, [this] {
        if (!slRadarTrans->isSliderDown()) slRadarTransPositionChangeFinished();
    });
    connect(slRadarTrans, &QSlider::sliderReleased, this, [this] { slRadarTransPositionChangeFinished(); });
    btnRadarDlg = new QToolButton(pnRadar);
    btnRadarDlg->setObjectName(QStringLiteral("btnRadarDlg"));
    btnRadarDlg->setText(QStringLiteral("Correction"));
    btnRadarDlg->setToolTip(QStringLiteral("Radar overlay correction"));
    btnRadarDlg->setGeometry(24, 82, 172, 24);
    connect(btnRadarDlg, &QToolButton::clicked, this, [this] { RadarCorrectionClick(); });
    lbRadarPicture = new QLabel(QStringLiteral("No radar picture"), pnRadar);
    lbRadarPicture->setObjectName(QStringLiteral("lbRadarPicture"));
    lbRadarPicture->setGeometry(4, 110, 192, 20);
    lbRadarPicture->setAlignment(Qt::AlignCenter);
    lbRadarPicture->hide();

    connect(ckHide, &QCheckBox::clicked, this, [this] { ckHideClick(); });
    ckHide2 = new QCheckBox(QStringLiteral("Hide"), MainPanel);
    ckHide2->setObjectName(QStringLiteral("ckHide2"));
    ckHide2->setGeometry(130, 124, 50, 22);
    connect(ckHide2, &QCheckBox::clicked, this, [this] { ckHide2Click(true); });

    connect(btnAlert, &QToolButton::clicked, this, [this] { btnAlertClick(); });

    // The own-ship readouts sit on GpsPanel so that a click anywhere on them reaches it.
    GpsPanel = new QWidget(MainPanel);
    GpsPanel->setObjectName(QStringLiteral("GpsPanel"));
    constexpr int kGpsTop = 30;
    GpsPanel->setGeometry(0, kGpsTop, MainPanel->width(), 92);
    // The depth readout stays on its own panel beside "Tide".
    for (QLabel* l : {txLat, txLon, txCOG, txCOGref, txSOG, txSOGref, txHDT, txSTW, txGPS, txSats}) {
        const QPoint at = l->pos();
        l->setParent(GpsPanel);
        l->move(at.x(), at.y() - kGpsTop);
        l->show();
    }
    // The depth readout and the tide button share the readouts' rows: their panel stays
    // above GpsPanel, or GpsPanel would take the tide button's clicks.
    DepthPanel->raise();

    auto clicks = [this](QWidget* w, void (TForm1::*handler)()) {
        w->installEventFilter(new EventHook(w, [this, handler](QObject*, QEvent* e) {
            if (e->type() != QEvent::MouseButtonPress) return false;
            (this->*handler)();
            return true;
        }));
    };
    clicks(Notice, &TForm1::NoticeClick);
    clicks(GpsPanel, &TForm1::GpsPanelClick);

    // Ctrl+Print Screen writes a screen shot whichever window of the program has the focus.
    qApp->installEventFilter(new EventHook(this, [this](QObject* watched, QEvent* e) {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Print || !(key->modifiers() & Qt::ControlModifier) || key->isAutoRepeat()) {
            return false;
        }
        SaveScreenShot();
        return true;
    }));
    HotKeyRegistered = true;

    BuildScaleControls();
}

void TForm1::DaylightChange() {
    if (!FormsReady) return;
    DayMode = static_cast<std::uint8_t>(std::clamp(Daylight->currentIndex(), 0, 2));
    // The conning feed tells its displays the time of day.
    OwnShipState.displayMode = static_cast<std::int8_t>(DayMode);
    if (chart_) {
        if (chart_->SetColourScheme(ChartViewId::Main, DayMode)) ViewIdleSeconds = 0;
        chart_->SetColourScheme(ChartViewId::Mini, DayMode);
    }
    PaletteRefreshPending = true;
    // The monitor's backlight of the scheme: day, dusk or night.
    if (SendMonitorCommand) SendMonitorCommand(kMonitorBacklightDay + DayMode);

    // The 3D viewer takes the palette of the time of day, unless the link record is busy.
    if (link3DLibrary_) {
        using GetWord = int (*)();
        using PutWord = void (*)(int);
        using RecordCall = void (*)(void*, int);
        auto getC = reinterpret_cast<GetWord>(link3DLibrary_->Function("_tGetStatC"));
        auto putC = reinterpret_cast<PutWord>(link3DLibrary_->Function("_tPutStatC"));
        auto getA = reinterpret_cast<GetWord>(link3DLibrary_->Function("_tGetStatA"));
        auto putA = reinterpret_cast<PutWord>(link3DLibrary_->Function("_tPutStatA"));
        auto getRec = reinterpret_cast<RecordCall>(link3DLibrary_->Function("_tGetRec"));
        auto putRec = reinterpret_cast<RecordCall>(link3DLibrary_->Function("_tPutRec"));
        if (getC != nullptr && putC != nullptr && getRec != nullptr && putRec != nullptr && (getC() & 2) == 0) {
            putC(getC() | 1);
            std::uint8_t head[56] = {};
            getRec(head, 56);
            const std::int32_t code = DisplayStateRecord.Palette3D + 4 * (DayMode == 0 ? 0 : 1);
            std::memcpy(head + 52, &code, sizeof code);
            putRec(head, 56);
            putC(getC() & ~1);
        }
        if (getA != nullptr && putA != nullptr) putA(getA() | 8);
    }
    // The control keyboard's backlight follows the night colours.
    if (Options.remoteKeyboard && keyboardLibrary_) {
        using PutString = int (*)(const char*);
        if (auto put = reinterpret_cast<PutString>(keyboardLibrary_->Function("_VIZOPutString"))) {
            MonitorBacklight = DayMode == 2 ? 100 : 200;
            char text[16];
            std::snprintf(text, sizeof text, "A01,%03d", MonitorBacklight);
            put(text);
        }
    }
}

void TForm1::DispModeChange() {
    const int m = DispMode->currentIndex();
    if (m < 0) return;
    ExternalOrientation = m > 2;
    FollowRecentrePending = m > 2;
    chartFrame_->autoFollowInputs.radarSlaved = ExternalOrientation;
    // A radar-slaved entry takes the radar's range as the automatic scale at the next tick.
    Scale.radarSlaved = ExternalOrientation;
    Scale.radarRangeChanged = ExternalOrientation;
    if (ExternalOrientation) ScaleApplyPending = true;
    const OwnShipStateRecord& own = OwnShipState;
    float rotation = 0.0f;
    if (m == 1 || m == 2) {
        rotation = own.heading1;
    } else if (m >= 3) {
        const char letter = chartFrame_->radarRotationLetter;
        rotation = letter == 'N' ? 0.0f : letter == 'C' ? own.cog1 : own.heading1;
        SettingsRecord.radar_cursor2 = m == 4 ? 1 : 0;
    }
    // The view takes rotations of 0 up to 360 only.
    if (!std::isfinite(rotation)) rotation = 0.0f;
    rotation = std::fmod(rotation, 360.0f);
    if (rotation < 0.0f) rotation += 360.0f;
    ChartRotation = rotation;
    chartFrame_->dispModeEntry = m;
    ForceRecentre = true;
    // The display tick copies the requested rotation into the frame's rotation when the
    // turned picture arrives, and every follow step turns the view to it: the chosen
    // orientation holds for chart and overlays until the navigator changes it.
    chartFrame_->autoFollow.requestedRotation = rotation;
    if (IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr) {
        chartFrame_->autoFollow.viewChangePending = true;
        main->BeginUpdate();
        main->SetRotation(rotation);
        main->EndUpdate(false);
    }
    if (chart_ && chart_->IsViewInitialised(ChartViewId::Mini)) {
        chart_->BeginUpdate(ChartViewId::Mini);
        chart_->EndUpdate(ChartViewId::Mini, false);
    }
}

void TForm1::SetToolWindowShown(QWidget* window, bool shown) {
    if (window == nullptr) return;
    window->setVisible(shown);
    if (shown) window->raise();
    ArrangeFloatingPanels();
}

void TForm1::ConningBtnClick() { SetToolWindowShown(DockingForm, Down(ToolButton(QStringLiteral("ConningBtn")))); }

void TForm1::CalcBtnClick() { SetToolWindowShown(MarCalc, Down(ToolButton(QStringLiteral("CalcBtn")))); }

void TForm1::NavtexBtnClick() { SetToolWindowShown(NavtexDlg, Down(ToolButton(QStringLiteral("NavtexBtn")))); }

void TForm1::WeatherExecute() {
    QToolButton* weatherBtn = ToolButton(QStringLiteral("WeatherBtn"));
    if (Down(weatherBtn)) {
        // The weather and the radar overlay exclude each other.
        QToolButton* radarBtn = ToolButton(QStringLiteral("RadarBtn"));
        if (Down(radarBtn)) {
            radarBtn->setChecked(false);
            RadarExecute();
        }
        if (WeatherControl != nullptr) WeatherControl->SetTimeZoneOffset(-SettingsRecord.time_zone / 144.0);
        SetToolWindowShown(WeatherDlg2, true);
    } else {
        SetToolWindowShown(WeatherDlg2, false);
    }
}

void TForm1::RadarExecute() {
    if (RadarControl == nullptr) return;
    QToolButton* radarBtn = ToolButton(QStringLiteral("RadarBtn"));
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (!Down(radarBtn)) {
        RadarControl->EnableDisplay(false);
        RadarControl->Stop();
        if (main != nullptr) {
            main->BeginUpdate();
            main->EndUpdate(false);
        }
        if (RadarDlg != nullptr) RadarDlg->hide();
        pnRadar->hide();
        chartFrame_->items.radarPanelVisible = false;
        return;
    }
    QToolButton* weatherBtn = ToolButton(QStringLiteral("WeatherBtn"));
    if (Down(weatherBtn)) {
        weatherBtn->setChecked(false);
        WeatherExecute();
    }
    RadarControl->EnableDisplay(true);
    const std::string address(SettingsRecord.radarAddress,
                              strnlen(SettingsRecord.radarAddress, sizeof SettingsRecord.radarAddress));
    RadarControl->Start(main, address, SettingsRecord.radar_select, "4567");
    RadarControl->SetHeading(OwnShipState.heading1 * kDegreesToRadians);
    QPalette palette = pnRadarCol->palette();
    palette.setColor(QPalette::Window, SettingsRecord.Int1Symbols != 0 ? QColor(Qt::magenta) : QColor(Qt::green));
    pnRadarCol->setPalette(palette);
    slRadarHiLiPositionChangeUser();
    pnRadar->show();
    pnRadar->raise();
    chartFrame_->items.radarPanelVisible = true;
    ArrangeFloatingPanels();
}

void TForm1::RadarHeadingTick() {
    if (RadarControl != nullptr && Down(ToolButton(QStringLiteral("RadarBtn")))) {
        RadarControl->SetHeading(OwnShipState.heading1 * kDegreesToRadians);
    }
}

void TForm1::slRadarHiLiPositionChangeUser() {
    const int position = slRadarHiLi->value();
    SettingsRecord.radar_multicol = (SettingsRecord.Int1Symbols != 0 && position == 0) ? 1 : 0;
    SettingsRecord.radar_hicol = position == 2 ? 1 : 0;
    if (RadarControl != nullptr) {
        RadarControl->SetHighlight(SettingsRecord.radar_hicol != 0);
        RadarControl->SetMultiColour(SettingsRecord.radar_multicol != 0);
    }
    slRadarTransPositionChangeFinished();
}

void TForm1::slRadarTransPositionChangeFinished() {
    const int t = slRadarTrans->value() + 4;
    double transparency;
    if (slRadarHiLi->value() == 2) {
        SettingsRecord.radar_transp = t;
        transparency = t * 0.1;
    } else {
        SettingsRecord.radar_transp = t + 2;
        transparency = (t + 2) * 0.05;
    }
    if (RadarControl != nullptr) RadarControl->SetTransparency(transparency);
}

void TForm1::QueryExecute() {
    if (Down(ToolButton(QStringLiteral("QueryBtn")))) return;
    for (QWidget* w : std::initializer_list<QWidget*>{KV93Inspector, QueryDlg}) {
        if (w != nullptr && w->isVisible()) w->hide();
    }
    if (Down(ToolButton(QStringLiteral("TrackBtn")))) OverlayRedrawPending = true;
}

void TForm1::Arpa1Execute() {
    if (ArpaDlg != nullptr && ArpaDlg->isVisible() && SelectedTargetId >= 0 &&
        targetkind::OfArpa1(SelectedTargetKind, SelectedTargetId)) {
        ArpaDlg->hide();
    }
    SelectedTargetId = -1;
    OverlayRedrawPending = true;
}

void TForm1::Arpa2Execute() {
    if (ArpaDlg != nullptr && ArpaDlg->isVisible() && SelectedTargetId >= 0 &&
        !targetkind::OfArpa1(SelectedTargetKind, SelectedTargetId))
        ArpaDlg->hide();
    SelectedTargetId = -1;
    OverlayRedrawPending = true;
}

void TForm1::AisExecute() {
    OverlayRedrawPending = true;
    if (ArpaDlg != nullptr && ArpaDlg->isVisible() && SelectedTargetKind == 4) ArpaDlg->hide();
}

void TForm1::ToolsExecute() {
    // A "Delete" data copy left armed would delete at the next chart click: back to "In",
    // as the Data page's own "In" does.
    if (SettingsRecord.DataCopyMode == kDataCopyModeDelete && rbDataIn != nullptr) {
        rbDataIn->setChecked(true);
        rbDataInClick();
    }
    const bool shown = Down(ToolButton(QStringLiteral("ToolBtn")));
    ToolDlg->setVisible(shown);
    if (shown) {
        ToolDlgChange();
        ToolDlg->raise();
    }
    PanelsChanged = true;
}

void TForm1::ToolDlgChange() {
    // A page the language file switched off is never shown.
    if (ToolDlg->count() > 1 && ToolDlg->tabText(ToolDlg->currentIndex()) == QStringLiteral("- - - -")) {
        ToolDlg->setCurrentIndex(kPageChart);
    }
    for (const char* name : {"edDraught", "edTimeZone", "edXfact", "edWheelover"}) {
        if (QWidget* edit = FindProgramWidget(name)) edit->setFixedHeight(25);
    }
    // The report buttons follow the files recorded since the date was picked: today's
    // replay file appears with its first minute.
    if (TabLog != nullptr && ToolDlg->currentWidget() == TabLog) dtLogDateChange();
}

void TForm1::ckHideClick() {
    const bool full = ckHide->isChecked();
    const int toolBarHeight = ToolBar1->height();
    // The bar goes with its area, or it would lie over the chart's top and its north
    // arrow; a Hide box of its own at the chart's top right brings it back.
    ToolBar1->setVisible(!full);
    if (full && ckHideBar == nullptr) {
        ckHideBar = new QCheckBox(Client);
        ckHideBar->setObjectName(QStringLiteral("ckHideBar"));
        connect(ckHideBar, &QCheckBox::clicked, this, [this] {
            ckHide->setChecked(false);
            ckHideClick();
        });
    }
    if (ckHideBar != nullptr) {
        ckHideBar->setText(ckHide->text());
        ckHideBar->setToolTip(ckHide->toolTip());
        ckHideBar->setChecked(full);
        ckHideBar->setAutoFillBackground(true);
        ckHideBar->adjustSize();
        ckHideBar->setVisible(full);
    }
    const int top = full ? 0 : toolBarHeight;
    const int height = std::max(1, ScreenH() - (full ? 0 : toolBarHeight));
    MapPanel->setGeometry(0, top, MapPanel->width(), height);
    MapBox->setGeometry(0, 0, MapPanel->width(), height);
    chartFrame_->Resize(MapBox->size());
    chartFrame_->clientRect = MapBox->rect();
    if (chart_) chart_->ResizeView(ChartViewId::Main, MapBox->width(), MapBox->height());
    PlaceHideBarBox();
    ArrangeFloatingPanels();
}

void TForm1::PlaceHideBarBox() {
    if (ckHideBar == nullptr || !ckHideBar->isVisible()) return;
    // Left of the side panel, or of the compact cursor panel standing in its place.
    const int right = MainPanel->isVisible()    ? MainPanel->x()
                      : SlavePanel->isVisible() ? SlavePanel->x()
                                                : Client->width();
    ckHideBar->move(std::max(0, right - ckHideBar->width() - 4), 4);
    ckHideBar->raise();
}

void TForm1::ckHide2Click(bool withSender) {
    const bool ticked = ckHide2->isChecked();
    // The side panel stays while the banner shows something or the course deviation shows.
    if (!ticked || BannerState != 0 || WpPanel->isVisible()) {
        MainPanel->show();
        SlavePanel->hide();
    } else {
        MainPanel->hide();
        SlavePanel->show();
        SlavePanel->raise();
    }
    SlavePanel->move(SlavePanel->x(), MapPanel->y());
    PlaceHideBarBox();
    if (withSender) {
        const int width = std::max(1, ticked ? ScreenW() : ScreenW() - MainPanel->width());
        MapPanel->resize(width, MapPanel->height());
    }
    MapBox->setGeometry(0, 0, MapPanel->width(), MapPanel->height());
    chartFrame_->Resize(MapBox->size());
    chartFrame_->clientRect = MapBox->rect();
    if (chart_) chart_->ResizeView(ChartViewId::Main, MapBox->width(), MapBox->height());
    if (withSender) {
        if (IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr) {
            main->BeginUpdate();
            main->EndUpdate(false);
        }
    }
    ArrangeFloatingPanels();
}

void TForm1::NoticeClick() { AcknowledgeAlarm(false, false, 0); }

void TForm1::btnAlertClick() {
    if (btnAlert->isChecked()) {
        if (AlarmList != nullptr) {
            AlarmList->show();
            AlarmList->raise();
        }
    } else {
        if (AlarmList != nullptr) AlarmList->hide();
        if (AlarmDlg != nullptr) AlarmDlg->hide();
    }
    ArrangeFloatingPanels();
}

void TForm1::GpsPanelClick() {
    // A click on the sensor readouts brings back own-ship following.
    if (OwnShipState.sog1 > 1.0f && !Down(ToolButton(QStringLiteral("AutoBtn")))) AutoPressPending = true;
}

bool TForm1::FormCloseQuery() {
    if (CloseRequested) ExitExecute(nullptr);
    return true;
}
