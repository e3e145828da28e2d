// The weather download manager against a fake engine: initialisation, the stored
// pending request, the events' argument checks, polling, and the described forecast files.
#include "weatherdl/WeatherDLManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/win/Registry.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace fs = std::filesystem;
using weatherdl::EventArg;

namespace {

// Runs a real WeatherDLManager in a scratch program folder, with a fake engine in place of the
// downloader. Rig builds the folder tree and the registry entry and hands the manager a factory
// for the engine; Folder creates the directory and removes it with everything in it when it goes
// out of scope. Requests go from the manager into the engine's log, and reports queued by a test
// come back through TimerMethod, which turns a finished download into a forecast entry and a
// .winfo description. Files and overrides that Init reads must be in place before it is called.
// Other tests call CreateInfoFromRequest directly, restart with a second manager on the same
// files, or age entries out.
class Folder {
public:
    Folder() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "weatherdl-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Records the calls and answers what the test sets.
struct FakeEngine : weatherdl::IWeatherDownloadEngine {
    // Lives outside the engine, because the manager owns the engine and a test still needs the
    // record without depending on its lifetime.
    struct Log {
        int peeks = 0;
        std::vector<std::string> sent;
        // A null folder is recorded as an empty string, which is how a test tells a cancel from a
        // fetch.
        std::vector<std::pair<std::string, std::string>> responses;  // text, folder ("" none)
        std::string config;
    };
    explicit FakeEngine(Log* log) : log(log) {}
    HRESULT Init(const std::string&, const fs::path&, const std::string&, const std::string&) override { return S_OK; }
    HRESULT SetConfig(const std::string& text) override {
        log->config = text;
        return S_OK;
    }
    HRESULT GetConfig(std::string& text) override {
        // The engine's default document with a timeout of 45 s.
        std::ifstream in(fs::path(ZAVIVU_SOURCE_ASSETS) / "WeatherEngine" / "DefaultConfiguration.xml");
        std::string document((std::istreambuf_iterator<char>(in)), {});
        // The replacement covers exactly the ten characters of value="30". If the shipped default
        // no longer holds that text, the call fails, and the tests do not go on with an unchanged
        // timeout.
        const auto at = document.find("value=\"30\"");
        if (at == std::string::npos) return E_FAIL;
        document.replace(at, 10, "value=\"45\"");
        // The three bytes are the UTF-8 byte-order mark, which the manager has to strip before it
        // uses the text.
        text = "\xEF\xBB\xBF" + document;
        return S_OK;
    }
    HRESULT SendRequest(const std::string& text) override {
        log->sent.push_back(text);
        return S_OK;
    }
    // Hands out one queued report per call, oldest first. S_FALSE means that nothing new has
    // arrived and leaves the report argument untouched.
    HRESULT PeekResponse(std::string& report) override {
        ++log->peeks;
        if (reports.empty()) return S_FALSE;
        report = reports.front();
        reports.erase(reports.begin());
        return S_OK;
    }
    // Stands in for the engine writing files: after logging the call, it lets the test's deliver
    // function put files into the named folder. Without a folder, or with no deliver set, it only
    // logs.
    HRESULT GetResponse(std::string& text, const fs::path* folder) override {
        log->responses.push_back({text, folder ? folder->string() : ""});
        if (folder && deliver) deliver(*folder);
        return S_OK;
    }
    HRESULT LoadReplyFile(const fs::path&) override { return S_OK; }
    HRESULT Continue() override { return S_OK; }
    HRESULT Advise(weatherdl::IWeatherDownloadEvents* s, std::uint32_t* cookie) override {
        sink = s;
        *cookie = 7;
        return S_OK;
    }
    HRESULT Unadvise(std::uint32_t) override { return S_OK; }

