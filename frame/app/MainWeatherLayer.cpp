/*
 * Hands one shared weather snapshot and its database id from Publish to the drawing pass in
 * TakeLayer. Publish fetches both before it takes mutex_ and stores them together under it, so a
 * pass never pairs a snapshot with another one's id. TakeLayer copies them out under the same
 * lock, then recolours and builds the callback on its own reference, which keeps the lock short on
 * both sides.
 */
#include "frame/app/MainWeatherLayer.h"

#include <algorithm>

#include "chartview/MapView.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "weather/WeatherManager2.h"

void MainWeatherLayer::Publish(WeatherManager2* manager) {
    std::shared_ptr<const WeatherLayerSnapshot> snapshot;
    chartengine::Guid guid{};
    if (manager) {
        snapshot = manager->TakeDrawSnapshot();
        // A snapshot without data or without a database id counts as none, which is why the draw
        // callback can dereference data unchecked.
        if (snapshot && (!snapshot->data || FAILED(manager->GetDatabaseId(&guid)))) snapshot.reset();
    }
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
    guid_ = guid;
}

void MainWeatherLayer::Clear() { Publish(nullptr); }

bool MainWeatherLayer::TakeLayer(chartengine::Guid* databaseGuid, chartengine::QueryDrawCallback* draw) {
    std::shared_ptr<const WeatherLayerSnapshot> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = snapshot_;
        // The id is written even when the call then returns false.
        if (databaseGuid) *databaseGuid = guid_;
    }
    if (!snapshot || !draw) return false;
    if (view_ != nullptr) {
        const chartengine::ColourTable colours = view_->ColourTable();
        // The four-iterator form also compares lengths, so a table of another size is replaced
        // too. The stored snapshot is const and shared; the new colours go into a copy.
        if (!std::equal(colours.begin(), colours.end(), snapshot->settings.chartColours.begin(),
                        snapshot->settings.chartColours.end())) {
            auto recoloured = std::make_shared<WeatherLayerSnapshot>(*snapshot);
            recoloured->settings.chartColours.assign(colours.begin(), colours.end());
            snapshot = std::move(recoloured);
        }
    }
    // The callback keeps the snapshot alive: a load or a new snapshot meanwhile does not
    // touch what this pass draws.
    *draw = [snapshot](QPainter& painter, const chartengine::ViewTransform& transform, const std::atomic<bool>* stop) {
        const weatherengine::ChartWeatherView view(transform);
        return weatherengine::DrawWeatherLayer(painter, view, *snapshot->data, snapshot->settings, stop);
    };
    return true;
}
