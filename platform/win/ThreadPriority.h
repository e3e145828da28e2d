#pragma once
// The priority of the background workers (chart drawing, danger searches, radar redraw).

namespace platform {

// The nice value of a background worker: a few steps under the GUI thread, so that the
// display tick is served first, but in the same band as every other busy thread of the
// machine. At nice 19 a worker gets about 1.5 % of a core against each busy thread, and a
// chart picture waited for minutes while anything else ran.
inline constexpr int kBackgroundWorkerNice = 5;

// Gives the calling thread, and only it, the background workers' priority.
void LowerCurrentThreadPriority();

}  // namespace platform
