#include "sensors/StationLink.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "chartdisplay/IMarinerStore.h"
#include "frame/core/LanguageTexts.h"
#include "platform/net/FtpServer.h"
#include "platform/net/FtpUpload.h"
#include "platform/net/QueryServer.h"
#include "platform/net/TcpLineClient.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "sensors/TransferArchiveCheck.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "StationLink";
// The archives waiting for their restore take at most this many times the upload limit.
constexpr std::uint64_t kWaitingArchivesCap = 4;
// How often archives waiting for room on the disk are tried again.
constexpr int kRoomRetrySeconds = 10;
// Client ids of the query server start at 1.
constexpr std::uint64_t kEveryWaitingClient = 0;

bool IsDottedIpv4(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// "TransferData-<digits>.zip": the digits of a received archive's number, without their
// leading zeros ("0" for zero), however many; nullopt for any other name. Read as text, so
// that no number found in the folder can overflow.
std::optional<std::string> ReceivedArchiveDigits(const std::string& name) {
    static const std::string prefix = "TransferData-";
    static const std::string suffix = ".zip";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// The numbers this station gives count up from 1, one per archive received: they never
// reach this many digits. A longer one was put in the folder by someone else; it is given
// a number of ours at start, so that the next arrival's number stays one we read.
constexpr std::size_t kOwnNumberDigits = 15;

std::string ReceivedArchiveName(std::uint64_t number) {
    char name[48];
    std::snprintf(name, sizeof name, "TransferData-%06llu.zip", static_cast<unsigned long long>(number));
    return name;
}

struct WaitingArchive {
    std::string digits;  // the number as ReceivedArchiveDigits reads it
    fs::path path;
};

// The archives waiting in `folder`, in the order they came: by number (the longer digits
// the larger), then by name for numbers written with different leading zeros.
std::vector<WaitingArchive> WaitingArchives(const fs::path& folder) {
    std::vector<WaitingArchive> waiting;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (auto digits = ReceivedArchiveDigits(entry.path().filename().string()))
            waiting.push_back({std::move(*digits), entry.path()});
    }
    std::sort(waiting.begin(), waiting.end(), [](const WaitingArchive& a, const WaitingArchive& b) {
        if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size();
        if (a.digits != b.digits) return a.digits < b.digits;
        return a.path.filename() < b.path.filename();
    });
    return waiting;
}

// Gives the waiting archives numbered beyond ours the numbers after the largest of ours,
// in their order (so they keep their place after the others), and returns the number the
// next arrival takes. A name is taken only where none is: nothing waiting is overwritten.
std::uint64_t RenumberWaitingArchives(const fs::path& folder) {
    std::uint64_t next = 1;
    for (const WaitingArchive& w : WaitingArchives(folder)) {
        if (w.digits.size() <= kOwnNumberDigits) {
            next = std::max<std::uint64_t>(next, std::stoull(w.digits) + 1);
            continue;
        }
        for (;; ++next) {
            const fs::path target = folder / ReceivedArchiveName(next);
            if (::link(w.path.c_str(), target.c_str()) == 0) {
                ::unlink(w.path.c_str());
                platform::Trace("<StationLink> Received archive " + w.path.filename().string() + " waits as " +
                                target.filename().string());
                ++next;
                break;
            }
            if (errno != EEXIST) {
                platform::Trace("<StationLink> Received archive " + w.path.filename().string() +
                                " cannot be renamed: " + std::strerror(errno));
                break;
            }
        }
    }
    return next;
}

std::string Trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

}  // namespace

ArchiveRoom IStationLinkHost::RoomForArchive(std::uint64_t dataBytes, std::string& why) {
    const std::uint64_t room = ArchiveUnpackRoom();
    if (dataBytes <= room) return ArchiveRoom::Fits;
    why = "the disk has no room for its " + std::to_string(dataBytes) + " bytes (" + std::to_string(room) +
          " free beyond the reserve)";
    return ArchiveRoom::WaitsForRoom;
}

std::string OtherStationAddress(const char* recordText, std::size_t recordSize, const platform::IniFile& zavivuIni) {
    std::string address(recordText, strnlen(recordText, recordSize));
    if (zavivuIni.ValueExists(kSection, "other_station")) address = zavivuIni.ReadString(kSection, "other_station", "");
    address = Trimmed(address);
    if (address.size() < 7) return {};
    if (!IsDottedIpv4(address)) {
        platform::Trace("<StationLink> Other station \"" + address + "\" is not a dotted IPv4 address: link off");
        return {};
    }
    return address;
}

namespace {
constexpr std::int64_t kLowestStation = 50000, kHighestStation = 214747, kRoutesPerStation = 10000;
}  // namespace