    // Not owned; it points into the Rig, which has to outlive the engine.
    Log* log;
    std::vector<std::string> reports;
    std::function<void(const fs::path&)> deliver;
    weatherdl::IWeatherDownloadEvents* sink = nullptr;
};

// Holds one manager with all it needs on disk. The tests call Init themselves, so they can add
// stored requests, subscriptions or descriptions first.
struct Rig {
    explicit Rig(bool withSystemId = true) {
        fs::create_directories(folder.path / "Weather" / "DORO");
        fs::create_directories(folder.path / "Weather" / "Subscription");
        // The System ID is the one thing left out for the failing Init; the folders exist in both
        // cases.
        if (withSystemId)
            platform::Registry(folder.path / "registry.ini")
                .WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "SystemID",
                             "{11111111-2222-3333-4444-555555555555}");
        manager.ProgramFolderOverride = folder.path;
        // The factory captures this, so the Rig must stay where it is and outlive each manager
        // that uses a copy of the factory, such as the second manager in the restart tests.
        manager.EngineFactory = [this](HRESULT* hr) {
            ++made;
            *hr = S_OK;
            auto e = std::make_unique<FakeEngine>(&log);
            // The raw pointer is taken before ownership passes to the manager. It refers to the
            // engine made last and is valid only as long as that engine's manager keeps it.
            engine = e.get();
            return e;
        };
    }
    fs::path Weather() const { return folder.path / "Weather"; }
    // The order of these members matters: they are destroyed in reverse, so the manager and its
    // engine go first, while the log and the folder still exist.
    Folder folder;
    FakeEngine::Log log;
    FakeEngine* engine = nullptr;
    int made = 0;
    WeatherDLManager manager;
};

// Builds the report the engine would give on a request by writing the request back with a new
// percentage. With an empty id the report keeps the request's own Id and so matches the pending
// request; another id makes it a report on a foreign request.
std::string DataReport(const WeatherRequest& sent, int percentage, const std::string& id = "") {
    WeatherRequest r = sent;
    r.Percentage = percentage;
    r.State = 2;
    if (!id.empty()) r.Id = id;
    std::string text;
    BuildDataRequestXml(r, text);
    return text;
}

// Offers product 1, GFS, with objects 4 and 1 in that order. The tests rely on there being no
// object 99 and on 4 standing before 1.
const char* kSubscription =
    "<?xml version=\"1.0\"?>\n<Saved_Weather_Download_Subscription><Weather_Subscription>"
    "<Product Description=\"Global\" Name=\"GFS\" Scheduled=\"1\" Valid=\"73051.0\" id=\"1\">"
    "<Coverage Area=\"64800\" Name=\"World\" GUID=\"{00000000-0000-0000-0000-000000000001}\"/>"
    "<Object Description=\"Wind\" HeaderWeight=\"1\" Name=\"Wind\" Weight=\"1\" id=\"4\"/>"
    "<Object Description=\"Pressure\" HeaderWeight=\"1\" Name=\"Pressure\" Weight=\"1\" id=\"1\"/>"
    "<TimeStep Value=\"6\"/><Period Value=\"3\"/></Product>"
    "</Weather_Subscription></Saved_Weather_Download_Subscription>\n";

WeatherRequest OneProduct() {
    WeatherRequest r;
    WeatherRequestProduct p;
    p.ProductId = 1;
    p.Period = 3;
    p.TimeStep = 6;
    p.North = 60;
    p.South = 40;
    p.West = -20;
    p.East = 10;
    // Ids 4 and 1 are in kSubscription and 99 is not, so a description made from this request can
    // name two objects at most.
    p.Parameters = {4, 1, 99};
    r.Products.push_back(p);
    return r;
}

}  // namespace

