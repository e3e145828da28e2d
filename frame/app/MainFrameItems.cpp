#include "frame/app/MainFrameItems.h"

#include <QToolButton>

#include <ctime>
#include "alarms/AlarmManager.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TForm1.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"

#include <QLabel>
#include <QPushButton>

#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"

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

// ---- end of the survey lines ----

// ---------------------------------------------------------------------------------------
// Lights.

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
