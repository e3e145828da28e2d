#pragma once
// The link between two workstations on one bridge: the other station uploads its transfer
// archive of mariner objects to our FTP server (restored when its connection ends), we
// upload ours to its server, and it asks our port 2006 for a JPEG of our screen and
// drives our server chart view with $PZNQ queries.
//
// The link is the system's door to the outside: the FTP server and port 2006 accept only
// the configured other station's address; with no other station (an address shorter than
// 7 characters) neither listens.
//
// Threads: the FTP server and port 2006 are served on the link's own server thread, never
// in the display tick, so a slow, silent or flooding client cannot lengthen a tick. What
// their clients ask of the program (an upload ended, a view query, a screen picture) is
// posted to the GUI thread, where every handler of this class and every host call runs; a
// screen picture goes back to the server thread to be sent. A received archive is checked
// and unpacked on a worker of its own; only the store writes come back to the GUI thread.
// The notify connection to the other station and the upload's replies are GUI-thread work.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chartdata/TMapViewInitialValues.h"

namespace platform {
class FtpServer;
class FtpUpload;
class QueryServer;
class TcpLineClient;
class IniFile;
}  // namespace platform

// The credentials both stations use unless StationLink.ini says otherwise.
inline constexpr char kStationFtpUser[] = "P%t28H3";
inline constexpr char kStationFtpPassword[] = "5RbW$m!";
inline constexpr int kStationQueryPort = 2006;
// The name an uploaded transfer archive must have (exact case) to be restored.
inline constexpr char kTransferArchiveName[] = "TransferData.zip";
// Where received transfer archives wait, under the Data folder, each under a name of its
// own ("TransferData-<number>.zip", numbered as they came) from the moment it is received
// whole until its restore has ended: archives sent in a row are all kept, and a start
// redoes every one whose restore did not end.
inline constexpr char kReceivedArchivesFolder[] = "TransferArchives";

struct StationLinkSettings {
    std::string otherStation;  // dotted IPv4 of the other station; "" none
    int ftpPort = 21;
    std::string ftpUser = kStationFtpUser;
    std::string ftpPassword = kStationFtpPassword;
    bool defaultCredentials = true;  // user and password are the shipped ones
    std::uint64_t maxUploadBytes = 256ull * 1024 * 1024;
    // All "Received*" files in the Data folder together (other uploads than the archive).
    std::uint64_t maxReceivedBytes = 256ull * 1024 * 1024;
    int queryPort = kStationQueryPort;
};

// The other station's address: `other_station` of section StationLink in Zavivu.ini when
// present, else the settings record's text. "" when shorter than 7 characters or not a
// dotted IPv4 address (traced): no other station then.
std::string OtherStationAddress(const char* recordText, std::size_t recordSize, const platform::IniFile& zavivuIni);
// `station_number` of section StationLink in Zavivu.ini: a whole number from 50000 to
// 214747 (so that every route id stays a positive 32-bit number). nullopt when unset, or
// when the value is refused (not a number, or out of that range), which is traced with
// the key and the value.
std::optional<std::int64_t> ConfiguredStationNumber(const platform::IniFile& zavivuIni);
// The number above which this station numbers its routes while route replication runs,
// so that the two linked stations never give two routes one id: the station number times
// 10000. Without a configured number, 50000 plus the last two parts of this station's own
// IPv4 address, which differ between two stations on one network; nullopt when there is
// neither (the network is not up yet).
std::optional<std::uint32_t> StationRouteIdBase(std::optional<std::int64_t> stationNumber,
                                                const std::string& ownAddress);

