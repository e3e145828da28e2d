// The side panel's cursor, bearing and range, wind, tide, mini-map speed and
// dead-reckoning controls and their commands: units and reference directions of the
// readouts, the position and tide windows, the bearing tool of the tool bar, and the
// dead-reckoning course and speed entered by hand. The readouts themselves are written
// by the display tick and the overlay, which read the flags set here. GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "chartdata/MapManager.h"
#include "chartdisplay/ChartLights.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MouseButtonHints.h"
#include "frame/app/TForm1.h"
#include "frame/app/TUpDown.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

namespace {

// Hints of the unit and reference buttons, by their key in the language file's auxiliary texts.
QString AuxText(int key) { return QString::fromStdString(languages::AuxText(key)); }

// Calls `action` when the watched widget is clicked or shown or hidden.
class EventAction : public QObject {
public:
    EventAction(QObject* owner, QEvent::Type type, std::function<void()> action)
        : QObject(owner), type_(type), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_ || (type_ == QEvent::Show && event->type() == QEvent::Hide)) action_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 20) {
    auto* label = new QLabel(text, parent);
    if (name != nullptr) label->setObjectName(QString::fromUtf8(name));
    // Fixed size: readouts change often, and a label that follows its text asks its
    // parent for a new layout on every change.
    label->move(x, y);
    label->setFixedSize(w, h);
    return label;
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 20) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(text);
    button->setGeometry(x, y, w, h);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(x, y, w, h);
    return edit;
}

TUpDown* MakeUpDown(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* upDown = new TUpDown(parent);
    upDown->setObjectName(QString::fromUtf8(name));
    upDown->setGeometry(x, y, w, h);
    return upDown;
}

// A whole number typed into a box; nullopt when the text is none. Values far outside
// any range are brought to a bound that every handler limits again.
std::optional<int> TypedNumber(const QString& text, double factor) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok) * factor;
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return static_cast<int>(std::lround(std::clamp(value, -100000.0, 100000.0)));
}

