#pragma once
// The runtime libraries moved to platform/libs, which the setup program links too.
#include "platform/libs/RuntimeLibraries.h"
