// Requests and polling of the weather download manager.
#include <exception>

#include "weatherdl/WeatherDLManager.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace fs = std::filesystem;

// The engine gets the new configuration before the file does, so one that it refuses is not saved.
// If the save fails, the engine already has the new settings although the file may not.
HRESULT WeatherDLManager::SetConfig() {
    return Guarded("SetConfig", [&]() -> HRESULT {
        if (!Config.Loaded) {
            ErrorText = "Configuration.xml has not been loaded.";
            return E_FAIL;
        }
        std::string text;
        if (!BuildConfigXml(Config, text)) {
            ErrorText = "Could not generate Configuration XML data.";
            return E_FAIL;
        }
        const HRESULT hr = Engine->SetConfig(text);
        if (FAILED(hr)) return EngineFailure(hr);
        if (!SaveConfigFile(Config, WeatherFolder / "DORO" / "configuration.xml")) {
            ErrorText = "Could not save configuration.xml changes.";
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT WeatherDLManager::RequestSubscription() {
    return Guarded("RequestSubscription", [&]() -> HRESULT {
        // This test comes before anything is cleared, so a refused call leaves the state of the
        // pending request whole.
        if (RequestPending) {
            ErrorText = FormatComError(kWeatherDLBusy);
            return kWeatherDLBusy;
        }
        RequestState.Clear();
        SentRequest.Clear();
        SubscriptionRequest.Clear();
        DownloadedFiles.clear();
        DeleteSubscriptionFiles(WeatherFolder / "Subscription");
        std::string text;
        if (!BuildSubscriptionRequestXml(SubscriptionRequest, text)) {
            ErrorText = "Could not generate subscription request xml data.";
            return E_FAIL;
        }
        // Stored before the engine has it, not only at Close: the engine's worker may
        // hand it to the service at once, and a crash from then on loses no request.
        SaveSubscriptionRequestFile(SubscriptionRequest, WeatherFolder / "DORO" / "Stored_SubReq.xml");
        const HRESULT hr = Engine->SendRequest(text);
        if (FAILED(hr)) {
            // A stored file stands for a pending request, so one that the engine refused must not
            // leave its copy behind.
            RemoveStoredRequests();
            return EngineFailure(hr);
        }
        // The flags are set only after the engine took the request; a failure before this point
        // leaves the manager free for another one.
        RequestPending = true;
        SubscriptionRequestPending = true;
        return S_OK;
    });
}

// The request must not be a reference to RequestState, which is cleared before the request is
// copied.
HRESULT WeatherDLManager::RequestData(const WeatherRequest& request) {
    return Guarded("RequestData", [&]() -> HRESULT {
        if (RequestPending) {
            ErrorText = FormatComError(kWeatherDLBusy);
            return kWeatherDLBusy;
        }
        RequestState.Clear();
        SubscriptionRequest.Clear();
        DownloadedFiles.clear();
        // Taken before sending, so that files written by this download are not older than it;
        // CreateInfoFromRequest relies on that to tell a rewritten file from an earlier one.
        DataRequestedAt = std::filesystem::file_time_type::clock::now();
        // SentRequest keeps what was asked for, products and areas included, while RequestState is
        // filled from the reports. CreateInfoFromRequest needs both.
        SentRequest = request;
        std::string text;
        if (!BuildDataRequestXml(SentRequest, text)) {
            ErrorText = "Could not generate data request xml data.";
            return E_FAIL;
        }
        // Stored before the engine has it (see RequestSubscription).
        WeatherRequest copy = SentRequest;
        SaveRequestFile(copy, WeatherFolder / "DORO" / "Stored_Req.xml");
        const HRESULT hr = Engine->SendRequest(text);
        if (FAILED(hr)) {
            RemoveStoredRequests();
            return EngineFailure(hr);
        }
        RequestPending = true;
        SubscriptionRequestPending = false;
        return S_OK;
    });
}

HRESULT WeatherDLManager::ContinueRequest() {
    return Guarded("ContinueRequest", [&]() -> HRESULT {
        if (!RequestPending) return S_FALSE;
        const HRESULT hr = Engine->Continue();
        return FAILED(hr) ? EngineFailure(hr) : S_OK;
    });
}

HRESULT WeatherDLManager::ContinueRequest(const fs::path& replyFile) {
    return Guarded("ContinueRequest", [&]() -> HRESULT {
        if (!RequestPending) return S_FALSE;
        std::error_code ec;
        if (!fs::is_regular_file(replyFile, ec)) {
            ErrorText = FormatComError(E_INVALIDARG);
            return E_INVALIDARG;
        }
        const HRESULT hr = Engine->LoadReplyFile(replyFile);
        if (FAILED(hr)) return EngineFailure(hr);
        // Starts as true so that an exception in TimerMethod before it has decided leaves the
        // request pending.
        bool pollAgain = true;
        const HRESULT polled = TimerMethod(pollAgain);
        // TimerMethod only says that polling is over and leaves the pending state to its caller.
        // It is cleared here after a failed end as well; a report on another request keeps it.
        if (!pollAgain) ClearPending();
        return polled;
    });
}

HRESULT WeatherDLManager::CancelRequest() {
    return Guarded("CancelRequest", [&]() -> HRESULT {
        if (!RequestPending) return S_FALSE;
        std::string text;
        if (SubscriptionRequestPending) {
            if (!BuildSubscriptionRequestXml(SubscriptionRequest, text)) {
                ErrorText = "Failed to create subscription request string in CancelRequest.";
                return E_FAIL;
            }
        } else if (!BuildDataRequestXml(SentRequest, text)) {
            return E_FAIL;
        }
        // A response asked for with no folder ends the request without taking files; TimerMethod
        // drops an unreadable report by the same call.
        const HRESULT hr = Engine->GetResponse(text, nullptr);
        if (FAILED(hr)) return EngineFailure(hr);
        // Reached only when the engine agreed, so a failed cancel leaves the request pending and
        // can be repeated.
        ClearPending();
        return S_OK;
    });
}

// Each call peeks at the report without taking it, and fetches the response only at 100 percent.
// pollAgain tells the caller whether to go on, apart from the result: S_FALSE with pollAgain true
// is simply no news yet.
HRESULT WeatherDLManager::TimerMethod(bool& pollAgain) {
    if (!Ready()) {
        // Not ready is an end too: polling on would only repeat it.
        pollAgain = false;
        return kWeatherDLNotReady;
    }
    return Guarded("TimerMethod", [&]() -> HRESULT {
        if (!RequestPending) {
            pollAgain = false;
            return S_OK;
        }
        std::string report;
        HRESULT hr = Engine->PeekResponse(report);
        if (FAILED(hr)) {
            pollAgain = false;
            return EngineFailure(hr);
        }
        // S_FALSE passes the FAILED test, so it needs its own branch before the report is parsed.
        if (hr == S_FALSE) {
            pollAgain = true;
            return S_FALSE;
        }
        // Used when the report cannot be parsed: its text goes back to the engine just as it came,
        // and polling ends.
        auto abandon = [&]() -> HRESULT {
            pollAgain = false;
            const HRESULT dropped = Engine->GetResponse(report, nullptr);
            if (FAILED(dropped)) return EngineFailure(dropped);
            ErrorText = "Error parsing respone peek.";
            return E_FAIL;
        };
        if (SubscriptionRequestPending) {
            if (!ParseSubscriptionRequestXml(SubscriptionRequest, report)) return abandon();
            if (SubscriptionRequest.Percentage < 100) {
                pollAgain = true;
                return S_OK;
            }
            // Set before the fetch, so that each failure from here on, an exception included, ends
            // the polling.
            pollAgain = false;
            const fs::path folder = WeatherFolder / "Subscription";
            hr = Engine->GetResponse(report, &folder);
            if (FAILED(hr)) return EngineFailure(hr);
            if (!ParseSubscriptionRequestXml(SubscriptionRequest, report)) {
                ErrorText = "Could not parse GetResponse xml data.";
                return E_FAIL;
            }
            LoadSubscriptionFile(CurrentSubscription, folder / "Subscription.xml");
            return S_OK;
        }
        if (!ParseDataRequestXml(RequestState, report)) return abandon();
        // A report on another request has now overwritten RequestState, which holds foreign values
        // until the next matching report. Polling goes on for our own.
        if (RequestState.Id != SentRequest.Id) {
            pollAgain = true;
            return S_FALSE;
        }
        if (RequestState.Percentage < 100) {
            pollAgain = true;
            return S_OK;
        }
        pollAgain = false;
        const fs::path weatherFolder = WeatherFolder;
        hr = Engine->GetResponse(report, &weatherFolder);
        if (FAILED(hr)) return EngineFailure(hr);
        // The fetch replaces the report text, so it is parsed again; the send time in it is what
        // CreateInfoFromRequest compares the file stamps with.
        if (!ParseDataRequestXml(RequestState, report)) {
            ErrorText = "Could not parse GetResponse xml data.";
            return E_FAIL;
        }
        // The subscription that comes with a data download.
        try {
            // This must come before CreateInfoFromRequest, which finds product names and
            // parameters in CurrentSubscription. A failure here only sets ErrorText and does not
            // fail the download: the files are then described from the subscription already held.
            const fs::path subscriptionFolder = WeatherFolder / "Subscription";
            DeleteSubscriptionFiles(subscriptionFolder);
            WeatherSubRequest fresh;
            std::string text;
            if (BuildSubscriptionRequestXml(fresh, text)) {
                const HRESULT got = Engine->GetResponse(text, &subscriptionFolder);
                if (FAILED(got))
                    ErrorText = FormatComError(got);
                else
                    LoadSubscriptionFile(CurrentSubscription, subscriptionFolder / "Subscription.xml");
            }
        } catch (const std::exception&) {
            ErrorText = "Exception while getting subscription included with data download.";
        }
        DeleteSubscriptionFiles(WeatherFolder);
        hr = CreateInfoFromRequest();
        if (FAILED(hr)) {
            ErrorText = "Error creating .winfo for downloaded weather files.";
            return hr;
        }
        return S_OK;
    });
}
