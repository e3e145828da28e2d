// The weather download manager with the real engine against the local stand-in service
// (tools/weather-service on a free loopback port): subscription, a data request with
// its GRIB file and description, the service's faults, a client killed mid-request, and
// the e-mail transport's request and reply files.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherdl/WeatherServiceLink.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/win/Registry.h"
#include "tests/support/FreshTempFolder.h"
#include "tests/support/WeatherServiceProcess.h"
#include "weatherdl/WeatherDLManager.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGfs = "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2";

// The service, started with --port 0; stopped at destruction.
class Service : public testsupport::WeatherServiceProcess {
public:
    explicit Service(std::vector<std::string> extra)
        : testsupport::WeatherServiceProcess(WEATHER_SERVICE_PATH, std::move(extra)) {}
};

// The manager's program folder, with an identity of its own at the service.
class Folder : public testsupport::FreshTempFolder {
public:
    Folder() : FreshTempFolder("weatherdl") {
        fs::create_directories(path / "Weather" / "DORO");
        fs::create_directories(path / "Weather" / "Subscription");
        platform::Registry(path / "registry.ini")
            .WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "SystemID",
                         "{" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "}");
    }
    fs::path path = Path();
    static inline int counter = 0;
};

// Polls as the panel does (every 50 ms here) until the manager says to stop or the
// bound passes; the last result.
HRESULT Follow(WeatherDLManager& m, int maxPolls = 600) {
    HRESULT hr = S_OK;
    for (int k = 0; k < maxPolls; ++k) {
        bool pollAgain = true;
        hr = m.TimerMethod(pollAgain);
        if (!pollAgain) {
            m.ClearPending();
            return hr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return E_ABORT;
}

// A manager in a fresh folder subscribed through the service, which it finds through
// ZAVIVU_WEATHER_SERVER while this lives. Subscribe() ends the test on a failure.
class SubscribedClient {
public:
    explicit SubscribedClient(std::vector<std::string> serviceOptions) : service(std::move(serviceOptions)) {}
    ~SubscribedClient() { unsetenv("ZAVIVU_WEATHER_SERVER"); }
    void Subscribe() {
        ASSERT_FALSE(service.Url().empty()) << "the service did not start";
        setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
        m.ProgramFolderOverride = folder.path;
        ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
        ASSERT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
        ASSERT_EQ(Follow(m), S_OK) << m.ErrorText;
    }

    Service service;
    Folder folder;
    WeatherDLManager m;
};

WeatherRequest DataRequest(bool cyclones) {
    WeatherRequest r;
    WeatherRequestProduct p;
    p.ProductId = 1;
    p.Period = 3;
    p.TimeStep = 6;
    p.North = 60;
    p.South = 30;
    p.West = -40;
    p.East = 0;
    p.Parameters = {1, 4};
    r.Products.push_back(p);
    if (cyclones) {
        WeatherRequestProduct c = p;
        // As the weather panel's "Include Cyclones" asks for it.
        c.ProductId = 10;
        c.Parameters = {13};
        r.Products.push_back(c);
    }
    return r;
}

// DataRequest with the model's area (product 0) set to north, south, west and east
// (degrees).
WeatherRequest AreaRequest(bool cyclones, double north, double south, double west, double east) {
    WeatherRequest r = DataRequest(cyclones);
    r.Products[0].North = north;
    r.Products[0].South = south;
    r.Products[0].West = west;
    r.Products[0].East = east;
    return r;
}

// The downloaded file whose name holds `kind` (".prognosis.grb", ".cyclones.xml"); empty
// when none came.
fs::path DownloadedFile(const WeatherDLManager& m, const std::string& kind) {
    fs::path found;
    for (const auto& f : m.DownloadedFiles)
        if (f.FileName.find(kind) != std::string::npos) found = f.FileName;
    return found;
}

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
}

bool Ready() { return fs::exists(kGfs) && std::system("command -v grib_get >/dev/null 2>&1") == 0; }

// Each message of a field as grib_get_data gives it: (latitude, longitude, value) in
// file order, one list per message.
struct Node {
    double lat, lon, value;
};
std::vector<std::vector<Node>> FieldMessages(const fs::path& grib, const char* shortName) {
    std::vector<std::vector<Node>> messages;
    std::istringstream in(Output("grib_get_data -w shortName=" + std::string(shortName) + " '" + grib.string() + "'"));
    for (std::string line; std::getline(in, line);) {
        if (line.find("Latitude") != std::string::npos) {
            messages.emplace_back();
            continue;
        }
        Node n{};
        if (!messages.empty() && std::sscanf(line.c_str(), "%lf %lf %lf", &n.lat, &n.lon, &n.value) == 3)
            messages.back().push_back(n);
    }
    return messages;
}

}  // namespace

