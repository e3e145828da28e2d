// The mariner object store in the program: opened at start-up, answering the chart's
// store, the voyage records' store operations, the recent-track ring and the target
// windows' Save; the algorithms over stored objects (danger test, track to route, depth
// tiles) read and write it through the accessors installed while it is open.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include <QTimer>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainWindowIndicators.h"
#include "frame/app/MarinerDepthSettings.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/MarinerStoreRoom.h"
#include "frame/app/ObjectInfoWiring.h"  // object information window
#include "frame/app/ProgramNotices.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/app/VoyageRecordsWiring.h"  // voyage records
#include "frame/core/LanguageTexts.h"
#include "languages/LanguageMessages.h"
#include "mariner/DepthSoundingTiles.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/records/DepthSoundingEntry.h"
#include "platform/ctree/KeyedFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"
#include "sensors/DepthRecording.h"

namespace {

// The store could not be opened at start because its disk was full: the workstation runs
// on without it (the alarm list says so) and the 10 s housekeeping opens it once the
// disk has room. GUI thread.
bool g_storeWaitsForRoom = false;
// Below this the store's disk counts as full: opening the store makes its shared-memory
// index and write-ahead log beside it.
constexpr std::uint64_t kStoreOpenRoomBytes = 1024 * 1024;

bool DiskFullAt(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path existing = folder;
    while (!existing.empty() && !std::filesystem::exists(existing, ec)) existing = existing.parent_path();
    const std::filesystem::space_info space = std::filesystem::space(existing.empty() ? "." : existing, ec);
    return !ec && static_cast<std::uint64_t>(space.available) < kStoreOpenRoomBytes;
}

// Saves refused for want of room while the workstation runs: each file's folder is said
// once in the alarm list with what is not saved there, and again once its disk has room
// (the housekeeping looks). GUI thread.
struct RoomWanted {
    std::filesystem::path folder;
    std::string what;
};
std::vector<RoomWanted> g_roomWanted;

std::string WhatIsSavedIn(const std::filesystem::path& file) {
    const std::string stem = platform::ToLowerAscii(file.stem().string());
    if (stem == "aisinfo") return AlarmText(alarmtext::kSavedAisStations, "AIS station data");
    if (stem == "seadpt") return AlarmText(alarmtext::kSavedDepths, "depth soundings");
    return AlarmText(alarmtext::kSavedObjects, "tracks, routes and marks");
}

void SaveRefusedForRoom(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    const std::string what = WhatIsSavedIn(file);
    for (const RoomWanted& w : g_roomWanted)
        if (w.folder == folder && w.what == what) return;
    g_roomWanted.push_back({folder, what});
    RaiseProgramNotice(
        alarmcode::kStartUpNotice,
        AlarmText(alarmtext::kSaveRefusedForRoom, "Disk full: %1 could not be saved in %2; make room on its disk",
                  {what, folder.string()}));
}

// The folders said full whose disks have room again are said so.
void SayRoomBack() {
    for (auto it = g_roomWanted.begin(); it != g_roomWanted.end();) {
        if (DiskFullAt(it->folder)) {
            ++it;
            continue;
        }
        RaiseProgramNotice(alarmcode::kStartUpNotice,
                           AlarmText(alarmtext::kSavedAgain, "The disk has room again: %1 are saved in %2 from now on",
                                     {it->what, it->folder.string()}));
        it = g_roomWanted.erase(it);
    }
}

// The chart's view of the store: every call goes to the program's store, which outlives
// any installation.
class ProgramMarinerStore : public IMarinerStore {
public:
    bool ReadHeader(std::uint32_t id, MarinerObjectHeader& h) override { return ObjectStore().ReadHeader(id, h); }
    bool RewriteHeader(const MarinerObjectHeader& h) override { return ObjectStore().RewriteHeader(h); }
    AddResult AddHeader(const MarinerObjectHeader& h) override { return ObjectStore().AddHeader(h); }
    bool ReadPoint(std::uint32_t id, std::uint16_t n, MarinerObjectPoint& p) override {
        return ObjectStore().ReadPoint(id, n, p);
    }
    bool WritePoint(const MarinerObjectPoint& p) override { return ObjectStore().WritePoint(p); }
    void DeleteObject(int type, std::uint32_t id) override { ObjectStore().DeleteObject(type, id); }
    std::uint32_t AllocateObjectId(int idClass) override { return ObjectStore().AllocateObjectId(idClass); }
    void DrawObject(QPainter* c, int code, std::uint32_t id) override { ObjectStore().DrawObject(c, code, id); }
    void DrawObjectsOfType(QPainter* c, int code) override { ObjectStore().DrawObjectsOfType(c, code); }
    void DrawFolderObjectsOfType(int folder, QPainter* c, int code) override {
        ObjectStore().DrawFolderObjectsOfType(folder, c, code);
    }
    MarinerPick PickAt(int code, const MarinerPickPlace& place) override { return ObjectStore().PickAt(code, place); }
    int RenumberPoints(std::uint32_t id) override { return ObjectStore().RenumberPoints(id); }
};

// The accessors the program installs over its store; their own types, so that a reader
// or depth store a test installed is neither replaced nor removed.
class ProgramObjectReader final : public StoreObjectReader {
public:
    ProgramObjectReader() : StoreObjectReader(ObjectStore()) {}
};
class ProgramDepthTileStore final : public DepthTileStore {
public:
    ProgramDepthTileStore() : DepthTileStore(std::make_shared<StoreDepthTileFile>(ObjectStore())) {}
    // A profiling sonar's soundings go into the grid the single-beam depths build.
    void AddDepthSounding(std::int32_t lon, std::int32_t lat, float depthM) override {
        ::AddDepthSounding(lon, lat, depthM);
    }
};

// The store operations of the voyage records; the rest stay the plain ones.
class ProgramVoyageRecords : public IVoyageRecords {
public:
    bool OpenStore(const MarinerStoreFiles& files) override {
        const bool ok = ObjectStore().OpenStore(MarinerStoreFolders(files.base, files.depthTiles));
        InstallMarinerStoreAccess();
        return ok;
    }
    void CloseStore() override {
        ReleaseMarinerStoreAccess();
        ObjectStore().CloseStore();
    }
    // The tile in memory goes back to seadpt when it holds soundings not yet written.
    bool SwapDepthTile() override { return WriteBackDepthTile(DepthTileDirty); }
    bool ProcessDepthGrid(const PickedArea& area, DepthGridMode mode) override {
        if (!ObjectStore().DepthFile().IsOpen()) return false;
        if (mode == kDepthGridDraw && DepthDrawCanvas == nullptr) return false;
        ViewExtent extent;
        extent.westLon = std::min(area.corner1.lon, area.corner2.lon);
        extent.eastLon = std::max(area.corner1.lon, area.corner2.lon);
        extent.southLat = std::min(area.corner1.lat, area.corner2.lat);
        extent.northLat = std::max(area.corner1.lat, area.corner2.lat);
        DepthWalkContext ctx;
        // The main window of the moment: these operations outlive the window that installed them.
        ChartCore* chart = Form1 != nullptr ? Form1->Chart() : nullptr;
        ctx.view = chart != nullptr ? chart->DisplayView(ChartViewId::Main) : nullptr;
        ctx.canvas = DepthDrawCanvas;
        ctx.pendingSoundings = &DepthTileDirty;
        ctx.showCheckPanel = [](bool shown) {
            if (Form1 != nullptr) ShowCheckPanel(*Form1, shown, QStringLiteral("Checking depths"));
        };
        ctx.exportFile = platform::ProgramFolder() / "Temp" / "zavivuv.dat";
        if (mode == kDepthGridExport) {
            std::error_code ec;
            std::filesystem::create_directories(ctx.exportFile.parent_path(), ec);
        }
        // The 3D page's "Check" asks the next drawing walk for the spike check.
        const bool check = mode == kDepthGridDraw && Form1 != nullptr && Form1->Coverage3DCheckPending;
        const DepthWalkSettings settings = DepthWalkSettingsNow(check);
        if (check) Form1->Coverage3DCheckPending = false;
        StoreDepthTileFile file(ObjectStore());
        const DepthWalkResult result =
            ::ProcessDepthGrid(file, RecordingGridGeometry(), extent, static_cast<DepthWalkMode>(mode), settings, ctx);
        if (result.redrawRequested) OverlayRedrawPending = true;
        return true;
    }
    std::uint32_t StartOwnTrack() override { return ObjectStore().StartOwnTrack(); }
    void CloseOwnTrack() override { ObjectStore().CloseOwnTrack(); }
    bool BackupRestoreMarinerData(const MarinerDataTransfer& transfer) override {
        return ProgramBackupRestore(transfer);
    }
    void StartBackupRestore(const MarinerDataTransfer& transfer, std::function<void(bool)> finished) override {
        ProgramStartBackupRestore(transfer, std::move(finished));
    }
    bool Write20MinLog(const std::filesystem::path& file, QDate day) override {
        return ProgramWrite20MinLog(file, day);
    }
    bool WriteNoonReport(const std::filesystem::path& file, QDate day) override {
        return ProgramWriteNoonReport(file, day);
    }
    bool WriteEcdisLog(const std::filesystem::path& file, QDate day, int hour) override {
        return ProgramWriteEcdisLog(file, day, hour);
    }
    bool WriteEncUsageReport(const std::filesystem::path& file, QDate day) override {
        return ProgramWriteEncUsageReport(file, day);
    }
    void StopReplay() override { ProgramStopReplay(); }
    bool ShowTextWindow(const TextWindowRequest& request) override { return ProgramShowTextWindow(request); }
};

}  // namespace

