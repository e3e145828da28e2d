#pragma once
// The main window's frame items that belong to other subsystems: the own past track,
// survey lines, chart lights and targets, each called by the chart frame at its place in
// the drawing order. GUI thread only.
#include "chartdisplay/ChartFrame.h"

class TForm1;

class MainFrameItems : public IFrameItemHooks {
public:
    explicit MainFrameItems(TForm1& form) : form_(form) {}

    // ---- past track ----
    // ---- end of the past track ----

    // ---- survey lines ----
    // ---- end of the survey lines ----

    // ---- lights ----
    // ---- end of the lights ----

    // ---- targets ----
    // ---- end of the targets ----

private:
    [[maybe_unused]] TForm1& form_;
};