std::optional<std::int64_t> ConfiguredStationNumber(const platform::IniFile& zavivuIni) {
    if (!zavivuIni.ValueExists(kSection, "station_number")) return std::nullopt;
    const std::string text = Trimmed(zavivuIni.ReadString(kSection, "station_number", ""));
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < kLowestStation ||
        number > kHighestStation) {
        platform::Trace("<StationLink> station_number \"" + text + "\" in [" + kSection +
                        "] of Zavivu.ini refused: not a whole number from 50000 to 214747; routes are numbered "
                        "from this station's own address");
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint32_t> StationRouteIdBase(std::optional<std::int64_t> stationNumber,
                                                const std::string& ownAddress) {
    if (stationNumber) return static_cast<std::uint32_t>(*stationNumber * kRoutesPerStation);
    in_addr address{};
    if (inet_pton(AF_INET, Trimmed(ownAddress).c_str(), &address) != 1) return std::nullopt;
    const std::int64_t number = kLowestStation + (ntohl(address.s_addr) & 0xFFFF);
    return static_cast<std::uint32_t>(number * kRoutesPerStation);
}

std::uint32_t StationRouteNumbering::Base() {
    if (base_) return *base_;
    base_ = StationRouteIdBase(stationNumber_, ownAddress_ ? ownAddress_() : std::string());
    if (base_) return *base_;
    constexpr auto kWithoutAddress = static_cast<std::uint32_t>(kLowestStation * kRoutesPerStation);
    if (!toldNoAddress_) {
        toldNoAddress_ = true;
        platform::Trace("<StationLink> No own IPv4 address yet: routes are numbered from " +
                        std::to_string(kWithoutAddress + 1) + " until there is one");
    }
    return kWithoutAddress;
}

StationLinkSettings LoadStationLinkSettings(const fs::path& file, const std::string& otherStation) {
    StationLinkSettings settings;
    settings.otherStation = otherStation;
    platform::IniFile ini(file);
    if (!ini.SectionExists(kSection)) {
        ini.WriteInteger(kSection, "ftp_port", settings.ftpPort);
        ini.WriteString(kSection, "ftp_user", settings.ftpUser);
        ini.WriteString(kSection, "ftp_password", settings.ftpPassword);
        ini.WriteInteger(kSection, "max_upload_mb", static_cast<std::int64_t>(settings.maxUploadBytes >> 20));
        ini.WriteInteger(kSection, "max_received_mb", static_cast<std::int64_t>(settings.maxReceivedBytes >> 20));
        if (!ini.Save()) platform::Trace("<StationLink> " + file.string() + " could not be written");
    }
    // The file holds the password: readable by this user only.
    std::error_code ec;
    if (fs::exists(file, ec)) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);

    const std::int64_t port = ini.ReadInteger(kSection, "ftp_port", settings.ftpPort);
    if (port >= 1 && port <= 65535) settings.ftpPort = static_cast<int>(port);
    const std::string user = ini.ReadString(kSection, "ftp_user", settings.ftpUser);
    const std::string password = ini.ReadString(kSection, "ftp_password", settings.ftpPassword);
    if (!user.empty() && !password.empty()) {
        settings.ftpUser = user;
        settings.ftpPassword = password;
    }
    // The query port stays 2006 unless the file names another (a second copy on one machine, tests).
    const std::int64_t queryPort = ini.ReadInteger(kSection, "query_port", settings.queryPort);
    if (queryPort >= 1 && queryPort <= 65535) settings.queryPort = static_cast<int>(queryPort);
    const std::int64_t megabytes = ini.ReadInteger(kSection, "max_upload_mb", 256);
    if (megabytes >= 1 && megabytes <= 4096) settings.maxUploadBytes = static_cast<std::uint64_t>(megabytes) << 20;
    const std::int64_t receivedMegabytes = ini.ReadInteger(kSection, "max_received_mb", 256);
    if (receivedMegabytes >= 1 && receivedMegabytes <= 65536)
        settings.maxReceivedBytes = static_cast<std::uint64_t>(receivedMegabytes) << 20;
    settings.defaultCredentials = settings.ftpUser == kStationFtpUser && settings.ftpPassword == kStationFtpPassword;
    return settings;
}

