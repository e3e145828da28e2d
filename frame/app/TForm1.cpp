// Main window: construction, controls, tool bar width, floating panel layout, timers
// and the hand-over of chart view events.
#include "frame/app/TForm1.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainChartWindowHost.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/WindowsInSight.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/ReadoutName.h"
#include "platform/widgets/TextCursorColour.h"
#include "platform/win/Trace.h"
#include "sensors/MonitorOutput.h"
#include "sensors/NetworkInput.h"

std::function<void()> TForm1::ApplySettingsFaultHook;

namespace {

// On the narrower screens the tool-bar words are set smaller (down to 6 pt) rather than
// shortened with dots; 8 px stay for each button's frame. All words take the one size at
// which the longest fits its button, so no word reads smaller than its neighbours.
void FitToolWords(const std::vector<QToolButton*>& buttons, const std::function<bool(QToolButton*)>& onBar) {
    if (buttons.empty()) return;
    QToolButton* first = buttons.front();
    QFont font = first->parentWidget() != nullptr ? first->parentWidget()->font() : first->font();
    const auto tooWide = [&font, &onBar](QToolButton* button) {
        return onBar(button) && button->toolButtonStyle() != Qt::ToolButtonIconOnly &&
               QFontMetrics(font).horizontalAdvance(button->text()) > button->width() - 8;
    };
    while (font.pointSizeF() > 6.0 && std::any_of(buttons.begin(), buttons.end(), tooWide)) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
    }
    for (QToolButton* button : buttons) button->setFont(font);
}

// Tool-bar buttons in their order on the bar. ToolBtn shows only on narrow screens.
// Each button's picture among the main tool bar's masters and the short word shown under
// it where the bar is wide enough. AutoBtn's picture switches between the relative- and
// true-motion pictures (see AutoBtnMouseDown).
struct ToolBarButton {
    const char* name;
    int picture;
    const char* word;
};
constexpr ToolBarButton kToolBarButtons[] = {
    {"AutoBtn", 16, "Auto"},      {"ZoomInBtn", 0, "Zoom in"},   {"ZoomOutBtn", 1, "Zoom out"},
    {"QueryBtn", 2, "Query"},     {"RouteBtn", 3, "Route"},      {"SymbolBtn", 4, "Symbol"},
    {"SymbSelBtn", 5, "Symbols"}, {"TrackBtn", 6, "Track"},      {"EventMarkBtn", 7, "Event"},
    {"BearingBtn", 8, "Bearing"}, {"AisBtn", 9, "AIS"},          {"Arpa1Btn", 10, "Radar 1"},
    {"Arpa2Btn", 11, "Radar 2"},  {"RadarBtn", 12, "Overlay"},   {"WeatherBtn", 13, "Weather"},
    {"NavtexBtn", 14, "Navtex"},  {"ConningBtn", 15, "Conning"}, {"CalcBtn", 17, "Calc"},
    {"Show2DBtn", 18, "Std"},     {"Show3DBtn", 19, "User"},     {"ToolBtn", 20, "Tools"},
    {"OffToolBtn", 21, "Exit"},
};
// Below this screen width the bar shows pictures only.
constexpr int kToolBarWordsMinWidth = 1280;

// The compact cursor panel takes the side panel's place at the right edge, above the right
// column: at the left edge it lay over the route, symbol and line bars.
void PlaceAtTheSide(QWidget* slavePanel, const QWidget* mainPanel) {
    if (slavePanel == nullptr || mainPanel == nullptr) return;
    slavePanel->move(mainPanel->x() + mainPanel->width() - slavePanel->width(), slavePanel->y());
}

}  // namespace

