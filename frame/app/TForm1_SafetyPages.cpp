// The Boat, Safe and Ais pages: own-ship display, safety and anti-grounding, targets
// and CPA.
#include "frame/app/TForm1.h"

#include "frame/app/SettingsGroups.h"

void TForm1::BuildSafetyPages() {}
void TForm1::ApplySafetyPagesStartValues() {}
void TForm1::cbSafetyChange() {}
void TForm1::ApplySafetyPagesViewValues() {
    // The safety contour of the stored entry, never shallower than the draught.
    ApplySafetyContourSetting(SettingsRecord);
    ApplyLookAheadSettings();
}
