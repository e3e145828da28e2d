#include "platform/win/Trace.h"

#include <atomic>
#include <cstdio>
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

}  // namespace

void Trace(std::string_view text) {
    std::lock_guard lock(TraceMutex());
    if (gToStderr.load(std::memory_order_relaxed)) {
        std::string line(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    TraceSink& sink = Sink();
    if (sink && !tInsideSink) {
        tInsideSink = true;
        try {
            sink(text);
        } catch (...) {
            // A failing sink must not take the tracing thread down with it.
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
