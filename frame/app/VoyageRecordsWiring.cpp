#include "frame/app/VoyageRecordsWiring.h"

#include <QCursor>
#include <QDateEdit>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BottomLeftStack.h"
#include "frame/app/ChartCore.h"
#include "frame/app/ClockText.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MainWindowIndicators.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/MessageBox.h"
#include "frame/app/ObjectWindowsWiring.h"  // object selection, position list, replace and depth dialogs
#include "frame/app/ProgramNotices.h"
#include "frame/app/TForm1.h"
#include "frame/app/TickTargets.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "frame/core/TextFormat.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerRecords.h"
#include "mariner/exchange/MarinerDataCopy.h"
#include "mariner/records/BackupArchive.h"
#include "mariner/records/DepthSoundingEntry.h"
#include "mariner/records/EncUsageRecord.h"
#include "mariner/records/ReplayFile.h"
#include "mariner/records/VoyageReports.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/GuiWatchdog.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"
#include "sensors/DepthRecording.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorCounters.h"
#include "sensors/StationLink.h"
#include "sensors/TAisDbDlg.h"

namespace fs = std::filesystem;

namespace {

double DaysOfDateValue(QDate date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

fs::path Folder(const char* name) { return platform::ProgramFolder() / name; }
fs::path EncUsageFile() { return Folder("Log") / "ENCused.dat"; }

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

LogHeading Heading(QDate day) {
    LogHeading h;
    h.shipName.assign(SettingsRecord.name, strnlen(SettingsRecord.name, sizeof SettingsRecord.name));
    h.mmsi = std::to_string(SettingsRecord.mmsi);
    h.day = day;
    return h;
}

DataCopyHost ProgramCopyHost() {
    DataCopyHost host;
    host.askYesNo = [](const std::string& caption, const std::string& text) {
        return ShowMessageBox(text, caption, BoxIcon::Warning, BoxButtons::YesNo) == BoxAnswer::Yes;
    };
    host.showMessage = [](const std::string& caption, const std::string& text, bool error) {
        ShowMessageBox(text, caption, error ? BoxIcon::Error : BoxIcon::Information);
    };
    host.askReplace = AskReplaceObject;
    host.sendNotify = [](const std::string& line) {
        StationLink* link = Form1 != nullptr ? Form1->StationLinkObject() : nullptr;
        return link != nullptr && link->SendNotify(line);
    };
    host.addDepthSounding = [](std::int32_t lon, std::int32_t lat, float depth) {
        return AddDepthSounding(lon, lat, depth);
    };
    host.beginDepthImport = [] { BeginDepthImport(); };
    host.setTransferCountdown = [](int ticks) { TransferCountdown = ticks; };
    host.importListFile = [](const DataCopyOptions& o, const DataCopyInputs& in, DataCopyResult& r) {
        ImportListFileForDataCopy(ObjectStore(), o, in, ProgramCopyHost(), r);
    };
    host.pointerToChart = [] {
        if (Form1 == nullptr || Form1->MapBox == nullptr || !Form1->MapBox->isVisible()) return;
        QCursor::setPos(Form1->MapBox->mapToGlobal(Form1->MapBox->rect().center() + QPoint(60, 55)));
    };
    host.confirmPrimaryReplace = [](const MarinerObjectHeader&) {
        return ShowMessageBox("The other station sent a new version of the monitored route. Take it?",
                              "Warning Primary Route!", BoxIcon::Warning, BoxButtons::YesNo) == BoxAnswer::Yes;
    };
    return host;
}

// The other station's new version of the monitored route, offered in a notice that does
// not hold the display: the monitored route stays as it is until the navigator takes the
// offer. A newer version replaces one still offered; leaving it drops it.
struct PrimaryRouteOffer {
    bool pending = false;
    BackupBlock route;
    QPointer<QMessageBox> notice;
};

PrimaryRouteOffer& Offer() {
    static PrimaryRouteOffer offer;
    return offer;
}

std::string RouteName(const MarinerObjectHeader& h) { return std::string(h.name, strnlen(h.name, sizeof h.name)); }

void TakeOfferedRoute() {
    PrimaryRouteOffer& offer = Offer();
    if (!offer.pending) return;
    offer.pending = false;
    const BackupBlock route = std::move(offer.route);
    offer.route = BackupBlock{};
    const std::string name = RouteName(route.header);
    if (!ObjectStore().IsOpen() || !StoreReceivedRoute(ObjectStore(), route, ProgramCopyHost())) {
        RaiseProgramNotice(alarmcode::kOutsideDataRefused,
                           AlarmText(alarmtext::kStationRouteNotStored,
                                     "The other station's version of the route %1 could not be stored", {name}));
        return;
    }
    platform::Trace("<StationArrival> Received version of the monitored route " + std::to_string(route.header.id) +
                    " taken");
    OverlayRedrawPending = true;
    // Still the monitored route: its waypoints are read again from the store and its
    // monitoring starts over on them once they are loaded (the display tick activates it).
    if (PrimaryRoute.id == route.header.id && PrimaryRoute.id != 0) {
        PrimaryRoute.count = 0;
        PrimaryRoute.extraCount = 0;
        PrimaryRoute.loadPending = 1;
        MarinerStore().DrawObject(nullptr, kDrawRouteAndLoad, PrimaryRoute.id);
        RouteChanged = true;
        if (CurrentRoute == &PrimaryRoute) RouteActivationPending = true;
    }
}

void LeaveOfferedRoute() {
    PrimaryRouteOffer& offer = Offer();
    if (!offer.pending) return;
    platform::Trace("<StationArrival> Received version of the monitored route " +
                    std::to_string(offer.route.header.id) + " left; the monitored route is kept");
    offer.pending = false;
    offer.route = BackupBlock{};
}

void OfferReceivedPrimaryRoute(const BackupBlock& route) {
    PrimaryRouteOffer& offer = Offer();
    offer.route = route;
    offer.pending = true;
    const std::string name = RouteName(route.header);
    const QString text = QString::fromStdString("The other station sent a new version of the monitored route" +
                                                (name.empty() ? std::string() : " " + name) + ". Take it?");
    if (offer.notice) {
        // The newer version replaces the one offered; the notice stays where it is.
        offer.notice->setText(text);
        offer.notice->raise();
        return;
    }
    auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning Primary Route!"), text,
                                   QMessageBox::Yes | QMessageBox::No, Form1);
    notice->setObjectName(QStringLiteral("PrimaryRouteOffer"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWindowModality(Qt::NonModal);
    notice->setDefaultButton(QMessageBox::No);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer but Yes (No, Escape, the window closed) leaves the received route.
    QObject::connect(notice, &QMessageBox::finished, [notice] {
        if (notice->clickedButton() == notice->button(QMessageBox::Yes))
            TakeOfferedRoute();
        else
            LeaveOfferedRoute();
    });
    offer.notice = notice;
    notice->show();
    // At the top of the chart, not over its centre where the own ship is followed.
    if (Form1 != nullptr && Form1->MapBox != nullptr) {
        const QRect chart(Form1->MapBox->mapToGlobal(QPoint(0, 0)), Form1->MapBox->size());
        notice->adjustSize();
        notice->move(chart.center().x() - notice->width() / 2, chart.top() + 8);
    }
}

// A restore of what the other station sent runs while nobody waits for it: its messages
// do not hold the display for a click. Refusals are listed in the alarm list, and a route
// that would replace the monitored one is not taken behind the navigator's back: it is
// offered in a notice that does not hold the display, the monitored route kept meanwhile.
// An older object meeting a stored one at its place is asked about ("Replace ?") as in
// any restore: only the navigator may give up the newer one.
DataCopyHost StationArrivalHost() {
    DataCopyHost host = ProgramCopyHost();
    host.askYesNo = [](const std::string&, const std::string&) { return false; };
    // Nobody waits for it: the pointer stays where the navigator has it.
    host.pointerToChart = nullptr;
    host.showMessage = [](const std::string& caption, const std::string& text, bool error) {
        const std::string notice = AlarmText(alarmtext::kStationData, "From the other station: %1 %2", {caption, text});
        RaiseProgramNotice(error ? alarmcode::kOutsideDataRefused : alarmcode::kOutsideDataTaken, notice);
    };
    host.holdPrimaryReplace = [](const BackupBlock& route) { OfferReceivedPrimaryRoute(route); };
    return host;
}

DataCopyInputs ProgramCopyInputs(const fs::path& file) {
    DataCopyInputs in;
    in.file = file;
    in.workingFolder = platform::ProgramFolder();
    const std::int32_t s1 = StoreUnitsFromEngine(PickedDataArea.corner1.lat);
    const std::int32_t s2 = StoreUnitsFromEngine(PickedDataArea.corner2.lat);
    const std::int32_t w1 = StoreUnitsFromEngine(PickedDataArea.corner1.lon);
    const std::int32_t w2 = StoreUnitsFromEngine(PickedDataArea.corner2.lon);
    in.southLat = std::min(s1, s2);
    in.northLat = std::max(s1, s2);
    in.westLon = std::min(w1, w2);
    in.eastLon = std::max(w1, w2);
    in.soundSouth = std::min(PickedDataArea.corner1.lat, PickedDataArea.corner2.lat);
    in.soundNorth = std::max(PickedDataArea.corner1.lat, PickedDataArea.corner2.lat);
    in.soundWest = std::min(PickedDataArea.corner1.lon, PickedDataArea.corner2.lon);
    in.soundEast = std::max(PickedDataArea.corner1.lon, PickedDataArea.corner2.lon);
    if (Form1 != nullptr && Form1->dtCopyFrom != nullptr) in.copyFromDate = DaysOfDateValue(Form1->dtCopyFrom->date());
    const auto window = [](const StoreTimeWindow& w, std::uint32_t& from, std::uint32_t& to, std::uint32_t& after) {
        from = static_cast<std::uint32_t>(w.from);
        to = static_cast<std::uint32_t>(w.to);
        after = static_cast<std::uint32_t>(w.after);
    };
    window(TrackTimeWindow, in.trackFrom, in.trackTo, in.trackAfter);
    window(ObjectTimeWindow, in.objectFrom, in.objectTo, in.objectAfter);
    in.trackColourMask = 0x3F;
    in.objectColourMask = 0xFFFFFFFF;
    if (CurrentRoute != nullptr) {
        in.currentRouteId = CurrentRoute->id;
        in.currentRouteName.assign(CurrentRoute->name, strnlen(CurrentRoute->name, sizeof CurrentRoute->name));
    }
    in.routeReplication = ReplicationActive;
    in.primaryRouteId = PrimaryRoute.id;
    in.secondaryRouteId = SecondaryRoute.id;
    return in;
}

QDate ChosenDayBefore(QDate day) { return day.addDays(-1); }

}  // namespace

namespace {

DataCopyOptions ProgramCopyOptions(const MarinerDataTransfer& t) {
    DataCopyOptions o;
    o.deleteRun = t.deleteData;
    o.write = t.exportData;
    o.displaySelection = t.displaySelection;
    o.askOverwrite = t.askOverwrite;
    o.limitedArea = t.limitedArea;
    o.tracks = t.tracks;
    o.routes = t.routes;
    o.symbols = t.symbols;
    o.lines = t.lines;
    o.depths = t.depths;
    o.transfer = t.transfer;
    return o;
}

DataCopyInputs ProgramCopyInputsOf(const MarinerDataTransfer& t) {
    DataCopyInputs in = ProgramCopyInputs(t.file);
    in.stationArrival = t.stationArrival;
    in.unpackedData = t.unpackedData;
    return in;
}

// The last restore that ended stopped for want of room on the store's disk.
bool lastRestoreFoundNoRoom = false;

// The restores started between display ticks, one at a time, each a piece per turn of the
// event loop: the display tick (100 ms) always finds its turn within a piece's time. An
// archive not unpacked yet is unpacked on a worker of its own first, while the display
// runs on; its restore is queued when the worker is done.
class RestoreQueue {
public:
    // What a piece may take: well under the display tick's period.
    static constexpr std::chrono::milliseconds kPiece{20};

    ~RestoreQueue() {
        for (auto& [number, worker] : unpacks_)
            if (worker.joinable()) worker.join();
    }

    void Add(const MarinerDataTransfer& t, std::function<void(bool)> finished, const std::string& refusal = {}) {
        Job job;
        job.name = "Restore of " + t.file.filename().string();
        DataCopyInputs inputs = ProgramCopyInputsOf(t);
        inputs.unpackRefusal = refusal;
        job.run = std::make_unique<BackupRestoreRun>(ObjectStore(), ProgramCopyOptions(t), inputs,
                                                     t.stationArrival ? StationArrivalHost() : ProgramCopyHost());
        job.progress = t.progress;
        job.finished = std::move(finished);
        jobs_.push_back(std::move(job));
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setInterval(0);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { Piece(); });
        }
        timer_->start();
    }
    void UnpackThenAdd(MarinerDataTransfer t, std::function<void(bool)> finished) {
        if (!context_) {
            context_ = std::make_unique<QObject>();
            // What a run stopped by force left behind.
            RemoveUnpackFolders();
        }
        const int number = ++unpacksStarted_;
        // A folder of its own: a restore still reading an earlier one's data is not disturbed.
        const fs::path folder = Folder("Temp") / ("Unpacked" + std::to_string(number));
        if (t.progress) t.progress(0.0);
        const int generation = generation_;
        QObject* context = context_.get();
        unpacks_[number] = std::thread(
            [this, context, number, generation, folder, t = std::move(t), finished = std::move(finished)]() mutable {
                RestoreUnpack unpacked;
                try {
                    unpacked = UnpackForRestore(t.file, folder, t.depths);
                } catch (const std::exception& e) {
                    unpacked = RestoreUnpack{};
                    unpacked.refusal = "Error un-zip !";
                    unpacked.why = std::string("caught: ") + e.what();
                }
                QMetaObject::invokeMethod(
                    context,
                    [this, number, generation, folder, t = std::move(t), finished = std::move(finished),
                     unpacked = std::move(unpacked)]() mutable {
                        Unpacked(number, generation, folder, std::move(t), std::move(finished), unpacked);
                    },
                    Qt::QueuedConnection);
            });
    }
    void Cancel() {
        if (timer_) timer_->stop();
        // Destroying a run leaves the object it was writing out, whole.
        jobs_.clear();
        // An unpack still running ends in its own time; its restore is not started.
        ++generation_;
        for (auto& [number, worker] : unpacks_)
            if (worker.joinable()) worker.join();
        unpacks_.clear();
        RemoveUnpackFolders();
        DepthSettings.backupRunning = false;
        DataTransferBusy = false;
    }
    bool Running() const { return !jobs_.empty() || !unpacks_.empty(); }

private:
    static void RemoveUnpackFolders() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Folder("Temp"), ec)) {
            std::error_code removed;
            if (entry.path().filename().string().rfind("Unpacked", 0) == 0) fs::remove_all(entry.path(), removed);
        }
    }

    void Unpacked(int number, int generation, const fs::path& folder, MarinerDataTransfer t,
                  std::function<void(bool)> finished, const RestoreUnpack& unpacked) {
        if (generation != generation_) return;
        const auto worker = unpacks_.find(number);
        if (worker != unpacks_.end()) {
            if (worker->second.joinable()) worker->second.join();
            unpacks_.erase(worker);
        }
        if (unpacked.dataFile.empty()) platform::Trace("<RestoreQueue> Archive refused: " + unpacked.why);
        t.unpackedData = unpacked.dataFile;
        // The unpacked copy goes with the restore, however it ends.
        Add(
            t,
            [folder, finished = std::move(finished)](bool ok) {
                std::error_code ec;
                fs::remove_all(folder, ec);
                if (finished) finished(ok);
            },
            unpacked.dataFile.empty() ? unpacked.refusal : std::string());
    }

    struct Job {
        std::string name;
        std::unique_ptr<BackupRestoreRun> run;
        std::function<void(double)> progress;
        std::function<void(bool)> finished;
    };

    void Piece() {
        // A box of the restore ("Replace ?") runs the event loop: no piece inside a piece.
        if (inPiece_ || jobs_.empty()) return;
        inPiece_ = true;
        Job& job = jobs_.front();
        bool ended = false;
        {
            platform::GuiWatchdog::Activity activity(job.name);
            DepthSettings.backupRunning = true;
            ended = job.run->Step(kPiece);
        }
        if (job.progress) job.progress(job.run->Progress());
        if (ended) {
            Job done = std::move(jobs_.front());
            jobs_.pop_front();
            DepthSettings.backupRunning = false;
            DataTransferBusy = false;
            OverlayRedrawPending = true;
            if (jobs_.empty()) timer_->stop();
            lastRestoreFoundNoRoom = done.run->Result().noRoom;
            if (done.finished) done.finished(done.run->Result().ok);
        }
        inPiece_ = false;
    }

    std::deque<Job> jobs_;
    std::unique_ptr<QTimer> timer_;
    bool inPiece_ = false;
    // The unpacks running, by number; their results come back through `context_`.
    std::map<int, std::thread> unpacks_;
    std::unique_ptr<QObject> context_;
    int unpacksStarted_ = 0;
    int generation_ = 0;
};