std::optional<StationQuery> ParseStationQuery(const std::string& request, std::string& why) {
    if (request.size() < 8 || request.compare(0, 5, "$PZNQ") != 0) {
        why = "not a $PZNQ query";
        return std::nullopt;
    }
    StationQuery q;
    q.letter = request[5];
    const char digit = request[7];
    if (digit < '0' || digit > '9' || (request.size() > 8 && std::isdigit(static_cast<unsigned char>(request[8])))) {
        why = "no query number";
        return std::nullopt;
    }
    q.number = digit - '0';
    if (q.letter == 'Q' && q.number == 1) return q;

    // The values are separated by commas or blanks.
    std::string text = request;
    std::replace(text.begin(), text.end(), ',', ' ');
    const char* s = text.c_str();
    const auto within = [&why](double v, double low, double high, const char* name) {
        if (std::isfinite(v) && v >= low && v <= high) return true;
        why = std::string(name) + " out of range";
        return false;
    };
    if (q.letter == 'Q' && q.number == 2) {
        int latDeg = 0, lonDeg = 0;
        float latMin = 0, lonMin = 0;
        char ns[2] = " ", ew[2] = " ";
        const int n = std::sscanf(s, "%*6s%*d%d%2d%f%1s%3d%f%1s", &q.mode, &latDeg, &latMin, ns, &lonDeg, &lonMin, ew);
        if (n < 1) {
            why = "Q 2 without its mode";
            return std::nullopt;
        }
        if (q.mode == 0 || q.mode == 1) return q;  // the position is not used
        if (n < 6) {
            why = "Q 2 without a whole position";
            return std::nullopt;
        }
        if (!within(latDeg, 0, 90, "latitude") || !within(latMin, 0, 59.9999, "latitude minutes") ||
            !within(lonDeg, 0, 180, "longitude") || !within(lonMin, 0, 59.9999, "longitude minutes")) {
            return std::nullopt;
        }
        if (std::strchr("NS ", ns[0]) == nullptr || std::strchr("EW ", ew[0]) == nullptr) {
            why = "hemisphere not N, S, E or W";
            return std::nullopt;
        }
        q.latitude = latDeg + latMin / 60.0;
        q.longitude = lonDeg + lonMin / 60.0;
        if (ns[0] == 'S') q.latitude = -q.latitude;
        if (ew[0] == 'W') q.longitude = -q.longitude;
        if (!within(q.latitude, -90, 90, "latitude") || !within(q.longitude, -180, 180, "longitude"))
            return std::nullopt;
        return q;
    }
    if (q.letter == 'Z' && q.number == 1) {
        if (std::sscanf(s, "%*6s%*d%d%d%d%d%d%d%d", &q.presentation, &q.colourScheme, &q.unused, &q.width, &q.height,
                        &q.scale, &q.rotation) != 7) {
            why = "Z 1 needs seven values";
            return std::nullopt;
        }
        if (!within(q.presentation, 0, 1, "presentation") || !within(q.colourScheme, 0, 4, "colour scheme") ||
            !within(q.width, 1, 4096, "width") || !within(q.height, 1, 4096, "height") ||
            !within(q.scale, 1, 500000000, "scale") || !within(q.rotation, 0, 359, "rotation")) {
            return std::nullopt;
        }
        return q;
    }
    if (q.letter == 'Z' && q.number == 2) {
        int* i = q.integers;
        const int n = std::sscanf(s, "%*6s%*d%f%f%f%f%d%d%d%d%d%d%d%d%d%d%d%d%d%d", &q.reals[0], &q.reals[1],
                                  &q.reals[2], &q.reals[3], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7],
                                  &i[8], &i[9], &i[10], &i[11], &i[12], &i[13]);
        if (n != 18) {
            why = "Z 2 needs eighteen values";
            return std::nullopt;
        }
        for (float r : q.reals) {
            if (!within(r, -100000, 100000, "Z 2 value")) return std::nullopt;
        }
        for (int v : q.integers) {
            if (!within(v, -1000000, 1000000, "Z 2 value")) return std::nullopt;
        }
        return q;
    }
    if (q.letter == 'Z' && q.number == 3) {
        if (std::sscanf(s, "%*6s%*d%d%d%d%d", &q.x, &q.y, &q.setScale, &q.scale) != 4) {
            why = "Z 3 needs four values";
            return std::nullopt;
        }
        if (!within(q.x, 0, 4095, "x") || !within(q.y, 0, 4095, "y")) return std::nullopt;
        if (q.setScale > 0 && !within(q.scale, 1, 500000000, "scale")) return std::nullopt;
        return q;
    }
    if (q.letter == 'Z' && q.number == 8) {
        if (std::sscanf(s, "%*6s%*d%d", &q.routeId) != 1 || q.routeId < 0) {
            why = "Z 8 needs a route id";
            return std::nullopt;
        }
        return q;
    }
    why = std::string("unknown query ") + q.letter + " " + std::to_string(q.number);
    return std::nullopt;
}

TMapViewDisplaySettings ServerDisplaySettings(const TMapViewDisplaySettings& defaults, const StationQuery& query,
                                              bool& groupSwitchZero) {
    TMapViewDisplaySettings d = defaults;
    // Fields counted as 32-bit fields from 0: 0..5 the singles, 6..45 the first integers.
    const auto field = [&d](int n) -> std::int32_t& { return d.i4a[n - 6]; };
    field(8) = 1;
    for (int n : {16, 27, 29, 30, 31, 34, 35, 43}) field(n) = 0;
    for (int k = 0; k < 4; ++k) d.r4[k] = query.reals[k];
    static constexpr int kTargets[14] = {12, -1, 23, 11, 10, 36, 39, 18, 20, 15, -1, 41, 13, 33};
    for (int k = 0; k < 14; ++k) {
        if (kTargets[k] >= 0) field(kTargets[k]) = query.integers[k];
    }
    groupSwitchZero = query.integers[10] == 0;
    return d;
}

std::string FtpStartFailureText(int port, const std::string& error) {
    const std::string number = std::to_string(port);
    std::string why;
    if (error.find("in use") != std::string::npos) {
        why = AlarmText(alarmtext::kStationFtpPortHeld, ", another program holds it");
    } else if (error.find("denied") != std::string::npos || error.find("not permitted") != std::string::npos) {
        why = AlarmText(alarmtext::kStationFtpPortDenied, ", this program is not allowed to open it");
    } else if (!error.empty()) {
        why = " (" + error + ")";
    }
    const std::string allow =
        port < 1024 ? AlarmText(alarmtext::kStationFtpPortAllow, ", or allow this program to open port %1", {number})
                    : std::string();
    return AlarmText(alarmtext::kStationFtpPort,
                     "Station link: the FTP server cannot open port %1%2. Transfers from the other station will not "
                     "arrive. To mend it, set the same free ftp_port above 1023 in StationLink.ini on both "
                     "stations%3.",
                     {number, why, allow});
}

StationLink::StationLink(IStationLinkHost& host, IStationRouteStore* routes, QObject* parent)
    : QObject(parent), host_(host), routes_(routes) {}

StationLink::~StationLink() { Stop(); }

void StationLink::TraceText(const std::string& text) const { platform::Trace("<StationLink> " + text); }

