#pragma once
// The message boxes moved to platform/libs, which the setup program links too.
#include "platform/libs/MessageBox.h"
