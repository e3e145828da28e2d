// Fuzz driver of the station FTP server's command reader: the input is what one client
// sends on the control connection of a real server on the loopback, polled as the
// station link polls it until the server closes the session or has answered all.
// Uploads may only become plain files in the upload folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "platform/net/FtpServer.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPolls = 400;

platform::FtpServer& Server() {
    static std::unique_ptr<platform::FtpServer> server = [] {
        platform::SetTraceToStderr(false);
        platform::FtpServer::Options o;
        o.user = "station";
        o.password = "secret";
        o.allowedClients = {"127.0.0.1"};
        o.maxClients = 2;
        o.maxUploadBytes = 1 << 20;
        o.lockoutFailures = 1 << 30;
        auto s = std::make_unique<platform::FtpServer>(o);
        const fs::path uploads = fuzz::ScratchFolder() / "uploads";
        fs::create_directories(uploads);
        s->onBuildFilePath = [uploads](const std::string& name) {
            if (!platform::FtpServer::IsPlainFileName(name)) std::abort();
            return (uploads / name).string();
        };
        if (!s->Listen("127.0.0.1", 0)) {
            std::fprintf(stderr, "fuzz: the FTP server cannot listen: %s\n", s->LastError().c_str());
            std::abort();
        }
        return s;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::FtpServer& server = Server();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Closed with a reset, so that a long run does not use up the local ports in TIME_WAIT.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The machine's doing, not the server's: this input is not tried.
        ::close(fd);
        return 0;
    }
    std::size_t sent = 0;
    bool closed = false;
    char buffer[4096];
    for (int k = 0; k < kMaxPolls && !closed; ++k) {
        server.Poll();
        if (sent < size) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (sent == size) ::shutdown(fd, SHUT_WR);
        } else if (size == 0 && k == 0) {
            ::shutdown(fd, SHUT_WR);
        }
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
    }
    ::close(fd);
    // The server notices the close and frees the session.
    for (int k = 0; k < 20 && server.ClientCount() > 0; ++k) server.Poll();
    return 0;
}