bool StationLink::Start(const StationLinkSettings& settings, const fs::path& workingFolder, bool replicationActive) {
    Stop();
    settings_ = settings;
    dataFolder_ = workingFolder / "Data";
    replicationActive_ = replicationActive;
    {
        // An upload cut off by a stop of the program left its partial file: no server is
        // writing one now.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ReceivedArchivesFolder(), ec)) {
            std::error_code removed;
            if (entry.path().filename().string().rfind(".upload-", 0) == 0) fs::remove(entry.path(), removed);
        }
        nextArrivalNumber_ = RenumberWaitingArchives(ReceivedArchivesFolder());
    }
    if (settings_.otherStation.size() < 7) {
        TraceText("No other station: FTP server and port " + std::to_string(settings_.queryPort) + " stay closed");
        return false;
    }
    if (settings_.defaultCredentials) {
        TraceText("FTP user name and password are the shipped defaults (StationLink.ini)");
        host_.ReportShippedPassword();
    }
    const auto trace = [](const std::string& text) { platform::Trace(text); };
    // Posts of these servers carry their generation: once they are stopped, what they
    // posted before is dropped.
    const int generation = ++serveGeneration_;

    // Every callback below runs on the server thread: what touches the program is posted.
    platform::FtpServer::Options ftpOptions;
    ftpOptions.user = settings_.ftpUser;
    ftpOptions.password = settings_.ftpPassword;
    ftpOptions.allowedClients = {settings_.otherStation};
    ftpOptions.maxUploadBytes = settings_.maxUploadBytes;
    // Five failed logins from the station's address within five minutes shut it out for
    // five minutes, the right password too: about 1 400 guesses a day at most.
    ftpOptions.lockoutFailures = 5;
    ftpOptions.lockoutSeconds = 300;
    // A poll writes at most this much of an upload (200 MB/s at a poll every 10 ms), so
    // a stop never waits long for the server thread.
    ftpOptions.readBudgetPerPoll = 2u * 1024 * 1024;
    ftp_ = std::make_unique<platform::FtpServer>(ftpOptions);
    ftp_->onTrace = trace;
    ftp_->onClientConnect = [this, generation] { ToGui(generation, [this] { FtpServer1ClientConnect(); }); };
    ftp_->onBuildFilePath = [this, generation](const std::string& name) {
        std::string path = FtpServer1BuildFilePath(name);
        if (!path.empty() && name == kTransferArchiveName)
            ToGui(generation, [this] { FtpServer1ArchiveUploadBegun(); });
        return path;
    };
    ftp_->onStorSessionClosed = [this, generation](const std::string& path) {
        ToGui(generation, [this, path] { FtpServer1StorSessionClosed(path); });
    };
    ftp_->onUploadRoom = [this](const std::string& name) { return FtpServer1UploadRoom(name); };
    ftp_->onUploadCheck = [this, generation](const std::string& file, const std::string& path) {
        std::string why = FtpServer1UploadCheck(file, path);
        if (!why.empty()) {
            TraceText("Received archive refused before it was taken: " + why);
            ToGui(generation, [this, why] { host_.ReportRefusedArchive(why); });
        }
        return why;
    };
    ftp_->onLockout = [this, generation](const std::string& address, int seconds) {
        TraceText("FTP logins from " + address + " refused for " + std::to_string(seconds) + " s");
        ToGui(generation, [this, address, seconds] { host_.ReportLoginLockout(address, seconds); });
    };
    ftp_->onClientDisconnect = [this, generation](int) { ToGui(generation, [this] { FtpServer1ClientDisconnect(); }); };
    bool ok = ftp_->Listen("0.0.0.0", settings_.ftpPort);
    if (!ok) {
        TraceText("FTP server: " + ftp_->LastError());
        host_.ShowStartFailure(FtpStartFailureText(settings_.ftpPort, ftp_->LastError()));
    }

    platform::QueryServer::Options queryOptions;
    queryOptions.allowedClients = {settings_.otherStation};
    queries_ = std::make_unique<platform::QueryServer>(queryOptions);
    queries_->onTrace = trace;
    queries_->onClientError = [this, generation](const std::string&, const std::string& error) {
        ToGui(generation, [this, error] { host_.ShowServiceWarning("TCP/IP error ServerSocket3!", error); });
    };
    queries_->onRequest = [this, generation](std::uint64_t client, const std::string&,
                                             const std::string& request) -> std::optional<std::string> {
        // A client waiting for its screen picture is answered that alone: whatever else it
        // sends meanwhile is dropped, so that no client makes the display grab for nothing.
        if (pictureAsked_.count(client) != 0) return std::nullopt;
        // Read and range-checked here: only a valid query reaches the program.
        std::string why;
        const std::optional<StationQuery> query = ParseStationQuery(request, why);
        if (!query) {
            TraceText("Query ignored: " + why);
            return std::nullopt;
        }
        if (IsPictureQuery(*query)) pictureAsked_.insert(client);
        ToGui(generation, [this, client, request] { QueryArrived(client, request); });
        return std::nullopt;
    };
    if (!queries_->Listen("0.0.0.0", settings_.queryPort)) {
        TraceText("Query server: " + queries_->LastError());
        ok = false;
    }
    ftpListening_ = ftp_->IsListening();
    queryListening_ = queries_->IsListening();
    ftpPort_ = ftp_->Port();
    queryPort_ = queries_->Port();
    if (ok) {
        TraceText("Listening for " + settings_.otherStation + ": FTP port " + std::to_string(FtpPort()) +
                  ", queries port " + std::to_string(QueryPort()));
    }
    {
        std::lock_guard lock(serveMutex_);
        serveStop_ = false;
        answers_.clear();
    }
    pictureAsked_.clear();
    pictureClients_.clear();
    serverThread_ = std::thread([this] { ServeSockets(); });
    return ok;
}

