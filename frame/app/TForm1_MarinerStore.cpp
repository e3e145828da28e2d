// The mariner object store in the program: opened at start-up, answering the chart's
// store, the voyage records' store operations, the recent-track ring and the target
// windows' Save.
#include <memory>
#include <typeinfo>

#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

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

// The store operations of the voyage records; the rest stay the plain ones.
class ProgramVoyageRecords : public IVoyageRecords {
public:
    bool OpenStore(const MarinerStoreFiles& files) override {
        return ObjectStore().OpenStore(MarinerStoreFolders(files.base, files.depthTiles));
    }
    void CloseStore() override { ObjectStore().CloseStore(); }
    std::uint32_t StartOwnTrack() override { return ObjectStore().StartOwnTrack(); }
    void CloseOwnTrack() override { ObjectStore().CloseOwnTrack(); }
};

}  // namespace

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
    store.reportFatal = [this](const std::string& section, int code) { ShowFatalMessage(section, code); };
    // The object information window is not there yet: the saved track keeps no name.
    store.showObjectInformation = [] { platform::Trace("<TDbObj::SaveRecentTrack> Track stored"); };
    static_cast<MainFrameItems&>(*frameItems_).pastTrack.saveRecentTrack = [] {
        return ObjectStore().SaveRecentTrack();
    };

    StoreFiles.base = DataFolderPath(1);
    StoreFiles.idFiles = StoreFiles.base / "id";
    StoreFiles.pointFiles = StoreFiles.base / "point";
    StoreFiles.infoFiles = StoreFiles.base / "info";
    StoreFiles.depthTiles = DataFolderPath(1) / "seadpt";
    store.OpenStore(MarinerStoreFolders(StoreFiles.base, StoreFiles.depthTiles));
}
