#pragma once
// Controls of the main window that other parts of the program bring up.
#include <QString>

class TForm1;

// Shows, enables and presses the radar target button; the bar is refitted when the
// button was off it.
void ShowRadarTargetButton(TForm1& form);
// The check panel over the chart with `text`, or hidden.
void ShowCheckPanel(TForm1& form, bool shown, const QString& text = {});
