/*
 * Holds the global pointers to the program's secondary windows and controls how long those windows
 * live. CreateAppWindows builds them one after another and, between the constructions, hands
 * finished windows to the install and connect functions of their subsystems, so a window must
 * exist before the call that receives it. DestroyAppWindows walks the same sequence backwards and
 * nulls each global as it goes. Code elsewhere reaches the windows through these globals and has
 * to expect null outside that span.
 */
#include "frame/app/AppWindows.h"
#include "frame/app/LinesOfPositionWiring.h"  // lines of position
#include "frame/app/MarCalcWiring.h"          // maritime calculator
#include "frame/app/ObjectInfoWiring.h"       // object information window
#include "frame/app/ObjectWindowsWiring.h"    // object selection, position list, replace and depth dialogs
#include "frame/app/RouteDraftWindows.h"      // route-draft window and search patterns
#include "frame/app/VoyageRecordsWiring.h"    // voyage records windows

#include "frame/app/RouteTableWiring.h"
#include "frame/app/TOffDlg.h"
#include "frame/app/TrackSymbolWiring.h"  // past tracks and mariner objects windows

// The null start values are constants, set before any dynamic initialisation runs, so testing one
// of these pointers gives a dependable answer even before CreateAppWindows.
TSymbDlg* SymbDlg = nullptr;
TTrackDlg* TrackDlg = nullptr;
TArpaDlg* ArpaDlg = nullptr;
TDbObj* DbObj = nullptr;
TQueryDlg* QueryDlg = nullptr;
TPositionDlg* PositionDlg = nullptr;
TSimDlg* SimDlg = nullptr;
TSarDlg* SarDlg = nullptr;
TWpDlg* WpDlg = nullptr;
TTideWin* TideWin = nullptr;
TKV93Inspector* KV93Inspector = nullptr;
TAisDbDlg* AisDbDlg = nullptr;
TReplayDlg* ReplayDlg = nullptr;
TUpdateMsgDlg* UpdateMsgDlg = nullptr;
TDlgFileEdit* DlgFileEdit = nullptr;
TSetupPort* SetupPort = nullptr;
TAlarmDlg* AlarmDlg = nullptr;
TDockingForm* DockingForm = nullptr;
TLegend* Legend = nullptr;
TMarCalc* MarCalc = nullptr;
TListDlg* ListDlg = nullptr;
TFormMU* FormMU = nullptr;
TFormMUModifiedBy* FormMUModifiedBy = nullptr;
TFormMUMessage* FormMUMessage = nullptr;
TFormCC* FormCC = nullptr;
TFormCCErrorReport* FormCCErrorReport = nullptr;
TFormCCNewDBName* FormCCNewDBName = nullptr;
TInt1Dic* Int1Dic = nullptr;
TAlarmList* AlarmList = nullptr;
TOffDlg* OffDlg = nullptr;
TAPForm* APForm = nullptr;
TRadarDlg* RadarDlg = nullptr;
TSupplementaryDlg* SupplementaryDlg = nullptr;
TdlgDBexport* dlgDBexport = nullptr;
TCRoutesDlg* CRoutesDlg = nullptr;
TObjPic* ObjPic = nullptr;
TWeatherDlg2* WeatherDlg2 = nullptr;
TDlgCopy* DlgCopy = nullptr;
TDptEdit* DptEdit = nullptr;
TNavtexDlg* NavtexDlg = nullptr;