template <class Work>
void StationLink::ToGui(int generation, Work work) {
    // `this` outlives the server thread (Stop joins it); a post still queued when the
    // link is destroyed is dropped by Qt with it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, work = std::move(work)] {
            if (generation == serveGeneration_) work();
        },
        Qt::QueuedConnection);
}

void StationLink::ServeSockets() {
    // Sockets are non-blocking: a pass never waits for a client. Between passes the
    // thread sleeps 10 ms, or less when an answer is handed in or the link stops.
    constexpr auto kPassInterval = std::chrono::milliseconds(10);
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    for (;;) {
        {
            std::unique_lock lock(serveMutex_);
            serveWake_.wait_for(lock, kPassInterval, [this] { return serveStop_ || !answers_.empty(); });
            if (serveStop_) return;
            answers.swap(answers_);
        }
        try {
            for (auto& [client, answer] : answers) {
                if (client == kEveryWaitingClient) {
                    // Every waiting connection is answered, screen-picture askers too.
                    pictureAsked_.clear();
                    if (queries_->AnswerAll(answer) == 0) TraceText("Remote view picture dropped: no client waits");
                    continue;
                }
                pictureAsked_.erase(client);
                if (!queries_->Answer(client, std::move(answer))) TraceText("Answer dropped: its client left");
            }
            answers.clear();
            ftp_->Poll();
            queries_->Poll();
        } catch (const std::exception& e) {
            // A thread's border: a failure is traced and the next pass goes on.
            answers.clear();
            platform::Trace(std::string("<StationLink::ServeSockets> caught: ") + e.what());
        }
        ++servedPolls_;
    }
}

void StationLink::StopServing() {
    if (!serverThread_.joinable()) return;
    {
        std::lock_guard lock(serveMutex_);
        serveStop_ = true;
    }
    serveWake_.notify_all();
    serverThread_.join();
}

void StationLink::Stop() {
    // The worker works on files only; its result is dropped once the link is gone.
    JoinUnpackWorker();
    unpacking_ = false;
    // The archives still waiting stay on disk: the next start restores them.
    nextArchives_.clear();
    restoring_.clear();
    arrived_.clear();
    roomRetrySeconds_ = 0;
    roomNoticeGiven_ = false;
    ++unpackGeneration_;
    StopServing();
    ++serveGeneration_;
    if (upload_) upload_->Abort();
    upload_.reset();  // joins the worker
    waitingUpload_.clear();
    uploading_.clear();
    if (ftp_) ftp_->Close();
    ftp_.reset();
    if (queries_) queries_->Close();
    queries_.reset();
    ftpListening_ = queryListening_ = false;
    ftpPort_ = queryPort_ = 0;
    wsocket6_.reset();
    uploadWatchdog = 0;
    notifyWatchdog = 0;
}

bool StationLink::FtpListening() const { return ftpListening_; }
bool StationLink::QueryListening() const { return queryListening_; }
int StationLink::FtpPort() const { return ftpPort_; }
int StationLink::QueryPort() const { return queryPort_; }

void StationLink::Poll() {
    AnswerPictureQueries();
    if (wsocket6_) {
        const int state = static_cast<int>(wsocket6_->State());
        if (state != wsocket6State_) {
            wsocket6State_ = state;
            WSocket6ChangeState();
        }
        std::string line;
        while (wsocket6_ && wsocket6_->ReceiveLine(line) == platform::TcpLineClient::ReadResult::Line) {
        }
    }
}

void StationLink::QueryArrived(std::uint64_t client, const std::string& request) {
    std::string why;
    const std::optional<StationQuery> query = ParseStationQuery(request, why);
    if (query && IsPictureQuery(*query)) {
        // Taken by the next display tick, one picture for every client waiting.
        pictureClients_.push_back(client);
        return;
    }
    std::optional<std::string> answer = ServerSocket3ClientRead(request);
    if (!answer) return;
    {
        std::lock_guard lock(serveMutex_);
        answers_.emplace_back(client, std::move(*answer));
    }
    serveWake_.notify_all();
}

void StationLink::AnswerPictureQueries() {
    if (pictureClients_.empty()) return;
    const std::string answer = PictureAnswer();
    {
        std::lock_guard lock(serveMutex_);
        for (std::uint64_t client : pictureClients_) answers_.emplace_back(client, answer);
    }
    pictureClients_.clear();
    serveWake_.notify_all();
}

std::string StationLink::PictureAnswer() {
    std::string jpeg;
    if (!host_.GrabScreenJpeg(jpeg)) return std::string();  // nothing sent, connection dropped
    return "$SCDMP," + std::to_string(jpeg.size()) + "\r\n" + jpeg;
}

void StationLink::ServeRemoteView(const std::string& jpeg) {
    if (!jpeg.empty()) {
        {
            std::lock_guard lock(serveMutex_);
            answers_.emplace_back(kEveryWaitingClient, jpeg);
        }
        serveWake_.notify_all();
    }
    remoteRequestCountdown = 0;
    host_.ShowRemoteRequestIndicator(false);
}

