#pragma once
// A temporary folder of the test's own, made the process's TMPDIR for the object's
// lifetime (the programs the test starts inherit it), then removed and TMPDIR restored.
// The programs hold their titles in the temporary folder, once per computer: tests that
// start them, or take their titles, side by side on one machine must not see each
// other's. Header only.
#include <cstdlib>
#include <string>

#include <stdlib.h>  // setenv

#include "tests/support/FreshTempFolder.h"

namespace testsupport {

class OwnTemporaryFolder : public FreshTempFolder {
public:
    OwnTemporaryFolder() : FreshTempFolder("zavivu-tmp") {
        if (const char* old = std::getenv("TMPDIR")) {
            hadOld_ = true;
            old_ = old;
        }
        setenv("TMPDIR", Path().c_str(), 1);
    }
    // TMPDIR is restored before the folder goes.
    ~OwnTemporaryFolder() {
        if (hadOld_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace testsupport
