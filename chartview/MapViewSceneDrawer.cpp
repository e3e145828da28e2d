#include "chartview/MapViewSceneDrawer.h"

#include <exception>

#include "platform/win/ThreadPriority.h"

MapViewSceneDrawer::~MapViewSceneDrawer() {
    if (!thread_.joinable()) return;
    RequestStop();
    Join();
}

bool MapViewSceneDrawer::Start(std::function<void()> body, std::string* error) {
    if (thread_.joinable()) return false;
    wake = std::make_unique<platform::Event>(true, false);
    ready = std::make_unique<platform::Event>(true, false);
    ended = std::make_unique<platform::Event>(true, false);
    stopping = false;
    // Set before the thread runs: a stop that comes before the thread's first step
    // must not be undone by it.
    running = true;
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            platform::LowerCurrentThreadPriority();
            do {
                restart = false;
                body();
            } while (running && restart);
            ended->Set();
        });
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        running = false;
        wake.reset();
        ready.reset();
        ended.reset();
        return false;
    }
    return true;
}

void MapViewSceneDrawer::RequestStop() {
    running = false;
    if (ready) ready->Set();
    if (wake) wake->Set();
    stopping = true;
    std::lock_guard lock(frontLock);
    if (drawObject) drawObject->RequestStop();
}

bool MapViewSceneDrawer::WaitEnded(int ms) { return !ended || ended->Wait(ms); }

void MapViewSceneDrawer::Join() {
    // The thread uses the view: it is always joined before the view goes on.
    if (thread_.joinable()) thread_.join();
    // The stop answer is for the thread's pass only: left set, every later foreground
    // pass would have its objects refused and draw an empty chart.
    stopping = false;
    wake.reset();
    ready.reset();
    ended.reset();
}