TForm1::TForm1(QWidget* owner) : QMainWindow(owner) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zavivu ECS"));
    Form1 = this;
    chartFrame_ = std::make_unique<ChartFrame>();
    BuildControls();
    InstallChartMouse();
    // Area selection covers the whole world until the operator chooses one.
    AreaRectangles[0] = AreaRectangle{};
    AreaRectangles[1] = AreaRectangle{};
    SplashProgress("Main form");
    StartupComplete = false;
    if (frmSplash != nullptr) {
        resize(frmSplash->size());
    } else {
        resize(1024, 768);
    }
    // The chart picture covers these completely: no background erase before painting.
    for (QWidget* w : {static_cast<QWidget*>(this), MapPanel, MiniPanel, ServPanel, MapBox, MiniBox, ServBox}) {
        w->setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    QToolTip::setFont(QFont(QStringLiteral("Haettenschweiler"), 14));

    const int messagePeriods[5] = {100, 200, 1000, 10000, 5000};
    for (int i = 0; i < 5; ++i) {
        messageTimers_[static_cast<std::size_t>(i)] = new QTimer(this);
        messageTimers_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("iTimers1Timer%1").arg(i + 1));
        messageTimers_[static_cast<std::size_t>(i)]->setInterval(messagePeriods[i]);
    }
    const int threadPeriods[2] = {25, 200};
    for (int i = 0; i < 2; ++i) {
        threadTimers_[static_cast<std::size_t>(i)] = new QTimer(this);
        threadTimers_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("iThreadTimers1Timer%1").arg(i + 1));
        threadTimers_[static_cast<std::size_t>(i)]->setInterval(threadPeriods[i]);
        threadTimers_[static_cast<std::size_t>(i)]->setTimerType(Qt::PreciseTimer);
    }
    connect(messageTimers_[0], &QTimer::timeout, this, [this] { iTimers1Timer1(); });
    connect(messageTimers_[1], &QTimer::timeout, this, &TForm1::iTimers1Timer2);
    connect(messageTimers_[2], &QTimer::timeout, this, [this] { iTimers1Timer3(); });
    connect(messageTimers_[3], &QTimer::timeout, this, [this] { iTimers1Timer4(); });
    connect(messageTimers_[4], &QTimer::timeout, this, &TForm1::iTimers1Timer5);
    connect(threadTimers_[0], &QTimer::timeout, this, &TForm1::iThreadTimers1Timer1);
    connect(threadTimers_[1], &QTimer::timeout, this, [this] { iThreadTimers1Timer2(); });
    // Only the 1 s start-up and supervision timer runs until the settings are applied.
    messageTimers_[2]->start();

    SplashProgress("Aux. forms");
    // No settings loaded yet: saving refuses while the MMSI holds this marker.
    SettingsRecord.mmsi = MmsiNotLoadedMarker;
    ExitToDesktop = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        SetScreenSize(screen->size().width(), screen->size().height());
    // The chart information windows reach this window and its chart view through it.
    SetChartWindowHost(std::make_unique<MainChartWindowHost>(*this));
    BuildKeyboardInput();
    CreateAlarmWindowServices();
    SendMonitorCommand = [](int command) { ::SendMonitorCommand(command); };
    ConnectAlarmOutputs();
    ConnectDockingWindow();
    ConnectAutopilotPanel();
    ConnectChartLibrary();
    // No window of the program covers the alarm windows, the side panel or the banner.
    new WindowsInSight(this);
    // A text cursor Qt draws by inverting would glare white on the night palette.
    new platform::TextCursorColour(this);
    platform::Trace("<TForm1::TForm1> Main window created");
}

QWidget* TForm1::MakePanel(const char* name, QWidget* parent, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->resize(width, height);
    panel->setAutoFillBackground(true);
    return panel;
}

