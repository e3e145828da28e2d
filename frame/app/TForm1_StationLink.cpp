// The station link of the main window: its start after the first chart picture, its
// notify connection served by the display tick (its servers by a thread of their own),
// its watchdogs by the 1 s timer, and the host that
// answers the other station's queries and restores what it sends.
#include <memory>
#include <mutex>
#include <string>

#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/ChartCore.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/MessageBox.h"
#include "frame/app/ProgramNotices.h"
#include "frame/app/StationLinkHost.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/records/BackupArchive.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/ScreenJpeg.h"
#include "sensors/TransferArchiveCheck.h"

namespace fs = std::filesystem;

IStationRouteStore* StationRouteStore = nullptr;

namespace {

// The notice that the station link takes the shipped password is said at start until the
// officer acknowledges it once: a notice at every start would teach the officer to pass
// notices by. The acknowledgement is kept in StationLink.ini; later starts only trace it.
// From its listing to its acknowledgement the notice is followed here. GUI thread.
enum class PasswordNotice { None, Raised, Listed };
PasswordNotice g_passwordNotice = PasswordNotice::None;
std::string g_passwordNoticeText;
std::int32_t g_passwordNoticeSequence = 0;  // its entry, once listed (a language switch rewords it)
constexpr char kPasswordAcknowledgedKey[] = "shipped_password_acknowledged";

fs::path StationLinkFile() { return platform::ProgramFolder() / "StationLink.ini"; }

// The notice's entry while it waits for the officer; null once it is acknowledged.
const TAlarm* WaitingPasswordNotice() {
    for (const TAlarm& a : TheAlarmManager->List()) {
        const bool ours = a.code == alarmcode::kStartUpNotice &&
                          (g_passwordNotice == PasswordNotice::Listed ? a.sequence == g_passwordNoticeSequence
                                                                      : a.text == g_passwordNoticeText);
        if (ours && !a.acknowledged) return &a;
    }
    return nullptr;
}

// Named the received archive whose restore had begun and not ended, in the builds that
// kept one received archive only: such an archive joins the waiting ones at start.
fs::path OldReceivedRestoreMark() { return platform::ProgramFolder() / "Data" / "TransferData.restoring"; }

class MainStationLinkHost : public IStationLinkHost {
public:
    explicit MainStationLinkHost(TForm1& form) : form_(form) { RefreshStoreFolder(); }

