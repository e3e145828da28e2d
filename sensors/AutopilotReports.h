#pragma once
// The autopilot's values shared by the autopilot panel, the sentence parser and the 1 s
// supervision, and the handling of the autopilot's own reports on its track-control
// port (sensor slot 28): "$--CTS" (the course set on the autopilot), "$PADRT" (its rate
// of turn) and the heading sentences. The panel itself belongs to a higher layer; it
// makes itself known through IAutopilotPanel. GUI thread only.
#include "sensors/NmeaFields.h"

// Course set on the autopilot panel (degrees true); -1 until a course is set.
extern float AutopilotSetCourse;
// Course the autopilot last reported ("$--CTS", degrees true); -1 until it reports one.
extern float AutopilotReportedCourse;
// Rate of turn set on the panel (degrees per minute).
extern float AutopilotSetRot;
// Rate of turn the autopilot last reported ("$PADRT", degrees per minute).
extern float AutopilotReportedRot;

// What the report handling asks of the autopilot panel while the panel is shown.
class IAutopilotPanel {
public:
    virtual ~IAutopilotPanel() = default;
    virtual bool IsPanelShown() const = 0;
    // A reported course; the panel shows it unless a course change of its own is pending.
    virtual void ReportedCourse(float course) = 0;
    // A reported rate of turn; the panel's slider follows it unless the navigator is
    // changing it.
    virtual void ReportedRot(float rot) = 0;
    // A heading received on the autopilot's port.
    virtual void ReportedHeading(float heading) = 0;
};

// The panel the reports go to; null (the start) as if it were hidden.
void SetAutopilotPanel(IAutopilotPanel* panel);
IAutopilotPanel* AutopilotPanel();
// True while the panel exists and is shown.
bool AutopilotPanelShown();

// Handlers of the parser's table. A report counts only on the track-control port;
// one whose value is not a number (or a course outside 0..360) changes nothing.
int HandleCTS(const FramedSentence& s, const FieldReader& f);
int HandlePADRT(const FramedSentence& s, const FieldReader& f);
// A heading sentence (HDT, THS) whose heading field read as `heading`: on the
// track-control port with the panel shown, the panel's heading display takes it.
void ReportAutopilotHeading(int channel, float heading);

// The four values back to their start (set course -1, the others 0).
void ResetAutopilotValues();
