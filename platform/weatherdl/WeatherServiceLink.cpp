/*
 * Carries a weather request through its HTTP steps with libcurl: handing in the text, polling the
 * report, downloading the files, cancelling. The public functions build a path and a Sink and pass
 * both to Exchange, which sets up a fresh curl handle, blocks until the transfer ends and turns
 * the outcome into an HRESULT. Meanwhile libcurl calls OnBody, OnHeader and OnProgress, whose
 * notes in Sink, Headers and StallWatch tell Exchange why a transfer ended. Nothing is kept
 * between calls; the id from SendToService ties the later steps to the request.
 */
#include "platform/weatherdl/WeatherServiceLink.h"

#include <curl/curl.h>

#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win/Trace.h"

namespace weatherdl {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Where a body goes and how much of it is accepted. The limit starts at 0, which refuses the first
// byte, so whoever makes a Sink must set it.
struct Sink {
    std::string* text = nullptr;  // collects the body, or
    std::FILE* file = nullptr;    // writes it
    std::uint64_t limit = 0;
    std::uint64_t written = 0;
    bool tooLarge = false;
};

// Returning anything but n makes libcurl end the transfer with a write error. The tooLarge flag
// lets Exchange tell an oversized body from a failed disk write. A chunk that would cross the
// limit is dropped whole: with a limit of 100 and 90 written, a chunk of 20 stores nothing.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->written + n > sink->limit) {
        sink->tooLarge = true;
        return 0;  // stops the transfer
    }
    sink->written += n;
    if (sink->text) sink->text->append(data, n);
    if (sink->file && std::fwrite(data, 1, n, sink->file) != n) return 0;
    return n;
}

// Ends a transfer in which no byte has moved for the link's timeout. libcurl's own
// low-speed check measures whole bytes per whole second in coarse samples: with a timeout
// of a second it ended transfers that were still receiving a byte every quarter second.
struct StallWatch {
    // Needed by OnProgress to ask for the active socket; Exchange owns the handle.
    CURL* curl = nullptr;
    std::chrono::milliseconds limit{0};
    Clock::time_point lastMoved = Clock::now();
    // Bytes received and sent together, so an upload counts as movement just as a download does.
    curl_off_t moved = 0;
    bool stalled = false;
    // The outer deadline, kept on this program's clock: libcurl's own timer runs on another
    // clock that may drift from it by milliseconds a minute.
    std::optional<Clock::time_point> until;
    bool deadlinePassed = false;
};

// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, and the flag set beforehand
// tells Exchange which of the two reasons applied. The deadline is tested first, so bytes that
// keep moving cannot postpone it.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* watch = static_cast<StallWatch*>(user);
    const Clock::time_point now = Clock::now();
    if (watch->until && now >= *watch->until) {
        watch->deadlinePassed = true;
        return 1;  // stops the transfer
    }
    // Any change of the total counts as movement, a fall as well as a rise.
    if (received + sent != watch->moved) {
        watch->moved = received + sent;
        watch->lastMoved = now;
        return 0;
    }
    if (now - watch->lastMoved < watch->limit) return 0;
    // Bytes waiting unread mean the peer spoke and this thread was late to look (a busy
    // machine): that is no stall of the service's.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (watch->curl && curl_easy_getinfo(watch->curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
        socket != CURL_SOCKET_BAD) {
        pollfd waiting{socket, POLLIN, 0};
        // The zero timeout makes this a mere look, so the callback never blocks the transfer. If
        // data is waiting, the stall period starts again in full.
        if (::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) {
            watch->lastMoved = now;
            return 0;
        }
    }
    watch->stalled = true;
    return 1;  // stops the transfer
}

struct Headers {
    std::string id;
    bool complete = false;
};

// libcurl hands over one header line per call, without a terminating null, hence the copy by
// length. The status line and the closing blank line come here too and match neither name. After a
// redirect the headers of the later answer also arrive, and a repeated header overwrites the
// earlier value.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* h = static_cast<Headers*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Header names compare without regard to case. For "x-request-id: A7" the 13 characters of
    // "X-Request-Id:" match, " A7" remains, and stripping the leading space gives "A7".
    auto value = [&](const char* name) -> std::optional<std::string> {
        const std::string prefix = std::string(name) + ":";
        if (line.size() < prefix.size() || strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) != 0)
            return std::nullopt;
        std::string v = line.substr(prefix.size());
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        return v;
    };
    if (auto v = value("X-Request-Id")) h->id = *v;
    if (auto v = value("X-Complete")) h->complete = *v == "1";
    // A smaller count would make libcurl break off the transfer.
    return size * count;
}

