#include "frame/app/MainFrameItems.h"

#include <algorithm>
#include <ctime>

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SurveyItems.h"
#include "chartview/MapView.h"
#include "chartview/TMapLightDisplay.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/AlarmState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/R_typ.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/SensorCounters.h"

// ---------------------------------------------------------------------------------------
// Past track.

namespace {

OverlayContext PastTrackContext(const ChartFrame& frame, bool onChartBitmap) {
    OverlayContext ctx;
    ctx.view = frame.MainView();
    ctx.clientRect = frame.clientRect;
    ctx.chartRotation = frame.chartRotation;
    ctx.scaleStep = frame.scaleStep;
    ctx.presMode = frame.presMode;
    ctx.northUp = frame.dispModeEntry == 0;
    ctx.onChartBitmap = onChartBitmap;
    ctx.now = std::time(nullptr);
    ctx.extendBounds = !onChartBitmap;
    return ctx;
}

bool ButtonDown(const QAbstractButton* button) { return button != nullptr && button->isChecked(); }

}  // namespace

void MainFrameItems::PastTrackStep(OverlayPainter& frame) {
    ChartFrame& chart = form_.Frame();
    // Frames of new chart pictures come before the first fix too: no own ship, no point.
    if (!chart.items.ownPositionKnown) return;
    PastTrackFix fix;
    fix.position = chart.ownShip.position1;
    fix.pixel = OwnShipPixel;
    fix.cogDeg = chart.ownShip.cog1;
    fix.sogKn = chart.ownShip.sog1;
    fix.depthM = OwnShipState.depth;
    fix.waterTemperature = OwnShipState.waterTemperature;
    fix.time = static_cast<std::int64_t>(std::time(nullptr));
    const OverlayContext ctx = PastTrackContext(chart, false);
    const PastTrackStepResult result = pastTrack.Step(
        fix, frame, [&chart]() -> QImage* { return &chart.ChartBitmapForDrawing(); }, ctx);
    if (txTrack == nullptr && form_.MainPanel != nullptr) {
        txTrack = new QLabel(form_.MainPanel);
        txTrack->setObjectName(QStringLiteral("txTrack"));
        txTrack->setTextFormat(Qt::PlainText);
        txTrack->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txTrack->setGeometry(62, 224, 130, 22);
        txTrack->show();
    }
    if (txTrack != nullptr) txTrack->setText(QString::fromStdString(result.tripText));
}

void MainFrameItems::LivePastTrack(OverlayPainter& frame, bool newData) {
    ChartFrame& chart = form_.Frame();
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    display.replayBtnDown = ButtonDown(form_.btnReplay);
    display.ownPositionKnown = chart.items.ownPositionKnown;
    pastTrack.DrawLiveSegment(frame, PastTrackContext(chart, false), display, OwnShipPixel, newData);
}

bool MainFrameItems::PastTrackLayerNeeded() const {
    if (SettingsRecord.RecordingTrackId != 0) return true;
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    return pastTrack.RingShown(display);
}

void MainFrameItems::DrawPastTrackLayer(QPainter& painter) {
    ChartFrame& chart = form_.Frame();
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    display.queryBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("QueryBtn")));
    display.replayBtnDown = ButtonDown(form_.btnReplay);
    display.ownPositionKnown = chart.items.ownPositionKnown;
    pastTrack.DrawRing(painter, PastTrackContext(chart, true), display);
}

// ---- end of the past track ----

// ---------------------------------------------------------------------------------------
// Survey lines.

void MainFrameItems::SurveyItems(OverlayPainter& op, bool newData) {
    if (form_.DisplayCategory == 1 || form_.Chart() == nullptr) return;
    const IChartViewForDisplay* view = form_.Chart()->DisplayView(ChartViewId::Main);
    if (view == nullptr) return;
    if (SensorTimeouts[kCounterSurveyLines] > 0) DrawSurveyLines(op.Painter(), *view, OverlayColour(5), newData);
    if (SensorTimeouts[kCounterSurveyPolygons] > 0) DrawSurveyPolygons(op.Painter(), *view, OverlayColour(5), newData);
}

// ---- end of the survey lines ----

// ---------------------------------------------------------------------------------------
// Lights.

namespace {

// Chart layer items that switch the light pieces on.
constexpr int kItemLightTexts = 10;
constexpr int kItemLightLabels = 11;
constexpr int kItemFlashingLights = 12;
constexpr int kItemLightSectors = 13;
// Lights are left out from this scale step on (picture, static layer, animation).
constexpr int kNoLightsStep = 13;
// The frame's flashes and labels stop one step earlier.
constexpr int kNoFrameLightsStep = 12;
// The light search covers twice the view's diagonal towards the own ship.
constexpr float kLightAreaFactor = 2.0f;

bool ItemTicked(const QListWidget* list, int item) {
    return list != nullptr && item < list->count() && list->item(item)->checkState() == Qt::Checked;
}

bool ButtonDown(const QToolButton* button) { return button != nullptr && button->isChecked(); }

}  // namespace

