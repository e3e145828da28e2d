#pragma once
// The windows that the program creates once at start, hidden, besides the main window
// and the exit dialog. Each subsystem fills its window; here each exists by its class
// name (also its objectName) so that the main window can show, hide and place it.
#include <QDialog>

#include "alarms/TAlarmDlg.h"
#include "alarms/TAlarmList.h"
#include "chartdata/windows/TInt1Dic.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartdata/windows/TLegend.h"
#include "chartdata/windows/TObjPic.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "chartdata/windows/TTideWin.h"
#include "routes/TAPForm.h"
#include "routes/TCRoutesDlg.h"
#include "routes/TMarCalc.h"
#include "routes/TPositionDlg.h"
#include "routes/TSarDlg.h"
#include "routes/TWpDlg.h"
#include "sensors/TAisDbDlg.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TDockingForm.h"
#include "sensors/TNavtexDlg.h"
#include "sensors/TRadarDlg.h"
#include "sensors/TSetupPort.h"
#include "sensors/TSimDlg.h"
#include "weather/panel/TWeatherDlg2.h"

#include "chartmaint/DbExport.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/TFormCC.h"
#include "chartmaint/TFormCCErrorReport.h"
#include "chartmaint/TFormCCNewDBName.h"
#include "mariner/TDbObj.h"
#include "mariner/TDlgCopy.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TDptEdit.h"
#include "mariner/TListDlg.h"
#include "mariner/TQueryDlg.h"
#include "mariner/TReplayDlg.h"
#include "mariner/TSymbDlg.h"
#include "mariner/TTrackDlg.h"
#include "mariner/TUpdateMsgDlg.h"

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
