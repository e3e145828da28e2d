#pragma once
// The design fonts of the chart information windows.
#include <QFont>

// The condensed display face at `pixelSize`. It is rarely installed, and a plain face at
// that size is far wider, cutting the grids' texts and overflowing the fixed layouts, so
// without it the system's face is used at `fallbackPixelSize`.
QFont ChartWindowFont(int pixelSize = 20, int fallbackPixelSize = 13);

// A design font as it stands when its face is installed; otherwise the same weight in the
// system's face at `fallbackPixelSize`, for the same reason.
QFont FittedFont(const QFont& design, int fallbackPixelSize = 13);
