/*
 * Passes values and bearing answers between threads through two globals under one mutex. Values
 * are replaced and copied whole, so a reader gets one complete publication; answers queue up until
 * a pass takes them all.
 */
#include "sensors/OutputHandOver.h"

#include <mutex>

#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"
#include "sensors/SerialInput.h"

namespace {

// A request answered more often than passes run keeps only the newest few answers.
constexpr std::size_t kMaxQueuedAnswers = 8;

std::mutex g_mutex;
OutputGuiValues g_values;
std::vector<BearingAnswer> g_answers;

}  // namespace

void PublishOutputGuiValues(const OutputGuiValues& values) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values = values;
}

OutputGuiValues ReadOutputGuiValues() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_values;
}

OutputGuiValues CurrentOutputGuiValues() {
    OutputGuiValues v;
    v.replayButtonDown = SensorFrame.replayButtonDown;
    for (std::size_t i = 0; i < v.portXmit.size(); ++i) v.portXmit[i] = SettingsRecord.port_xmit[i];
    const int camera = SettingsRecord.sensor_port[26];
    // COM numbers run from 1 to 12; a setting of 0 or 13 becomes 0, no camera port.
    v.cameraPort = camera >= 1 && camera <= 12 ? camera : 0;
    v.draught = SettingsRecord.draught;
    v.timeZone = SettingsRecord.time_zone;
    v.navtexPort = NavtexReceiverPort;
    return v;
}

void QueueBearingAnswer(BearingAnswer answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // When eight answers wait, the oldest is dropped to make room for the new one.
    if (g_answers.size() >= kMaxQueuedAnswers) g_answers.erase(g_answers.begin());
    g_answers.push_back(std::move(answer));
}

std::vector<BearingAnswer> TakeBearingAnswers() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<BearingAnswer> taken;
    // The swap empties the queue under the lock, so an answer is handed out once.
    taken.swap(g_answers);
    return taken;
}
