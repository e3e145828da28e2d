#pragma once
// Helpers shared by the chart store tests: a temporary program folder and the shared
// real-data folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/Trace.h"
#include "tests/support/TempProgramFolder.h"

namespace charttest {

// The chart store tests' program folder; their traces stay off standard error.
class TempProgramFolder : public testsupport::TempProgramFolder {
public:
    TempProgramFolder() : testsupport::TempProgramFolder("chartstore") { platform::SetTraceToStderr(false); }
};

// The shared real-data folder: $ZAVIVU_SHARED_DATA, else the one beside the source tree
// that the build names.
inline std::filesystem::path SharedData() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return ZAVIVU_SHARED_DATA_DEFAULT;
}

inline std::filesystem::path RealCellFolder() { return SharedData() / "enc" / "US4MD81M"; }

}  // namespace charttest
