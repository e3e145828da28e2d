#pragma once
// Settings of the network outputs that live only in the settings file (section NmeaPort,
// read only): where the NMEA server for conning and repeater clients listens and whom it
// serves, and where the route sentences are broadcast. Read at start-up on the GUI thread.
#include <string>
#include <vector>

namespace platform {
class IniFile;
}

struct NetworkOutputSettingsValues {
    // "conning_listen": dotted IPv4 address the NMEA server listens on (port 2000);
    // 0.0.0.0, every interface, as repeaters on the bridge network expect.
    std::string conningListen = "0.0.0.0";
    // "conning_clients": dotted IPv4 addresses allowed to connect, separated by commas or
    // blanks; empty allows any client.
    std::vector<std::string> conningClients;
    // "route_broadcast": "address[:port]" the route sentences are sent to by UDP.
    std::string routeBroadcast = "255.255.255.255:15003";
};
extern NetworkOutputSettingsValues NetworkOutputSettings;

// Reads the three keys; a missing or empty key keeps its default.
void ReadNetworkOutputSettings(const platform::IniFile& ini);
