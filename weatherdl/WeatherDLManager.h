#pragma once
// The weather download manager: orders the subscription and forecasts through the
// weather download engine, follows the one pending request, describes the delivered
// forecast files (winfo/<stem>.winfo in the weather folder) and ages old ones out.
//
// One manager, made by the main window after the weather manager; the weather panel is
// its only user. GUI thread only. Results: S_OK, S_FALSE (nothing to do, or a report on
// another request), kWeatherDLNotReady (21), kWeatherDLBusy (170), or a negative code;
// ErrorText tells why an operation failed.
//
// A pending request is stored (DORO/Stored_Req.xml or DORO/Stored_SubReq.xml) when it
// is sent and removed when it ends, so a crash or a power loss loses none.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/weatherdl/WeatherDownloadEngine.h"
#include "weather/IWeatherDownloads.h"
#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherRecords.h"

// The failures of Init the manager words itself (the others carry the engine's text); the
// main window words them in the language in use.
inline constexpr char kNoSystemIdError[] = "Kovire System ID could not be located!";
inline constexpr char kNoConfigurationError[] = "Could not load configuration.xml";
inline constexpr char kInitExceptionError[] = "Exception occurred in Init.";
inline constexpr char kInitUnspecifiedError[] = "Unspecified error in Init.";

class WeatherDLManager : public IWeatherDownloads {
public:
    // Receives the engine's events and hands them to the manager, checking their arguments.
    class DOROControlEventsSink : public weatherdl::IWeatherDownloadEvents {
    public:
        explicit DOROControlEventsSink(WeatherDLManager* manager) : Manager(manager) {}
        HRESULT Invoke(std::int32_t event, std::vector<weatherdl::EventArg>& args) override;
        std::uint32_t Cookie = 0;
        WeatherDLManager* Manager = nullptr;  // none once disconnected: events do nothing
    };

    WeatherDLManager();
    ~WeatherDLManager() override;
    WeatherDLManager(const WeatherDLManager&) = delete;
    WeatherDLManager& operator=(const WeatherDLManager&) = delete;

    HRESULT Init();
    void Close();

    // Requests and polling.
    HRESULT SetConfig() override;
    HRESULT RequestSubscription() override;
    HRESULT RequestData(const WeatherRequest& request) override;
    HRESULT ContinueRequest() override;
    HRESULT ContinueRequest(const std::filesystem::path& replyFile) override;
    HRESULT CancelRequest() override;
    HRESULT TimerMethod(bool& pollAgain) override;

    // Forecast files.
    HRESULT LoadInfoFiles();
    HRESULT CreateInfoFromRequest();
    HRESULT DeleteWeatherFile(std::uint32_t index) override;
    HRESULT DeleteOldWeatherFiles(double days, std::int32_t& deleted) override;

    // Event handlers (called by the sink).
    HRESULT OnGetRequestFileName(std::string* path);
    HRESULT OnEvent2();
    HRESULT OnGetSendFolder(std::string* folder);
    HRESULT OnGetReceiveFolder(std::string* folder);
    HRESULT OnRequestFileSaved(const std::string& path, const std::string& second);

    // IWeatherDownloads
    bool IsInitialized() const override { return Initialized; }
    std::filesystem::path Folder() const override { return WeatherFolder; }
    // ErrorText as the officer reads it, in the language in use.
    const std::string& LastError() const override {
        shownError_ = WordedDownloadError(ErrorText);
        return shownError_;
    }
    // [Weather] DataCentreMailAddress of Zavivu.ini, read when asked: an address added
    // while the program runs counts at once. Empty when it is not set.
    std::string DataCentreMailAddress() const override;
    WeatherDLConfig& Configuration() override { return Config; }
    const WeatherSub& Subscription() const override { return CurrentSubscription; }
    const WeatherSubRequest& SubscriptionRequestState() const override { return SubscriptionRequest; }
    const WeatherRequest& DataRequestState() const override { return RequestState; }
    const WeatherRequest& SentDataRequest() const override { return SentRequest; }
    bool IsSubscriptionRequestPending() const override { return SubscriptionRequestPending; }
    bool IsRequestPending() const override { return RequestPending; }
    void ClearPending() override;
    const std::vector<WeatherFileInfo>& Forecasts() const override { return ForecastFiles; }
    const std::vector<WeatherFileInfo>& Downloaded() const override { return DownloadedFiles; }

    // Whether a file name is a forecast file (".prognosis.grb" or ".cyclones.xml" in it).
    static bool IsForecastFileName(const std::string& name);
    // The name less every ".prognosis.grb", then every ".cyclones.xml".
    static std::string ForecastStem(const std::string& name);
    // The time stamp of a stem ("YYYY-MM-DD hh-mm-ss model"); -1.0 when unreadable.
    static double StemTimeStamp(const std::string& stem);

    WeatherDLConfig Config;
    WeatherSub CurrentSubscription;
    WeatherSubRequest SubscriptionRequest;
    bool SubscriptionRequestPending = false;
    WeatherRequest RequestState;
    bool RequestPending = false;
    WeatherRequest SentRequest;
    std::unique_ptr<weatherdl::IWeatherDownloadEngine> Engine;
    std::string ClientName = "Vezevo DOROTest";
    std::string ClientVersion = "1.0";
    std::filesystem::path WeatherFolder;
    std::string ErrorText = "Unspecified error.";
    std::vector<WeatherFileInfo> ForecastFiles;
    std::vector<WeatherFileInfo> DownloadedFiles;
    // When this run sent the data request now pending; unset for a request a stopped run sent.
    std::filesystem::file_time_type DataRequestedAt{};
    bool Initialized = false;
    std::unique_ptr<DOROControlEventsSink> EventSink;

    // Set before Init: the program folder (default: the system's), the registry file
    // holding the system identifier (default: the program folder's), the engine maker
    // (default: our engine), the weather panel (may stay none).
    std::filesystem::path ProgramFolderOverride;
    std::filesystem::path RegistryFileOverride;
    std::function<std::unique_ptr<weatherdl::IWeatherDownloadEngine>(HRESULT*)> EngineFactory;
    IWeatherDownloadPanel* Panel = nullptr;

private:
    mutable std::string shownError_;
    // The frame of every operation but LoadInfoFiles: kWeatherDLNotReady (with its text)
    // when the manager is not ready, else the body's result; an exception inside ends it
    // with "Exception occurred in <name>." and E_FAIL.
    template <class Body>
    HRESULT Guarded(const char* name, Body&& body) {
        if (!Ready()) return kWeatherDLNotReady;
        try {
            return body();
        } catch (const std::exception&) {
            ErrorText = std::string("Exception occurred in ") + name + ".";
            return E_FAIL;
        }
    }
    bool Ready();
    void Disconnect();
    void ReleaseEngine();
    HRESULT EngineFailure(HRESULT hr);
    void RemoveStoredRequests();
    bool IsOwnForecastPath(const std::filesystem::path& path) const;
    void SortForecastFiles();
};

// The one manager of the program, made by the main window; null until then.
extern WeatherDLManager* g_WeatherDLManager;