TEST(WeatherDLManager, InitNeedsTheSystemIdAndTakesTheEnginesSettings) {
    {
        Rig rig(false);
        EXPECT_EQ(rig.manager.Init(), E_FAIL);
        EXPECT_EQ(rig.manager.ErrorText, "Kovire System ID could not be located!");
        // The System ID is checked before the factory is called, so a failed Init leaves no engine
        // behind.
        EXPECT_EQ(rig.made, 0);
        EXPECT_FALSE(rig.manager.Initialized);
        // Starts as true, so that the false checked below must have been written by TimerMethod.
        bool poll = true;
        EXPECT_EQ(rig.manager.TimerMethod(poll), kWeatherDLNotReady);
        EXPECT_FALSE(poll) << "not ready ends the polling";
        EXPECT_TRUE(IsWeatherDownloadFailure(kWeatherDLNotReady));
    }
    Rig rig;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    // A second Init succeeds without doing the work again: the factory count stays at 1.
    EXPECT_EQ(rig.manager.Init(), S_OK);
    EXPECT_EQ(rig.made, 1);
    // No configuration.xml: the engine's text less its byte-order mark; the file is
    // written by SetConfig only.
    EXPECT_TRUE(rig.manager.Config.Loaded);
    // 45 is the fake engine's value; the shipped default document says 30, so this shows that the
    // settings came through GetConfig.
    EXPECT_EQ(rig.manager.Config.Timeout, 45);
    EXPECT_FALSE(fs::exists(rig.Weather() / "DORO" / "configuration.xml"));
    rig.manager.Config.Timeout = 50;
    EXPECT_EQ(rig.manager.SetConfig(), S_OK);
    EXPECT_TRUE(fs::exists(rig.Weather() / "DORO" / "configuration.xml"));
    // SetConfig has two effects, writing the file and passing the new text on to the engine.
    EXPECT_NE(rig.log.config.find("\"50\""), std::string::npos);
}

