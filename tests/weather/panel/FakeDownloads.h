/*
 * Stands in for the download manager and the chart's area side with plain public fields that a
 * test sets before driving the panel and reads afterwards. The download side transfers nothing: a
 * request only raises pending flags, and a data request is also recorded. A poll returns the
 * result the test stored and leaves those flags alone, so they stay up until they are cleared,
 * cancelled or written by the test. Accessors that return references expose the fields themselves,
 * so a later change to a field shows through a reference already handed out.
 */
#pragma once
// A download manager and a main window's chart side for the weather panel's Data pages,
// holding what the tests put in and counting what the panel asks for.
#include <filesystem>
#include <string>
#include <vector>

#include "weather/IWeatherDownloads.h"
#include "weather/panel/TWeatherDlg2.h"

namespace paneltest {

class FakeDownloads : public IWeatherDownloads {
public:
    bool initialized = true;
    std::filesystem::path folder;
    std::string error = "refused";
    WeatherDLConfig config;
    WeatherSub subscription;
    WeatherSubRequest subRequest;
    // RequestData does not fill these two. A test that wants the panel to see a current or sent
    // request assigns them itself.
    WeatherRequest dataRequest, sent;
    bool subPending = false, pending = false;
    std::vector<WeatherFileInfo> forecasts, downloaded;
    int setConfigCalls = 0;
    std::vector<WeatherRequest> requests;

    bool IsInitialized() const override { return initialized; }
    std::filesystem::path Folder() const override { return folder; }
    std::string DataCentreMailAddress() const override { return "weather@example.org"; }
    const std::string& LastError() const override { return error; }
    // Hands out the field for writing, so an edit by the caller is visible in config at once.
    // SetConfig only counts the call and copies nothing.
    WeatherDLConfig& Configuration() override { return config; }
    const WeatherSub& Subscription() const override { return subscription; }
    const WeatherSubRequest& SubscriptionRequestState() const override { return subRequest; }
    const WeatherRequest& DataRequestState() const override { return dataRequest; }
    const WeatherRequest& SentDataRequest() const override { return sent; }
    bool IsSubscriptionRequestPending() const override { return subPending; }
    bool IsRequestPending() const override { return pending; }
    void ClearPending() override { subPending = pending = false; }
    const std::vector<WeatherFileInfo>& Forecasts() const override { return forecasts; }
    const std::vector<WeatherFileInfo>& Downloaded() const override { return downloaded; }
    HRESULT SetConfig() override {
        ++setConfigCalls;
        return S_OK;
    }
    HRESULT RequestSubscription() override {
        // A subscription request counts as a pending request too, whereas RequestData raises only
        // the general flag.
        pending = subPending = true;
        return S_OK;
    }
    HRESULT RequestData(const WeatherRequest& r) override {
        // Keeps a copy in call order, so the size gives the number of requests and the last
        // element the newest one.
        requests.push_back(r);
        pending = true;
        return S_OK;
    }
    HRESULT ContinueRequest() override { return S_OK; }
    // S_FALSE is still a success code: SUCCEEDED accepts it, but a comparison with S_OK fails,
    // unlike the overload without a path.
    HRESULT ContinueRequest(const std::filesystem::path&) override { return S_FALSE; }
    HRESULT CancelRequest() override {
        ClearPending();
        return S_OK;
    }
    // What the next poll answers.
    HRESULT timerResult = S_OK;
    bool timerPollAgain = false;
    HRESULT TimerMethod(bool& pollAgain) override {
        // Written on each poll, so the stored answer repeats until the test changes it.
        pollAgain = timerPollAgain;
        return timerResult;
    }
    HRESULT DeleteWeatherFile(std::uint32_t) override { return S_OK; }
    HRESULT DeleteOldWeatherFiles(double, std::int32_t& deleted) override {
        deleted = 0;
        return S_OK;
    }
};

class FakeAreaHost : public IWeatherAreaHost {
public:
    WeatherUnitRect area, modelArea, visible;
    bool areaShown = false, modelShown = false, selecting = false;
    double scale = 1000000.0;
    bool hasCentre = true;
    std::int32_t centreLon = 0, centreLat = 0;
    void SetWeatherArea(const WeatherUnitRect& a) override { area = a; }
    void ShowWeatherArea(bool on) override { areaShown = on; }
    void SetWeatherModelArea(const WeatherUnitRect& a) override { modelArea = a; }
    void ShowWeatherModelArea(bool on) override { modelShown = on; }
    // Only the flag changes. No rectangle is produced, so a test that needs a selected area
    // supplies it.
    void StartAreaSelection(double) override { selecting = true; }
    void EndAreaSelection() override { selecting = false; }
    bool AreaSelecting() const override { return selecting; }
    void VisibleChartRect(WeatherUnitRect& out) const override { out = visible; }
    double ChartScale() const override { return scale; }
    bool ChartCentre(std::int32_t& lon, std::int32_t& lat) const override {
        // Both coordinates are written even when hasCentre is false, so only the return value
        // tells whether they count.
        lon = centreLon;
        lat = centreLat;
        return hasCentre;
    }
};

}  // namespace paneltest
