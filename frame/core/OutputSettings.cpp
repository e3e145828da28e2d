/*
 * Builds a fresh set of defaults, overlays the keys that hold text and assigns the result to the
 * global in one step, so a second read returns a removed key to its default.
 */
#include "frame/core/OutputSettings.h"

#include "platform/win/IniFile.h"

NetworkOutputSettingsValues NetworkOutputSettings;

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

void ReadNetworkOutputSettings(const platform::IniFile& ini) {
    NetworkOutputSettingsValues values;
    const std::string listen = Trimmed(ini.ReadString("NmeaPort", "conning_listen", ""));
    if (!listen.empty()) values.conningListen = listen;
    const std::string clients = ini.ReadString("NmeaPort", "conning_clients", "");
    std::string item;
    // The added comma flushes the last item, and runs of separators yield no empty entries: "a,
    // b;;c" gives a, b and c.
    for (char c : clients + ",") {
        if (c == ',' || c == ' ' || c == '\t' || c == ';') {
            if (!item.empty()) values.conningClients.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    const std::string broadcast = Trimmed(ini.ReadString("NmeaPort", "route_broadcast", ""));
    if (!broadcast.empty()) values.routeBroadcast = broadcast;
    NetworkOutputSettings = values;
}
