#pragma once
// Bringing another program's windows to the front, or asking them to close, on the X
// display. GUI thread.
#include <cstdint>
#include <string>
#include <vector>

// Raises the top-level windows the process `pid` owns (by their _NET_WM_PID): through
// the window manager's activation request when it has one (a minimised window is
// restored), else mapped and raised; never moved or resized. The number of windows
// asked to come up; 0 without a display or without a window of that process.
int RaiseProcessWindows(std::int64_t pid);

// Raises the top-level windows whose title is `title` (_NET_WM_NAME, else WM_NAME), as
// RaiseProcessWindows does: a program this one did not start is found by its windows.
// The number of windows asked to come up.
int RaiseWindowsTitled(const std::string& title);

// Posts a close request to the top-level windows titled `title`, as their close box
// would (the window manager's close, else WM_DELETE_WINDOW); the program decides what it
// does with it. The number of windows asked.
int CloseWindowsTitled(const std::string& title);

// The given top-level windows (X window ids) in the order the display stacks them, the
// lowest first; a window under a window manager's frame stands where its frame stands.
// Windows the display does not stack come last, in their given order. Empty without a
// display.
std::vector<std::uint64_t> InStackingOrder(const std::vector<std::uint64_t>& windows);
