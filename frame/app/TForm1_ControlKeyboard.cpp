// The bridge control keyboard: the 25 ms poll of its commands, the rotary and backlight
// commands, and the command table that turns its keys into chart functions or, while a
// dialog expects typed input, into key strokes for our own focused widget.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RadarControl.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "platform/win/Trace.h"

namespace {

// The keyboard library's functions, bound once.
class LibraryControlKeyboard : public IControlKeyboard {
public:
    using GetCmd = unsigned int (*)();
    using PutText = int (*)(const char*);
    // Holds plain function pointers into the loaded library without owning it, so the object is
    // usable only while that library stays loaded.
    LibraryControlKeyboard(GetCmd get, PutText put) : get_(get), put_(put) {}
    // Zero stands for "no command waiting" and ends the poll, so a missing function reads as a
    // keyboard on which nobody presses a key.
    std::uint32_t GetCommand() override { return get_ != nullptr ? get_() : 0u; }
    // ConnectControlKeyboardLibrary accepts a library without the text function; the backlight
    // texts are then dropped here. The pointer passed on is good only while the caller's string
    // lives.
    void PutString(const std::string& text) override {
        if (put_ != nullptr) put_(text.c_str());
    }

private:
    GetCmd get_;
    PutText put_;
};

// Tests the widget's own hidden flag, not isVisible(): a panel that was shown still counts as
// shown while a parent of it is hidden.
bool Shown(const QWidget* w) { return w != nullptr && !w->isHidden(); }
bool Down(const QToolButton* b) { return b != nullptr && b->isChecked(); }
// setChecked() does not emit clicked(), so the button's click handler does not run from here.
// Callers that want the function carried out call its handler themselves after the toggle.
void Toggle(QToolButton* b) {
    if (b != nullptr && b->isCheckable()) b->setChecked(!b->isChecked());
}

// Chart pointer shapes over something that takes a click (a target, a chart object):
// the chart's own pointer, in its day shape or in a scheme's colour.
bool PointerTakesClick(int shape) {
    // Accepts the day shape and the three consecutive scheme shapes kSchemeChart, +1 and +2; +3 is
    // already outside.
    return shape == chartcursor::kChart ||
           (shape >= chartcursor::kSchemeChart && shape < chartcursor::kSchemeChart + 3);
}

// The route-draft dialog's name box, wherever that dialog is, has the focus.
bool RouteNameFocused() {
    // There is no focus widget while the application has no keyboard focus; that counts as not
    // focused.
    const QWidget* f = QApplication::focusWidget();
    return f != nullptr && f->objectName() == QStringLiteral("EditRouteName");
}

// Finds the dialog by its name box, so it needs no pointer to the dialog. A window that exists but
// is hidden does not count.
bool RouteDraftShown() {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->findChild<QWidget*>(QStringLiteral("EditRouteName")) != nullptr) return true;
    }
    return false;
}

// Bounds the drain loop of one tick. A keyboard that keeps delivering words would otherwise hold
// the main loop; what is left after 64 commands waits for the next tick.
constexpr int kMaxCommandsPerTick = 64;
// Highest slider position the key can reach, giving seven positions, 0 to 6.
constexpr int kRadarTransparencyMax = 6;
// Index of the last page the function key steps to before it wraps to page 0.
constexpr int kLastToolPage = 5;

}  // namespace

// ---------------------------------------------------------------------------------------
// Connection and tick.

void TForm1::SetControlKeyboard(std::unique_ptr<IControlKeyboard> keyboard) { controlKeyboard_ = std::move(keyboard); }

// Both are needed: the option alone may be on without a keyboard object, and an object may be
// present while the option is off.
bool TForm1::ControlKeyboardConnected() const { return Options.remoteKeyboard && controlKeyboard_ != nullptr; }