void InstallMarinerStoreAccess() {
    if (typeid(MarinerObjectReader()) == typeid(NullMarinerObjectReader))
        SetMarinerObjectReader(std::make_unique<ProgramObjectReader>());
    if (typeid(DepthStore()) == typeid(IDepthStore)) SetDepthStore(std::make_unique<ProgramDepthTileStore>());
    InstallClip3DStoreSource();
}

void ReleaseMarinerStoreAccess() {
    if (typeid(MarinerObjectReader()) == typeid(ProgramObjectReader)) SetMarinerObjectReader(nullptr);
    if (typeid(DepthStore()) == typeid(ProgramDepthTileStore)) SetDepthStore(nullptr);
    ReleaseClip3DStoreSource();
}

bool ProgramStoreAnswers() { return typeid(MarinerStore()) == typeid(ProgramMarinerStore); }

MarinerObjectStore& ObjectStore() {
    static MarinerObjectStore store;
    return store;
}

MarinerObjectStore::Folders MarinerStoreFolders(const std::filesystem::path& base,
                                                const std::filesystem::path& depthTiles) {
    const std::filesystem::path program = platform::ProgramFolder();
    MarinerObjectStore::Folders f;
    f.dataFolder = base.empty() ? DataFolderPath(1) : base;
    f.depthFolder = depthTiles.empty() ? DataFolderPath(1) : depthTiles.parent_path();
    f.replayFolder = program / "Replay";
    return f;
}