TEST(WeatherDLManager, StoredRequestsAreTakenUpAtInit) {
    struct Case {
        const char* name;
        bool subscription;  // a Stored_SubReq.xml
        bool subscriptionValid;
        bool data;  // a Stored_Req.xml
        bool expectSubscription, expectData;
    };
    // A stored subscription request is taken when it can be read. The stored data request is taken
    // up where the subscription file is absent, and also where it is present but unreadable, so a
    // damaged file does not block it.
    const Case cases[] = {
        {"subscription request", true, true, false, true, false},
        {"data request", false, false, true, false, true},
        {"invalid subscription file, data taken", true, false, true, false, true},
        {"nothing stored", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own program folder, since a stored file left by one case would be
        // found by the next Init.
        Rig rig;
        const fs::path doro = rig.Weather() / "DORO";
        if (c.subscription) {
            if (c.subscriptionValid)
                SaveSubscriptionRequestFile(WeatherSubRequest{}, doro / "Stored_SubReq.xml");
            else
                std::ofstream(doro / "Stored_SubReq.xml") << "not a document";
        }
        WeatherRequest stored = OneProduct();
        if (c.data) {
            ASSERT_TRUE(SaveRequestFile(stored, doro / "Stored_Req.xml"));
        }
        ASSERT_EQ(rig.manager.Init(), S_OK) << c.name;
        EXPECT_EQ(rig.manager.SubscriptionRequestPending, c.expectSubscription) << c.name;
        // RequestPending covers both kinds of request, while SubscriptionRequestPending tells
        // which kind it is.
        EXPECT_EQ(rig.manager.RequestPending, c.expectSubscription || c.expectData) << c.name;
        if (c.expectData) {
            // Both copies are restored: SentRequest is what was asked for, and RequestState is
            // what later reports are measured against.
            EXPECT_EQ(rig.manager.SentRequest.Id, stored.Id) << c.name;
            EXPECT_EQ(rig.manager.RequestState.Id, stored.Id) << c.name;
            EXPECT_EQ(rig.manager.RequestState.Products.size(), 1u) << c.name;
        }
    }
}

TEST(WeatherDLManager, PendingRequestIsStoredWhenSentAndRemovedWhenItEnds) {
    Rig rig;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    const fs::path stored = rig.Weather() / "DORO" / "Stored_Req.xml";
    ASSERT_EQ(rig.manager.RequestData(OneProduct()), S_OK);
    // On disk at once: a crash now loses nothing.
    WeatherRequest back;
    ASSERT_TRUE(LoadRequestFile(back, stored));
    EXPECT_EQ(back.Id, rig.manager.SentRequest.Id);
    // Only one request can be pending at a time, so a subscription request is refused while the
    // data request runs.
    EXPECT_EQ(rig.manager.RequestSubscription(), kWeatherDLBusy);
    EXPECT_EQ(rig.manager.CancelRequest(), S_OK);
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_FALSE(rig.manager.RequestPending);
    // The cancel reaches the engine through GetResponse, with a null folder.
    ASSERT_EQ(rig.log.responses.size(), 1u);
    EXPECT_EQ(rig.log.responses[0].second, "") << "a cancel names no folder";
    // With nothing pending a cancel is no error; S_FALSE tells that there was nothing to do.
    EXPECT_EQ(rig.manager.CancelRequest(), S_FALSE);
}

TEST(WeatherDLManager, SinkChecksTheEventsArguments) {
    Rig rig;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    // A plain pointer into the manager: Close resets EventSink, so it must not be used after that
    // call.
    auto* sink = rig.manager.EventSink.get();
    ASSERT_TRUE(sink);
    std::string path;
    struct Case {
        const char* name;
        std::int32_t event;
        std::vector<EventArg> args;
        HRESULT expected;
    };
    // Events 1 and 3 return their answer through a string pointer, so a plain text is a type
    // mismatch for event 1. Event 5 wants two texts; too few of them counts as a mismatch as well,
    // while an empty list is reported as a missing parameter.
    const std::vector<Case> cases = {
        {"no arguments", 1, {}, weatherdl::DISP_E_PARAMNOTFOUND},
        {"event 1 with a plain text", 1, {std::string("x")}, weatherdl::DISP_E_TYPEMISMATCH},
        {"event 5 with a number", 5, {std::int32_t{3}, std::string()}, weatherdl::DISP_E_TYPEMISMATCH},
        {"event 5 with one text", 5, {std::string("a")}, weatherdl::DISP_E_TYPEMISMATCH},
        {"event 9", 9, {std::string("a")}, weatherdl::DISP_E_MEMBERNOTFOUND},
        {"event 2", 2, {std::int32_t{0}}, S_OK},
        {"event 3", 3, {&path}, S_OK},
    };
    for (auto c : cases) EXPECT_EQ(sink->Invoke(c.event, c.args), c.expected) << c.name;
    // Filled by the last case, event 3, which writes the send folder through the pointer.
    EXPECT_EQ(path, (rig.Weather() / "Send").string());
    std::string proposal;
    std::vector<EventArg> args{&proposal};
    EXPECT_EQ(sink->Invoke(1, args), S_OK);
    // No folder of the engine's or the panel's: the send folder, never the working directory.
    EXPECT_EQ(proposal, (rig.Weather() / "Send" / "Request.xml").string());
    // A disconnected sink (no manager) answers S_OK and does nothing.
    WeatherDLManager::DOROControlEventsSink disconnected(nullptr);
    std::string untouched = "x";
    std::vector<EventArg> late{&untouched};
    EXPECT_EQ(disconnected.Invoke(1, late), S_OK);
    EXPECT_EQ(untouched, "x");
    rig.manager.Close();
    EXPECT_FALSE(rig.manager.EventSink);
}

TEST(WeatherDLManager, PollingADataRequest) {
    Rig rig;
    std::ofstream(rig.Weather() / "Subscription" / "Subscription.xml") << kSubscription;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    bool poll = true;
    EXPECT_EQ(rig.manager.TimerMethod(poll), S_OK);
    EXPECT_FALSE(poll);
    EXPECT_EQ(rig.log.peeks, 0) << "nothing pending: the engine is not asked";

    ASSERT_EQ(rig.manager.RequestData(OneProduct()), S_OK);
    // Copied after RequestData, because the reports below must carry the Id the manager is waiting
    // for.
    const WeatherRequest sent = rig.manager.SentRequest;
    const std::string stem = "2026-12-13 10-00-00 GFS";
    // The engine is asked for more than one folder during this test. The forecast file is written
    // only for the weather folder, so the later subscription fetch adds no second one.
    rig.engine->deliver = [&](const fs::path& folder) {
        if (folder == rig.Weather()) std::ofstream(folder / (stem + ".prognosis.grb")) << "grib";
    };
    struct Step {
        const char* name;
        std::string report;  // empty: nothing new
        HRESULT expected;
        bool pollAgain;
    };
    WeatherRequest stamped = sent;
    // The send time is taken from the file's own stem, so the delivered file counts as the answer
    // to this request when the manager looks for it.
    stamped.SendTime = WeatherDLManager::StemTimeStamp(stem);
    // A report with a foreign Id is treated like no news: S_FALSE, and polling goes on. 99 percent
    // is progress, and only 100 percent ends the polling and fetches the file.
    const Step steps[] = {
        {"nothing new", "", S_FALSE, true},
        {"a report on another request", DataReport(stamped, 50, "{00000000-0000-4000-8000-000000000000}"), S_FALSE,
         true},
        {"99 percent", DataReport(stamped, 99), S_OK, true},
        {"100 percent", DataReport(stamped, 100), S_OK, false},
    };
    for (const auto& s : steps) {
        if (!s.report.empty()) rig.engine->reports.push_back(s.report);
        // Preset to the opposite of what is expected, so the check fails if TimerMethod leaves the
        // flag alone.
        poll = !s.pollAgain;
        EXPECT_EQ(rig.manager.TimerMethod(poll), s.expected) << s.name << ": " << rig.manager.ErrorText;
        EXPECT_EQ(poll, s.pollAgain) << s.name;
    }
    ASSERT_EQ(rig.manager.DownloadedFiles.size(), 1u);
    const WeatherFileInfo& info = rig.manager.DownloadedFiles[0];
    EXPECT_EQ(info.Name, "GFS");
    // The request asked for 4, 1 and 99; 99 has no entry in kSubscription, which leaves two.
    ASSERT_EQ(info.Objects.size(), 2u) << "an id the subscription lacks is passed over";
    EXPECT_EQ(info.Objects[0].Id, 4);
    EXPECT_TRUE(fs::exists(rig.Weather() / "winfo" / (stem + ".winfo")));
    // The subscription that came with the data was asked for into its folder.
    ASSERT_GE(rig.log.responses.size(), 2u);
    EXPECT_EQ(rig.log.responses.back().second, (rig.Weather() / "Subscription").string());

    // An unreadable report abandons the request.
    rig.manager.ClearPending();
    ASSERT_EQ(rig.manager.RequestData(OneProduct()), S_OK);
    rig.engine->reports.push_back("<DORO_Requests><broken");
    EXPECT_EQ(rig.manager.TimerMethod(poll), E_FAIL);
    EXPECT_FALSE(poll);
    EXPECT_EQ(rig.manager.ErrorText, "Error parsing respone peek.");
}

TEST(WeatherDLManager, ForecastFilesByTimeStamp) {
    Rig rig;
    std::ofstream(rig.Weather() / "Subscription" / "Subscription.xml") << kSubscription;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    const double send = WeatherDLManager::StemTimeStamp("2026-12-13 10-00-10");
    ASSERT_GT(send, 0);
    struct Case {
        const char* name;
        std::string file;
        bool described;
    };
    // With a send time of 10:00:10, a file stamped 10:00:06 is accepted and one stamped 10:00:04
    // is not, so the allowance for early stamps lies between 4 and 6 seconds. A file an hour later
    // still matches. The stem must also be long enough: the date and time take 19 characters, and
    // a space and "G" bring it to only 21.
    const Case cases[] = {
        {"4 s before the send time", "2026-12-13 10-00-06 GFS.prognosis.grb", true},
        {"6 s before", "2026-12-13 10-00-04 GFS.prognosis.grb", false},
        {"after", "2026-12-13 11-00-00 GFS.prognosis.grb", true},
        {"21-character stem", "2026-12-13 10-00-10 G.prognosis.grb", false},
        {"a letter in the stamp", "2026-12-13 1x-00-10 GFS.prognosis.grb", false},
        {"another model", "2026-12-13 10-00-10 ECMWF.prognosis.grb", false},
        {"no forecast file", "2026-12-13 10-00-10 GFS.grib", false},
    };
    for (const auto& c : cases) {
        Folder scratch;
        // The manager is shared by the cases, so its lists and the files in the weather folder are
        // emptied; otherwise a file from an earlier case could match.
        rig.manager.ForecastFiles.clear();
        rig.manager.DownloadedFiles.clear();
        for (const auto& e : fs::directory_iterator(rig.Weather()))
            if (e.is_regular_file()) fs::remove(e.path());
        std::ofstream(rig.Weather() / c.file) << "x";
        // CreateInfoFromRequest needs both: the product asked for from SentRequest and the send
        // time from RequestState. Setting them here stands in for a whole download.
        rig.manager.SentRequest = OneProduct();
        rig.manager.RequestState.SendTime = send;
        const HRESULT hr = rig.manager.CreateInfoFromRequest();
        EXPECT_EQ(hr, c.described ? S_OK : E_FAIL) << c.name;
        EXPECT_EQ(rig.manager.DownloadedFiles.size(), c.described ? 1u : 0u) << c.name;
    }
    // The digits and separators are well formed, but 30 February does not exist, so the date
    // itself is checked too and -1 marks the failure.
    EXPECT_EQ(WeatherDLManager::StemTimeStamp("2026-02-30 10-00-00"), -1.0);
}

TEST(WeatherDLManager, AFileWhoseAskedParametersAreNotSubscribedIsListedAfterARestart) {
    Rig rig;
    std::ofstream(rig.Weather() / "Subscription" / "Subscription.xml") << kSubscription;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    const std::string name = "2026-12-13 10-00-10 GFS.prognosis.grb";
    std::ofstream(rig.Weather() / name) << "x";
    rig.manager.SentRequest = OneProduct();
    // Asks only for an id that kSubscription lacks, so no requested parameter can describe the
    // file, and yet the description must still be made.
    rig.manager.SentRequest.Products[0].Parameters = {99};
    rig.manager.RequestState.SendTime = WeatherDLManager::StemTimeStamp("2026-12-13 10-00-10");
    ASSERT_EQ(rig.manager.CreateInfoFromRequest(), S_OK) << rig.manager.ErrorText;
    rig.manager.Close();

    WeatherDLManager next;
    next.ProgramFolderOverride = rig.folder.path;
    // The copied factory still writes to this Rig's log. The Rig is declared before next and so is
    // destroyed after it.
    next.EngineFactory = rig.manager.EngineFactory;
    ASSERT_EQ(next.Init(), S_OK) << next.ErrorText;
    ASSERT_EQ(next.ForecastFiles.size(), 1u);
    EXPECT_EQ(next.ForecastFiles[0].FileName, (rig.Weather() / name).string());
    // Described by the product's parameters.
    ASSERT_EQ(next.ForecastFiles[0].Objects.size(), 2u);
    // The ids come in ascending order here, although kSubscription lists 4 before 1.
    EXPECT_EQ(next.ForecastFiles[0].Objects[0].Id, 1);
    EXPECT_EQ(next.ForecastFiles[0].Objects[1].Id, 4);
}

TEST(WeatherDLManager, AMovedProgramFolderListsItsForecasts) {
    Rig rig;
    std::ofstream(rig.Weather() / "Subscription" / "Subscription.xml") << kSubscription;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    const std::string downloaded = "2026-01-02 10-00-10 GFS.prognosis.grb";
    std::ofstream(rig.Weather() / downloaded) << "x";
    rig.manager.SentRequest = OneProduct();
    rig.manager.RequestState.SendTime = WeatherDLManager::StemTimeStamp("2026-01-02 10-00-10");
    ASSERT_EQ(rig.manager.CreateInfoFromRequest(), S_OK) << rig.manager.ErrorText;
    rig.manager.Close();
    // One described where the folder was on another system, with its separators.
    const std::string restored = "2026-01-01 06-00-00 GFS.prognosis.grb";
    std::ofstream(rig.Weather() / restored) << "x";
    WeatherFileInfo info;
    // A backslash is an ordinary character in a POSIX path, so the manager has to split off the
    // file name itself before it can look for it in its own folder.
    info.FileName = "C:\\Zavivu\\Weather\\" + restored;
    info.SendTime = WeatherDLManager::StemTimeStamp("2026-01-01 06-00-00");
    info.Name = "GFS";
    info.Objects.push_back(WeatherSub_Object{"Wind", "Wind", 1, 1, 4});
    ASSERT_TRUE(SaveWeatherFileInfo(info, rig.Weather() / "winfo" / "2026-01-01 06-00-00 GFS.winfo"));

    Folder moved;
    // Copies the registry file along with the weather folder, so the second manager finds its
    // System ID. The target already exists, made by Folder.
    fs::copy(rig.folder.path, moved.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // With the old folder gone, the forecasts can only be found under the new one, although the
    // first description was saved with the old path.
    fs::remove_all(rig.folder.path / "Weather");
    WeatherDLManager next;
    next.ProgramFolderOverride = moved.path;
    next.EngineFactory = rig.manager.EngineFactory;
    ASSERT_EQ(next.Init(), S_OK) << next.ErrorText;
    ASSERT_EQ(next.ForecastFiles.size(), 2u);
    // The newer forecast, of 2 January, comes before the one of 1 January.
    EXPECT_EQ(next.ForecastFiles[0].FileName, (moved.path / "Weather" / downloaded).string());
    EXPECT_EQ(next.ForecastFiles[1].FileName, (moved.path / "Weather" / restored).string());
    // They age out in the moved folder.
    std::int32_t deleted = 0;
    // The later send time is 2 January 2026 at 10:00:10, so both files are past the limit once the
    // system clock is beyond 16 January at that time.
    EXPECT_EQ(next.DeleteOldWeatherFiles(14.0, deleted), S_OK) << next.ErrorText;
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(fs::exists(moved.path / "Weather" / downloaded));
    EXPECT_FALSE(fs::exists(moved.path / "Weather" / restored));
    // Deleting a forecast takes its description along; a leftover would describe a file that is
    // gone.
    EXPECT_TRUE(fs::is_empty(moved.path / "Weather" / "winfo"));
}

TEST(WeatherDLManager, AgeingAndDeleting) {
    Rig rig;
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    const double now = CurrentLocalDateTime();
    const double minute = 1.0 / 1440;
    struct Case {
        const char* stem;
        double age;  // days
        bool deleted;
    };
    // The two ages lie close to the 14-day limit: one minute over is deleted, and one hour under,
    // 13 days and 23 hours, is kept. The hour leaves room for the time the test itself takes.
    const Case cases[] = {
        {"2026-01-01 00-00-00 GFS", 14 + minute, true},
        {"2026-01-02 00-00-00 GFS", 14 - 60 * minute, false},
    };
    for (const auto& c : cases) {
        const fs::path data = rig.Weather() / (std::string(c.stem) + ".prognosis.grb");
        std::ofstream(data) << "x";
        WeatherFileInfo info;
        info.FileName = data.string();
        // The age comes from SendTime and not from the stamp in the file name, which is why the
        // fixed stems do not matter here.
        info.SendTime = now - c.age;
        fs::create_directories(rig.Weather() / "winfo");
        ASSERT_TRUE(SaveWeatherFileInfo(info, rig.Weather() / "winfo" / (std::string(c.stem) + ".winfo")));
        // Init has already read the descriptions, so the entry is added to the list by hand.
        rig.manager.ForecastFiles.push_back(info);
    }
    // Indexes start at 0, so 2 is one past the end of the two entries.
    EXPECT_EQ(rig.manager.DeleteWeatherFile(2), E_INVALIDARG);
    std::int32_t deleted = -1;
    EXPECT_EQ(rig.manager.DeleteOldWeatherFiles(14.0, deleted), S_OK);
    EXPECT_EQ(deleted, 1);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(rig.Weather() / (std::string(c.stem) + ".prognosis.grb")), !c.deleted) << c.stem;
        EXPECT_EQ(fs::exists(rig.Weather() / "winfo" / (std::string(c.stem) + ".winfo")), !c.deleted) << c.stem;
    }
    ASSERT_EQ(rig.manager.ForecastFiles.size(), 1u);
    EXPECT_EQ(rig.manager.DeleteWeatherFile(0), S_OK);
    // An empty list has its own answer, E_ABORT with a text, where a bad index in a filled list
    // gives E_INVALIDARG.
    EXPECT_EQ(rig.manager.DeleteWeatherFile(0), E_ABORT);
    EXPECT_EQ(rig.manager.ErrorText, "No weather files are present!");
}

