// The main window's share of the depth recording (settings, transducer, sonar blocks,
// tile changes) and the links of the bearing and survey sentences.
#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/NavigationMath.h"
#include "platform/win/Trace.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/DepthRecording.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"

void TForm1::ConnectDepthAndSurvey() {
    // A survey line becomes a line object of the store, point by point; the first point
    // succeeded when it left an object under edit.
    SurveyLinks.addEditPoint = [](EnginePosition position, int objectType, int flags) {
        // The survey puts the number of its point in EditPointCount; the route operations
        // take the count of points already stored.
        const int number = EditPointCount;
        EditPointCount = number - 1;
        RouteOperations().AddEditPoint(position, objectType, flags);
        EditPointCount = number;
        return EditedLineId != 0;
    };
    SurveyLinks.composeChartFrame = [] {
        if (Form1 != nullptr && Form1->chartFrame_) Form1->chartFrame_->ComposeChartFrame(false);
    };
    // The calculator's optical bearing lines (opticalBearingWanted, setOpticalBearing) are
    // connected by the calculator window itself; until then a device's bearing request
    // goes to the output side.
}

void TForm1::DepthRecordingBeforeInputs() {
    DepthRecordingSettings& d = DepthSettings;
    const DisplayStateRecordData& r = DisplayStateRecord;
    d.featureOn = Options.depthRecording;
    d.savingOn = DepthRecordingOn;
    d.thinningMode = r.DepthSaveMode;
    d.rangeFromM = r.DepthFrom3D;
    d.rangeToM = r.DepthTo3D;
    d.tideCorrectionM = static_cast<float>(r.TideCorrection3D) * 0.1f;
    d.backupRunning = DataTransferBusy;

    // The transducer from the antenna of reference, by its offset against the heading.
    const OwnShipStateRecord& s = OwnShipState;
    const bool second = !Position1Active && (s.position2Lat != 0.0 || s.position2Lon != 0.0);
    PlaceTransducer(second ? s.position2Lon : s.position1Lon, second ? s.position2Lat : s.position1Lat, CourseUsed,
                    ShipOffsetTable.transducerNm, ShipOffsetTable.transducerAngle);
}

void TForm1::DepthRecordingAfterInputs() {
    if (!PendingSonarBlock.empty()) ProcessSonarProfile();
    if (DepthGrid.tileModified) {
        DepthTileDirty = true;
        DepthGrid.tileModified = false;
    }
    if (DepthGrid.tileChangePending) {
        if (!SwapPendingDepthTile(DepthTileDirty) && DepthTileDirty)
            platform::Trace("<TForm1::iTimers1Timer1> The depth tile was not written");
        DepthTileDirty = false;
    }
}

void TForm1::DepthRecordingSecond() { CountDownDepthTileChange(); }