RestoreQueue& Restores() {
    static RestoreQueue queue;
    return queue;
}

}  // namespace

void ProgramStartBackupRestore(const MarinerDataTransfer& t, std::function<void(bool)> finished) {
    const bool objectRestore = !t.exportData && !t.deleteData && !t.depths && !t.file.empty() &&
                               platform::ToLowerAscii(t.file.extension().string()) == ".zip";
    if (!objectRestore) {
        const bool ok = ProgramBackupRestore(t);
        if (finished) finished(ok);
        return;
    }
    if (t.unpackedData.empty())
        Restores().UnpackThenAdd(t, std::move(finished));
    else
        Restores().Add(t, std::move(finished));
}

void CancelBackupRestores() { Restores().Cancel(); }

bool LastRestoreFoundNoRoom() { return lastRestoreFoundNoRoom; }

bool BackupRestoreRunning() { return Restores().Running(); }

bool ProgramBackupRestore(const MarinerDataTransfer& t) {
    const DataCopyOptions o = ProgramCopyOptions(t);
    const DataCopyInputs in = ProgramCopyInputsOf(t);
    DataCopyHost host = t.stationArrival ? StationArrivalHost() : ProgramCopyHost();
    DepthSettings.backupRunning = true;
    const DataCopyResult r = BackupRestoreMarinerData(ObjectStore(), o, in, host);
    DepthSettings.backupRunning = false;
    DataTransferBusy = false;
    OverlayRedrawPending = true;
    lastRestoreFoundNoRoom = r.noRoom;
    return r.ok;
}