void TForm1::BuildControls() {
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    MapPanel = new QWidget(Client);
    MapPanel->setObjectName(QStringLiteral("MapPanel"));
    // The chart paint box shows the frame bitmap: the main view's picture with the overlays.
    MapBox = new ChartPaintBox(*chartFrame_, MapPanel);
    MapBox->setObjectName(QStringLiteral("MapBox"));
    chartFrame_->SetPaintBox(MapBox);
    chartFrame_->SetFrameLock(&frameLock_);
    // The static layer over each chart picture, and the frame items of other subsystems.
    chartFrame_->SetStaticLayer([this](QPainter& painter) { DrawStaticLayer(painter); },
                                [this] { return StaticLayerNeeded(); });
    frameItems_ = std::make_unique<MainFrameItems>(*this);
    Scale.hooks.clearLightSelections = [this] { static_cast<MainFrameItems&>(*frameItems_).Lights.ClearSelections(); };
    chartFrame_->SetHooks(frameItems_.get());

    // Seconds of a chart picture that takes long, in the chart's top left corner.
    pnChartTimer = new QLabel(MapPanel);
    pnChartTimer->setObjectName(QStringLiteral("pnChartTimer"));
    pnChartTimer->setGeometry(8, 8, 48, 24);
    pnChartTimer->setAlignment(Qt::AlignCenter);
    pnChartTimer->setAutoFillBackground(true);
    pnChartTimer->hide();

    BuildToolBar();

    MainPanel = MakePanel("MainPanel", Client, 260, 600);
    MiniPanel = new QWidget(MainPanel);
    MiniPanel->setObjectName(QStringLiteral("MiniPanel"));
    MiniPanel->setGeometry(4, 4, 252, 200);
    // The mini map shows the mini-map view's picture, scaled to the box.
    auto* miniBox = new QLabel(MiniPanel);
    miniBox->setScaledContents(true);
    MiniBox = miniBox;
    MiniBox->setObjectName(QStringLiteral("MiniBox"));
    MiniBox->setGeometry(0, 0, 252, 200);
    cklDataSet = new QListWidget(MainPanel);
    cklDataSet->setObjectName(QStringLiteral("cklDataSet"));
    cklDataSet->setGeometry(4, 210, 252, 54);
    cklDataSet->hide();
    lbFiles = new QListWidget(MainPanel);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setGeometry(4, 270, 252, 100);
    lbFiles->hide();
    txAlarms = new QLabel(QStringLiteral("0"), MainPanel);
    txAlarms->setObjectName(QStringLiteral("txAlarms"));
    txAlarms->setGeometry(46, 4, 68, 20);
    txCautions = new QLabel(QStringLiteral("0"), MainPanel);
    txCautions->setObjectName(QStringLiteral("txCautions"));
    txCautions->setGeometry(116, 4, 68, 20);
    txMessages = new QLabel(QStringLiteral("0"), MainPanel);
    txMessages->setObjectName(QStringLiteral("txMessages"));
    txMessages->setGeometry(186, 4, 68, 20);
    struct Readout {
        QLabel** label;
        const char* name;
        int x, y, w;
    };
    const Readout readouts[] = {
        {&txLat, "txLat", 4, 34, 124},       {&txLon, "txLon", 130, 34, 126},   {&txCOG, "txCOG", 4, 56, 80},
        {&txCOGref, "txCOGref", 86, 56, 40}, {&txSOG, "txSOG", 130, 56, 80},    {&txSOGref, "txSOGref", 212, 56, 44},
        {&txHDT, "txHDT", 4, 78, 80},        {&txSTW, "txSTW", 130, 78, 80},    {&txDpt, "txDpt", 0, 0, 80},
        {&txGPS, "txGPS", 130, 100, 50},     {&txSats, "txSats", 182, 100, 74},
    };
    // The depth readout and the tide button share a panel with one hint.
    DepthPanel = new QWidget(MainPanel);
    DepthPanel->setObjectName(QStringLiteral("DepthPanel"));
    DepthPanel->setGeometry(4, 100, 124, 22);
    for (const Readout& r : readouts) {
        *r.label = new QLabel(QStringLiteral("---"), r.label == &txDpt ? DepthPanel : MainPanel);
        (*r.label)->setObjectName(QString::fromUtf8(r.name));
        // Fixed size: the readouts change every second on the display tick, and a label
        // whose size may follow its text asks its parent for a new layout on every change.
        (*r.label)->move(r.x, r.y);
        (*r.label)->setFixedSize(r.w, 20);
    }

    // Each own-ship readout carries its name and unit at its left edge.
    const std::pair<QLabel*, std::array<const char*, 2>> readoutNames[] = {
        {txCOG, {"lbCOG", "COG"}},    {txSOG, {"lbSOG", "SOG kn"}},  {txHDT, {"lbHDT", "HDG"}},
        {txSTW, {"lbSTW", "STW kn"}}, {txDpt, {"lbDpt", "Depth m"}},
    };
    for (const auto& [readout, name] : readoutNames) NameReadout(readout, name[0], QString::fromUtf8(name[1]));

    // The scale panel and the scale-level buttons under the readouts.
    ZoomPanel = new QLabel(MainPanel);
    ZoomPanel->setObjectName(QStringLiteral("ZoomPanel"));
    ZoomPanel->setAlignment(Qt::AlignCenter);
    ZoomPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ZoomPanel->setAutoFillBackground(true);
    ZoomPanel->move(4, 124);
    ZoomPanel->setFixedSize(124, 22);
    btnAlert = new QToolButton(MainPanel);
    btnAlert->setObjectName(QStringLiteral("btnAlert"));
    btnAlert->setText(QStringLiteral("Alarms"));
    btnAlert->setCheckable(true);
    btnAlert->setEnabled(false);
    btnAlert->setGeometry(182, 124, 74, 22);
    txAlert = new QLabel(QStringLiteral("Alert"), MainPanel);
    txAlert->setObjectName(QStringLiteral("txAlert"));
    // The caption of the alarm counts in the row above.
    txAlert->setGeometry(4, 4, 40, 20);
    for (int level = 0; level < kScaleLevelCount; ++level) {
        const ScaleLevelButton& def = ScaleLevelButtons[static_cast<std::size_t>(level)];
        auto* button = new QToolButton(MainPanel);
        button->setObjectName(QString::fromUtf8(def.objectName));
        button->setText(QString::fromUtf8(def.caption));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setEnabled(false);
        button->setGeometry(4 + (level % 4) * 63, 150 + (level / 4) * 24, 62, 22);
        LevelButtons[static_cast<std::size_t>(level)] = button;
    }
    WindPanel = new QWidget(MainPanel);
    WindPanel->setObjectName(QStringLiteral("WindPanel"));
    WindPanel->setGeometry(4, 200, 252, 22);
    txWndSpd = new QLabel(QStringLiteral("---"), WindPanel);
    txWndSpd->setObjectName(QStringLiteral("txWndSpd"));
    txWndSpd->setGeometry(0, 0, 124, 20);
    txWndDir = new QLabel(QStringLiteral("---"), WindPanel);
    txWndDir->setObjectName(QStringLiteral("txWndDir"));
    txWndDir->setGeometry(126, 0, 126, 20);
    WindPanel->hide();

    // The server view draws off screen only: its panel is never shown.
    ServPanel = new QWidget(this);
    ServPanel->setObjectName(QStringLiteral("ServPanel"));
    ServPanel->setGeometry(0, 0, 640, 480);
    ServPanel->hide();
    ServBox = new QWidget(ServPanel);
    ServBox->setObjectName(QStringLiteral("ServBox"));
    ServBox->setGeometry(0, 0, 640, 480);

    SlavePanel = MakePanel("SlavePanel", Client, 200, 120);
    SlavePanel->hide();
    OffsetPanel = MakePanel("OffsetPanel", Client, 200, 60);
    OffsetPanel->hide();
    pnDR = MakePanel("pnDR", Client, 200, 60);
    const struct {
        QLabel** label;
        const char* name;
        int x, y, w;
    } drLabels[] = {{&txDRcrs, "txDRcrs", 4, 4, 60}, {&txDRspd, "txDRspd", 4, 30, 60}};
    for (const auto& l : drLabels) {
        *l.label = new QLabel(pnDR);
        (*l.label)->setObjectName(QString::fromUtf8(l.name));
        (*l.label)->setGeometry(l.x, l.y, l.w, 25);
    }
    pnDR->hide();
    EtaPanel = MakePanel("EtaPanel", Client, 200, 60);
    {
        // The caption says what the time beside it is; both take the panel's colours.
        auto* caption = new QLabel(QStringLiteral("ETA"), EtaPanel);
        caption->setObjectName(QStringLiteral("txEtaCaption"));
        caption->setTextFormat(Qt::PlainText);
        caption->setGeometry(6, 18, 60, 24);
        EtaReadout();
    }
    EtaPanel->hide();
    pnVRM1 = MakePanel("pnVRM1", Client, 160, 40);
    pnVRM1->hide();
    pnVRM2 = MakePanel("pnVRM2", Client, 160, 40);
    pnVRM2->hide();
    pnRadar = MakePanel("pnRadar", Client, 200, 134);
    pnRadar->hide();
    pnEBL1 = MakePanel("pnEBL1", Client, 160, 40);
    pnEBL1->hide();
    pnEBL2 = MakePanel("pnEBL2", Client, 160, 40);
    pnEBL2->hide();
    AlarmOffPanel = MakePanel("AlarmOffPanel", Client, 200, 40);
    AlarmOffPanel->hide();
    WpErrPanel = MakePanel("WpErrPanel", Client, 200, 40);
    {
        auto* text = new QLabel(QStringLiteral("Invalid turn !"), WpErrPanel);
        text->setObjectName(QStringLiteral("lbWpErr"));
        text->setAlignment(Qt::AlignCenter);
        text->setGeometry(0, 0, 200, 40);
    }
    WpErrPanel->hide();
    ServiceModePanel = MakePanel("ServiceModePanel", Client, 200, 40);
    ServiceModePanel->hide();
    WpPanel = MakePanel("WpPanel", Client, 260, 80);
    WpPanel->hide();
    SymbBar = MakePanel("SymbBar", Client, 90, 500);
    SymbBar->hide();
    LineBar = MakePanel("LineBar", Client, 90, 300);
    LineBar->hide();
    RouteBar = MakePanel("RouteBar", Client, 90, 400);
    RouteBar->hide();
    Notice = new QLabel(Client);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setAlignment(Qt::AlignCenter);
    Notice->resize(400, 40);
    Notice->hide();
    BuildSidePanels();
    BuildViewControls();
    BuildDrawingBars();
    BuildToolPages();
}

