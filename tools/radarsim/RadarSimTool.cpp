// radarsim: a radar for the chart workstation's radar overlay. Serves the radar simulator
// protocol (platform/radar/RadarProtocol.h) over TCP to one client at a time: 2048 sweeps
// per revolution at the chosen rpm, and a status message with the transmit state at the
// start of each connection, every 5 s and after every transmit request.
//
//   radarsim [--host ADDR] [--port N] [--rpm R] [--samples 512|1024] [--range-index I]
//            [--target NM:DEG[:STRENGTH]]...
//
// Prints "radarsim: serving on ADDR:PORT" once it listens (with --port 0 the port taken).
// A transmit request for state 0 or 1 puts the radar in standby: no sweeps until a
// request for another state.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/radar/RadarProtocol.h"
#include "tools/radarsim/RadarScene.h"
#include "tools/radarsim/RadarSimOptions.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace radar = platform::radar;

constexpr auto kStatusInterval = std::chrono::seconds(5);

int Usage(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "radarsim: %s\n", message.c_str());
    std::fputs(radarsim::UsageText(), stderr);
    return 2;
}

int Listen(const radarsim::Options& options, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(options.port));
    inet_pton(AF_INET, options.host.c_str(), &address.sin_addr);
    // One client at a time: a second one waits in the backlog until the first leaves.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool SendMessage(int fd, const radar::Message& message) {
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += std::size_t(n);
    }
    return true;
}

// Serves one client until it leaves or a send fails. `transmitState` survives clients.
void ServeClient(int fd, const radarsim::RadarScene& scene, const radarsim::Options& options, int& transmitState) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A client that stops reading ends its connection instead of stalling the radar.
    const timeval sendTimeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);

    const double sweepSeconds = 60.0 / options.rpm / radarsim::kSweepsPerRevolution;
    const auto start = Clock::now();
    long long sweepsSent = 0;
    auto nextStatus = start;
    radar::MessageAssembler assembler;
    std::vector<std::uint8_t> buffer(4 * radar::kMessageSize);
    for (;;) {
        bool sendStatus = Clock::now() >= nextStatus;
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 10) > 0) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
            if (n > 0)
                assembler.Feed(buffer.data(), std::size_t(n), [&](const std::uint8_t* message) {
                    if (radar::MessageTypeOf(message) != radar::kTransmitRequestMessage) return;
                    transmitState = message[radar::kTransmitStateOffset];
                    std::printf("radarsim: transmit state %d requested\n", transmitState);
                    std::fflush(stdout);
                    sendStatus = true;
                });
        }
        if (sendStatus) {
            if (!SendMessage(fd, radar::EncodeStatus(std::uint8_t(transmitState)))) return;
            nextStatus = Clock::now() + kStatusInterval;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        long long due = (long long)(elapsed / sweepSeconds);
        // Behind by more than a revolution (a slow client): skip ahead.
        if (due - sweepsSent > radarsim::kSweepsPerRevolution) sweepsSent = due - radarsim::kSweepsPerRevolution;
        for (; sweepsSent < due; ++sweepsSent) {
            if (radar::IsStandbyState(transmitState)) continue;
            const int angle = int(sweepsSent % radarsim::kSweepsPerRevolution) * radarsim::kAngleStep;
            if (!SendMessage(fd, scene.SweepMessage(angle))) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    radarsim::Options options;
    std::string error;
    switch (radarsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case radarsim::ParseResult::Help:
            return Usage({});
        case radarsim::ParseResult::Error:
            return Usage(error);
        case radarsim::ParseResult::Run:
            break;
    }
    // Output goes to whoever started us; one that stopped reading must not end the radar.
    std::signal(SIGPIPE, SIG_IGN);
    int port = 0;
    const int listener = Listen(options, port);
    if (listener < 0) {
        std::fprintf(stderr, "radarsim: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("radarsim: serving on %s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);

    const radarsim::RadarScene scene(options);
    int transmitState = 2;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::perror("radarsim: accept");
            return 1;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        std::printf("radarsim: client %s connected\n", text);
        std::fflush(stdout);
        ServeClient(client, scene, options, transmitState);
        ::close(client);
        std::printf("radarsim: client %s left\n", text);
        std::fflush(stdout);
    }
}
