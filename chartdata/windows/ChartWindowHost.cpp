#include "chartdata/windows/ChartWindowHost.h"

#include <utility>

namespace {
IChartWindowHost plainHost;
std::unique_ptr<IChartWindowHost> installedHost;
}  // namespace

IChartWindowHost& ChartWindowHost() { return installedHost ? *installedHost : plainHost; }

std::unique_ptr<IChartWindowHost> SetChartWindowHost(std::unique_ptr<IChartWindowHost> host) {
    std::swap(host, installedHost);
    return host;
}