// Binds the two library functions by name and installs the adapter. Without a loaded library
// nothing changes. Without the read function the option is switched off, so
// ControlKeyboardConnected answers no and the tick stops polling; a missing text function does not
// prevent the connection.
void TForm1::ConnectControlKeyboardLibrary() {
    if (!keyboardLibrary_) return;
    auto get = reinterpret_cast<LibraryControlKeyboard::GetCmd>(keyboardLibrary_->Function("_VIZOGetCmd"));
    auto put = reinterpret_cast<LibraryControlKeyboard::PutText>(keyboardLibrary_->Function("_VIZOPutString"));
    if (get == nullptr) {
        platform::Trace("<TForm1::ConnectControlKeyboardLibrary> _VIZOGetCmd missing: the keyboard is off");
        Options.remoteKeyboard = false;
        return;
    }
    SetControlKeyboard(std::make_unique<LibraryControlKeyboard>(get, put));
}

// The keypad's own tick runs even when no keyboard is connected. After that the commands are
// drained until PollControlKeyboard reports an empty queue or the limit is reached.
void TForm1::ControlKeyboardTick() {
    Keypad.Tick();
    if (!ControlKeyboardConnected()) return;
    for (int n = 0; n < kMaxCommandsPerTick && PollControlKeyboard(); ++n) {
    }
}

// Takes one word from the keyboard and carries it out. True means that a word was consumed, even
// if it had no effect, so the tick's loop goes on; false means that nothing was waiting.
bool TForm1::PollControlKeyboard() {
    if (!controlKeyboard_) return false;
    const std::uint32_t word = controlKeyboard_->GetCommand();
    if (word == 0) return false;
    const ControlCommand c = DecodeControlCommand(word);
    if (c.code == keycmd::kEblRotary) {
        TurnEbl(c.step);
    } else if (c.code >= keycmd::kBacklightFirst && c.code <= keycmd::kBacklightLast) {
        // The test at the top covers only the object, so the option is checked here for callers
        // other than the tick. The new level is stored before it is sent, because the next turn
        // starts from the stored one.
        if (ControlKeyboardConnected()) {
            MonitorBacklight = NextBacklightLevel(MonitorBacklight, c.step);
            controlKeyboard_->PutString(BacklightCommand(MonitorBacklight));
        }
    } else if (c.code == keycmd::kRadarTransparency) {
        RadarTransparencyKey(c.step);
    } else if (c.code == keycmd::kVrmRotary) {
        TurnVrm(c.step);
    } else {
        ExecuteKeyboardCommand(c.code, c.value);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Rotary and radar panel.

void TForm1::TurnEbl(int step) {
    // Turns the first marker that is both shown and active, then returns, so one turn never moves
    // two bearing lines. With neither marker active the turn is dropped.
    const std::array<QWidget*, 2> panels{pnEBL1, pnEBL2};
    const std::array<QLabel*, 2> readouts{txEBL1, txEBL2};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!Shown(panels[i]) || !EblActive[i]) continue;
        BearingRangeMarker& ebl = Frame().items.ebl[i];
        ebl.value = static_cast<float>(WrapBearing(ebl.value + RotaryBearingStep(step)));
        readouts[i]->setText(QString::asprintf("%.1f", ebl.value));
        OverlayRedrawPending = true;
        return;
    }
}

