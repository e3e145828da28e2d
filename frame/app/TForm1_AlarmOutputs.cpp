// The main window's connection of the alarm port, the monitor-control port and the
// autopilot's track-control port: the hooks through which the sensors' outputs reach the
// alarm manager and the window. All of it runs on the GUI thread.
#include <QCoreApplication>
#include <QThread>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ControlKeyboard.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/Trace.h"
#include "sensors/AlarmOutputs.h"
#include "sensors/MonitorOutput.h"
#include "sensors/SensorSupervision.h"
#include "sensors/SerialInput.h"
#include "sensors/TrackControlOutput.h"

namespace {

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// The entries of `newestFirst` as the alarm sentences carry them.
void ToSentenceEntries(const std::vector<TAlarm>& newestFirst, std::vector<AlarmSentenceEntry>& out) {
    out.clear();
    out.reserve(newestFirst.size());
    for (const TAlarm& a : newestFirst) {
        AlarmSentenceEntry e;
        e.time = a.time;
        e.sequence = a.sequence;
        e.isAlarm = a.isAlarm;
        e.active = a.active;
        e.acknowledged = a.acknowledged;
        e.text = a.text;
        out.push_back(std::move(e));
    }
}

// The alarm manager's list, newest first. Copying marks the list as shown (a later
// acknowledge of "what was shown" takes these entries), as the alarm list window's copy does.
bool CopyAlarmsForSentences(std::vector<AlarmSentenceEntry>& newestFirst) {
    newestFirst.clear();
    // The manager has no lock: its list is read on the GUI thread only.
    if (!OnGuiThread()) {
        platform::Trace("<SendAlarmSentences> Not on the GUI thread: the alarm list is not sent");
        return false;
    }
    if (TheAlarmManager == nullptr) return true;  // nothing listed
    std::vector<TAlarm> copy;
    TheAlarmManager->CopyAlarms(&copy);
    ToSentenceEntries(copy, newestFirst);
    return true;
}

}  // namespace

void TForm1::ConnectAlarmOutputs() {
    // The remote button on the alarm port silences the monitor's buzzer too.
    InputHooks.monitorBuzzerOff = [] { ::SendMonitorCommand(kMonitorBuzzerOff); };
    // ... and the control keyboard's, where the alarm sounds there.
    InputHooks.controlKeyboardPresent = [] { return Form1 != nullptr && Form1->ControlKeyboardConnected(); };
    InputHooks.controlKeyboardPutString = [](const char* text) {
        if (Form1 != nullptr && Form1->ControlKeyboardConnected()) Form1->ControlKeyboard()->PutString(text);
    };
    SensorHooks.sendAlarmSentences = [] { ::SendAlarmSentences(); };
    AlarmSentenceList.copyAlarms = CopyAlarmsForSentences;
}

bool TForm1::AlarmSentencesDue() const {
    // Read from the list as it stands: CopyAlarms would mark it as shown to the officer.
    std::vector<TAlarm> newestFirst;
    if (TheAlarmManager != nullptr)
        newestFirst.assign(TheAlarmManager->List().rbegin(), TheAlarmManager->List().rend());
    std::vector<AlarmSentenceEntry> entries;
    ToSentenceEntries(newestFirst, entries);
    return AlarmSentencesChanged(entries);
}

void TForm1::TrackSteeringSecond() {
    if (APForm == nullptr || !APForm->isVisible() || AutopilotSetCourse < 0.0f) return;
    SendTrackControlSentence(kTrackControlHeadingSteering, 0, AutopilotSetCourse);
}

void TForm1::DriveAlarmRelay(bool on) { SetAlarmRelay(SettingsRecord.port_alarm, on); }