void MainFrameItems::PrepareLights() {
    ChartFrame& frame = form_.Frame();
    ChartCore* chart = form_.Chart();
    Lights.view = chart != nullptr ? chart->DisplayView(ChartViewId::Main) : nullptr;
    Lights.clientRect = frame.clientRect;
    Lights.chartRotation = frame.chartRotation;
    Lights.layers.texts = ItemTicked(form_.cklChart, kItemLightTexts);
    Lights.layers.labels = ItemTicked(form_.cklChart, kItemLightLabels);
    Lights.layers.flashing = ItemTicked(form_.cklChart, kItemFlashingLights);
    Lights.layers.sectors = ItemTicked(form_.cklChart, kItemLightSectors);
    // While a route is drawn or edited the pointer is the observer; else the own ship,
    // or the view centre before the first position.
    const bool routeEdited = CurrentRoute != nullptr && CurrentRoute->mode >= 2;
    Lights.testPoint = routeEdited ? CursorPixel : OwnShipPixel;
    if (routeEdited) {
        Lights.observer = frame.items.cursorPos;
    } else if (frame.items.ownPositionKnown || OwnPositionKnown) {
        Lights.observer = frame.ownShip.position1;
    } else if (chart == nullptr || !chart->ViewCentre(ChartViewId::Main, Lights.observer.lon, Lights.observer.lat)) {
        Lights.observer = {};
    }
    Lights.pixelsPerMile = PixelsPerMile;
    Lights.eyeHeightM = SettingsRecord.conn_height;
}

void MainFrameItems::RefreshLights() {
    PrepareLights();
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) {
        // The static layer may not be drawn at all then: no stale light stays pickable.
        Lights.ClearLights();
        return;
    }
    auto* core = dynamic_cast<ChartCoreAdapter*>(form_.Chart());
    MapView* main = core != nullptr ? core->View(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> positions;
    int count = 0, nameCount = 0;
    try {
        if (!main->GetLights(&lights, &count, &names, &positions, &nameCount, kLightAreaFactor)) {
            Lights.SetLights({}, {}, {});
            return;
        }
    } catch (...) {
        // The search's failures end here; the lights of the last picture stay.
        return;
    }
    names.resize(static_cast<std::size_t>(std::clamp<int>(nameCount, 0, static_cast<int>(names.size()))));
    positions.resize(std::min(positions.size(), names.size()));
    Lights.SetLights(ToChartLights(lights, count), std::move(names), std::move(positions));
}

bool MainFrameItems::StaticLightsNeeded() {
    PrepareLights();
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) return false;
    if (Lights.LightCount > 0) return true;
    for (const LightSelection& s : Lights.LightSelections)
        if (s.active) return true;
    return false;
}

void MainFrameItems::DrawStaticLights(QPainter& painter) {
    Lights.FLightFlashDrawn = false;
    PrepareLights();
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) {
        Lights.ClearLights();
        return;
    }
    Lights.UpdateLightSectorVisibility();
    Lights.DrawSelectedLightSectors(painter);
    Lights.DrawStaticLights(painter, form_.Frame().ChartBitmap());
}

void MainFrameItems::LightItems(OverlayPainter& op, bool newData) {
    ChartFrame& frame = form_.Frame();
    PrepareLights();
    // 28. Light flashes.
    if (frame.scaleStep < kNoFrameLightsStep && Lights.layers.FlashingOrSectors()) {
        if (newData && Lights.UpdateLightSectorVisibility()) OverlayRedrawPending = true;
        if (Lights.FLightFlashDrawn) {
            for (int i = 0; i < std::min<int>(Lights.LightCount, static_cast<int>(Lights.FLights.size())); ++i)
                if (Lights.FLights[static_cast<std::size_t>(i)].lit != 0)
                    Lights.DrawLightFlash(op.Painter(), frame.ChartBitmap(), true, Lights.clientRect, i);
        }
    }
    // 30. Label of the light under the pointer.
    if (LightHoverIndex >= 0 && LightHoverIndex < Lights.LightCount) {
        const int w = Lights.DrawLightLabel(op.Painter(), LightHoverIndex, true);
        const IntPoint p = Lights.FLights[static_cast<std::size_t>(LightHoverIndex)].pixel;
        ExtendRedrawBounds(p.x + 8, p.y - 20, p.x + 8 + w + 15, p.y + 25);
    }
}