// Tool windows of the main window (kept above it); the main window deletes them at the
// end of its destructor through DestroyAppWindows.
void CreateAppWindows(QWidget* mainWindow) {
    // The first window stands for the whole set: SymbDlg is assigned first here and cleared last
    // in DestroyAppWindows, so a repeated call returns at once, even one made while later windows
    // are being built or deleted. After a complete DestroyAppWindows the set can be built anew.
    if (SymbDlg != nullptr) return;
    SymbDlg = new TSymbDlg(mainWindow);
    TrackDlg = new TTrackDlg(mainWindow);
    ArpaDlg = new TArpaDlg(mainWindow);
    DbObj = new TDbObj(mainWindow);
    QueryDlg = new TQueryDlg(mainWindow);
    InstallObjectInfoWindow(QueryDlg);
    PositionDlg = new TPositionDlg(mainWindow);
    // ArpaDlg is passed by its current value, so it has to be constructed before this line; with
    // the order swapped TSimDlg would receive null.
    SimDlg = new TSimDlg(mainWindow, ArpaDlg);
    SarDlg = new TSarDlg(mainWindow);
    WpDlg = new TWpDlg(mainWindow);
    InstallRouteTableWiring(WpDlg);
    InstallPositionDlgWiring(PositionDlg);
    TideWin = new TTideWin(mainWindow);
    KV93Inspector = new TKV93Inspector(mainWindow);
    AisDbDlg = new TAisDbDlg(mainWindow);
    ReplayDlg = new TReplayDlg(mainWindow);
    UpdateMsgDlg = new TUpdateMsgDlg(mainWindow);
    DlgFileEdit = new TDlgFileEdit(mainWindow);
    SetupPort = new TSetupPort(mainWindow);
    AlarmDlg = new TAlarmDlg(mainWindow);
    DockingForm = new TDockingForm(mainWindow);
    Legend = new TLegend(mainWindow);
    MarCalc = new TMarCalc(mainWindow);
    InstallMarCalcHost(MarCalc, mainWindow);
    InstallLinesOfPosition(MarCalc, mainWindow);
    ListDlg = new TListDlg(mainWindow);
    FormMU = new TFormMU(mainWindow);
    FormMUModifiedBy = new TFormMUModifiedBy(mainWindow);
    FormMUMessage = new TFormMUMessage(mainWindow);
    // Has to wait until all three exist: FormMU is constructed before its two companions, so they
    // cannot be constructor arguments.
    FormMU->SetCompanions(FormMUMessage, FormMUModifiedBy);
    FormCC = new TFormCC(mainWindow);
    // FormCC gets the same message window as FormMU, so FormMUMessage must be built ahead of this
    // line. The deletion order removes FormCC before it.
    FormCC->SetMessageWindow(FormMUMessage);
    FormCCErrorReport = new TFormCCErrorReport(mainWindow);
    FormCCNewDBName = new TFormCCNewDBName(mainWindow);
    Int1Dic = new TInt1Dic(mainWindow);
    AlarmList = new TAlarmList(mainWindow);
    OffDlg = new TOffDlg(mainWindow);
    APForm = new TAPForm(mainWindow);
    RadarDlg = new TRadarDlg(mainWindow);
    SupplementaryDlg = new TSupplementaryDlg(mainWindow);
    dlgDBexport = new TdlgDBexport(mainWindow);
    CRoutesDlg = new TCRoutesDlg(mainWindow);
    InstallRouteDraftWindows(mainWindow);
    ObjPic = new TObjPic(mainWindow);
    WeatherDlg2 = new TWeatherDlg2(mainWindow);
    DlgCopy = new TDlgCopy(mainWindow);
    DptEdit = new TDptEdit(mainWindow);
    NavtexDlg = new TNavtexDlg(mainWindow);
    // Links two windows built far apart; AlarmDlg already exists here, and DestroyAppWindows
    // deletes AlarmList before it, so the link does not outlast its target.
    AlarmList->AlertsWindow = AlarmDlg;
    // These three calls receive the main window but none of the tool windows. Placed last, they
    // run when every global is set; the construction of an additional window belongs above them.
    ConnectVoyageRecordWindows(mainWindow);
    ConnectTrackAndSymbolWindows(mainWindow);
    ConnectObjectWindows(mainWindow);
}

// Deletes in the exact reverse of the creation order, so SimDlg, which was given ArpaDlg, goes
// first of the two. Each global is nulled right after its delete, so code that tests the pointer
// during later deletions, as the bottom-left stacking does, skips the window. Deleting null does
// nothing, so a second call has no effect. Qt takes a deleted child off its parent's list, so the
// parent does not delete it again.
void DestroyAppWindows() {
    delete NavtexDlg;
    NavtexDlg = nullptr;
    delete DptEdit;
    DptEdit = nullptr;
    delete DlgCopy;
    DlgCopy = nullptr;
    delete WeatherDlg2;
    WeatherDlg2 = nullptr;
    delete ObjPic;
    ObjPic = nullptr;
    delete CRoutesDlg;
    CRoutesDlg = nullptr;
    delete dlgDBexport;
    dlgDBexport = nullptr;
    delete SupplementaryDlg;
    SupplementaryDlg = nullptr;
    delete RadarDlg;
    RadarDlg = nullptr;
    delete APForm;
    APForm = nullptr;
    delete OffDlg;
    OffDlg = nullptr;
    delete AlarmList;
    AlarmList = nullptr;
    delete Int1Dic;
    Int1Dic = nullptr;
    delete FormCCNewDBName;
    FormCCNewDBName = nullptr;
    delete FormCCErrorReport;
    FormCCErrorReport = nullptr;
    delete FormCC;
    FormCC = nullptr;
    delete FormMUMessage;
    FormMUMessage = nullptr;
    delete FormMUModifiedBy;
    FormMUModifiedBy = nullptr;
    delete FormMU;
    FormMU = nullptr;
    delete ListDlg;
    ListDlg = nullptr;
    delete MarCalc;
    MarCalc = nullptr;
    delete Legend;
    Legend = nullptr;
    delete DockingForm;
    DockingForm = nullptr;
    delete AlarmDlg;
    AlarmDlg = nullptr;
    delete SetupPort;
    SetupPort = nullptr;
    delete DlgFileEdit;
    DlgFileEdit = nullptr;
    delete UpdateMsgDlg;
    UpdateMsgDlg = nullptr;
    delete ReplayDlg;
    ReplayDlg = nullptr;
    delete AisDbDlg;
    AisDbDlg = nullptr;
    delete KV93Inspector;
    KV93Inspector = nullptr;
    delete TideWin;
    TideWin = nullptr;
    delete WpDlg;
    WpDlg = nullptr;
    delete SarDlg;
    SarDlg = nullptr;
    delete SimDlg;
    SimDlg = nullptr;
    delete PositionDlg;
    PositionDlg = nullptr;
    delete QueryDlg;
    QueryDlg = nullptr;
    delete DbObj;
    DbObj = nullptr;
    delete ArpaDlg;
    ArpaDlg = nullptr;
    delete TrackDlg;
    TrackDlg = nullptr;
    delete SymbDlg;
    SymbDlg = nullptr;
}