void TForm1::BuildToolBar() {
    ToolBar1 = new QToolBar(Client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    // The bar lies over the chart client, which is dark: without its own background the
    // raised-on-hover buttons would draw their button-text colour on the chart's black.
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setIconSize(QSize(32, 32));
    for (const ToolBarButton& entry : kToolBarButtons) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromUtf8(entry.name));
        button->setText(QString::fromUtf8(entry.word));
        button->setProperty("imageIndex", entry.picture);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBarActions_[button] = ToolBar1->addWidget(button);
        toolButtons_.push_back(button);
    }
    ShowToolBarItem(ToolButton(QStringLiteral("ToolBtn")), false);
    // The language files leave this button's hint as it is built in: the keyboard help's
    // line for key 1 reads it in every language.
    ToolButton(QStringLiteral("Show2DBtn"))->setToolTip(QStringLiteral("2D chart or 3D view"));
    // Auto stays down while the chart follows the own ship; it is enabled by the first
    // position data.
    if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"))) {
        autoBtn->setCheckable(true);
        autoBtn->setEnabled(false);
        connect(autoBtn, &QToolButton::clicked, this, [this] { AutoExecute(); });
    }
    connect(ToolButton(QStringLiteral("OffToolBtn")), &QToolButton::clicked, this,
            [this] { ExitExecute(ToolButton(QStringLiteral("OffToolBtn"))); });
    Daylight = new QComboBox(ToolBar1);
    Daylight->setObjectName(QStringLiteral("Daylight"));
    Daylight->addItems({QStringLiteral("Day"), QStringLiteral("Dusk"), QStringLiteral("Night")});
    toolBarActions_[Daylight] = ToolBar1->addWidget(Daylight);
    connect(Daylight, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DaylightChange(); });
    DispMode = new QComboBox(ToolBar1);
    DispMode->setObjectName(QStringLiteral("DispMode"));
    DispMode->addItems({QStringLiteral("North up"), QStringLiteral("Course up"), QStringLiteral("Head up")});
    toolBarActions_[DispMode] = ToolBar1->addWidget(DispMode);
    ckHide = new QCheckBox(QStringLiteral("Hide"), ToolBar1);
    ckHide->setObjectName(QStringLiteral("ckHide"));
    toolBarActions_[ckHide] = ToolBar1->addWidget(ckHide);
    tbSeparator = new QWidget(ToolBar1);
    tbSeparator->setObjectName(QStringLiteral("tbSeparator"));
    toolBarActions_[tbSeparator] = ToolBar1->addWidget(tbSeparator);
}

