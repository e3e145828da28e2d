#pragma once
// The weather download engine: carries one request at a time (a subscription request or
// a data request, as the weather documents' texts) to the weather service and brings
// back its reports and delivered files. Over the Internet it speaks HTTP or HTTPS to the
// service of the configured host; by e-mail it writes request files and reads reply
// files that the user carries.
//
// The download manager is its only client. All operations are called on the GUI thread
// and return at once; transfers run on the engine's worker thread and are looked at by
// PeekResponse. Events are raised on the GUI thread only (through the Qt event loop).
// Texts are UTF-8.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/win/ResultCodes.h"

namespace weatherdl {

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);  // a request is already running

// One argument of an event, in call order: a number, a text, or a text the receiver may
// replace (in/out).
using EventArg = std::variant<std::int32_t, std::string, std::string*>;

// The event numbers.
enum EngineEvent : std::int32_t {
    kEventGetRequestFileName = 1,  // in/out: where to save an e-mail request file
    kEventTwo = 2,
    kEventGetSendFolder = 3,     // out: the folder for outgoing e-mail files
    kEventGetReceiveFolder = 4,  // out: the folder for incoming e-mail files
    kEventRequestFileSaved = 5,  // the request file's path, a second text
};

// The receiver of the engine's events.
class IWeatherDownloadEvents {
public:
    virtual ~IWeatherDownloadEvents() = default;
    virtual HRESULT Invoke(std::int32_t event, std::vector<EventArg>& args) = 0;
};

class IWeatherDownloadEngine {
public:
    virtual ~IWeatherDownloadEngine() = default;
    // Prepares the engine: the system's identity, its working folder (settings, the
    // pending request, files being received), the client's name and version.
    virtual HRESULT Init(const std::string& systemId, const std::filesystem::path& workingFolder,
                         const std::string& clientName, const std::string& clientVersion) = 0;
    // The settings as a Saved_Configuration text, without byte-order mark.
    virtual HRESULT SetConfig(const std::string& text) = 0;
    // The engine's current settings: a byte-order mark (U+FEFF), then the text.
    virtual HRESULT GetConfig(std::string& text) = 0;
    // Starts a request (a Subscription or DORO_Requests text). Fails while one is pending.
    virtual HRESULT SendRequest(const std::string& text) = 0;
    // S_FALSE: nothing new since the last peek. S_OK: `report` is the latest report on
    // the pending request (Percentage 100 once its files are ready to be placed).
    virtual HRESULT PeekResponse(std::string& report) = 0;
    // With a folder: places the finished request's files there and replaces `text` with
    // the final report; for a subscription request text after a data request, places
    // the subscription that came with it. Without one: abandons the pending request.
    virtual HRESULT GetResponse(std::string& text, const std::filesystem::path* folder) = 0;
    // Takes one e-mail reply file into the pending request.
    virtual HRESULT LoadReplyFile(const std::filesystem::path& file) = 0;
    // Takes up the request that was pending when the engine was last closed.
    virtual HRESULT Continue() = 0;
    // Connects the receiver of the events (one at a time); the cookie is never 0.
    virtual HRESULT Advise(IWeatherDownloadEvents* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

// Creates our engine; null with the reason in `result` when it cannot be made.
std::unique_ptr<IWeatherDownloadEngine> CreateWeatherDownloadEngine(HRESULT* result);

}  // namespace weatherdl
