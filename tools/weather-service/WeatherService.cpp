// weather-service: a local stand-in for the weather service that the weather download
// engine talks to (see platform/weatherdl/WeatherServiceLink.h for the protocol). It
// listens on 127.0.0.1 only.
//   weather-service [--port N] [--delay MS] [--fault KIND]
//   weather-service --reply REQUEST DIR
// --port 0 picks a free port; the first line printed is "listening on PORT".
// --delay is the time of one progress step (five steps from state 1 to 100 percent).
// --fault: no-percentage (reports carry no Percentage), foreign-id (data reports name
// another request), unreadable-report, failing-fetch (the files cannot be fetched),
// dotdot-name (a delivered name with ".."), many-files (a data request's list names 5000
// more files than it delivers), trickle (a data request's files are sent a byte every
// 0.25 s, never stalling long enough for a low-speed limit), many-trickles (a data
// request lists 200 files, the added ones of a few bytes each sent at that pace: every
// file within its own deadline, all of them together taking half an hour).
// A subscription delivers a global model ("GFS": pressure, temperature, wind; periods 1
// to 7 days, steps 3, 6 and 12 hours) and the cyclone product (10). A data request
// delivers a GRIB file of moving weather over the requested area, period and steps (a
// low crossing the area; see MakeGrib), and a cyclone file with a track inside the area,
// named from the request's send time and model. A data request's files are made on a
// worker thread, so that the service answers at once meanwhile (a report asked for
// while they are made stays below 100 percent). The documents are UTF-16LE files, as
// the real service's are. A data request from an identity that never subscribed gets a
// report with Error. Requests are kept by id while the service runs.
// --reply REQUEST DIR answers an e-mailed request file: the reply files "*.jwp" of the
// e-mail transport (platform/weatherdl/ReplyFiles.h) are written into DIR, cut at the
// attachment size the request names; their paths are printed, one a line.
#include <eccodes.h>
#include <csignal>

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/weatherdl/ReplyFiles.h"
#include "platform/win/AtomicFile.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kModelProduct = 1;
constexpr std::int32_t kCycloneProduct = 10;
constexpr const char* kModelName = "GFS";
constexpr const char* kCycloneName = "Cyclones";

struct Options {
    int port = 18047;
    int delayMs = 200;
    std::string fault;
};

struct Stored {
    bool data = false;
    std::string systemId;
    WeatherRequest request;  // data requests
    std::chrono::steady_clock::time_point started;
    bool cancelled = false;
    bool refused = false;                                           // never subscribed
    std::map<std::string, std::string> files;                       // delivered name -> bytes, made once at 100 %
    std::shared_future<std::map<std::string, std::string>> making;  // a data request's files
};

// A document as the real service's files are: UTF-16LE after the mark FF FE, as its
// declaration says.
std::string Utf16LeFile(const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : QString::fromStdString(utf8).toStdU16String()) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::string SubscriptionDocument() {
    std::string doc = std::string(kWeatherXmlDeclaration) + "\n";
    doc += "<Saved_Weather_Download_Subscription xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    doc += "<Weather_Subscription>\n";
    doc += "<Product Description=\"Global forecast model\" Name=\"" + std::string(kModelName) +
           "\" Scheduled=\"1\" Valid=\"73051.0\" id=\"1\">\n";
    doc += "<Coverage Area=\"64800\" Name=\"World\" GUID=\"{6E1B37A0-2B7C-4C1E-9E0D-1F2A3B4C5D01}\"/>\n";
    doc += "<Object Description=\"Air pressure\" HeaderWeight=\"200\" Name=\"Pressure\" Weight=\"2.5\" id=\"1\"/>\n";
    doc +=
        "<Object Description=\"Air temperature\" HeaderWeight=\"200\" Name=\"Temperature\" Weight=\"2.5\" id=\"3\"/>\n";
    doc += "<Object Description=\"Wind\" HeaderWeight=\"200\" Name=\"Wind\" Weight=\"5\" id=\"4\"/>\n";
    for (int step : {3, 6, 12}) doc += "<TimeStep Value=\"" + std::to_string(step) + "\"/>\n";
    for (int days = 1; days <= 7; ++days) doc += "<Period Value=\"" + std::to_string(days) + "\"/>\n";
    doc += "</Product>\n";
    doc += "<Product Description=\"Tropical cyclones\" Name=\"" + std::string(kCycloneName) +
           "\" Scheduled=\"1\" Valid=\"73051.0\" id=\"10\">\n";
    doc += "<Coverage Area=\"64800\" Name=\"World\" GUID=\"{6E1B37A0-2B7C-4C1E-9E0D-1F2A3B4C5D02}\"/>\n";
    doc +=
        "<Object Description=\"Tropical cyclone tracks\" HeaderWeight=\"50\" Name=\"Cyclones\" Weight=\"0\" "
        "id=\"13\"/>\n";
    doc += "<TimeStep Value=\"6\"/>\n";
    for (int days = 1; days <= 7; ++days) doc += "<Period Value=\"" + std::to_string(days) + "\"/>\n";
    doc += "</Product>\n</Weather_Subscription>\n</Saved_Weather_Download_Subscription>\n";
    return doc;
}