bool TForm1::ToolBarItemShown(const QWidget* item) const {
    const auto it = toolBarActions_.find(item);
    return it != toolBarActions_.end() && it->second->isVisible();
}

void TForm1::ShowToolBarItem(QWidget* item, bool shown) {
    const auto it = toolBarActions_.find(item);
    if (it != toolBarActions_.end()) it->second->setVisible(shown);
}

QToolButton* TForm1::ToolButton(const QString& name) const {
    for (QToolButton* b : toolButtons_) {
        if (b->objectName() == name) return b;
    }
    return nullptr;
}

void TForm1::SetScreenSize(int width, int height) {
    screenW_ = width;
    screenH_ = height;
    ScreenWidth = width;
    ScreenHeight = height;
}

QTimer* TForm1::MessageTimer(int n) const {
    return (n >= 1 && n <= 5) ? messageTimers_[static_cast<std::size_t>(n - 1)] : nullptr;
}

QTimer* TForm1::ThreadTimer(int n) const {
    return (n >= 1 && n <= 2) ? threadTimers_[static_cast<std::size_t>(n - 1)] : nullptr;
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOutClient();
}

void TForm1::LayOutClient() {
    const int toolBarHeight = ToolBar1->isVisible() ? ToolBar1->sizeHint().height() : 0;
    ToolBar1->setGeometry(0, 0, Client->width(), ToolBar1->sizeHint().height());
    const bool full = ckHide->isChecked();
    MapPanel->setGeometry(0, full ? 0 : toolBarHeight, Client->width(), Client->height() - (full ? 0 : toolBarHeight));
    MapBox->setGeometry(0, 0, MapPanel->width(), MapPanel->height());
    // The frame and the main view follow the paint box's size; the next picture fills it.
    chartFrame_->Resize(MapBox->size());
    chartFrame_->clientRect = MapBox->rect();
    if (chart_) chart_->ResizeView(ChartViewId::Main, MapBox->width(), MapBox->height());
    MainPanel->move(Client->width() - MainPanel->width(), toolBarHeight);
    PlaceAtTheSide(SlavePanel, MainPanel);
    // The alarm banner closes the side panel at the bottom of the window.
    Notice->setGeometry(MainPanel->x(), Client->height() - Notice->height(), MainPanel->width(), Notice->height());
    Notice->raise();
    PlaceWpPanel();
    PlaceHideBarBox();
}