namespace {
// Ids of the routes in the transfer archive last handed to the upload, and of those sent
// since and not taken by the other station.
std::set<std::uint32_t> g_transferSending;
std::set<std::uint32_t> g_transferNotTaken;
// 10 s ticks before routes the other station did not take are sent again.
constexpr int kTransferRetryTicks = 6;

// The stored routes marked for the other station (sent with every full transfer).
std::set<std::uint32_t> RoutesWaitingForTheOtherStation() {
    std::set<std::uint32_t> ids;
    MarinerObjectHeader h{};
    ctree::KeyedFile& file = ObjectStore().IdFile();
    for (int rc = file.First(kIdByTypeIndex, &h, sizeof h); rc == ctree::kOk;
         rc = file.Next(kIdByTypeIndex, &h, sizeof h))
        if (h.type == kObjectRoute && h.colour == kRouteColourChanged) ids.insert(h.id);
    return ids;
}
}  // namespace

void StationTransferNotTaken() {
    // With no retry pending, nothing sent before waits: only this archive's routes do.
    if (TransferRetryCountdown <= 0) g_transferNotTaken.clear();
    g_transferNotTaken.insert(g_transferSending.begin(), g_transferSending.end());
    g_transferSending.clear();
    // The routes stay marked for the other station: the retry sends them as they stand then.
    if (TransferRetryCountdown <= 0) TransferRetryCountdown = kTransferRetryTicks;
}