TEST(WeatherDownload, SubscriptionAndDataRequestThroughTheService) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    SubscribedClient client({"--delay", "40"});
    const Folder& folder = client.folder;
    WeatherDLManager& m = client.m;
    // Old product files go before the new subscription arrives.
    std::ofstream(folder.path / "Weather" / "Subscription" / "old.products.xml") << "x";
    ASSERT_NO_FATAL_FAILURE(client.Subscribe());
    EXPECT_TRUE(fs::exists(folder.path / "Weather" / "Subscription" / "Subscription.xml"));
    EXPECT_FALSE(fs::exists(folder.path / "Weather" / "Subscription" / "old.products.xml"));
    ASSERT_TRUE(m.CurrentSubscription.Loaded);
    EXPECT_TRUE(m.CurrentSubscription.FindProduct(1));
    EXPECT_TRUE(m.CurrentSubscription.FindProduct(10));

    ASSERT_EQ(m.RequestData(DataRequest(true)), S_OK) << m.ErrorText;
    EXPECT_EQ(Follow(m), S_OK) << m.ErrorText;
    ASSERT_EQ(m.DownloadedFiles.size(), 2u) << m.ErrorText;
    const fs::path grib = DownloadedFile(m, ".prognosis.grb");
    ASSERT_FALSE(grib.empty());
    const std::string stem = WeatherDLManager::ForecastStem(grib.filename().string());
    EXPECT_TRUE(fs::exists(folder.path / "Weather" / "winfo" / (stem + ".winfo")));
    // 3 days in 6 h steps: 13 valid times, 0 to 72 h.
    const std::string steps = Output("grib_get -p step '" + grib.string() + "' | sort -un");
    std::set<std::string> distinct;
    for (std::size_t at = 0, end; (end = steps.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string step = steps.substr(at, end - at);
        if (!step.empty() && step.find_first_not_of("0123456789") == std::string::npos) distinct.insert(step);
    }
    EXPECT_EQ(distinct.size(), 13u) << steps;
    EXPECT_TRUE(distinct.count("72")) << steps;
    // The subscription files of the data download stay out of the weather folder.
    for (const auto& e : fs::directory_iterator(folder.path / "Weather"))
        EXPECT_EQ(e.path().filename().string().find(".products.xml"), std::string::npos);
    // Every document delivered or written is what its declaration says it is.
    int documents = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder.path / "Weather")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() ||
            (name.size() < 4 || (name.substr(name.size() - 4) != ".xml" && name.find(".winfo") == std::string::npos)))
            continue;
        ++documents;
        const std::string out = Output("xmllint --noout '" + e.path().string() + "' 2>&1; echo status $?");
        EXPECT_NE(out.find("status 0"), std::string::npos) << e.path() << ": " << out;
    }
    EXPECT_GE(documents, 2) << "the subscription and the forecast's description at least";

    // The next start lists both forecasts, the cyclone file with its parameter, and
    // ages both out.
    const fs::path cyclones = DownloadedFile(m, ".cyclones.xml");
    ASSERT_FALSE(cyclones.empty());
    m.Close();
    WeatherDLManager next;
    next.ProgramFolderOverride = folder.path;
    ASSERT_EQ(next.Init(), S_OK) << next.ErrorText;
    std::set<std::string> listed;
    for (const auto& f : next.ForecastFiles) {
        listed.insert(f.FileName);
        EXPECT_FALSE(f.Objects.empty()) << f.FileName;
    }
    EXPECT_EQ(listed, (std::set<std::string>{grib.string(), cyclones.string()}));
    std::int32_t deleted = 0;
    // Every forecast counts as old here.
    EXPECT_EQ(next.DeleteOldWeatherFiles(-1.0, deleted), S_OK) << next.ErrorText;
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(fs::exists(grib));
    EXPECT_FALSE(fs::exists(cyclones));
    EXPECT_TRUE(fs::is_empty(folder.path / "Weather" / "winfo"));
}

TEST(WeatherDownload, ServiceFaults) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    enum class Outcome { KeepsPolling, Fails };
    struct Case {
        const char* fault;
        Outcome outcome;
        const char* errorText;  // expected in ErrorText, or ""
    };
    const Case cases[] = {
        {"no-percentage", Outcome::KeepsPolling, ""},
        {"foreign-id", Outcome::KeepsPolling, ""},
        {"unreadable-report", Outcome::Fails, "Error parsing respone peek."},
        {"dotdot-name", Outcome::Fails, ""},
        {"failing-fetch", Outcome::Fails, ""},
        {"many-files", Outcome::Fails, "The weather data is over its size limit"},
    };
    for (const auto& c : cases) {
        Service service({"--delay", "20", "--fault", c.fault});
        ASSERT_FALSE(service.Url().empty()) << c.fault;
        setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
        Folder folder;
        WeatherDLManager m;
        m.ProgramFolderOverride = folder.path;
        ASSERT_EQ(m.Init(), S_OK) << c.fault;
        ASSERT_EQ(m.RequestSubscription(), S_OK) << c.fault;
        ASSERT_EQ(Follow(m), S_OK) << c.fault << ": " << m.ErrorText;
        ASSERT_EQ(m.RequestData(DataRequest(false)), S_OK) << c.fault;
        // A request the client must give up ends by itself, however slowly a busy machine
        // gets there; one it must go on with still polls after 40 polls of 50 ms, well past
        // the service's 100 percent.
        const HRESULT hr = Follow(m, c.outcome == Outcome::KeepsPolling ? 40 : 600);
        if (c.outcome == Outcome::KeepsPolling)
            EXPECT_EQ(hr, E_ABORT) << c.fault << ": " << m.ErrorText;
        else
            EXPECT_TRUE(IsWeatherDownloadFailure(hr)) << c.fault;
        EXPECT_TRUE(m.DownloadedFiles.empty()) << c.fault;
        if (*c.errorText) {
            EXPECT_EQ(m.ErrorText.rfind(c.errorText, 0), 0u) << c.fault << ": " << m.ErrorText;
        }
        EXPECT_FALSE(fs::exists(folder.path / "escape.prognosis.grb")) << c.fault;
        // A request that failed leaves nothing fetched behind.
        const fs::path incoming = folder.path / "Weather" / "DORO" / "Incoming";
        if (c.outcome == Outcome::Fails && fs::exists(incoming))
            for (const auto& e : fs::directory_iterator(incoming)) ADD_FAILURE() << c.fault << ": left " << e.path();
    }
    unsetenv("ZAVIVU_WEATHER_SERVER");
}

