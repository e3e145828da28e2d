#pragma once
// Column widths of the alarm windows' grids in the face the grid really has (the face
// the windows were drawn for may be missing): every header and cell whole. GUI thread.
#include <vector>

class QTableWidget;

// Sets each column to its widest header or cell text plus padding, never narrower than
// `designed`; when the columns would make the grid's window wider than `widest` pixels,
// column `yielding` gives up the difference (down to its designed width). `extra` is
// what the window adds around the grid. A text of column `yielding` still wider than the
// column wraps, its row growing by whole lines. Returns the window width the columns need.
int FitGridColumns(QTableWidget* grid, const std::vector<int>& designed, int yielding, int extra, int widest);
