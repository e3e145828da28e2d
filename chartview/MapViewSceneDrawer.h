#pragma once
// The background drawing of one chart view: the drawing thread, its events and the
// scenes it draws into (the front scene the window shows, the back scene a pass draws,
// the cached base layer). The view gives the thread its body (the drawing loop); the
// drawer runs it at the lowest priority, again while the body asks for a restart, and
// stops and joins it. Start and the stop steps run on the GUI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "chartview/MapViewScene.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/Event.h"

class MapViewSceneDrawer {
public:
    MapViewSceneDrawer() = default;
    MapViewSceneDrawer(const MapViewSceneDrawer&) = delete;
    MapViewSceneDrawer& operator=(const MapViewSceneDrawer&) = delete;
    // The owner stops the thread first (StopBackgroundDrawing); a thread still here is
    // joined so that it never outlives the scenes.
    ~MapViewSceneDrawer();

    // Makes the events and starts the thread running `body`, again while `body` sets
    // `restart` and `running` stays set. False when a thread runs or none could be
    // started (the reason in *error).
    bool Start(std::function<void()> body, std::string* error);
    bool IsRunning() const { return thread_.joinable(); }
    // First stop step: clears `running`, wakes the thread and sets `stopping`; the
    // draw object of a pass in progress is asked to stop.
    void RequestStop();
    // Second step: waits up to `ms` for the thread's end; false when it did not end.
    bool WaitEnded(int ms);
    // Last step: joins the thread, clears `stopping` and drops the events.
    void Join();

    // Set to wake the thread for a pass (manual reset); `ready` is set once the view
    // is configured; `ended` when the thread leaves.
    std::unique_ptr<platform::Event> wake, ready, ended;
    std::atomic<bool> running{false};
    std::atomic<bool> restart{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};

    // Guarded by frontLock (see the lock order in MapView.h). `back` and `base` belong
    // to the drawing pass.
    Scene front, back, base;
    // How often EndUpdate invalidated the front scene; guarded by frontLock. A pass
    // notes it before it copies the view state: when it changed by the pass's end, the
    // picture swapped in predates the change and stays invalidated.
    std::uint64_t invalidations = 0;
    // Published while the thread draws; guarded by frontLock.
    chartengine::DrawObjectPtr drawObject;
    mutable std::mutex frontLock;

private:
    std::thread thread_;
};
