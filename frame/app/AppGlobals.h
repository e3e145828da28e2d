#pragma once
// Process-wide values of the workstation program: the main window, the splash, the
// windows created once at start, and the flags of start-up and exit. GUI thread only.
#include <atomic>
#include <cstdint>

class TForm1;
class TfrmSplash;

extern TForm1* Form1;          // set when the main window is created
extern TfrmSplash* frmSplash;  // null when no splash is shown
// Set after the last window is created; the timer handlers return at once while clear.
extern bool FormsReady;
// 99 while the settings are applied to the controls, -1 otherwise.
extern std::int32_t SettingsApplyMarker;
constexpr std::int32_t kApplyingSettings = 99;
// Set after a fatal message: the start-up stops advancing.
extern bool FatalErrorShown;
// The main chart view has delivered its first picture.
// Set on the view's drawing thread, read by the GUI thread: atomic.
extern std::atomic<bool> ChartReady;
// The ordered exit has begun; later exit requests return at once.
extern bool Exiting;
// 1: the exit ends the program only; 0: it also powers the computer off.
extern bool ExitToDesktop;

// Feature options: on at load, switched off at start-up when the screen or the
// libraries do not allow them.
struct FeatureOptions {
    bool link3D = true;          // 2D/3D link
    bool depthRecording = true;  // own depth recording (3D depth option)
    bool radarOverlay = true;
    bool placeNames = true;      // place-name link
    bool remoteKeyboard = true;  // remote control keyboard
};
extern FeatureOptions Options;

// Puts every value of this header back to its load-time state (tests).
void ResetAppGlobals();