// Changes the active range ring. The step is taken as pixels on the chart and divided by
// PixelsPerMile, so a turn moves the ring equally far on the screen at any scale; a scale of zero
// or less is refused before the division.
void TForm1::TurnVrm(int step) {
    if (PixelsPerMile <= 0.0f) return;
    const std::array<QWidget*, 2> panels{pnVRM1, pnVRM2};
    const std::array<QLabel*, 2> readouts{txVRM1, txVRM2};
    const std::array<QToolButton*, 2> units{btnVRM1, btnVRM2};
    const std::array<float*, 2> ranges{&Vrm1Range, &Vrm2Range};
    const std::array<bool, 2> metric{Vrm1Metric, Vrm2Metric};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!Shown(panels[i]) || !VrmActive[i]) continue;
        float& range = *ranges[i];
        // The step is squared with its sign kept, so fast turns move further: step 3 gives 9
        // pixels and step -3 gives -9. At 100 pixels per mile step 3 adds 0.09 miles. The range
        // stops at zero.
        range = std::max(0.0f, range + static_cast<float>(step * std::abs(step)) / PixelsPerMile);
        // The range is held twice, in the member that the next turn adds to and in the marker that
        // is drawn; both must change together.
        Frame().items.vrm[i].value = range;
        bool kilometres = false;
        // The formatted number is read from ShortTextBuffer further down, so no other call that
        // writes that shared buffer may come in between.
        const bool metres = FormatDistance(metric[i], kilometres, range);
        const QString caption = metres ? QStringLiteral("m") : QStringLiteral("NM");
        if (units[i]->text() != caption) units[i]->setText(caption);
        readouts[i]->setText(QString::fromUtf8(ShortTextBuffer));
        OverlayRedrawPending = true;
        return;
    }
}

// Moves the slider one position by the sign of the step, whatever its size, and derives the
// transparency from the new position. Nothing happens while the radar panel is hidden.
void TForm1::RadarTransparencyKey(int step) {
    if (!Shown(pnRadar) || slRadarTrans == nullptr) return;
    int position = slRadarTrans->value();
    if (step > 0 && position < kRadarTransparencyMax) ++position;
    if (step < 0 && position > 0) --position;
    slRadarTrans->setValue(position);
    RadarTransparencyLevel = position + 4;
    double transparency = 0.0;
    // Two scales share the slider. With the second slider at 2, positions 0 to 6 give levels 4 to
    // 10 and 0.4 to 1.0. Otherwise the levels are 6 to 12 and the values 0.30 to 0.60.
    if (slRadarHiLi != nullptr && slRadarHiLi->value() == 2) {
        transparency = RadarTransparencyLevel * 0.1;
    } else {
        RadarTransparencyLevel += 2;
        transparency = RadarTransparencyLevel * 0.05;
    }
    if (RadarControl != nullptr) RadarControl->SetTransparency(transparency);
}

// ---------------------------------------------------------------------------------------
// Key strokes.

void TForm1::SendKeyStroke(int virtualKey, bool release) {
    // Translates a Windows virtual key into a Qt key with its modifiers and text. A key without a
    // Qt counterpart comes back as 0 and is dropped.
    const QtKeyStroke stroke = QtKeyOf(virtualKey);
    if (stroke.key == 0) return;
    // Our own focused widget only: the keys never leave this program.
    QWidget* target = QApplication::focusWidget();
    // With no focused widget the main window gets the stroke.
    if (target == nullptr) target = this;
    const QString text = stroke.text != 0 ? QString(QChar(stroke.text)) : QString();
    // The event is posted, not sent: it is delivered after the current handler returns, in the
    // order of posting. The event queue takes ownership, so the event must come from new and must
    // not be deleted here.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, stroke.key, stroke.modifiers, text));
    if (release) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, stroke.key, stroke.modifiers, text));
    }
}

// ---------------------------------------------------------------------------------------
// The command table.