TEST(WeatherDLManager, DescriptionPointingOutsideTheWeatherFolderIsIgnored) {
    Rig rig;
    Folder outside;
    // Has the same file name as the forecast inside the weather folder, so only the folder tells
    // the two apart.
    const fs::path victim = outside.path / "2026-01-01 00-00-00 GFS.prognosis.grb";
    std::ofstream(victim) << "keep me";
    const fs::path inside = rig.Weather() / "2026-01-01 00-00-00 GFS.prognosis.grb";
    std::ofstream(inside) << "x";
    fs::create_directories(rig.Weather() / "winfo");
    struct Case {
        const char* winfo;
        std::string fileName;
        bool listed;
    };
    // Deleting old files acts on the path in a description, so a description counts only if it
    // names a forecast in the weather folder. The second path starts there but leads out through
    // "..", and the third stays below it but names a settings file.
    const Case cases[] = {
        {"outside.winfo", victim.string(), false},
        {"relative.winfo", (rig.Weather() / ".." / "x.prognosis.grb").string(), false},
        {"not a forecast.winfo", (rig.Weather() / "DORO" / "configuration.xml").string(), false},
        {"inside.winfo", inside.string(), true},
    };
    for (const auto& c : cases) {
        WeatherFileInfo info;
        info.FileName = c.fileName;
        info.SendTime = 46000.5;
        info.Name = "GFS";
        info.Objects.push_back(WeatherSub_Object{"Wind", "Wind", 1, 1, 4});
        ASSERT_TRUE(SaveWeatherFileInfo(info, rig.Weather() / "winfo" / c.winfo));
    }
    // Init comes after the descriptions are written, because it is what reads them into
    // ForecastFiles.
    ASSERT_EQ(rig.manager.Init(), S_OK) << rig.manager.ErrorText;
    ASSERT_EQ(rig.manager.ForecastFiles.size(), 1u);
    EXPECT_EQ(rig.manager.ForecastFiles[0].FileName, inside.string());
    std::int32_t deleted = 0;
    // A limit of 0 days makes any past send time old enough, so the outside file would be deleted
    // here if its description had been taken in.
    rig.manager.DeleteOldWeatherFiles(0, deleted);
    EXPECT_TRUE(fs::exists(victim));
}