void StationTransferTaken() {
    for (std::uint32_t id : g_transferSending) g_transferNotTaken.erase(id);
    g_transferSending.clear();
    // Routes deleted or acknowledged since wait no more.
    const std::set<std::uint32_t> waiting = RoutesWaitingForTheOtherStation();
    std::erase_if(g_transferNotTaken, [&](std::uint32_t id) { return waiting.count(id) == 0; });
    // What was not taken has gone with this one: no second copy follows it.
    if (g_transferNotTaken.empty()) TransferRetryCountdown = 0;
}

TransferStart ZipTransferData(bool current) {
    if (Form1 == nullptr) return TransferStart::NotSent;
    StationLink* link = Form1->StationLinkObject();
    if (link == nullptr || link->Settings().otherStation.size() < 7) return TransferStart::NotSent;
    // The archive being sent is not written over; the routes stay marked for the next.
    if (link->uploadWatchdog > 0) return TransferStart::Busy;
    MarinerDataTransfer t;
    t.file = Folder("Temp") / "TransferData.zip";
    t.exportData = true;
    t.transfer = true;
    t.displaySelection = current;
    t.routes = true;
    if (!ProgramBackupRestore(t)) return TransferStart::NotSent;
    if (!Form1->StartStationTransfer()) return TransferStart::NotSent;
    g_transferSending.clear();
    if (!current)
        g_transferSending = RoutesWaitingForTheOtherStation();
    else if (CurrentRoute != nullptr)
        g_transferSending.insert(static_cast<std::uint32_t>(CurrentRoute->id));
    return TransferStart::Started;
}

