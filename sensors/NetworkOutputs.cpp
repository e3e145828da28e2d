#include "sensors/NetworkOutputs.h"

#include <atomic>

#include "platform/net/TcpServer.h"
#include "platform/net/UdpSender.h"
#include "platform/win/Trace.h"
#include "sensors/NavigationSentences.h"

int NmeaServerPort = 2000;
int NmeaServerClientSendBuffer = 64 * 1024;

namespace {

constexpr int kRouteBroadcastPort = 15003;

struct Outputs {
    platform::TcpServer WSocketServer1;
    platform::UdpSender WSocket5;
    bool conningWanted = false;
    std::string broadcastTarget;  // the "address[:port]" WSocket5 was opened for
};

Outputs& TheOutputs() {
    static Outputs outputs;
    return outputs;
}

std::atomic<bool> g_clientsPresent{false};
std::atomic<int> g_clientCount{0};

void ClientsChanged(int clients) {
    g_clientCount = clients;
    g_clientsPresent = clients > 0 && TheOutputs().conningWanted;
}

}  // namespace

std::mutex& OutputLock() {
    static std::mutex lock;
    return lock;
}

bool OpenNmeaServer(bool wanted, const std::string& listenAddress, const std::vector<std::string>& allowedClients) {
    std::lock_guard<std::mutex> guard(OutputLock());
    Outputs& o = TheOutputs();
    o.conningWanted = wanted;
    if (!wanted) {
        if (o.WSocketServer1.IsListening()) o.WSocketServer1.Close();
        ClientsChanged(0);
        return false;
    }
    if (o.WSocketServer1.IsListening()) return true;
    platform::TcpServer::Options options;
    options.banner = kNmeaServerBanner;
    options.refusalBanner = kNmeaServerRefusal;
    options.maxClients = kNmeaServerMaxClients;
    options.allowedClients = allowedClients;
    options.clientSendBuffer = NmeaServerClientSendBuffer;
    o.WSocketServer1.SetOptions(options);
    // Called inside Poll under the output lock.
    o.WSocketServer1.onClientConnect = [](int clients) {
        const std::vector<std::string> addresses = TheOutputs().WSocketServer1.ClientAddresses();
        platform::Trace("<OpenNmeaServer> Client " + (addresses.empty() ? std::string("?") : addresses.back()) +
                        " admitted (" + std::to_string(clients) + " connected)");
        ClientsChanged(clients);
    };
    o.WSocketServer1.onClientDisconnect = [](int clients, const std::string& reason) {
        platform::Trace("<OpenNmeaServer> A client left: " + reason + " (" + std::to_string(clients) + " connected)");
        ClientsChanged(clients);
    };
    if (!o.WSocketServer1.Listen(listenAddress, NmeaServerPort)) {
        static std::string lastError;
        if (o.WSocketServer1.LastError() != lastError) {
            lastError = o.WSocketServer1.LastError();
            platform::Trace("<OpenNmeaServer> " + lastError);
        }
        return false;
    }
    std::string admitted;
    for (const std::string& a : allowedClients) admitted += (admitted.empty() ? "" : ", ") + a;
    platform::Trace("<OpenNmeaServer> Listening on " + listenAddress + ":" + std::to_string(NmeaServerPort) +
                    (admitted.empty() ? std::string(" for any client") : " for " + admitted) + ", at most " +
                    std::to_string(kNmeaServerMaxClients) + " clients");
    return true;
}

void PollNmeaServer() {
    std::lock_guard<std::mutex> guard(OutputLock());
    TheOutputs().WSocketServer1.Poll();
}

bool NmeaServerClientsPresent() { return g_clientsPresent.load(); }
int NmeaServerClientCount() { return g_clientCount.load(); }

bool NmeaServerListening() {
    std::lock_guard<std::mutex> guard(OutputLock());
    return TheOutputs().WSocketServer1.IsListening();
}

int SendToNmeaClients(std::string_view text) {
    std::lock_guard<std::mutex> guard(OutputLock());
    return TheOutputs().WSocketServer1.SendToAll(text);
}

bool ConnectRouteBroadcast(const std::string& addressAndPort) {
    std::lock_guard<std::mutex> guard(OutputLock());
    Outputs& o = TheOutputs();
    if (o.WSocket5.IsConnected() && o.broadcastTarget == addressAndPort) return true;
    o.WSocket5.Close();
    std::string address;
    int port = 0;
    if (!platform::ParseIpv4AndPort(addressAndPort, kRouteBroadcastPort, address, port)) {
        static std::string reported;
        if (reported != addressAndPort) {
            reported = addressAndPort;
            platform::Trace("<ConnectRouteBroadcast> Not an address: " + addressAndPort);
        }
        return false;
    }
    o.broadcastTarget = addressAndPort;
    return o.WSocket5.Connect(address, port);
}

bool RouteBroadcastConnected() {
    std::lock_guard<std::mutex> guard(OutputLock());
    return TheOutputs().WSocket5.IsConnected();
}

void SendRouteBroadcast(std::string_view sentence) {
    std::lock_guard<std::mutex> guard(OutputLock());
    Outputs& o = TheOutputs();
    if (!o.WSocket5.IsConnected()) return;
    if (!o.WSocket5.Send(sentence)) o.WSocket5.Close();
}

void CloseNetworkOutputs() {
    std::lock_guard<std::mutex> guard(OutputLock());
    Outputs& o = TheOutputs();
    o.WSocketServer1.Close();
    o.WSocket5.Close();
    o.broadcastTarget.clear();
    ClientsChanged(0);
}

void SendHeadingToNetClients(float headingDeg) {
    if (!NmeaServerClientsPresent()) return;
    SendToNmeaClients(BuildHeading(headingDeg));
}
