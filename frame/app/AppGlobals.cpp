/*
 * Defines the process-wide values and their load-time state; the initial values here and in the
 * reset must be kept the same.
 */
#include "frame/app/AppGlobals.h"

#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/core/Navtex.h"

TForm1* Form1 = nullptr;
TfrmSplash* frmSplash = nullptr;
bool FormsReady = false;
std::int32_t SettingsApplyMarker = -1;
bool FatalErrorShown = false;
std::atomic<bool> ChartReady{false};
bool Exiting = false;
bool ExitToDesktop = true;
FeatureOptions Options;

void ResetAppGlobals() {
    // Only the pointer is cleared; the window itself is not deleted here.
    Form1 = nullptr;
    frmSplash = nullptr;
    FormsReady = false;
    SettingsApplyMarker = -1;
    FatalErrorShown = false;
    ChartReady = false;
    Exiting = false;
    ExitToDesktop = true;
    Options = FeatureOptions{};
    NavtexRingPosition = 0;
    DayMode = 0;
    ResetMainLoopState();
}
