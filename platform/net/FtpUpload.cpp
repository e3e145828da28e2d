#include "platform/net/FtpUpload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

struct Transfer {
    const std::function<void(const FtpUpload::Event&)>* deliver = nullptr;
    const std::atomic<bool>* abort = nullptr;
    std::string partial;  // reply text not yet ended by a line break
    // The server's last sign of life (a reply line, or bytes of the file taken), and the
    // bytes sent then: a server silent longer than `stall` ends the upload.
    std::chrono::steady_clock::time_point lastSign = std::chrono::steady_clock::now();
    curl_off_t sent = 0;
    std::chrono::seconds stall{30};
    bool stalled = false;
};

// Every reply line of the server; the final line of a reply ("226 ...") carries its code.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) return 0;
    auto* t = static_cast<Transfer*>(user);
    t->lastSign = std::chrono::steady_clock::now();
    t->partial.append(data, size);
    std::size_t end;
    while ((end = t->partial.find('\n')) != std::string::npos) {
        std::string line = t->partial.substr(0, end);
        t->partial.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
            line[3] == ' ') {
            FtpUpload::Event event;
            event.code = std::stoi(line.substr(0, 3));
            event.text = line;
            (*t->deliver)(event);
        }
    }
    return 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    if (t->abort->load()) return 1;
    const auto now = std::chrono::steady_clock::now();
    if (uploaded != t->sent) {
        t->sent = uploaded;
        t->lastSign = now;
    }
    // Also while the last reply is awaited, which the library itself waits a minute for.
    if (now - t->lastSign < t->stall) return 0;
    t->stalled = true;
    return 1;
}

}  // namespace

FtpUpload::~FtpUpload() {
    abort_ = true;
    if (worker_.joinable()) worker_.join();
}

bool FtpUpload::Start(const Request& request, std::function<void(const Event&)> deliver) {
    if (running_.load()) return false;
    if (worker_.joinable()) worker_.join();
    // Not thread-safe in libcurl: done once, here on the owner's thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    abort_ = false;
    running_ = true;
    try {
        worker_ = std::thread(&FtpUpload::Run, this, request, std::move(deliver));
    } catch (...) {
        running_ = false;
        return false;
    }
    return true;
}

void FtpUpload::Abort() { abort_ = true; }

void FtpUpload::Run(Request request, std::function<void(const Event&)> deliver) {
    Event done;
    done.kind = Event::Kind::Done;
    FILE* file = std::fopen(request.localFile.c_str(), "rb");
    CURL* curl = file != nullptr ? curl_easy_init() : nullptr;
    if (file == nullptr || curl == nullptr) {
        done.error = true;
        done.text = file == nullptr ? "cannot open " + request.localFile : "curl_easy_init failed";
        if (file != nullptr) std::fclose(file);
        running_ = false;
        deliver(done);
        return;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);

    Transfer transfer;
    transfer.deliver = &deliver;
    transfer.abort = &abort_;
    transfer.stall = std::chrono::seconds(std::max(1, request.stallTimeoutSeconds));
    char* escaped = curl_easy_escape(curl, request.remoteName.c_str(), static_cast<int>(request.remoteName.size()));
    const std::string url =
        "ftp://" + request.host + ":" + std::to_string(request.port) + "/" + (escaped != nullptr ? escaped : "");
    curl_free(escaped);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Credentials apart from the URL: the password holds characters a URL would need escaped.
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size < 0 ? 0 : size));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    // A server that stops answering (its program stopped, its host hung) ends the upload:
    // every reply is waited for at most this long, and the data may not stand still longer.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(request.stallTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds the debug callback; nothing is printed
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(file);
    if (result != CURLE_OK) {
        done.error = true;
        done.text = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result));
        if (transfer.stalled) done.text = "the server stopped answering";
    }
    running_ = false;
    deliver(done);
}

}  // namespace platform
