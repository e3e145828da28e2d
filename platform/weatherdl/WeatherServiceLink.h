#pragma once
// The engine's HTTP exchange with the weather service (libcurl), one blocking call per
// step; the engine's worker thread makes them. The service's protocol:
//   POST <server>/request          body: the request text      -> X-Request-Id, the first report
//   GET  <server>/report?id=ID                                   -> the latest report; X-Complete: 1
//                                                                   once the files are ready
//   GET  <server>/files?id=ID                                    -> the delivered names, one a line
//   GET  <server>/file?id=ID&name=N                              -> the file
//   POST <server>/cancel?id=ID                                   -> the request is abandoned
// Every call carries the client's identity (X-System-Id, X-Client, X-Client-Version).
// Only http and https, no redirect to another scheme, TLS certificates verified.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/win/ResultCodes.h"

namespace weatherdl {

struct Identity {
    std::string systemId, clientName, clientVersion;
};

struct LinkSettings {
    int timeoutSeconds = 30;
    int proxyType = 0;  // 0 the environment's (never for loopback), 1 direct, 3 the given one
    std::string proxyServer;
    int proxyPort = 3128;
    std::string proxyUser, proxyPassword;  // never traced
};

// Largest delivered file, and largest report or list (bytes).
constexpr std::uint64_t kMaxDeliveredFile = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxReport = std::uint64_t{16} << 20;
// Most files, and most bytes of all files, one request may deliver.
constexpr std::size_t kMaxDeliveredFiles = 200;
constexpr std::uint64_t kMaxRequestBytes = std::uint64_t{2} << 30;
// Each exchange ends after this many times the link's timeout, however slowly the
// service keeps it alive (a report or list; a file may take longer), and the delivery
// of all files of one request after kDeliveryDeadlineTimeouts: a service that trickles
// many files, each within its own deadline, cannot hold a request for hours.
constexpr int kExchangeDeadlineTimeouts = 4;
constexpr int kFileDeadlineTimeouts = 40;
constexpr int kDeliveryDeadlineTimeouts = 60;

// Results besides S_OK. The connection failures keep the system's codes for them, so
// that each has its own sentence (FormatComError) and the code still tells the engineer.
constexpr HRESULT WDL_E_CONNECTION_REFUSED = static_cast<HRESULT>(0x800704C9u);  // nobody listens there
constexpr HRESULT WDL_E_TIMED_OUT = static_cast<HRESULT>(0x8007274Cu);           // no answer within the timeout
constexpr HRESULT WDL_E_HOST_NOT_FOUND = static_cast<HRESULT>(0x80072AF9u);      // the server's name is unknown
constexpr HRESULT WDL_E_CONNECTION_CLOSED = static_cast<HRESULT>(0x80072746u);   // the server hung up mid-way
constexpr HRESULT WDL_E_SECURE_CHANNEL = static_cast<HRESULT>(0x80072F8Fu);      // TLS or its certificate failed
constexpr HRESULT WDL_E_UNREACHABLE = static_cast<HRESULT>(0x800704CFu);         // any other network failure
constexpr HRESULT WDL_E_REFUSED = static_cast<HRESULT>(0x80070057u);             // the service refused (4xx/5xx)
constexpr HRESULT WDL_E_BAD_NAME = static_cast<HRESULT>(0x8007007Bu);            // a delivered name we do not write
constexpr HRESULT WDL_E_TOO_LARGE = static_cast<HRESULT>(0x80070070u);           // over the size limit
constexpr HRESULT WDL_E_DEADLINE = static_cast<HRESULT>(0x800705B4u);            // the delivery's deadline passed

HRESULT SendToService(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& text,
                      std::string& id, std::string& report);
HRESULT PollService(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& id,
                    std::string& report, bool& complete);
// Fetches every delivered file into `folder` (made afresh). A list of more than
// kMaxDeliveredFiles names, or files above kMaxRequestBytes together, are refused with
// WDL_E_TOO_LARGE; files still coming kDeliveryDeadlineTimeouts after the list was asked
// for end with WDL_E_DEADLINE; on any failure `folder` is removed.
HRESULT FetchFiles(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& id,
                   const std::filesystem::path& folder);
HRESULT CancelAtService(const std::string& server, const LinkSettings& link, const Identity& who,
                        const std::string& id);

// A delivered file name we write: not empty, no "/", "\", "..", no control characters.
bool IsSafeDeliveredName(const std::string& name);
// A folder name made of a request id (letters, digits, '-', '{', '}' kept; others '_').
std::string SafeFolderName(const std::string& id);

}  // namespace weatherdl