bool ProgramWrite20MinLog(const fs::path& file, QDate day) {
    return Write20MinLog(ReplayFilePath(Folder("Replay"), day), file, Heading(day));
}

bool ProgramWriteNoonReport(const fs::path& file, QDate day) {
    return WriteNoonReport(ReplayFilePath(Folder("Replay"), ChosenDayBefore(day)),
                           ReplayFilePath(Folder("Replay"), day), file, Heading(day));
}

bool ProgramWriteEcdisLog(const fs::path& file, QDate day, int hour) {
    return WriteEcdisLog(ReplayFilePath(Folder("Replay"), day), file, Heading(day), hour);
}

bool ProgramWriteEncUsageReport(const fs::path& file, QDate day) {
    return WriteEncUsageReport(EncUsageFile(), file, Heading(day).shipName, Heading(day).mmsi, day);
}

bool ProgramWriteRoutePrintout() {
    if (CurrentRoute == nullptr) return false;
    // In the language in use: its date in the locale of its calendars, its words from
    // section "RoutePrint".
    RoutePrintoutWords words;
    const auto word = [](const char* section, const char* key, const QString& english) {
        return QString::fromStdString(LanguageFileText(section, key, english.toStdString()));
    };
    words.locale = QLocale(word("Calendar", "locale", words.locale.name()));
    words.dateFormat = word("RoutePrint", "date", words.dateFormat);
    words.heads = word("RoutePrint", "1", words.heads);
    words.total = word("RoutePrint", "2", words.total);
    return WriteRoutePrintout(*CurrentRoute, Folder("Log") / "route.txt", std::time(nullptr), words);
}