// A local date-time (days since 30 December 1899) as "YYYY-MM-DD hh-mm-ss".
std::string Stamp(double localDays) {
    const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                            .addMSecs(static_cast<qint64>(std::llround(localDays * 86400.0)) * 1000);
    return t.toString("yyyy-MM-dd hh-mm-ss").toStdString();
}

// The UTC time of a local date-time of this machine.
QDateTime LocalToUtc(double localDays) {
    const QDateTime naive = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                .addMSecs(static_cast<qint64>(std::llround(localDays * 86400.0)) * 1000);
    return QDateTime(naive.date(), naive.time(), Qt::LocalTime).toUTC();
}

// One low crosses the requested area during the period at kLowSpeedKn: about 985 hPa at
// its centre and 1020 hPa far from it. The wind follows the pressure gradient round it
// (anticlockwise in the north, clockwise in the south) with kInflowDeg turned in towards
// the centre; the 2 m temperature falls towards the poles and has a daily cycle. All of
// it is a function of the request alone: the same request gives the same file.

constexpr double kFarPressureHpa = 1020.0;
constexpr double kLowDepthHpa = 35.0;
constexpr double kLowRadiusNm = 300.0;  // e-folding distance of the pressure dip
constexpr double kLowSpeedKn = 15.0;
constexpr double kLowCourseDeg = 70.0;  // true, towards
constexpr double kInflowDeg = 15.0;
constexpr double kWindPerGradient = 180.0;  // m/s per hPa/NM: about 18 m/s at the strongest
constexpr double kPi = 3.14159265358979323846;

struct Area {
    double north = 0, south = 0, west = 0, east = 0;  // degrees; east above west
};

struct Position {
    double lat = 0, lon = 0;  // degrees
};

// The low's centre `hours` after the start: it passes the area's centre half-way.
Position LowCentre(const Area& a, double hours, double periodHours) {
    const double midLat = (a.north + a.south) / 2.0, midLon = (a.west + a.east) / 2.0;
    const double nm = (hours - periodHours / 2.0) * kLowSpeedKn;
    const double course = kLowCourseDeg * kPi / 180.0;
    return {midLat + nm * std::cos(course) / 60.0,
            midLon + nm * std::sin(course) / (60.0 * std::cos(midLat * kPi / 180.0))};
}

struct Sample {
    double pressurePa = 0, u = 0, v = 0, temperatureK = 0;  // u east, v north (m/s)
};

