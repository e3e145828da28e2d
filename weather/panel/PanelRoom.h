#pragma once
// The weather panel on a small chart: the legend picture shrunk to the room its page has,
// and the bars at the chart's left edge that the panel stands right of.

class QLabel;
class QWidget;

namespace weatherpanel {

// Width of the Legend page `page` with its picture at the picture's own size.
int LegendPageWidth(const QWidget* page);

// Shows the legend picture at its own size where `room` pixels of width hold it, else
// shrunk to `room` with its proportions kept and the words over it shrunk with it on
// their rows.
void FitLegendPicture(QLabel* picture, int room);

}  // namespace weatherpanel

// The bars at the chart's left edge as the weather panel sees them; the main window's
// panel host offers it.
class IWeatherPanelBars {
public:
    virtual ~IWeatherPanelBars() = default;
    // The first column (pixels) right of the bars shown at the chart's left edge (route,
    // symbols, lines) that reach into the rows from `top` to `bottom`, else -1.
    virtual int LeftBarsRight(int top, int bottom) const = 0;
};