// Percent-encodes a value for the query part, so that characters in an id or a file name cannot
// start another parameter: "a&name=b" becomes "a%26name%3Db".
std::string Escape(CURL* curl, const std::string& text) {
    char* e = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

// The address without any user and password in it, for traces.
std::string ForTrace(const std::string& url) {
    const auto scheme = url.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = url.find('@', start);
    const auto slash = url.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && at > slash)) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// Goes by the text of the address alone, without a name lookup. Exchange uses it to keep exchanges
// with this machine off the proxy.
bool IsLoopbackUrl(const std::string& url) {
    const auto at = url.find("://");
    const std::string rest = at == std::string::npos ? url : url.substr(at + 3);
    return rest.rfind("127.", 0) == 0 || rest.rfind("localhost", 0) == 0 || rest.rfind("[::1]", 0) == 0;
}

// What the officer is told of a failed connection, by the library's reason.
HRESULT ConnectionFailure(CURLcode rc) {
    // Exchange comes here only after ruling out the size limit, the delivery's deadline and a
    // stall, so a timeout at this point is the connect timeout or the exchange's own deadline.
    switch (rc) {
        case CURLE_COULDNT_CONNECT:
            return WDL_E_CONNECTION_REFUSED;
        case CURLE_OPERATION_TIMEDOUT:
            return WDL_E_TIMED_OUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return WDL_E_HOST_NOT_FOUND;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return WDL_E_CONNECTION_CLOSED;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            return WDL_E_SECURE_CHANNEL;
        default:
            return WDL_E_UNREACHABLE;
    }
}