bool ProgramShowTextWindow(const TextWindowRequest& request) {
    if (DlgFileEdit == nullptr) return false;
    DlgFileEdit->hide();
    if (request.width > 0 && request.height > 0) DlgFileEdit->resize(request.width, request.height);
    DlgFileEdit->Memo->setReadOnly(request.readOnly);
    DlgFileEdit->headerLines = request.headingLines;
    DlgFileEdit->reportPath = QString::fromStdString(request.file.string());
    DlgFileEdit->show();
    // Set after showing: hiding the window clears it.
    DlgFileEdit->encReport = request.archiveEncUsage;
    return true;
}

void ProgramStopReplay() {
    if (ReplayDlg != nullptr) ReplayDlg->StopReplay();
}

namespace {
// The minute the ENC usage was last recorded in, and the replay recorder: both start
// afresh with each set of windows.
int encMinute = -1;
ReplayRecorder recorder;
// Seconds since the replay last applied a minute.
int replaySecondsSinceStep = 0;
}  // namespace

int ReplaySecondsSinceStep() { return replaySecondsSinceStep; }

void VoyageRecordsSecond(TForm1& form) {
    const std::tm local = LocalNow();
    if (local.tm_min != encMinute) {
        encMinute = local.tm_min;
        std::vector<TMapLegendData> none;
        const std::vector<TMapLegendData>& legend = Legend != nullptr ? Legend->LegendData() : none;
        RecordEncUsage(EncUsageFile(), legend, local);
    }
    // The chart's large "S" says that what it shows is not the live ship.
    if (ReplayDlg != nullptr && ReplayDlg->isVisible()) ChartNoticeShown = true;
    const bool replaying = form.btnReplay != nullptr && form.btnReplay->isChecked();
    if (replaying) {
        ++replaySecondsSinceStep;
        if (ReplayDlg != nullptr) ReplayDlg->Second();
        return;
    }
    if (!PositionReceived) return;
    if (recorder.Due(local)) recorder.Append(Folder("Replay"), local, ReplayChartStateOf(form));
}