    bool GrabScreenJpeg(std::string& jpeg) override {
        // The main window covers the screen; grabbing it works without a display too.
        const QImage picture = form_.grab().toImage();
        if (picture.isNull()) return false;
        return EncodeJpeg(picture, jpeg);
    }
    bool UnpackTransferArchive(const std::filesystem::path& archive, std::string& why) override {
        // On the link's worker: file work only. The size is held to the transfer limit
        // and to the room on the disk, whatever the archive declares.
        const fs::path folder = UnpackFolder();
        const std::uint64_t limit = std::min(BackupUnpackLimit(folder), TransferArchiveLimits{}.maxEntryBytes);
        if (UnpackBackupData(archive, folder, limit, why)) return true;
        std::error_code ec;
        fs::remove_all(folder, ec);
        return false;
    }
    void RestoreTransferArchive(const std::filesystem::path& archive, std::function<void(RestoreEnd)> done) override {
        RefreshStoreFolder();
        MarinerDataTransfer transfer;
        transfer.file = archive;
        transfer.tracks = transfer.routes = transfer.symbols = transfer.lines = true;
        transfer.stationArrival = true;
        transfer.unpackedData = UnpackFolder() / kBackupDataName;
        // The archive waits in the received-archives folder until `done`: a restore stopped
        // half-way (the program killed, the power gone) is redone at the next start.
        VoyageRecords().StartBackupRestore(transfer, [done = std::move(done)](bool restored) {
            std::error_code ec;
            fs::remove_all(UnpackFolder(), ec);
            if (!restored && LastRestoreFoundNoRoom())
                done(RestoreEnd::NoRoom);
            else
                done(restored ? RestoreEnd::Restored : RestoreEnd::NotRestored);
        });
    }
    std::uint64_t ArchiveUnpackRoom() override { return BackupUnpackLimit(UnpackFolder()); }
    ArchiveRoom RoomForArchive(std::uint64_t dataBytes, std::string& why) override {
        const RestoreRoomAnswer answer = RoomForRestore(dataBytes, UnpackFolder(), StoreFolder());
        const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
        switch (answer.room) {
            case RestoreRoom::Fits:
                return ArchiveRoom::Fits;
            case RestoreRoom::NotNow:
                why = "the disk of " + answer.folder.string() + " has " + megabytes(answer.roomBytes) +
                      " MB free beyond its reserve; the restore needs " + megabytes(answer.neededBytes) + " MB";
                return ArchiveRoom::WaitsForRoom;
            case RestoreRoom::Never:
                why = AlarmText(alarmtext::kArchiveLargerThanDisk,
                                "it needs %1 MB on the disk of %2, which holds only %3 MB in all beside the room "
                                "kept free",
                                {megabytes(answer.neededBytes), answer.folder.string(), megabytes(answer.roomBytes)});
                return ArchiveRoom::NeverFits;
        }
        return ArchiveRoom::Fits;
    }
    // The mariner store's folder, as the GUI thread last saw it (read by the link's worker).
    void RefreshStoreFolder() {
        const fs::path folder = StoreFiles.base.empty() ? DataFolderPath(1) : StoreFiles.base;
        std::lock_guard lock(storeFolderLock_);
        storeFolder_ = folder;
    }
    void ReportLoginLockout(const std::string& address, int seconds) override {
        RaiseProgramNotice(alarmcode::kStationLoginLockout,
                           AlarmText(alarmtext::kStationLoginLockout,
                                     "Station link: repeated failed logins from %1, refused for %2 min",
                                     {address, std::to_string(seconds / 60)}));
    }
    void ReportShippedPassword() override {
        if (platform::IniFile(StationLinkFile()).ReadInteger("StationLink", kPasswordAcknowledgedKey, 0) == 1) {
            platform::Trace("<StationLink> The shipped-password notice was acknowledged at an earlier start");
            return;
        }
        // One short row for the officer; the setup program tells the installer how to set
        // a password of the ship's own.
        g_passwordNoticeText = AlarmText(alarmtext::kStationShippedPassword, "FTP: shipped password");
        RaiseProgramNotice(alarmcode::kStartUpNotice, g_passwordNoticeText);
        g_passwordNotice = PasswordNotice::Raised;
    }
    void ReportRefusedArchive(const std::string& why) override {
        RaiseProgramNotice(alarmcode::kOutsideDataRefused,
                           AlarmText(alarmtext::kStationArchiveRefused, "%1 from the other station refused: %2",
                                     {kTransferArchiveName, why}));
    }
    void ReportArchiveWaitsForRoom(const std::string& archiveName) override {
        RaiseProgramNotice(
            alarmcode::kOutsideDataRefused,
            AlarmText(alarmtext::kStationArchiveNoRoom,
                      "Disk full: %1 from the other station waits for room and is restored then", {archiveName}));
    }
    void ClearBackupCommAlarm() override {
        if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(alarmkey::Single(539), static_cast<AlarmCode>(539));
    }
    void RequestOverlayRedraw() override { OverlayRedrawPending = true; }
    void ShowRemoteRequestIndicator(bool shown) override {
        if (form_.IpRqPanel != nullptr) form_.IpRqPanel->setVisible(shown);
    }
    void ShowTransferFailure() override {
        if (!ServiceMode) {
            ShowMessageBox(
                LanguageTextOr(langtext::kTransferFailed, "Transfer to the other station failed: no answer in time."),
                "Warning !", BoxIcon::Warning);
        }
    }
    void UploadNotDelivered(const fs::path& file) override {
        if (!ReplicationActive || file.filename() != kTransferArchiveName) return;
        StationTransferNotTaken();
        if (transferNotTakenSaid_ || TheAlarmManager == nullptr) return;
        transferNotTakenSaid_ = true;
        TheAlarmManager->RaiseAlarm(alarmkey::Single(kBackupCommCode), kBackupCommCode,
                                    AlarmText(alarmtext::kStationTransferNotTaken,
                                              "The other station did not take the route changes: they are sent "
                                              "again until it does"));
    }
    void UploadRefused(const fs::path& file, const std::string& reply) override {
        if (file.filename() != kTransferArchiveName) return;
        // Its routes stay marked for the other station and are sent again.
        if (ReplicationActive) StationTransferNotTaken();
        if (TheAlarmManager == nullptr) return;
        std::string reason = reply.size() > 4 ? reply.substr(4) : reply;
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
        transferNotTakenSaid_ = true;
        TheAlarmManager->RaiseAlarm(alarmkey::Single(kBackupCommCode), kBackupCommCode,
                                    AlarmText(alarmtext::kStationTransferRefused,
                                              "The other station refused the transfer: %1. What it holds is kept "
                                              "here and sent again",
                                              {reason}));
    }
    void UploadDelivered(const fs::path& file) override {
        if (file.filename() != kTransferArchiveName) return;
        StationTransferTaken();
        if (!transferNotTakenSaid_) return;
        transferNotTakenSaid_ = false;
        if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(alarmkey::Single(kBackupCommCode), kBackupCommCode);
    }
    void ShowServiceWarning(const std::string& caption, const std::string& text) override {
        if (ServiceMode) ShowMessageBox(text, caption, BoxIcon::Warning);
    }
    void ShowStartFailure(const std::string& text) override {
        // Listed, not a box: the start goes on to the chart without the link's server.
        RaiseProgramNotice(alarmcode::kStartUpNotice, text);
    }
    void BeginServerUpdate() override {
        if (ChartCore* chart = form_.Chart()) chart->BeginUpdate(ChartViewId::Server);
    }
    void EndServerUpdate() override {
        if (ChartCore* chart = form_.Chart()) chart->EndUpdate(ChartViewId::Server, false);
    }
    int OwnColourScheme() override { return DayMode; }
    void SetServerColourScheme(int scheme) override {
        if (ChartCore* chart = form_.Chart()) chart->SetColourScheme(ChartViewId::Server, scheme);
    }
    bool OwnShipPosition(double& latitude, double& longitude) override {
        latitude = OwnShipState.position1Lat;
        longitude = OwnShipState.position1Lon;
        return true;
    }
    bool MainViewCentre(double& latitude, double& longitude) override {
        ChartCore* chart = form_.Chart();
        std::int32_t lon = 0, lat = 0;
        if (chart == nullptr || !chart->ViewCentre(ChartViewId::Main, lon, lat)) return false;
        latitude = geodesy::UnitsToDegrees(lat);
        longitude = geodesy::UnitsToDegrees(lon);
        return true;
    }
    void CentreServerView(double latitude, double longitude) override {
        if (ChartCore* chart = form_.Chart()) {
            chart->CentreOn(ChartViewId::Server, geodesy::LonToUnits(longitude), geodesy::LatToUnits(latitude));
        }
    }
    void SetServerViewSize(int width, int height) override {
        if (form_.ServPanel != nullptr) form_.ServPanel->resize(width, height);
        if (ChartCore* chart = form_.Chart()) chart->ResizeView(ChartViewId::Server, width, height);
    }
    void SetServerPresentation(bool s52) override {
        if (ChartCore* chart = form_.Chart()) chart->SetPresentationLibrary(ChartViewId::Server, s52);
    }
    void SetServerScale(int scale) override {
        IChartViewForDisplay* view = ServerView();
        if (view == nullptr || scale <= 0) return;
        if (!view->SetScale(static_cast<std::uint32_t>(scale), 0))
            platform::Trace("<TForm1::ServerSocket3ClientRead> Server view refused the scale 1:" +
                            std::to_string(scale));
    }
    void SetServerRotation(int degrees) override {
        if (IChartViewForDisplay* view = ServerView()) view->SetRotation(static_cast<float>(degrees));
    }
    void CentreServerViewOnPixel(int x, int y) override {
        if (IChartViewForDisplay* view = ServerView()) view->CenterOnPixel({x, y});
    }
    void ApplyServerDisplaySettings(const StationQuery& query) override {
        ChartCore* chart = form_.Chart();
        if (chart == nullptr) return;
        const TMapViewDisplaySettings defaults = chart->DefaultDisplaySettings();
        bool extraGroups = false;
        const TMapViewDisplaySettings settings = ServerDisplaySettings(defaults, query, extraGroups);
        chart->SetDisplayCategory(ChartViewId::Server, defaults.i4a[12 - 6]);
        chart->SetDisplaySettings(ChartViewId::Server, settings);
        TMapViewGroupFlags groups;
        groups.flags[168] = 1;
        if (extraGroups) {
            for (int flag : {19, 21, 91, 93}) groups.flags[static_cast<std::size_t>(flag)] = 1;
        }
        chart->SetViewingGroups(ChartViewId::Server, groups);
    }

private:
    static fs::path UnpackFolder() { return platform::ProgramFolder() / "Temp" / "Received"; }
    fs::path StoreFolder() {
        std::lock_guard lock(storeFolderLock_);
        return storeFolder_.empty() ? DataFolderPath(1) : storeFolder_;
    }
    std::mutex storeFolderLock_;
    fs::path storeFolder_;
    // "Backup Comm": the link to the other station is lost for the transfers.
    static constexpr AlarmCode kBackupCommCode = 539;
    bool transferNotTakenSaid_ = false;  // the alarm list holds the notice of this failing run

