#pragma once
// What the Data and Log pages ask of the mariner object store and of the voyage records:
// opening and closing the store in a data folder, the depth tile and the depth grid, the
// exchange archives, the day reports, the replay, the own track and the text window.
// The owner of the store and the voyage records installs the real operations; until
// then the plain ones below keep the program running: they report failure, trace that
// the service is not available and write nothing. Tests install fakes. GUI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include <QDate>

#include "frame/core/Arpa_typ.h"

// The depth tile in memory holds soundings that are not yet saved.
extern bool DepthTileDirty;
// Set while a data copy runs; the copy clears it when done.
extern bool DataTransferBusy;
// Own-depth recording is on (DepthSaveMode 1..3).
extern bool DepthRecordingOn;

// Number of the data folders Data_A .. Data_F.
constexpr int kDataFolderCount = 6;
constexpr int kDataFolderF = 6;
// The folder <program folder>/Data_A .. Data_F of data folder n (1 A .. 6 F); empty for
// any other n.
std::filesystem::path DataFolderPath(int n);
// The bit of data folder n in ActiveDataFolderBit and ShownDataFolderBits (1 A .. 32 F).
constexpr std::int32_t DataFolderBit(int n) { return std::int32_t{1} << (n - 1); }

// The file sets of the mariner object store and the depth tiles it uses.
struct MarinerStoreFiles {
    std::filesystem::path base;        // the data folder holding the store
    std::filesystem::path idFiles;     // <base>/id
    std::filesystem::path pointFiles;  // <base>/point
    std::filesystem::path infoFiles;   // <base>/info
    std::filesystem::path depthTiles;  // <program folder>/Data_A/seadpt, or Data_F/seadpt
};
// The files the store is opened with (data folder A until a folder is chosen).
extern MarinerStoreFiles StoreFiles;

class QPainter;
// The canvas the depth-grid walk draws on in kDepthGridDraw (the chart bitmap's, set by
// the static overlay layer just before the walk); null otherwise.
extern QPainter* DepthDrawCanvas;

// Modes of the depth-grid walk over an area.
enum DepthGridMode : int {
    kDepthGridClip = 1,    // points to the open clip file, coverage marked
    kDepthGridDraw = 2,    // recorded soundings drawn onto DepthDrawCanvas
    kDepthGridDelete = 4,  // soundings of the area deleted
    kDepthGridExport = 5,  // depth cells as text lines to the temporary exchange file
};
// The area the navigator picked on the chart for a limited copy (engine units); the
// chart input sets it before it calls the Execute command back.
struct PickedArea {
    EnginePosition corner1;
    EnginePosition corner2;
};
extern PickedArea PickedDataArea;

// One copy of mariner data to or from an exchange file, or a deletion.
struct MarinerDataTransfer {
    std::filesystem::path file;  // ".zip" archive or ".lst" import list; empty when deleting
    bool deleteData = false;
    bool exportData = false;
    bool displaySelection = false;  // only the objects currently displayed
    int fourth = 0;                 // passed through as 0 by the Data page
    bool askOverwrite = false;      // ask before an existing archive is overwritten
    bool limitedArea = false;       // only the objects inside PickedDataArea
    bool tracks = false;
    bool routes = false;
    bool symbols = false;
    bool lines = false;
    bool depths = false;
    // Backups and station transfer
    bool transfer = false;        // the routes for the other station (TransferData.zip)
    bool stationArrival = false;  // the archive came from the other station by FTP
    // Its data file, unpacked already off the GUI thread; removed by the restore.
    std::filesystem::path unpackedData;
    // A restore started by StartBackupRestore reports the share done (0..1) as it runs.
    std::function<void(double done)> progress;
};

// How the text window shows a file.
struct TextWindowRequest {
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool readOnly = true;
    int headingLines = 0;          // lines its print repeats on every page
    bool archiveEncUsage = false;  // its Save and Print also archive the ENC usage record
    std::filesystem::path file;    // loaded when the window shows
};

class IVoyageRecords {
public:
    virtual ~IVoyageRecords() = default;

    // (Re)opens the keyed record files of the store; false when it could not.
    virtual bool OpenStore(const MarinerStoreFiles& files);
    // Closes every file of the store.
    virtual void CloseStore();
    // Writes the depth tile in memory back to its depth file; false when it could not.
    virtual bool SwapDepthTile();
    // Walks the stored depth tiles over an area; false when nothing could be done.
    virtual bool ProcessDepthGrid(const PickedArea& area, DepthGridMode mode);
    // Copies, imports or deletes mariner data; reports its own errors; true on success.
    virtual bool BackupRestoreMarinerData(const MarinerDataTransfer& transfer);
    // The same, returning at once: a restore of an archive runs piece by piece between
    // the display ticks, one after the other when several are started; `finished` is
    // called with the result once it has ended (before the return when it ran whole).
    // The plain and test operations run BackupRestoreMarinerData whole.
    virtual void StartBackupRestore(const MarinerDataTransfer& transfer, std::function<void(bool ok)> finished);
    // The day reports, written to `file`; false when nothing was written.
    virtual bool Write20MinLog(const std::filesystem::path& file, QDate day);
    virtual bool WriteNoonReport(const std::filesystem::path& file, QDate day);
    // The detail log of a day from an hour (0..23).
    virtual bool WriteEcdisLog(const std::filesystem::path& file, QDate day, int hour);
    virtual bool WriteEncUsageReport(const std::filesystem::path& file, QDate day);
    // Stops the replay run and closes the replay file.
    virtual void StopReplay();
    // Opens a new own-ship track at the own position and time; its id, 0 when none.
    virtual std::uint32_t StartOwnTrack();
    // Completes the header of the own track being recorded and closes it.
    virtual void CloseOwnTrack();
    // Shows the text window on a file; false when it could not.
    virtual bool ShowTextWindow(const TextWindowRequest& request);
    virtual void HideTextWindow();
    virtual bool TextWindowVisible();
};

// The installed operations; the plain ones when none are installed. Never null.
IVoyageRecords& VoyageRecords();
// Installs operations (null: back to the plain ones); returns the ones replaced.
std::unique_ptr<IVoyageRecords> SetVoyageRecords(std::unique_ptr<IVoyageRecords> records);
// Puts the globals of this header back to their start values (program start, tests).
void ResetVoyageRecordsState();
