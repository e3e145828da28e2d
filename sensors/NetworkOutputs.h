#pragma once
// The network outputs: the NMEA server `WSocketServer1` (conning and repeater clients,
// TCP port 2000) and `WSocket5` (the UDP route broadcast, port 15003 by default).
//
// Threads: the GUI thread opens them (the 1 s watchdog), polls the server each display
// tick and sends headings; the output thread sends the conning feed and the route
// sentences. Every use holds the global output lock, taken inside these functions; no
// send ever blocks (a client that cannot take a text is dropped alone).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The global output lock: serialises every use of the server and the route broadcast.
std::mutex& OutputLock();

// The server's port: 2000, as repeaters expect (tests choose another).
extern int NmeaServerPort;
constexpr const char* kNmeaServerBanner = "Welcome to TcpSrv";
constexpr const char* kNmeaServerRefusal = "Sorry, too many clients";
constexpr int kNmeaServerMaxClients = 2;
// Send buffer of each client (bytes): what a repeater that stopped reading may hold back
// before it is dropped. Read when the server opens; tests make it small.
extern int NmeaServerClientSendBuffer;

// Watchdog step: when `wanted` ("conning_ip") and the server is closed, listens on
// `listenAddress` at NmeaServerPort, admitting only `allowedClients` (empty: any). When not
// wanted, closes it. True while listening.
bool OpenNmeaServer(bool wanted, const std::string& listenAddress, const std::vector<std::string>& allowedClients);
// GUI thread, each display tick: accepts, greets or refuses new clients, discards what
// clients send and notices clients that left.
void PollNmeaServer();
// Clients-present flag: set when a client connects while the conning feed is wanted,
// cleared when the last client leaves. Any thread.
bool NmeaServerClientsPresent();
int NmeaServerClientCount();
bool NmeaServerListening();
// Sends the text to every client; returns the number that took it.
int SendToNmeaClients(std::string_view text);

// Watchdog step: opens the route broadcast to "address[:port]" when closed. True while open.
bool ConnectRouteBroadcast(const std::string& addressAndPort);
bool RouteBroadcastConnected();
// Sends one sentence as a datagram; a failure closes the socket (the watchdog reopens it).
void SendRouteBroadcast(std::string_view sentence);

// Closes the server (dropping its clients) and the route broadcast.
void CloseNetworkOutputs();

// The heading to the server's clients at once, "$EIHDT,hhh.h,T" (GUI thread, when a
// sentence gave a new heading and clients are present).
void SendHeadingToNetClients(float headingDeg);