void MainFrameItems::AnimateFlashingLights() {
    ChartFrame& frame = form_.Frame();
    PrepareLights();
    if (frame.scaleStep >= kNoLightsStep || !Lights.layers.FlashingOrSectors()) return;
    if (form_.rbBase != nullptr && form_.rbBase->isChecked()) return;
    if (frame.FrameBitmap().isNull() || Lights.LightCount == 0) return;
    QRegion changed;
    {
        QPainter painter(&frame.FrameBitmapForDrawing());
        changed = Lights.AnimateFlashingLights(painter, frame.ChartBitmap());
    }
    if (!changed.isEmpty() && form_.MapBox != nullptr) form_.MapBox->update(changed);
}

void MainFrameItems::LightPhaseTick() {
    Lights.Phases.Advance();
    const AlarmStateRecord& a = AlarmState;
    // The sound follows the blink on the PC speaker or the monitor buzzer only, and only
    // for an audible alarm.
    const bool sound = SettingsRecord.AlarmSoundOutput < 2 && a.buzzerOn;
    const BannerBlink::Step step = Lights.Banner.Tick(BannerState > 0, a.noneUnacknowledged, sound);
    if (step.colour != BannerBlink::Colour::Keep && form_.Notice != nullptr) {
        QPalette palette = form_.Notice->palette();
        palette.setColor(QPalette::WindowText,
                         step.colour == BannerBlink::Colour::Black ? QColor(Qt::black) : OverlayColour(12));
        form_.Notice->setPalette(palette);
    }
    if (step.soundRequest >= 0) AlarmSoundRequest = step.soundRequest;
}

bool MainFrameItems::SelectLightAt(int button, int x, int y) {
    return Lights.SelectLightAt(button, x, y, form_.Scale.levelScaleStep,
                                ButtonDown(form_.ToolButton(QStringLiteral("BearingBtn"))));
}

// ---- end of the lights ----

// ---------------------------------------------------------------------------------------
// Targets.

namespace {

bool ButtonDown(const TForm1& form, const char* name) {
    const QToolButton* button = form.ToolButton(QString::fromLatin1(name));
    return button != nullptr && button->isChecked();
}

// The slot of the target the target window shows (it keeps the target's key).
int SelectedTargetSlotOf(int key) {
    if (key == -1) return -1;
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        if (TargetTable[slot].key == key) return slot;
    }
    return -1;
}

}  // namespace

void MainFrameItems::Targets(OverlayPainter& op, bool newData) {
    ChartFrame& frame = form_.Frame();
    const SettingsRecordData& s = SettingsRecord;
    TargetItemInputs in;
    TargetDrawContext& d = in.draw;
    d.view = form_.Chart() != nullptr ? form_.Chart()->DisplayView(ChartViewId::Main) : nullptr;
    d.options.aisRangeLimitNm = s.AisRangeLimit > 0 ? static_cast<float>(s.AisRangeLimit) : 9999.0f;
    d.options.hideClassB = s.ais_hideB != 0;
    d.options.shipOutline = frame.items.shipOutline;
    d.options.hideAisHeading = DisplayStateRecord.ais_hideHDG != 0;
    d.options.lostAlarm = s.ais_lost_alarm != 0;
    d.options.showDangerCpa = s.ais_show_cpa != 0;
    d.options.vectorTimeMinutes = frame.items.vectorTimeMinutes;
    d.options.presMode = s.Int1Symbols;
    d.chartRotation = frame.chartRotation;
    d.scaleStep = frame.scaleStep;
    d.displayCategory = form_.DisplayCategory;
    d.targetWindowVisible = ArpaDlg != nullptr && ArpaDlg->isVisible();
    d.selectedSlot = SelectedTargetSlotOf(form_.SelectedTargetId);
    d.ownPosition = frame.ownShip.position1;
    d.ownCog = frame.ownShip.cog1;
    d.ownSog = frame.ownShip.sog1;
    d.cameraTargetSlot = form_.CameraTargetSlot;
    d.cameraPickPending = form_.CameraPickPending;
    d.cameraAimPos = &form_.CameraAimPos;
    d.cameraAimPixel = &frame.items.cameraAimPixel;
    in.cpaDistanceLimitNm = form_.CpaDistanceLimitNm;
    in.cpaTimeLimitMinutes = form_.CpaTimeLimitMinutes;
    in.cpaAlarm = s.ais_alarm_cpa != 0;
    in.arpa1Shown = ButtonDown(form_, "Arpa1Btn");
    in.arpa2Shown = ButtonDown(form_, "Arpa2Btn");
    in.aisShown = ButtonDown(form_, "AisBtn");
    targets.Run(op, in, TargetTable, TheAlarmManager, newData);
}

// ---- end of the targets ----
