#pragma once
// The AIS messages connected to the main window: received safety messages and met/hydro
// reports into the info file and the target window, the transponder's alarms (ALR) and
// failed deliveries (ABK) onto the target window, and the target window's sentences out
// to the transponder's port. Called once while the main window connects its targets.
void ConnectAisMessageLinks();
