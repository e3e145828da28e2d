/*
 * Connects the program to the weather download engine and answers the events it raises. Init
 * creates the engine, attaches an event sink, loads the configuration and subscription, and
 * restores a request left pending by an earlier run. Events arrive at the sink's Invoke, which
 * checks the arguments and passes them to the manager; it replies with folders and file names and
 * tells the panel which request file was saved. The pending flags decide which request Close
 * writes to disk for the next Init, so they must agree with the request objects.
 */
#include "weatherdl/WeatherDLManager.h"

#include <exception>

#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace fs = std::filesystem;
using weatherdl::EventArg;

namespace {

constexpr const char* kSystemIdKey = "SOFTWARE\\Kovire\\KV93v3\\Enum";

// The text after its first character (the byte-order mark the engine puts in front).
std::string WithoutFirstCharacter(const std::string& text) {
    if (text.empty()) return text;
    // The lead byte gives the length of a UTF-8 character. The byte-order mark EF BB BF starts
    // with 0xEF, so three bytes are dropped. The first character goes whatever it is, so the text
    // must come with its mark.
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    return n >= text.size() ? std::string() : text.substr(n);
}

std::string WithSeparator(std::string folder) {
    // An empty folder stays empty, since a lone "/" would turn a bare file name into a path at the
    // root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

WeatherDLManager* g_WeatherDLManager = nullptr;

WeatherDLManager::WeatherDLManager() { SetDefaultConfig(Config); }

// A request still pending is stored even when the owner did not call Close first.
WeatherDLManager::~WeatherDLManager() { Close(); }

std::string WeatherDLManager::DataCentreMailAddress() const {
    // WeatherFolder is set by Init, so before that the address is empty. The settings file is
    // looked for in the folder above it, in whatever letter case its name has.
    if (WeatherFolder.empty()) return {};
    const auto settings = platform::FindCaseInsensitive(WeatherFolder.parent_path(), "Zavivu.ini");
    if (!settings) return {};
    std::string address = platform::IniFile(*settings).ReadString("Weather", "DataCentreMailAddress", "");
    // A value of blanks is no address.
    if (address.find_first_not_of(" \t") == std::string::npos) address.clear();
    return address;
}

HRESULT WeatherDLManager::Init() {
    // A second call does no work and leaves the running engine and its state alone.
    if (Initialized) return S_OK;
    HRESULT hr = E_FAIL;
    try {
        const fs::path program = ProgramFolderOverride.empty() ? platform::ProgramFolder() : ProgramFolderOverride;
        WeatherFolder = program / "Weather";
        const fs::path working = WeatherFolder / "DORO";
        const platform::Registry registry = RegistryFileOverride.empty() ? platform::Registry(program / "registry.ini")
                                                                         : platform::Registry(RegistryFileOverride);
        const std::string systemId =
            registry.ReadString(platform::RegistryRoot::LocalMachine, kSystemIdKey, "SystemID").value_or("");
        if (systemId.empty()) {
            ErrorText = kNoSystemIdError;
            return E_FAIL;
        }
        Engine = EngineFactory ? EngineFactory(&hr) : weatherdl::CreateWeatherDownloadEngine(&hr);
        // A factory can return no engine and still leave a success code in hr; E_FAIL is then
        // reported, so the caller never takes a missing engine for success.
        if (!Engine) {
            ErrorText = FormatComError(FAILED(hr) ? hr : E_FAIL);
            return FAILED(hr) ? hr : E_FAIL;
        }
        EventSink = std::make_unique<DOROControlEventsSink>(this);
        // The sink is attached before the engine's own Init, so events raised during that call
        // already reach the manager. The cookie is what Disconnect needs to detach it, and each
        // later failure undoes both steps.
        hr = Engine->Advise(EventSink.get(), &EventSink->Cookie);
        if (FAILED(hr)) {
            ErrorText = FormatComError(hr);
            Disconnect();
            ReleaseEngine();
            return hr;
        }
        hr = Engine->Init(systemId, working, ClientName, ClientVersion);
        if (FAILED(hr)) {
            ErrorText = FormatComError(hr);
            Disconnect();
            ReleaseEngine();
            return hr;
        }
        // The configuration file in the working folder comes first; the engine is asked for its
        // configuration only when that file cannot be loaded.
        if (!LoadConfigFile(Config, working / "configuration.xml")) {
            std::string text;
            hr = Engine->GetConfig(text);
            if (FAILED(hr)) {
                ErrorText = FormatComError(hr);
                Disconnect();
                ReleaseEngine();
                return hr;
            }
            if (!ParseConfigXml(Config, WithoutFirstCharacter(text))) {
                ErrorText = kNoConfigurationError;
                Disconnect();
                ReleaseEngine();
                return E_FAIL;
            }
        }
        // The result is not checked: a subscription that cannot be loaded does not stop the
        // start-up.
        LoadSubscriptionFile(CurrentSubscription, WeatherFolder / "Subscription" / "Subscription.xml");
        SubscriptionRequestPending = false;
        RequestPending = false;
        // A stored request stays stored while it is pending: it is removed when it ends.
        std::error_code ec;
        const fs::path storedSub = working / "Stored_SubReq.xml";
        const fs::path storedReq = working / "Stored_Req.xml";
        // A subscription request sets both flags, an ordinary one only RequestPending. If both
        // files exist, the subscription request is taken and the other is not read.
        if (fs::exists(storedSub, ec) && LoadSubscriptionRequestFile(SubscriptionRequest, storedSub)) {
            SubscriptionRequestPending = true;
            RequestPending = true;
        } else if (fs::exists(storedReq, ec) && LoadRequestFile(SentRequest, storedReq)) {
            RequestState = SentRequest;
            RequestPending = true;
        }
        // Set before the info files are loaded, so a failure code from LoadInfoFiles is returned
        // while the engine stays connected and Close still has work to do.
        Initialized = true;
        hr = LoadInfoFiles();
    } catch (const std::exception&) {
        Disconnect();
        ReleaseEngine();
        ErrorText = kInitExceptionError;
        hr = E_FAIL;
    }
    // Gives a plain E_FAIL some text to show when no step has set its own.
    if (hr == E_FAIL && ErrorText.empty()) ErrorText = kInitUnspecifiedError;
    return hr;
}

void WeatherDLManager::Close() {
    if (!Initialized) return;
    try {
        ForecastFiles.clear();
        const fs::path working = WeatherFolder / "DORO";
        // The subscription flag must be tested first. Such a request has RequestPending set as
        // well, and the other branch would store SentRequest in its place.
        if (SubscriptionRequestPending) {
            WeatherSubRequest copy = SubscriptionRequest;
            SaveSubscriptionRequestFile(copy, working / "Stored_SubReq.xml");
        } else if (RequestPending) {
            WeatherRequest copy = SentRequest;
            SaveRequestFile(copy, working / "Stored_Req.xml");
        }
        // Detaching needs the engine, so it comes before the release.
        if (EventSink) Disconnect();
        ReleaseEngine();
        Initialized = false;
    } catch (const std::exception&) {
        platform::Trace("<WeatherDLManager::Close> Exception");
    }
}

void WeatherDLManager::Disconnect() {
    if (!EventSink) return;
    // Cleared first, so that an event arriving while the sink is being detached ends in Invoke
    // with S_OK and does not reach the manager.
    EventSink->Manager = nullptr;
    if (Engine && EventSink->Cookie != 0) {
        if (SUCCEEDED(Engine->Unadvise(EventSink->Cookie))) EventSink->Cookie = 0;
    }
    EventSink.reset();
}

void WeatherDLManager::ReleaseEngine() { Engine.reset(); }

bool WeatherDLManager::Ready() {
    // On false, ErrorText already holds the not-ready message.
    if (Initialized && Engine) return true;
    ErrorText = FormatComError(kWeatherDLNotReady);
    return false;
}

HRESULT WeatherDLManager::EngineFailure(HRESULT hr) {
    ErrorText = FormatComError(hr);
    return hr;
}

void WeatherDLManager::RemoveStoredRequests() {
    // With an error code passed in, remove does not throw on a file system error, and a file that
    // does not exist is no error.
    std::error_code ec;
    fs::remove(WeatherFolder / "DORO" / "Stored_SubReq.xml", ec);
    fs::remove(WeatherFolder / "DORO" / "Stored_Req.xml", ec);
}

void WeatherDLManager::ClearPending() {
    // The flags are tested before they are cleared, since they tell whether stored files may
    // exist. Afterwards Close has no request to store.
    if (SubscriptionRequestPending || RequestPending) RemoveStoredRequests();
    SubscriptionRequestPending = false;
    RequestPending = false;
}

HRESULT WeatherDLManager::DOROControlEventsSink::Invoke(std::int32_t event, std::vector<EventArg>& args) {
    if (!Manager) return S_OK;
    // Every event needs at least one argument, even event two, whose handler takes none.
    if (args.empty()) return weatherdl::DISP_E_PARAMNOTFOUND;
    // Both helpers give null when the argument is missing or holds another type, which the cases
    // below turn into a type mismatch.
    auto byRef = [&](std::size_t i) { return i < args.size() ? std::get_if<std::string*>(&args[i]) : nullptr; };
    auto text = [&](std::size_t i) { return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr; };
    switch (event) {
        case weatherdl::kEventGetRequestFileName:
        case weatherdl::kEventGetSendFolder:
        case weatherdl::kEventGetReceiveFolder: {
            std::string** path = byRef(0);
            if (!path) return weatherdl::DISP_E_TYPEMISMATCH;
            if (event == weatherdl::kEventGetRequestFileName) return Manager->OnGetRequestFileName(*path);
            if (event == weatherdl::kEventGetSendFolder) return Manager->OnGetSendFolder(*path);
            return Manager->OnGetReceiveFolder(*path);
        }
        case weatherdl::kEventTwo:
            return Manager->OnEvent2();
        case weatherdl::kEventRequestFileSaved: {
            // Both arguments must be strings, although the handler uses only the first.
            const std::string* first = text(0);
            const std::string* second = text(1);
            if (!first || !second) return weatherdl::DISP_E_TYPEMISMATCH;
            return Manager->OnRequestFileSaved(*first, *second);
        }
        default:
            return weatherdl::DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT WeatherDLManager::OnGetRequestFileName(std::string* path) {
    if (!path) return E_INVALIDARG;
    // Without a folder of the engine's or the panel's the file goes to the send folder,
    // not to wherever the program happens to run.
    std::string name = "Request.xml", folder = WithSeparator((WeatherFolder / "Send").string());
    std::error_code made;
    fs::create_directories(WeatherFolder / "Send", made);
    // The string carries the engine's proposal in and the answer out. From "out/a.xml" come the
    // name a.xml and the folder "out/"; a bare "a.xml" keeps the send folder.
    if (!path->empty()) {
        const fs::path proposed(*path);
        name = proposed.filename().string();
        if (proposed.has_parent_path()) folder = WithSeparator(proposed.parent_path().string());
    }
    if (Panel) {
        const std::string remembered = Panel->RequestFolder();
        std::error_code ec;
        // The panel's folder overrides the others, but only while it exists. The file name stays
        // the proposed one.
        if (!remembered.empty() && fs::is_directory(remembered, ec)) folder = WithSeparator(remembered);
    }
    *path = folder + name;
    return S_OK;
}

HRESULT WeatherDLManager::OnEvent2() { return S_OK; }

HRESULT WeatherDLManager::OnGetSendFolder(std::string* folder) {
    // Gives the same folder that OnGetRequestFileName falls back to, but does not create it.
    if (!folder) return E_INVALIDARG;
    *folder = (WeatherFolder / "Send").string();
    return S_OK;
}

HRESULT WeatherDLManager::OnGetReceiveFolder(std::string* folder) {
    if (!folder) return E_INVALIDARG;
    *folder = (WeatherFolder / "Received").string();
    return S_OK;
}

HRESULT WeatherDLManager::OnRequestFileSaved(const std::string& path, const std::string& /*second*/) {
    try {
        if (!Panel) return S_OK;
        if (!path.empty()) {
            const fs::path saved(path);
            Panel->SetRequestFile(saved.filename().string(), WithSeparator(saved.parent_path().string()));
        }
        // The label is handled even when the path is empty; in that case the panel keeps the file
        // it had.
        if (Panel->RequestFileLabelWanted()) Panel->ShowRequestFileLabel();
    } catch (const std::exception& e) {
        // The request file is saved; only the panel's note of it is missing.
        platform::Trace(std::string("<WeatherDLManager::OnRequestFileSaved> Caught: ") + e.what());
    }
    return S_OK;
}
