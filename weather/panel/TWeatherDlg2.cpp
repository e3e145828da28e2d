// The weather panel's frame: the form, the option buttons and their pages' sizes, the
// message page, showing and hiding, and the status shown on every show and after loads.
#include "weather/panel/TWeatherDlg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/weatherengine/WeatherLegendLayout.h"
#include "platform/widgets/WeatherGraph.h"
#include "weather/panel/PanelRoom.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

using weatherdata::LoadErrorText;
using weatherdata::PanelText;

namespace {

// A button of the crowded options bar: the bar may narrow it down to its caption and a
// small margin, below the style's usual padding and minimum width.
template <class Button>
class CompactButton : public Button {
public:
    using Button::Button;
    QSize minimumSizeHint() const override {
        constexpr int kMargin = 14;  // pixels beside the caption, both sides together
        return {this->fontMetrics().horizontalAdvance(this->text()) + kMargin, Button::minimumSizeHint().height()};
    }
};

QToolButton* OptionButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new CompactButton<QToolButton>(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    b->setAutoExclusive(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

TWeatherDlg2::TWeatherDlg2(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TWeatherDlg2"));
    setWindowTitle(QStringLiteral("Weather"));
    // A free condensed face in place of the product's narrow display font.
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setPixelSize(19);
    setFont(f);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen_ = s->size();
    BuildForm();
    // The system window colour (the palette's base; its window role is the button face) with
    // 25 off each channel, at least 0.
    const QColor window = palette().color(QPalette::Base);
    FChartValueColor = QColor(Qt::green);
    FAlarmTextColor = QColor(Qt::red);
    FAlarmRowColor =
        QColor(std::max(0, window.red() - 25), std::max(0, window.green() - 25), std::max(0, window.blue() - 25));
    resize(1080, kTallHeight);
}

TWeatherDlg2::~TWeatherDlg2() {
    // The grid outlives this part of the panel while the children are deleted: its
    // events must no longer reach the panel's filter.
    if (sgParams != nullptr) {
        sgParams->viewport()->removeEventFilter(this);
        sgParams->removeEventFilter(this);
        sgParams->setItemDelegate(nullptr);
    }
}

void TWeatherDlg2::BuildForm() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PageControlLeft = new QStackedWidget(this);
    PageControlLeft->setObjectName(QStringLiteral("PageControlLeft"));
    PageControlLeft->setFixedWidth(465);
    root->addWidget(PageControlLeft);
    PageControlClient = new QStackedWidget(this);
    PageControlClient->setObjectName(QStringLiteral("PageControlClient"));
    // The widest of the right-hand pages must not widen the others: the panel's size is
    // set for each page, and a page that asked for more would be pushed over the main page.
    PageControlClient->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    root->addWidget(PageControlClient, 1);

    // Main page: time controls, layer pages, options bar.
    TabSheetLeftMain = new QWidget;
    TabSheetLeftMain->setObjectName(QStringLiteral("TabSheetLeftMain"));
    auto* mainLayout = new QVBoxLayout(TabSheetLeftMain);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(2);
    PanelTimeControl = new QWidget(TabSheetLeftMain);
    PanelTimeControl->setObjectName(QStringLiteral("PanelTimeControl"));
    PanelTimeControl->setFixedHeight(79);
    BuildTimeControls(PanelTimeControl);
    mainLayout->addWidget(PanelTimeControl);
    PageControlVisibility = new QStackedWidget(TabSheetLeftMain);
    PageControlVisibility->setObjectName(QStringLiteral("PageControlVisibility"));
    mainLayout->addWidget(PageControlVisibility, 1);
    BuildLayerPages();

    PanelOptions = new QWidget(TabSheetLeftMain);
    PanelOptions->setObjectName(QStringLiteral("PanelOptions"));
    PanelOptions->setFixedHeight(37);
    // The condensed face is wider than the narrow display font the bar was laid out for:
    // at 14 px every control of the bar keeps its whole text within the page's width.
    QFont small = font();
    small.setPixelSize(14);
    PanelOptions->setFont(small);
    auto* options = new QHBoxLayout(PanelOptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(1);
    btnViewMode = new CompactButton<QPushButton>(QStringLiteral("Custom"), PanelOptions);
    btnViewMode->setObjectName(QStringLiteral("btnViewMode"));
    lblCursorInfo = new QLabel(QStringLiteral("Cursor Info"), PanelOptions);
    lblCursorInfo->setObjectName(QStringLiteral("lblCursorInfo"));
    lblCursorInfo->setTextFormat(Qt::PlainText);
    cmbCursorInfo = new QComboBox(PanelOptions);
    cmbCursorInfo->setObjectName(QStringLiteral("cmbCursorInfo"));
    cmbCursorInfo->addItems({"None", "Cyclone", "Visible", "All", "Detailed"});
    cmbCursorInfo->setCurrentIndex(1);
    cmbCursorInfo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sbtLegend = OptionButton(PanelOptions, "sbtLegend", "?");
    sbtData = OptionButton(PanelOptions, "sbtData", "Data");
    sbtUnits = OptionButton(PanelOptions, "sbtUnits", "Units");
    sbtTimeline = OptionButton(PanelOptions, "sbtTimeline", "Timeline");
    sbtAlarms = OptionButton(PanelOptions, "sbtAlarms", "Alarms");
    for (QWidget* w : std::initializer_list<QWidget*>{btnViewMode, lblCursorInfo, cmbCursorInfo, sbtLegend, sbtData,
                                                      sbtUnits, sbtTimeline, sbtAlarms}) {
        // Narrowed by the bar at most to its minimum, which holds its whole text.
        w->setSizePolicy(QSizePolicy::Preferred, w->sizePolicy().verticalPolicy());
        options->addWidget(w);
    }
    cmbCursorInfo->setSizePolicy(QSizePolicy::Fixed, cmbCursorInfo->sizePolicy().verticalPolicy());
    options->addStretch(1);
    mainLayout->addWidget(PanelOptions);
    PageControlLeft->addWidget(TabSheetLeftMain);

    // Message page.
    TabSheetMessage = new QWidget;
    TabSheetMessage->setObjectName(QStringLiteral("TabSheetMessage"));
    auto* messageLayout = new QVBoxLayout(TabSheetMessage);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    PanelMessage = new QWidget(TabSheetMessage);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    auto* panelLayout = new QVBoxLayout(PanelMessage);
    StaticTextMessage = new QLabel(PanelMessage);
    StaticTextMessage->setObjectName(QStringLiteral("StaticTextMessage"));
    StaticTextMessage->setTextFormat(Qt::PlainText);  // error texts carry file names
    StaticTextMessage->setAlignment(Qt::AlignCenter);
    StaticTextMessage->setWordWrap(true);
    StaticTextMessage->setMinimumSize(425, 145);
    panelLayout->addWidget(StaticTextMessage, 1, Qt::AlignCenter);
    messageLayout->addWidget(PanelMessage, 1);
    PanelMessageButtons = new QWidget(TabSheetMessage);
    PanelMessageButtons->setObjectName(QStringLiteral("PanelMessageButtons"));
    PanelMessageButtons->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(PanelMessageButtons);
    btnMessageOk = new QPushButton(QStringLiteral("OK"), PanelMessageButtons);
    btnMessageOk->setObjectName(QStringLiteral("btnMessageOk"));
    buttons->addStretch();
    buttons->addWidget(btnMessageOk);
    buttons->addStretch();
    messageLayout->addWidget(PanelMessageButtons);
    PageControlLeft->addWidget(TabSheetMessage);

    // Right-hand pages.
    auto addPage = [this](QWidget*& page, const char* name) {
        page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        PageControlClient->addWidget(page);
    };
    addPage(TabSheetLegend, "TabSheetLegend");
    addPage(TabSheetUnits, "TabSheetUnits");
    addPage(TabSheetAlarms, "TabSheetAlarms");
    addPage(TabSheetGraph, "TabSheetGraph");
    addPage(TabSheetData, "TabSheetData");
    BuildLegendAndUnits();
    BuildAlarmsPage();
    BuildRouteTimePanel();
    BuildGraphPage();

    DLTimer = new QTimer(this);
    DLTimer->setObjectName(QStringLiteral("DLTimer"));
    DLTimer->setInterval(500);
    BuildDataPages();

    connect(btnMessageOk, &QPushButton::clicked, this, [this] { btnMessageOkClick(); });
    connect(btnViewMode, &QPushButton::clicked, this, [this] { btnViewModeClick(); });
    connect(cmbCursorInfo, &QComboBox::currentIndexChanged, this, [this](int index) { FCursorInfoMode = index; });
    // clicked only: the panel raising a button itself runs no handler.
    connect(sbtLegend, &QToolButton::clicked, this, [this] { sbtLegendClick(); });
    connect(sbtUnits, &QToolButton::clicked, this, [this] { sbtUnitsClick(); });
    connect(sbtAlarms, &QToolButton::clicked, this, [this] { sbtAlarmsClick(); });
    connect(sbtTimeline, &QToolButton::clicked, this, [this] { sbtTimelineClick(); });
    connect(sbtData, &QToolButton::clicked, this, [this] { sbtDataClick(); });
}

QSize TWeatherDlg2::ScreenSize() const {
    const QSize host = host_ != nullptr ? host_->ScreenSize() : QSize();
    return host.isEmpty() ? screen_ : host;
}

namespace {

// The chart on the screen (the main window's inside), where the panel stands whole; the
// screen when the panel has no main window.
QRect ChartRoom(const QWidget* panel, QSize screen) {
    if (const QWidget* main = panel->parentWidget(); main != nullptr && main->isVisible())
        return QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    return QRect(QPoint(0, 0), screen);
}

}  // namespace

void TWeatherDlg2::PlaceBottomLeft(const QRect& standing) {
    const QRect chart = ChartRoom(this, ScreenSize());
    if (!standing_ || !isVisible()) {
        // At the chart's bottom left, its frame whole on the chart.
        const QSize margins = isVisible() ? frameGeometry().size() - size() : QSize();
        move(chart.left(), chart.bottom() + 1 - height() - margins.height());
        return;
    }
    // Grown upward from where it stands, it stays below the chart's top.
    const int top = std::max(chart.top(), standing.bottom() + 1 - frameGeometry().height());
    if (frameGeometry().topLeft() != QPoint(standing.left(), top)) move(standing.left(), top);
}

void TWeatherDlg2::SetPanelSize(int width, int height) {
    const QRect standing = frameGeometry();
    // At the compact size the right-hand page is out of sight, not squeezed over the left.
    PageControlClient->setVisible(width > kCompactWidth);
    setFixedSize(width, height);
    // The legend picture whole on its page: at its own size where the page has the room.
    weatherpanel::FitLegendPicture(
        ImageLegend, width - PageControlLeft->width() - std::max(0, layout()->spacing()) -
                         (weatherpanel::LegendPageWidth(TabSheetLegend) - weatherengine::legendlayout::kWidth));
    PlaceBottomLeft(standing);
}

QSize TWeatherDlg2::LargestPageSize() const {
    int width = kCompactWidth;
    for (const auto& [page, wanted] : {std::pair<const QWidget*, int>{TabSheetLegend, kLegendWidth},
                                       {TabSheetUnits, kUnitsWidth},
                                       {TabSheetAlarms, kAlarmsMaxWidth},
                                       {TabSheetData, kDataWidth}})
        width = std::max(width, PageWidth(page, wanted));
    return {width, kTallHeight};
}

int TWeatherDlg2::WideWidth(bool besideAlarmList) const {
    const int side = host_ != nullptr ? host_->SidePanelLeft() : -1;
    int room = side >= 0 ? side : ScreenSize().width();
    // The alarm list stays in sight beside the page.
    const int alarmList = besideAlarmList && host_ != nullptr ? host_->AlarmListLeft() : -1;
    if (alarmList >= 0) room = std::min(room, alarmList);
    // Counted from where the panel stands, never left of the chart, where the main window
    // keeps it; the panel's own frame lies within the room too.
    const int left = std::max(isVisible() ? frameGeometry().left() : 0, ChartRoom(this, ScreenSize()).left());
    return std::max(room - left - (frameGeometry().width() - width()), kCompactWidth + 1);
}

int TWeatherDlg2::NeededWidth(const QWidget* page) const {
    const QMargins m = layout()->contentsMargins();
    int pageWidth = page->minimumSizeHint().width();
    // The Data page scrolls where the panel is short of room, but takes its widest page's
    // room where it has it.
    if (page == TabSheetData) {
        const QMargins pm = page->layout()->contentsMargins();
        for (int i = 0; i < PageControlData->count(); ++i)
            pageWidth =
                std::max(pageWidth, PageControlData->widget(i)->minimumSizeHint().width() + pm.left() + pm.right());
    }
    // The legend shrinks its picture only where the chart has no room for it whole.
    if (page == TabSheetLegend) pageWidth = std::max(pageWidth, weatherpanel::LegendPageWidth(page));
    return PageControlLeft->minimumWidth() + std::max(0, layout()->spacing()) + pageWidth + m.left() + m.right();
}

int TWeatherDlg2::PageWidth(const QWidget* page, int wanted) const {
    const int here = std::min(wanted, WideWidth());
    if (here >= NeededWidth(page)) return here;
    // Squeezed where it stands (beside the alarm list, or moved along the chart) the page
    // cut its texts, or showed nothing at all on a small screen: it takes the chart's
    // width up to the side panel and stands where the chart has room for it whole.
    const int side = host_ != nullptr ? host_->SidePanelLeft() : -1;
    const int right = side >= 0 ? side : ScreenSize().width();
    // Never left of the bars at the chart's left edge in the rows the page takes, where
    // the windows of that edge keep it.
    int left = ChartRoom(this, ScreenSize()).left();
    if (host_ != nullptr && isVisible()) {
        const QRect frame = frameGeometry();
        const int margins = frame.height() - height();
        if (const auto* bars = dynamic_cast<const IWeatherPanelBars*>(host_))
            left = std::max(left, bars->LeftBarsRight(frame.bottom() + 1 - kTallHeight - margins, frame.bottom()));
    }
    return std::min(wanted, std::max(right - left - (frameGeometry().width() - width()), kCompactWidth + 1));
}

void TWeatherDlg2::FitTimelineToRoom() {
    if (!FTimelineShown || !isVisible()) return;
    // Up to the alarm list when the room there holds the names and the curve, else up to
    // the side panel, the panel then standing above the list.
    const int timelineWidth = PageWidth(TabSheetGraph, 1 << 20);
    if (width() != timelineWidth) SetPanelSize(timelineWidth, kTallHeight);
    // Lifted above the list while it was shown, the Timeline goes back to the chart's foot
    // (standing on the windows at the chart's left edge, which lift it again).
    const bool listShown = host_ != nullptr && host_->AlarmListLeft() >= 0;
    const int foot = ScreenSize().height() - frameGeometry().height();
    if (!listShown && frameGeometry().top() < foot) move(frameGeometry().left(), foot);
}

bool TWeatherDlg2::AnyPageButtonDown() const {
    for (const QToolButton* b : {sbtLegend, sbtData, sbtUnits, sbtTimeline, sbtAlarms}) {
        if (b->isChecked()) return true;
    }
    return false;
}

void TWeatherDlg2::RaiseOtherOptionButtons(QToolButton* keep) {
    for (QToolButton* b : {sbtLegend, sbtData, sbtUnits, sbtTimeline, sbtAlarms}) {
        if (b != keep) b->setChecked(false);
    }
}

void TWeatherDlg2::LeaveOtherPages() {
    pnlRouteTime->hide();
    FTimelineShown = false;
    if (host_ != nullptr) {
        if (routeTable_ != nullptr) routeTable_->SetWeatherDeparturesSet(false);
        SetMapAreaSelection(false);
        host_->ClearWeatherAreas();
        host_->RequestOverlayRedraw();
    }
}

// SetMapAreaSelection, ShowDataPage and HideDataPage live with the Data pages.

void TWeatherDlg2::sbtLegendClick() {
    RaiseOtherOptionButtons(sbtLegend);
    if (sbtLegend->isChecked()) {
        OpenLegendPage();
    } else {
        RestoreCompactSize();
    }
}

void TWeatherDlg2::sbtUnitsClick() {
    RaiseOtherOptionButtons(sbtUnits);
    if (sbtUnits->isChecked()) {
        OpenUnitsPage();
    } else {
        RestoreCompactSize();
    }
}

void TWeatherDlg2::sbtAlarmsClick() {
    RaiseOtherOptionButtons(sbtAlarms);
    if (sbtAlarms->isChecked()) {
        OpenAlarmsPage();
    } else {
        CloseAlarmsPage();
    }
}

void TWeatherDlg2::sbtTimelineClick() {
    RaiseOtherOptionButtons(sbtTimeline);
    if (sbtTimeline->isChecked()) {
        SetupGraph();
    } else {
        CloseTimeline();
    }
}

void TWeatherDlg2::sbtDataClick() {
    RaiseOtherOptionButtons(sbtData);
    if (sbtData->isChecked()) {
        ShowDataPage();
    } else {
        HideDataPage();
    }
}

void TWeatherDlg2::RestoreCompactSize() {
    SetPanelSize(kCompactWidth, kShortHeight);
    if (WtbTime->isEnabled()) WtbTime->setFocus();
}

void TWeatherDlg2::OpenAlarmsPage() {
    LeaveOtherPages();
    PageControlClient->setCurrentWidget(TabSheetAlarms);
    SetPanelSize(PageWidth(TabSheetAlarms, kAlarmsMaxWidth), kShortHeight);
    if (g_WeatherManager == nullptr) return;
    // A pending add or edit ends as if its button were released.
    if (WAsbtAddSet->isChecked()) {
        WAsbtAddSet->setChecked(false);
        WAsbtAddSetClick();
    }
    if (WAsbtEditSet->isChecked()) {
        WAsbtEditSet->setChecked(false);
        WAsbtEditSetClick();
    }
    FillAlarmSets();
    WAclbSets->setCurrentRow(-1);
    WAclbSets->clearSelection();
    WAsbtEditSet->setEnabled(false);
    WAbtnDeleteSet->setEnabled(false);
}

void TWeatherDlg2::CloseAlarmsPage() {
    if (g_WeatherManager != nullptr) g_WeatherManager->GetAlarmCondition().Save();
    RestoreCompactSize();
}

// SetupGraph and CloseTimeline: TWeatherDlg2_Graph.cpp.

void TWeatherDlg2::ShowMessage(const std::string& text) {
    StaticTextMessage->setText(QString::fromStdString(text));
    PanelMessageButtons->show();
    PageControlLeft->setCurrentWidget(TabSheetMessage);
}

void TWeatherDlg2::ShowProgressMessage(const std::string& text) {
    StaticTextMessage->setText(QString::fromStdString(text));
    PanelMessageButtons->hide();
    PageControlLeft->setCurrentWidget(TabSheetMessage);
    SetPanelSize(kCompactWidth, kShortHeight);
    // On screen before the long operation that follows in this thread.
    if (isVisible()) repaint();
}

void TWeatherDlg2::ShowMainPage() {
    PageControlLeft->setCurrentWidget(TabSheetLeftMain);
    PanelMessageButtons->show();
}

void TWeatherDlg2::btnMessageOkClick() { PageControlLeft->setCurrentWidget(TabSheetLeftMain); }

void TWeatherDlg2::ShowStatus() {
    SetPanelSize(kCompactWidth, kShortHeight);
    FTimelineShown = false;
    if (host_ != nullptr) {
        SetMapAreaSelection(false);
        host_->ClearWeatherAreas();
        host_->RequestOverlayRedraw();
        if (routeTable_ != nullptr) routeTable_->SetWeatherDeparturesSet(false);
    }
    pnlRouteTime->hide();
    PlaceBottomLeft();
    PageControlLeft->show();
    PageControlClient->setCurrentWidget(TabSheetUnits);
    RaiseOtherOptionButtons(nullptr);
    ShowMainPage();
    PageControlVisibility->setCurrentWidget(TabSheetVisEasy);
    btnViewMode->setText(FCustomButtonCaption);

    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->IsInitialized()) {
        ShowProgressMessage(PanelText("m7", "ERROR||Weather components are not initalized"));
        return;
    }
    if (host_ == nullptr || !host_->DownloadManagerReady()) sbtData->setEnabled(false);
    InitTimeControls();

    const std::string gribError = LoadErrorText(m->GetGribError());
    const std::string cycloneError = LoadErrorText(m->GetCycloneError());
    const bool noCyclones = m->TakeNoCyclonesFlag();
    // The manager takes a loaded forecast over on this thread, so what it reports here is
    // whole; OnGribLoaded brings the panel up to date after a load.
    if (m->HasData()) {
        FillLayerControls(true, true);
        if (WtbTime->isEnabled()) WtbTime->setFocus();
        for (QWidget* w : std::initializer_list<QWidget*>{btnViewMode, lblCursorInfo, cmbCursorInfo, sbtTimeline}) {
            w->setEnabled(true);
        }
        const bool setsUnchanged = m->GetAlarmCondition().TakeSetsUnchangedFlag();
        if (noCyclones || !setsUnchanged || !gribError.empty() || !cycloneError.empty()) {
            std::string message;
            if (noCyclones) message += PanelText("m1", "No cyclones in effect at last download.") + "\n";
            if (!setsUnchanged) {
                message += PanelText("m2",
                                     "Current weather data lacks parameters set in active alarm conditions. Review "
                                     "alarm settings.") +
                           "\n";
            }
            if (!gribError.empty()) message += PanelText("m3", "Weather Data Error: %1", {gribError}) + "\n";
            if (!cycloneError.empty()) message += PanelText("m4", "Cyclone Data Error: %1", {cycloneError}) + "\n";
            ShowMessage(message);
        }
        m->ClearErrors();
        if (!m->IsOverlayShown()) {
            RefreshRouteAlarms();
            if ((!FRoute1Points.empty() || !FRoute2Points.empty()) && host_ != nullptr) host_->RequestOverlayRedraw();
            m->ShowOverlay();
        }
        return;
    }
    std::string message;
    if (gribError.empty() && cycloneError.empty()) {
        message = PanelText("m5", "No current weather forecasts are available.") + "\n\n";
        if (noCyclones) message += PanelText("m1", "No cyclones in effect at last download.") + "\n";
    } else {
        message = PanelText("m6", "No weather data has been loaded.") + "\n\n";
        if (!gribError.empty()) message += PanelText("m3a", "Weather Data error: %1", {gribError}) + "\n";
        if (!cycloneError.empty()) {
            message += PanelText("m4a", "Cyclone Data error: %1", {cycloneError}) + "\n";
        } else if (noCyclones) {
            message += PanelText("m1", "No cyclones in effect at last download.") + "\n";
        }
    }
    ShowMessage(message);
    for (QWidget* w : std::initializer_list<QWidget*>{btnViewMode, lblCursorInfo, cmbCursorInfo, sbtTimeline}) {
        w->setEnabled(false);
    }
    SetEasyButtonsEnabled(false);
}

void TWeatherDlg2::OnGribLoaded() {
    if (!isVisible()) return;
    ShowStatus();
    RefreshRouteAlarms();
    if ((!FRoute1Points.empty() || !FRoute2Points.empty()) && host_ != nullptr) host_->RequestOverlayRedraw();
    // The route graph is built again from the forecast just taken over.
    if (FTimelineShown && FGraphSource >= 3) cmbGraphTypeChange();
}

void TWeatherDlg2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TWeatherDlg2::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised main window hides its tool windows too; that is no close of the panel.
    if (!event->spontaneous()) {
        standing_ = false;
        FormHide();
    }
}

void TWeatherDlg2::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The overlay colours of the new scheme are in place before its system colours arrive.
    ColourFileRows();
    ColourAlarmSets();
    if (WDSlblEstimatedSize != nullptr) SetSizeLabelError(sizeLabelError_);
    if (WDSlblAreaDegrees != nullptr) SetAreaLabelError(areaLabelError_);
    // The meteogram's face is the button face: a graph set up by day would keep the day's
    // light face at night.
    ShowLegendPicture();
    if (FGraphReady && KVWGraph != nullptr) {
        ColourZoneBand();
        KVWGraph->set_GraphProperty(19,
                                    std::uint32_t{0xFF000000u | (palette().color(QPalette::Button).rgb() & 0xFFFFFFu)});
        KVWGraph->update();
    }
}

void TWeatherDlg2::FormShow() {
    // Opened, it first takes the room of its largest page at the chart's foot, where the
    // main window moves it off the alarm list, the own ship and the leg ahead; then it
    // stands there at its compact size. Its pages keep that bottom-left corner, so opening
    // the Data or Download New page does not move the panel under the officer's hand.
    standing_ = false;
    const QSize largest = LargestPageSize();
    SetPanelSize(largest.width(), largest.height());
    standing_ = true;
    ShowStatus();
}

void TWeatherDlg2::FormHide() {
    DLTimer->stop();
    if (host_ != nullptr) {
        SetMapAreaSelection(false);
        sbtData->setChecked(false);
        host_->RaiseWeatherButton();
        host_->ClearWeatherAreas();
        host_->RequestOverlayRedraw();
    }
    if (routeTable_ != nullptr) routeTable_->SetWeatherDeparturesSet(false);
    pnlRouteTime->hide();
    FTimelineShown = false;
    if (g_WeatherManager != nullptr && g_WeatherManager->IsOverlayShown()) g_WeatherManager->HideOverlay();
    if (routeTable_ != nullptr) routeTable_->GetRouteProgressAt(0, 0.0);
}
