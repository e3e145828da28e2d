// The main window's keyboard: the key table with its guards, the "<" and ">" keys, the
// mouse wheel over the window, and the replication marker checked again whenever a
// volume arrives or goes.
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/KeyShortcuts.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/ProcessWindows.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/app/TUpDown.h"
#include "frame/app/WindowsInSight.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipState.h"

namespace {

constexpr const char* kReplicationMarker = "SetRtReplicateActive.txt";
// The title of the place-name program's window.
constexpr const char* kPlaceNameWindowTitle = "zuzerodev";
// The help panel's place over the chart (pixels).
constexpr int kHelpPanelTop = 34;
// Colour codes of the own track.
constexpr int kTrackColourCount = 6;

// Watches the whole application's events for the main window (key preview).
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QObject* owner, std::function<bool(QObject*, QEvent*)> hook)
        : QObject(owner), hook_(std::move(hook)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return hook_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> hook_;
};

// Widens the help panel until its longest line shows whole, its right edge at most at
// `right` (in its parent).
void FitHelpPanelToItsLines(QWidget& panel, int right) {
    auto* list = panel.findChild<QListWidget*>(QStringLiteral("F1Text"));
    if (list == nullptr || panel.layout() == nullptr) return;
    panel.layout()->activate();
    // What lies beside the list's lines: the margins, the frames and the scroll bar.
    const int around = panel.width() - list->viewport()->width() +
                       (list->verticalScrollBar()->isVisible()
                            ? 0
                            : list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    int wanted = list->sizeHintForColumn(0) + around;
    wanted = std::min(wanted, right - panel.x());
    if (wanted > panel.width()) panel.resize(wanted, panel.height());
}

// Moves the help panel (a part of `client`) where the program's shown windows, which stand
// over the chart, leave it in sight: the nearest such place to where it is, left of
// `right` and below `top`, or else where they cover the least of it.
void PlaceHelpPanelInSight(QWidget& panel, QWidget& client, int top, int right) {
    std::vector<QRect> windows;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == client.window() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::Desktop)
            continue;
        windows.push_back(w->frameGeometry());
    }
    if (windows.empty()) return;
    const QRect room(client.mapToGlobal(QPoint(0, top)), QSize(right, client.height() - top));
    const std::optional<QPoint> place = FreePlace(panel.size(), room, {}, windows, client.mapToGlobal(panel.pos()));
    if (place) panel.move(client.mapFromGlobal(*place));
}

bool Dropped(const QComboBox* box) { return box != nullptr && box->view() != nullptr && box->view()->isVisible(); }

bool Focused(const QWidget* w) { return w != nullptr && w->hasFocus(); }

// A widget that takes typed text: the key belongs to it.
bool TakesText(const QObject* o) {
    if (const auto* line = qobject_cast<const QLineEdit*>(o)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(o)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(o)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(o) != nullptr;
}

// A line box (or a spin box's line) whose text the officer has typed since it was last set.
bool EntryTyped(const QObject* o) {
    if (const auto* line = qobject_cast<const QLineEdit*>(o)) return line->isModified();
    if (qobject_cast<const QAbstractSpinBox*>(o) != nullptr) {
        const auto* line = o->findChild<const QLineEdit*>();
        return line != nullptr && line->isModified();
    }
    return false;
}

// Steps the day/dusk/night box within 0..2 and runs its change handler, also when the
// index stays (the box's own signal runs it when the index changes).
void StepDaylight(TForm1& form, int delta) {
    const int index = std::clamp(form.Daylight->currentIndex() + delta, 0, 2);
    if (index != form.Daylight->currentIndex()) {
        form.Daylight->setCurrentIndex(index);
    } else {
        form.DaylightChange();
    }
}

// The key event being delivered again by the preview (its propagation is not previewed).
const QEvent* redelivering = nullptr;

// Delivers a copy of `event` to `to` without the preview, and takes the original.
bool DeliverUnpreviewed(QObject* to, QKeyEvent* event) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<quint16>(event->count()));
    const QEvent* previous = redelivering;
    redelivering = &copy;
    QCoreApplication::sendEvent(to, &copy);
    redelivering = previous;
    event->accept();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up: the help panel, the key preview and the mount table watcher.