void StationLink::OneSecondTick() {
    if (uploadWatchdog > 0 && --uploadWatchdog == 0) {
        TraceText("Upload to the other station timed out");
        if (upload_) upload_->Abort();
        host_.ShowTransferFailure();
        UploadFailed("no answer in time");
    }
    if (notifyWatchdog > 0 && --notifyWatchdog == 0 && wsocket6_) {
        wsocket6_->Close();
        wsocket6_.reset();
        wsocket6State_ = 0;
    }
    if (roomRetrySeconds_ > 0 && --roomRetrySeconds_ == 0 && !unpacking_ && !nextArchives_.empty()) {
        // Tried again: one still without room sets the wait anew, without a new notice.
        const fs::path next = nextArchives_.front();
        nextArchives_.pop_front();
        UnpackOnWorker(next);
    }
    if (remoteRequestCountdown > 0 && --remoteRequestCountdown == 0) {
        host_.ShowRemoteRequestIndicator(false);
        // No picture was served: the colours are one for all views, so ours come back
        // here, or our own chart would stay in the other station's colours.
        if (serverColourScheme_ != host_.OwnColourScheme()) host_.SetServerColourScheme(host_.OwnColourScheme());
    }
}

void StationLink::FtpServer1ClientConnect() { archiveReceived = false; }

std::string StationLink::FtpServer1BuildFilePath(const std::string& name) const {
    if (!platform::FtpServer::IsPlainFileName(name)) return {};
    // Each archive under a name of its own: one sent while the last is restored, or
    // before its sender's connection ended, does not overwrite it.
    if (name == kTransferArchiveName)
        return (ReceivedArchivesFolder() / ReceivedArchiveName(nextArrivalNumber_++)).string();
    return (dataFolder_ / ("Received" + name)).string();
}

std::string StationLink::FtpServer1UploadCheck(const std::string& file, const std::string& path) const {
    if (fs::path(path).parent_path() != ReceivedArchivesFolder()) return {};
    // An archive the disks could not take even empty is refused now, before its 226: the
    // other station keeps it. Every other archive is taken, and checked whole later.
    std::string why;
    std::uint64_t declared = 0;
    if (!CheckTransferArchive(file, why, TransferArchiveLimits{}, &declared)) return {};
    std::string roomWhy;
    if (host_.RoomForArchive(declared, roomWhy) != ArchiveRoom::NeverFits) return {};
    return roomWhy;
}

void StationLink::FtpServer1ArchiveUploadBegun() {
    if (replicationActive_ && !wsocket6_ && !settings_.otherStation.empty()) {
        // Tells the other station its archive arrived; nothing is sent on the connection.
        wsocket6_ = std::make_unique<platform::TcpLineClient>();
        wsocket6State_ = 0;
        if (!wsocket6_->Connect(settings_.otherStation, kStationQueryPort)) {
            wsocket6_.reset();
            notifyWatchdog = 0;
        }
    }
}

std::uint64_t StationLink::FtpServer1UploadRoom(const std::string& name) const {
    if (name == kTransferArchiveName) {
        // Archives waiting for their restore are kept, so their room is bounded too: a
        // few of the largest the other station may send.
        const std::uint64_t cap = kWaitingArchivesCap * settings_.maxUploadBytes;
        std::uint64_t waiting = 0;
        for (const WaitingArchive& w : WaitingArchives(ReceivedArchivesFolder())) {
            std::error_code sizeError;
            const std::uintmax_t size = fs::file_size(w.path, sizeError);
            if (!sizeError) waiting += size;
        }
        if (waiting >= cap) {
            TraceText("Received archives waiting take " + std::to_string(waiting >> 20) + " MB: no room for another");
            return 0;
        }
        return std::min(settings_.maxUploadBytes, cap - waiting);
    }
    std::uint64_t used = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dataFolder_, ec)) {
        if (entry.path().filename().string().rfind("Received", 0) != 0) continue;
        std::error_code sizeError;
        const std::uintmax_t size = entry.file_size(sizeError);
        if (!sizeError) used += size;
    }
    if (used >= settings_.maxReceivedBytes) {
        TraceText("Received files take " + std::to_string(used >> 20) + " MB: no room for " + name);
        return 0;
    }
    return settings_.maxReceivedBytes - used;
}

void StationLink::FtpServer1StorSessionClosed(const std::string& path) {
    host_.ClearBackupCommAlarm();
    // Only a complete upload of the archive is restored: a cut-off one was never renamed.
    const fs::path file(path);
    if (file.parent_path() == ReceivedArchivesFolder() && ReceivedArchiveDigits(file.filename().string())) {
        archiveReceived = true;
        transferPath = path;
        arrived_.push_back(file);
    }
}

void StationLink::FtpServer1ClientDisconnect() {
    // Every archive received whole goes to the restore, whichever connection ends: one
    // client connecting meanwhile does not make an earlier archive wait for a restart.
    archiveReceived = false;
    std::vector<fs::path> arrived;
    arrived.swap(arrived_);
    for (const fs::path& archive : arrived) RestoreReceivedArchive(archive);
}

void StationLink::RestoreReceivedArchive(const fs::path& archive) {
    if (archive == restoring_ || std::find(nextArchives_.begin(), nextArchives_.end(), archive) != nextArchives_.end())
        return;
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) {
        TraceText("Received archive " + archive.string() + " is gone: restored already");
        return;
    }
    if (unpacking_ || roomRetrySeconds_ > 0) {
        nextArchives_.push_back(archive);
        return;
    }
    UnpackOnWorker(archive);
}

void StationLink::RestoreWaitingArchives() {
    for (const WaitingArchive& w : WaitingArchives(ReceivedArchivesFolder())) {
        TraceText("Received archive " + w.path.filename().string() + " was not restored: it is restored now");
        std::erase(arrived_, w.path);
        RestoreReceivedArchive(w.path);
    }
}

