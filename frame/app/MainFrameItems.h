#pragma once
// The main window's frame items that belong to other subsystems: the own past track,
// survey lines, chart lights and targets, each called by the chart frame at its place in
// the drawing order. GUI thread only.
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/PastTrack.h"
#include "frame/app/TargetFrameItem.h"

class QLabel;

class TForm1;

class MainFrameItems : public IFrameItemHooks {
public:
    explicit MainFrameItems(TForm1& form) : form_(form) {}

    // ---- past track ----
    // The own past track: the step of each frame with new data (with the trip readout
    // txTrack) and the live segment to the ship.
    void PastTrackStep(OverlayPainter& frame) override;
    void LivePastTrack(OverlayPainter& frame, bool newData) override;
    // The static layer's part: the recorded track and the ring over a new chart picture.
    void DrawPastTrackLayer(QPainter& painter);
    // Whether that part has anything to draw.
    bool PastTrackLayerNeeded() const;
    PastTrack pastTrack;
    QLabel* txTrack = nullptr;  // the trip readout of the track panel, made at its first text
    // ---- end of the past track ----

    // ---- survey lines ----
    // ---- end of the survey lines ----

    // ---- lights ----
    // ---- end of the lights ----

    // ---- targets ----
    // Item 29: CPA evaluation, target alarms and the targets of the shown layers.
    void Targets(OverlayPainter& op, bool newData) override;
    // Its blink phase and the text of the last CPA alarm.
    TargetFrameItem targets;
    // ---- end of the targets ----

private:
    [[maybe_unused]] TForm1& form_;
};