QString Printf(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

QString PrintfInt(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

}  // namespace

void TForm1::BuildSidePanels() {
    // Depth with the tide button.
    btnTide = MakeButton(DepthPanel, "btnTide", QStringLiteral("Tide"), 82, 0, 42);
    btnTide->setCheckable(true);
    connect(btnTide, &QToolButton::clicked, this, [this] { btnTideClick(btnTide); });

    // Wind: speed, unit button, direction.
    MakeLabel(WindPanel, "txWind", QStringLiteral("Wind"), 0, 0, 40);
    txWndSpd->setGeometry(42, 0, 60, 20);
    txWndDir->setGeometry(152, 0, 100, 20);
    btnWindKnot = MakeButton(WindPanel, "btnWindKnot", QStringLiteral("m/s"), 104, 0, 44);
    btnWindKnot->setToolTip(AuxText(38));
    connect(btnWindKnot, &QToolButton::clicked, this, [this] { btnWindKnotClick(); });

    // Mini-map speed 1 .. 6.
    edMiniSpeed = MakeEdit(MainPanel, "edMiniSpeed", 4, 224, 36, 22);
    edMiniSpeed->setToolTip(QStringLiteral("Mini-map speed"));
    udMiniSpeed = MakeUpDown(MainPanel, "udMiniSpeed", 40, 224, 18, 22);
    udMiniSpeed->OnChanging = [this](int p) { return udMiniSpeedChangingEx(p); };
    connect(edMiniSpeed, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = TypedNumber(text, 1.0)) udMiniSpeedChangingEx(*value);
    });

    // The cursor panel and its compact form, at the same place of the side panel.
    CursPanel = MakePanel("CursPanel", MainPanel, 252, 70);
    CursPanel->move(4, 250);
    txCursLat = MakeLabel(CursPanel, "txCursLat", QStringLiteral("---"), 4, 2, 122);
    txCursLon = MakeLabel(CursPanel, "txCursLon", QStringLiteral("---"), 128, 2, 120);
    btnBearTR = MakeButton(CursPanel, "btnBearTR", QStringLiteral("BRG T"), 4, 24, 56);
    txCursEBL = MakeLabel(CursPanel, "txCursEBL", QStringLiteral("---"), 64, 24, 90);
    btnPosition = MakeButton(CursPanel, "btnPosition", QStringLiteral("Pos."), 194, 24, 54);
    btnBearNm = MakeButton(CursPanel, "btnBearNm", QStringLiteral("NM"), 4, 46, 56);
    txCursVRM = MakeLabel(CursPanel, "txCursVRM", QStringLiteral("---"), 64, 46, 90);
    txXTEXnm = MakeLabel(CursPanel, "txXTEXnm", QStringLiteral("NM"), 156, 46, 36);
    MakeLabel(CursPanel, "txCursor", QStringLiteral("Cursor"), 194, 46, 54);

    CursPanelX = MakePanel("CursPanelX", MainPanel, 252, 70);
    CursPanelX->move(4, 250);
    txCursLatX = MakeLabel(CursPanelX, "txCursLatX", QStringLiteral("---"), 4, 2, 122);
    txCursLonX = MakeLabel(CursPanelX, "txCursLonX", QStringLiteral("---"), 128, 2, 120);
    txCursEBLX = MakeLabel(CursPanelX, "txCursEBLX", QStringLiteral("---"), 4, 24, 70);
    txCursVRMX = MakeLabel(CursPanelX, "txCursVRMX", QStringLiteral("---"), 76, 24, 70);
    btnBearNmX = MakeButton(CursPanelX, "btnBearNmX", QStringLiteral("NM"), 148, 24, 44);
    btnPositionX = MakeButton(CursPanelX, "btnPositionX", QStringLiteral("Pos."), 194, 24, 54);
    MakeLabel(CursPanelX, "txCursor3", QStringLiteral("Cursor"), 4, 46, 122);
    CursPanelX->hide();
    // The local date and time under the cursor panel, written each minute; the tool-page
    // layout keeps it above the mini map.
    TimeLabel = MakeLabel(MainPanel, "TimeLabel", QString(), 4, 324, 252, 18);
    TimeLabel->setAlignment(Qt::AlignCenter);
    // A click on either panel or on one of its labels (the labels pass their clicks on to
    // the panel) switches to the other.
    for (QWidget* panel : {CursPanel, CursPanelX}) {
        panel->installEventFilter(new EventAction(panel, QEvent::MouseButtonRelease, [this] { CursPanelXClick(); }));
    }

    // The compact cursor panel shown while the side panel is hidden.
    txCursLat2 = MakeLabel(SlavePanel, "txCursLat2", QStringLiteral("---"), 4, 4, 192);
    txCursLon2 = MakeLabel(SlavePanel, "txCursLon2", QStringLiteral("---"), 4, 26, 192);
    txCursEBL2 = MakeLabel(SlavePanel, "txCursEBL2", QStringLiteral("---"), 4, 48, 96);
    txCursVRM2 = MakeLabel(SlavePanel, "txCursVRM2", QStringLiteral("---"), 102, 48, 54);
    btnBearNm2 = MakeButton(SlavePanel, "btnBearNm2", QStringLiteral("Nm"), 158, 48, 38);
    btnPosition2 = MakeButton(SlavePanel, "btnPosition2", QStringLiteral("Pos."), 4, 72, 60);
    MakeLabel(SlavePanel, "txCursor2", QStringLiteral("Cursor"), 70, 72, 126);

    connect(btnBearTR, &QToolButton::clicked, this, [this] { btnBearTRClick(btnBearTR); });
    for (QToolButton* b : {btnBearNm, btnBearNm2, btnBearNmX}) {
        b->setToolTip(AuxText(2));
        connect(b, &QToolButton::clicked, this, [this] { btnBearNmClick(); });
    }
    for (QToolButton* b : {btnPosition, btnPosition2, btnPositionX}) {
        connect(b, &QToolButton::clicked, this, [this] { btnPositionClick(); });
    }
    for (QToolButton* b : {btnPosition, btnPosition2}) b->setCheckable(true);
    btnBearTR->setToolTip(AuxText(35));

    // EBL and VRM panels: the bearing (degrees) or the range with its unit button.
    const struct {
        QWidget* panel;
        const char* title;
        QLabel** readout;
        const char* name;
    } markers[] = {{pnEBL1, "EBL 1", &txEBL1, "txEBL1"},
                   {pnEBL2, "EBL 2", &txEBL2, "txEBL2"},
                   {pnVRM1, "VRM 1", &txVRM1, "txVRM1"},
                   {pnVRM2, "VRM 2", &txVRM2, "txVRM2"}};
    for (const auto& m : markers) {
        MakeLabel(m.panel, nullptr, QString::fromUtf8(m.title), 6, 10, 48);
        *m.readout = MakeLabel(m.panel, m.name, QStringLiteral("0.0"), 56, 10, 60);
    }
    btnVRM1 = MakeButton(pnVRM1, "btnVRM1", QStringLiteral("NM"), 118, 9, 38, 22);
    btnVRM2 = MakeButton(pnVRM2, "btnVRM2", QStringLiteral("NM"), 118, 9, 38, 22);
    for (QToolButton* b : {btnVRM1, btnVRM2}) b->setToolTip(AuxText(2));
    connect(btnVRM1, &QToolButton::clicked, this, [this] { btnVRM1Click(); });
    connect(btnVRM2, &QToolButton::clicked, this, [this] { btnVRM2Click(); });

    // Dead reckoning by hand: course and speed boxes with their up-downs.
    edDRcrs = MakeEdit(pnDR, "edDRcrs", 68, 4, 100, 25);
    udDRcrs = MakeUpDown(pnDR, "udDRcrs", 170, 4, 24, 25);
    edDRspd = MakeEdit(pnDR, "edDRspd", 68, 30, 100, 25);
    udDRspd = MakeUpDown(pnDR, "udDRspd", 170, 30, 24, 25);
    udDRcrs->OnChanging = [this](int p) { return udDRcrsChangingEx(p); };
    udDRspd->OnChanging = [this](int p) { return udDRspdChangingEx(p); };
    connect(edDRcrs, &QLineEdit::textEdited, this, [this] { edDRcrsKeyUp(); });
    connect(edDRspd, &QLineEdit::textEdited, this, [this] { edDRspdKeyUp(); });

    // The bearing tool: what the mouse buttons do, and the bearing entry box.
    pnBrgHint = MakePanel("pnBrgHint", Client, 240, 24);
    txBrgHintL = MakeLabel(pnBrgHint, "txBrgHintL", QString(), 4, 2, 76);
    txBrgHintC = MakeLabel(pnBrgHint, "txBrgHintC", QString(), 82, 2, 76);
    txBrgHintR = MakeLabel(pnBrgHint, "txBrgHintR", QString(), 160, 2, 76);
    pnBrgHint->hide();
    CrossPanel = MakePanel("CrossPanel", Client, 56, 28);
    edCross = MakeEdit(CrossPanel, "edCross", 4, 2, 48, 24);
    edCross->setMaxLength(4);
    CrossPanel->hide();

    if (QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"))) {
        bearing->setCheckable(true);
        connect(bearing, &QToolButton::clicked, this, [this] { BearingExecute(); });
        // The frame follows the button however it is pressed: a line of position presses
        // it from the chart click without running the tool's own start.
        connect(bearing, &QToolButton::toggled, this, [this](bool down) { chartFrame_->items.bearingBtnDown = down; });
    }
}