ReplayChartState ReplayChartStateOf(TForm1& form) {
    ReplayChartState chart;
    ChartCore* core = form.Chart();
    if (core != nullptr) core->ViewCentre(ChartViewId::Main, chart.centre.lon, chart.centre.lat);
    chart.scaleStep = form.Scale.scaleStep;
    if (form.OffsetPanel != nullptr && form.OffsetPanel->isVisible()) {
        chart.flags |= kReplayOffsetShown;
        chart.offset = EnginePosition{geodesy::LonToUnits(OwnShipState.manualOffsetLon),
                                      geodesy::LatToUnits(OwnShipState.manualOffsetLat)};
    }
    if (const QToolButton* autoBtn = form.ToolButton(QStringLiteral("AutoBtn")); autoBtn && autoBtn->isChecked())
        chart.flags |= kReplayAutoFollow;
    if (SettingsRecord.Int1Symbols == 0) chart.flags |= kReplayS52;
    if (core != nullptr && OwnShipState.position1Lat != 0.0) {
        const geodesy::UnitPoint own{geodesy::LonToUnits(OwnShipState.position1Lon),
                                     geodesy::LatToUnits(OwnShipState.position1Lat)};
        if (core->IsPositionCovered(ChartViewId::Main, own)) chart.flags |= kReplayCovered;
    }
    // A fix from the position sensor, not a position carried on by dead reckoning.
    if (PositionReceived && !SensorFrame.drActive && OwnShipState.positionSource != kPositionSourceDeadReckoning)
        chart.flags |= kReplayPositionFix;
    // Position 1 feeds the own ship unless it is lost, or the settings swap the two
    // sensors while Position 2 is alive.
    const bool position1Alive = SensorTimeouts[kCounterPosition1] >= 0;
    const bool swapped = SensorSettings.shipPosSwap && SensorTimeouts[kCounterPosition2] >= 0;
    if (position1Alive && !swapped) chart.flags |= kReplayPrimarySensor;
    return chart;
}