void TForm1::ExecuteKeyboardCommand(int code, int) {
    // Runs one key through three stages: the scroll panel, then typing, then the table. The first
    // stage that takes the key ends the call. The second parameter is not used. BeginCommand may
    // refuse the code, and then nothing at all happens.
    bool cycleEnded = false;
    if (!Keypad.BeginCommand(code, &cycleEnded)) return;
    if (cycleEnded) {
        // Posted before the new key is looked at, so the backspace reaches the focused widget
        // ahead of whatever that key types.
        SendKeyStroke(vk::kBackspace, RouteDraftShown());
    }
    const int mode = Keypad.KeypadMode;

    // The scroll panel takes the keys 1 to 4 and 6 to 9 whatever the mode.
    if (Shown(pnScroll)) {
        // A negative direction means that the key does not scroll. Key 5 falls through in this way
        // and reaches its table entry, which closes the panel.
        const int direction = ScrollDirectionOfKey(code);
        if (direction >= 0) {
            ScrollClick(direction);
            return;
        }
    }
    // Keys that type while a dialog expects typed input.
    if (mode >= 1) {
        // An empty list means that the key types nothing in this mode; it then goes on to the
        // table, where some entries look at the mode again.
        const std::vector<int> keys = Keypad.TypedKeys(code);
        if (!keys.empty()) {
            for (int key : keys) SendKeyStroke(key);
            return;
        }
    }

    // Does by hand what a click does: change the button's state, then run the handler. If the
    // button does not exist, the handler is not run either.
    auto toggleAndRun = [this](const char* name, const std::function<void()>& run) {
        QToolButton* b = ToolButton(QString::fromUtf8(name));
        if (b == nullptr) return;
        Toggle(b);
        run();
    };
    // The pointer shape comes through a hook that may be unset; 0 stands in for it then.
    const int pointerShape = ChartPointerShape ? ChartPointerShape() : 0;
    switch (code) {
        case 10:
            EblVrmOff(false);
            break;
        case 11:
            EblVrmOn(false);
            break;
        case 12:
        case 13:
            // The autopilot knob gets the first chance, with -1 for code 12 and +1 for code 13. If
            // there is no knob, or it declines, the key runs the function chosen for it in the
            // settings.
            if (!(AutopilotKnob && AutopilotKnob(code == 12 ? -1.0 : 1.0))) {
                RunFunctionKey(code == 12 ? SettingsRecord.F1Function : SettingsRecord.F2Function);
            }
            break;
        case 14:
            AcknowledgeAlarm(false, false, 0);
            break;
        case 17:
            toggleAndRun("RadarBtn", [this] { RadarExecute(); });
            break;
        case keycmd::kKey1:
            // F8 while the symbol or line bar is shown, otherwise F7.
            SendKeyStroke(Shown(SymbBar) || Shown(LineBar) ? vk::kF1 + 7 : vk::kF1 + 6);
            break;
        case 19:
            DayNightStep();
            break;
        case 20: {
            const int next = DispMode->currentIndex() + 1;
            // Steps through the first four entries at most: after index 3 comes 0, even if the box
            // holds more. With a single entry the index stays at 0 and the box gives no signal, so
            // the handler is called directly.
            const int index = next >= std::min(4, DispMode->count()) ? 0 : next;
            // The box's own signal runs its change handler when the index changes.
            if (index != DispMode->currentIndex()) {
                DispMode->setCurrentIndex(index);
            } else {
                DispModeChange();
            }
            break;
        }
        case 21:
            OffsetKey();
            break;
        case keycmd::kKey5:
            ScrollPanelKey();
            break;
        case 23:
            SendKeyStroke(vk::kF1 + 8);
            break;
        case keycmd::kKey7:
            // One key leads through the route work: it opens the bar, then confirms a route that
            // is not ready, and with a ready route or none it starts the calculation.
            if (!Shown(RouteBar)) {
                toggleAndRun("RouteBtn", [this] { RouteExecute(nullptr); });
            } else if (CurrentRoute != nullptr && CurrentRoute->mode != kRouteReady) {
                RtOkExecute(nullptr);
            } else {
                RtCalcExecute();
            }
            break;
        case 25:
            toggleAndRun("ConningBtn", [this] { ConningBtnClick(); });
            break;
        case keycmd::kKey9:
            if (PointerTakesClick(pointerShape)) SendKeyStroke(vk::kEnter);
            break;
        case 27:
            if (mode >= 1) {
                SendKeyStroke(vk::kBackspace);
            } else if (btnNmeaData != nullptr) {
                Toggle(btnNmeaData);
                btnNmeaDataClick();
            }
            break;
        case keycmd::kKey0:
            // Switched on, not toggled, so a second press leaves Auto on. Before a position has
            // been received the key has no effect.
            if (PositionReceived) {
                if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"))) {
                    autoBtn->setChecked(true);
                    AutoExecute();
                }
            }
            break;
        case 29:
            SelectKey();
            break;
        case 30:
            EblVrmOff(true);
            break;
        case 31:
            EblVrmOn(true);
            break;
        case 32:
            toggleAndRun("ToolBtn", [this] { ToolsExecute(); });
            break;
        case 33:
            SendKeyStroke(vk::kF1 + 9);
            break;
        case 34:
            SendKeyStroke(vk::kF12);
            break;
        case 35:
            ZoomKey(false);
            break;
        case 36:
            ZoomKey(true);
            break;
        case 37: {
            QToolButton* radar = ToolButton(QStringLiteral("Arpa1Btn"));
            QToolButton* ais = ToolButton(QStringLiteral("AisBtn"));
            // A missing button counts as a layer that is off. Only a button whose state differs
            // from the wanted one is toggled and has its handler run.
            const TargetLayers now{Down(radar), Down(ais)};
            const TargetLayers next = TargetLayersAfterKey(now);
            if (radar != nullptr && next.radar != now.radar) {
                Toggle(radar);
                Arpa1Execute();
            }
            if (ais != nullptr && next.ais != now.ais) {
                Toggle(ais);
                AisExecute();
            }
            break;
        }
        default:
            break;  // no entry: consumed silently
    }
}

