#pragma once
// Targets between their reports: the target ageing of the 1 s supervision counts the
// seconds (CountTargetSecond), and TargetPositionAge is the number counted since the
// slot's position was last reported (a static data message is no position report).
// GUI thread only.

void CountTargetSecond();
int TargetPositionAge(int slot);
// Puts the target of `slot` `seconds` on from its last reported position along its
// course at its speed and recomputes its pixel; simulated targets and free slots are
// left alone (they move by MoveSimulatedTargets).
void MoveTargetFromReport(int slot, double seconds);
