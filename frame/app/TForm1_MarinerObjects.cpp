// The main window's share of the mariner danger test (the display tick's step after a
// look-ahead report) and of the track to route conversion (the route selection click).
#include <ctime>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/R_typ.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerDangerTest.h"
#include "mariner/MarinerObjectReader.h"
#include "mariner/TrackToRoute.h"
#include "platform/win/Trace.h"

void TForm1::MarinerDangerCheck() {
    MarinerDangerCheckPending = false;
    IChartViewForDisplay* mini = chart_ ? chart_->DisplayView(ChartViewId::Mini) : nullptr;
    if (mini == nullptr || !mini->IsInitialised()) return;
    const OwnShipForDisplay& own = chartFrame_->ownShip;
    // Without a position nothing lies ahead: the test finds nothing and clears the alarm.
    const double sog = OwnPositionKnown ? own.sog1 : 0.0;
    const SettingsRecordData& s = SettingsRecord;
    const MarinerDangerArea area =
        PredictedDangerArea(own.position1, own.cog1, sog, s.lookAheadSeconds / 60.0, s.lookAheadHalfAngle);
    RunMarinerDangerTest(area, *mini, MarinerObjectReader(), TheAlarmManager);
}

bool TForm1::TrackToRouteClick(MarinerPick& pick) {
    if (SettingsRecord.trackToRouteOn == 0 || CurrentRoute == nullptr || CurrentRoute->count != 0) return false;
    const MarinerPick track = PickUnderPointer(kPickObject + kObjectTrack);
    if (!ObjectHit || track.header.id == 0 || track.header.type != kObjectTrack) {
        ObjectHit = false;
        return false;
    }
    const TrackToRouteResult made = MakeRouteFromTrack(track.header, MarinerObjectReader().PointsOf(track.header.id),
                                                       SettingsRecord.trackToRouteSetting,
                                                       static_cast<std::uint32_t>(std::time(nullptr)), MarinerStore());
    if (!made.message.empty())
        ShowMessageBox(made.message, LanguageFileText("TrackDlg", "27", "Track to route"), BoxIcon::Warning);
    if (made.routeId == 0) {
        ObjectHit = false;
        return false;
    }
    MarinerObjectHeader header{};
    if (!MarinerStore().ReadHeader(made.routeId, header)) {
        header.type = kObjectRoute;
        header.id = made.routeId;
    }
    // The new route is picked as if the navigator had clicked it: the selection loads it.
    pick.hit = true;
    pick.header = header;
    ObjectHit = true;
    OverlayRedrawPending = true;
    return true;
}