// This station's route id base, taken when the first route is numbered rather than at
// start: a station that starts before its network is up has no address yet. Once known
// it is kept; until then each route is numbered from 50000 times 10000 and the address
// is asked again at the next one.
class StationRouteNumbering {
public:
    // `ownAddress` gives the station's dotted IPv4 address ("" while it has none).
    StationRouteNumbering(std::optional<std::int64_t> stationNumber, std::function<std::string()> ownAddress)
        : stationNumber_(stationNumber), ownAddress_(std::move(ownAddress)) {}
    std::uint32_t Base();

private:
    std::optional<std::int64_t> stationNumber_;
    std::function<std::string()> ownAddress_;
    std::optional<std::uint32_t> base_;
    bool toldNoAddress_ = false;
};
// Reads the FTP port, user, password and upload limit from `file` (StationLink.ini),
// writing it with the defaults when it is missing; the file is kept at mode 0600.
StationLinkSettings LoadStationLinkSettings(const std::filesystem::path& file, const std::string& otherStation);

// One remote chart-view query, read and range-checked.
struct StationQuery {
    char letter = 0;  // 'Q' or 'Z'
    int number = 0;
    // Q 2
    int mode = 0;
    double latitude = 0.0, longitude = 0.0;  // degrees, south and west negative
    // Z 1
    int presentation = 0, colourScheme = 0, unused = 0, width = 0, height = 0, scale = 0, rotation = 0;
    // Z 2
    float reals[4] = {};
    int integers[14] = {};
    // Z 3 (its scale in `scale`)
    int x = 0, y = 0, setScale = 0;
    // Z 8
    std::int32_t routeId = 0;
};
// What the officer is told when the FTP server cannot listen on `port` (`error` the
// system's reason): transfers from the other station fail, and how to mend it.
std::string FtpStartFailureText(int port, const std::string& error);
// Reads a request line. nullopt (with `why`) for anything that is not a well-formed query
// of Q 1, Q 2, Z 1, Z 2, Z 3 or Z 8 with every value within its range.
std::optional<StationQuery> ParseStationQuery(const std::string& request, std::string& why);
// Q 1: the screen picture.
inline bool IsPictureQuery(const StationQuery& query) { return query.letter == 'Q' && query.number == 1; }
// The display settings a Z 2 query gives the server view, from the view's defaults;
// `groupSwitchZero` tells whether the extra viewing groups are to be set.
TMapViewDisplaySettings ServerDisplaySettings(const TMapViewDisplaySettings& defaults, const StationQuery& query,
                                              bool& groupSwitchZero);

// Whether the disks can take a received archive: its unpack and what the store makes of it.
enum class ArchiveRoom {
    Fits,
    WaitsForRoom,  // not now: restored once room is made
    NeverFits,     // more than the disks hold even when empty: refused
};
// How the restore of a received archive ended.
enum class RestoreEnd {
    Restored,
    NotRestored,  // ended with what could be stored (said by the restore): not redone
    NoRoom,       // the store's disk filled: undone whole, to be redone when there is room
};

