#pragma once
// The windows that the program creates once at start, hidden, besides the main window
// and the exit dialog. Each subsystem fills its window; here each exists by its class
// name (also its objectName) so that the main window can show, hide and place it.
#include <QDialog>

#include "chartdata/windows/TInt1Dic.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartdata/windows/TLegend.h"
#include "chartdata/windows/TObjPic.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "chartdata/windows/TTideWin.h"
// ---- alarm windows ----
#include "alarms/TAlarmDlg.h"
#include "alarms/TAlarmList.h"
// ---- end of alarm windows ----
// ---- AIS and targets ----
#include "sensors/TAisDbDlg.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TSimDlg.h"
// ---- end of AIS and targets ----
// ---- radar overlay ----
#include "sensors/TRadarDlg.h"
// ---- end of radar overlay ----
// ---- NAVTEX and sensor status ----
#include "sensors/TNavtexDlg.h"
#include "sensors/TSetupPort.h"
// ---- end of NAVTEX and sensor status ----
// ---- docking conning ----
#include "sensors/TDockingForm.h"
// ---- end of the docking conning ----
// ---- maritime calculator ----
#include "routes/TMarCalc.h"
// ---- end of the maritime calculator ----
// ---- autopilot panel ----
#include "routes/TAPForm.h"
// ---- end of the autopilot panel ----
// ---- route-draft window and search patterns ----
#include "routes/TCRoutesDlg.h"
#include "routes/TSarDlg.h"
// ---- end of the route-draft window and search patterns ----
// ---- weather panel ----
#include "weather/panel/TWeatherDlg2.h"
// ---- end of the weather panel ----
// ---- route table and position entry ----
#include "routes/TPositionDlg.h"
#include "routes/TWpDlg.h"
// ---- end of the route table and position entry ----

// ---- manual updates ----
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
// ---- end of manual updates ----
// ---- voyage records windows ----
#include "mariner/TDlgFileEdit.h"
#include "mariner/TReplayDlg.h"
#include "mariner/TUpdateMsgDlg.h"
// ---- end of the voyage records windows ----
// ---- past tracks and mariner objects windows ----
#include "mariner/TSymbDlg.h"
#include "mariner/TTrackDlg.h"
// ---- end of the past tracks and mariner objects windows ----
// ---- object information window ----
#include "mariner/TQueryDlg.h"
// ---- end of the object information window ----
// ---- chart library ----
#include "chartmaint/TFormCCErrorReport.h"
#include "chartmaint/TFormCCNewDBName.h"
#include "chartmaint/DbExport.h"
#include "chartmaint/TFormCC.h"
// ---- end of the chart library ----
// ---- object selection, position list, replace and depth dialogs ----
#include "mariner/TDbObj.h"
#include "mariner/TDlgCopy.h"
#include "mariner/TDptEdit.h"
#include "mariner/TListDlg.h"
// ---- end of the object selection, position list, replace and depth dialogs ----

class TOffDlg;

// Each window in the global named after its class without the leading T; null before
// CreateAppWindows and after DestroyAppWindows.
extern TSymbDlg* SymbDlg;
extern TTrackDlg* TrackDlg;
extern TArpaDlg* ArpaDlg;
extern TDbObj* DbObj;
extern TQueryDlg* QueryDlg;
extern TPositionDlg* PositionDlg;
extern TSimDlg* SimDlg;
extern TSarDlg* SarDlg;
extern TWpDlg* WpDlg;
extern TTideWin* TideWin;
extern TKV93Inspector* KV93Inspector;
extern TAisDbDlg* AisDbDlg;
extern TReplayDlg* ReplayDlg;
extern TUpdateMsgDlg* UpdateMsgDlg;
extern TDlgFileEdit* DlgFileEdit;
extern TSetupPort* SetupPort;
extern TAlarmDlg* AlarmDlg;
extern TDockingForm* DockingForm;
extern TLegend* Legend;
extern TMarCalc* MarCalc;
extern TListDlg* ListDlg;
extern TFormMU* FormMU;
extern TFormMUModifiedBy* FormMUModifiedBy;
extern TFormMUMessage* FormMUMessage;
extern TFormCC* FormCC;
extern TFormCCErrorReport* FormCCErrorReport;
extern TFormCCNewDBName* FormCCNewDBName;
extern TInt1Dic* Int1Dic;
extern TAlarmList* AlarmList;
extern TOffDlg* OffDlg;
extern TAPForm* APForm;
extern TRadarDlg* RadarDlg;
extern TSupplementaryDlg* SupplementaryDlg;
extern TdlgDBexport* dlgDBexport;
extern TCRoutesDlg* CRoutesDlg;
extern TObjPic* ObjPic;
extern TWeatherDlg2* WeatherDlg2;
extern TDlgCopy* DlgCopy;
extern TDptEdit* DptEdit;
extern TNavtexDlg* NavtexDlg;

// Creates every window after the main window, once each, in the program's order, all
// hidden. Calling it again creates nothing.
void CreateAppWindows(QWidget* mainWindow);
// Deletes the windows and clears the globals (the last step of the main window's destructor).
void DestroyAppWindows();
