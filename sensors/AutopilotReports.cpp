/*
 * Takes course, rate of turn and heading reports from the track-control port and passes them to
 * the autopilot panel while it is shown. Course and turn are also stored, and with the panel
 * hidden they overwrite the set values too. Headings are only forwarded, so one that arrives while
 * the panel is hidden is dropped.
 */
#include "sensors/AutopilotReports.h"

#include <cmath>

#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"

float AutopilotSetCourse = -1.0f;
float AutopilotReportedCourse = -1.0f;
float AutopilotSetRot = 0.0f;
float AutopilotReportedRot = 0.0f;

namespace {

// Not owned: reports call through this pointer, so the panel must be unregistered with null before
// it is destroyed.
IAutopilotPanel* g_panel = nullptr;

bool FromAutopilot(int channel) { return IsSlotChannel(kSlotTrackControl, channel); }

}  // namespace

void SetAutopilotPanel(IAutopilotPanel* panel) { g_panel = panel; }
IAutopilotPanel* AutopilotPanel() { return g_panel; }
bool AutopilotPanelShown() { return g_panel != nullptr && g_panel->IsPanelShown(); }

int HandleCTS(const FramedSentence& s, const FieldReader& f) {
    if (!FromAutopilot(s.channel)) return 0;
    float course = 0.0f;
    if (!f.Float(1, course) || !std::isfinite(course) || IsAngleOutOfRange(course)) return 0;
    AutopilotReportedCourse = course;
    if (AutopilotPanelShown()) {
        g_panel->ReportedCourse(course);
    } else {
        // The next show starts from the autopilot's course.
        AutopilotSetCourse = course;
    }
    return 0;
}

int HandlePADRT(const FramedSentence& s, const FieldReader& f) {
    if (!FromAutopilot(s.channel)) return 0;
    float rot = 0.0f;
    if (!f.Float(1, rot) || !std::isfinite(rot)) return 0;
    AutopilotReportedRot = rot;
    if (AutopilotPanelShown()) {
        g_panel->ReportedRot(rot);
    } else {
        AutopilotSetRot = rot;
    }
    return 0;
}

void ReportAutopilotHeading(int channel, float heading) {
    if (!FromAutopilot(channel) || !std::isfinite(heading) || IsAngleOutOfRange(heading)) return;
    if (AutopilotPanelShown()) g_panel->ReportedHeading(heading);
}

// Only the numbers go back; a registered panel stays registered and is not told.
void ResetAutopilotValues() {
    AutopilotSetCourse = -1.0f;
    AutopilotReportedCourse = -1.0f;
    AutopilotSetRot = 0.0f;
    AutopilotReportedRot = 0.0f;
}