Sample WeatherAt(double lat, double lon, const Position& low, const QDateTime& when) {
    Sample s;
    // Flat-earth offsets from the low in nautical miles (east, north): the low is small.
    const double east = (lon - low.lon) * 60.0 * std::cos(lat * kPi / 180.0);
    const double north = (lat - low.lat) * 60.0;
    const double r = std::hypot(east, north);
    const double dip = kLowDepthHpa * std::exp(-(r * r) / (kLowRadiusNm * kLowRadiusNm));
    s.pressurePa = (kFarPressureHpa - dip) * 100.0;
    const double gradient = dip * 2.0 * r / (kLowRadiusNm * kLowRadiusNm);  // hPa per NM
    if (r > 1e-6) {
        const double ox = east / r, oy = north / r;  // outward from the low
        // Round the low: a quarter turn from outward, anticlockwise in the north.
        const bool northern = low.lat >= 0.0;
        const double tx = northern ? -oy : oy;
        const double ty = northern ? ox : -ox;
        const double in = kInflowDeg * kPi / 180.0;
        const double speed = kWindPerGradient * gradient;
        s.u = speed * (std::cos(in) * tx - std::sin(in) * ox);
        s.v = speed * (std::cos(in) * ty - std::sin(in) * oy);
    }
    const double localHour = when.time().hour() + when.time().minute() / 60.0 + lon / 15.0;
    s.temperatureK = 303.15 - 0.6 * std::abs(lat) + 4.0 * std::cos(2.0 * kPi * (localHour - 15.0) / 24.0);
    return s;
}

// GRIB: the wanted fields on a grid over the area (0.25 degrees, 0.5 over a large one),
// from `start` (UTC, whole hours) at every step over the period: pressure at mean sea
// level, the wind 10 m and the temperature 2 m above the ground.
bool MakeGrib(const WeatherRequestProduct& p, const QDateTime& start, std::string& out) {
    const int stepHours = std::max(1, p.TimeStep), periodHours = std::max(1, p.Period) * 24;
    Area a{std::max(p.North, p.South), std::min(p.North, p.South), p.West, p.East};
    if (a.east <= a.west) a.east += 360.0;
    a.north = std::min(a.north, 89.0);
    a.south = std::max(a.south, -89.0);
    const double step = (a.north - a.south > 10.0 || a.east - a.west > 10.0) ? 0.5 : 0.25;
    const long ni = static_cast<long>(std::floor((a.east - a.west) / step + 1e-9)) + 1;
    const long nj = static_cast<long>(std::floor((a.north - a.south) / step + 1e-9)) + 1;
    if (ni < 2 || nj < 2) return false;
    const double firstLon = a.west < 0.0 ? a.west + 360.0 : a.west;
    const double lastLon = std::fmod(firstLon + (ni - 1) * step, 360.0);

    enum class Kind { Pressure, Temperature, WindU, WindV };
    struct Field {
        Kind kind;
        const char* shortName;
        const char* typeOfLevel;
        long level;
    };
    std::vector<Field> fields;
    const std::set<std::int32_t> wanted(p.Parameters.begin(), p.Parameters.end());
    if (wanted.count(1) || wanted.empty()) fields.push_back({Kind::Pressure, "prmsl", "meanSea", 0});
    if (wanted.count(3)) fields.push_back({Kind::Temperature, "2t", "heightAboveGround", 2});
    if (wanted.count(4)) {
        fields.push_back({Kind::WindU, "10u", "heightAboveGround", 10});
        fields.push_back({Kind::WindV, "10v", "heightAboveGround", 10});
    }
    const long date = start.date().year() * 10000 + start.date().month() * 100 + start.date().day();
    const long time = start.time().hour() * 100;
    std::vector<double> values(static_cast<std::size_t>(ni * nj));
    for (int hours = 0; hours <= periodHours; hours += stepHours) {
        const Position low = LowCentre(a, hours, periodHours);
        const QDateTime when = start.addSecs(static_cast<qint64>(hours) * 3600);
        for (const Field& f : fields) {
            for (long j = 0; j < nj; ++j) {
                for (long i = 0; i < ni; ++i) {
                    const Sample s = WeatherAt(a.north - j * step, a.west + i * step, low, when);
                    double& value = values[static_cast<std::size_t>(j * ni + i)];
                    switch (f.kind) {
                        case Kind::Pressure:
                            value = s.pressurePa;
                            break;
                        case Kind::Temperature:
                            value = s.temperatureK;
                            break;
                        case Kind::WindU:
                            value = s.u;
                            break;
                        case Kind::WindV:
                            value = s.v;
                            break;
                    }
                }
            }
            codes_handle* h = codes_grib_handle_new_from_samples(nullptr, "regular_ll_sfc_grib2");
            if (!h) return false;
            const auto text = [h](const char* key, const char* value) {
                size_t len = std::strlen(value);
                return codes_set_string(h, key, value, &len) == 0;
            };
            bool ok = text("typeOfLevel", f.typeOfLevel) && codes_set_long(h, "level", f.level) == 0;
            ok = ok && text("shortName", f.shortName);
            // The short name can bring a level type of its own: the wanted one again.
            ok = ok && text("typeOfLevel", f.typeOfLevel) && codes_set_long(h, "level", f.level) == 0;
            ok = ok && codes_set_long(h, "Ni", ni) == 0 && codes_set_long(h, "Nj", nj) == 0;
            ok = ok && codes_set_long(h, "jScansPositively", 0) == 0;
            ok = ok && codes_set_double(h, "latitudeOfFirstGridPointInDegrees", a.north) == 0;
            ok = ok && codes_set_double(h, "longitudeOfFirstGridPointInDegrees", firstLon) == 0;
            ok = ok && codes_set_double(h, "latitudeOfLastGridPointInDegrees", a.north - (nj - 1) * step) == 0;
            ok = ok && codes_set_double(h, "longitudeOfLastGridPointInDegrees", lastLon) == 0;
            ok = ok && codes_set_double(h, "iDirectionIncrementInDegrees", step) == 0;
            ok = ok && codes_set_double(h, "jDirectionIncrementInDegrees", step) == 0;
            ok = ok && codes_set_long(h, "dataDate", date) == 0 && codes_set_long(h, "dataTime", time) == 0;
            ok = ok && codes_set_long(h, "indicatorOfUnitOfTimeRange", 1) == 0;
            ok = ok && codes_set_long(h, "forecastTime", hours) == 0;
            ok = ok && codes_set_long(h, "bitsPerValue", 16) == 0;
            ok = ok && codes_set_double_array(h, "values", values.data(), values.size()) == 0;
            const void* message = nullptr;
            size_t size = 0;
            ok = ok && codes_get_message(h, &message, &size) == 0;
            if (ok) out.append(static_cast<const char*>(message), size);
            codes_handle_delete(h);
            if (!ok) return false;
        }
    }
    return true;
}