// A server that sends a file a byte every 0.25 s never stalls, so only the exchange's
// overall deadline ends it, not a stall rule misreading the slow bytes: the request
// fails then and leaves nothing fetched.
TEST(WeatherDownload, TrickledFileEndsAtTheExchangeDeadlineAndLeavesNothing) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    Service service({"--delay", "20", "--fault", "trickle"});
    ASSERT_FALSE(service.Url().empty());
    setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
    Folder folder;
    WeatherDLManager m;
    m.ProgramFolderOverride = folder.path;
    ASSERT_EQ(m.Init(), S_OK);
    m.Config.Timeout = 1;  // seconds
    ASSERT_EQ(m.SetConfig(), S_OK);
    ASSERT_EQ(m.RequestSubscription(), S_OK);
    ASSERT_EQ(Follow(m), S_OK) << m.ErrorText;
    ASSERT_EQ(m.RequestData(DataRequest(false)), S_OK);
    const auto started = std::chrono::steady_clock::now();
    // Polls of 50 ms for up to 200 s: far past the deadline.
    const HRESULT hr = Follow(m, 4000);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(IsWeatherDownloadFailure(hr)) << m.ErrorText;
    // One file's deadline, and room for the polls before it and a slow machine.
    EXPECT_GE(seconds, weatherdl::kFileDeadlineTimeouts * 1 - 1) << "ended before the deadline: " << m.ErrorText;
    EXPECT_LE(seconds, weatherdl::kFileDeadlineTimeouts * 1 + 30);
    EXPECT_TRUE(m.DownloadedFiles.empty());
    const fs::path incoming = folder.path / "Weather" / "DORO" / "Incoming";
    if (fs::exists(incoming))
        for (const auto& e : fs::directory_iterator(incoming)) ADD_FAILURE() << "left " << e.path();
    unsetenv("ZAVIVU_WEATHER_SERVER");
}

TEST(WeatherDownload, RequestFromAnIdentityThatNeverSubscribedReportsAnError) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    Service service({"--delay", "20"});
    setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
    Folder folder;
    WeatherDLManager m;
    m.ProgramFolderOverride = folder.path;
    ASSERT_EQ(m.Init(), S_OK);
    ASSERT_EQ(m.RequestData(DataRequest(false)), S_OK);
    Follow(m);
    EXPECT_FALSE(m.RequestState.Error.empty());
    EXPECT_TRUE(m.DownloadedFiles.empty());
    unsetenv("ZAVIVU_WEATHER_SERVER");
}