// Closes the active marker of one kind and hands the selection on. FEblVrmSelected is 1 or 2 for
// the bearing lines, 3 or 4 for the range rings and 0 for none. Closing ring 1 while ring 2 is
// shown selects 4.
void TForm1::EblVrmOff(bool vrm) {
    const std::array<QWidget*, 2> panels =
        vrm ? std::array<QWidget*, 2>{pnVRM1, pnVRM2} : std::array<QWidget*, 2>{pnEBL1, pnEBL2};
    // A reference, so the writes below go to the member itself.
    std::array<bool, 2>& active = vrm ? VrmActive : EblActive;
    const std::array<bool, 2>& others = vrm ? EblActive : VrmActive;
    auto& markers = vrm ? Frame().items.vrm : Frame().items.ebl;
    const int first = vrm ? 3 : 1;
    const int otherFirst = vrm ? 1 : 3;
    if (active[0]) {
        panels[0]->hide();
        markers[0].visible = false;
        active[0] = false;
        if (Shown(panels[1])) {
            active[1] = true;
            FEblVrmSelected = first + 1;
        }
    } else if (active[1]) {
        panels[1]->hide();
        markers[1].visible = false;
        active[1] = false;
        if (Shown(panels[0])) {
            active[0] = true;
            FEblVrmSelected = first;
            // The remaining first panel moves to the height of the one just closed.
            panels[0]->move(panels[0]->x(), panels[1]->y());
        }
    }
    // None of this kind is left active, so the selection passes to the active marker of the other
    // kind, or to 0.
    if (!active[0] && !active[1]) FEblVrmSelected = others[0] ? otherFirst : others[1] ? otherFirst + 1 : 0;
    OverlayRedrawPending = true;
    ArrangeFloatingPanels();
}

// Opens the first marker that is not shown; when both are shown it switches between them. Repeated
// presses therefore open 1, open 2, then select 1, 2, 1 and so on.
void TForm1::EblVrmOn(bool vrm) {
    const std::array<QWidget*, 2> panels =
        vrm ? std::array<QWidget*, 2>{pnVRM1, pnVRM2} : std::array<QWidget*, 2>{pnEBL1, pnEBL2};
    const std::array<QLabel*, 2> readouts =
        vrm ? std::array<QLabel*, 2>{txVRM1, txVRM2} : std::array<QLabel*, 2>{txEBL1, txEBL2};
    std::array<bool, 2>& active = vrm ? VrmActive : EblActive;
    auto& markers = vrm ? Frame().items.vrm : Frame().items.ebl;
    auto start = [&](std::size_t i) {
        panels[i]->show();
        panels[i]->raise();
        markers[i].visible = true;
        markers[i].value = 0.0f;
        markers[i].offset = false;
        // TurnVrm adds to this member, not to the marker, so it has to be reset as well; otherwise
        // the first turn would jump back to the old range.
        if (vrm) (i == 0 ? Vrm1Range : Vrm2Range) = 0.0f;
        readouts[i]->setText(QStringLiteral("0.0"));
    };
    if (!Shown(panels[0])) {
        start(0);
        active[0] = true;
    } else if (!Shown(panels[1])) {
        start(1);
        active[0] = false;
    } else {
        active[0] = !active[0];
    }
    // Keeps exactly one of the pair active, which TurnEbl and TurnVrm rely on to find their
    // marker.
    active[1] = !active[0];
    FEblVrmSelected = (vrm ? 3 : 1) + (active[0] ? 0 : 1);
    OverlayRedrawPending = true;
    ArrangeFloatingPanels();
}

