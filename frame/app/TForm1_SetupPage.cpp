// The Setup page: chart sets, draught, alarm volume, hints, the sensor input window, the
// position offset and the service actions; the time zone, the function-key panel, the
// partner route program and device changes.
#include "frame/app/TForm1.h"

void TForm1::BuildSetupPage() {}
void TForm1::ApplySetupPageStartValues() {}
void TForm1::cklDataSetClickCheck(int) {}
void TForm1::HandleDeviceChange() {}
