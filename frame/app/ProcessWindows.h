#pragma once
// Bringing another program's windows to the front on the X display. GUI thread.
#include <cstdint>

// Raises the top-level windows the process `pid` owns (by their _NET_WM_PID): through
// the window manager's activation request when it has one (a minimised window is
// restored), else mapped and raised; never moved or resized. The number of windows
// asked to come up; 0 without a display or without a window of that process.
int RaiseProcessWindows(std::int64_t pid);
