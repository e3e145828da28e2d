#pragma once
// The main window's frame items that belong to other subsystems: the own past track,
// survey lines, chart lights and targets, each called by the chart frame at its place in
// the drawing order. GUI thread only.
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/PastTrack.h"
#include "frame/app/TargetFrameItem.h"

class QLabel;
#include "chartdisplay/ChartLights.h"

class TForm1;

// The weather values are shown beside the pointer (the overlay on, a Cursor Info mode
// chosen): the frame is drawn again as the pointer moves.
bool WeatherValuesFollowThePointer();

class MainFrameItems : public IFrameItemHooks {
public:
    explicit MainFrameItems(TForm1& form) : form_(form) {}

    // Past track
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

    // Weather panel
    // The forecast values at the pointer, as the weather panel's "Cursor Info" chooses.
    void WeatherValues(OverlayPainter& op) override;

    // Survey lines
    // The survey system's lines and polygons while it sends them.
    void SurveyItems(OverlayPainter& op, bool newData) override;

    // Lights
    // The chart lights over the main chart. The display tick, the static layer, the
    // 200 ms tick and the chart mouse of the main window reach them here.
    ChartLights Lights;
    // The light flashes, then the label of the light under the pointer.
    void LightItems(OverlayPainter& op, bool newData) override;
    // The display tick's step with a new chart picture: the lights in view from the main
    // view (none while the light layer items are off or the scale step is 13 or above).
    void RefreshLights();
    // The static layer's lights and whether it has any to draw.
    bool StaticLightsNeeded();
    void DrawStaticLights(QPainter& painter);
    // The display tick's flash animation (while the scale, the layer items and the
    // display category allow it); draws on the frame and updates the changed spots.
    void AnimateFlashingLights();
    // The 200 ms tick: the flash phases advance and the alarm banner blinks.
    void LightPhaseTick();
    // Picks or releases the light at a click on the chart (button 0 left, 1 right).
    bool SelectLightAt(int button, int x, int y);

    // Targets
    // CPA evaluation, target alarms and the targets of the shown layers.
    void Targets(OverlayPainter& op, bool newData) override;
    // Its blink phase and the text of the last CPA alarm.
    TargetFrameItem targets;

    // Editing items
    // The tools that edit the navigator's objects: the restriction
    // line being picked, the rubber band of the next route or line point, the legs of a
    // held waypoint, the shape being drawn and the symbol being moved.
    void EditingItems(OverlayPainter& op, bool newData) override;
    // The name of the stored object under the pointer while objects are picked.
    void PickedObjectLabel(OverlayPainter& op, bool newData) override;

    // DR panel and cursor readouts
    // The bearing and distance readouts follow every frame.
    void BearingReadout() override;

private:
    // Lights
    // The light layer items, the client rectangle and the observer as they stand now.
    void PrepareLights();

    [[maybe_unused]] TForm1& form_;
};