void TForm1::PlaceWpPanel() {
    // The way-point panel closes the side panel just above the banner, or takes its place
    // while it is hidden; the tool pages and the mini map end on it.
    if (WpPanel == nullptr || Notice == nullptr || MainPanel == nullptr) return;
    int wpTop = Notice->y() - WpPanel->height() - 2;
    if (Notice->isHidden()) wpTop += Notice->height();
    WpPanel->setGeometry(MainPanel->x(), wpTop, MainPanel->width(), WpPanel->height());
    WpPanel->raise();
}

QRect TForm1::ChartPanelArea() const {
    if (MapBox == nullptr) return {};
    QRect area(MapBox->mapToGlobal(QPoint(0, 0)), MapBox->size());
    // The side panel, the monitoring box and the banner lie over the chart's right edge.
    for (const QWidget* side : {MainPanel, static_cast<QWidget*>(Notice), WpPanel}) {
        if (side == nullptr || !side->isVisible()) continue;
        const int sideLeft = side->mapToGlobal(QPoint(0, 0)).x();
        if (sideLeft > area.left()) area.setRight(std::min(area.right(), sideLeft - 1));
    }
    return area;
}

void TForm1::FitToolBarToScreen() {
    const int w = screenW_;
    const int h = screenH_;
    // Every button the bar shows now counts, also one shown since the last fit (the radar
    // target button after a simulated target): a stale count pushed the orientation box
    // and Hide off the bar.
    ToolButtonCount = static_cast<int>(std::count_if(toolButtons_.begin(), toolButtons_.end(),
                                                     [this](QToolButton* b) { return ToolBarItemShown(b); }));
    int reserve = 259;
    if (w <= 1279) {
        for (const char* name : {"ConningBtn", "EventMarkBtn"}) {
            QToolButton* b = ToolButton(QString::fromUtf8(name));
            if (b != nullptr && ToolBarItemShown(b)) {
                ShowToolBarItem(b, false);
                --ToolButtonCount;
            }
        }
        reserve = 233;
        if (h <= 600) {
            ckHide->setChecked(true);
            ShowToolBarItem(ckHide, false);
            reserve = 176;
        }
    }
    // The colour and orientation boxes are as wide as their longest entry in the language
    // in use ("Skumring" was cut to "Skum", "North up" to "Nortl"), on a narrow screen at
    // least 55 pixels: the language switch renames their entries quietly, so their own
    // size hint does not follow.
    for (QComboBox* box : {Daylight, DispMode}) {
        const QFontMetrics metrics(box->font());
        int widest = 0;
        for (int i = 0; i < box->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        option.frame = box->hasFrame();
        const int fitted =
            box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), box).width();
        box->setFixedWidth(w <= 1279 ? std::max(55, fitted) : fitted);
    }
    ToolBarReserve = reserve;
    // Where the face in use makes the boxes, Hide and the bar's spacing wider than the
    // reserve, the buttons give up the difference: nothing may fall off the bar's end.
    const int need = std::max(reserve, ToolBarFixedWidth());
    ToolButtonWidth = ToolButtonCount > 0 ? (w - need) / ToolButtonCount : 0;
    for (QToolButton* b : toolButtons_) b->setFixedWidth(std::max(ToolButtonWidth, 1));
    FitToolWords(toolButtons_, [this](QToolButton* b) { return ToolBarItemShown(b); });
    tbSeparator->setFixedWidth(std::max(1, w - (ToolButtonWidth * ToolButtonCount + need)));
}

