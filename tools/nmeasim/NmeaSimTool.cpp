// nmeasim: sends a simulated ship's sentences once a second (or --rate times a second)
// along a route at a chosen speed.
//
//   nmeasim --udp 127.0.0.1:10110 [--speed KN] [--route "lat,lon;lat,lon;..."] [--count N] [--rate HZ]
//   nmeasim --device /dev/pts/5 [--baud 38400] ...
//
// --count N stops after N seconds of sailing. Over UDP each report is one datagram.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/net/NetAddress.h"
#include "platform/serial/SerialPort.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

int Usage(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "nmeasim: %s\n", message);
    std::fprintf(stderr,
                 "usage: nmeasim (--udp ADDRESS:PORT | --device PATH [--baud 4800|9600|19200|38400])\n"
                 "               [--speed KN] [--route \"lat,lon;lat,lon;...\"] [--count SECONDS] [--rate HZ]\n");
    return 2;
}

bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

}  // namespace

int main(int argc, char** argv) {
    std::string udpTarget, device;
    double speed = 8.0, rate = 1.0, count = -1.0, baud = 38400;
    std::vector<geodesy::LatLon> route = nmeasim::DefaultRoute();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") return Usage(nullptr);
        if (i + 1 >= argc) return Usage(("missing value after " + option).c_str());
        const char* value = argv[++i];
        double number = 0;
        if (option == "--udp") {
            udpTarget = value;
        } else if (option == "--device") {
            device = value;
        } else if (option == "--route") {
            std::string error;
            if (!nmeasim::ParseRoute(value, route, error)) return Usage(error.c_str());
        } else if (!ParseNumber(value, number)) {
            return Usage(("not a number: " + std::string(value)).c_str());
        } else if (option == "--speed" && number >= 0 && number <= 100) {
            speed = number;
        } else if (option == "--rate" && number > 0 && number <= 50) {
            rate = number;
        } else if (option == "--count" && number >= 0) {
            count = number;
        } else if (option == "--baud" && platform::IsSupportedBaudRate(int(number))) {
            baud = number;
        } else {
            return Usage(("bad option or value: " + option + " " + value).c_str());
        }
    }
    if (udpTarget.empty() == device.empty()) return Usage("give either --udp or --device");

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
    } else if (!port.Open(device, int(baud))) {
        std::fprintf(stderr, "nmeasim: %s\n", port.LastError().c_str());
        return 1;
    }

    const nmeasim::Simulator ship(route, speed);
    const double step = 1.0 / rate;
    const auto start = std::chrono::steady_clock::now();
    for (long cycle = 0;; ++cycle) {
        const double elapsed = double(cycle) * step;
        if (count >= 0 && elapsed >= count) break;
        const double utc = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const std::string text = nmeasim::Simulator::Sentences(ship.At(elapsed, step), utc);
        if (udp >= 0) {
            if (::sendto(udp, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
                std::perror("nmeasim: sendto");
        } else {
            std::lock_guard<std::mutex> guard(port.Lock());
            if (port.Write(text.data(), text.size()) != long(text.size()))
                std::fprintf(stderr, "nmeasim: write: %s\n", port.LastError().c_str());
        }
        std::this_thread::sleep_until(start + std::chrono::duration<double>(elapsed + step));
    }
    if (udp >= 0) ::close(udp);
    return 0;
}
