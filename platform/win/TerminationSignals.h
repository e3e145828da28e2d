#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to end the program in order. The signal
// handler only writes the signal number into a pipe (async-signal-safe); a socket
// notifier reads it on the thread that installed the handlers (the GUI thread) and calls
// the handler there, where the ordered exit may save files and close devices.
// A second signal ends the process at once (exit code 128 + signal), and so does the
// first one when the ordered exit has not ended the process within `exitBound`.
// One instance per process; create, install and destroy it on the GUI thread.
#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignals {
public:
    using Handler = std::function<void(int signalNumber)>;

    TerminationSignals();
    ~TerminationSignals();  // puts the previous handlers back
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Installs the handlers. `handler` runs from the event loop, once, for the first
    // signal. `exitBound` (whole seconds, at least 1) limits the time from the first
    // signal to the end of the process. Returns false (with a trace) when the pipe or
    // a handler cannot be set up; the signals then keep their previous handling.
    bool Install(Handler handler, std::chrono::seconds exitBound = std::chrono::seconds(30));

private:
    void Deliver();

    Handler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};

}  // namespace platform