void TForm1::BuildKeyboardInput() {
    F1Panel = new QWidget(Client);
    F1Panel->setObjectName(QStringLiteral("F1Panel"));
    F1Panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(F1Panel);
    // The group box and its list of lines; the language switch rewrites both.
    auto* box = new QGroupBox(QStringLiteral("Keyboard"), F1Panel);
    box->setObjectName(QStringLiteral("gbF1"));
    auto* boxLayout = new QVBoxLayout(box);
    auto* help = new QListWidget(box);
    help->setObjectName(QStringLiteral("F1Text"));
    // The keys stay with the main window while the help is shown.
    help->setFocusPolicy(Qt::NoFocus);
    help->setSelectionMode(QAbstractItemView::NoSelection);
    help->addItems({QStringLiteral("Enter  click at the cursor"), QStringLiteral("Esc  end drawing, alarm list"),
                    QStringLiteral("Space  acknowledge"), QStringLiteral("Page Up/Down  zoom"),
                    QStringLiteral("Home  Auto"), QStringLiteral("Arrows  move the chart"),
                    QStringLiteral("Insert  position"), QStringLiteral("0 symbols  1 2D/3D  2 weather  3 radar"),
                    QStringLiteral("4 query  5 bearing  6 ARPA  7 AIS  8 route  9 track"),
                    QStringLiteral("A..G, W  scale presets"), QStringLiteral("S  dead reckoning"),
                    QStringLiteral("T  track colour  X  3D depths"), QStringLiteral("Num * /  brighter, darker"),
                    QStringLiteral("Num + -  zoom at the centre"),
                    QStringLiteral("F1 help  F2 query  F3 place names  F4 track"),
                    QStringLiteral("F5 Q F9..F12  event marks  F6 F7 events  F8 mark")});
    boxLayout->addWidget(help);
    layout->addWidget(box);
    F1Panel->resize(340, 420);
    F1Panel->hide();

    qApp->installEventFilter(new KeyPreviewFilter(this, [this](QObject* watched, QEvent* e) {
        if (e == redelivering || !watched->isWidgetType()) return false;
        if (e->type() == QEvent::KeyPress) return KeyPreview(watched, static_cast<QKeyEvent*>(e));
        if (e->type() == QEvent::Wheel) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->window() != this) return false;
            const auto* wheel = static_cast<QWheelEvent*>(e);
            bool handled = false;
            FormMouseWheel(watched, wheel->modifiers(), wheel->angleDelta().y(), wheel->position().toPoint(), handled);
            // The chart never zooms by the wheel; the lists of the tool pages still scroll
            // when no edit box took the step.
            const bool stepped = Focused(edDraught) || Focused(edTimeZone) || Focused(edWheelover) || Focused(edXfact);
            return stepped || w == MapBox || w == MiniBox;
        }
        return false;
    }));

    mountWatcher_ = std::make_unique<platform::MountTableWatcher>([this] { HandleDeviceChange(); });
    CheckReplicationFlag();
}

bool TForm1::KeyPreview(QObject* watched, QKeyEvent* event) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this) return false;
    // Ctrl+Print Screen belongs to the screen-shot hot key, Tab to the focus chain.
    if (event->key() == Qt::Key_Print || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) return false;
    // Boxes that take typed text keep their keys (the entry boxes of the key table are
    // among them). The Return that ends a typed entry is left unused by the box and would
    // be previewed again on its way up to this window, where it is a click at the chart
    // cursor: it goes up without the preview. Other keys a box leaves unused (the function
    // keys, a Return with nothing typed) still reach the window's key handling.
    if (TakesText(watched)) {
        if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || !EntryTyped(watched)) return false;
        return DeliverUnpreviewed(watched, event);
    }

    int key = VirtualKeyOf(event->key(), event->modifiers());
    const int code = key;
    if (key != 0) FormKeyDown(watched, key, event->modifiers());
    const QString text = event->text();
    if (!text.isEmpty()) FormKeyPress(watched, text.at(0));
    if (key == 0 && code != 0) {
        event->accept();
        return true;
    }
    // Digits and Backspace refused for the bearing entry go to its edit.
    if (code != 0 && CrossPanel->isVisible() && watched != edCross &&
        ((code >= vk::kDigit0 && code <= vk::kDigit9) || code == vk::kBackspace)) {
        return DeliverUnpreviewed(edCross, event);
    }
    // Not consumed: the key goes on to its widget, and up to this window, without being
    // previewed again on the way.
    return DeliverUnpreviewed(watched, event);
}