// A cyclone track inside the area the request covers, a day between its points, moving
// west-north-west across it. A cyclone product is asked for the whole world: its track is
// placed in the model's area of the same request when there is one (the area the officer
// chose), so that the storm lies where the chart shows the forecast.
std::string CycloneFile(const QDateTime& start, const WeatherRequestProduct& cyclone,
                        const WeatherRequestProduct* model) {
    const WeatherRequestProduct& area = model != nullptr ? *model : cyclone;
    auto at = [&](int hours) { return start.addSecs(hours * 3600).toString("yyyy-MM-ddThh:mm:ssZ").toStdString(); };
    auto number = [](double v) { return QString::number(v, 'f', 1).toStdString(); };
    const double north = std::clamp(std::max(area.North, area.South), -80.0, 80.0);
    const double south = std::clamp(std::min(area.North, area.South), -80.0, 80.0);
    double width = area.East - area.West;  // an area across the date line has its east below its west
    if (width <= 0.0) width += 360.0;
    auto lat = [&](double part) { return south + (north - south) * part; };
    auto lon = [&](double part) { return std::remainder(area.West + width * part, 360.0); };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cyclones>\n"
           "  <cyclone name=\"ALPHA\" wmoHeader=\"WTNT31 KNHC\" category=\"2\">\n"
           "    <point observation=\"3\" time=\"" +
           at(0) + "\" lat=\"" + number(lat(0.4)) + "\" lon=\"" + number(lon(0.65)) +
           "\" course=\"280\" speed=\"8\" wind=\"45\" gust=\"55\"/>\n"
           "    <point observation=\"2\" time=\"" +
           at(24) + "\" lat=\"" + number(lat(0.5)) + "\" lon=\"" + number(lon(0.35)) +
           "\" course=\"285\" speed=\"9\" wind=\"50\" gust=\"62\"/>\n"
           "  </cyclone>\n</cyclones>\n";
}

