// Fuzz driver of the query server's line reader: the input is what the other station
// sends on the query port, over a real loopback connection. Every request handed on is a
// whole line of the input without its line end, within the byte limit; a query that is
// read is within its ranges; the connection is always let go.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/net/QueryServer.h"
#include "platform/win/Trace.h"
#include "sensors/StationLink.h"
#include "tests/fuzz/LoopbackPeer.h"

namespace {

std::string Input;

// True when the request is a query the station reads.
bool CheckQuery(const std::string& request) {
    std::string why;
    const auto query = ParseStationQuery(request, why);
    if (!query) return false;
    if (query->letter != 'Q' && query->letter != 'Z') std::abort();
    if (!std::isfinite(query->latitude) || !std::isfinite(query->longitude) || std::fabs(query->latitude) > 90 ||
        std::fabs(query->longitude) > 180)
        std::abort();
    return true;
}

platform::QueryServer& Server() {
    static platform::QueryServer* server = [] {
        platform::QueryServer::Options options;
        options.allowedClients = {"127.0.0.1"};
        auto* s = new platform::QueryServer(options);
        s->onRequest = [](std::uint64_t, const std::string&, const std::string& request) -> std::optional<std::string> {
            if (request.empty() || request.find_first_of("\r\n") != std::string::npos || request.size() + 1 > 256 ||
                Input.find(request) == std::string::npos)
                std::abort();
            // A query read is answered and the connection then closed, as the station answers;
            // anything else waits for an answer from elsewhere, and the next line is read.
            if (CheckQuery(request)) return std::string("OK\r\n");
            return std::nullopt;
        };
        if (!s->Listen("127.0.0.1", 0)) std::abort();
        return s;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    platform::QueryServer& server = Server();
    Input.assign(reinterpret_cast<const char*>(data), size);
    const int client = fuzz::ConnectLoopback(server.Port());
    if (client < 0) std::abort();
    std::size_t sent = 0;
    bool sending = true;
    for (int i = 0; i < 20000; ++i) {
        if (sending) sending = fuzz::SendSome(client, data, size, sent) && sent < size;
        server.Poll();
        fuzz::DrainReceived(client);
        if (!sending && server.ClientCount() == 0) break;
        ::usleep(20);
    }
    // A client that ended its side is never kept: its place goes to the next one.
    if (server.ClientCount() != 0) std::abort();
    ::close(client);
    return 0;
}
