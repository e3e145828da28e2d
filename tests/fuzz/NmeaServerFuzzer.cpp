// Fuzz driver of the NMEA server's read path: the input is what a client sends while it
// takes the feed, over a real loopback connection, as the display tick polls and sends.
// The server only discards what clients send; whatever they send, the client is counted
// while connected and let go once it ends, and the feed goes on to it meanwhile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/TcpServer.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/LoopbackPeer.h"

namespace {

int Connected = 0;  // as the server's callbacks count
int Port = 0;

// A port free at the moment: the server takes no port 0.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = fuzz::Loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    ::close(fd);
    return ntohs(a.sin_port);
}

platform::TcpServer& Server() {
    static platform::TcpServer* server = [] {
        platform::TcpServer::Options options;
        options.banner = "$PZNQ,feed*00";
        auto* s = new platform::TcpServer(options);
        s->onClientConnect = [](int clients) { Connected = clients; };
        s->onClientDisconnect = [](int clients, const std::string&) { Connected = clients; };
        Port = FreePort();
        if (!s->Listen("127.0.0.1", Port)) std::abort();
        return s;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    platform::TcpServer& server = Server();
    const int client = fuzz::ConnectLoopback(Port);
    if (client < 0) std::abort();
    std::size_t sent = 0;
    bool sending = true;
    bool closed = false;
    for (int i = 0; i < 20000; ++i) {
        if (sending) sending = fuzz::SendSome(client, data, size, sent) && sent < size;
        server.Poll();
        if (server.SendToAll("$GPZDA,120000.00,14,12,2026,00,00*6B\r\n") > server.ClientCount()) std::abort();
        if (Connected != server.ClientCount()) std::abort();
        if (!closed) fuzz::DrainReceived(client);
        if (!sending && server.ClientCount() == 0) break;
        // Once all is sent, the client leaves: its end must free its place.
        if (!sending && !closed) {
            ::close(client);
            closed = true;
        }
        ::usleep(20);
    }
    if (server.ClientCount() != 0) std::abort();
    if (!closed) ::close(client);
    return 0;
}
