#pragma once
// The voyage records in the program: the data and log pages' operations over the
// program's store (backup, restore, transfer, reports, text window, replay), the 1 s
// work (ENC usage record, replay recording and pacing) and the windows' connections.
// GUI thread only.
#include <filesystem>
#include <functional>

#include <QDate>

#include "frame/app/VoyageRecords.h"

class QWidget;
class TForm1;
struct ReplayChartState;

bool ProgramBackupRestore(const MarinerDataTransfer& transfer);
// IVoyageRecords::StartBackupRestore over the program's store: a restore of objects from
// an archive runs in pieces of a few milliseconds between display ticks, the others whole.
void ProgramStartBackupRestore(const MarinerDataTransfer& transfer, std::function<void(bool ok)> finished);
// Ends the restores still running or waiting (the program closes): the object being
// written is left out whole; `finished` is not called.
void CancelBackupRestores();
// True while a restore started by ProgramStartBackupRestore runs or waits.
bool BackupRestoreRunning();
// True when the last restore that ended (reported just now to its `finished`) stopped for
// want of room on the store's disk; a restore of the other station's archive was then
// undone whole.
bool LastRestoreFoundNoRoom();
bool ProgramWrite20MinLog(const std::filesystem::path& file, QDate day);
bool ProgramWriteNoonReport(const std::filesystem::path& file, QDate day);
bool ProgramWriteEcdisLog(const std::filesystem::path& file, QDate day, int hour);
bool ProgramWriteEncUsageReport(const std::filesystem::path& file, QDate day);
bool ProgramShowTextWindow(const TextWindowRequest& request);
void ProgramStopReplay();
// The route printout of the current route into "<program folder>/Log/route.txt".
bool ProgramWriteRoutePrintout();
// The transfer archive of the current route (`current`) or of the routes waiting for the
// other station, uploaded. Busy, with nothing written, while an upload to the other
// station runs: the caller tries again after it. NotSent when there is no other station
// or the archive could not be made or sent.
enum class TransferStart { Started, Busy, NotSent };
TransferStart ZipTransferData(bool current);
// The upload of the last transfer archive ended without the other station taking it: its
// routes are sent again when TransferRetryCountdown runs out, until one archive holding
// them is taken.
void StationTransferNotTaken();
// The other station took the last transfer archive whole: the retry ends once every route
// not taken before has gone with one.
void StationTransferTaken();

// The 1 s supervision's share: once a minute the ENC usage record; with the replay
// button down the replay pacing, else (once a position came) the replay recording.
void VoyageRecordsSecond(TForm1& form);
// What the replay records of the chart window this minute: the main view's centre and
// scale step, the offset panel's offset when it is shown, and the state flags.
ReplayChartState ReplayChartStateOf(TForm1& form);
// Connects the report, replay and update windows and the AIS data window's replay start.
void ConnectVoyageRecordWindows(QWidget* mainWindow);