void TForm1::DayNightStep() {
    // Runs 0, 1, 2 and back to 0. The clamp turns an empty selection of -1 into 0, so the step
    // from there gives 1.
    const int scheme = (std::clamp(Daylight->currentIndex(), 0, 2) + 1) % 3;
    // The box's change handler applies the scheme to both views and the palette, and
    // sets the keyboard's and the monitor's backlight for it.
    Daylight->setCurrentIndex(scheme);
}

// With a marker selected, switches its origin between its normal place and the cursor. With none
// selected, the key centres the chart on the cursor instead.
void TForm1::OffsetKey() {
    if (FEblVrmSelected >= 1 && FEblVrmSelected <= 4) {
        // Selection 1 and 3 give index 0, 2 and 4 give index 1; the kind is chosen separately on
        // the next line.
        const std::size_t i = static_cast<std::size_t>((FEblVrmSelected - 1) % 2);
        BearingRangeMarker& marker = FEblVrmSelected <= 2 ? Frame().items.ebl[i] : Frame().items.vrm[i];
        marker.offset = !marker.offset;
        if (marker.offset) {
            marker.origin = Frame().items.cursorPos;
            marker.originPixel = CursorPixel;
            if (IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr)
                main->PositionToPixel(marker.origin, marker.originPixel);
        }
        OverlayRedrawPending = true;
        return;
    }
    if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn")); Down(autoBtn)) autoBtn->setChecked(false);
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    // The centre is moved first and the pointer afterwards, so the pointer ends over the chart
    // centre, where the chosen place now lies.
    if (main != nullptr && main->CenterOnPixel(CursorPixel)) ViewIdleSeconds = 0;
    const IntPoint c = ChartCentrePixel();
    const QPoint global = MapBox->mapToGlobal(QPoint(c.x, c.y));
    MovePointer(global.x(), global.y());
}

void TForm1::ScrollPanelKey() {
    if (Shown(pnScroll)) {
        btnScrollOffClick();
        return;
    }
    const IntPoint c = ChartCentrePixel();
    // The panel is placed in the coordinates of Client, with its corner 65 pixels left of and
    // above the chart centre. mapTo() needs Client to be an ancestor of MapBox.
    const QPoint topLeft = MapBox->mapTo(Client, QPoint(c.x - 65, c.y - 65));
    pnScroll->move(topLeft);
    pnScroll->show();
    pnScroll->raise();
    if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"))) autoBtn->setChecked(false);
    if (auto* off = pnScroll->findChild<QToolButton*>(QStringLiteral("btnScrollOff"))) {
        // The pointer is put on the panel's own off button, so a click without moving closes the
        // panel again.
        const QPoint global = off->mapToGlobal(QPoint(20, 20));
        MovePointer(global.x(), global.y());
    }
}

void TForm1::ZoomKey(bool zoomIn) {
    // Smaller steps are closer in. The test comes before any change and keeps the step between 0
    // and kMaxScaleStep.
    if (zoomIn ? Scale.scaleStep < 1 : Scale.scaleStep >= kMaxScaleStep) return;
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    // Groups the recentring and the scale change into one update. BeginUpdate needs its EndUpdate,
    // so the early returns stand before it.
    main->BeginUpdate();
    if (main->CenterOnPixel(ChartCentrePixel())) ViewIdleSeconds = 0;
    Scale.scaleStep += zoomIn ? -1 : 1;
    ApplyChartScale(false);
    main->EndUpdate(false);
}