// ---------------------------------------------------------------------------------------
// Key down.

bool TForm1::DroppedDownBoxOpen() const {
    for (const QComboBox* box : {Daylight, DispMode, cbSafety, cbShallowCont, cbDeepCont, cbFwd, cbBoatVector, cbSector,
                                 cbCpaTime, cbCpaDist}) {
        if (Dropped(box)) return true;
    }
    return false;
}

void TForm1::CloseDroppedDownBoxes() {
    for (QComboBox* box : {Daylight, DispMode, cbSafety, cbShallowCont, cbDeepCont, cbFwd, cbBoatVector, cbSector,
                           cbCpaTime, cbCpaDist}) {
        if (Dropped(box)) box->hidePopup();
    }
}

void TForm1::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    KeyContext c;
    c.entryFocused =
        Focused(mePosOffsN) || Focused(mePosOffsE) || Focused(edDRcrs) || Focused(edDRspd) || Focused(edCross);
    c.startupComplete = StartupComplete;
    c.crossPanelShown = CrossPanel != nullptr && CrossPanel->isVisible();
    c.logDateDropped = dtLogDate != nullptr && dtLogDate->calendarPopup() && dtLogDate->calendarWidget() != nullptr &&
                       dtLogDate->calendarWidget()->isVisible();
    c.trackBarFocused = Focused(tbBoatOff) || Focused(tbBoatSens);
    c.boxDropped = DroppedDownBoxOpen();
    c.link3DAvailable = Link3DLoaded();
    const QToolButton* arpa = ToolButton(QStringLiteral("Arpa1Btn"));
    c.arpaButtonShown = arpa != nullptr && ToolBarItemShown(arpa) && arpa->isEnabled();
    c.eventOpen = EventMarkToggle;
    c.sogKnots = OwnShipState.sog1;
    c.clientRight = MapBox->width();
    c.clientBottom = MapBox->height();

    const KeyDecision decision = DecideKey(key, c);
    if (!decision.consumed) return;
    FLastKeyShift = shift;
    RunKeyAction(sender, decision, key, shift);

    // The common end.
    CloseDroppedDownBoxes();
    if (sender != nullptr && ToolBar1->isVisible()) setFocus();
    key = 0;
}

namespace {

// Toggles a checkable button as a press does (without running its command).
void Toggle(QToolButton* button) {
    if (button != nullptr && button->isCheckable()) button->setChecked(!button->isChecked());
}

}  // namespace

void TForm1::WithSymbolCode(int code, const std::function<void()>& run) {
    const std::uint8_t saved = SettingsRecord.SymbolNumber;
    SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(code);
    run();
    SettingsRecord.SymbolNumber = saved;
}