void TForm1::OpenMarinerStore() {
    // A store a test installed stays; otherwise the program's answers.
    if (typeid(MarinerStore()) == typeid(NullMarinerStore)) SetMarinerStore(std::make_unique<ProgramMarinerStore>());
    if (typeid(VoyageRecords()) == typeid(IVoyageRecords)) SetVoyageRecords(std::make_unique<ProgramVoyageRecords>());

    MarinerObjectStore& store = ObjectStore();
    g_storeWaitsForRoom = false;
    g_roomWanted.clear();
    ctree::SetRoomRefusalHandler(SaveRefusedForRoom);
    store.reportFatal = [](const std::string& section, int code) {
        // A full disk does not keep the officer from the chart: the start goes on without
        // the store, said in the alarm list, and the store opens once there is room.
        const std::filesystem::path folder = StoreFiles.base.empty() ? DataFolderPath(1) : StoreFiles.base;
        if (DiskFullAt(folder)) {
            if (!g_storeWaitsForRoom) {
                RaiseProgramNotice(alarmcode::kStartUpNotice,
                                   AlarmText(alarmtext::kStoreDiskFull,
                                             "Disk full: the store of tracks, routes and marks in %1 cannot be "
                                             "opened; nothing of them is saved until there is room",
                                             {folder.string()}));
            }
            g_storeWaitsForRoom = true;
            return;
        }
        languages::ShowLanguageMessage(section, code, languages::kMessageStop);
    };
    // The navigator names the saved track; shown after the frame that saved it.
    store.showObjectInformation = [] {
        const MarinerObjectHeader saved = PickedHeader;
        QTimer::singleShot(0, [saved] { ShowObjectInformation(saved); });
    };
    static_cast<MainFrameItems&>(*frameItems_).pastTrack.saveRecentTrack = [] {
        return ObjectStore().SaveRecentTrack();
    };

    StoreFiles.base = DataFolderPath(1);
    StoreFiles.idFiles = StoreFiles.base / "id";
    StoreFiles.pointFiles = StoreFiles.base / "point";
    StoreFiles.infoFiles = StoreFiles.base / "info";
    StoreFiles.depthTiles = DataFolderPath(1) / "seadpt";
    store.OpenStore(MarinerStoreFolders(StoreFiles.base, StoreFiles.depthTiles));
    InstallMarinerStoreAccess();
    ConnectMarinerDrawing();
}

void RetryMarinerStoreOpening() {
    SayRoomBack();
    if (!g_storeWaitsForRoom || DiskFullAt(StoreFiles.base)) return;
    MarinerObjectStore& store = ObjectStore();
    // Tried once per tick while the disk has room again; a failure now is said again only
    // through the trace (the notice stands).
    auto reportFatal = std::move(store.reportFatal);
    store.reportFatal = [](const std::string& section, int code) {
        platform::Trace("<TForm1::RetryMarinerStoreOpening> Not opened yet: " + section + " " + std::to_string(code));
    };
    const bool opened = store.OpenStore(MarinerStoreFolders(StoreFiles.base, StoreFiles.depthTiles));
    store.reportFatal = std::move(reportFatal);
    if (!opened) return;
    g_storeWaitsForRoom = false;
    platform::Trace("<TForm1::RetryMarinerStoreOpening> The disk has room again: the mariner store is open");
    RaiseProgramNotice(alarmcode::kStartUpNotice,
                       AlarmText(alarmtext::kStoreOpenedAgain,
                                 "The disk has room again: tracks, routes and marks are saved from now on"));
    OverlayRedrawPending = true;
}
