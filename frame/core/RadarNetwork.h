#pragma once
// The radar network's fixed address prefix (a private range): the workstation takes the
// local address on it as its own, and the setup program's caption lists addresses up to
// the one on it.
constexpr const char* kRadarNetworkPrefix = "172.31.254.";