void TForm1::ApplySidePanelStartValues() {
    // A stored speed outside 1 .. 6 is limited like a step of the up-down.
    const int stored = SettingsRecord.MiniMapSpeed;
    udMiniSpeed->SetPosition(stored);
    udMiniSpeedChangingEx(stored);
    // With the 2D/3D link the depth recording takes the tide button's place.
    if (Options.link3D) btnTide->hide();
    btnBearTRClick(nullptr);
    WatchPositionWindow();
}

// ---------------------------------------------------------------------------------------
// Cursor panel, units and reference directions.

void TForm1::WatchPositionWindow() {
    if (PositionDlg == nullptr || PositionDlg->property("watchedBySidePanel").toBool()) return;
    PositionDlg->setProperty("watchedBySidePanel", true);
    // The position buttons stay down exactly while the window is shown, however it closes.
    PositionDlg->installEventFilter(new EventAction(PositionDlg, QEvent::Show, [this] {
        const bool shown = PositionDlg != nullptr && PositionDlg->isVisible();
        btnPosition->setChecked(shown);
        btnPosition2->setChecked(shown);
    }));
}

void TForm1::btnPositionClick() {
    if (PositionDlg == nullptr) {
        btnPosition->setChecked(false);
        btnPosition2->setChecked(false);
        return;
    }
    WatchPositionWindow();
    if (PositionDlg->isVisible()) {
        PositionDlg->hide();
    } else {
        PositionDlg->show();
        PositionDlg->raise();
    }
    const bool shown = PositionDlg->isVisible();
    btnPosition->setChecked(shown);
    btnPosition2->setChecked(shown);
}

