#pragma once
// The title lookup moved to platform/libs, which the setup program links too.
#include "platform/libs/SingleInstance.h"