class Service : public QObject {
public:
    explicit Service(Options options) : options_(std::move(options)) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Answers a saved e-mail request file with its reply files in `folder`.
    int Reply(const fs::path& requestFile, const fs::path& folder) {
        std::string bytes, text;
        weatherdl::MailRequestHeader header;
        if (!platform::ReadWholeFile(requestFile, bytes) || !weatherdl::ParseMailRequest(bytes, header, text)) {
            std::fprintf(stderr, "weather-service: %s is no request file\n", requestFile.c_str());
            return 1;
        }
        Stored r;
        r.systemId = header.systemId;
        std::string report;
        if (text.find("DORO_Requests") != std::string::npos) {
            if (!ParseDataRequestXml(r.request, text) || r.request.Id.empty()) {
                std::fprintf(stderr, "weather-service: the data request cannot be read\n");
                return 1;
            }
            r.data = true;
        } else {
            WeatherSubRequest s;
            if (!ParseSubscriptionRequestXml(s, text)) {
                std::fprintf(stderr, "weather-service: the subscription request cannot be read\n");
                return 1;
            }
        }
        MakeFiles(r);
        report = Report(header.requestId, r, 100);
        std::vector<weatherdl::DeliveredFile> files(r.files.begin(), r.files.end());
        std::vector<fs::path> written;
        std::string error;
        const std::string stem = requestFile.stem().string().empty() ? "Reply" : requestFile.stem().string();
        if (!weatherdl::WriteReplyFiles(folder, stem, header.requestId, report, files, header.attachmentKb, &written,
                                        &error)) {
            std::fprintf(stderr, "weather-service: %s\n", error.c_str());
            return 1;
        }
        for (const fs::path& p : written) std::printf("%s\n", p.c_str());
        return 0;
    }

