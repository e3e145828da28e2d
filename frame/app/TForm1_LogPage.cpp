// The Log page: reports of a day, the dead-reckoning log, the visual replay, the AIS
// ship data and the deletion of old log data; the track recording button and the
// own-depth recording box of the side panel.
#include "frame/app/TForm1.h"

void TForm1::BuildLogPage() {}
void TForm1::ApplyLogPageStartValues() {}