// One exchange. `path` starts with "/". The body goes to the sink. With `until`, the
// exchange ends by then too (WDL_E_DEADLINE), whatever its own deadline leaves.
HRESULT Exchange(const std::string& server, const std::string& path, const LinkSettings& link, const Identity& who,
                 const std::string* postBody, Sink& sink, Headers* headers,
                 std::optional<Clock::time_point> until = std::nullopt) {
    // The smart pointer frees the handle on each of the early returns below.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return E_OUTOFMEMORY;
    CURL* c = curl.get();
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string url = base + path;
    const bool https = url.rfind("https://", 0) == 0;
    // The comparison is case-sensitive, and an address with another scheme, or none, is turned
    // down before anything is sent.
    if (!https && url.rfind("http://", 0) != 0) return WDL_E_REFUSED;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may not change the scheme (an https exchange never drops to http).
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted; checking the chain
    // alone would accept a valid certificate of another host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which does not work reliably in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(link.timeoutSeconds));
    // A transfer that stalls for the timeout ends, and so does one that a trickle keeps
    // alive past its deadline.
    StallWatch watch;
    watch.curl = c;
    watch.limit = std::chrono::seconds(link.timeoutSeconds);
    // Without this libcurl never calls OnProgress, and neither stalls nor the outer deadline would
    // be noticed there.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    // With a timeout of 30 s, a report or list gets 4 x 30 = 120 s and a file 40 x 30 = 1200 s.
    const int deadlineTimeouts = sink.file != nullptr ? kFileDeadlineTimeouts : kExchangeDeadlineTimeouts;
    const auto own = std::chrono::milliseconds(std::int64_t{link.timeoutSeconds} * deadlineTimeouts * 1000);
    const Clock::time_point started = Clock::now();
    if (until && *until <= started) return WDL_E_DEADLINE;
    // The outer deadline holds the exchange when it comes first.
    const bool cutByUntil = until && *until - started < own;
    // The outer deadline is watched with the stalls; libcurl's timer stands a second behind
    // it in case no progress call comes.
    if (cutByUntil) watch.until = until;
    // Example with a timeout of 30 s: a file begun 1000 s into a delivery of 1800 s has 800 s
    // left, less than its own 1200 s, so OnProgress stops it at 800 s and libcurl's timer is set
    // to 801 s.
    const auto allowed =
        cutByUntil ? std::chrono::duration_cast<std::chrono::milliseconds>(*until - started) + std::chrono::seconds(1)
                   : own;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(allowed.count()));
    std::string proxy;
    // Direct connections and loopback addresses are settled first, so a configured proxy is not
    // used for them. Type 0, and type 3 without a server name, set nothing and leave the choice to
    // libcurl, which reads the proxy environment variables.
    if (link.proxyType == 1 || IsLoopbackUrl(url)) {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    } else if (link.proxyType == 3 && !link.proxyServer.empty()) {
        proxy = link.proxyServer + ":" + std::to_string(link.proxyPort);
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        if (!link.proxyUser.empty()) {
            // Name and password are set apart from the proxy's address, so a colon or "@" in them
            // needs no encoding.
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, link.proxyUser.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, link.proxyPassword.c_str());
        }
    }
    curl_slist* list = nullptr;
    list = curl_slist_append(list, ("X-System-Id: " + who.systemId).c_str());
    list = curl_slist_append(list, ("X-Client: " + who.clientName).c_str());
    list = curl_slist_append(list, ("X-Client-Version: " + who.clientVersion).c_str());
    list = curl_slist_append(list, "Content-Type: application/xml; charset=utf-8");
    // A name with nothing after the colon removes the header. Otherwise libcurl may announce a
    // larger body with "Expect: 100-continue" and wait for the server's go-ahead before sending
    // it.
    list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(list, curl_slist_free_all);
    // libcurl keeps the pointer and does not copy the list, so headerList must live until the
    // transfer is over.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    // The pointer decides the method, not the content: an empty body still makes a POST, which
    // CancelAtService relies on.
    if (postBody) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The body is not copied either; the caller's text must stay unchanged until Exchange
        // returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // Lets libcurl refuse a body whose announced length is too large before reading it. To libcurl
    // 0 means no limit, so once a delivery's allowance is used up only the count in OnBody holds.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    Headers ignored;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, headers ? headers : &ignored);
    // Starts the stall period at the transfer itself, leaving out the setup above.
    watch.lastMoved = Clock::now();
    const CURLcode rc = curl_easy_perform(c);
    // Must come before the general error check: a stop by OnBody reaches this point as a plain
    // write error and would be reported as an unreachable service.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) return WDL_E_TOO_LARGE;
    // The deadline shows up either as a stop by OnProgress or as libcurl's timer. The clock is
    // checked in the second case because a connect timeout gives the same code and may come well
    // before the deadline.
    if ((rc == CURLE_ABORTED_BY_CALLBACK && watch.deadlinePassed) ||
        (rc == CURLE_OPERATION_TIMEDOUT && cutByUntil && Clock::now() >= *until)) {
        platform::Trace("<WeatherDownloadEngine> " + ForTrace(url) + ": the delivery's deadline passed");
        return WDL_E_DEADLINE;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && watch.stalled) {
        platform::Trace("<WeatherDownloadEngine> " + ForTrace(url) + ": nothing moved for " +
                        std::to_string(link.timeoutSeconds) + " s");
        return WDL_E_TIMED_OUT;
    }
    if (rc != CURLE_OK) {
        // Neither the address nor the library's text carries a password.
        platform::Trace("<WeatherDownloadEngine> " + ForTrace(url) + ": " + curl_easy_strerror(rc));
        return ConnectionFailure(rc);
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // By now the body of an error answer has already gone into the sink, so callers may use the
    // collected text only after S_OK.
    if (status != 200) {
        platform::Trace("<WeatherDownloadEngine> " + ForTrace(url) + ": HTTP " + std::to_string(status));
        return WDL_E_REFUSED;
    }
    return S_OK;
}

}  // namespace

// The name is appended to the delivery folder's path, so it must not lead out of it. Two dots are
// refused anywhere, even in "a..b". The bytes are taken as unsigned because UTF-8 bytes above 0x7F
// could otherwise be negative and fail the test for control characters.
bool IsSafeDeliveredName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (const unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7F) return false;
    return true;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Dots are replaced too,
// which rules out "." and "..": "{A1}/7.b" becomes "{A1}_7_b". Different ids can therefore give
// the same name.
std::string SafeFolderName(const std::string& id) {
    std::string out;
    for (const char ch : id)
        out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '{' || ch == '}') ? ch : '_';
    return out.empty() ? std::string("request") : out;
}

// The answer is appended to `report`, so the caller should pass it empty; `id` is set only on
// success.
HRESULT SendToService(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& text,
                      std::string& id, std::string& report) {
    Sink sink;
    sink.text = &report;
    sink.limit = kMaxReport;
    Headers headers;
    const HRESULT hr = Exchange(server, "/request", link, who, &text, sink, &headers);
    if (FAILED(hr)) return hr;
    // Without an id the request could not be polled, fetched or cancelled later, so even an answer
    // with status 200 counts as refused.
    if (headers.id.empty()) return WDL_E_REFUSED;
    id = headers.id;
    return S_OK;
}