// Carries out the function assigned to a function key in the settings; an unknown number does
// nothing.
void TForm1::RunFunctionKey(int function) {
    switch (function) {
        case 0: {
            IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
            if (main == nullptr) return;
            main->BeginUpdate();
            Scale.scaleStep = kMaxScaleStep;
            Scale.scaleLevel = kMaxScaleStep;
            ApplyChartScale(false);
            main->EndUpdate(false);
            break;
        }
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            // Functions 1 to 8 are the presets 0 to 7.
            PresetExecute(function - 1);
            break;
        case 9:
            if (btnLegend != nullptr) Toggle(btnLegend);
            btnLegendClick();
            break;
        case 10:
            rbBase->setChecked(true);
            rbBaseClick();
            break;
        case 11:
        case 12:
        case 13: {
            QRadioButton* set = function == 11 ? rbFull1 : function == 12 ? rbFull2 : rbFull3;
            // One handler serves the three buttons, so the chosen one is checked before the call.
            set->setChecked(true);
            rbFull1Click();
            break;
        }
        case 14:
            SendKeyStroke(vk::kEscape);
            break;
        case 15:
            if (btnPosition != nullptr) {
                Toggle(btnPosition);
                btnPositionClick();
            }
            break;
        case 16:
            // An index of -1 moves to page 0, and page 5 wraps to it.
            if (ToolDlg != nullptr)
                ToolDlg->setCurrentIndex(ToolDlg->currentIndex() >= kLastToolPage ? 0 : ToolDlg->currentIndex() + 1);
            break;
        default:
            break;
    }
}

// The meaning of the key depends on what is open, and the first match wins: an open dialog or
// panel comes before the query tool, and the click on the chart is the last resort.
void TForm1::SelectKey() {
    auto focusedChild = [](QWidget* window, const char* name) {
        if (window == nullptr) return false;
        const QWidget* w = window->findChild<QWidget*>(QString::fromUtf8(name));
        return w != nullptr && w->hasFocus();
    };
    QToolButton* query = ToolButton(QStringLiteral("QueryBtn"));
    if (PositionDlg != nullptr && PositionDlg->isVisible()) {
        // In this one field Enter is posted before the Tab, so the field handles it while it still
        // has the focus.
        if (focusedChild(PositionDlg, "edEW")) SendKeyStroke(vk::kEnter);
        SendKeyStroke(vk::kTab);
    } else if ((MarCalc != nullptr && MarCalc->isVisible()) || Shown(OffsetPanel) || Shown(pnDR)) {
        SendKeyStroke(vk::kTab);
    } else if (Down(query)) {
        // While one of the two text fields has the focus the key acts as Caps Lock; otherwise it
        // ends the query.
        if (!focusedChild(QueryDlg, "Text") && !focusedChild(QueryDlg, "ObjInfo")) {
            query->setChecked(false);
            QueryExecute();
        } else {
            SendKeyStroke(vk::kCapsLock, true);
        }
    } else if (RouteNameFocused() || (WpDlg != nullptr && WpDlg->isVisible() && [] {
                   const auto* grid = WpDlg->findChild<QTableWidget*>();
                   return grid != nullptr && grid->currentColumn() == 12;
               }())) {
        SendKeyStroke(vk::kCapsLock, true);
    } else if (Keypad.KeypadMode == 0 && PointerTakesClick(ChartPointerShape ? ChartPointerShape() : 0)) {
        // Switches the query tool on and then clicks at the cursor, so the click is taken as a
        // query about what lies there.
        if (query != nullptr) query->setChecked(true);
        QueryExecute();
        if (SimulatedChartClick) SimulatedChartClick(Qt::LeftButton, CursorPixel, false, FLastKeyShift);
    }
}
