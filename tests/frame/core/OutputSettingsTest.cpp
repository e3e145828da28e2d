// The network output settings of section NmeaPort: defaults, addresses and the list of
// allowed conning clients.
#include "frame/core/OutputSettings.h"

#include <gtest/gtest.h>

#include "platform/win/IniFile.h"

namespace {

// Section and key names match in any case, as the clients case shows with a lower-case section and
// an upper-case key. Doubled separators add no empty client, and a value of blanks counts as
// empty.
TEST(OutputSettingsTest, KeysOfTheNmeaPortSection) {
    struct Case {
        const char* name;
        const char* ini;
        const char* listen;
        std::vector<std::string> clients;
        const char* broadcast;
    } cases[] = {
        {"no keys: every interface, any client, the limited broadcast",
         "[NmeaPort]\n",
         "0.0.0.0",
         {},
         "255.255.255.255:15003"},
        {"loopback demo",
         "[NmeaPort]\nconning_listen=127.0.0.1\nroute_broadcast=127.0.0.1:15003\n",
         "127.0.0.1",
         {},
         "127.0.0.1:15003"},
        {"clients separated by commas, blanks or semicolons",
         "[nmeaport]\nCONNING_CLIENTS= 10.0.0.5, 10.0.0.6 ;10.0.0.7,,\n",
         "0.0.0.0",
         {"10.0.0.5", "10.0.0.6", "10.0.0.7"},
         "255.255.255.255:15003"},
        {"empty values keep the defaults",
         "[NmeaPort]\nconning_listen=\nroute_broadcast=  \n",
         "0.0.0.0",
         {},
         "255.255.255.255:15003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale values show that reading replaces what an earlier read left, even when the key is
        // absent; otherwise clients from an old list would stay allowed.
        NetworkOutputSettings.conningListen = "left over";
        NetworkOutputSettings.conningClients = {"left over"};
        platform::IniFile ini;
        // Parses the text directly, so the test needs no file.
        ini.LoadFromText(c.ini);
        ReadNetworkOutputSettings(ini);
        EXPECT_EQ(NetworkOutputSettings.conningListen, c.listen);
        EXPECT_EQ(NetworkOutputSettings.conningClients, c.clients);
        EXPECT_EQ(NetworkOutputSettings.routeBroadcast, c.broadcast);
    }
    // The settings are global, so the defaults are put back for tests that run later in the same
    // process.
    NetworkOutputSettings = NetworkOutputSettingsValues{};
}

}  // namespace
