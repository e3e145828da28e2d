#pragma once
// Shared set-up of the chart view tests: a temporary program folder with the demo
// chart database, the engine objects a configured view needs, and a host callback
// that records what the view reports (the callback is a plain function, so the
// record is process-wide; one view reports at a time).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/support/GuiApplication.h"

namespace viewtest {

// A fresh program folder holding Charts/Demo.db, removed afterwards.
class DemoFolder {
public:
    DemoFolder() {
        testsupport::EnsureGuiApplication();
        platform::SetTraceToStderr(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "mapview-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
        platform::SetProgramFolder(path_);
        std::filesystem::create_directories(path_ / "Charts");
        ok_ = chartengine::BuildDemoChart(path_ / "Charts" / "Demo.db");
    }
    ~DemoFolder() {
        platform::SetProgramFolder({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool Ok() const { return ok_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// What the host callback received.
struct Event {
    int code;
    std::int32_t v1, v2, v3;
};

class Recorder {
public:
    static Recorder& Instance() {
        static Recorder r;
        return r;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    void Add(const Event& e) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(e);
        }
        cv_.notify_all();
    }
    std::vector<Event> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int Count(int code) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const Event& e : events_) n += e.code == code;
        return n;
    }
    // Waits until `count` events of `code` arrived (bounded); true when they did.
    bool WaitFor(int code, int count, int timeoutMs = 20000) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            int n = 0;
            for (const Event& e : events_) n += e.code == code;
            return n >= count;
        });
    }

    // Waits (bounded) for a code 2 naming this centre; its index in Events(), or -1.
    int WaitForViewChanged(std::int32_t lon, std::int32_t lat, int timeoutMs = 20000) {
        std::unique_lock lock(mutex_);
        int index = -1;
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (std::size_t i = 0; i < events_.size(); ++i)
                if (events_[i].code == viewevent::kViewChanged && events_[i].v2 == lon && events_[i].v3 == lat)
                    index = static_cast<int>(i);
            return index >= 0;
        });
        return index;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

// The host callback: records only, as the main window's handlers do.
inline std::int32_t RecordingCallback(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string) {
    if (code != 3) Recorder::Instance().Add({code, v1, v2, v3});
    return 0;
}

// The engine objects a configured view draws with.
struct Engine {
    chartengine::GeoDatabasePtr database = std::make_shared<chartengine::GeoDatabase>();
    chartengine::PresentationPtr presentation = std::make_shared<chartengine::Presentation>();
    chartengine::SymbolizationPtr symbolization;
    chartengine::ColourPalettePtr palette;

    bool Open(const std::filesystem::path& file) {
        if (FAILED(database->OpenFile(file))) return false;
        if (FAILED(presentation->CreateSymbolization(chartengine::S52TopicGuid(), "S52", 3500, 3500, &symbolization)))
            return false;
        palette = presentation->CreatePalette(*symbolization, 0);
        return true;
    }
};

// The drawing thread sends its codes before it looks at the view again: waits until it
// is back waiting, so a change made now is seen by the next wake only.
inline void WaitBackgroundIdle(const MapView& view) {
    for (int i = 0; i < 2000 && view.IsBackgroundBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(view.IsBackgroundBusy());
}

inline geodesy::UnitPoint Deg(double lon, double lat) { return {geodesy::LonToUnits(lon), geodesy::LatToUnits(lat)}; }

// Configures a view by hand as the chart manager does, without background drawing
// unless asked; the manager object only makes the view count as attached.
inline void Configure(MapView& view, MapWindow& window, Engine& engine, MapManager& manager, bool background,
                      int viewId = 28) {
    view.SetCallback(RecordingCallback);
    view.BeginUpdate();
    view.Init(&window, viewId);
    view.SetManager(&manager);
    view.PutObject(kObjectPresentation, engine.presentation);
    view.LoadDatabases("0", engine.database, engine.database->Info(), false);
    view.PutObject(kObjectColourMapSource, engine.symbolization);
    view.PutObject(kObjectSymbolization, engine.symbolization);
    view.SetPalette(engine.palette, 0);
    if (background) view.SetParameter(viewparam::kBackgroundDrawing, 1);
    TMapViewInitialValues values;
    view.ApplyInitialValues(&values);
    view.SetConfigured(true);
    view.EndUpdate(true);
}

// A view whose query filter can hold a pass at its first object, or slow every object.
class GatedView : public MapView {
public:
    ~GatedView() override {
        release.Set();
        UnInit();  // the drawing thread calls Filter of this class: stop it first
    }
    chartengine::FilterAnswer Filter(const chartengine::Dataset& dataset,
                                     const chartengine::ChartObject& object) override {
        const chartengine::FilterAnswer answer = MapView::Filter(dataset, object);
        if (answer == chartengine::FilterAnswer::Stop) return answer;
        if (armed.exchange(false)) {
            entered.Set();
            release.Wait(10000);
        }
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return answer;
    }
    std::atomic<bool> armed{false};
    std::atomic<bool> slow{false};
    platform::Event entered{true, false};
    platform::Event release{true, false};
};

}  // namespace viewtest