void TForm1::RunKeyAction(QObject* sender, const KeyDecision& d, int key, Qt::KeyboardModifiers shift) {
    auto button = [this](const char* name) { return ToolButton(QString::fromUtf8(name)); };
    auto toggleAndRun = [&](const char* name, const std::function<void()>& run) {
        QToolButton* b = button(name);
        if (b == nullptr) return false;
        Toggle(b);
        run();
        return true;
    };
    auto click = [&](Qt::MouseButton mouse, IntPoint pixel, bool withSender) {
        if (SimulatedChartClick) {
            SimulatedChartClick(mouse, pixel, withSender, shift);
        } else {
            platform::Trace("<TForm1::FormKeyDown> No chart click handler for a key");
        }
    };
    switch (d.action) {
        case KeyAction::None:
            break;
        case KeyAction::ClickAtCursor:
            click(Qt::LeftButton, CursorPixel, false);
            break;
        case KeyAction::Escape:
            // Ends whatever the drawing bars are doing, as their OK buttons do.
            F1Panel->hide();
            if (RouteBar->isVisible()) RtOkExecute(sender);
            if (SymbBar->isVisible()) SyOkExecute(sender);
            if (LineBar->isVisible()) LiOkExecute(sender);
            AcknowledgeAlarm(true, false, 0);
            break;
        case KeyAction::Acknowledge:
            AcknowledgeAlarm(false, false, 0);
            break;
        case KeyAction::ZoomOut:
            ZoomOutBtnMouseDown(Qt::LeftButton);
            break;
        case KeyAction::ZoomIn:
            ZoomInBtnMouseDown(Qt::LeftButton);
            break;
        case KeyAction::Auto:
            if (QToolButton* autoBtn = button("AutoBtn")) {
                autoBtn->setChecked(true);
                AutoExecute();
            }
            break;
        case KeyAction::Pan: {
            if (QToolButton* autoBtn = button("AutoBtn")) autoBtn->setChecked(false);
            IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
            if (main != nullptr && main->CenterOnPixel(d.target)) ViewIdleSeconds = 0;
            break;
        }
        case KeyAction::PositionDialog:
            if (btnPosition != nullptr) {
                Toggle(btnPosition);
                btnPositionClick();
            }
            break;
        case KeyAction::SymbolButton:
            toggleAndRun("SymbolBtn", [&] { SymbolExecute(sender); });
            break;
        case KeyAction::View2D3D:
            toggleAndRun("Show2DBtn", [&] { Show2DBtnClick(); });
            break;
        case KeyAction::Weather:
            toggleAndRun("WeatherBtn", [&] { WeatherExecute(); });
            break;
        case KeyAction::Radar:
            toggleAndRun("RadarBtn", [&] { RadarExecute(); });
            break;
        case KeyAction::Query:
            toggleAndRun("QueryBtn", [&] { QueryExecute(); });
            break;
        case KeyAction::Bearing:
            toggleAndRun("BearingBtn", [&] { BearingExecute(); });
            break;
        case KeyAction::ArpaTargets:
            toggleAndRun("Arpa1Btn", [&] { Arpa1Execute(); });
            break;
        case KeyAction::AisTargets:
            toggleAndRun("AisBtn", [&] { AisExecute(); });
            break;
        case KeyAction::Route:
            toggleAndRun("RouteBtn", [&] { RouteExecute(sender); });
            if (QToolButton* route = button("RouteBtn"); route != nullptr && route->isChecked()) {
                if (QToolButton* pick = BarButton(QStringLiteral("btnPickRt"))) pick->setChecked(true);
                RtSelectExecute(sender);
            }
            break;
        case KeyAction::Track:
            toggleAndRun("TrackBtn", [&] { TrackExecute(sender); });
            break;
        case KeyAction::ScalePreset:
            PresetExecute(d.param);
            break;
        case KeyAction::DeadReckoning:
            if (pnDR->isVisible()) {
                pnDR->hide();
                ArrangeFloatingPanels();
            } else if (!PositionReceived) {
                IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
                geodesy::UnitPoint centre;
                if (main != nullptr && main->PixelToPosition(ChartCentrePixel(), centre)) {
                    RestoreOwnPosition(geodesy::UnitsToDegrees(centre.lon), geodesy::UnitsToDegrees(centre.lat));
                }
                ChartNoticeShown = true;
                ShowDrPanel();
            }
            break;
        case KeyAction::TrackColour: {
            int colour = SettingsRecord.TrackColour;
            colour = colour >= kTrackColourCount || colour < 1 ? 1 : colour + 1;
            SettingsRecord.TrackColour = static_cast<std::uint8_t>(colour);
            if (SettingsRecord.RecordingTrackId != 0 && btnTrack != nullptr) {
                QPalette palette = btnTrack->palette();
                palette.setColor(QPalette::ButtonText, OverlayColour(colour));
                btnTrack->setPalette(palette);
            }
            OverlayRedrawPending = true;
            break;
        }
        case KeyAction::DepthRecording:
            if (cmbDepthSave != nullptr && cmbDepthSave->count() > 0) {
                const int items = std::min(cmbDepthSave->count(), 4);
                cmbDepthSave->setCurrentIndex((cmbDepthSave->currentIndex() + 1) % items);
                cmbDepthSaveChange();
            }
            break;
        case KeyAction::Brighter:
            StepDaylight(*this, -1);
            break;
        case KeyAction::Darker:
            StepDaylight(*this, +1);
            break;
        case KeyAction::CentreLeftClick:
            click(Qt::LeftButton, ChartCentrePixel(), sender != nullptr);
            break;
        case KeyAction::CentreRightClick:
            click(Qt::RightButton, ChartCentrePixel(), sender != nullptr);
            break;
        case KeyAction::HelpPanel:
            if (F1Panel->isVisible()) {
                F1Panel->hide();
            } else {
                // Over the chart, below the tool bar (its captions stay in sight) and clear
                // of the side panel; as tall as the chart leaves below the bar, its lines
                // scrolling.
                const int top = std::max(kHelpPanelTop, ToolBar1->isVisible() ? ToolBar1->geometry().bottom() + 1 : 0);
                const int right = MainPanel->isVisible() ? MainPanel->x() : Client->width();
                if (F1Panel->height() > Client->height() - top)
                    F1Panel->resize(F1Panel->width(),
                                    std::max(F1Panel->minimumSizeHint().height(), Client->height() - top));
                F1Panel->move(0, top);
                F1Panel->show();
                FitHelpPanelToItsLines(*F1Panel, right);
                PlaceHelpPanelInSight(*F1Panel, *Client, top, right);
                F1Panel->raise();
            }
            break;
        case KeyAction::PlaceNameProgram:
            StartPlaceNameProgram();
            break;
        case KeyAction::TrackRecording:
            WithSymbolCode(115, [this] { btnTrackClick(); });
            break;
        case KeyAction::EventMark:
            WithSymbolCode(d.param, [&] { EventMarkExecute(sender); });
            break;
        case KeyAction::EventToggle:
            EventToggleKey(sender, key);
            break;
        case KeyAction::EventMarkNoSender:
            EventMarkExecute(nullptr);
            break;
    }
}

