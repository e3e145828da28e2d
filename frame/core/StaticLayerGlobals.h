#pragma once
// Globals of the main window that the static overlay layer reads and that several
// windows set: the fixed bearing lines, the marked weather point, the chart notice
// state and the NAVTEX-on-chart switch. GUI thread only.
#include "frame/core/Arpa_typ.h"

constexpr int kBearingLineCount = 3;

// One fixed bearing line: origin and end in engine units. An origin latitude of 0
// means the line is not set.
struct BearingLine {
    EnginePosition origin{0, 0};
    EnginePosition end{0, 0};
};

// The three fixed bearing lines, newest first; all unset at start.
extern BearingLine BearingLines[kBearingLineCount];
// Position marked by the position dialog, the calculator or the weather panel's point
// graph (engine units); (0, 0) at start.
extern EnginePosition WeatherPoint;
// The large notice letter is drawn on the chart (dead reckoning from a chosen position).
extern bool ChartNoticeShown;
// Notice shown at the top of the chart: 3 non-official data in view, 4 replay, 5 the
// display tick's second case; anything else shows no notice. 0 at start.
extern int ChartNoticeMode;
// NAVTEX messages and stations are drawn on the chart and answer its clicks while the
// NAVTEX window is visible; on from the start.
extern bool NavtexOnChart;

// Puts the globals of this header back to their start values (program start, tests).
void ResetStaticLayerGlobals();