    IChartViewForDisplay* ServerView() {
        ChartCore* chart = form_.Chart();
        return chart != nullptr ? chart->DisplayView(ChartViewId::Server) : nullptr;
    }
    TForm1& form_;
};

// Z 8 over the program's mariner object store: the routes' headers.
class MarinerStationRouteStore : public IStationRouteStore {
public:
    bool ReadRouteColour(std::int32_t id, int& colour) override {
        MarinerObjectHeader header{};
        if (id < 0 || !ObjectStore().ReadHeader(static_cast<std::uint32_t>(id), header)) return false;
        if (header.type != kObjectRoute) return false;
        colour = header.colour;
        return true;
    }
    bool RewriteRoute(std::int32_t id, int colour) override {
        MarinerObjectHeader header{};
        if (id < 0 || !ObjectStore().ReadHeader(static_cast<std::uint32_t>(id), header)) return false;
        if (header.type != kObjectRoute) return false;
        header.colour = static_cast<std::uint16_t>(colour);
        if (!ObjectStore().RewriteHeader(header)) return false;
        OverlayRedrawPending = true;
        return true;
    }
};

}  // namespace

std::unique_ptr<IStationLinkHost> MakeMainStationLinkHost(TForm1& form) {
    return std::make_unique<MainStationLinkHost>(form);
}

