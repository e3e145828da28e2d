#pragma once
// The one trace function of the system. Traces go to standard error and, where the
// calling object has one, to its owner's callback (the caller passes it on).
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes one trace line, e.g. "<MapManager::Init> Starting", to standard error
// and to the process-wide sink if one is installed. Thread-safe.
void Trace(std::string_view text);

// Installs a process-wide sink that receives every trace (tests capture traces this way).
// Pass an empty function to remove it. Returns the previous sink.
using TraceSink = std::function<void(std::string_view)>;
TraceSink SetTraceSink(TraceSink sink);

// Silences standard error output of traces (tests and tools that print their own output).
void SetTraceToStderr(bool enabled);

}  // namespace platform
