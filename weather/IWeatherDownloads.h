#pragma once
// The weather download manager as the weather panel uses it, and the part of the panel
// that the manager's events write into. The manager lives above this folder; frame/app
// hands the panel the real one (tests hand it a fake). GUI thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/ResultCodes.h"
#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherRecords.h"

// Result of an operation while the manager is not initialised or has no engine.
constexpr HRESULT kWeatherDLNotReady = 21;
// Result of a new request while one is pending.
constexpr HRESULT kWeatherDLBusy = 170;

// Both positive codes above are failures too: a caller that tested only for a negative
// result would poll on or report success.
constexpr bool IsWeatherDownloadFailure(HRESULT hr) {
    return hr < 0 || hr == kWeatherDLNotReady || hr == kWeatherDLBusy;
}

class IWeatherDownloads {
public:
    virtual ~IWeatherDownloads() = default;

    virtual bool IsInitialized() const = 0;
    // The weather folder (forecast files; DORO, Subscription and winfo below it).
    virtual std::filesystem::path Folder() const = 0;
    // Where the navigator sends e-mailed request files (the setting DataCentreMailAddress
    // of [Weather] in Zavivu.ini); shown only.
    virtual std::string DataCentreMailAddress() const = 0;
    // The text of the last failure.
    virtual const std::string& LastError() const = 0;
    // The communication settings; the panel edits them, then calls SetConfig.
    virtual WeatherDLConfig& Configuration() = 0;
    virtual const WeatherSub& Subscription() const = 0;
    virtual const WeatherSubRequest& SubscriptionRequestState() const = 0;
    virtual const WeatherRequest& DataRequestState() const = 0;
    virtual const WeatherRequest& SentDataRequest() const = 0;
    virtual bool IsSubscriptionRequestPending() const = 0;
    virtual bool IsRequestPending() const = 0;
    // Ends the pending request on the client's side (after TimerMethod said not to poll
    // again): both flags clear, the stored request removed.
    virtual void ClearPending() = 0;
    // All described forecasts, newest first; those of the last completed data request.
    virtual const std::vector<WeatherFileInfo>& Forecasts() const = 0;
    virtual const std::vector<WeatherFileInfo>& Downloaded() const = 0;

    virtual HRESULT SetConfig() = 0;
    virtual HRESULT RequestSubscription() = 0;
    virtual HRESULT RequestData(const WeatherRequest& request) = 0;
    virtual HRESULT ContinueRequest() = 0;
    virtual HRESULT ContinueRequest(const std::filesystem::path& replyFile) = 0;
    virtual HRESULT CancelRequest() = 0;
    virtual HRESULT TimerMethod(bool& pollAgain) = 0;
    virtual HRESULT DeleteWeatherFile(std::uint32_t index) = 0;
    virtual HRESULT DeleteOldWeatherFiles(double days, std::int32_t& deleted) = 0;
};

// What the manager's events need of the weather panel.
class IWeatherDownloadPanel {
public:
    virtual ~IWeatherDownloadPanel() = default;
    // The remembered e-mail request file name and folder (with a trailing separator).
    virtual std::string RequestFileName() const = 0;
    virtual std::string RequestFolder() const = 0;
    virtual void SetRequestFile(const std::string& name, const std::string& folder) = 0;
    // True when the request page is showing with its file label hidden.
    virtual bool RequestFileLabelWanted() const = 0;
    // Shows the remembered request file and folder in the request file label, in the
    // interface language.
    virtual void ShowRequestFileLabel() = 0;
};