void TForm1::btnBearTRClick(QObject* sender) {
    if (sender != nullptr) BearingRelative = !BearingRelative;
    const QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"));
    const bool tool = bearing != nullptr && bearing->isChecked();
    const QString caption = QString::fromUtf8(tool ? "EBL " : "BRG ") + QString::fromUtf8(BearingRelative ? "R" : "T");
    btnBearTR->setText(caption);
    btnBearTR->setToolTip(AuxText(BearingRelative ? 34 : 35));
    txCursEBL->setText(QStringLiteral("---"));
    if (ToolBar1->isVisible()) ZoomPanel->setFocus();
}

void TForm1::btnBearNmClick() {
    DistanceMetric = !DistanceMetric;
    for (QToolButton* b : {btnBearNm, btnBearNm2, btnBearNmX}) b->setToolTip(AuxText(DistanceMetric ? 1 : 2));
    txXTEXnm->setText(DistanceMetric ? QStringLiteral("mtr") : QStringLiteral("NM"));
    txCursVRM->setText(QStringLiteral("---"));
}

void TForm1::btnWindKnotClick() {
    WindKnots = !WindKnots;
    btnWindKnot->setText(WindKnots ? QStringLiteral("knot") : QStringLiteral("m/s"));
    btnWindKnot->setToolTip(AuxText(WindKnots ? 37 : 38));
    txWndSpd->setText(QStringLiteral("---"));
    // The next second writes the speed again in the new unit.
    shownWindSpeed_ = -1.0f;
    if (ToolBar1->isVisible()) ZoomPanel->setFocus();
}

void TForm1::VrmUnitClick(int marker) {
    bool& metric = marker == 1 ? Vrm1Metric : Vrm2Metric;
    QToolButton* button = marker == 1 ? btnVRM1 : btnVRM2;
    QLabel* readout = marker == 1 ? txVRM1 : txVRM2;
    metric = !metric;
    bool kilometres = false;
    // Short ranges stay in metres whatever the flag: the formatter decides.
    const bool metricText = FormatDistance(metric, kilometres, marker == 1 ? Vrm1Range : Vrm2Range);
    const QString caption = metricText ? QStringLiteral("m.") : QStringLiteral("NM");
    if (button->text() != caption) button->setText(caption);
    readout->setText(QString::fromUtf8(ShortTextBuffer));
    button->setToolTip(AuxText(metric ? 1 : 2));
}

void TForm1::btnVRM1Click() { VrmUnitClick(1); }

void TForm1::btnVRM2Click() { VrmUnitClick(2); }

void TForm1::CursPanelXClick() {
    const bool full = CursPanel->isVisibleTo(MainPanel);
    CursPanel->setVisible(!full);
    CursPanelX->setVisible(full);
}

// ---------------------------------------------------------------------------------------
// Bearing tool.