// What the link asks of the main window. Defaults do nothing, so fakes override only
// what a test looks at.
class IStationLinkHost {
public:
    virtual ~IStationLinkHost() = default;
    // Q 1: the whole screen as a JPEG; false when no picture can be made.
    virtual bool GrabScreenJpeg(std::string& jpeg) = 0;
    // On the link's worker thread, after the archive passed CheckTransferArchive: unpacks
    // what the restore needs, held to its limits (file work only, nothing of the GUI).
    // False with `why` refuses the archive.
    virtual bool UnpackTransferArchive(const std::filesystem::path& /*archive*/, std::string& /*why*/) { return true; }
    // Restores the mariner objects from a received, checked and unpacked transfer archive;
    // `done` is called once with the result when the restore has ended, which may be after
    // the return (the restore runs between display ticks). No other archive is unpacked
    // before.
    virtual void RestoreTransferArchive(const std::filesystem::path& archive, std::function<void(RestoreEnd)> done) = 0;
    // A received archive was refused: the navigator is told without a box.
    virtual void ReportRefusedArchive(const std::string& /*why*/) {}
    // A received archive cannot be unpacked for want of room on the disk: it waits in the
    // queue, with those after it, and is restored once there is room (told once per wait).
    virtual void ReportArchiveWaitsForRoom(const std::string& /*archiveName*/) {}
    virtual void ClearBackupCommAlarm() {}
    virtual void RequestOverlayRedraw() {}
    virtual void ShowRemoteRequestIndicator(bool /*shown*/) {}
    // The upload watchdog ran out (the host shows the transfer failure outside service mode).
    virtual void ShowTransferFailure() {}
    // An upload of `file` ended without the other station's 226: it did not take it (an
    // error, no answer in time, or the upload could not start).
    virtual void UploadNotDelivered(const std::filesystem::path& /*file*/) {}
    // The other station refused the upload of `file` for room (`reply`: its 452 or 552
    // reply line): it kept nothing of it. Unset: as UploadNotDelivered.
    virtual void UploadRefused(const std::filesystem::path& file, const std::string& /*reply*/) {
        UploadNotDelivered(file);
    }
    // An upload of `file` was taken whole by the other station (its 226).
    virtual void UploadDelivered(const std::filesystem::path& /*file*/) {}
    // Repeated failed logins from `address` on our FTP server: refused for `seconds`.
    virtual void ReportLoginLockout(const std::string& /*address*/, int /*seconds*/) {}
    // The FTP server takes the shipped user name and password (told once at start).
    virtual void ReportShippedPassword() {}
    // A socket or FTP failure (the host shows it in service mode only).
    virtual void ShowServiceWarning(const std::string& /*caption*/, const std::string& /*text*/) {}
    // A server of the link could not start: said at once, with the remedy, in any mode.
    virtual void ShowStartFailure(const std::string& /*text*/) {}
    // On the link's worker: the bytes a received archive may unpack to in all (the room
    // on the disk where it is unpacked); an archive declaring more is refused unread.
    virtual std::uint64_t ArchiveUnpackRoom() { return std::numeric_limits<std::uint64_t>::max(); }
    // On the link's worker: whether an archive whose data unpacks to `dataBytes` fits on
    // the disks now (its unpack and the store's growth), later, or never; `why` says it
    // when it does not fit. By default the unpack's room alone decides (never NeverFits).
    virtual ArchiveRoom RoomForArchive(std::uint64_t dataBytes, std::string& why);
    // The server chart view.
    virtual void BeginServerUpdate() {}
    virtual void EndServerUpdate() {}
    virtual int OwnColourScheme() { return 0; }
    virtual void SetServerColourScheme(int /*scheme*/) {}
    virtual bool OwnShipPosition(double& /*latitude*/, double& /*longitude*/) { return false; }
    virtual bool MainViewCentre(double& /*latitude*/, double& /*longitude*/) { return false; }
    virtual void CentreServerView(double /*latitude*/, double /*longitude*/) {}
    virtual void SetServerViewSize(int /*width*/, int /*height*/) {}
    virtual void SetServerPresentation(bool /*s52*/) {}
    virtual void SetServerScale(int /*scale*/) {}
    virtual void SetServerRotation(int /*degrees*/) {}
    virtual void CentreServerViewOnPixel(int /*x*/, int /*y*/) {}
    virtual void ApplyServerDisplaySettings(const StationQuery& /*query*/) {}
};

// The stored routes as Z 8 reaches them (the mariner object store's route headers).
class IStationRouteStore {
public:
    virtual ~IStationRouteStore() = default;
    // The colour code of the stored route `id`; false when there is none.
    virtual bool ReadRouteColour(std::int32_t id, int& colour) = 0;
    // Writes the route header back with the colour code; false when it could not.
    virtual bool RewriteRoute(std::int32_t id, int colour) = 0;
};

class StationLink : public QObject {
    Q_OBJECT
public:
    // `routes` may be null (Z 8 then finds no route). Both outlive the link.
    StationLink(IStationLinkHost& host, IStationRouteStore* routes, QObject* parent = nullptr);
    ~StationLink() override;

    // Starts the FTP server and port 2006 when there is another station; uploads land in
    // <workingFolder>/Data. False when there is none or a server could not listen (traced).
    bool Start(const StationLinkSettings& settings, const std::filesystem::path& workingFolder, bool replicationActive);
    // Stops the servers (clients disconnected, their thread ended), the upload and WSocket6.
    void Stop();
    // Serves the notify connection to the other station; called by the display tick.
    void Poll();
    // The watchdogs, the remote-request indicator and the retry of archives waiting for
    // room on the disk; called by the 1 s timer.
    void OneSecondTick();

