#include "platform/weatherdl/WeatherDownloadEngine.h"

#include <curl/curl.h>

#include <QUuid>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/weatherdl/ReplyFiles.h"
#include "platform/weatherdl/WeatherServiceLink.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace weatherdl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultServer = "http://127.0.0.1:18047";
constexpr auto kPollInterval = std::chrono::milliseconds(250);
constexpr const char* kPendingFile = "engine-pending.ini";

// The settings the engine uses, read from a Saved_Configuration text: every field's
// value by its ID, wherever it stands in the groups.
std::map<std::string, std::string> ReadSettings(QXmlStreamReader& xml) {
    std::map<std::string, std::string> values;
    // No DTD, no entities beyond the predefined ones: QXmlStreamReader resolves none.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("field")) {
            const auto a = xml.attributes();
            if (a.hasAttribute("ID") && a.hasAttribute("value"))
                values[a.value("ID").toString().toStdString()] = a.value("value").toString().toStdString();
        }
    }
    return values;
}

std::map<std::string, std::string> ReadSettings(const std::string& text) {
    QXmlStreamReader xml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return ReadSettings(xml);
}

// The settings file as written (UTF-16 with its byte-order mark, or UTF-8).
std::map<std::string, std::string> ReadSettingsFile(const fs::path& file) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) return {};
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return ReadSettings(xml);
}