void StationLink::JoinUnpackWorker() {
    if (unpackWorker_.joinable()) unpackWorker_.join();
}

void StationLink::UnpackOnWorker(const fs::path& archive) {
    JoinUnpackWorker();
    unpacking_ = true;
    restoring_ = archive;
    QPointer<StationLink> self(this);
    IStationLinkHost* host = &host_;
    const int generation = unpackGeneration_;
    unpackWorker_ = std::thread([self, host, archive, generation] {
        std::string why;
        bool ok = false;
        bool noRoom = false;
        try {
            // The archive is held to the transfer limits, whatever the disk: one over them
            // is refused for good, and so is one the disks could not take even empty (the
            // queue goes on behind it). One the disks have no room for now waits until
            // they have.
            std::uint64_t declared = 0;
            ok = CheckTransferArchive(archive, why, TransferArchiveLimits{}, &declared);
            std::string roomWhy;
            const ArchiveRoom room = ok ? host->RoomForArchive(declared, roomWhy) : ArchiveRoom::Fits;
            if (room == ArchiveRoom::NeverFits) {
                ok = false;
                why = roomWhy;
            } else if (room == ArchiveRoom::WaitsForRoom) {
                ok = false;
                noRoom = true;
                why = roomWhy;
            } else if (ok) {
                ok = host->UnpackTransferArchive(archive, why);
                // The disk filled while it was unpacked.
                if (!ok && host->RoomForArchive(declared, roomWhy) != ArchiveRoom::Fits) {
                    noRoom = true;
                    why = roomWhy;
                }
            }
        } catch (const std::exception& e) {
            why = AlarmText(alarmtext::kUnexpectedError, "unexpected error: %1", {e.what()});
            platform::Trace("<StationLink::UnpackOnWorker> " + why);
        }
        // The store writes belong to the GUI thread; dropped once the link is gone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, archive, ok, noRoom, why, generation] {
                if (self) self->ArchiveUnpacked(generation, archive, ok, noRoom, why);
            },
            Qt::QueuedConnection);
    });
}

void StationLink::ArchiveUnpacked(int generation, const fs::path& archive, bool ok, bool noRoom,
                                  const std::string& why) {
    if (generation != unpackGeneration_) return;
    JoinUnpackWorker();
    if (noRoom) {
        WaitForRoom(archive, why);
        return;
    }
    if (!ok) {
        TraceText("Received archive not restored: " + why);
        host_.ReportRefusedArchive(why);
        ArchiveRestored(generation, RestoreEnd::NotRestored);
        return;
    }
    // The unpacked data is read until the restore ends: the next archive waits for it.
    QPointer<StationLink> self(this);
    host_.RestoreTransferArchive(archive, [self, generation](RestoreEnd end) {
        if (self) self->ArchiveRestored(generation, end);
    });
}

void StationLink::WaitForRoom(const fs::path& archive, const std::string& why) {
    // Kept in the queue, first again, with those after it waiting behind it: they are
    // restored in the order they came once the disk has room. Traced once per wait.
    if (!roomNoticeGiven_) TraceText("Received archive " + archive.filename().string() + " waits: " + why);
    unpacking_ = false;
    restoring_.clear();
    nextArchives_.push_front(archive);
    if (!roomNoticeGiven_) host_.ReportArchiveWaitsForRoom(archive.filename().string());
    roomNoticeGiven_ = true;
    roomRetrySeconds_ = kRoomRetrySeconds;
}

void StationLink::ArchiveRestored(int generation, RestoreEnd end) {
    if (generation != unpackGeneration_) return;
    if (end == RestoreEnd::NoRoom) {
        // Nothing of it was kept: it waits like one that never started. (A copy: the
        // wait clears the archive being restored.)
        const fs::path archive = restoring_;
        WaitForRoom(archive, "the store's disk filled while it was restored");
        return;
    }
    roomNoticeGiven_ = false;
    unpacking_ = false;
    ++archivesHandled_;
    if (end != RestoreEnd::Restored) TraceText("Received archive could not be restored");
    // Its restore has ended (a refused one is listed): it is not redone.
    const fs::path done = std::exchange(restoring_, fs::path());
    if (done.parent_path() == ReceivedArchivesFolder()) {
        std::error_code ec;
        if (!fs::remove(done, ec) && ec) TraceText("Restored archive cannot be removed: " + done.string());
    }
    host_.RequestOverlayRedraw();
    if (!nextArchives_.empty()) {
        const fs::path next = nextArchives_.front();
        nextArchives_.pop_front();
        UnpackOnWorker(next);
    }
}

bool StationLink::UploadWorkerRunning() const { return upload_ != nullptr && upload_->Running(); }

bool StationLink::StartStationTransfer(const fs::path& archive) {
    if (settings_.otherStation.size() < 7 || uploadWatchdog > 0) return false;
    if (upload_ && upload_->Running()) {
        // The last upload was delivered (its watchdog is down) and its worker is closing
        // the connection: this one follows when the worker reports that it has ended.
        waitingUpload_ = archive;
        uploading_ = archive;
        uploadWatchdog = 60;
        return true;
    }
    return BeginUpload(archive);
}