int TForm1::ToolBarFixedWidth() const {
    QStyle* style = ToolBar1->style();
    const int margin = style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, ToolBar1) +
                       style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, ToolBar1);
    const QMargins contents = ToolBar1->contentsMargins();
    const int spacing = std::max(0, ToolBar1->layout()->spacing());
    int items = ToolButtonCount + 1;  // the separator, at least 1 pixel wide
    // The bar lays out an item other than its last only with room left for its overflow
    // arrow after it: without that room the last boxes go behind the arrow.
    const int overflowArrow = style->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, ToolBar1);
    int width = 2 * margin + contents.left() + contents.right() + 1 + overflowArrow;
    for (const QWidget* item :
         {static_cast<QWidget*>(Daylight), static_cast<QWidget*>(DispMode), static_cast<QWidget*>(ckHide)}) {
        if (!ToolBarItemShown(item)) continue;
        width += std::clamp(item->sizeHint().width(), item->minimumWidth(), item->maximumWidth());
        ++items;
    }
    return width + spacing * (items - 1);
}

void TForm1::ArrangeFloatingPanels() {
    // Before the settings are applied the panels have no sizes worth laying out.
    if (!messageTimers_[0]->isActive()) return;
    const int w = screenW_;
    const int h = screenH_;
    auto shown = [](const QWidget* x) { return x != nullptr && x->isVisible(); };
    auto setTop = [](QWidget* x, int top) {
        if (x != nullptr) x->move(x->x(), top);
    };
    auto setLeft = [](QWidget* x, int left) {
        if (x != nullptr) x->move(left, x->y());
    };

    const int t = shown(ToolBar1) ? ToolBar1->height() : 0;
    for (QWidget* x : std::initializer_list<QWidget*>{PositionDlg, ArpaDlg, SarDlg, DbObj, CRoutesDlg, RouteBar,
                                                      SymbBar, LineBar, MainPanel, SlavePanel}) {
        setTop(x, t);
    }
    MainPanel->resize(MainPanel->width(), h - t);
    PlaceAtTheSide(SlavePanel, MainPanel);
    PanelsChanged = true;

    const int y = t + (shown(SlavePanel) ? SlavePanel->height() : 0);
    setTop(OffsetPanel, y);
    setTop(pnDR, OffsetPanel->y() + (shown(OffsetPanel) ? OffsetPanel->height() : 0));
    setTop(EtaPanel, pnDR->y() + (shown(pnDR) ? pnDR->height() : 0));

    const int l1 = (shown(RouteBar) || shown(SymbBar) || shown(LineBar)) ? RouteBar->width() : 0;
    for (QWidget* x : std::initializer_list<QWidget*>{PositionDlg, ArpaDlg, SarDlg, DbObj, CRoutesDlg}) setLeft(x, l1);
    if (CRoutesDlg != nullptr) {
        // Keep the route draft inside the chart area.
        const int right = w - (shown(MainPanel) ? MainPanel->width() : 0);
        if (CRoutesDlg->x() + CRoutesDlg->width() > right)
            setLeft(CRoutesDlg, std::max(0, right - CRoutesDlg->width()));
    }

    int l2;
    if (shown(DockingForm)) {
        l2 = DockingForm->width() - 10;
    } else if (h >= 1200 || !shown(SymbBar)) {
        l2 = 0;
    } else {
        l2 = l1;
    }
    // The object information window opened while a route is drawn stands where it was put,
    // clear of the route.
    QWidget* const queryAtBottom = QueryDlg != nullptr && !QueryDlg->StandsClearOfRoute() ? QueryDlg : nullptr;
    for (QWidget* x : std::initializer_list<QWidget*>{KV93Inspector, queryAtBottom, WpDlg, NavtexDlg, WeatherDlg2,
                                                      TideWin, pnRadar, pnEBL1, pnEBL2}) {
        setLeft(x, l2);
    }

    int r = shown(MainPanel) ? MainPanel->x() : w;
    for (QWidget* x : {OffsetPanel, pnDR, EtaPanel}) setLeft(x, r - x->width());
    if (shown(APForm)) r -= APForm->width();
    setLeft(APForm, r);
    for (QWidget* x : {pnVRM1, pnVRM2}) setLeft(x, r - x->width());

    // The wide windows reach from their left edge to the right edge and no further, their
    // frames counted: right of the docking window or the symbol bar they are narrower by
    // that much, or they would run over the side panel.
    const int offset = MainPanel->mapToGlobal(QPoint(0, 0)).x() - MainPanel->x();
    const auto reachRight = [&](QWidget* x) {
        // A floating window was placed on the screen at l2, a child panel in this window.
        const int left = x->isWindow() ? l2 : l2 + offset;
        const int frame = x->frameGeometry().width() - x->width();
        x->resize(std::max(1, r + offset - left - frame), x->height());
    };
    for (QWidget* x : std::initializer_list<QWidget*>{KV93Inspector, queryAtBottom, WpDlg, NavtexDlg}) {
        if (x != nullptr) reachRight(x);
    }
    // The weather panel is as wide as the chart only in its Timeline layout.
    if (shown(WeatherDlg2) && WeatherDlg2->FTimelineShown) reachRight(WeatherDlg2);
    if ((shown(AlarmDlg) || shown(AlarmList)) && KV93Inspector != nullptr && AlarmDlg != nullptr) {
        KV93Inspector->resize(KV93Inspector->width() - AlarmDlg->width(), KV93Inspector->height());
    }

    int b = h;
    for (QWidget* x : std::initializer_list<QWidget*>{queryAtBottom, KV93Inspector, WpDlg, NavtexDlg, WeatherDlg2}) {
        // The compact weather panel leaves the bottom stacks where they are.
        if (x == WeatherDlg2 && shown(x) && !WeatherDlg2->AnyPageButtonDown()) continue;
        if (shown(x)) {
            b = h - x->height();
            break;
        }
    }

    int g = b;
    if (shown(TideWin)) {
        g = b - TideWin->height();
        setTop(TideWin, g);
    }
    for (QWidget* x : {pnEBL2, pnEBL1}) {
        if (shown(x)) {
            g -= x->height();
            setTop(x, g);
        }
    }
    setTop(pnRadar, g - pnRadar->height());

    for (QWidget* x : {pnVRM2, pnVRM1, AlarmOffPanel, WpErrPanel}) {
        if (shown(x)) {
            b -= x->height();
            setTop(x, b);
        }
    }
    if (shown(ServiceModePanel)) setTop(ServiceModePanel, b - ServiceModePanel->height());
}