int ToInt(const std::map<std::string, std::string>& v, const char* key, int fallback) {
    const auto it = v.find(key);
    if (it == v.end()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(it->second.c_str(), &end, 10);
    return (end && *end == 0 && !it->second.empty()) ? static_cast<int>(n) : fallback;
}

std::string ToText(const std::map<std::string, std::string>& v, const char* key) {
    const auto it = v.find(key);
    return it == v.end() ? std::string() : it->second;
}

class Engine final : public IWeatherDownloadEngine {
public:
    Engine() {
        worker_ = std::thread([this] { Run(); });
    }
    ~Engine() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    HRESULT Init(const std::string& systemId, const fs::path& workingFolder, const std::string& clientName,
                 const std::string& clientVersion) override {
        if (systemId.empty() || workingFolder.empty()) return E_INVALIDARG;
        std::error_code ec;
        fs::create_directories(workingFolder, ec);
        std::lock_guard lock(mutex_);
        identity_ = {systemId, clientName, clientVersion};
        working_ = workingFolder;
        // The base address of each host: the engine's settings file, the environment
        // over all three; the local stand-in service by default.
        platform::IniFile ini(working_ / "engine.ini");
        for (int host = 1; host <= 3; ++host)
            servers_[host] = ini.ReadString("Hosts", "Host" + std::to_string(host), kDefaultServer);
        if (const char* server = std::getenv("ZAVIVU_WEATHER_SERVER"); server && *server)
            for (auto& [host, url] : servers_) url = server;
        // A request pending when the engine was last closed waits for Continue.
        platform::IniFile pending(working_ / kPendingFile);
        pendingId_ = pending.ReadString("Pending", "Id", "");
        pendingData_ = pending.ReadString("Pending", "Kind", "") == "data";
        pendingServer_ = pending.ReadString("Pending", "Server", "");
        // An e-mailed request waits for its reply files; nothing is polled for it.
        mail_ = !pendingId_.empty() && pending.ReadString("Pending", "Transport", "") == "mail";
        running_ = mail_;
        // The settings last given to us, which the client keeps in our working folder.
        settings_ = ReadSettingsFile(working_ / "configuration.xml");
        return S_OK;
    }

    HRESULT SetConfig(const std::string& text) override {
        const auto values = ReadSettings(text);
        if (values.empty()) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        settings_ = values;
        return S_OK;
    }

    HRESULT GetConfig(std::string& text) override {
        std::string document;
        const auto assets = platform::AssetsFolder();
        if (!assets || !platform::ReadWholeFile(*assets / "WeatherEngine" / "DefaultConfiguration.xml", document))
            return E_FAIL;
        std::lock_guard lock(mutex_);
        if (settings_.empty()) settings_ = ReadSettings(document);
        text = "\xEF\xBB\xBF" + document;
        return S_OK;
    }

    HRESULT SendRequest(const std::string& text) override {
        std::unique_lock lock(mutex_);
        if (working_.empty()) return E_UNEXPECTED;
        if (running_ && !complete_) return E_ACCESSDENIED;
        ResetRequest();
        const bool data = text.find("DORO_Requests") != std::string::npos;
        if (ToInt(settings_, "ProtocolType", 1) == 5) {
            lock.unlock();
            return SaveMailRequest(text, data);
        }
        pendingData_ = data;
        pendingServer_ = ServerUrl();
        jobs_.push_back(Job{Job::Send, text});
        running_ = true;
        lock.unlock();
        wake_.notify_all();
        return S_OK;
    }

    HRESULT PeekResponse(std::string& report) override {
        std::lock_guard lock(mutex_);
        if (failure_ < 0) {
            const HRESULT hr = failure_;
            failure_ = S_OK;
            return hr;
        }
        if (!fresh_) return S_FALSE;
        fresh_ = false;
        report = report_;
        return S_OK;
    }

    HRESULT GetResponse(std::string& text, const fs::path* folder) override {
        std::unique_lock lock(mutex_);
        if (!folder) {
            // Abandon the pending request, at the service too (an e-mailed one is only
            // forgotten: the service never heard of it).
            if (!pendingId_.empty() && !mail_) jobs_.push_back(Job{Job::Cancel, pendingId_});
            ResetRequest();
            ClearPendingFile();
            lock.unlock();
            wake_.notify_all();
            return S_OK;
        }
        const bool subscriptionText = text.find("DORO_Requests") == std::string::npos;
        if (!complete_ || staging_.empty()) return E_UNEXPECTED;
        if (fetchFailure_ < 0) {
            // The files cannot be had: the request is over for us.
            const HRESULT hr = fetchFailure_;
            ResetRequest();
            ClearPendingFile();
            return hr;
        }
        std::error_code ec;
        fs::create_directories(*folder, ec);
        // A data request's forecast files go to the folder it names; the subscription
        // that came with it waits for the subscription text.
        const bool wantSubscription = subscriptionText;
        std::vector<std::string> names;
        for (fs::directory_iterator it(staging_, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        bool placedAll = true;
        for (const std::string& name : names) {
            if (pendingData_ && IsSubscriptionFileName(name) != wantSubscription) continue;
            std::error_code moved;
            fs::rename(staging_ / name, *folder / name, moved);
            if (moved) {
                fs::copy_file(staging_ / name, *folder / name, fs::copy_options::overwrite_existing, moved);
                if (moved) placedAll = false;
            }
        }
        if (!placedAll) return E_FAIL;
        if (!wantSubscription || !pendingData_) text = report_;
        if (!pendingData_ || wantSubscription) {
            // Nothing of this request is left to hand out.
            fs::remove_all(staging_, ec);
            ResetRequest();
            ClearPendingFile();
        }
        return S_OK;
    }

    HRESULT LoadReplyFile(const fs::path& file) override {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        if (working_.empty() || !mail_ || pendingId_.empty()) return E_UNEXPECTED;
        if (complete_) return S_OK;  // the reply is whole already
        const fs::path pieces = working_ / "Replies" / SafeFolderName(pendingId_);
        ReplyPart part;
        HRESULT hr = TakeReplyPart(file, pieces, pendingId_, part);
        if (FAILED(hr)) {
            platform::Trace("<WeatherDownloadEngine::LoadReplyFile> " + file.filename().string() + " is refused");
            return hr;
        }
        int parts = 0;
        const int count = CountReplyPieces(pieces, &parts);
        if (count < parts) {
            // Waiting for more: the share that is in, short of the last step.
            report_ = WithProgress(part.report, 1, 80 * count / parts);
            fresh_ = true;
            return S_OK;
        }
        const fs::path staging = working_ / "Incoming" / SafeFolderName(pendingId_);
        std::string report;
        hr = JoinReply(pieces, parts, staging, report);
        if (FAILED(hr)) {
            // A reply that cannot be joined will not become better: start the pieces over.
            fs::remove_all(pieces, ec);
            return hr;
        }
        fs::remove_all(pieces, ec);
        staging_ = staging;
        report_ = report;
        complete_ = true;
        fresh_ = true;
        fetchFailure_ = S_OK;
        return S_OK;
    }

    HRESULT Continue() override {
        std::unique_lock lock(mutex_);
        // Nothing was pending at the service when the engine was last closed.
        if (pendingId_.empty()) return E_UNEXPECTED;
        if (mail_) return S_OK;  // an e-mailed request goes on with its reply files
        running_ = true;
        complete_ = false;
        lock.unlock();
        wake_.notify_all();
        return S_OK;
    }

    HRESULT Advise(IWeatherDownloadEvents* sink, std::uint32_t* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        sink_ = sink;
        *cookie = ++lastCookie_;
        return S_OK;
    }

    HRESULT Unadvise(std::uint32_t cookie) override {
        if (cookie == 0 || cookie != lastCookie_ || !sink_) return CONNECT_E_NOCONNECTION;
        sink_ = nullptr;
        return S_OK;
    }

private:
    struct Job {
        enum Kind { Send, Cancel } kind;
        std::string text;  // the request text, or the id to cancel
    };

    static bool IsSubscriptionFileName(const std::string& name) {
        return name.find(".products.xml") != std::string::npos || name.find(".subscription.xml") != std::string::npos ||
               name == "Subscription.xml";
    }

    std::string ServerUrl() const {
        const int host = ToInt(settings_, "Host", 1);
        const auto it = servers_.find(host);
        return it != servers_.end() ? it->second : servers_.at(1);
    }

    LinkSettings Link() const {
        LinkSettings link;
        link.timeoutSeconds = std::max(1, ToInt(settings_, "Timeout", 30));
        link.proxyType = ToInt(settings_, "HTTPProxyType", 0);
        link.proxyServer = ToText(settings_, "HTTPProxyServer");
        link.proxyPort = ToInt(settings_, "HTTPProxyPort", 3128);
        if (ToInt(settings_, "HTTPProxyAuthType", 2) == 1) {
            link.proxyUser = ToText(settings_, "HTTPProxyUser");
            link.proxyPassword = ToText(settings_, "HTTPProxyPassword");
        }
        return link;
    }

    // Under the lock.
    void ResetRequest() {
        std::error_code removed;
        if (mail_ && !pendingId_.empty()) fs::remove_all(working_ / "Replies" / SafeFolderName(pendingId_), removed);
        running_ = complete_ = fresh_ = mail_ = false;
        report_.clear();
        failure_ = fetchFailure_ = S_OK;
        std::error_code ec;
        if (!staging_.empty()) fs::remove_all(staging_, ec);
        staging_.clear();
        pendingId_.clear();
    }

    void ClearPendingFile() {
        std::error_code ec;
        fs::remove(working_ / kPendingFile, ec);
    }

    void WritePendingFile() {
        platform::IniFile ini;
        ini.LoadFromText("[Pending]\nId=" + pendingId_ + "\nKind=" + (pendingData_ ? "data" : "subscription") +
                         "\nServer=" + pendingServer_ + "\nTransport=" + (mail_ ? "mail" : "http") + "\n");
        platform::WriteFileAtomically(working_ / kPendingFile, ini.ToText());
    }

    // The e-mail transport: the request file is placed where the events say.
    HRESULT SaveMailRequest(const std::string& text, bool data) {
        std::string path;
        if (sink_) {
            std::vector<EventArg> args{&path};
            sink_->Invoke(kEventGetRequestFileName, args);
        }
        if (path.empty()) path = (working_ / "Request.xml").string();
        MailRequestHeader header;
        {
            std::lock_guard lock(mutex_);
            header.systemId = identity_.systemId;
            header.clientName = identity_.clientName;
            header.clientVersion = identity_.clientVersion;
            header.attachmentKb = std::max(1, ToInt(settings_, "AttachmentSize", 1000));
        }
        header.requestId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
        if (!platform::WriteFileAtomically(path, FormatMailRequest(header, text))) return E_FAIL;
        {
            std::lock_guard lock(mutex_);
            pendingId_ = header.requestId;
            pendingData_ = data;
            pendingServer_.clear();
            mail_ = true;
            running_ = true;
            WritePendingFile();
        }
        if (sink_) {
            std::vector<EventArg> args{path, std::string()};
            sink_->Invoke(kEventRequestFileSaved, args);
        }
        return S_OK;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Jobs still queued at the close are done first: a cancel must reach the service.
            if (!jobs_.empty()) {
                Job job = std::move(jobs_.front());
                jobs_.erase(jobs_.begin());
                const LinkSettings link = Link();
                const std::string server = job.kind == Job::Send    ? pendingServer_
                                           : pendingServer_.empty() ? ServerUrl()
                                                                    : pendingServer_;
                const Identity who = identity_;
                lock.unlock();
                if (job.kind == Job::Send) {
                    std::string id, report;
                    const HRESULT hr = SendToService(server, link, who, job.text, id, report);
                    lock.lock();
                    if (FAILED(hr)) {
                        failure_ = hr;
                        running_ = false;
                    } else {
                        pendingId_ = id;
                        report_ = report;
                        fresh_ = true;
                        WritePendingFile();
                    }
                } else {
                    CancelAtService(server, link, who, job.text);
                    lock.lock();
                }
                continue;
            }
            if (stop_) break;
            if (running_ && !complete_ && !mail_ && !pendingId_.empty()) {
                const LinkSettings link = Link();
                const std::string server = pendingServer_.empty() ? ServerUrl() : pendingServer_;
                const std::string id = pendingId_;
                const Identity who = identity_;
                lock.unlock();
                std::string report;
                bool ready = false;
                const HRESULT hr = PollService(server, link, who, id, report, ready);
                fs::path staging;
                HRESULT fetched = S_OK;
                if (SUCCEEDED(hr) && ready) {
                    staging = working_ / "Incoming" / SafeFolderName(id);
                    fetched = FetchFiles(server, link, who, id, staging);
                }
                lock.lock();
                if (id != pendingId_) continue;  // cancelled meanwhile
                if (SUCCEEDED(hr) && !report.empty()) {
                    if (report != report_) fresh_ = true;
                    report_ = report;
                    if (ready) {
                        staging_ = staging;
                        complete_ = true;
                        fetchFailure_ = fetched;
                        fresh_ = true;
                    }
                }
            }
            wake_.wait_for(lock, kPollInterval);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stop_ = false;
    Identity identity_;
    fs::path working_;
    std::map<int, std::string> servers_;
    std::map<std::string, std::string> settings_;
    std::vector<Job> jobs_;
    // The pending request.
    std::string pendingId_, pendingServer_;
    bool pendingData_ = false;
    bool mail_ = false;  // sent as a request file; replies come as reply files
    bool running_ = false, complete_ = false, fresh_ = false;
    std::string report_;
    HRESULT failure_ = S_OK, fetchFailure_ = S_OK;
    fs::path staging_;
    // GUI thread only.
    IWeatherDownloadEvents* sink_ = nullptr;
    std::uint32_t lastCookie_ = 0;
};

}  // namespace

std::unique_ptr<IWeatherDownloadEngine> CreateWeatherDownloadEngine(HRESULT* result) {
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady) {
        if (result) *result = E_FAIL;
        return nullptr;
    }
    if (result) *result = S_OK;
    return std::make_unique<Engine>();
}

}  // namespace weatherdl
