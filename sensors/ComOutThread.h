#pragma once
// The output thread: one worker that sends the navigation, route, conning and camera
// sentences in output passes. The display tick signals it at each new own position; each
// signal runs one pass of SendNavigationSentences, and signals that arrive during a pass
// collapse into one more pass.
//
// A pass reads one own-ship snapshot (ReadOwnShipSnapshot), one route snapshot
// (ReadRouteOutput) and the main window's published values (ReadOutputGuiValues), all
// taken at its start, and never touches a Qt object, the target table or the alarm
// manager. Serial writes go through WriteComPort (the port's lock, failure counts);
// network sends through sensors/NetworkOutputs.h (the global output lock).
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <thread>

#include "platform/win/Event.h"

class ComOutThread {
public:
    ComOutThread();
    // Stops and joins the thread without a final pass.
    ~ComOutThread();
    ComOutThread(const ComOutThread&) = delete;
    ComOutThread& operator=(const ComOutThread&) = delete;

    // Wakes the thread for one pass (sets the auto-reset event).
    void Signal() { ready_.Set(); }
    // Tells the thread to stop and waits for it. With `finalPass` one more pass runs
    // first (the route-cleared batch of shutdown). Returns when the thread has ended.
    void Stop(bool finalPass);
    // Passes run so far.
    std::uint64_t Passes() const { return passes_.load(); }

private:
    platform::Event ready_{false};  // "Vezevo_ComOutReadyEvent": auto-reset, not set
    std::atomic<bool> stop_{false};
    std::atomic<bool> finalPass_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::thread thread_;

    void Execute();
};

// Start-up, before the serial ports open: creates and starts the output thread. 1 when
// started, 0 when one already runs.
int StartComOutThread();
// Wakes the output thread for one pass; nothing when none runs. GUI thread.
void SignalComOut();
// Shutdown, before the ports and the network outputs close: stops the thread (after one
// final pass when `finalPass`) and joins it. Later signals do nothing.
void StopComOutThread(bool finalPass);
// Passes the running (or last) output thread made; 0 when none was started.
std::uint64_t ComOutPasses();
bool ComOutThreadRunning();

// One output pass. Runs on the output thread; tests call it directly.
void SendNavigationSentences();

// The computer's clock as the passes read it (UTC seconds); tests set a fixed time.
// Set before the thread starts.
extern std::function<std::time_t()> OutputClock;

// Output selection bits of "port_xmit_%d".
enum PortXmitBit : std::int32_t {
    kXmitApb = 1,
    kXmitRmb = 2,
    kXmitRmc = 4,
    kXmitRouteBatch = 8,
};