void TForm1::EventToggleKey(QObject* sender, int key) {
    EventMarkToggle = !EventMarkToggle;
    if (key == vk::kF1 + 6 && btnTrack != nullptr) {
        if (btnTrack->isChecked()) {
            btnTrack->setChecked(false);
            btnTrackClick();
            EventMarkToggle = false;
        } else {
            if (QToolButton* track = ToolButton(QStringLiteral("TrackBtn"))) track->setChecked(true);
            UpdateDataCopyPanel();
            btnTrack->setChecked(true);
            btnTrackClick();
            EventMarkToggle = true;
        }
    }
    WithSymbolCode(EventMarkToggle ? 117 : 118, [&] { EventMarkExecute(sender); });
}

void TForm1::StartPlaceNameProgram() {
    if (!Options.placeNames) return;
    // The running place-name program comes to the front: a second copy is never started.
    if (RaiseWindowsTitled(kPlaceNameWindowTitle) > 0) return;
    if (PlaceNameProgram.empty()) {
        platform::Trace("<TForm1::FormKeyDown> No place-name program configured");
        return;
    }
    // The link learns that its program is being started.
    placeName_.PutActive(kPlaceNameStarting);
    // No shell: the path and arguments go as they stand.
    QStringList arguments;
    for (const std::string& a : PlaceNameArguments) arguments << QString::fromStdString(a);
    if (!QProcess::startDetached(QString::fromStdString(PlaceNameProgram), arguments)) {
        platform::Trace("<TForm1::FormKeyDown> The place-name program did not start: " + PlaceNameProgram);
    }
}

// ---------------------------------------------------------------------------------------
// Key press and wheel.

void TForm1::FormKeyPress(QObject*, QChar key) {
    if (key == QLatin1Char('<')) {
        StepDaylight(*this, +1);
    } else if (key == QLatin1Char('>')) {
        StepDaylight(*this, -1);
    }
}

void TForm1::FormMouseWheel(QObject*, Qt::KeyboardModifiers, int wheelDelta, QPoint, bool& handled) {
    handled = true;
    const int step = wheelDelta > 0 ? 1 : -1;
    const std::array<std::pair<QLineEdit*, TUpDown*>, 4> boxes{
        {{edDraught, udDraught}, {edTimeZone, udTimeZone}, {edWheelover, udWheelover}, {edXfact, udXfact}}};
    for (const auto& [edit, upDown] : boxes) {
        if (Focused(edit) && upDown != nullptr) {
            upDown->Step(step);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Replication marker.

void TForm1::CheckReplicationFlag() {
    // Service functions are a configuration matter and are left alone here.
    if (platform::FindCaseInsensitive(platform::ProgramFolder(), kReplicationMarker)) {
        if (!ReplicationActive) platform::Trace("<TForm1::CheckReplicationFlag> Route replication on");
        ReplicationActive = true;
    }
}
