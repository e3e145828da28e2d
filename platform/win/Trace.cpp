#include "platform/win/Trace.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

namespace platform {

namespace {

// One lock orders the lines of all threads on standard error and in the sink. It is
// recursive so that a sink that itself traces does not deadlock; that inner trace only
// reaches standard error (see tInsideSink).
std::recursive_mutex& TraceMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

TraceSink& Sink() {
    static TraceSink sink;
    return sink;
}

std::atomic<bool> gToStderr{true};
thread_local bool tInsideSink = false;

// One line to standard error, when traces go there. Called with the trace lock held.
void TraceToStderr(std::string_view text) {
    if (!gToStderr.load(std::memory_order_relaxed)) return;
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void Trace(std::string_view text) {
    std::lock_guard lock(TraceMutex());
    TraceToStderr(text);
    TraceSink& sink = Sink();
    if (sink && !tInsideSink) {
        tInsideSink = true;
        // The sink is the owner's callback, called on any thread: a failing sink must not
        // take the tracing thread down with it. What it threw goes to standard error only,
        // since the sink is the one that failed.
        try {
            sink(text);
        } catch (const std::exception& e) {
            TraceToStderr(std::string("<platform::Trace> Caught from the trace sink: ") + e.what());
        } catch (...) {
            TraceToStderr("<platform::Trace> Caught from the trace sink: unknown exception");
        }
        tInsideSink = false;
    }
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(TraceMutex());
    TraceSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void SetTraceToStderr(bool enabled) { gToStderr.store(enabled, std::memory_order_relaxed); }

}  // namespace platform
