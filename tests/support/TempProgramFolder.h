#pragma once
// A fresh program folder for one test: a new folder under the system temp folder, made
// the program folder for the object's lifetime, then removed with all it holds and the
// program folder reset. Header only; the test must link the platform library.
#include <string_view>

#include "platform/win/ProgramFolder.h"
#include "tests/support/FreshTempFolder.h"

namespace testsupport {

// Without a folder of its own the test would write into the user's program folder:
// FreshTempFolder ends the program then.
class TempProgramFolder : public FreshTempFolder {
public:
    explicit TempProgramFolder(std::string_view prefix = "zavivu-test") : FreshTempFolder(prefix) {
        platform::SetProgramFolder(Path());
    }
    // The program folder is reset before the folder goes.
    ~TempProgramFolder() { platform::SetProgramFolder({}); }
};

}  // namespace testsupport
