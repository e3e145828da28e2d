// nmeasim: sends a simulated ship's sentences once a second (or --rate times a second)
// along a loop at a chosen speed; by default the loop off Annapolis on the bundled chart.
//
//   nmeasim --udp 127.0.0.1:10110 [--speed KN] [--route "lat,lon;lat,lon;..." | --demo] [--count N] [--rate HZ]
//           [--ais N] [--navtex]
//   nmeasim --device /dev/pts/5 [--baud 38400] ...
//
// --count N stops after N seconds of sailing. Over UDP each report is one datagram.
// --ais N adds N AIS vessels around the ship (VDM sentences in the same stream).
// --navtex adds a NAVTEX message (NRX sentences) every 30 s, from 3 s after the start.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/NetAddress.h"
#include "platform/serial/SerialPort.h"
#include "tools/nmeasim/AisTraffic.h"
#include "tools/nmeasim/NavtexTraffic.h"
#include "tools/nmeasim/NmeaSimOptions.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

int Usage(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "nmeasim: %s\n", message.c_str());
    std::fputs(nmeasim::UsageText(), stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    nmeasim::Options options;
    std::string error;
    switch (nmeasim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case nmeasim::ParseResult::Help:
            return Usage({});
        case nmeasim::ParseResult::Error:
            return Usage(error);
        case nmeasim::ParseResult::Run:
            break;
    }
    const std::string& udpTarget = options.udpTarget;

    int udp = -1;
    sockaddr_in target{};
    platform::TermiosSerialPort port;
    if (!udpTarget.empty()) {
        const std::size_t colon = udpTarget.rfind(':');
        char* end = nullptr;
        const long portNumber = colon == std::string::npos ? 0 : std::strtol(udpTarget.c_str() + colon + 1, &end, 10);
        if (colon == std::string::npos || *end != '\0' ||
            !platform::MakeIpv4Address(udpTarget.substr(0, colon), int(portNumber), target))
            return Usage("--udp needs a dotted IPv4 address and a port, e.g. 127.0.0.1:10110");
        udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (udp < 0) {
            std::perror("nmeasim: socket");
            return 1;
        }
    } else if (!port.Open(options.device, options.baud)) {
        std::fprintf(stderr, "nmeasim: %s\n", port.LastError().c_str());
        return 1;
    }

    const nmeasim::Simulator ship(options.route, options.speedKn);
    nmeasim::AisTraffic traffic(options.aisVessels);
    long lastAisSecond = -1;
    long lastNavtexSecond = -1;
    int navtexCount = 0;
    const double step = 1.0 / options.rateHz;
    const auto start = std::chrono::steady_clock::now();
    for (long cycle = 0;; ++cycle) {
        const double elapsed = double(cycle) * step;
        if (options.countSeconds >= 0 && elapsed >= options.countSeconds) break;
        const double utc = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const nmeasim::ShipState state = ship.At(elapsed, step);
        std::string text = nmeasim::Simulator::Sentences(state, utc);
        // The vessels report once per whole second, whatever the rate.
        const long second = static_cast<long>(elapsed);
        if (options.aisVessels > 0 && second != lastAisSecond) {
            lastAisSecond = second;
            text += traffic.SentencesAt(second, state.position, static_cast<int>(static_cast<long long>(utc) % 60));
        }
        // One NAVTEX message every 30 s; after a round they come again, as repeated
        // receptions do. Over UDP it goes in a datagram of its own, so that the ship's
        // datagram stays as long as it was.
        std::string navtex;
        if (options.navtex && second != lastNavtexSecond && second % 30 == 3) {
            lastNavtexSecond = second;
            navtex = nmeasim::NavtexMessage(navtexCount++, state.position, utc);
        }
        for (const std::string* out : {&text, &navtex}) {
            if (out->empty()) continue;
            if (udp >= 0) {
                if (::sendto(udp, out->data(), out->size(), 0, reinterpret_cast<const sockaddr*>(&target),
                             sizeof target) < 0)
                    std::perror("nmeasim: sendto");
            } else {
                std::lock_guard<std::mutex> guard(port.Lock());
                if (port.Write(out->data(), out->size()) != long(out->size()))
                    std::fprintf(stderr, "nmeasim: write: %s\n", port.LastError().c_str());
            }
        }
        std::this_thread::sleep_until(start + std::chrono::duration<double>(elapsed + step));
    }
    if (udp >= 0) ::close(udp);
    return 0;
}
