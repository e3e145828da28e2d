#pragma once
// IPv4 addresses as the settings hold them: dotted text of up to 15 characters.
#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace platform {

// Fills `out` with the address and port. False for anything but a dotted IPv4 address
// or a port outside 1..65535 (no name look-ups: a setting never makes us ask a resolver).
bool MakeIpv4Address(const std::string& dotted, int port, sockaddr_in& out);
// A non-blocking, close-on-exec IPv4 socket of `type` (SOCK_STREAM, SOCK_DGRAM) for the
// dotted address and port, which are filled into `address`. -1 with `error` set when
// the address is not usable or the socket cannot be made.
int OpenIpv4Socket(const std::string& dotted, int port, int type, sockaddr_in& address, std::string& error);
// "a.b.c.d" of an address.
std::string Ipv4Text(const sockaddr_in& address);

}  // namespace platform