void TForm1::StartStationLink() {
    if (IpRqPanel == nullptr) {
        // On the chart's top-left corner, below the tool bar: over no control ("Auto" lay
        // under it at the window's corner).
        IpRqPanel = new QLabel(QStringLiteral("IP"), MapPanel != nullptr ? static_cast<QWidget*>(MapPanel) : this);
        IpRqPanel->setObjectName(QStringLiteral("IpRqPanel"));
        IpRqPanel->setTextFormat(Qt::PlainText);
        IpRqPanel->setAlignment(Qt::AlignCenter);
        IpRqPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        IpRqPanel->setGeometry(4, 4, 28, 20);
        IpRqPanel->hide();
    }
    if (!stationLinkHost_) stationLinkHost_ = MakeMainStationLinkHost(*this);
    // The mariner object store's routes, unless a test installed its own.
    static MarinerStationRouteStore programRoutes;
    if (StationRouteStore == nullptr) StationRouteStore = &programRoutes;
    if (!stationLink_) stationLink_ = std::make_unique<StationLink>(*stationLinkHost_, StationRouteStore);
    const platform::IniFile zavivu(SettingsFilePath());
    const std::string other =
        OtherStationAddress(SettingsRecord.otherStationAddress, sizeof SettingsRecord.otherStationAddress, zavivu);
    const fs::path folder = platform::ProgramFolder();
    const StationLinkSettings settings = LoadStationLinkSettings(folder / "StationLink.ini", other);
    g_passwordNotice = PasswordNotice::None;
    // Routes made while replication runs are numbered in this station's own range. Its
    // address is looked up when the first route is numbered: the network may come up
    // after the start.
    auto numbering =
        std::make_shared<StationRouteNumbering>(ConfiguredStationNumber(zavivu), [form = QPointer<TForm1>(this)] {
            if (form == nullptr) return std::string();
            form->FindLocalAddress();
            return form->LocalAddress;
        });
    ObjectStore().routeIdBase = [numbering] { return numbering->Base(); };
    ObjectStore().routeReplication = ReplicationActive;
    stationLink_->Start(settings, folder, ReplicationActive);
    // What an unpack stopped by force left; no restore runs yet.
    std::error_code ec;
    fs::remove_all(folder / "Temp" / "Received", ec);
    std::string pending;
    if (platform::ReadWholeFile(OldReceivedRestoreMark(), pending)) {
        const fs::path archive = folder / "Data" / kTransferArchiveName;
        const fs::path waiting = stationLink_->ReceivedArchivesFolder() / "TransferData-000000.zip";
        fs::create_directories(waiting.parent_path(), ec);
        if (fs::is_regular_file(archive, ec) && !fs::exists(waiting, ec)) fs::rename(archive, waiting, ec);
        if (!ec) fs::remove(OldReceivedRestoreMark(), ec);
    }
    // Archives whose restore did not end are redone, in the order they came: what a
    // restore stored whole is found present, what it was writing when it stopped goes in.
    stationLink_->RestoreWaitingArchives();
}

