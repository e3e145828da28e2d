#pragma once
// The display tick's share of the targets and of a chart slaved to the radar. GUI thread
// only.
#include <QString>

class TForm1;

// Targets move on from their last report with each own-ship update: by their speed along
// their course for the seconds since the report while below kTargetExtrapolationLimit,
// or in a replay for the replayed seconds since its last step.
constexpr int kTargetExtrapolationLimit = 13;
void MoveTargetsBetweenReports(const TForm1& form);
// Seconds since the replay last applied a minute (0 right after it; counted while the
// replay button is down).
int ReplaySecondsSinceStep();

// Hides the target window when it shows `slot` (the slot is about to be freed).
void CloseTargetWindowOf(int slot);

// The radar's range, rotation or course-up reference changed (a radar system data
// sentence): a radar-slaved chart takes them.
void TakeRadarDisplay(TForm1& form);

// The notice the static layer last drew at the top of the chart; empty for none.
const QString& DrawnChartNotice();
void NoteDrawnChartNotice(const QString& notice);
