/*
 * Counts failed writes per port in WriteComPort and lets SupervisePortWrites turn the counts into
 * one alarm shared by all ports. The counts are atomic because writers on different threads change
 * them while the supervision reads them without the port's lock.
 */
#include "sensors/PortWrites.h"

#include <array>
#include <atomic>
#include <mutex>

#include "sensors/SensorAlarms.h"
#include "sensors/SerialInput.h"

namespace {

std::array<std::atomic<int>, kComPortCount> g_failuresInRow{};
bool g_warningRaised = false;

}  // namespace

bool WriteComPort(int index, const char* data, std::size_t length) {
    if (index < 0 || index >= kComPortCount) return false;
    platform::SerialPort* port = OpenedComPort(index);
    // A port that is not opened leaves its count as it is, so only attempted writes that fell
    // short lead to the warning.
    if (port == nullptr) return false;
    long written;
    {
        std::lock_guard<std::mutex> guard(port->Lock());
        written = port->Write(data, length);
    }
    if (written == static_cast<long>(length)) {
        g_failuresInRow[static_cast<std::size_t>(index)].store(0);
        return true;
    }
    g_failuresInRow[static_cast<std::size_t>(index)].fetch_add(1);
    return false;
}

int PortWriteFailuresInRow(int index) {
    if (index < 0 || index >= kComPortCount) return 0;
    return g_failuresInRow[static_cast<std::size_t>(index)].load();
}

void SupervisePortWrites() {
    int failing = -1;
    for (int i = 0; i < kComPortCount && failing < 0; ++i)
        if (PortWriteFailuresInRow(i) >= kPortWriteFailuresForWarning) failing = i;
    if (failing >= 0 && !g_warningRaised) {
        RaiseSensorAlarm(kPortWriteWarning, "COM" + std::to_string(failing + 1));
        g_warningRaised = true;
    } else if (failing < 0 && g_warningRaised) {
        ClearSensorAlarm(kPortWriteWarning);
        g_warningRaised = false;
    }
}

void ResetPortWriteCounts() {
    // g_warningRaised is left alone: the next SupervisePortWrites needs it to clear a warning that
    // still stands.
    for (auto& count : g_failuresInRow) count.store(0);
}