void TForm1::FitReadoutNames() {
    // The side panel's and the monitoring box's readouts.
    ::FitReadoutNames(this);
}

void TForm1::ToolImagesRecoloured() {
    if (screenW_ < 1280) {
        ShowToolBarItem(ToolButton(QStringLiteral("ToolBtn")), true);
    }
    for (QToolButton* button : toolButtons_) ShowToolBarPicture(button, button->property("imageIndex").toInt());
    // Pictures and words make the bar taller than its words alone: the chart and the side
    // panel move down to make room.
    if (ToolBar1->sizeHint().height() != ToolBar1->height()) LayOutClient();
    ToolBar1->update();
}

void TForm1::ShowToolBarPicture(QToolButton* button, int picture) {
    if (button == nullptr) return;
    button->setProperty("imageIndex", picture);
    const std::vector<QImage>& shown = ToolImageSets[1].shown;
    if (picture < 0 || picture >= static_cast<int>(shown.size()) || shown[static_cast<std::size_t>(picture)].isNull()) {
        // No picture read: the word alone still names the button.
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    button->setIcon(QIcon(QPixmap::fromImage(shown[static_cast<std::size_t>(picture)])));
    button->setToolButtonStyle(screenW_ >= kToolBarWordsMinWidth ? Qt::ToolButtonTextUnderIcon
                                                                 : Qt::ToolButtonIconOnly);
    FitToolWords(toolButtons_, [this](QToolButton* b) { return ToolBarItemShown(b); });
}

void TForm1::ApplyAlarmCounterColours(const AlarmCounterColours& colours) {
    const auto set = [](QWidget* widget, const QColor& background, std::optional<QColor> text) {
        if (widget == nullptr) return;
        QPalette p = widget->palette();
        p.setColor(QPalette::Window, background);
        if (text) p.setColor(QPalette::WindowText, *text);
        widget->setAutoFillBackground(true);
        widget->setPalette(p);
    };
    // Bold digits: thin ones on the coloured fields read as another colour.
    for (QLabel* counter : {txAlarms, txCautions, txMessages}) {
        if (counter == nullptr) continue;
        QFont font = counter->font();
        font.setBold(true);
        counter->setFont(font);
    }
    set(txAlarms, colours.alarmsBackground, colours.alarmsText);
    set(txCautions, colours.cautionsBackground, colours.cautionsText);
    set(txMessages, colours.messagesBackground, colours.messagesText);
    set(AlarmOffPanel, colours.alarmOffBackground, colours.alarmOffText);
}

void TForm1::ApplyRecolouredToolImages(const ToolImagesRecolouring& recolouring) {
    if (recolouring.mainToolBar) ToolImagesRecoloured();
    for (const SchemeCursor& c : recolouring.cursors) SetSchemeCursor(c.number, c.cursor);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the window runs the ordered exit, which ends the event loop itself.
    if (!Exiting) {
        event->ignore();
        CloseRequested = true;
        FormCloseQuery();
        return;
    }
    event->accept();
}