    bool Listen() {
        if (!server_.listen(QHostAddress::LocalHost, static_cast<quint16>(options_.port))) return false;
        std::printf("listening on %u\n", static_cast<unsigned>(server_.serverPort()));
        std::fflush(stdout);
        return true;
    }

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool trickle = false;  // the body a byte at a time
    };

    // Four bytes a second: slow, yet never a pause near the shortest time-out a client can
    // be given (one second), even when a busy machine delays a byte. A byte every 0.9 s
    // left a tenth of a second, and a late byte read as a stall.
    static constexpr int kTrickleMs = 250;
    // The fault many-trickles: the files listed, and the bytes of each added one (9 s each).
    static constexpr std::size_t kManyTrickles = 200;
    static constexpr std::size_t kTrickledBytes = 36;
    static std::string TrickledName(std::size_t k) { return "trickled-" + std::to_string(k) + ".grb"; }

    // Sends a body a byte every kTrickleMs; the timer goes with the socket.
    static void Trickle(QTcpSocket* socket, std::string body) {
        auto* timer = new QTimer(socket);
        auto left = std::make_shared<std::string>(std::move(body));
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, left] {
            if (left->empty() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(left->data(), 1);
            left->erase(0, 1);
        });
        timer->setTimerType(Qt::PreciseTimer);
        timer->start(kTrickleMs);
    }

    void OnData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > 65536) socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        qsizetype length = 0;
        std::map<std::string, std::string> headers;
        for (int k = 1; k < lines.size(); ++k) {
            const QByteArray line = lines[k].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            const std::string name = line.left(colon).trimmed().toLower().toStdString();
            headers[name] = line.mid(colon + 1).trimmed().toStdString();
            if (name == "content-length") length = line.mid(colon + 1).trimmed().toLongLong();
        }
        if (length < 0 || length > (64 << 20)) {
            socket->abort();
            return;
        }
        if (buffer.size() < headerEnd + 4 + length) return;
        const QList<QByteArray> first = lines[0].trimmed().split(' ');
        const std::string body = buffer.mid(headerEnd + 4, length).toStdString();
        buffers_.remove(socket);
        Answer answer;
        if (first.size() >= 2)
            answer = Handle(first[0].toStdString(), QUrl(QString::fromLatin1(first[1])), headers, body);
        else
            answer.status = 400;
        std::string out = "HTTP/1.1 " + std::to_string(answer.status) + (answer.status == 200 ? " OK" : " Error") +
                          "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
        out += "\r\n";
        if (answer.trickle) {
            socket->write(out.data(), static_cast<qint64>(out.size()));
            Trickle(socket, std::move(answer.body));
            return;
        }
        out += answer.body;
        socket->write(out.data(), static_cast<qint64>(out.size()));
        socket->disconnectFromHost();
    }

    Answer Handle(const std::string& method, const QUrl& url, std::map<std::string, std::string>& headers,
                  const std::string& body) {
        Answer a;
        const std::string path = url.path().toStdString();
        const std::string id = QUrlQuery(url).queryItemValue("id", QUrl::FullyDecoded).toStdString();
        const std::string systemId = headers["x-system-id"];
        if (method == "POST" && path == "/request") return NewRequest(systemId, body);
        const auto it = requests_.find(id);
        if (it == requests_.end() || it->second.systemId != systemId) {
            a.status = 404;
            return a;
        }
        Stored& r = it->second;
        if (method == "POST" && path == "/cancel") {
            r.cancelled = true;
            return a;
        }
        if (r.cancelled) {
            a.status = 410;
            return a;
        }
        const int percent = Percent(r);
        if (method == "GET" && path == "/report") {
            a.body = Report(id, r, percent);
            if (percent >= 100 || r.refused) {
                TakeFiles(r);
                a.headers.push_back({"X-Complete", "1"});
            }
            return a;
        }
        if (method == "GET" && path == "/files" && (percent >= 100 || r.refused)) {
            TakeFiles(r);
            for (const auto& [name, bytes] : r.files) a.body += name + "\n";
            if (r.data && options_.fault == "dotdot-name") a.body += "../escape.prognosis.grb\n";
            if (r.data && options_.fault == "many-files") {
                for (int k = 0; k < 5000; ++k) a.body += "extra-" + std::to_string(k) + ".grb\n";
            }
            if (r.data && options_.fault == "many-trickles") {
                for (std::size_t k = r.files.size(); k < kManyTrickles; ++k) a.body += TrickledName(k) + "\n";
            }
            return a;
        }
        if (method == "GET" && path == "/file" && percent >= 100) {
            const std::string name = QUrlQuery(url).queryItemValue("name", QUrl::FullyDecoded).toStdString();
            const auto file = r.files.find(name);
            if (r.data && options_.fault == "many-trickles" && file == r.files.end()) {
                a.body = std::string(kTrickledBytes, '.');
                a.trickle = true;
                return a;
            }
            if (file == r.files.end() || (r.data && options_.fault == "failing-fetch")) {
                a.status = 500;
                return a;
            }
            a.body = file->second;
            a.trickle = r.data && options_.fault == "trickle";
            return a;
        }
        a.status = 404;
        return a;
    }

    Answer NewRequest(const std::string& systemId, const std::string& body) {
        Answer a;
        if (systemId.empty()) {
            a.status = 403;
            return a;
        }
        Stored r;
        r.systemId = systemId;
        r.started = std::chrono::steady_clock::now();
        std::string id;
        if (body.find("DORO_Requests") != std::string::npos) {
            if (!ParseDataRequestXml(r.request, body) || r.request.Id.empty()) {
                a.status = 400;
                return a;
            }
            r.data = true;
            r.refused = !subscribed_.count(systemId);
            id = r.request.Id;
        } else {
            WeatherSubRequest s;
            if (!ParseSubscriptionRequestXml(s, body)) {
                a.status = 400;
                return a;
            }
            subscribed_.insert(systemId);
            id = "subscription-" + std::to_string(++counter_);
        }
        if (r.data && !r.refused) {
            r.making = std::async(std::launch::async, [r]() mutable {
                           // One at a time: the GRIB library's handles are not shared
                           // between threads here.
                           static std::mutex making;
                           std::lock_guard lock(making);
                           MakeFiles(r);
                           return r.files;
                       }).share();
        }
        requests_[id] = r;
        a.headers.push_back({"X-Request-Id", id});
        a.body = Report(id, requests_[id], 0);
        return a;
    }

    // Five steps of the delay from 0 to 100 percent.
    int Percent(const Stored& r) const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - r.started).count();
        const long steps = options_.delayMs > 0 ? elapsed / options_.delayMs : 5;
        const int percent = static_cast<int>(std::min<long>(100, steps * 20));
        if (r.making.valid() && r.making.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::min(percent, 80);
        return percent;
    }

    std::string Report(const std::string& id, const Stored& r, int percent) {
        std::string text;
        const int state = percent < 60 ? 1 : 2;
        // The faults touch data requests only, so that a subscription can be had first.
        const std::string fault = r.data ? options_.fault : std::string();
        if (fault == "unreadable-report") return "<DORO_Requests><broken";
        if (r.data) {
            WeatherRequest report = r.request;
            report.State = state;
            report.Percentage = percent;
            if (r.refused) {
                report.Percentage = 100;
                report.Error = "This system has no subscription.";
            }
            if (fault == "foreign-id") report.Id = "{00000000-0000-4000-8000-000000000000}";
            report.Loaded = false;
            BuildDataRequestXml(report, text);
        } else {
            WeatherSubRequest report;
            report.State = state;
            report.Percentage = percent;
            BuildSubscriptionRequestXml(report, text);
        }
        (void)id;
        if (fault == "no-percentage") {
            const auto at = text.find(" Percentage=\"");
            if (at != std::string::npos) text.erase(at, text.find('"', at + 13) + 1 - at);
        }
        return text;
    }

    // The files of a request that is complete: those made on the worker thread, or made now.
    static void TakeFiles(Stored& r) {
        if (r.making.valid() && r.files.empty())
            r.files = r.making.get();
        else
            MakeFiles(r);
    }

    static void MakeFiles(Stored& r) {
        if (!r.files.empty() || r.refused) return;
        const std::string subscription = Utf16LeFile(SubscriptionDocument());
        const std::string tag = Stamp(r.data ? r.request.SendTime : 0);
        r.files["Subscription.xml"] = subscription;
        r.files["Zavivu.products.xml"] = subscription;
        r.files["Zavivu.subscription.xml"] = subscription;
        if (!r.data) return;
        // The forecast starts at the last whole hour of the send time (UTC).
        QDateTime start = LocalToUtc(r.request.SendTime);
        start.setTime(QTime(start.time().hour(), 0));
        const WeatherRequestProduct* model = nullptr;
        for (const WeatherRequestProduct& p : r.request.Products)
            if (p.ProductId == kModelProduct && model == nullptr) model = &p;
        for (const WeatherRequestProduct& p : r.request.Products) {
            if (p.ProductId == kModelProduct) {
                std::string grib;
                if (MakeGrib(p, start, grib))
                    r.files[tag + " " + kModelName + ".prognosis.grb"] = grib;
                else
                    std::fprintf(stderr, "weather-service: cannot make the GRIB file\n");
            } else if (p.ProductId == kCycloneProduct) {
                r.files[tag + " " + kCycloneName + ".cyclones.xml"] = CycloneFile(start, p, model);
            }
        }
    }

    Options options_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    std::map<std::string, Stored> requests_;
    std::set<std::string> subscribed_;
    int counter_ = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: weather-service [--port N] [--delay MS] [--fault KIND]\n"
                 "       weather-service --reply REQUEST DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A client that goes away while its answer is written, or a starter that stopped
    // reading our output, must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    Options options;
    fs::path replyRequest, replyFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--port") {
            const char* v = next();
            if (!v) return Usage();
            options.port = std::atoi(v);
        } else if (a == "--delay") {
            const char* v = next();
            if (!v) return Usage();
            options.delayMs = std::atoi(v);
        } else if (a == "--fault") {
            const char* v = next();
            if (!v) return Usage();
            options.fault = v;
            static const std::set<std::string> kFaults = {"no-percentage", "foreign-id",   "unreadable-report",
                                                          "failing-fetch", "dotdot-name",  "many-files",
                                                          "trickle",       "many-trickles"};
            if (!kFaults.count(options.fault)) return Usage();
        } else if (a == "--reply") {
            if (i + 2 >= argc) return Usage();
            replyRequest = argv[++i];
            replyFolder = argv[++i];
        } else {
            return Usage();
        }
    }
    if (options.port < 0 || options.port > 65535) return Usage();
    Service service(options);
    if (!replyRequest.empty()) return service.Reply(replyRequest, replyFolder);
    if (!service.Listen()) {
        std::fprintf(stderr, "weather-service: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    return app.exec();
}