void TForm1::BearingExecute() {
    FBearingOriginSet = false;
    FBearingEndFixed = false;
    chartFrame_->items.bearingOriginSet = false;
    chartFrame_->items.bearingEndFixed = false;
    CursorPixel = OwnShipPixel;
    const QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"));
    const bool down = bearing != nullptr && bearing->isChecked();
    chartFrame_->items.bearingBtnDown = down;
    if (down) {
        if (OwnShipState.sog1 > 1.0f) {
            EtaPanel->show();
            EtaPanel->raise();
        }
        txBrgHintC->setText(MouseButtonHint("m1", "Pan"));
        txBrgHintR->setText(MouseButtonHint("m2", "Target"));
        if (SettingsRecord.hints != 0) {
            QPalette palette = pnBrgHint->palette();
            palette.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
            palette.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
            pnBrgHint->setPalette(palette);
            pnBrgHint->move(4, std::max(0, Client->height() - pnBrgHint->height() - 4));
            pnBrgHint->show();
            pnBrgHint->raise();
        }
        if (CursPanel->isVisibleTo(MainPanel)) {
            CursorPanelSwapped = true;
            CursPanel->hide();
            CursPanelX->show();
        }
    } else {
        for (QLabel* hint : {txBrgHintL, txBrgHintC, txBrgHintR}) hint->clear();
        edCross->clear();
        chartFrame_->items.crossText.clear();
        CrossPanel->hide();
        EtaPanel->hide();
        pnBrgHint->hide();
        LightHoverIndex = -1;
        LightHoverChanged = false;
        chartFrame_->ComposeChartFrame(false);
        if (CursorPanelSwapped) {
            CursorPanelSwapped = false;
            CursPanelX->hide();
            CursPanel->show();
        }
    }
    // The reference button's caption follows the tool ("EBL" while it is on).
    btnBearTRClick(nullptr);
    ArrangeFloatingPanels();
}

// ---------------------------------------------------------------------------------------
// Tide window and mini-map speed.

void TForm1::btnTideClick(QObject* sender) {
    if (TideWin != nullptr && TideWin->isVisible()) {
        TideWin->hide();
        btnTide->setChecked(false);
        return;
    }
    bool opened = false;
    std::int32_t lon = 0, lat = 0;
    if (TideWin != nullptr && g_MapManager != nullptr && chart_ && chart_->ViewCentre(ChartViewId::Main, lon, lat)) {
        chartengine::Guid reference{};
        std::string name;
        std::int32_t highWaters = 0, lowWaters = 0;
        TMapGeoObject station;
        if (g_MapManager->FindNearestTidePort(geodesy::UnitPoint{lon, lat}, &reference, &name, &highWaters,
                                              &lowWaters) &&
            g_MapManager->GetTideStation(&reference, &station)) {
            TideWin->ShowTideInfo(station);
            opened = TideWin->isVisible();
            if (sender != nullptr) {
                chart_->BeginUpdate(ChartViewId::Main);
                chart_->EndUpdate(ChartViewId::Main, false);
            }
        }
    }
    if (!opened) platform::Trace("<TForm1::btnTideClick> No tide station near the chart centre");
    // The button is down exactly while the tide window shows.
    btnTide->setChecked(opened);
}

bool TForm1::udMiniSpeedChangingEx(int newPosition) {
    const int speed = std::clamp(newPosition, 1, 6);
    SettingsRecord.MiniMapSpeed = static_cast<std::int16_t>(speed);
    udMiniSpeed->SetPosition(speed);
    const QString text = QString::number(speed);
    if (edMiniSpeed->text() != text) edMiniSpeed->setText(text);
    return speed == newPosition;
}

// ---------------------------------------------------------------------------------------
// Dead reckoning by hand.

void TForm1::ShowDrCourseText(int value) {
    edDRcrs->setText(PrintfInt(DrCourseSource == 'D' && value >= 0 ? "+%d" : "%d", value));
}

void TForm1::ShowDrSpeedText(int tenths) {
    edDRspd->setText(Printf(DrSpeedSource == 'D' && tenths >= 0 ? "+%.1f" : "%.1f", tenths * 0.1));
}