void TForm1::StopStationLink() {
    if (stationLink_) stationLink_->Stop();
    stationLink_.reset();
}

bool TForm1::StartStationTransfer() {
    if (!stationLink_) return false;
    return stationLink_->StartStationTransfer(platform::ProgramFolder() / "Temp" / "TransferData.zip");
}

void TForm1::StationLinkTick() {
    if (stationLink_) stationLink_->Poll();
    // The shipped-password notice, once seen listed and then no longer waiting, was
    // acknowledged by the officer.
    if (g_passwordNotice == PasswordNotice::None || TheAlarmManager == nullptr) return;
    const TAlarm* waiting = WaitingPasswordNotice();
    if (g_passwordNotice == PasswordNotice::Raised) {
        if (waiting != nullptr) {
            g_passwordNoticeSequence = waiting->sequence;
            g_passwordNotice = PasswordNotice::Listed;
        }
        return;
    }
    if (waiting != nullptr) return;
    g_passwordNotice = PasswordNotice::None;
    platform::IniFile ini(StationLinkFile());
    ini.WriteInteger("StationLink", kPasswordAcknowledgedKey, 1);
    const bool saved = ini.Save();
    // The file holds the password: readable by this user only.
    std::error_code ec;
    fs::permissions(StationLinkFile(), fs::perms::owner_read | fs::perms::owner_write, ec);
    platform::Trace(saved ? "<TForm1::StationLinkTick> The shipped-password notice was acknowledged: not listed again"
                          : "<TForm1::StationLinkTick> " + StationLinkFile().string() + " cannot be written");
}

bool TForm1::RemoteViewHoldsMainPicture() const {
    return stationLink_ && stationLink_->RemoteViewSeconds() >= 1 && DayMode != stationLink_->RemoteViewScheme();
}

void TForm1::ServeRemoteChartView() {
    if (!stationLink_ || stationLink_->RemoteViewSeconds() < 1 || !chart_) return;
    // A picture whose pass ended as the request changed the view (its size, scale or
    // colours) is not the answer: the picture drawn for the request reports itself.
    const IChartViewForDisplay* server = chart_->DisplayView(ChartViewId::Server);
    if (server != nullptr && !server->PictureIsCurrent()) return;
    QImage picture;
    if (!chart_->ViewPicture(ChartViewId::Server, picture)) return;
    serverBitmap_ = picture;
    if (DayMode != stationLink_->RemoteViewScheme()) chart_->SetColourScheme(ChartViewId::Server, DayMode);
    std::string jpeg;
    if (!EncodeJpeg(serverBitmap_, jpeg)) {
        platform::Trace("<TForm1::ServeRemoteChartView> The server view's picture cannot be encoded");
        jpeg.clear();
    } else if (!platform::WriteFileAtomically(platform::ProgramFolder() / "Screens" / "server.jpg", jpeg)) {
        platform::Trace("<TForm1::ServeRemoteChartView> Screens/server.jpg cannot be written");
    }
    stationLink_->ServeRemoteView(jpeg);
}

void TForm1::StationLinkSecond() {
    if (!stationLink_) return;
    stationLink_->SetReplicationActive(ReplicationActive);
    // Routes the store takes in while replication runs (list files, new routes) are marked
    // for the other station.
    ObjectStore().routeReplication = ReplicationActive;
    stationLink_->OneSecondTick();
}