// `complete` is written on failure too, as false, so a value from an earlier poll does not linger.
// The handle made here serves only Escape; Exchange makes its own.
HRESULT PollService(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& id,
                    std::string& report, bool& complete) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    Sink sink;
    sink.text = &report;
    sink.limit = kMaxReport;
    Headers headers;
    const HRESULT hr = Exchange(server, "/report?id=" + Escape(curl.get(), id), link, who, nullptr, sink, &headers);
    complete = SUCCEEDED(hr) && headers.complete;
    return hr;
}

HRESULT FetchFiles(const std::string& server, const LinkSettings& link, const Identity& who, const std::string& id,
                   const fs::path& folder) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    // One point in time for the list and all files together: 60 x 30 = 1800 s with a timeout of 30
    // s. The product is formed in 64 bits.
    const Clock::time_point until =
        Clock::now() + std::chrono::seconds(std::int64_t{link.timeoutSeconds} * kDeliveryDeadlineTimeouts);
    std::string names;
    Sink listing;
    listing.text = &names;
    listing.limit = kMaxReport;
    HRESULT hr = Exchange(server, "/files?id=" + Escape(curl.get(), id), link, who, nullptr, listing, nullptr, until);
    if (FAILED(hr)) return hr;
    std::vector<std::string> list;
    std::size_t at = 0;
    // Splits at line feeds and accepts CR LF and a last line without an end. For "a.grb\r\nb.grb"
    // the first end is 6, the "\r" is dropped, and the next name starts at 7. Empty lines are
    // skipped.
    while (at < names.size()) {
        std::size_t end = names.find('\n', at);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(at, end - at);
        at = end + 1;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) continue;
        // One unacceptable name refuses the whole delivery, before any file is requested.
        if (!IsSafeDeliveredName(name)) {
            platform::Trace("<WeatherDownloadEngine> A delivered file name is refused");
            return WDL_E_BAD_NAME;
        }
        list.push_back(std::move(name));
    }
    if (list.size() > kMaxDeliveredFiles) {
        platform::Trace("<WeatherDownloadEngine> The service lists " + std::to_string(list.size()) +
                        " files, more than the " + std::to_string(kMaxDeliveredFiles) + " a request may deliver");
        return WDL_E_TOO_LARGE;
    }
    std::error_code ec;
    // Leftovers of an earlier fetch must not mix with this delivery.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) return E_FAIL;
    // Nothing of a request that failed stays behind.
    const auto fail = [&folder](HRESULT result) {
        // Has its own error code, so trouble while removing the folder does not hide the reason
        // for the failure.
        std::error_code e;
        fs::remove_all(folder, e);
        return result;
    };
    std::uint64_t left = kMaxRequestBytes;
    for (const std::string& name : list) {
        // The file gets its final name only after a complete download and a clean close, so a
        // partial file never bears a delivered name.
        const fs::path part = folder / (name + ".part");
        std::FILE* file = std::fopen(part.c_str(), "wb");
        if (!file) return fail(E_FAIL);
        Sink sink;
        sink.file = file;
        // The smaller of the two limits holds: after 1.5 GiB of the 2 GiB per request, the next
        // file may have only 0.5 GiB, although a single file may otherwise reach 1 GiB.
        sink.limit = std::min(kMaxDeliveredFile, left);
        hr = Exchange(server, "/file?id=" + Escape(curl.get(), id) + "&name=" + Escape(curl.get(), name), link, who,
                      nullptr, sink, nullptr, until);
        // Closing writes out what is still buffered, so a full disk may show only here. The file
        // is closed whatever the transfer's result, and an earlier error is kept in preference to
        // this one.
        const bool closed = std::fclose(file) == 0;
        if (SUCCEEDED(hr) && !closed) hr = E_FAIL;
        if (SUCCEEDED(hr)) fs::rename(part, folder / name, ec);
        if (FAILED(hr) || ec) return fail(FAILED(hr) ? hr : E_FAIL);
        // The minimum keeps the unsigned remainder from wrapping below zero. If the size cannot be
        // read, file_size returns the largest value, which uses up the whole allowance.
        left -= std::min(left, static_cast<std::uint64_t>(fs::file_size(folder / name, ec)));
    }
    return S_OK;
}

HRESULT CancelAtService(const std::string& server, const LinkSettings& link, const Identity& who,
                        const std::string& id) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    // The empty `body` is passed only to make the exchange a POST; the service's answer is
    // collected within the limit and thrown away.
    std::string body, ignored;
    Sink sink;
    sink.text = &ignored;
    sink.limit = kMaxReport;
    return Exchange(server, "/cancel?id=" + Escape(curl.get(), id), link, who, &body, sink, nullptr);
}

}  // namespace weatherdl