// The names of what the dead reckoning starts from, in the side panel's words for them.
void TForm1::WordDrSources() {
    const auto word = [](const char* key, std::string_view english) {
        return QString::fromStdString(LanguageFileText("PopUps", key, english));
    };
    txDRcrs->setText(DrCourseSource == 'D' ? word("d2", "HDT") : word("d1", "COG"));
    txDRspd->setText(DrSpeedSource == 'D' ? word("d4", "STW") : word("d3", "SOG"));
}

void TForm1::SetDrCourseSource(char source) {
    DrCourseSource = source;
    WordDrSources();
    // By hand the up-down starts at the course the ship has; a correction starts at 0.
    // The ship's own course stands until the navigator changes it.
    const long course = std::isfinite(OwnShipState.cog1) ? std::lround(OwnShipState.cog1) : 0L;
    const int start = source == 'D' ? 0 : static_cast<int>(((course % 360) + 360) % 360);
    udDRcrs->SetPosition(start);
    if (source == 'D') EnterDeadReckoningCourse(source, start);
    ShowDrCourseText(start);
}

void TForm1::SetDrSpeedSource(char source) {
    DrSpeedSource = source;
    WordDrSources();
    const float sog = std::isfinite(OwnShipState.sog1) ? std::clamp(OwnShipState.sog1, 0.0f, 99.9f) : 0.0f;
    const int start = source == 'D' ? 0 : static_cast<int>(std::lround(sog * 10.0f));
    udDRspd->SetPosition(start);
    if (source == 'D') EnterDeadReckoningSpeed(source, start);
    ShowDrSpeedText(start);
}

bool TForm1::udDRcrsChangingEx(int newPosition) {
    if (DrCourseSource == 'X') {
        if (newPosition >= 360 || newPosition < 0) {
            // Round the compass: the up-down jumps to the other end and takes it from there.
            const int wrapped = newPosition >= 360 ? 0 : 359;
            udDRcrs->SetPosition(wrapped);
            udDRcrsChangingEx(wrapped);
            return false;
        }
        EnterDeadReckoningCourse('X', newPosition);
        ShowDrCourseText(newPosition);
        return true;
    }
    if (DrCourseSource == 'D') {
        const int correction = std::clamp(newPosition, -30, 30);
        udDRcrs->SetPosition(correction);
        EnterDeadReckoningCourse('D', correction);
        ShowDrCourseText(correction);
        return correction == newPosition;
    }
    return false;
}

bool TForm1::udDRspdChangingEx(int newPosition) {
    int tenths;
    if (DrSpeedSource == 'X') {
        tenths = std::clamp(newPosition, 0, 999);
    } else if (DrSpeedSource == 'D') {
        tenths = std::clamp(newPosition, -100, 100);
    } else {
        return false;
    }
    udDRspd->SetPosition(tenths);
    EnterDeadReckoningSpeed(DrSpeedSource, tenths);
    ShowDrSpeedText(tenths);
    return tenths == newPosition;
}

void TForm1::edDRcrsKeyUp() {
    const auto value = TypedNumber(edDRcrs->text(), 1.0);
    if (!value) return;
    if (udDRcrsChangingEx(*value)) udDRcrs->SetPosition(*value);
}

void TForm1::edDRspdKeyUp() {
    const auto value = TypedNumber(edDRspd->text(), 10.0);
    if (!value) return;
    if (udDRspdChangingEx(*value)) udDRspd->SetPosition(*value);
}

void TForm1::ShowDeadReckoningInputs() {
    if (!pnDR->isVisible()) return;
    // Course and speed come from the sensors while they are valid (with the navigator's
    // correction), else from the up-downs; a sensor that comes or goes changes the source.
    const char course = SensorTimeouts[kCounterHeading1] > 0 ? 'D' : 'X';
    if (course != DrCourseSource) {
        SetDrCourseSource(course);
    } else if (course == 'D') {
        EnterDeadReckoningCourse('D', udDRcrs->Position());
    }
    const char speed = SensorTimeouts[kCounterWaterSpeed] > 0 ? 'D' : 'X';
    if (speed != DrSpeedSource) {
        SetDrSpeedSource(speed);
    } else if (speed == 'D') {
        EnterDeadReckoningSpeed('D', udDRspd->Position());
    }
}
