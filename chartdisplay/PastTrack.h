#pragma once
// The own ship's past track and trip log: the ring of the last 720 own positions in
// SettingsRecord (PastTrackRing, PastTrackIndex) with their companion values in
// DisplayStateRecord, thinned so that a new point is taken only after the ship has moved
// a number of pixels that shrinks as it turns harder; the trip distance; the points of a
// track being recorded into the mariner store; and the three drawings: the new segment
// of each point taken, the whole ring on every chart picture and the live segment from
// the last point to the ship in every frame.
//
// GUI thread only (the display tick composes the frames and draws the static layer).
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <QColor>

#include "chartdisplay/OverlayPainter.h"
#include "frame/core/PlaneGeometry.h"

class QImage;
class QPainter;

// How the own past track is shown: 0 off, 1 thin line, 2 line with depth labels, 3 wide
// line. Set by the track window; 1 until it is.
extern std::uint8_t PastTrackMode;
// The ring is to be stored as a track object (or was emptied) and the track restarted;
// set by the track window's Save and Delete and when a recorded track is closed.
extern bool PastTrackRestartPending;

// Pixels the ship must move (in x or in y) before the next point is taken, by the course
// change since the last point (degrees, 0..180): 80 below 4, 40 below 8, 20 below 16,
// 10 below 32, else 5. The first point of a recording is taken at once (0).
int PastTrackPixelThreshold(double courseChangeDeg, bool firstRecordedPoint);

// The trip text of the track panel: "%.0f" from 100 NM on, else "%.1f".
std::string TripText(double distanceNm);

// The ring slots in time order (oldest first): PastTrackIndex .. 719, then
// 0 .. PastTrackIndex - 1, each only when its latitude (DisplayStateRecord) is not 0.0.
std::vector<int> PastTrackSlotsInTimeOrder();

// The own ship as the past track takes it.
struct PastTrackFix {
    geodesy::UnitPoint position;  // engine units
    IntPoint pixel;               // in the main chart
    float cogDeg = 0.0f;          // course over ground (degrees)
    float sogKn = 0.0f;           // speed over ground (knots)
    float depthM = 0.0f;          // depth (metres)
    float waterTemperature = 0.0f;
    std::int64_t time = 0;  // seconds since 1970
};

// What one step did.
struct PastTrackStepResult {
    std::string tripText;     // for the track panel txTrack
    bool pointTaken = false;  // the ship had moved far enough (or a restart was pending)
    bool slotWritten = false;
    bool pointRecorded = false;  // a point went to the store (accepted or not)
};

// Which of the main window's buttons and states the drawings depend on.
struct PastTrackDisplay {
    bool trackBtnDown = false;   // TrackBtn
    bool queryBtnDown = false;   // QueryBtn
    bool replayBtnDown = false;  // btnReplay
    bool ownPositionKnown = false;
};

class PastTrack {
public:
    // Stores the ring as a track object and empties it (the mariner store's
    // SaveRecentTrack); false when it could not. Unset: nothing can be stored.
    std::function<bool()> saveRecentTrack;

    // The step of a frame with new data. Draws a new segment into the frame (through
    // `frame`) and into the chart bitmap, extends the redraw bounds, writes the ring and
    // the recorded track, and keeps the trip. `chartBitmap` is asked only when a point is
    // taken (drawing there makes the next frame copy the whole bitmap); it may be empty or
    // give null.
    using ChartBitmapAccess = std::function<QImage*()>;
    PastTrackStepResult Step(const PastTrackFix& fix, OverlayPainter& frame, const ChartBitmapAccess& chartBitmap,
                             const OverlayContext& context);
    // The whole ring, for the static layer (nothing while TrackBtn is up or the mode is
    // off). `painter` draws on the chart bitmap; `context.view` gives the pixels.
    void DrawRing(QPainter& painter, const OverlayContext& context, const PastTrackDisplay& display);
    // The segment from the last point to the ship, into the frame.
    void DrawLiveSegment(OverlayPainter& frame, const OverlayContext& context, const PastTrackDisplay& display,
                         const IntPoint& ownPixel, bool newData);
    // Whether DrawRing has anything to draw.
    bool RingShown(const PastTrackDisplay& display) const;

    // Working state (not saved).
    geodesy::UnitPoint lastPosition;  // own position when the last point was taken
    IntPoint lastPixel;               // its pixel in the main chart
    float lastCourse = 0.0f;          // COG when the last point was taken (degrees)
    std::int32_t recordedPointNumber = 0;
    // Points of the recording that the store refused: counted and traced.
    int refusedPoints = 0;

private:
    void Prime(const OverlayContext& context);
    QColor TrackColourNow() const;

    bool primed_ = false;
    std::uint32_t numberedTrackId_ = 0;  // the recording recordedPointNumber belongs to
    OverlayLabelMemory labels_;
};