TEST(WeatherDownload, KilledClientContinuesOrCancelsAfterARestart) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    Service service({"--delay", "1000"});
    ASSERT_FALSE(service.Url().empty());
    Folder folder;
    const std::string tool = "export ZAVIVU_WEATHER_SERVER=" + service.Url() + "; exec '" + WEATHERDL_TOOL_PATH +
                             "' --folder '" + folder.path.string() + "' ";
    ASSERT_EQ(std::system((tool + "subscribe >/dev/null").c_str()), 0);
    for (const char* ending : {"continue", "cancel"}) {
        // Killed with SIGKILL while the service is still preparing the answer.
        const std::string request = tool + "request 1 1 6 -40 30 0 60 1 4 >/dev/null";
        const pid_t client = fork();
        if (client == 0) {
            execl("/bin/sh", "sh", "-c", request.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Killed once the service has the request (the engine notes its id), long
        // before the service is done with it.
        const fs::path noted = folder.path / "Weather" / "DORO" / "engine-pending.ini";
        for (int k = 0; k < 600 && !fs::exists(noted); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(client, SIGKILL);
        int status = 0;
        waitpid(client, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << ending << ": the client ended before it was killed";
        EXPECT_NE(Output(tool + "list").find("request is pending"), std::string::npos) << ending;
        const int rc = std::system((tool + ending + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(rc), 0) << ending;
        EXPECT_EQ(Output(tool + "list").find("request is pending"), std::string::npos) << ending;
    }
    // Continue delivered a forecast; cancel did not add one.
    int forecasts = 0;
    for (const auto& e : fs::directory_iterator(folder.path / "Weather"))
        forecasts += e.path().filename().string().find(".prognosis.grb") != std::string::npos;
    EXPECT_EQ(forecasts, 1);
    EXPECT_EQ(WEXITSTATUS(std::system((tool + "continue >/dev/null 2>&1").c_str())), 1) << "nothing pending";
}

namespace {

// The real engine, with the caller held after each SendRequest until the engine's worker
// has handed the request to the service (the engine notes its id): the order a busy
// machine can give them. `storedThen` says whether the manager's stored request was on
// disk at that moment, i.e. whether a client killed then would find it after a restart.
class EngineAheadOfItsCaller : public weatherdl::IWeatherDownloadEngine {
public:
    EngineAheadOfItsCaller(std::unique_ptr<weatherdl::IWeatherDownloadEngine> real, fs::path working)
        : real_(std::move(real)), working_(std::move(working)) {}
    HRESULT Init(const std::string& systemId, const fs::path& workingFolder, const std::string& clientName,
                 const std::string& clientVersion) override {
        return real_->Init(systemId, workingFolder, clientName, clientVersion);
    }
    HRESULT SetConfig(const std::string& text) override { return real_->SetConfig(text); }
    HRESULT GetConfig(std::string& text) override { return real_->GetConfig(text); }
    HRESULT SendRequest(const std::string& text) override {
        const HRESULT hr = real_->SendRequest(text);
        if (hr != S_OK) return hr;
        noted = false;
        for (int k = 0; k < 600 && !noted; ++k) {
            noted = fs::exists(working_ / "engine-pending.ini");
            if (!noted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        storedThen = fs::exists(working_ / "Stored_SubReq.xml") || fs::exists(working_ / "Stored_Req.xml");
        return hr;
    }
    HRESULT PeekResponse(std::string& report) override { return real_->PeekResponse(report); }
    HRESULT GetResponse(std::string& text, const fs::path* folder) override { return real_->GetResponse(text, folder); }
    HRESULT LoadReplyFile(const fs::path& file) override { return real_->LoadReplyFile(file); }
    HRESULT Continue() override { return real_->Continue(); }
    HRESULT Advise(weatherdl::IWeatherDownloadEvents* sink, std::uint32_t* cookie) override {
        return real_->Advise(sink, cookie);
    }
    HRESULT Unadvise(std::uint32_t cookie) override { return real_->Unadvise(cookie); }

    bool noted = false;
    bool storedThen = false;

private:
    std::unique_ptr<weatherdl::IWeatherDownloadEngine> real_;
    fs::path working_;
};

}  // namespace

// A client killed right after the service took its request finds it pending after a
// restart, however the engine's worker and the client were scheduled.
TEST(WeatherDownload, ARequestTheServiceHasIsStoredWhateverTheOrderOfTheThreads) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    // Slow enough that the request is still pending when the service has noted it.
    Service service({"--delay", "500"});
    ASSERT_FALSE(service.Url().empty());
    setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
    Folder folder;
    const fs::path working = folder.path / "Weather" / "DORO";
    struct Case {
        const char* name;
        std::function<HRESULT(WeatherDLManager&)> request;
    };
    const Case cases[] = {
        {"subscription", [](WeatherDLManager& m) { return m.RequestSubscription(); }},
        {"data", [](WeatherDLManager& m) { return m.RequestData(DataRequest(false)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineAheadOfItsCaller* engine = nullptr;
        WeatherDLManager m;
        m.ProgramFolderOverride = folder.path;
        m.EngineFactory = [&](HRESULT* hr) -> std::unique_ptr<weatherdl::IWeatherDownloadEngine> {
            auto real = weatherdl::CreateWeatherDownloadEngine(hr);
            if (!real) return nullptr;
            auto made = std::make_unique<EngineAheadOfItsCaller>(std::move(real), working);
            engine = made.get();
            return made;
        };
        ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
        ASSERT_EQ(c.request(m), S_OK) << m.ErrorText;
        ASSERT_TRUE(engine->noted) << "the service never took the request";
        EXPECT_TRUE(engine->storedThen) << "the service had the request before the client stored it";
        // The request runs to its end, so that the next case finds nothing pending.
        EXPECT_EQ(Follow(m), S_OK) << m.ErrorText;
    }
    unsetenv("ZAVIVU_WEATHER_SERVER");
}

namespace {

// The e-mail transport: the manager's settings switched to e-mail with the attachment
// size given (kilobytes).
void UseMail(WeatherDLManager& m, int attachmentKb) {
    m.Config.ProtocolType = 5;
    m.Config.AttachmentSize = attachmentKb;
    ASSERT_EQ(m.SetConfig(), S_OK) << m.ErrorText;
}

// The reply files the service writes for a request file, in the order it names them.
std::vector<fs::path> ReplyTo(const fs::path& requestFile, const fs::path& folder) {
    std::vector<fs::path> files;
    const std::string out = Output(std::string("'") + WEATHER_SERVICE_PATH + "' --reply '" + requestFile.string() +
                                   "' '" + folder.string() + "'");
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        files.emplace_back(out.substr(at, end - at));
    return files;
}

// The engine's id of the request in an e-mail request file ("Request: " header line).
std::string MailRequestId(const fs::path& requestFile) {
    std::ifstream in(requestFile);
    for (std::string line; std::getline(in, line) && !line.empty();)
        if (line.rfind("Request: ", 0) == 0) return line.substr(9);
    return {};
}

}  // namespace

TEST(WeatherDownload, EmailRequestsCompleteWithTheirReplyFilesSplitAtTheAttachmentSize) {
    if (!Ready()) GTEST_SKIP() << "python-grib-doc and libeccodes-tools are needed";
    Folder folder;
    WeatherDLManager m;
    m.ProgramFolderOverride = folder.path;
    ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
    UseMail(m, 100);
    const fs::path requestFile = folder.path / "Weather" / "Send" / "Request.xml";

    ASSERT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
    ASSERT_TRUE(fs::exists(requestFile)) << "the request file lands in the send folder";
    bool pollAgain = false;
    EXPECT_EQ(m.TimerMethod(pollAgain), S_FALSE) << "nothing arrived yet";
    EXPECT_TRUE(pollAgain);
    for (const fs::path& reply : ReplyTo(requestFile, folder.path / "mail"))
        EXPECT_EQ(m.ContinueRequest(reply), S_OK) << m.ErrorText;
    EXPECT_FALSE(m.RequestPending);
    ASSERT_TRUE(m.CurrentSubscription.Loaded);

    ASSERT_EQ(m.RequestData(DataRequest(true)), S_OK) << m.ErrorText;
    const std::vector<fs::path> replies = ReplyTo(requestFile, folder.path / "mail2");
    ASSERT_GE(replies.size(), 2u) << "a forecast of some hundred kilobytes is cut at 100 kb";
    // Pieces in any order: the last one first, then the rest.
    EXPECT_EQ(m.ContinueRequest(replies.back()), S_OK) << m.ErrorText;
    EXPECT_TRUE(m.RequestPending);
    EXPECT_EQ(m.RequestState.State, 1);
    EXPECT_EQ(m.RequestState.Percentage, 80 / static_cast<int>(replies.size()));
    EXPECT_EQ(m.ContinueRequest(replies.back()), S_OK) << "the same piece twice changes nothing";
    for (std::size_t k = 0; k + 1 < replies.size(); ++k) EXPECT_EQ(m.ContinueRequest(replies[k]), S_OK) << m.ErrorText;
    EXPECT_FALSE(m.RequestPending);
    EXPECT_EQ(m.RequestState.Percentage, 100);
    ASSERT_EQ(m.DownloadedFiles.size(), 2u) << m.ErrorText;
    for (const auto& f : m.DownloadedFiles) EXPECT_TRUE(fs::exists(f.FileName)) << f.FileName;
}

// With e-mail saved as the transport (through the configuration writer of the panel's
// "Save Config"), `weatherdl subscribe` ends at once with the exit code run.sh takes for
// "waits for reply files", saying where the request file is and whom to send it to (or
// where that address is set); the subscription stays pending, and the reply files complete
// it in the workstation's manager afterwards. No weather service runs: e-mail needs none.
TEST(WeatherDownload, SubscribeByEmailEndsAtOnceSayingWhereTheRequestFileIsAndWhomToSendItTo) {
    struct Case {
        const char* name;
        const char* address;  // [Weather] DataCentreMailAddress; none when empty
        const char* says;
    };
    const Case cases[] = {
        {"address set", "weather@datacentre.example", "send it by e-mail to 'weather@datacentre.example'"},
        {"address not set", "", "set DataCentreMailAddress in section [Weather] of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        {
            WeatherDLManager m;
            m.ProgramFolderOverride = folder.path;
            ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
            UseMail(m, 1000);
        }
        if (*c.address != 0)
            std::ofstream(folder.path / "Zavivu.ini") << "[Weather]\nDataCentreMailAddress=" << c.address << "\n";
        // Bounded by run.sh's own limit: a weatherdl that polls on fails here instead of hanging.
        const std::string tool = std::string("unset ZAVIVU_WEATHER_SERVER; timeout 120 '") + WEATHERDL_TOOL_PATH +
                                 "' --folder '" + folder.path.string() + "' ";
        const fs::path said = folder.path / "said.txt";
        const int rc = std::system((tool + "subscribe >/dev/null 2>'" + said.string() + "'").c_str());
        std::ifstream in(said);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(rc)) << text;
        EXPECT_EQ(WEXITSTATUS(rc), 3) << text;
        const fs::path requestFile = folder.path / "Weather" / "Send" / "Request.xml";
        EXPECT_TRUE(fs::exists(requestFile));
        EXPECT_NE(text.find("the subscription request file is " + requestFile.string()), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (*c.address == 0) {
            EXPECT_NE(text.find((folder.path / "Zavivu.ini").string()), std::string::npos) << text;
        }
        EXPECT_NE(Output(tool + "list").find("request is pending"), std::string::npos);

        // Started again while the request waits for its reply files (run.sh at the next
        // start): the same answer, and the same request still pending.
        const std::string id = MailRequestId(requestFile);
        ASSERT_FALSE(id.empty());
        const fs::path saidAgain = folder.path / "said-again.txt";
        const int again = std::system((tool + "subscribe >/dev/null 2>'" + saidAgain.string() + "'").c_str());
        std::ifstream inAgain(saidAgain);
        const std::string textAgain((std::istreambuf_iterator<char>(inAgain)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(again)) << textAgain;
        EXPECT_EQ(WEXITSTATUS(again), 3) << textAgain;
        EXPECT_NE(textAgain.find("the subscription request file is " + requestFile.string()), std::string::npos)
            << textAgain;
        EXPECT_NE(textAgain.find(c.says), std::string::npos) << textAgain;
        EXPECT_EQ(textAgain.find("in use"), std::string::npos) << textAgain;
        EXPECT_EQ(MailRequestId(requestFile), id) << "no new request replaces the pending one";

        // The weather panel's side: the subscription is pending and its reply files end it.
        WeatherDLManager m;
        m.ProgramFolderOverride = folder.path;
        ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
        EXPECT_TRUE(m.SubscriptionRequestPending);
        const std::vector<fs::path> replies = ReplyTo(requestFile, folder.path / "mail");
        ASSERT_FALSE(replies.empty());
        for (const fs::path& reply : replies) EXPECT_EQ(m.ContinueRequest(reply), S_OK) << m.ErrorText;
        EXPECT_FALSE(m.RequestPending);
        EXPECT_TRUE(m.CurrentSubscription.Loaded);
    }
}

TEST(WeatherDownload, ReplyFilesWithEntriesOutsideTheirFolderAreRefused) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed";
    Folder folder;
    WeatherDLManager m;
    m.ProgramFolderOverride = folder.path;
    ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
    UseMail(m, 1000);
    ASSERT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
    const std::string id = MailRequestId(folder.path / "Weather" / "Send" / "Request.xml");
    ASSERT_FALSE(id.empty());
    struct Case {
        const char* name;
        const char* outer;  // extra entry of the reply file
        const char* inner;  // extra entry of the joined reply
    };
    const Case cases[] = {
        {"reply file", "../x", "Subscription.xml"},
        {"joined reply", "", "../x"},
        {"absolute", "/tmp/x", "Subscription.xml"},
    };
    for (const Case& c : cases) {
        const fs::path reply = folder.path / "mail" / (std::string("bad-") + std::to_string(&c - cases) + ".jwp");
        fs::create_directories(reply.parent_path());
        const std::string script =
            "import io, sys, zipfile\n"
            "inner = io.BytesIO()\n"
            "with zipfile.ZipFile(inner, 'w') as z:\n"
            "    z.writestr('report.xml', '<Subscription DORO_State=\"2\" Percentage=\"100\"/>')\n"
            "    z.writestr(sys.argv[4], 'x')\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr('reply.ini', '[Reply]\\nRequestId=' + sys.argv[2] + '\\nPart=1\\nParts=1\\n')\n"
            "    z.writestr('report.xml', '<Subscription DORO_State=\"2\" Percentage=\"100\"/>')\n"
            "    z.writestr('part.bin', inner.getvalue())\n"
            "    if sys.argv[3]: z.writestr(sys.argv[3], 'x')\n";
        const fs::path py = folder.path / "make.py";
        std::ofstream(py) << script;
        const std::string command =
            "python3 '" + py.string() + "' '" + reply.string() + "' '" + id + "' '" + c.outer + "' '" + c.inner + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
        EXPECT_TRUE(FAILED(m.ContinueRequest(reply))) << c.name;
        EXPECT_TRUE(m.RequestPending) << c.name << ": a refused file leaves the request waiting";
    }
    EXPECT_FALSE(fs::exists(folder.path / "Weather" / "DORO" / "Replies" / "x"));
    EXPECT_FALSE(fs::exists(folder.path / "Weather" / "DORO" / "x"));
    EXPECT_FALSE(fs::exists(folder.path / "Weather" / "x"));
}

// A reply file whose reply.ini is 64 MiB of zeros, honest or declaring 100 bytes: refused
// by its size before it is written whole, and nothing of it stays in the program folder.
TEST(WeatherDownload, ReplyFilesWithAnOversizedEntryAreRefusedAndLeaveNothing) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed";
    Folder folder;
    WeatherDLManager m;
    m.ProgramFolderOverride = folder.path;
    ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
    UseMail(m, 1000);
    ASSERT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
    const std::string id = MailRequestId(folder.path / "Weather" / "Send" / "Request.xml");
    ASSERT_FALSE(id.empty());
    const fs::path py = folder.path / "make.py";
    std::ofstream(py) << "import struct, sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    z.writestr('reply.ini', bytes(64 << 20))\n"
                         "    z.writestr('report.xml', '<Subscription DORO_State=\"2\" Percentage=\"100\"/>')\n"
                         "    z.writestr('part.bin', 'x')\n"
                         "declared = int(sys.argv[2])\n"
                         "if declared:\n"
                         "    d = bytearray(open(sys.argv[1], 'rb').read())\n"
                         "    struct.pack_into('<I', d, 22, declared)\n"
                         "    struct.pack_into('<I', d, d.find(b'PK\\x01\\x02') + 24, declared)\n"
                         "    open(sys.argv[1], 'wb').write(d)\n";
    for (const char* declared : {"0", "100"}) {
        const fs::path reply = folder.path / "mail" / (std::string("big-") + declared + ".jwp");
        fs::create_directories(reply.parent_path());
        const std::string command = "python3 '" + py.string() + "' '" + reply.string() + "' " + declared;
        ASSERT_EQ(std::system(command.c_str()), 0) << declared;
        EXPECT_TRUE(FAILED(m.ContinueRequest(reply))) << declared;
        EXPECT_TRUE(m.RequestPending) << declared;
        std::uintmax_t written = 0;
        for (const auto& e : fs::recursive_directory_iterator(folder.path / "Weather")) {
            if (e.is_regular_file()) written = std::max<std::uintmax_t>(written, e.file_size());
        }
        EXPECT_LT(written, 1u << 20) << declared << ": no large file left in Weather/";
    }
}

// The stand-in's forecast for a small area: 13 steps on a grid inside the area, the
// level types of the model, and a low that crosses it with the wind round it.
TEST(WeatherDownload, TheServiceWeatherMovesOverTheRequestedArea) {
    if (std::system("command -v grib_get_data >/dev/null 2>&1") != 0) GTEST_SKIP() << "libeccodes-tools is needed";
    SubscribedClient client({"--delay", "20"});
    ASSERT_NO_FATAL_FAILURE(client.Subscribe());
    WeatherDLManager& m = client.m;
    ASSERT_EQ(m.RequestData(AreaRequest(false, 40, 37, -78, -74)), S_OK) << m.ErrorText;
    ASSERT_EQ(Follow(m), S_OK) << m.ErrorText;
    const fs::path grib = DownloadedFile(m, ".prognosis.grb");
    ASSERT_FALSE(grib.empty());

    EXPECT_EQ(Output("grib_get -p shortName,typeOfLevel,level '" + grib.string() + "' | sort -u"),
              "10u heightAboveGround 10\n10v heightAboveGround 10\nprmsl meanSea 0\n");
    const auto pressure = FieldMessages(grib, "prmsl"), u = FieldMessages(grib, "10u"), v = FieldMessages(grib, "10v");
    ASSERT_EQ(pressure.size(), 13u);
    ASSERT_EQ(u.size(), 13u);
    ASSERT_EQ(v.size(), 13u);
    const auto lonWest = [](double lon) { return lon > 180.0 ? lon - 360.0 : lon; };
    double step = 1.0;
    for (const Node& n : pressure[0]) {
        EXPECT_TRUE(n.lat >= 37.0 && n.lat <= 40.0 && lonWest(n.lon) >= -78.0 && lonWest(n.lon) <= -74.0)
            << n.lat << " " << n.lon;
        if (n.lat == pressure[0][0].lat && n.lon != pressure[0][0].lon)
            step = std::min(step, std::abs(n.lon - pressure[0][0].lon));
    }
    EXPECT_LE(step, 0.5);

    // The pressure nearest the centre, and where the lowest lies, over the period.
    double centreLowest = 1e9, centreHighest = 0;
    std::vector<Node> lowest;
    for (const auto& message : pressure) {
        const Node* centre = &message[0];
        const Node* low = &message[0];
        for (const Node& n : message) {
            if (std::hypot(n.lat - 38.5, lonWest(n.lon) + 76.0) <
                std::hypot(centre->lat - 38.5, lonWest(centre->lon) + 76.0))
                centre = &n;
            if (n.value < low->value) low = &n;
        }
        centreLowest = std::min(centreLowest, centre->value);
        centreHighest = std::max(centreHighest, centre->value);
        lowest.push_back(*low);
    }
    EXPECT_GE(centreHighest - centreLowest, 500.0) << "Pa at the centre";
    EXPECT_LT(centreLowest, 99500.0) << "the low's centre passes";
    const double movedNm = std::hypot((lowest.back().lat - lowest.front().lat) * 60.0,
                                      (lowest.back().lon - lowest.front().lon) * 60.0 * std::cos(38.5 * M_PI / 180));
    EXPECT_GE(movedNm, 60.0);

    // Buys Ballot: the lower pressure lies to the left of the wind (north of the equator),
    // where there is wind to speak of (1 m/s and more).
    int windy = 0, lowLeft = 0;
    for (std::size_t t = 0; t < pressure.size(); ++t) {
        const auto& p = pressure[t];
        ASSERT_EQ(u[t].size(), p.size());
        std::size_t ni = 0;
        while (ni < p.size() && p[ni].lat == p[0].lat) ++ni;
        ASSERT_GT(ni, 2u);
        const std::size_t nj = p.size() / ni;
        for (std::size_t j = 1; j + 1 < nj; ++j) {
            for (std::size_t i = 1; i + 1 < ni; ++i) {
                const std::size_t k = j * ni + i;
                const double wx = u[t][k].value, wy = v[t][k].value;
                if (std::hypot(wx, wy) < 1.0) continue;
                ++windy;
                // Rows run north to south.
                const double dpEast = p[k + 1].value - p[k - 1].value, dpNorth = p[k - ni].value - p[k + ni].value;
                // The left of the wind is (-wy, wx): the pressure falls that way.
                if (-wy * dpEast + wx * dpNorth < 0.0) ++lowLeft;
            }
        }
    }
    ASSERT_GT(windy, 0);
    EXPECT_GE(lowLeft * 4, windy * 3) << lowLeft << " of " << windy;
}

namespace {

QGuiApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "weatherdl_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(argc, argv);  // outlives the tests' fonts
    return *app;
}

// The weather layer over 37-40 N, 78-74 W at a scale, as the main chart view draws it
// at 1920 x 1080; what the painter placed comes back.
weatherengine::WeatherPlacement DrawServiceLayer(const weatherengine::WeatherSnapshot& data, double time,
                                                 std::uint32_t scale) {
    using namespace weatherengine;
    WeatherDrawSettings s;
    s.time = time;
    s.layers = {{kDrawFill, kKindWind},
                {kDrawLines, kKindPressure},
                {kDrawSymbols, kKindPressureHL},
                {kDrawSymbols, kKindWind}};
    chartengine::TGeoProjectionInit init;
    init.scale = scale;
    init.centreLat = geodesy::LatToUnits(38.5);
    init.centreLon = geodesy::LonToUnits(-76.0);
    init.densityX = init.densityY = 3780;
    const chartengine::ViewTransform transform(init, 0.0, 1920, 1080);
    const ChartWeatherView view(transform);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    WeatherPlacement placed;
    EXPECT_TRUE(DrawWeatherLayer(painter, view, data, s, nullptr, &placed));
    return placed;
}

}  // namespace

// The layer over the stand-in's forecast: at 1:10M its isobar labels, the low's symbol
// and the wind arrows lie apart at every step; at 1:1M, where the grid's nodes lie far
// apart on the screen, arrows stand between them too.
TEST(WeatherDownload, TheLayerOverTheServiceForecastKeepsItsSymbolsApart) {
    using namespace weatherengine;
    GuiApp();
    SubscribedClient client({"--delay", "20"});
    ASSERT_NO_FATAL_FAILURE(client.Subscribe());
    WeatherDLManager& m = client.m;
    ASSERT_EQ(m.RequestData(AreaRequest(false, 40, 37, -78, -74)), S_OK) << m.ErrorText;
    ASSERT_EQ(Follow(m), S_OK) << m.ErrorText;
    const fs::path grib = DownloadedFile(m, ".prognosis.grb");
    ASSERT_FALSE(grib.empty());
    WeatherDatabase db;
    ASSERT_EQ(db.SetProperty(kPropForecastFile, grib.string()), S_OK);
    const auto snap = db.Snapshot();
    ASSERT_FALSE(snap->Parameters().empty());
    const double first = snap->Parameters().front().first, last = snap->Parameters().front().last;
    ASSERT_GT(last, first);

    int labels = 0, lows = 0, arrows = 0;
    for (double t = first; t <= last + 1e-6; t += 0.25) {
        const WeatherPlacement placed = DrawServiceLayer(*snap, t, 10000000);
        for (std::size_t i = 0; i < placed.items.size(); ++i) {
            const auto& a = placed.items[i];
            labels += a.kind == WeatherPlacement::kLabel;
            lows += a.kind == WeatherPlacement::kHighLow;
            arrows += a.kind == WeatherPlacement::kArrow;
            for (std::size_t j = i + 1; j < placed.items.size(); ++j) {
                const auto& b = placed.items[j];
                EXPECT_FALSE(a.rect.intersects(b.rect))
                    << "step " << (t - first) * 24 << " h: kinds " << a.kind << " and " << b.kind << " at "
                    << a.rect.x() << "," << a.rect.y() << " and " << b.rect.x() << "," << b.rect.y();
            }
        }
    }
    EXPECT_GT(labels, 0);
    EXPECT_GT(lows, 0) << "the low is marked while it crosses the area";
    EXPECT_GT(arrows, 0);

    // At 1:1M the nodes of the 0.25 degree grid lie about 100 pixels apart.
    const WeatherPlacement near = DrawServiceLayer(*snap, first, 1000000);
    const auto nearArrows = std::count_if(near.items.begin(), near.items.end(), [](const WeatherPlacement::Item& i) {
        return i.kind == WeatherPlacement::kArrow;
    });
    EXPECT_GT(nearArrows, 10);
    EXPECT_GT(nearArrows, 400) << "arrows between the nodes (some 190 on the screen), not at the nodes only";
}

// A forecast with cyclones, as the panel asks for it: the model over the chosen area and
// the cyclone product over the whole world. The stand-in's storm lies inside the chosen
// area, where the chart shows the forecast, and each of its points on the globe.
TEST(WeatherDownload, TheServiceStormLiesInTheRequestedArea) {
    SubscribedClient client({"--delay", "20"});
    ASSERT_NO_FATAL_FAILURE(client.Subscribe());
    WeatherDLManager& m = client.m;
    struct Case {
        const char* name;
        double north, south, west, east;
    } cases[] = {
        {"off Annapolis", 40, 37, -78, -74},
        {"across the date line", 10, -10, 170, -170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherRequest request = AreaRequest(true, c.north, c.south, c.west, c.east);
        request.Products[1].North = 80;
        request.Products[1].South = -80;
        request.Products[1].West = -180;
        request.Products[1].East = 180;
        ASSERT_EQ(m.RequestData(request), S_OK) << m.ErrorText;
        ASSERT_EQ(Follow(m), S_OK) << m.ErrorText;
        const fs::path storm = DownloadedFile(m, ".cyclones.xml");
        ASSERT_FALSE(storm.empty());
        std::ifstream in(storm);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int points = 0;
        for (std::size_t at = text.find("<point "); at != std::string::npos; at = text.find("<point ", at + 1)) {
            double lat = 999, lon = 999;
            const std::size_t la = text.find("lat=\"", at), lo = text.find("lon=\"", at);
            ASSERT_TRUE(la != std::string::npos && lo != std::string::npos);
            lat = std::stod(text.substr(la + 5));
            lon = std::stod(text.substr(lo + 5));
            ++points;
            EXPECT_TRUE(lat > c.south && lat < c.north) << lat;
            const bool acrossDateLine = c.east < c.west;
            const bool inside = acrossDateLine ? (lon > c.west || lon < c.east) : (lon > c.west && lon < c.east);
            EXPECT_TRUE(inside) << lon;
        }
        EXPECT_GE(points, 2) << text;
    }
}