    bool FtpListening() const;
    bool QueryListening() const;
    int FtpPort() const;
    int QueryPort() const;
    const StationLinkSettings& Settings() const { return settings_; }
    void SetReplicationActive(bool on) { replicationActive_ = on; }

    // The handlers of the link's components.
    void FtpServer1ClientConnect();
    // The path an upload of `name` is stored at ("" refuses it). Any thread: it reads
    // only what Start() set.
    std::string FtpServer1BuildFilePath(const std::string& name) const;
    // An upload of the transfer archive began: with route replication the notify
    // connection to the other station is opened (GUI thread).
    void FtpServer1ArchiveUploadBegun();
    // The bytes an upload of `name` may take: the archive its size limit, any other file
    // what is left of the cap on all "Received*" files.
    std::uint64_t FtpServer1UploadRoom(const std::string& name) const;
    void FtpServer1StorSessionClosed(const std::string& path);
    // On the server's thread: the refusal of an upload received whole (the archive can
    // never fit the disks), "" when it is taken.
    std::string FtpServer1UploadCheck(const std::string& file, const std::string& path) const;
    void FtpServer1ClientDisconnect();
    // Uploads this station's transfer archive to the other station; true when started.
    // An archive given while the last upload, already delivered, still closes its
    // connection is sent as soon as that connection is closed.
    bool StartStationTransfer(const std::filesystem::path& archive);
    // True while an upload's worker still runs: after the upload's last reply it closes
    // its connection before the next upload can begin.
    bool UploadWorkerRunning() const;
    void FtpClient1RequestDone(int code, bool error, const std::string& text);
    void WSocket6ChangeState();
    // Backups and station transfer
    // Sends `line` on the notify connection to the other station (the acknowledgement of
    // a received route); false when that connection is not there.
    bool SendNotify(const std::string& line);
    // A port-2006 request: the bytes to answer with (then the connection closes), or none.
    std::optional<std::string> ServerSocket3ClientRead(const std::string& request);

    // The remote chart view: seconds left of the other station's last view query (its
    // "IP" indicator; 0 none) and the colour scheme (0 day, 1 dusk, 2 night) it asked for.
    int RemoteViewSeconds() const { return remoteRequestCountdown; }
    int RemoteViewScheme() const { return serverColourScheme_; }
    // The server view's picture for the other station: `jpeg` goes to every connection of
    // port 2006 that waits (each closed after it; nothing when `jpeg` is empty), and the
    // request is done: its count-down ends and the indicator goes.
    void ServeRemoteView(const std::string& jpeg);

    // True while a received archive is being checked, unpacked or restored.
    bool ArchiveBeingUnpacked() const { return unpacking_; }
    // Received archives whose check, unpack and restore have ended (refused ones too).
    std::uint64_t ArchivesHandled() const { return archivesHandled_; }
    // True while the received archives wait for room on the disk to be unpacked.
    bool ArchivesWaitForRoom() const { return roomNoticeGiven_; }
    // Checks, unpacks and restores a received transfer archive after those before it, in
    // the order given; one that waits in the received-archives folder is removed once its
    // restore has ended.
    void RestoreReceivedArchive(const std::filesystem::path& archive);
    // At start: what a stopped upload left in the received-archives folder is removed, and
    // every archive waiting there is restored, in the order they came.
    void RestoreWaitingArchives();
    // <workingFolder>/Data/TransferArchives (after Start).
    std::filesystem::path ReceivedArchivesFolder() const { return dataFolder_ / kReceivedArchivesFolder; }
    // The number of times the server thread has served the sockets (tests wait on it).
    std::uint64_t ServedPolls() const { return servedPolls_; }

