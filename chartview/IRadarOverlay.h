#pragma once
// What a chart view needs of the radar manager, which lives in a higher subsystem and
// installs itself in g_RadarOverlay while it exists. Lock order: the radar drawing
// lock is always taken before a view's front-scene lock or scene lock.
#include <atomic>
#include <mutex>

#include <QImage>

class MapView;

class IRadarOverlay {
public:
    virtual ~IRadarOverlay() = default;
    // Held while the echo picture is drawn into a view's front scene.
    virtual std::recursive_mutex& DrawingLock() = 0;
    // True while the radar manager composes the view's picture itself (it then
    // reports new pictures with callback code 1 on its own draw thread).
    virtual bool IsOverlayActive() const = 0;
    // True while the main window holds the radar overlay canvas.
    virtual bool IsCanvasHandedOut() const = 0;
    virtual void SetChartRepaintPending() = 0;
    // Rebuilds the echo colours from the view's colour table.
    virtual void UpdateColours(MapView& view) = 0;
    // The chart drawn so far in a pass (drawing thread, during the pass).
    virtual void CaptureChartBackground(const QImage& picture) = 0;
    // The new front picture, right after a swap; called under the drawing lock.
    virtual void CaptureOverlayLayer(const QImage& front) = 0;
    // Draws the echoes into the front picture (radar draw thread, under both locks).
    virtual void DrawEchoes(QImage& front) = 0;
};

// The radar manager of the program; none while no radar overlay exists. The views'
// drawing threads read it: each use reads it once.
extern std::atomic<IRadarOverlay*> g_RadarOverlay;
