#pragma once
// One FTP upload at a time over libcurl, run on its own worker thread.
//
// What the server answers reaches the owner through `deliver`, called on the worker
// thread: the owner hands each event over to its own thread (the station link posts
// them to the GUI thread). Each reply line of the server gives one Reply event with its
// code (220 ready, 331, 230 logged in, 226 transfer complete ...); the end of the upload
// gives one Done event, with the error text when it failed.
//
// Start, Abort and the destructor are called from the owner's thread; the destructor
// aborts a running upload and joins the worker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class FtpUpload {
public:
    struct Request {
        std::string host;  // dotted IPv4 address
        int port = 21;
        std::string user;
        std::string password;
        std::string localFile;   // the file sent, in binary (type I)
        std::string remoteName;  // the plain name it gets in the server's folder
        int connectTimeoutSeconds = 15;
        // A reply not come, or no byte of the file taken, for this long ends the upload
        // with an error: a server that stopped answering never holds it for ever.
        int stallTimeoutSeconds = 30;
    };
    struct Event {
        enum class Kind { Reply, Done } kind = Kind::Reply;
        int code = 0;        // Reply: the reply code
        std::string text;    // Reply: the reply line; Done: the error text, "" on success
        bool error = false;  // Done: the upload failed
    };

    FtpUpload() = default;
    ~FtpUpload();
    FtpUpload(const FtpUpload&) = delete;
    FtpUpload& operator=(const FtpUpload&) = delete;

    // Starts the upload; false when one is still running (or finished but not yet joined
    // by a later Start) or the worker cannot be started.
    bool Start(const Request& request, std::function<void(const Event&)> deliver);
    // Asks a running upload to end; it ends with a Done event carrying an error.
    void Abort();
    bool Running() const { return running_.load(); }

private:
    void Run(Request request, std::function<void(const Event&)> deliver);
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> abort_{false};
};

}  // namespace platform