bool StationLink::BeginUpload(const fs::path& archive) {
    if (!upload_) upload_ = std::make_unique<platform::FtpUpload>();
    platform::FtpUpload::Request request;
    request.host = settings_.otherStation;
    request.port = settings_.ftpPort;
    request.user = settings_.ftpUser;
    request.password = settings_.ftpPassword;
    request.localFile = archive.string();
    request.remoteName = archive.filename().string();
    QPointer<StationLink> self(this);
    const std::uint64_t serial = ++uploadSerial_;
    const bool started = upload_->Start(request, [self, serial](const platform::FtpUpload::Event& event) {
        // On the worker thread: hand over to the GUI thread; dropped once the link is gone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, event, serial] {
                if (!self) return;
                // What an upload given up and since followed by another says last (the
                // end of its aborted worker, handed over late) concerns that upload alone:
                // it must not end the one under way.
                if (serial != self->uploadSerial_ && self->waitingUpload_.empty()) return;
                if (event.kind == platform::FtpUpload::Event::Kind::Reply) {
                    self->FtpClient1RequestDone(event.code, false, event.text);
                    return;
                }
                if (!self->waitingUpload_.empty()) {
                    // The next upload waited for this worker; whatever it says now
                    // concerns an upload already delivered.
                    const fs::path next = std::exchange(self->waitingUpload_, fs::path());
                    if (self->uploadWatchdog > 0 && !self->BeginUpload(next)) {
                        self->uploadWatchdog = 0;
                        self->TraceText("Upload could not be started: " + next.filename().string());
                        self->host_.ShowTransferFailure();
                        self->UploadFailed("the upload could not be started");
                    }
                    return;
                }
                if (event.error) self->FtpClient1RequestDone(0, true, event.text);
            },
            Qt::QueuedConnection);
    });
    if (!started) return false;
    uploading_ = archive;
    uploadRefusal_.clear();
    // Set at once, so a second start within the same second is refused.
    uploadWatchdog = 60;
    return true;
}

void StationLink::UploadFailed(const std::string& why) {
    if (uploading_.empty()) return;
    const fs::path file = std::exchange(uploading_, fs::path());
    TraceText("Not taken by the other station: " + file.filename().string() + " (" + why + ")");
    if (!uploadRefusal_.empty())
        host_.UploadRefused(file, std::exchange(uploadRefusal_, std::string()));
    else
        host_.UploadNotDelivered(file);
}

void StationLink::FtpClient1RequestDone(int code, bool error, const std::string& text) {
    if (error) {
        if (uploadWatchdog == 0) return;
        uploadWatchdog = 0;
        TraceText("Upload failed: " + text);
        host_.ShowServiceWarning("FTP", text);
        if (upload_) upload_->Abort();
        UploadFailed(text);
        return;
    }
    switch (code) {
        case 220:
            uploadWatchdog = 60;
            break;
        case 452:
        case 552:
            // The other station refused the file for room: its reason is said with the
            // failure that follows.
            if (uploadWatchdog > 0) uploadRefusal_ = text;
            break;
        case 226:
            if (uploadWatchdog > 0) TraceText("Transfer archive delivered to the other station");
            uploadWatchdog = 0;
            if (!uploading_.empty()) host_.UploadDelivered(std::exchange(uploading_, fs::path()));
            break;
        default:
            break;  // login and transfer replies are handled by the client itself
    }
}

void StationLink::WSocket6ChangeState() { notifyWatchdog = 60; }

bool StationLink::SendNotify(const std::string& line) { return wsocket6_ && wsocket6_->SendText(line); }

std::optional<std::string> StationLink::ServerSocket3ClientRead(const std::string& request) {
    std::string why;
    const std::optional<StationQuery> query = ParseStationQuery(request, why);
    if (!query) {
        TraceText("Query ignored: " + why);
        return std::nullopt;
    }
    if (IsPictureQuery(*query)) return PictureAnswer();
    if (query->letter == 'Z' && query->number == 8) {
        if (!replicationActive_ || routes_ == nullptr) return std::nullopt;
        int colour = 0;
        if (!routes_->ReadRouteColour(query->routeId, colour)) return std::nullopt;
        if (colour == kRouteColourChanged) colour = kRouteColourInStep;
        if (!routes_->RewriteRoute(query->routeId, colour))
            TraceText("Route " + std::to_string(query->routeId) + " could not be written back");
        return std::nullopt;
    }
    RunViewQuery(*query);
    return std::nullopt;
}

void StationLink::RunViewQuery(const StationQuery& q) {
    const bool z1 = q.letter == 'Z' && q.number == 1;
    if (z1) serverColourScheme_ = q.colourScheme;
    remoteRequestCountdown = 10;
    host_.ShowRemoteRequestIndicator(true);
    host_.BeginServerUpdate();
    // Sized inside the update: a picture of the new size with the old scale and colours
    // would be the one the other station gets.
    if (z1) host_.SetServerViewSize(q.width, q.height);
    if (serverColourScheme_ != host_.OwnColourScheme()) host_.SetServerColourScheme(serverColourScheme_);
    if (q.letter == 'Q') {
        double lat = q.latitude, lon = q.longitude;
        bool known = true;
        if (q.mode == 0) known = host_.OwnShipPosition(lat, lon);
        if (q.mode == 1) known = host_.MainViewCentre(lat, lon);
        if (known) host_.CentreServerView(lat, lon);
    } else if (z1) {
        host_.SetServerPresentation(q.presentation == 1);
        host_.SetServerScale(q.scale);
        host_.SetServerRotation(q.rotation);
    } else if (q.number == 2) {
        host_.ApplyServerDisplaySettings(q);
    } else if (q.number == 3) {
        host_.CentreServerViewOnPixel(q.x, q.y);
        if (q.setScale > 0) host_.SetServerScale(q.scale);
    }
    host_.EndServerUpdate();
}