    // State the main window holds for the link.
    bool archiveReceived = false;
    std::filesystem::path transferPath;
    int uploadWatchdog = 0;  // seconds left; 0 no upload under way
    int notifyWatchdog = 0;  // seconds before WSocket6 is closed
    int remoteRequestCountdown = 0;

private:
    void RunViewQuery(const StationQuery& query);
    void UnpackOnWorker(const std::filesystem::path& archive);
    void ArchiveUnpacked(int generation, const std::filesystem::path& archive, bool ok, bool noRoom,
                         const std::string& why);
    // The restore of an unpacked archive has ended: the next one waiting is unpacked.
    void ArchiveRestored(int generation, RestoreEnd end);
    // `archive` goes back to the front of the queue until the disks have room (the
    // navigator told once per wait).
    void WaitForRoom(const std::filesystem::path& archive, const std::string& why);
    void JoinUnpackWorker();
    void TraceText(const std::string& text) const;
    bool BeginUpload(const std::filesystem::path& archive);
    // The upload under way ended without delivery: the host is told, once per upload.
    void UploadFailed(const std::string& why);
    // Server thread: runs `work` on the GUI thread, unless the servers it came from were
    // stopped meanwhile.
    template <class Work>
    void ToGui(int generation, Work work);
    void ServeSockets();
    void StopServing();
    // GUI thread: a valid query from client `client` of port 2006.
    void QueryArrived(std::uint64_t client, const std::string& request);
    // GUI thread, each display tick (Poll): one screen picture for every client waiting.
    void AnswerPictureQueries();
    std::string PictureAnswer();

    IStationLinkHost& host_;
    IStationRouteStore* routes_;
    StationLinkSettings settings_;
    std::filesystem::path dataFolder_;
    bool replicationActive_ = false;
    int serverColourScheme_ = 0;
    // Owned by the server thread while it runs (made and closed by the GUI thread while
    // it does not).
    std::unique_ptr<platform::FtpServer> ftp_;
    std::unique_ptr<platform::QueryServer> queries_;
    bool ftpListening_ = false, queryListening_ = false;
    int ftpPort_ = 0, queryPort_ = 0;
    std::thread serverThread_;
    std::mutex serveMutex_;
    std::condition_variable serveWake_;
    bool serveStop_ = false;  // under serveMutex_
    // Under serveMutex_: for port 2006; client kEveryWaitingClient: to all that wait.
    std::vector<std::pair<std::uint64_t, std::string>> answers_;
    std::set<std::uint64_t> pictureAsked_;       // server thread: clients whose picture is not sent yet
    std::vector<std::uint64_t> pictureClients_;  // GUI thread: clients waiting for the next picture
    std::atomic<std::uint64_t> servedPolls_{0};
    int serveGeneration_ = 0;  // GUI thread: a post of servers stopped since is dropped
    std::unique_ptr<platform::FtpUpload> upload_;
    std::filesystem::path waitingUpload_;  // GUI thread: given while the last upload closed
    std::filesystem::path uploading_;      // GUI thread: the file of the upload under way; "" none
    std::string uploadRefusal_;            // GUI thread: the other station's 452 or 552 reply to it
    std::uint64_t uploadSerial_ = 0;       // GUI thread: counts the uploads begun, to tell a late word of an old one
    std::unique_ptr<platform::TcpLineClient> wsocket6_;
    int wsocket6State_ = 0;
    std::thread unpackWorker_;
    std::atomic<bool> unpacking_{false};
    std::filesystem::path restoring_;                 // the archive being unpacked or restored
    std::deque<std::filesystem::path> nextArchives_;  // waiting for it, in the order they came
    // GUI thread: received whole, not yet handed to the restore (that waits for the end of
    // the sender's connection).
    std::vector<std::filesystem::path> arrived_;
    // The number the next received archive is stored under (server thread, set by Start).
    mutable std::atomic<std::uint64_t> nextArrivalNumber_{1};
    std::uint64_t archivesHandled_ = 0;
    int unpackGeneration_ = 0;  // a worker's result of before Stop() is dropped
    // Seconds to the next try of the archives that wait for room on the disk (the first
    // of them at the front of nextArchives_); 0 none waits.
    int roomRetrySeconds_ = 0;
    bool roomNoticeGiven_ = false;  // the navigator was told of this wait
};
