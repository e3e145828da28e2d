#pragma once
// The radar redraw thread: recomposes the radar picture whenever it is woken. It runs
// at the lowest priority, takes the manager's drawing lock, lets the chart view redraw
// its radar overlay (MapView::UpdateRadarOverlay, which calls the manager's
// DrawEchoes) and reports the picture through the view's own callback (code 1; value1
// 1 when the view had a new chart picture not yet reported).
#include <atomic>
#include <thread>

class MapView;
class RadarManager3;

class RadarDrawThread {
public:
    RadarDrawThread(RadarManager3& manager, MapView* view);
    ~RadarDrawThread();  // stops and joins
    RadarDrawThread(const RadarDrawThread&) = delete;
    RadarDrawThread& operator=(const RadarDrawThread&) = delete;

    bool Start();
    void RequestRedraw();
    // Sets the stop flag, wakes the thread and joins it; false when it did not end
    // within `boundMs` (it is joined all the same: it only ever waits for the drawing).
    bool Stop(int boundMs);
    // Compositions made so far (tests).
    int Compositions() const { return compositions_.load(); }

private:
    void Execute();

    RadarManager3& manager_;
    MapView* view_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> compositions_{0};
    std::thread thread_;
};