namespace {
// Replayed radar and AIS targets are shown from the moment the replay window shows.
class ReplayShownFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Grown after it was stacked (its texts laid out), it stands on the others again.
        if (event->type() == QEvent::Resize && watched == ReplayDlg && ReplayDlg->isVisible())
            StackAtBottomLeft(ReplayDlg);
        if (event->type() == QEvent::Show && watched == ReplayDlg && Form1 != nullptr) {
            ShowRadarTargetButton(*Form1);
            if (QToolButton* ais = Form1->ToolButton(QStringLiteral("AisBtn"))) {
                ais->setEnabled(true);
                ais->setChecked(true);
            }
        }
        return false;
    }
};
}  // namespace

void ConnectVoyageRecordWindows(QWidget*) {
    encMinute = -1;
    recorder.Reset();
    replaySecondsSinceStep = 0;
    // An offer belongs to the windows it was made in.
    if (Offer().notice) delete Offer().notice;
    Offer() = PrimaryRouteOffer{};
    if (DlgFileEdit != nullptr) {
        DlgFileEdit->archiveEncUsage = [] { ArchiveEncUsageLog(EncUsageFile(), Folder("Log"), LocalNow()); };
        DlgFileEdit->onHide = [] {
            if (Form1 == nullptr) return;
            if (QToolButton* print = Form1->BarButton(QStringLiteral("btnPrintRt"))) print->setChecked(false);
        };
        DlgFileEdit->chartPanelArea = [] { return Form1 != nullptr ? Form1->ChartPanelArea() : QRect(); };
    }
    if (ReplayDlg != nullptr) {
        ReplayDlg->replayFolder = Folder("Replay");
        // The side panel's clock shows the replayed day and minute.
        ReplayDlg->hooks.showMinute = [](int minute) {
            if (Form1 == nullptr || ReplayDlg == nullptr) return;
            const QDate day = ReplayDlg->dtpDate->date();
            std::tm shown{};
            shown.tm_year = day.year() - 1900;
            shown.tm_mon = day.month() - 1;
            shown.tm_mday = day.day();
            shown.tm_hour = minute / 60;
            shown.tm_min = minute % 60;
            Form1->TimeLabel->setText(ClockText(shown));
        };
        ReplayDlg->hooks.displayTick = [] {
            if (Form1 != nullptr) Form1->iTimers1Timer1();
        };
        ReplayDlg->hooks.ownShipChanged = [] {
            replaySecondsSinceStep = 0;
            NewPositionData = true;
            OverlayRedrawPending = true;
        };
        ReplayDlg->hooks.centreOnFollowed = [](const EnginePosition& p) {
            if (Form1 == nullptr) return;
            if (QToolButton* autoBtn = Form1->ToolButton(QStringLiteral("AutoBtn"))) autoBtn->setChecked(false);
            if (ChartCore* core = Form1->Chart()) core->CentreOn(ChartViewId::Main, p.lon, p.lat);
        };
        ReplayDlg->onHide = [] {
            if (Form1 == nullptr || Form1->btnReplay == nullptr || !Form1->btnReplay->isChecked()) return;
            Form1->btnReplay->setChecked(false);
            Form1->btnReplayClick();
        };
        ReplayDlg->onStopped = [] {
            OverlayRedrawPending = true;
            ChartNoticeShown = false;
        };
        static ReplayShownFilter* shown = nullptr;
        delete shown;
        shown = new ReplayShownFilter;
        ReplayDlg->installEventFilter(shown);
    }
    // The AIS data window's replay start: replay mode, the day and time of the station,
    // and the station to centre on.
    AisDataWindowHooks.stationForReplay = [](std::int32_t mmsi) {
        if (ReplayDlg != nullptr) ReplayDlg->followMmsi = mmsi;
    };
    AisDataWindowHooks.startReplay = [](const QDateTime& time, std::int32_t mmsi) {
        if (Form1 == nullptr || ReplayDlg == nullptr || Form1->btnReplay == nullptr) return;
        if (!Form1->btnReplay->isChecked()) {
            Form1->btnReplay->setChecked(true);
            Form1->btnReplayClick();
        }
        ReplayDlg->dtpDate->setDate(time.date());
        ReplayDlg->dtpTime->setTime(time.time());
        ReplayDlg->followMmsi = mmsi;
        ReplayDlg->btnStartClick();
    };
}
